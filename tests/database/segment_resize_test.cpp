// Resizing and appending segments, release of command data and compaction.
#include <cstring>
#include <numeric>
#include <vector>

#include "database/segment_resize.h"
#include "db_fixture.h"

using SegmentResize = DatabaseTest;

namespace {

// Checks that starts, ends, contents and cleared room stay in step when segments are resized,
// appended to, released or compacted. A slot's room is the distance to the next slot's start,
// while the end in the pointer table marks the last stored entry, so spare room is what lies
// between. Growing one segment moves the later ones of the same kind, which is why the tests read
// starts again after each call that may move data. Several tests place a marked segment behind the
// one being changed to see that its values travel with it.
int64_t space(int kind, int64_t slot) {
  return db_pointer_table[kind][slot + 1].start - db_pointer_table[kind][slot].start;
}

}  // namespace

// Slot 5 of "i" (ip_key_unit's neighbours are single slots) resized by 8,
// then slot 3 by 4: later data moves, new room is cleared, starts follow.
TEST_F(SegmentResize, WorkedExampleShiftsLaterSegments) {
  // Slots 3001.. of "i" are single-slot names: 3003 ip_mat_unit, 3005 ip_geo_unit.
  db_resize("ip_geo_unit", 1, 8, "i");
  // An empty segment takes no entries, so this start stays at 1 and the following ones go to 1 + 8
  // = 9.
  EXPECT_EQ(db_position(ip_geo_unit), 1);
  EXPECT_EQ(db_position(ip_csys_unit), 9);
  EXPECT_EQ(db_position(ip_iend), 9);
  // Slot 3006 follows ip_geo_unit and is empty: its end lies one before its start of 9.
  EXPECT_EQ(db_pointer_table[db_kind_i][3006].end, 8);
  EXPECT_EQ(ia_used, 8);
  for (int k = 1; k <= 8; ++k) ia[k] = 100 + k;

  // Taken from the other three kinds, which an integer resize must leave alone.
  const int64_t r_start = db_position(ip_node_coord), s_start = db_position(ip_sms_val), c_start = db_position(ip_ckey[1]);
  // Slot 3003 lies before slot 3005, so 4 more entries here push ip_geo_unit from 1 to 5 and
  // ip_csys_unit from 9 to 13.
  db_resize("ip_mat_unit", 1, 4, "i");
  EXPECT_EQ(db_position(ip_mat_unit), 1);
  EXPECT_EQ(db_position(ip_comp_unit), 5);
  EXPECT_EQ(db_position(ip_geo_unit), 5) << "the resized segment's data moved with it";
  EXPECT_EQ(db_position(ip_csys_unit), 13);
  EXPECT_EQ(ia_used, 12);
  // These entries held 101 to 104 before the data moved up, so moving without clearing would leave
  // old values here.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ia[k], 0) << "new room is cleared";
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(ia[ip_geo_unit + k - 1], 100 + k);
  EXPECT_EQ(db_position(ip_node_coord), r_start);
  EXPECT_EQ(db_position(ip_sms_val), s_start);
  EXPECT_EQ(db_position(ip_ckey[1]), c_start);
}

TEST_F(SegmentResize, ResizeOfARealSegmentMovesOnlyLaterRealStarts) {
  db_resize("ip_node_velo", 1, 30, "r");
  db_resize("ip_node_mass", 1, 10, "r");
  // Both later segments already have room, so the starts compared below are not all 1.
  const int64_t before_coord = db_position(ip_node_coord), before_velo = db_position(ip_node_velo);
  const int64_t before_mass = db_position(ip_node_mass), before_end = db_position(ip_rend);
  db_resize("ip_node_coord", 1, 6, "r");
  EXPECT_EQ(db_position(ip_node_coord), before_coord);
  EXPECT_EQ(db_position(ip_node_velo), before_velo + 6);
  EXPECT_EQ(db_position(ip_node_mass), before_mass + 6);
  EXPECT_EQ(db_position(ip_rend), before_end + 6);
  // The other kinds hold nothing, so their starts remain at 1.
  EXPECT_EQ(db_position(ip_ikey[1]), 1);
  EXPECT_EQ(db_position(ip_sms_val), 1);
  EXPECT_EQ(db_position(ip_cend), 1);
}

