// Part and equation-of-state tables: order, data slots, titles, errors and
// "part.out".
#include "model/parts/part_tables.h"

#include <gtest/gtest.h>

#include "model/model_fixture.h"

namespace {

// Decks given as text are read into command records, the part and equation-of-state tables are
// built from them, and the results are checked in the global arrays or in the error records. Most
// tests run the whole build through build_part_tables. The tests of equation-of-state order and of
// the material conflict call single steps instead, so they must set the counts and create the
// tables that those steps fill. Rows in the tables follow ascending user IDs, not deck order.
class PartTables : public ModelDeckTest {};

constexpr const char* one_material = "*MAT_ELASTIC\n1,7800,2e11,0.3\n";

TEST_F(PartTables, OneCardDefinesSeveralPartsInAscendingOrder) {
  read(std::string(one_material) +
       "*PART\n5 3     ,1,0,0.0,45.0,1e-9,0.5,0.6,4,0.01\n");
  build_part_tables();
  ASSERT_EQ(n_parts, 2);
  EXPECT_EQ(segment_ints(ip_part_i2u, 2), (std::vector<int32_t>{3, 5}));
  for (int32_t v = 1; v <= 2; ++v) {
    // With the -1, row + n addresses data slot n counted from 1 in the 100 slots of part v. Slot 3
    // of the second part is therefore ip_part_rdata + 102.
    const int64_t row = ip_part_rdata + 100 * (v - 1) - 1;
    EXPECT_EQ(ra[row + 2], 1.0) << "thickness 0 is stored as 1";
    // Both parts come from one card. Converting the card's own value again for the second part
    // would give about 0.0137 instead of 0.785.
    EXPECT_DOUBLE_EQ(ra[row + 3], 45.0 * 0.017453292519943295) << "converted once per part";
    EXPECT_EQ(ra[row + 6], 1e-9);
    EXPECT_EQ(ra[row + 7], 0.5);
    EXPECT_EQ(ra[row + 8], 0.6);
    EXPECT_EQ(ra[row + 44], 4.0);
    EXPECT_EQ(ra[row + 45], 0.01);
    EXPECT_EQ(ia[ip_part_matid + v - 1], 1);
  }
  EXPECT_EQ(std::string(ca + ip_part_title, 10), "-no title-");
}

TEST_F(PartTables, PartOutHeaderRowsAndTrailer) {
  // The parts come as 4, 12, 9 and are listed as 4, 9, 12. Part 9 has no title and shows its ID in
  // the title column, while the literal title "-no title-" of part 12 leaves that column blank.
  read(std::string(one_material) + "*PART\n\"Plate\"\n4,1\n*PART\n\"-no title-\"\n12,1\n*PART\n9,1\n");
  build_part_tables();
  // The unit has to be closed before the file is read back, or text still in its buffer could be
  // missing.
  close_output_unit(part_out_unit, false);
  const std::string rule = "#" + std::string(92, '-') + "|" + std::string(8, '-') + "|";
  const std::string expected =
      rule + "\n" + "#" + std::string(43, ' ') + "title" + std::string(44, ' ') + "|   id   |\n" +
      rule + "\n" + "#%" + pad_right("Plate (4)", 90) + pad_left("4", 10) + "\n" + "#%" +
      pad_right("9", 90) + pad_left("9", 10) + "\n" + "#%" + std::string(90, ' ') +
      pad_left("12", 10) + "\n" + "#%" + pad_right("TOTAL", 90) + pad_left("0", 10) + "\n#\n";
  // 1 + 92 + 1 + 8 + 1 characters.
  EXPECT_EQ(rule.size(), 103u);
  EXPECT_EQ(read_file("part.out"), expected);
}

TEST_F(PartTables, WithoutOutputNoPartOutButTheTables) {
  output_enabled = 0;
  read(std::string(one_material) + "*PART\n4,1\n");
  build_part_tables();
  EXPECT_FALSE(std::filesystem::exists("part.out"));
  EXPECT_EQ(ia[ip_part_i2u], 4);
}

TEST_F(PartTables, EquationsOfStateInIdOrderRecordsStayPositive) {
  read("*EOS_GRUNEISEN\n30,1.5\n*EOS_GRUNEISEN\n10,2.5\n*EOS_GRUNEISEN\n20,3.5\n");
  n_eos = command_count[command_eos];
  ASSERT_EQ(n_eos, 3);
  // The steps are called singly here, so the tables are created first, with 50 parameters for each
  // of the three equations of state.
  create("ip_eos_i2u", 3, "i");
  create("ip_eos_type", 3, "i");
  create("ip_eos_parm", 150, "r");
  eos_table_setup();
  EXPECT_EQ(segment_ints(ip_eos_i2u, 3), (std::vector<int32_t>{10, 20, 30}));
  // The parameters must move with their IDs: ID 10 comes second in the deck but takes the first
  // row, with its 2.5.
  EXPECT_EQ(ra[ip_eos_parm], 2.5);
  EXPECT_EQ(ra[ip_eos_parm + 50], 3.5);
  EXPECT_EQ(ra[ip_eos_parm + 100], 1.5);
  const std::vector<int32_t> records = ints(command_eos);
  // Ordering the IDs must not leave a negative sign on them in the command records, which are read
  // again here after the set-up.
  for (int32_t id : {records[0], records[2], records[4]}) EXPECT_GT(id, 0);
}

TEST_F(PartTables, EquationOfStateOfAPart) {
  read(std::string(one_material) + "*EOS_GRUNEISEN\n8,1.5\n*PART\n4,1,8\n*PART\n6,1\n");
  build_part_tables();
  // The table holds the row number of the equation of state, 1 for ID 8, and 0 for a part that has
  // none.
  EXPECT_EQ(ia[ip_part_eosid], 1);
  EXPECT_EQ(ia[ip_part_eosid + 1], 0);
  EXPECT_EQ(eos_volume_work_active, 1) << "any part with an EOS, not the largest ID's only";
}

// Each row: a deck that set-up refuses, the message, and the line named.
TEST_F(PartTables, ErrorsNameTheEntryFileAndLine) {
  const struct {
    std::string deck;
    const char* record;
    const char* why;
  } cases[] = {
      {std::string(one_material) + "*PART\n7,1\n*PART\n\"second\"\n7,1\n",
       "#E#PART#deck.k#7,1#Conflicting part definitions#", "the later card's data line"},
      {"*PART\n7,1\n", "#E#PART#deck.k#2,2#Invalid material ID#", "no materials at all"},
      {std::string(one_material) + "*PART\n7,2\n", "#E#PART#deck.k#4,2#Invalid material ID#",
       "unknown material"},
      {std::string(one_material) + "*PART\n7,1,3\n",
       "#E#PART#deck.k#4,3#Invalid equation-of-state ID#", "unknown equation of state"},
      {std::string(one_material) + "*PART\n-7,1\n", "#E#PART#deck.k#4,1#Invalid part ID#",
       "a negative ID is never chosen"},
      {"*EOS_GRUNEISEN\n-4,1.5\n", "#E#EOS#deck.k#2,1#Invalid equation-of-state ID#",
       "a negative EOS ID is refused as 0 is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The fixture is set up once per test, so it is restarted by hand to keep one deck's records
    // and tables out of the next.
    TearDown();
    SetUp();
    read(c.deck);
    const std::string errors = error_records_of([] { build_part_tables(); });
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

TEST_F(PartTables, MaterialEquationOfStateConflictsWithThePartsOwn) {
  read(std::string(one_material) + "*EOS_GRUNEISEN\n8,1.5\n*PART\n4,1,8\n");
  count_parts();
  create("ip_part_i2u", 1, "i");
  // order_part_ids and part_table_setup must get the same vector, as it carries the state of the
  // ordering from one to the other.
  std::vector<int32_t> used(1, 0);
  order_part_ids(used);
  n_eos = 1;
  create("ip_eos_i2u", 1, "i");
  create("ip_eos_type", 1, "i");
  create("ip_eos_parm", 50, "r");
  eos_table_setup();
  n_materials = 1;
  create("ip_mat_i2u", 1, "i");
  create("ip_mat_type", 1, "i");
  create("ip_mat_parm", 100, "r");
  copy_material_records();
  // The deck gives the material no equation of state, so the value is planted after the material
  // records are copied and before part_table_setup compares the two. Naming the same ID 8 in both
  // places still counts as a conflict, and the record points to the material entry of the part
  // card, 6,2.
  ra[ip_mat_parm + 99] = 8.0;  // parameter 100: the material's equation of state
  create_part_rows();
  const std::string errors = error_records_of([&] { part_table_setup(used); });
  EXPECT_NE(errors.find("#E#PART#deck.k#6,2#EOS already defined in material command#"),
            std::string::npos);
}

}  // namespace
