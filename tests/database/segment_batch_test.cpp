// Growing many segments in one step gives the same layout and contents as
// growing them one by one.
#include <algorithm>
#include <string>
#include <vector>

#include "database/segment_batch.h"
#include "database/segment_resize.h"
#include "db_fixture.h"

using SegmentBatch = DatabaseTest;

namespace {

// Every real segment's start, and the values of the real array up to used.
struct RealState {
  std::vector<int64_t> starts;
  std::vector<double> values;
  std::vector<int64_t> int_starts;
  std::vector<int32_t> ints;
};

RealState state() {
  RealState s;
  for (int64_t k = 1; k <= db_end_marker_slot[db_kind_r]; ++k) s.starts.push_back(db_pointer_table[db_kind_r][k].start);
  for (int64_t k = 1; k <= db_end_marker_slot[db_kind_i]; ++k) s.int_starts.push_back(db_pointer_table[db_kind_i][k].start);
  s.values.assign(ra + 1, ra + ra_used + 1);
  s.ints.assign(ia + 1, ia + ia_used + 1);
  return s;
}

// Three real segments and two integer ones holding data; the values tell
// segment and entry apart.
void fill_batch_model() {
  db_resize_by("ip_node_coord", 1, 6, "r");
  db_resize_by("ip_node_velo", 1, 4, "r");
  db_resize_by("ip_node_mass", 1, 3, "r");
  db_resize_by("ip_node_type", 1, 5, "i");
  db_resize_by("ip_node_ext", 1, 2, "i");
  for (int64_t k = 1; k <= ra_used; ++k) ra[k] = 0.5 + static_cast<double>(k);
  for (int64_t k = 1; k <= ia_used; ++k) ia[k] = static_cast<int32_t>(1000 + k);
  // A removal leaves room past the used end that was written once.
  db_resize_by("ip_node_mass", 1, -2, "r");
}

}  // namespace

TEST_F(SegmentBatch, OneStepEqualsOneByOne) {
  const struct {
    std::vector<SegmentGrowth> changes;
    const char* why;
  } cases[] = {
      {{{"ip_node_mass", "r", 7}, {"ip_node_coord", "r", 9}, {"ip_node_ext", "i", 4},
        {"ip_node_coord", "r", 2}, {"ip_node_velo", "r", 0}, {"ip_node_type", "i", 3},
        {"ip_node_acc", "r", 5}},
       "growths only, one name twice"},
      {{{"ip_node_coord", "r", -4}, {"ip_node_velo", "r", 6}, {"ip_node_mass", "r", -1},
        {"ip_node_acc", "r", 2}, {"ip_node_type", "i", -5}, {"ip_node_ext", "i", 3}},
       "cuts and growths mixed: data moves down and up"},
      {{{"ip_node_coord", "r", -6}, {"ip_node_velo", "r", -2}}, "cuts only: the array gets shorter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    db_reset();
    fill_batch_model();
    for (const SegmentGrowth& g : c.changes) db_resize_by(g.name, 1, g.count, g.kind);
    const RealState one_by_one = state();
    const int64_t used = ra_used;
    db_reset();
    fill_batch_model();
    db_grow_segments(c.changes);
    const RealState batch = state();
    EXPECT_EQ(batch.starts, one_by_one.starts);
    EXPECT_EQ(batch.int_starts, one_by_one.int_starts);
    EXPECT_EQ(batch.values, one_by_one.values) << "data moved with its segment, new room reads 0";
    EXPECT_EQ(batch.ints, one_by_one.ints);
    ASSERT_EQ(ra_used, used);
    // The vacated tail within the array's length (the cuts leave some).
    for (int64_t k = ra_used + 1; k <= std::min(ra_used + 8, ra_size); ++k) EXPECT_EQ(ra[k], 0.0) << "past the end";
  }
}