TEST_F(SegmentResize, ResizeByZeroChangesNothing) {
  db_resize("ip_node_coord", 1, 12, "r");
  ra[5] = 2.5;
  db_resize("ip_node_coord", 1, 0, "r");
  // 2026 is the slot of ip_node_coord among the reals; a change in the catalogue order would
  // change this number too.
  EXPECT_EQ(space(db_kind_r, 2026), 12);
  EXPECT_EQ(ra[5], 2.5);
  EXPECT_EQ(ra_used, 12);
}

TEST_F(SegmentResize, IndexSelectsTheSlotOfAName) {
  db_resize("ip_ikey", 0, 3, "i");
  // Room adds up over the calls: 3 from index 0 and 2 from index -5 both go to slot 1, which then
  // has 5.
  EXPECT_EQ(space(db_kind_i, 1), 3) << "index 0 counts as 1";
  db_resize("ip_ikey", -5, 2, "i");
  EXPECT_EQ(space(db_kind_i, 1), 5) << "a negative index counts as 1";
  db_resize("ip_ikey", 1000, 4, "i");
  EXPECT_EQ(space(db_kind_i, 1000), 4) << "the last slot of the name is accepted";
  // Slot 1001 belongs to ip_ifcn, so accepting this index would resize a segment of another name.
  EXPECT_DB_STOP(db_resize("ip_ikey", 1001, 4, "i"), "^ Error: exceeding pointer array size\n$");
  EXPECT_DB_STOP(db_resize("ip_node_coord", 2, 4, "r"),
                 "^ Error: exceeding pointer array size\n$");
}

TEST_F(SegmentResize, UnknownKindLetterDoesNothing) {
  // Unlike the name look-up, which stops the run on an unknown kind, both calls here return
  // without using any room.
  db_resize("ip_node_coord", 1, 12, "x");
  int32_t value = 3;
  db_reserve("ip_ikey", 1, &value, 1, "q");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(db_counters[k].used, 0);
}

TEST_F(SegmentResize, RemovalClearsTheVacatedTail) {
  db_resize("ip_ckey", 5, 10, "c");
  db_resize("ip_logical_string", 1, 6, "c");
  for (int k = 1; k <= 16; ++k) ca[k] = 'x';
  // The text behind moves from 11 to 7 and the used length drops from 16 to 12, which leaves
  // entries 13 to 16 to be blanked.
  db_resize("ip_ckey", 5, -4, "c");
  EXPECT_EQ(db_position(ip_logical_string), 7);
  EXPECT_EQ(ca_used, 12);
  for (int k = 13; k <= 16; ++k) EXPECT_EQ(ca[k], ' ') << k;

  db_resize("ip_node_coord", 1, 5, "r");
  for (int k = 1; k <= 5; ++k) ra[k] = 1.0;
  db_resize("ip_node_coord", 1, -5, "r");
  EXPECT_EQ(ra_used, 0);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(ra[k], 0.0);
  // Hands out entries that held 1.0 before the removal.
  db_resize("ip_node_coord", 1, 3, "r");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ra[k], 0.0) << "new room reads as zeros";
}

TEST_F(SegmentResize, RemovingTheWholeSpaceClosesTheGap) {
  db_resize("ip_node_coord", 1, 9, "r");
  db_resize("ip_node_velo", 1, 6, "r");
  for (int k = 10; k <= 15; ++k) ra[k] = k;
  // The distance to the next name's start is the whole room, 9 entries. It is worked out before
  // the call, while both starts are still the old ones.
  db_resize("ip_node_coord", 1, -(ip_node_ini_coord - ip_node_coord), "r");
  EXPECT_EQ(db_position(ip_node_ini_coord), db_position(ip_node_coord));
  EXPECT_EQ(db_position(ip_node_velo), 1);
  // The values 10 to 15 were written at entries 10 to 15 and must now be found at 1 to 6.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(ra[ip_node_velo + k - 1], 9 + k);
}

