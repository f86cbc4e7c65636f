// Deck pass 1 over the hand-written decks of tests/decks/pass1: includes,
// comments and blocks, repeats, legacy solids, unit blocks, material
// commands, unformatted includes and the "[ INPUT FILES ]" section.
#include "input/deck_pass1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../database/db_fixture.h"
#include "input/deck_cards.h"
#include "input/deck_directives.h"
#include "input/deck_reader.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "input/material_objects.h"
#include "report/report_files.h"
#include "report/text_fields.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"

namespace {

// Runs the first deck pass on decks read from disk and compares the cards it stores, the tables it
// fills and the errors it stops with. cards_of goes through run_pass to deck_preprocess, then
// reads the card store back as "file:line text"; texts_of drops the position where it does not
// matter. The pass works on process-wide state, so the fixture puts the material sources, hidden
// IDs and error context back to a known start before each test. A deck that must stop the run goes
// through EXPECT_PASS1_STOP, because the exit would otherwise end the test program itself.
const std::string decks = std::string(KESTOVA_DECKS) + "/pass1/";

class DeckPass1Test : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db_init();
    reset_parameter_table();
    // By default neither material source can deliver, and load status 9 marks the library as
    // absent. A test that wants library text must set the status to 0 and install its own function
    // after this point.
    material_sources = {library_not_loaded, no_object_source};
    matlib_load_status = 9;
    hidden_material_ids.clear();
    error_context = ErrorContext{};
    output_file_names.error_file = file("kestova.err").string();
    output_file_names.folder.clear();
    // The report is opened here by hand in the test's own folder, since the pass writes its "[
    // INPUT FILES ]" section to this stream.
    report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  }
  void TearDown() override {
    close_error_file();
    close_report_files();
    matlib_load_status = 9;
    material_sources = {library_not_loaded, no_object_source};
    DatabaseTest::TearDown();
  }

  // Pass 1 over the decks; the stored cards without trailing blanks, each
  // prefixed by "file:line " of its position.
  static void run_pass(const std::vector<std::string>& names) {
    std::vector<TopLevelFile> files;
    for (const std::string& name : names) files.push_back({name, top_level_folder(name)});
    deck_preprocess(files);
  }
  std::vector<std::string> cards_of(const std::vector<std::string>& names) {
    // The pass prints progress to the screen; the captured text is fetched and dropped to keep the
    // test log short.
    testing::internal::CaptureStdout();
    run_pass(names);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> cards;
    // Stored cards are numbered from 1, so the last valid number is stored_card_count itself.
    for (int32_t k = 1; k <= stored_card_count; ++k) {
      const BufferedCard card = stored_card(k);
      // The blank after the line number is added here, so a blank card reads as "2:5 " with that
      // one blank left.
      cards.push_back(std::to_string(card.file_index) + ":" + std::to_string(card.line) + " " +
                      std::string(trim_right(card.text)));
    }
    return cards;
  }
  std::vector<std::string> texts_of(const std::vector<std::string>& names) {
    std::vector<std::string> texts;
    // The position holds no blank, so the first one ends it. "1:7 wing part" gives "wing part",
    // and a card's own leading blanks survive.
    for (const std::string& card : cards_of(names)) texts.push_back(card.substr(card.find(' ') + 1));
    return texts;
  }
};

// Runs statement in a child; expects exit code 1 and text on the screen.
#define EXPECT_PASS1_STOP(statement, regex) EXPECT_DB_STOP(statement, regex)

