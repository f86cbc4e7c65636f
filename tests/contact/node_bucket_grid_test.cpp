// The node bucket grid: the sizing rule, the counting sort with its member
// order and capacity check, the whole build with its shrinking loop and
// margins, and the grids of flat and point-like node sets.
#include "contact/node_bucket_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "state/run_control.h"

namespace {

// A small mesh of quadrilateral faces (face type 2) for the grid routines.
struct Faces {
  // Three values per node, so node n starts at 3 * (n - 1). Velocities are kept parallel to the
  // coordinates and stay zero.
  std::vector<double> coords, velocities;
  // The face table takes six entries a face: four node numbers counted from 1, then the pair 2, 2.
  // Every face must also push one entry to extra_start and one to active.
  std::vector<int32_t> table, extra_start, active;
  std::vector<double> node_margin;

  int32_t node(double x, double y, double z, double margin = 0.0) {
    coords.insert(coords.end(), {x, y, z});
    velocities.insert(velocities.end(), {0.0, 0.0, 0.0});
    node_margin.push_back(margin);
    return static_cast<int32_t>(coords.size() / 3);
  }
  // A square of side s in the plane z = z0, lower corner (x0, y0).
  void square(double x0, double y0, double z0, double s, double margin = 0.0) {
    // Each square makes its own four corners, so squares side by side share no node: 16 squares
    // have 64 nodes. The order a, b, c, d runs round the edge, anticlockwise seen from +z.
    const int32_t a = node(x0, y0, z0, margin), b = node(x0 + s, y0, z0, margin);
    const int32_t c = node(x0 + s, y0 + s, z0, margin), d = node(x0, y0 + s, z0, margin);
    table.insert(table.end(), {a, b, c, d, 2, 2});
    extra_start.push_back(1);
    active.push_back(1);
  }
  int32_t count() const { return static_cast<int32_t>(active.size()); }
};

struct Grid {
  // Bucket b owns positions start[b - 1] to start[b] - 1 of members, both counted from 1. ranges
  // has six values a face, the three lowest bucket indices and then the three highest. margins has
  // a stride of two per bucket.
  std::vector<int32_t> start, members, ranges;
  std::vector<double> margins;
  double cells[3] = {}, box[6] = {};
  int32_t n[3] = {};
  double cell[3] = {}, low[3] = {};
};

// Builds the grid over every node of the mesh (exterior flag -10).
Grid build(const Faces& faces) {
  const int32_t m = faces.count();
  const int32_t nodes = static_cast<int32_t>(faces.coords.size() / 3);
  std::vector<int32_t> node_list(static_cast<size_t>(nodes)), face_list(static_cast<size_t>(m));
  for (int32_t k = 0; k < nodes; ++k) node_list[static_cast<size_t>(k)] = k + 1;
  for (int32_t k = 0; k < m; ++k) face_list[static_cast<size_t>(k)] = k + 1;
  std::vector<int32_t> ext(static_cast<size_t>(nodes), 0), free_flags(static_cast<size_t>(nodes), 0);
  // Only the first entry gets the flag and the rest stay 0, yet the flat-surface test expects a
  // grid over the whole plane.
  ext[0] = -10;
  const int32_t extra_nodes[1] = {0};
  Grid g;
  // The fill of -7 is neither a valid position nor a margin the tests expect, so an entry the
  // build leaves unwritten shows up in the comparisons.
  g.start.assign(static_cast<size_t>(m) + 2, -7);
  g.members.assign(static_cast<size_t>(bucket_members_per_face * m), 0);
  g.ranges.assign(6 * static_cast<size_t>(m), 0);
  g.margins.assign(2 * static_cast<size_t>(m) + 2, -7.0);
  build_node_buckets(faces.coords.data(), faces.velocities.data(), faces.table.data(),
                     faces.extra_start.data(), extra_nodes, faces.active.data(), ext.data(),
                     free_flags.data(), faces.node_margin.data(), g.cells, g.box, node_list.data(),
                     face_list.data(), g.ranges.data(), g.members.data(), g.start.data(), m, nodes,
                     g.margins.data(), 1, g.n[0], g.n[1], g.n[2], g.cell[0], g.cell[1], g.cell[2],
                     g.low[0], g.low[1], g.low[2]);
  return g;
}

// Equal neighbouring starts give an empty list. The last bucket needs the closing entry of start,
// one past the number of buckets.
std::vector<int32_t> members_of(const Grid& g, int32_t bucket) {
  std::vector<int32_t> list;
  for (int32_t s = g.start[static_cast<size_t>(bucket - 1)]; s < g.start[static_cast<size_t>(bucket)]; ++s)
    list.push_back(g.members[static_cast<size_t>(s - 1)]);
  return list;
}

class BucketGrid : public testing::Test {
 protected:
  // The step is global state shared with other tests, so it is set on the way in and put back on
  // the way out.
  void SetUp() override { step_clock.step = 0.0; }
  void TearDown() override { step_clock.step = 0.0; }
};

TEST_F(BucketGrid, SizingRule) {
  const struct {
    int32_t n;
    // Three lows, then three highs. The bucket side h is the cube root of volume over n: 4 / 3
    // gives 1.1006, and 4 / 1.1006 = 3.6 truncates to 3. In the flat case 3 x 2 x 1 = 6 would
    // already fit under 8, so 2 x 2 x 1 shows that equal axes drop together.
    std::array<double, 6> box;
    std::array<int32_t, 3> counts;
    const char* why;
  } cases[] = {
      {7, {0, 0, 0, 1, 1, 1}, {1, 1, 1}, "h = 0.5228: 1.91 buckets per axis truncate to 1"},
      {3, {0, 0, 0, 4, 1, 1}, {3, 1, 1}, "h = 1.1006: the short axes truncate to 0 and are raised to 1"},
      {27, {0, 0, 0, 3, 3, 3}, {3, 3, 3}, "exact cube root"},
      {8, {0, 0, 0, 3, 3, 0}, {2, 2, 1}, "a flat box: its thin axis gets 1e-3 of the largest; 3 x 3 x 1 "
                                         "is lowered with both axes of count 3 together"},
  };
  for (const auto& c : cases) {
    double cells[3];
    int32_t counts[3];
    bucket_grid_size(c.n, c.box.data(), cells, counts);
    EXPECT_EQ((std::array<int32_t, 3>{counts[0], counts[1], counts[2]}), c.counts) << c.why;
    for (int a = 0; a < 3; ++a) {
      // The flat case has no extent along z, so extent over count would be 0 there and is not
      // compared.
      if (c.box[3 + a] > c.box[a]) {
        EXPECT_DOUBLE_EQ(cells[a], (c.box[3 + a] - c.box[a]) / counts[a]) << c.why;
      }
    }
  }
}

TEST_F(BucketGrid, OneActiveFaceIsTheOnlyMemberOfOneBucket) {
  Faces faces;
  faces.square(0, 0, 0, 1, 0.5);
  const Grid g = build(faces);
  EXPECT_EQ(g.n[0] * g.n[1] * g.n[2], 1);
  EXPECT_EQ(g.start[0], 1);
  EXPECT_EQ(g.start[1], 2);
  EXPECT_EQ(g.members[0], 1);
  EXPECT_DOUBLE_EQ(g.margins[0], 0.75) << "1.5 x the largest node margin";
  // A flat surface: the box has a positive thickness of 2e-3 across it.
  EXPECT_DOUBLE_EQ(g.box[2], -0.001);
  EXPECT_DOUBLE_EQ(g.box[5], 0.001);
}

TEST_F(BucketGrid, FlatSurfaceGetsOneLayerAndLaterFacesComeFirst) {
  Faces faces;
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i) faces.square(i, j, 0, 1);
  const Grid g = build(faces);
  EXPECT_EQ(g.n[2], 1) << "one bucket layer across the plane";
  EXPECT_GT(g.n[0] * g.n[1], 1);
  const int32_t buckets = g.n[0] * g.n[1] * g.n[2];
  // Entries can outnumber faces, because a face is listed in every bucket its range covers.
  int32_t entries = 0;
  for (int32_t b = 1; b <= buckets; ++b) {
    const std::vector<int32_t> list = members_of(g, b);
    entries += static_cast<int32_t>(list.size());
    // Strictly falling numbers also rule out a face listed twice in one bucket.
    for (size_t k = 1; k < list.size(); ++k) EXPECT_GT(list[k - 1], list[k]) << "bucket " << b;
    EXPECT_DOUBLE_EQ(g.margins[2 * static_cast<size_t>(b - 1)], 0.0);
  }
  EXPECT_EQ(g.start[static_cast<size_t>(buckets)], entries + 1);
  EXPECT_LE(entries, bucket_members_per_face * faces.count());
}

