// An image of the database put back: whatever happened to the segments since
// it was taken (appends, growths that move later segments, values written
// into cleared room and into kept values, a held room used up), the layout
// and the contents are those of the moment it was taken.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/array_growth.h"
#include "database/held_room.h"
#include "database/segment_image.h"
#include "database/segment_resize.h"
#include "db_fixture.h"

using SegmentImage = DatabaseTest;

namespace {

// Takes an independent copy of the database state before some changes and again after restoring,
// and requires both to be equal. image_state() reads the pointer table, used lengths, held rooms,
// array contents and a few cached starts; expect_same_image() compares two such copies.
// build_image_model() must run first, then the image and the reference copy are taken with no
// change between them. One test applies the changes singly, the next applies several together in
// repeated rounds, and the last restores without an image.
struct ImageState {
  std::vector<SlotRange> table[4];
  int64_t used[4];
  std::map<int64_t, int64_t> held[4];
  std::string bytes[4];
  std::vector<int64_t> starts;  // some cached starts
};

ImageState image_state() {
  ImageState s;
  for (int kind = 0; kind < 4; ++kind) {
    const SlotRange* table = db_pointer_table[kind];
    // Copies entries 0 to db_max_slots + 1, thus also those around the numbered slots.
    s.table[kind].assign(table, table + db_max_slots + 2);
    s.used[kind] = db_counters[kind].used;
    s.held[kind] = db_held_room[kind];
    const int64_t width = db_entry_bytes(kind);
    const char* base = kind == db_kind_i   ? reinterpret_cast<const char*>(&ia[0])
                       : kind == db_kind_r ? reinterpret_cast<const char*>(&ra[0])
                       : kind == db_kind_s ? reinterpret_cast<const char*>(&sa[0])
                                           : ca;
    // Entry 0 is skipped because the arrays count from 1: three 4-byte integers are bytes 4 to 15.
    // Only used entries are compared; whatever lies past the used end is not.
    s.bytes[kind].assign(base + width, static_cast<size_t>(s.used[kind] * width));
  }
  // These variables are what callers index with, so a restore that put back the table but left
  // them stale would still be wrong.
  s.starts = {ip_node_coord, ip_hexl_node, ip_ikey[3], ip_rkey[3], ip_ckey[3], ip_transform_rdat};
  return s;
}

void expect_same_image(const ImageState& a, const ImageState& b, const char* why) {
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(a.used[kind], b.used[kind]) << why << ", kind " << kind;
    EXPECT_EQ(a.held[kind], b.held[kind]) << why << ", kind " << kind;
    // Compared as a plain truth value so that a mismatch does not print whole arrays.
    EXPECT_TRUE(a.bytes[kind] == b.bytes[kind]) << why << ", contents of kind " << kind;
    for (size_t k = 0; k < a.table[kind].size(); ++k) {
      // Fatal, so the first wrong slot ends the comparison and one shifted start does not report
      // every slot behind it.
      ASSERT_EQ(a.table[kind][k].start, b.table[kind][k].start) << why << ", kind " << kind << " slot " << k;
      ASSERT_EQ(a.table[kind][k].end, b.table[kind][k].end) << why << ", kind " << kind << " slot " << k;
    }
  }
  EXPECT_EQ(a.starts, b.starts) << why;
}

// Large cleared tables (several pages, so that their pages are given back
// rather than cleared), kept values beside them, a held room and records.
void build_image_model() {
  db_init();
  db_hold_room(db_kind_i, "ip_specimen_element", 50000);
  db_resize_by("ip_transform_idat", 1, 40000, "i");
  db_resize_by("ip_transform_rdat", 1, 60000, "r");
  db_resize_by("ip_parameter_name", 1, 9000, "c");
  db_resize_by("ip_key_unit", 1, 3000, "i");
  // Sets every seventh entry (1, 8, 15, ...) and leaves zeros between, so the restore has to bring
  // back a mixture and not just clear.
  for (int32_t k = 0; k < 3000; k += 7) ia[ip_key_unit + k] = k + 1;
  const int32_t record[3] = {4, 5, 6};
  db_reserve_ia("ip_ikey", 3, record, 3);
}

}  // namespace

TEST_F(SegmentImage, RestoringGivesTheLayoutAndContentsOfTheImage) {
  build_image_model();
  const DbImage image = db_take_image();
  const ImageState taken = image_state();
  struct ImageChange {
    const char* what;
    void (*apply)();
  };
  const ImageChange changes[] = {
      {"nothing changed", [] {}},
      {"values written into cleared tables, pages apart",
       [] {
         // Steps of 1500 integers (6,000 bytes) and 700 reals (5,600 bytes) exceed a 4,096-byte
         // page, so with that page size each write touches a different page.
         for (int64_t k = 0; k < 40000; k += 1500) ia[ip_transform_idat + k] = -3;
         for (int64_t k = 0; k < 60000; k += 700) ra[ip_transform_rdat + k] = 2.5;
         std::memset(ca + ip_parameter_name, 'x', 9000);
       }},
      {"kept values overwritten", [] { std::memset(ia + ip_key_unit, 0x7f, 3000 * sizeof(int32_t)); }},
      {"records appended and the held room used up",
       [] {
         // More than the 50,000 integers held, so the append cannot be met from the held room
         // alone.
         const std::vector<int32_t> many(70000, 9);
         db_reserve_ia("ip_ikey", 3, many.data(), static_cast<int32_t>(many.size()));
         const double reals[2] = {1.0, 2.0};
         db_reserve_ra("ip_rkey", 3, reals, 2);
         db_reserve_ca("ip_ckey", 3, "text", 4);
       }},
      {"segments grown and cut below the tables",
       [] {
         // The growths move later segments up and the cut moves later ones down by 100, so starts
         // have to be put back in both directions.
         db_resize_by("ip_node_coord", 1, 12345, "r");
         db_resize_by("ip_hexl_node", 1, 777, "i");
         db_resize_by("ip_transform_idat", 1, -100, "i");
       }},
  };
  for (const ImageChange& change : changes) {
    // Each change works on what the previous restore left, so the same image also has to survive
    // being used several times.
    change.apply();
    db_restore_image(image);
    expect_same_image(image_state(), taken, change.what);
  }
}

TEST_F(SegmentImage, AllChangesTogetherAndRepeatedRestores) {
  build_image_model();
  const DbImage image = db_take_image();
  const ImageState taken = image_state();
  for (int round = 0; round < 3; ++round) {
    // Length and value differ by round (70,000 ones, 70,001 twos, 70,002 threes), so the rounds do
    // not repeat the same change.
    const std::vector<int32_t> many(70000 + round, round + 1);
    db_reserve_ia("ip_ikey", 3, many.data(), static_cast<int32_t>(many.size()));
    db_resize_by("ip_node_coord", 1, 5000, "r");
    // The last entry of the table. Its start is read only now, after the append to ip_ikey, which
    // comes earlier in the array and can move it.
    ia[ip_transform_idat + 39999] = 1;
    ra[ip_transform_rdat + 1] = 1.0;
    db_restore_image(image);
    expect_same_image(image_state(), taken, "after a round of changes");
  }
}

TEST_F(SegmentImage, NoImageTakenStopsTheRun) {
  db_init();
  EXPECT_DB_STOP(db_restore_image(DbImage{}), "no database image has been taken");
}