// An include becomes *TRANSFORM and a title card, then the file's cards, then *TRANSFORM_END and a
// card "1". The opening pair carries the position in the including file, the closing pair the last
// line read of the included one, such as 3:3 for sub/inner.k.
TEST_F(DeckPass1Test, IncludesWithRelativeFoldersAndNesting) {
  const std::vector<std::string> expected = {
      "1:3 *NODE",
      "1:4 1, 0.0, 0.0, 0.0",
      "1:7 *TRANSFORM",  // stored once the file-name line is read
      "1:7 wing part",
      "1:8 1, 0.0, 0.0, 5.0",
      "2:2 *NODE",
      "2:3 2, 0.0, 0.0, 1.0",
      "2:5 *TRANSFORM",
      "2:5 ",
      "3:2 *NODE",
      "3:3 4, 0.0, 0.0, 3.0",
      "3:3 *TRANSFORM_END",
      "3:3 1",
      "2:6 *TRANSFORM_END",  // *END ends sub/part.k only
      "2:6 1",
      "1:9 *NODE",
      "1:10 9, 1.0, 1.0, 1.0",
      "1:12 *TRANSFORM",
      "1:12 ",
  };
  const std::vector<std::string> cards = cards_of({decks + "main.k"});
  // Stops the test before the loop below could index past the end. The cards after these belong to
  // the second include and are checked by their last one alone.
  ASSERT_GE(cards.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(cards[k], expected[k]) << "card " << k + 1;
  EXPECT_EQ(cards.back(), "1:12 *END");
  // The index into input_file_names is the number before the colon in the cards above: 2 for
  // sub/part.k, 3 for sub/inner.k.
  EXPECT_EQ(trim_right(input_file_names[2]), decks + "sub/part.k");
  EXPECT_EQ(trim_right(input_file_names[3]), decks + "sub/inner.k");
}

TEST_F(DeckPass1Test, InputFilesSectionListsRepeatedFilesOnce) {
  cards_of({decks + "main.k"});
  // Closing flushes the stream's buffer, without which the read below could see a partial section.
  // The pointer is then cleared so that TearDown does not meet a closed stream.
  std::fclose(report_files.run_report);
  report_files.run_report = nullptr;
  std::ifstream in(file("kestova.info"));
  std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file read twice gets one line with "[2]"; main.k, read once, has no count.
  const std::string golden = "[ INPUT FILES ]\n\n  " + decks + "main.k\n  " + decks +
                             "sub/part.k [2]\n  " + decks + "sub/inner.k [2]\n\n";
  EXPECT_EQ(report, golden);
}

// The stop is reported at the include line in cycle_b.k, the file that would reopen one still
// being read, not at the top-level deck.
TEST_F(DeckPass1Test, IncludeCycleStops) {
  EXPECT_PASS1_STOP(run_pass({decks + "cycle_a.k"}),
                    "INCLUDE.*line +3 in file .*cycle_b.k.*Can not open file recursively");
}

TEST_F(DeckPass1Test, MissingIncludeAndTopLevelFile) {
  EXPECT_PASS1_STOP(run_pass({decks + "missing_include.k"}),
                    "line +3 in file .*missing_include.k.*Can not find file");
  // A top-level file has no including line to point to, so its message gives the name without a
  // position.
  EXPECT_PASS1_STOP(run_pass({decks + "absent.k"}), "Error: can not find input file .*absent.k");
}

TEST_F(DeckPass1Test, CommentsBlocksAndIndentedKeywords) {
  const std::vector<std::string> expected = {
      "1:2 *NODE", "1:9 5, \"a # in quotes stays\", 0.0", "1:10 *NODE", "1:11 6, 1.0, 2.0, 3.0",
      "1:11 *TRANSFORM_END", "1:11 1", "1:11 *END"};
  EXPECT_EQ(cards_of({decks + "comments_blocks.k"}), expected);
}

// Each *REPEAT_CYCLE card gives the nesting level, then the cycle. The outer repeat picks node 1
// in its first cycle and node 2 in its second, and the inner one stores node 3 twice within each.
// Node 4 comes once, after both have ended.
TEST_F(DeckPass1Test, NestedRepeatsChooseTheirBranchPerCycle) {
  const std::vector<std::string> expected = {
      "*NODE",
      "*REPEAT_CYCLE               1         1",
      "1, 1.0, 0.0, 0.0",
      "*REPEAT_CYCLE               2         1",
      "3, 3.0, 0.0, 0.0",
      "*REPEAT_CYCLE               2         2",
      "3, 3.0, 0.0, 0.0",
      "*REPEAT_CYCLE               1         2",
      "2, 2.0, 0.0, 0.0",
      "*REPEAT_CYCLE               2         1",
      "3, 3.0, 0.0, 0.0",
      "*REPEAT_CYCLE               2         2",
      "3, 3.0, 0.0, 0.0",
      "4, 4.0, 0.0, 0.0",
      "*TRANSFORM_END",
      "1",
      "*END",
  };
  EXPECT_EQ(texts_of({decks + "repeat_nested.k"}), expected);
}

TEST_F(DeckPass1Test, UnitBlockTargetsTheDeclaredSystem) {
  const std::vector<std::string> texts = texts_of({decks + "unit_block.k"});
  EXPECT_EQ(texts[0], "~CONVERT_FROM_MMTONS");
  EXPECT_EQ(texts[7], " 1");  // SI on the *UNIT_SYSTEM card
  // The block before *UNIT_SYSTEM converts into the deck's system whatever
  // the run's current one is.
  EXPECT_EQ(deck_unit_system, 1);
  EXPECT_EQ(unit_block_target_system(0), 1);
  // Node coordinates are lengths, the thermal reference a temperature.
  EXPECT_EQ(field_quantity_code(1, 2), 2);
  // Field 1 is the node ID, which must come through a unit conversion unchanged.
  EXPECT_EQ(field_quantity_code(1, 1), 0);
  EXPECT_EQ(field_quantity_code(80, 6), 8);
}

TEST_F(DeckPass1Test, QuantityTablesAreBoundsChecked) {
  // The pass is run for the state it leaves behind; its cards are not looked at.
  texts_of({decks + "comments_blocks.k"});
  EXPECT_EQ(field_quantity_code(1003, 15), 8);  // *MAT_METAL temperature
  EXPECT_EQ(field_quantity_code(6009, 7), 5);
  EXPECT_EQ(field_quantity_code(6101, 1), 0);   // past the damage table
  EXPECT_EQ(field_quantity_code(7001, 1), 0);   // particle keywords
  EXPECT_EQ(field_quantity_code(5000, 1), 0);   // before the direction table
  // A field number past the table gives 0, the same answer as for a plain number, so a caller
  // leaves such a value unconverted.
  EXPECT_EQ(field_quantity_code(1, 101), 0);
  EXPECT_EQ(field_quantity_code(1101, 2), 0);   // past the material table
}

// The keyword is chosen by shape: four distinct nodes give *ELEMENT_LTET, six *ELEMENT_LPRISM and
// eight *ELEMENT_LHEX. A new keyword card is stored when the shape changes, so solids 3 and 4
// share one. The prism's nodes come in the order its keyword needs, not by rising number.
TEST_F(DeckPass1Test, LegacySolidsBecomeOwnElementKeywords) {
  const std::vector<std::string> expected = {
      "*ELEMENT_LTET",
      "       1,       1,      11,      12,      13,       14",
      "*ELEMENT_LPRISM",
      "        2,        1,       22,       21,       24,       25,       23,       26",
      "*ELEMENT_LHEX",
      "        3,        1,       31,       32,       33,       34,       35,       36,       37,       38",
      "        4,        1,       41,       42,       43,       44,       45,       46,       47,       48",
  };
  const std::vector<std::string> texts = texts_of({decks + "legacy_solid.k"});
  ASSERT_GE(texts.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), expected);
}