TEST_F(BucketGrid, InactiveFacesAndFacesOutsideTheGridEnterNoBucket) {
  Faces faces;
  for (int32_t i = 0; i < 3; ++i) faces.square(3 * i, 0, 0, 1);
  // The nodes keep their places, so the box still has its extent; only the faces drop out.
  for (int32_t& a : faces.active) a = 0;
  const Grid g = build(faces);
  const int32_t buckets = g.n[0] * g.n[1] * g.n[2];
  // The loop includes the closing entry: with no members at all, every start stays at position 1.
  for (int32_t b = 0; b <= buckets; ++b) EXPECT_EQ(g.start[static_cast<size_t>(b)], 1);
  for (int32_t b = 0; b < buckets; ++b) EXPECT_DOUBLE_EQ(g.margins[2 * static_cast<size_t>(b)], 0.0);

  // A sort into a given grid: the second face lies beyond it along z.
  Faces two;
  two.square(0, 0, 0, 1);
  two.square(0, 0, 5, 1);
  const int32_t counts[3] = {2, 2, 1};
  const double box[6] = {0, 0, -0.5, 1, 1, 0.5};
  const double cells[3] = {0.5, 0.5, 1.0};
  const int32_t list[2] = {1, 2};
  const int32_t extra_nodes[1] = {0};
  // The sort is not told the length of members, so the room given here must hold whatever it may
  // write.
  std::vector<int32_t> start(6), members(80), ranges(12);
  // Starts at -1 so that the 0 expected below must come from the sort.
  int32_t overflow = -1;
  double reduction = 0.0;
  sort_nodes_into_buckets(two.table.data(), two.extra_start.data(), extra_nodes, two.active.data(),
                          two.coords.data(), two.velocities.data(), list, 2, start.data(), members.data(),
                          ranges.data(), counts, box, cells, 1, 0.0, overflow, reduction);
  EXPECT_EQ(overflow, 0);
  // The second face's values begin at 6; its lowest z index above its highest means that a loop
  // over the range does no rounds.
  EXPECT_GT(ranges[6 + 2], ranges[6 + 5]) << "an empty range along z";
  // The first face covers the full 1 x 1 base and so enters all 2 x 2 x 1 buckets, which puts the
  // closing start at 1 + 4.
  EXPECT_EQ(start[4], 5) << "four entries, all of the first face";
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(members[static_cast<size_t>(k)], 1);
}