TEST_F(SegmentResize, AppendGrowsRoomOnlyWhenShort) {
  // The shortfall is the values minus the spare room. 25,000 values with 3 spare lack 24,997 and
  // get exactly that; 1 value with none spare lacks 1 but gets 10,000, which leaves 9,999.
  const struct {
    int32_t spare;   // spare room before the append
    int32_t values;  // values appended
    int64_t grown;   // by how much the room grows
    int64_t left;    // spare room afterwards
    const char* why;
  } cases[] = {
      {7, 5, 0, 2, "fits: only copies"},
      {3, 25000, 24997, 0, "large shortfall: exactly filled"},
      {0, 1, 10000, 9999, "small shortfall: at least 10,000"},
  };
  for (const auto& c : cases) {
    // Each case needs an empty database, otherwise room left by the previous one would count as
    // spare.
    db_reset();
    db_resize("ip_ikey", 7, c.spare, "i");
    db_resize("ip_ikey", 8, 3, "i");  // a later segment that must keep its data
    for (int k = 0; k < 3; ++k) ia[ip_ikey[8] + k] = 900 + k;
    std::vector<int32_t> values(c.values);
    std::iota(values.begin(), values.end(), 1);
    const int64_t later = db_position(ip_ikey[8]);
    db_reserve_ia("ip_ikey", 7, values.data(), c.values);
    // The distance that slot 8 moves is the room added to slot 7 in front of it.
    EXPECT_EQ(db_position(ip_ikey[8]) - later, c.grown) << c.why;
    // The end follows the stored values, not the room, so the spare entries lie behind it.
    EXPECT_EQ(db_pointer_table[db_kind_i][7].end, db_position(ip_ikey[7]) + c.values - 1) << c.why;
    EXPECT_EQ(space(db_kind_i, 7) - c.values, c.left) << c.why;
    for (int32_t k = 0; k < c.values; ++k) ASSERT_EQ(ia[ip_ikey[7] + k], k + 1) << c.why;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ia[ip_ikey[8] + k], 900 + k) << c.why;
  }
}

// A segment filled by many appends grows its room in proportion to what it
// holds, so the later segments move a few times only.
TEST_F(SegmentResize, AppendToALargeSegmentGrowsByWhatItHolds) {
  db_resize("ip_ikey", 8, 3, "i");
  const std::vector<int32_t> values(100000, 7);
  db_reserve_ia("ip_ikey", 7, values.data(), 100000);
  EXPECT_EQ(space(db_kind_i, 7), 100000) << "a large shortfall is filled exactly";
  const int32_t one = 8;
  // Only one entry is missing, but the growth is as large as the 100,000 stored. As the room
  // doubles, a long series of single appends moves the later data only a few times.
  db_reserve_ia("ip_ikey", 7, &one, 1);
  EXPECT_EQ(space(db_kind_i, 7), 200000) << "as much as the 100,000 stored entries added";
  EXPECT_EQ(ia[ip_ikey[7] + 100000], 8);
  EXPECT_EQ(ia[ip_ikey[7] + 100001], 0) << "new room reads as zeros";
}

TEST_F(SegmentResize, AppendOfEveryKind) {
  const double reals[] = {1.5, 2.5};
  const float singles[] = {3.5f};
  const char text[] = "ABC";
  db_reserve("ip_rkey", 3, reals, 2, "r");
  db_reserve("ip_sms_val", 1, singles, 1, "s");
  // The count of 3 leaves out the terminating null, so the text is stored without one and has to
  // be read back with its length.
  db_reserve("ip_ckey", 999, text, 3, "c");
  EXPECT_EQ(ra[ip_rkey[3]], 1.5);
  EXPECT_EQ(ra[ip_rkey[3] + 1], 2.5);
  EXPECT_EQ(sa[ip_sms_val], 3.5f);
  EXPECT_EQ(std::string(ca + db_position(ip_ckey[999]), 3), "ABC");
  EXPECT_EQ(ca[ip_ckey[999] + 3], ' ') << "spare room of text reads as blanks";
  // Three characters are stored, so the end goes from start + 2 back to start and one character
  // remains.
  db_reserve("ip_ckey", 999, text, -2, "c");
  EXPECT_EQ(db_pointer_table[db_kind_c][999].end, db_position(ip_ckey[999])) << "negative count moves the end back";
}