TEST_F(DeckPass1Test, LegacySolidCutOffByEndOfFileIsReported) {
  EXPECT_PASS1_STOP(run_pass({decks + "legacy_cutoff.k"}),
                    "ELEMENT_SOLID.*line +3 in file .*legacy_cutoff.k.*Unexpected end of file");
}

// Relies on the load status 9 that SetUp leaves in place.
TEST_F(DeckPass1Test, MaterialLibraryWithoutPlugInStops) {
  EXPECT_PASS1_STOP(run_pass({decks + "material_library.k"}),
                    "MAT_LIBRARY.*line +2 in file .*material_library.k.*MATLIB DLL not found");
}

TEST_F(DeckPass1Test, MaterialObjectWithoutSourceStops) {
  EXPECT_PASS1_STOP(run_pass({decks + "material_object.k"}),
                    "no material object source is available");
}

// A stand-in library: three lines, the last without a line feed, hidden.
MaterialText test_library(std::string_view, int32_t, int32_t id_offset) {
  MaterialText answer;
  // The empty second line is where pass 1 puts the quoted material name. The ID offset is returned
  // as text so that a test can see which value the pass handed over.
  answer.text = "*MAT_METAL\n\n1, 2700, STRESS\n*CURVE\n" + std::to_string(id_offset);
  answer.hidden = 1;
  answer.unit_index = 6;  // CMGS
  return answer;
}

