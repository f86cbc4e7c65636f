// Start-up state, db_init and the pointer refresh.
#include <fstream>

#include "database/segment_resize.h"
#include "db_fixture.h"

using WorkArrays = DatabaseTest;

TEST_F(WorkArrays, StartUpStateEveryStartReadsOne) {
  EXPECT_EQ(db_position(ip_node_coord), 1);
  EXPECT_EQ(db_position(ip_ikey[1]), 1);
  EXPECT_EQ(db_position(ip_ikey[1000]), 1);
  EXPECT_EQ(db_position(ip_sph_sptr[100]), 1);
  EXPECT_EQ(db_position(ip_cend), 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(db_counters[k].size, 0);
    EXPECT_EQ(db_counters[k].used, 0);
    // The end is inclusive, so an end one below the start marks an empty segment.
    EXPECT_EQ(db_pointer_table[k][1].start, 1);
    EXPECT_EQ(db_pointer_table[k][1].end, 0);
  }
}

TEST_F(WorkArrays, InitWithoutSizingFileUsesTheDefaults) {
  db_init();
  EXPECT_EQ(ia_size, 6553601);
  EXPECT_EQ(ra_size, 6553601);
  EXPECT_EQ(sa_size, 6553601);
  EXPECT_EQ(ca_size, 2000001);
  EXPECT_EQ(ia_increment, 20000000);
  EXPECT_EQ(ra_increment, 40000000);
  EXPECT_EQ(sa_increment, 20000000);
  EXPECT_EQ(ca_increment, 20000000);
  // First, middle and last index: with 6553601 entries and use starting at 1, 6553600 is the
  // highest valid one.
  for (int64_t k : {int64_t{1}, int64_t{3276800}, int64_t{6553600}}) {
    EXPECT_EQ(ia[k], 0) << k;
    EXPECT_EQ(ra[k], 0.0) << k;
    EXPECT_EQ(sa[k], 0.0f) << k;
  }
  EXPECT_EQ(db_position(ip_node_coord), 1);
  EXPECT_EQ(db_position(ip_iend), 1);
}

TEST_F(WorkArrays, InitTakesTheSizingFileAndClampsZeroToOne) {
  {
    // The enclosing block closes the stream, so both lines are on disk before db_init reads them.
    // Having no sa or ca line, those two arrays keep their defaults.
    std::ofstream sizes(file("kestova.mem"));
    sizes << "ia          0\n"
          << "ra        100\n";
  }
  db_init();
  EXPECT_EQ(ia_size, 2) << "a start size of 0 becomes 1, plus one entry";
  EXPECT_EQ(ia[1], 0);
  EXPECT_EQ(ra_size, 101);
  EXPECT_EQ(sa_size, 6553601);
  EXPECT_EQ(ca_size, 2000001);
  EXPECT_FALSE(std::filesystem::exists(file("kestova.mem"))) << "the file serves one start";
}

TEST_F(WorkArrays, RefreshOfAnUnknownKindChangesNothing) {
  // Thirty entries from position 1 push the next segment's start to 1 + 30 = 31.
  db_resize("ip_node_coord", 1, 30, "r");
  // Writing the table directly makes it disagree with the mirrored position; otherwise an ignored
  // refresh would look the same as one that ran.
  db_pointer_table[db_kind_r][2027].start = 77;  // a start the mirrors do not know yet
  db_refresh_pointers("x");
  EXPECT_EQ(db_position(ip_node_ini_coord), 31);
  db_refresh_pointers("r");
  EXPECT_EQ(db_position(ip_node_ini_coord), 77);
}