TEST_F(SegmentResize, ReleaseRemovesTheListedCommandsOnly) {
  // Entries of *NODE (1), *ELEMENT_QPRISM (53), internal deck lines (999).
  const int32_t node_ids[] = {11, 12, 13};
  const double node_xyz[] = {0.0, 1.0, 2.0};
  const int32_t prism[] = {5, 6};
  const int32_t positions[] = {1, 40};
  // Appended one at a time, so the first call also leaves spare room, which the release must
  // remove together with the ids.
  for (int32_t id : node_ids) db_reserve_ia("ip_ikey", 1, &id, 1);
  db_reserve_ra("ip_rkey", 1, node_xyz, 3);
  // Recorded under command 1 as well, yet expected to survive: the release takes the command's
  // ip_ikey and ip_rkey entries but not these.
  db_reserve_ia("ip_ipos", 1, positions, 2);
  db_reserve_ia("ip_ikey", 53, prism, 2);
  db_reserve_ca("ip_ckey", 999, "*NODE", 5);
  // A table that belongs to no command, placed behind the released data, so it moves and must keep
  // its values.
  db_resize("ip_node_i2u", 1, 4, "i");
  for (int k = 0; k < 4; ++k) ia[ip_node_i2u + k] = 70 + k;
  command_count[1] = 3;
  command_count[53] = 1;
  command_count[999] = 1;

  db_release_command_data();

  EXPECT_EQ(command_count[1], 0);
  EXPECT_EQ(command_count[999], 0);
  EXPECT_EQ(command_count[53], 1);
  // The whole room goes, spare entries included, and not just the stored ones.
  EXPECT_EQ(space(db_kind_i, 1), 0);
  EXPECT_EQ(space(db_kind_r, 1), 0);
  EXPECT_EQ(space(db_kind_c, 999), 0);
  // With nothing stored, the end lies one before the start.
  EXPECT_EQ(db_pointer_table[db_kind_i][1].end, db_position(ip_ikey[1]) - 1);
  EXPECT_EQ(db_pointer_table[db_kind_c][999].end, db_position(ip_ckey[999]) - 1);
  // Read through the cached start, which has moved down by the room that command 1 gave up.
  EXPECT_EQ(ia[ip_ikey[53]], 5);
  EXPECT_EQ(ia[ip_ikey[53] + 1], 6);
  EXPECT_EQ(ia[ip_ipos[1]], 1);
  EXPECT_EQ(ia[ip_ipos[1] + 1], 40);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ia[ip_node_i2u + k], 70 + k);
  // Only command 1 stored reals and only command 999 stored text, so both arrays end up empty.
  EXPECT_EQ(ra_used, 0);
  EXPECT_EQ(ca_used, 0);
}

TEST_F(SegmentResize, CompactionLowersTheRecordedLengthOnly) {
  db_alloc(26553600, "s");
  db_resize("ip_sms_val", 1, 1000, "s");
  sa[1000] = 4.0f;
  float* storage = sa;
  db_shrink("s");
  // The 1,000 used entries plus the unused entry 0.
  EXPECT_EQ(sa_size, 1001);
  EXPECT_EQ(sa, storage) << "compaction copies nothing";
  sa_increment = 20000000;
  // The recorded length is exactly 1001, so asking for 1001 already makes the array grow, by the
  // increment set above. The entry stored before compaction must still be there.
  db_alloc(1001, "s");
  EXPECT_EQ(sa_size, 1001 + 20000000);
  EXPECT_EQ(sa[1000], 4.0f);

  db_shrink("r");
  EXPECT_EQ(ra_size, 0) << "an array never allocated stays at zero";
  // An unknown kind must simply return; getting past this call is the check.
  db_shrink("x");
}

