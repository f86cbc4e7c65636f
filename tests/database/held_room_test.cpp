// Room held behind a slot: growths below it leave the segments above in
// place, and once the room is given back the database is the one that the
// same changes give without it.
#include <string>
#include <vector>

#include "database/held_room.h"
#include "database/segment_batch.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "db_fixture.h"

using HeldRoom = DatabaseTest;

namespace {

int64_t slot_of(const char* name, const char* kind) {
  int64_t first = 0, after = 0;
  db_find_slots(name, first, after, kind);
  return first;
}

int64_t start_of(const char* name, const char* kind) {
  return db_pointer_table[db_kind_index(kind)][slot_of(name, kind)].start;
}

struct Snapshot {
  std::vector<int64_t> starts[2];
  std::vector<double> reals;
  std::vector<int32_t> ints;
};

Snapshot snapshot() {
  Snapshot s;
  for (int kind : {db_kind_i, db_kind_r}) {
    for (int64_t k = 1; k <= db_end_marker_slot[kind]; ++k) s.starts[kind].push_back(db_pointer_table[kind][k].start);
  }
  s.reals.assign(ra + 1, ra + ra_used + 1);
  s.ints.assign(ia + 1, ia + ia_used + 1);
  return s;
}

// Segments below and above the holding slots of both arrays, every entry
// telling slot and position apart.
void fill_model() {
  db_resize_by("ip_face_area", 1, 3, "r");
  db_resize_by("ip_node_coord", 1, 6, "r");
  db_resize_by("ip_hexl_stress", 1, 12, "r");
  db_resize_by("ip_node_type", 1, 4, "i");
  db_resize_by("ip_hexl_node", 1, 8, "i");
  for (int64_t k = 1; k <= ra_used; ++k) ra[k] = 0.5 + static_cast<double>(k);
  for (int64_t k = 1; k <= ia_used; ++k) ia[k] = static_cast<int32_t>(7000 + k);
}

// One change: a resize, an append of count values, or a resize after which
// the whole segment is written (so that a later cut has values to clear).
struct Change {
  const char* name;
  const char* kind;
  int64_t count;
  char how;  // 'r' resize, 'a' append, 'w' resize and write
};

void apply(const Change& c) {
  if (c.how == 'a') {
    std::vector<double> reals(static_cast<size_t>(c.count), 3.25);
    std::vector<int32_t> ints(static_cast<size_t>(c.count), 99);
    db_reserve(c.name, 1, std::string(c.kind) == "r" ? static_cast<const void*>(reals.data()) : ints.data(),
               static_cast<int32_t>(c.count), c.kind);
    return;
  }
  db_resize_by(c.name, 1, c.count, c.kind);
  if (c.how != 'w') return;
  const int kind = db_kind_index(c.kind);
  const int64_t start = start_of(c.name, c.kind);
  const int64_t room = db_segment_room(c.name, static_cast<DbKind>(kind));
  for (int64_t k = 0; k < room; ++k) {
    if (kind == db_kind_r) ra[start + k] = -1.0 - static_cast<double>(k);
    else ia[start + k] = -1 - static_cast<int32_t>(k);
  }
}

}  // namespace