// Keeps the lines of the latest test_object call, since the source is a plain function and its
// caller is the pass, not the test.
std::vector<std::string> object_parameter_lines;

MaterialText test_object(std::string_view name, int32_t calibration, int32_t revision,
                         int32_t material_id, int32_t, const std::vector<std::string>& lines) {
  object_parameter_lines = lines;
  MaterialText answer;
  // Echoes the arguments into one card: "S355-plate,2,3,7,1" means calibration 2, revision 3,
  // material 7 and one parameter line.
  answer.text = "*MAT_ELASTIC\n\n" + std::string(name) + "," + std::to_string(calibration) + "," +
                std::to_string(revision) + "," + std::to_string(material_id) + "," +
                std::to_string(lines.size());
  // The name is followed by a zero byte and leftover characters. The pass must cut it at the zero
  // byte to arrive at ~CONVERT_FROM_MMTONS.
  answer.unit_system = std::string("MMTONS") + '\0' + "xx";
  return answer;
}

TEST_F(DeckPass1Test, MaterialLibraryTextInItsUnitBlock) {
  matlib_load_status = 0;
  material_sources.library = test_library;
  // STRESS in the library text becomes its code 5, and the block around the cards names the
  // library's own unit system. The closing ~END_CONVERT keeps the deck's following *PART out of
  // that conversion.
  const std::vector<std::string> expected = {
      "~CONVERT_FROM_CMGS", "*MAT_METAL", "\"AL6061-T6\"", "1, 2700,  5",
      "*CURVE",             "1000000",    "~END_CONVERT", "*PART"};
  const std::vector<std::string> texts = texts_of({decks + "material_library.k"});
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 8), expected);
  EXPECT_EQ(hidden_material_ids, std::vector<int32_t>{12});
}

TEST_F(DeckPass1Test, MaterialObjectRecordsAndParameterLines) {
  material_sources.object = test_object;
  // Unlike library text, an object's empty line stays as a card of its own after the quoted title.
  const std::vector<std::string> expected = {
      "~CONVERT_FROM_MMTONS", "*MAT_ELASTIC", "\"steel plate\"", "", "S355-plate,2,3,7,1",
      "~END_CONVERT", "*PART"};
  const std::vector<std::string> texts = texts_of({decks + "material_object.k"});
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), expected);
  // The source receives the parameter line as written, with its unit word not yet turned into a
  // code.
  EXPECT_EQ(object_parameter_lines, std::vector<std::string>{"thickness =12.5, LENGTH"});
  EXPECT_EQ(material_object_records, 1);
  EXPECT_EQ(ia[ip_object_idata + 1], 7);
  // Ten characters are taken by length, because the name lies in a shared character array.
  EXPECT_EQ(std::string(ca + ip_object_cdata, 10), "S355-plate");
}

TEST_F(DeckPass1Test, HiddenMaterialsBeyondAHundredAreKept) {
  matlib_load_status = 0;
  material_sources.library = test_library;
  // With 100 IDs already present, the deck's material 12 must become entry 101 rather than be
  // dropped.
  hidden_material_ids.assign(100, 1);
  texts_of({decks + "material_library.k"});
  EXPECT_EQ(hidden_material_ids.size(), 101u);
  EXPECT_EQ(hidden_material_ids.back(), 12);
}

MaterialText unknown_unit_library(std::string_view, int32_t, int32_t) {
  MaterialText answer;
  answer.text = "*MAT_METAL\n";
  // Index 8 lies just past the last one the unit table knows, 7.
  answer.unit_index = 8;
  return answer;
}

TEST_F(DeckPass1Test, LibraryUnitIndexOutsideTheTableStops) {
  matlib_load_status = 0;
  material_sources.library = unknown_unit_library;
  EXPECT_PASS1_STOP(run_pass({decks + "material_library.k"}),
                    "MAT_LIBRARY.*Unit system not found in MATLIB \\(8\\)");
}

