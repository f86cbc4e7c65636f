// The segment catalogue and the name look-up built from it.
#include <string>
#include <vector>

#include "db_fixture.h"

namespace {

// Expands the segment catalogue into a plain list and holds the name look-up against it.
// catalogue_names() keeps the order of the list, so adding up the slot counts kind by kind gives
// the slot at which a name must be found. The tests compare the totals, then walk the entries,
// then check a table of fixed positions, which would also reveal a shift that the list and the
// look-up share. The rest covers how the look-up reads its arguments, the slot count it records
// and the input on which it stops the run.
struct CatalogueName {
  int kind;
  std::string name;
  int64_t count;
};

// The macros must be defined before the .def file is included: each entry there then becomes one
// push_back, with the kind pasted onto db_kind_ and the name turned into a string. DB_SEGMENT
// entries count as one slot.
std::vector<CatalogueName> catalogue_names() {
  std::vector<CatalogueName> names;
#define DB_SEGMENT(kind, name) names.push_back({db_kind_##kind, #name, 1});
#define DB_SEGMENTS(kind, name, count) names.push_back({db_kind_##kind, #name, count});
#include "database/segment_catalogue.def"
#undef DB_SEGMENT
#undef DB_SEGMENTS
  return names;
}

// Indexed by the db_kind_ value, so the order i, r, s, c has to match those numbers.
const char* const letter[4] = {"i", "r", "s", "c"};

}  // namespace

using SegmentCatalogue = DatabaseTest;

TEST_F(SegmentCatalogue, NameAndSlotCountsPerKind) {
  int64_t names[4] = {}, slots[4] = {};
  for (const auto& entry : catalogue_names()) {
    ++names[entry.kind];
    slots[entry.kind] += entry.count;
  }
  EXPECT_EQ(names[0] + names[1] + names[2] + names[3], 1126);
  // In the order i, r, s, c. A name added to the list changes its kind's numbers here and the sum
  // above: 501 + 421 + 191 + 13 = 1126.
  const int64_t expected_names[4] = {501, 421, 191, 13};
  const int64_t expected_slots[4] = {3597, 2419, 290, 1012};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(names[k], expected_names[k]) << letter[k];
    EXPECT_EQ(slots[k], expected_slots[k]) << letter[k];
    // Slots count from 1 and the end marker is the last, single slot of its kind, so its slot
    // number equals the slot total.
    EXPECT_EQ(db_end_marker_slot[k], expected_slots[k]) << letter[k];
  }
}

// Every name is found with its own kind at the slot that its position in the
// list gives, end markers last; no name is found under another kind.
TEST_F(SegmentCatalogue, LookUpAgreesWithTheListEverywhere) {
  // Each kind numbers its slots separately, starting at 1.
  int64_t next_slot[4] = {1, 1, 1, 1};
  std::string last_name[4];
  for (const auto& entry : catalogue_names()) {
    int64_t first = 0, after = 0;
    db_find_slots(entry.name, first, after, letter[entry.kind]);
    // Fatal on a mismatch, because each entry's expected slot builds on the one before. With 1,000
    // slots, ip_ikey gives first 1 and after 1001, so the next integer name must begin at 1001.
    ASSERT_EQ(first, next_slot[entry.kind]) << entry.name;
    ASSERT_EQ(after, first + entry.count) << entry.name;
    next_slot[entry.kind] = after;
    last_name[entry.kind] = entry.name;
    EXPECT_EQ(entry.name.rfind("ip_", 0), 0u) << entry.name;
  }
  EXPECT_EQ(last_name[0], "ip_iend");
  EXPECT_EQ(last_name[1], "ip_rend");
  EXPECT_EQ(last_name[2], "ip_send");
  EXPECT_EQ(last_name[3], "ip_cend");
}