TEST_F(HeldRoom, GrowthsBelowLeaveTheSegmentsAboveAndTheGivenBackRoomLeavesNoTrace) {
  constexpr int64_t held = 20000;  // more than an append adds at once
  const struct {
    std::vector<Change> changes;
    bool above_stays;
    const char* why;
  } cases[] = {
      {{{"ip_node_coord", "r", 9, 'r'}, {"ip_face_area", "r", 4, 'w'}, {"ip_node_type", "i", 5, 'w'}},
       true, "growths below the holding slots"},
      {{{"ip_cnorm_val", "r", 5, 'w'}, {"ip_cnorm_val", "r", -3, 'r'}, {"ip_cnorm_val", "r", 2, 'r'}},
       true, "the holding slot's own growth and cut: the cut entries read 0 when it grows again"},
      {{{"ip_node_coord", "r", -4, 'r'}, {"ip_face_area", "r", 30, 'w'}, {"ip_hex_edge", "i", 6, 'w'},
        {"ip_hex_edge", "i", -6, 'r'}},
       true, "a cut below adds to the held room"},
      {{{"ip_node_coord", "r", 25, 'a'}, {"ip_node_type", "i", 3, 'a'}}, true, "appends below"},
      {{{"ip_node_coord", "r", held + 7, 'w'}, {"ip_node_type", "i", held + 1, 'r'}}, false,
       "growths beyond the held room move the segments above"},
      {{{"ip_hexl_stress", "r", 6, 'w'}, {"ip_node_velo", "r", 2, 'r'}, {"ip_hexl_node", "i", -3, 'r'}},
       true, "changes above a holding slot work as always"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    db_reset();
    fill_model();
    for (const Change& change : c.changes) apply(change);
    db_release_command_data();
    const Snapshot plain = snapshot();

    db_reset();
    fill_model();
    db_hold_room(db_kind_r, "ip_cnorm_val", held);
    db_hold_room(db_kind_i, "ip_hex_edge", held);
    EXPECT_EQ(db_segment_room("ip_cnorm_val", db_kind_r), 0) << "held room belongs to no segment";
    const int64_t stress = start_of("ip_hexl_stress", "r");
    const int64_t nodes = start_of("ip_hexl_node", "i");
    for (const Change& change : c.changes) apply(change);
    if (c.above_stays) {
      EXPECT_EQ(start_of("ip_hexl_stress", "r"), stress);
      EXPECT_EQ(start_of("ip_hexl_node", "i"), nodes);
    } else {
      EXPECT_NE(start_of("ip_hexl_stress", "r") - stress + start_of("ip_hexl_node", "i") - nodes, 0);
    }
    db_release_command_data();
    const Snapshot held_then_given = snapshot();
    EXPECT_EQ(held_then_given.starts[db_kind_r], plain.starts[db_kind_r]);
    EXPECT_EQ(held_then_given.starts[db_kind_i], plain.starts[db_kind_i]);
    EXPECT_EQ(held_then_given.reals, plain.reals);
    EXPECT_EQ(held_then_given.ints, plain.ints);
    EXPECT_TRUE(db_held_room[db_kind_r].empty());
  }
}

// A large range moving down by whole large pages moves its pages: every
// value arrives, the vacated end reads 0 and everything stays writable.
TEST_F(HeldRoom, ALargeRangeMovesDownByWholePages) {
  const int64_t page = db_page_move_bytes / static_cast<int64_t>(sizeof(double));
  const int64_t big = db_page_move_least / static_cast<int64_t>(sizeof(double)) + 12345;
  for (const int64_t pages : {int64_t{1}, int64_t{3}}) {
    SCOPED_TRACE(pages);
    db_reset();
    db_resize_by("ip_node_coord", 1, pages * page + 11, "r");
    db_resize_by("ip_hexl_stress", 1, big, "r");
    db_resize_by("ip_hexl_strain", 1, 7, "r");
    for (int64_t k = 1; k <= ra_used; ++k) ra[k] = static_cast<double>(k);
    const int64_t stress = db_position(ip_hexl_stress), used = ra_used;
    db_resize_slots(db_kind_r, {{slot_of("ip_node_coord", "r"), -pages * page}});
    ASSERT_EQ(db_position(ip_hexl_stress), stress - pages * page);
    ASSERT_EQ(ra_used, used - pages * page);
    int64_t wrong = 0;
    for (int64_t k = 0; k < big + 7; ++k) wrong += ra[db_position(ip_hexl_stress) + k] != static_cast<double>(stress + k);
    EXPECT_EQ(wrong, 0) << "values lost in the move";
    for (int64_t k = 1; k <= pages * page; ++k) wrong += ra[ra_used + k] != 0.0;
    EXPECT_EQ(wrong, 0) << "the vacated end reads 0";
    db_resize_by("ip_hexl_strain", 1, pages * page, "r");
    for (int64_t k = 1; k <= ra_used; ++k) ra[k] = 1.5;
    EXPECT_EQ(ra[ra_used], 1.5);
  }
}

// With much data above a holding slot, the given-back room leaves less than
// one large page behind, so that the data above moves by whole pages.
TEST_F(HeldRoom, GivingBackBeforeMuchDataLeavesLessThanALargePage) {
  const int64_t page = db_page_move_bytes / static_cast<int64_t>(sizeof(double));
  const int64_t big = db_page_move_least / static_cast<int64_t>(sizeof(double)) + 999;
  db_resize_by("ip_node_coord", 1, 5, "r");
  db_hold_room(db_kind_r, "ip_cnorm_val", 3 * page + 77);
  db_resize_by("ip_hexl_stress", 1, big, "r");
  for (int64_t k = 0; k < big; ++k) ra[ip_hexl_stress + k] = static_cast<double>(k);
  db_resize_by("ip_node_coord", 1, 100, "r");
  db_release_command_data();
  const int64_t left = db_segment_room("ip_cnorm_val", db_kind_r);
  EXPECT_GE(left, 0);
  EXPECT_LT(left, page);
  EXPECT_EQ(((db_position(ip_hexl_stress) - db_position(ip_cnorm_val)) - left), 0);
  int64_t wrong = 0;
  for (int64_t k = 0; k < big; ++k) wrong += ra[ip_hexl_stress + k] != static_cast<double>(k);
  EXPECT_EQ(wrong, 0);
}

// Growths and cuts of one step below a holding slot, also when a growth goes
// beyond the held room: after the room is given back, the same database as
// the same step without held room.
TEST_F(HeldRoom, BatchesBelowAHoldingSlotEndAsWithoutIt) {
  constexpr int64_t held = 50;
  const struct {
    std::vector<SegmentGrowth> changes;
    const char* why;
  } cases[] = {
      {{{"ip_face_area", "r", -2}, {"ip_node_coord", "r", 7}, {"ip_cnorm_val", "r", 4}},
       "a cut, a growth and the holding slot's own growth"},
      {{{"ip_node_coord", "r", held + 8}, {"ip_node_velo", "r", -3}, {"ip_node_type", "i", 9}},
       "a growth beyond the held room before a cut"},
      {{{"ip_node_coord", "r", -5}, {"ip_hexl_stress", "r", 3}, {"ip_hexl_node", "i", -2}},
       "a cut below and changes above"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    db_reset();
    fill_model();
    db_resize_by("ip_node_velo", 1, 4, "r");
    db_grow_segments(c.changes);
    // The holding slot's next growth takes what is left of the held room:
    // it must read 0.
    db_resize_by("ip_cnorm_val", 1, 3, "r");
    db_release_command_data();
    const Snapshot plain = snapshot();

    db_reset();
    fill_model();
    db_resize_by("ip_node_velo", 1, 4, "r");
    db_hold_room(db_kind_r, "ip_cnorm_val", held);
    db_hold_room(db_kind_i, "ip_hex_edge", held);
    db_grow_segments(c.changes);
    // The holding slot's next growth takes what is left of the held room:
    // it must read 0.
    db_resize_by("ip_cnorm_val", 1, 3, "r");
    db_release_command_data();
    const Snapshot held_then_given = snapshot();
    EXPECT_EQ(held_then_given.starts[db_kind_r], plain.starts[db_kind_r]);
    EXPECT_EQ(held_then_given.starts[db_kind_i], plain.starts[db_kind_i]);
    EXPECT_EQ(held_then_given.reals, plain.reals);
    EXPECT_EQ(held_then_given.ints, plain.ints);
  }
}

// Room marked for the release goes with the command data: in full below a
// holding slot or with little above it; above the last holding slot with
// much above it, rounded down to whole large pages so that the data above
// moves its pages. The data itself stays.
TEST_F(HeldRoom, RoomMarkedForTheReleaseGoesWithIt) {
  const int64_t page = db_page_move_bytes / static_cast<int64_t>(sizeof(double));
  const int64_t big = db_page_move_least / static_cast<int64_t>(sizeof(double)) + 321;
  const struct {
    const char* name;  // the trimmed segment
    bool held;         // a holding slot above it
    int64_t above;     // entries of ip_hexl_strain, above both
    int64_t trimmed;   // entries that go
    const char* why;
  } cases[] = {
      {"ip_node_coord", true, big, 2 * page + 40, "below a holding slot: all of it"},
      {"ip_hexl_stress", false, 10, 2 * page + 40, "little above: all of it"},
      {"ip_hexl_stress", false, big, 2 * page, "much above: whole large pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    db_reset();
    db_resize_by(c.name, 1, 2 * page + 50, "r");
    if (c.held) db_hold_room(db_kind_r, "ip_cnorm_val", 100);
    db_resize_by("ip_hexl_strain", 1, c.above, "r");
    const int64_t data = std::string(c.name) == "ip_node_coord" ? ip_node_coord : ip_hexl_stress;
    for (int64_t k = 0; k < 10; ++k) ra[data + k] = 1.0 + static_cast<double>(k);
    for (int64_t k = 0; k < c.above; ++k) ra[ip_hexl_strain + k] = static_cast<double>(k);
    db_trim_at_release(c.name, db_kind_r, 2 * page + 40);
    EXPECT_EQ(db_segment_room(c.name, db_kind_r), 2 * page + 50) << "nothing moves before the release";
    db_release_command_data();
    EXPECT_EQ(db_segment_room(c.name, db_kind_r), 2 * page + 50 - c.trimmed);
    const int64_t moved = std::string(c.name) == "ip_node_coord" ? ip_node_coord : ip_hexl_stress;
    int64_t wrong = 0;
    for (int64_t k = 0; k < 10; ++k) wrong += ra[moved + k] != 1.0 + static_cast<double>(k);
    for (int64_t k = 0; k < c.above; ++k) wrong += ra[ip_hexl_strain + k] != static_cast<double>(k);
    EXPECT_EQ(wrong, 0) << "the data of the segment and above it";
    EXPECT_TRUE(db_release_trims[db_kind_r].empty());
  }
}