// Writes an unformatted include: count record, then the text record, each
// framed by its 4-byte byte count; n_written overrides the count.
void write_unformatted(const std::string& path, const std::vector<std::string>& cards,
                       int32_t n_written) {
  std::ofstream out(path, std::ios::binary);
  auto count = [&](uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
  count(4);
  count(static_cast<uint32_t>(n_written));
  count(4);
  std::string text;
  // Every card fills 80 columns, so two cards make a text record of 160 bytes and a file of 180
  // with the framing.
  for (const std::string& card : cards) text += pad_right(card, 80);
  count(static_cast<uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  count(static_cast<uint32_t>(text.size()));
}

TEST_F(DeckPass1Test, UnformattedIncludeIsReplayed) {
  write_unformatted(file("cards.bin").string(), {"*NODE", "7, 1.0, 2.0, 3.0"}, 2);
  // The temporary stream closes at the end of the statement, so the deck is complete on disk
  // before the pass opens it.
  std::ofstream(file("top.k")) << "*INCLUDE\ncards.bin\n*PART\n";
  const std::vector<std::string> expected = {"1:2 *TRANSFORM", "1:2 ", "2:1 *NODE",
                                             "2:2 7, 1.0, 2.0, 3.0", "2:2 *TRANSFORM_END",
                                             "2:2 1", "1:3 *PART"};
  const std::vector<std::string> cards = cards_of({file("top.k").string()});
  EXPECT_EQ(std::vector<std::string>(cards.begin(), cards.begin() + 7), expected);
}

TEST_F(DeckPass1Test, UnformattedIncludeWithWrongCountStops) {
  // The count promises 5000 cards, or 400000 bytes, while the text record holds 80.
  write_unformatted(file("cards.bin").string(), {"*NODE"}, 5000);
  std::ofstream(file("top.k")) << "*INCLUDE\ncards.bin\n";
  EXPECT_PASS1_STOP(run_pass({file("top.k").string()}), "INCLUDE.*Can not read input");
}

TEST_F(DeckPass1Test, AbsoluteIncludeNameIsNotPrefixed) {
  std::ofstream(file("abs.k")) << "*NODE\n8, 0, 0, 0\n";
  std::filesystem::create_directories(file("deep"));
  // The deck lies in another folder than abs.k, so putting the deck's folder before the name would
  // lead to no file.
  std::ofstream(file("deep/top.k")) << "*INCLUDE\n" << file("abs.k").string() << "\n";
  const std::vector<std::string> texts = texts_of({file("deep/top.k").string()});
  EXPECT_EQ(texts[3], "8, 0, 0, 0");
}

// The path pass 1 compares to find an include cycle: a file that exists
// resolves in one step, anything else in the general form; both must give
// what the general form gives.
TEST_F(DeckPass1Test, CanonicalPathOfExistingAndMissingFiles) {
  namespace fs = std::filesystem;
  fs::create_directories(file("a/b"));
  std::ofstream(file("a/b/deck.k")) << "*END\n";
  fs::create_symlink(file("a/b/deck.k"), file("link.k"));
  // A link whose target does not exist: the link itself is there, but it cannot be resolved as an
  // existing file.
  fs::create_symlink(file("a/b/none.k"), file("dangling.k"));
  const fs::path cases[] = {
      file("a/b/deck.k"),         file("a/b/../b/./deck.k"), file("link.k"),
      file("a/b/none.k"),         file("a/c/../b/deck.k"),   file("dangling.k"),
      file("a/b"),                file("missing/../a/b/deck.k"),
      fs::relative(file("a/b/deck.k")),
  };
  for (const fs::path& path : cases) {
    std::error_code error;
    const fs::path general = fs::weakly_canonical(fs::absolute(path, error), error);
    EXPECT_EQ(canonical_path(path), error ? fs::path() : general) << path;
  }
  EXPECT_TRUE(canonical_path(fs::path()).empty());
}

TEST_F(DeckPass1Test, ColumnsPast160AreWarned) {
  // "lost" starts in column 171, beyond the 160 columns a wide card can hold. The pass warns and
  // goes on.
  std::ofstream(file("long.k")) << "*NODE\n1, 0, 0, 0" << std::string(160, ' ') << "lost\n";
  cards_of({file("long.k").string()});
  // The error file must be closed before it is read, so that its buffered record is on disk.
  close_error_file();
  std::ifstream in(file("kestova.err"));
  std::string record;
  std::getline(in, record);
  EXPECT_EQ(record.substr(0, 4), "#W##");
  EXPECT_NE(record.find("long.k#       2#"), std::string::npos) << record;
}

}  // namespace