// Large removals give whole pages back; whatever room is handed out again,
// at the same place or further on, reads cleared (0, or blanks in "c").
TEST_F(SegmentResize, LargeRemovalsLeaveNoOldValuesInLaterRoom) {
  constexpr int64_t large = 300000;  // far more than a few pages of any kind
  for (const char* kind : {"i", "r", "s", "c"}) {
    db_reset();
    const int k = db_kind_index(kind);
    const char* const name = k == db_kind_i   ? "ip_ikey"
                             : k == db_kind_r ? "ip_rkey"
                             : k == db_kind_s ? "ip_sms_val"
                                              : "ip_ckey";
    db_resize(name, 1, large, kind);
    const int64_t width = db_entry_bytes(k);
    char* bytes = k == db_kind_i   ? reinterpret_cast<char*>(&ia[0])
                  : k == db_kind_r ? reinterpret_cast<char*>(&ra[0])
                  : k == db_kind_s ? reinterpret_cast<char*>(&sa[0])
                                   : ca;
    // Fills entries 1 to 300,000, leaving out entry 0. The byte 0x5a is neither 0 nor a blank, so
    // anything left over shows in the check below.
    std::memset(bytes + width, 0x5a, static_cast<size_t>(large * width));
    db_resize(name, 1, -(large - 3), kind);  // keeps 3 entries at the front
    EXPECT_EQ(db_counters[k].used, 3) << kind;
    db_resize(name, 1, large + 1000, kind);
    // The array may have moved while growing, so the old address must not be used again.
    bytes = k == db_kind_i   ? reinterpret_cast<char*>(&ia[0])
            : k == db_kind_r ? reinterpret_cast<char*>(&ra[0])
            : k == db_kind_s ? reinterpret_cast<char*>(&sa[0])
                             : ca;
    const char cleared = k == db_kind_c ? ' ' : 0;
    // Used length is now 3 + 301,000 = 301,003. The range covers entries that held the pattern as
    // well as those past the first size.
    for (int64_t e = 4; e <= large + 1003; ++e) {
      for (int64_t b = 0; b < width; ++b) {
        ASSERT_EQ(bytes[e * width + b], cleared) << kind << " entry " << e;
      }
    }
    // Bytes of entries 1 to 3, which were kept by the cut and must still hold the pattern.
    for (int64_t b = width; b < 4 * width; ++b) ASSERT_EQ(bytes[b], 0x5a) << kind;
  }
}

TEST_F(SegmentResize, ExpectedRoomIsTakenInOneStep) {
  db_resize("ip_ikey", 8, 3, "i");
  for (int k = 0; k < 3; ++k) ia[ip_ikey[8] + k] = 900 + k;
  const DbSlot slot = db_slot("ip_ikey", 7, "i");
  const int32_t first[2] = {1, 2};
  db_append(slot, first, 2);
  const int64_t room_after_first = space(db_kind_i, 7);
  db_expect(slot, 50000);
  // 2 stored + 50,000 expected. The room left by the first append is counted in, not added on top.
  EXPECT_EQ(space(db_kind_i, 7), 50002) << "the stored entries and exactly the room expected";
  EXPECT_EQ(db_stored(slot), 2);
  const int64_t later = db_position(ip_ikey[8]);
  const std::vector<int32_t> values(50000, 7);
  // One value per call, the case that announcing the room is meant for: the 50,000 appends fill it
  // to the last entry.
  for (int32_t v : values) db_append(slot, &v, 1);
  EXPECT_EQ(db_position(ip_ikey[8]), later) << "appends within the expected room move nothing";
  EXPECT_EQ(db_stored(slot), 50002);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ia[ip_ikey[8] + k], 900 + k);
  db_expect(slot, 0);
  db_expect(slot, -5);
  EXPECT_EQ(db_position(ip_ikey[8]), later) << "nothing expected, nothing moves";
  EXPECT_GT(room_after_first, 2);
  // The segment is full at this point, so these 10 entries are its only spare room, and expecting
  // 10 more must find them enough.
  db_resize("ip_ikey", 7, 10, "i");
  const int64_t moved = db_position(ip_ikey[8]);
  db_expect(slot, 10);
  EXPECT_EQ(db_position(ip_ikey[8]), moved) << "room already there counts";
}