TEST_F(SegmentCatalogue, SlotsOfTellingNames) {
  // Literal positions, not derived from the list. A name inserted into the catalogue moves the
  // later slots of its kind, and the rows behind it must then be renumbered.
  const struct {
    const char* name;
    const char* kind;
    int64_t first, after;
    const char* why;
  } cases[] = {
      {"ip_ikey", "i", 1, 1001, "per-command integers, 1,000 slots"},
      {"ip_ifcn", "i", 1001, 2001, "second per-command name"},
      {"ip_ipos", "i", 2001, 3001, "entry positions"},
      {"ip_transform_idat", "i", 3001, 3002, "first after the three 1,000-slot names"},
      {"ip_face_1", "i", 3182, 3183, "face fields are single slots"},
      {"ip_face_6", "i", 3187, 3188, "face fields are single slots"},
      {"ip_sph_idata", "i", 3339, 3340, "before the reserved SPH slots"},
      {"ip_sph_iptr", "i", 3353, 3453, "100 reserved slots"},
      {"ip_pdomain_idata", "i", 3453, 3454, "after the reserved SPH slots"},
      {"ip_iend", "i", 3597, 3598, "integer end marker"},
      {"ip_rkey", "r", 1, 1001, "per-command reals"},
      {"ip_rfcn", "r", 1001, 2001, "real companions"},
      {"ip_transform_rdat", "r", 2001, 2002, "first after the per-command reals"},
      {"ip_node_coord", "r", 2026, 2027, "nodal coordinates"},
      {"ip_tetl_psmooth", "r", 2253, 2254, "family-code order group"},
      {"ip_hexl_psmooth", "r", 2254, 2255, "hexl follows tetl here"},
      {"ip_tetq_psmooth", "r", 2255, 2256, "tetq third"},
      {"ip_rend", "r", 2419, 2420, "real end marker"},
      {"ip_sph_sptr", "s", 186, 286, "100 reserved single slots"},
      {"ip_frag_mass", "s", 286, 287, "after the reserved slots"},
      {"ip_send", "s", 290, 291, "single end marker"},
      {"ip_ckey", "c", 1, 1001, "per-command text"},
      {"ip_logical_string", "c", 1001, 1002, "first after the text records"},
      {"ip_cend", "c", 1012, 1013, "character end marker"},
  };
  for (const auto& c : cases) {
    int64_t first = 0, after = 0;
    db_find_slots(c.name, first, after, c.kind);
    EXPECT_EQ(first, c.first) << c.name << ": " << c.why;
    EXPECT_EQ(after, c.after) << c.name << ": " << c.why;
  }
}

TEST_F(SegmentCatalogue, TrailingBlanksAreIgnoredAndTheKindIsItsFirstLetter) {
  int64_t first = 0, after = 0;
  db_find_slots("ip_node_coord   ", first, after, "real");
  EXPECT_EQ(first, 2026);
  EXPECT_EQ(after, 2027);
  // The look-up also records how many slots the kind has, the same number as the slot of ip_rend.
  EXPECT_EQ(db_slots_used[db_kind_r], 2419);
}

TEST_F(SegmentCatalogue, LookUpSetsTheSlotCountOfItsKindOnly) {
  int64_t first = 0, after = 0;
  // The only look-up in this test, so the counts of the other three kinds must still be 0.
  db_find_slots("ip_frag_mass", first, after, "s");
  EXPECT_EQ(db_slots_used[db_kind_s], 290);
  EXPECT_EQ(db_slots_used[db_kind_i], 0);
  EXPECT_EQ(db_slots_used[db_kind_r], 0);
  EXPECT_EQ(db_slots_used[db_kind_c], 0);
}

TEST_F(SegmentCatalogue, BadNamesStopTheRunWithTheNameShown) {
  const struct {
    const char* name;
    const char* kind;
    const char* why;
  } cases[] = {
      {" ip_node_coord", "r", "leading blank"},
      {"IP_NODE_COORD", "r", "upper case"},
      {"ip_node_coord", "i", "name of another kind"},
      {"ip_node_coord", "R", "upper-case kind letter"},
      {"ip_no_such_segment", "r", "unknown name"},
      {"ip_ikey", "x", "no such kind"},
  };
  for (const auto& c : cases) {
    int64_t first = 0, after = 0;
    // The message shows at most 20 characters of the name. The names above are shorter, so they
    // appear whole, a leading blank included.
    const std::string shown = std::string(c.name).substr(0, 20);
    EXPECT_DB_STOP(db_find_slots(c.name, first, after, c.kind),
                   "^ Error: Invalid pointer name\n       " + shown + "\n$")
        << c.why;
  }
}