TEST_F(BucketGrid, CrowdedListShrinksTheGridUntilItFits) {
  // A hundred stacked faces spanning the whole box: enlarged by a fifth of
  // their side, each one enters every bucket of any grid.
  Faces faces;
  for (int32_t k = 0; k < 100; ++k) faces.square(0, 0, 0.03 * k, 10);
  const Grid g = build(faces);
  double cells[3];
  int32_t first[3];
  // For a box of 10 x 10 x 2.97, h is the cube root of 297 / 99, about 1.44. That gives 6 x 6 x 2
  // = 72 buckets and 7200 entries for the hundred faces.
  bucket_grid_size(99, g.box, cells, first);
  const int32_t first_buckets = first[0] * first[1] * first[2];
  // Without an overflow at the first size the shrinking loop would not run and the checks below
  // would prove nothing.
  ASSERT_GT(100 * first_buckets, bucket_members_per_face * 100) << "the first target overflows";
  const int32_t buckets = g.n[0] * g.n[1] * g.n[2];
  EXPECT_LT(buckets, first_buckets);
  // This relies on few layers along z: enlarged by 2, the lowest face reaches z = 2, and the upper
  // of two layers begins near 1.49. Four layers would begin their last near 2.23, out of its
  // reach.
  EXPECT_EQ(g.start[static_cast<size_t>(buckets)] - 1, 100 * buckets) << "every face in every bucket";
  EXPECT_LE(100 * buckets, bucket_members_per_face * 100);
}

TEST_F(BucketGrid, NodesWithoutExtentGiveOneEmptyBucket) {
  const struct {
    bool at_one_point;
    const char* why;
  } cases[] = {{true, "all nodes at one point"}, {false, "no qualifying node"}};
  for (const auto& c : cases) {
    Faces faces;
    const int32_t a = faces.node(2, 2, 2);
    // All four corners are the same node, which gives a face without any size.
    faces.table.insert(faces.table.end(), {a, a, a, a, 2, 2});
    faces.extra_start.push_back(1);
    faces.active.push_back(1);
    Grid g;
    // build() sets the flag itself, so the case without a qualifying node has to call the routine
    // directly.
    std::vector<int32_t> ext = {c.at_one_point ? -10 : 0}, free_flags = {0};
    const int32_t node_list[1] = {a}, face_list[1] = {1}, extra_nodes[1] = {0};
    g.start.assign(3, -7);
    g.members.assign(40, 0);
    g.ranges.assign(6, 0);
    g.margins.assign(2, -7.0);
    build_node_buckets(faces.coords.data(), faces.velocities.data(), faces.table.data(), faces.extra_start.data(),
                       extra_nodes, faces.active.data(), ext.data(), free_flags.data(), faces.node_margin.data(),
                       g.cells, g.box, node_list, face_list, g.ranges.data(), g.members.data(), g.start.data(), 1, 1,
                       g.margins.data(), 1, g.n[0], g.n[1], g.n[2], g.cell[0], g.cell[1], g.cell[2], g.low[0],
                       g.low[1], g.low[2]);
    EXPECT_EQ(g.n[0] * g.n[1] * g.n[2], 1) << c.why;
    EXPECT_EQ(g.start[0], 1) << c.why;
    EXPECT_EQ(g.start[1], 1) << c.why;
    EXPECT_DOUBLE_EQ(g.margins[0], 0.0) << c.why;
    // A zero cell size would make any later division by it meaningless, so even the grid without
    // extent must have positive ones.
    for (const double cell : g.cells) EXPECT_GT(cell, 0.0) << c.why << ": usable cell sizes";
    EXPECT_GT(g.ranges[0], g.ranges[3]) << c.why << ": the face's range is empty";
  }
}

}  // namespace
