// Bucket grids of faces: grid sizes of the worked examples and the listing
// invariants (every face in every cell its box reaches, reverse input order
// within a cell).
#include <gtest/gtest.h>

#include "mesh_fixture.h"
#include "numerics/topology/exterior_face_grid.h"
#include "numerics/topology/face_bucket_grid.h"

using std::vector;

// Checks three bucket-grid builders on hand-made faces and on a block of hexahedra. The tests
// write node coordinates and face records into the model database, run a builder, then read back
// the cell counts, the pointers and the lists. Pointers and face indices are 1-based, and the list
// of cell b runs from pointer b up to, but not including, pointer b + 1. The exterior grid and the
// lists with a margin are built in two passes, the first sizing what the second fills, while the
// self-sized grid takes one call.
class FaceGrids : public TopologyTest {
 protected:
  // Triangle faces given by their corners' coordinates; every face
  // exterior unless flags say otherwise.
  void load_faces(const vector<vector<double>>& triangles, const vector<double>& extra_nodes = {},
                  vector<int32_t> flags = {}) {
    vector<double> xyz;
    vector<int32_t> records;
    for (const auto& t : triangles) {
      xyz.insert(xyz.end(), t.begin(), t.end());
      // The triangle's nodes are already appended, so its first 1-based node is the node count
      // less 2: 3 - 2 = 1 for the first triangle, 6 - 2 = 4 for the second. Triangles share no
      // nodes, and the 0 in the fourth corner marks a triangle.
      const int32_t first = static_cast<int32_t>(xyz.size() / 3) - 2;
      records.insert(records.end(), {first, first + 1, first + 2, 0, 1, 1});
    }
    // Extra nodes belong to no face; they only stretch the extent of the model's nodes.
    xyz.insert(xyz.end(), extra_nodes.begin(), extra_nodes.end());
    n_nodes = static_cast<int32_t>(xyz.size() / 3);
    n_faces = static_cast<int32_t>(triangles.size());
    if (flags.empty()) flags.assign(n_faces, 1);
    put_r("ip_node_coord", xyz);
    put_i("ip_face_1", records);
    put_i("ip_face_ext", flags);
    // Equal starts give each face an empty range of higher-order nodes.
    vector<int32_t> starts(n_faces + 1, 1);
    put_i("ip_face_4", starts);
  }

  // The model set-up's two passes around the exterior grid.
  void build_exterior_grid() {
    // One pointer more than there are faces, which is enough as long as the grid has no more
    // buckets than faces.
    room("ip_face_ext_ptr", "i", n_faces + 1);
    room("ip_face_ext_nbuk", "i", 3);
    room("ip_face_ext_bound", "r", 6);
    int32_t entries = 0;
    build_exterior_face_grid(entries, 1);
    // Pass 1 has returned the number of list entries, which must be allocated before pass 2 writes
    // them. With no exterior face there is nothing to allocate.
    if (entries > 0) room("ip_face_ext_buk", "i", entries);
    build_exterior_face_grid(entries, 2);
    EXPECT_EQ(entries, 0);
  }

  static vector<int32_t> nbuk() { return {ia[ip_face_ext_nbuk], ia[ip_face_ext_nbuk + 1], ia[ip_face_ext_nbuk + 2]}; }
  static vector<int32_t> bucket(int32_t b) {
    return vector<int32_t>(ia + (ip_face_ext_buk + ia[ip_face_ext_ptr + b - 1] - 1),
                           ia + (ip_face_ext_buk + ia[ip_face_ext_ptr + b] - 1));
  }
};

TEST_F(FaceGrids, ExteriorGridOfAHexahedronBlock) {
  // 10 x 10 x 10 unit-cube hexahedra: 600 exterior faces give 8 x 8 x 8.
  const int32_t m = 10, p = m + 1;
  // Node numbers run fastest in i, then j, then k, from 1 to 1331; the coordinate loops below must
  // keep this order.
  auto id = [&](int32_t i, int32_t j, int32_t k) { return 1 + i + p * j + p * p * k; };
  vector<MeshElement> hexes;
  for (int32_t k = 0; k < m; ++k)
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i)
        hexes.push_back({2, {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                             id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                             id(i, j + 1, k + 1)}});
  vector<double> xyz;
  for (int32_t k = 0; k < p; ++k)
    for (int32_t j = 0; j < p; ++j)
      for (int32_t i = 0; i < p; ++i) xyz.insert(xyz.end(), {0.1 * i, 0.1 * j, 0.1 * k});
  load_mesh(p * p * p, hexes, xyz);
  build_tables(false);
  int32_t exterior = 0;
  for (int32_t f = 1; f <= n_faces; ++f) {
    // A face with exactly one owner is exterior: 6 sides of 100 faces make 600.
    ia[ip_face_ext + f - 1] = ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] == 1;
    exterior += ia[ip_face_ext + f - 1];
  }
  ASSERT_EQ(exterior, 600);
  build_exterior_grid();
  // The cube root of 600 is about 8.4: 8 buckets a side make 512, while 9 would make 729, more
  // than the faces.
  EXPECT_EQ(nbuk(), (vector<int32_t>{8, 8, 8}));
  EXPECT_EQ(ra[ip_face_ext_bound + 3], 1.0);
  // Every exterior face is listed in every bucket that its box reaches;
  // within a bucket faces stand in decreasing index.
  const double w = 1.0 / 8;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (!ia[ip_face_ext + f - 1]) continue;
    double lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int32_t c = 0; c < 4; ++c)
      for (int32_t d = 0; d < 3; ++d) {
        const double v = ra[ip_node_coord + 3 * (face(f, c + 1) - 1) + d];
        lo[d] = std::min(lo[d], v), hi[d] = std::max(hi[d], v);
      }
    int32_t a[3], b[3];
    for (int32_t d = 0; d < 3; ++d) {
      // Truncation plus 1 gives the 1-based bucket: a face from 0.2 to 0.3 reaches buckets 2 and
      // 3. The clamp matters at the upper bound, where 1.0 / 0.125 + 1 = 9 must become 8.
      a[d] = std::clamp(static_cast<int32_t>(lo[d] / w) + 1, 1, 8);
      b[d] = std::clamp(static_cast<int32_t>(hi[d] / w) + 1, 1, 8);
    }
    for (int32_t x = a[0]; x <= b[0]; ++x)
      for (int32_t y = a[1]; y <= b[1]; ++y)
        for (int32_t z = a[2]; z <= b[2]; ++z) {
          // Buckets are numbered with x fastest, so (8, 8, 8) is 8 + 56 + 448 = 512.
          const vector<int32_t> list = bucket(x + 8 * (y - 1) + 64 * (z - 1));
          EXPECT_NE(std::find(list.begin(), list.end(), f), list.end()) << f;
        }
  }
  for (int32_t b = 1; b <= 512; ++b) {
    const vector<int32_t> list = bucket(b);
    // Ascending order read from the back means decreasing face indices from the front.
    EXPECT_TRUE(std::is_sorted(list.rbegin(), list.rend())) << b;
  }
}

TEST_F(FaceGrids, ExteriorGridSizes) {
  struct Case {
    vector<vector<double>> faces;
    vector<double> corners;
    vector<int32_t> flags;
    vector<int32_t> expected;
    const char* why;
  } cases[] = {
      {{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {2, 2, 0, 3, 2, 0, 2, 3, 0}}, {}, {}, {1, 1, 1},
       "all nodes in one plane"},
      {{{0, 0, 0, 1, 0, 0, 0, 1, 0}}, {}, {0}, {0, 0, 0}, "no exterior face"},
      {{{1, 0, 0, 2, 1, 1, 2, 0, 1}, {11, 0, 0, 12, 1, 1, 12, 0, 1}, {21, 0, 0, 22, 1, 1, 22, 0, 1},
        {31, 0, 0, 32, 1, 1, 32, 0, 1}, {41, 0, 0, 42, 1, 1, 42, 0, 1}, {51, 0, 0, 52, 1, 1, 52, 0, 1},
        {61, 0, 0, 62, 1, 1, 62, 0, 1}, {71, 0, 0, 72, 1, 1, 72, 0, 1}, {81, 0, 0, 82, 1, 1, 82, 0, 1},
        {91, 0, 0, 92, 1, 1, 92, 0, 1}},
       {0, 0, 0, 100, 1, 1}, {}, {10, 1, 1}, "a bar 100 x 1 x 1 with ten faces"},
  };
  for (const Case& c : cases) {
    // Without a reset, room would grow the segments left by the previous case instead of sizing
    // them anew.
    db_reset();
    load_faces(c.faces, c.corners, c.flags);
    build_exterior_grid();
    EXPECT_EQ(nbuk(), c.expected) << c.why;
    // The first pointer is 1 even when the grid has no buckets.
    EXPECT_EQ(ia[ip_face_ext_ptr], 1) << c.why;
  }
  // The bar's last face ends at x = xmax: it goes to the last bucket.
  EXPECT_EQ(bucket(10), (vector<int32_t>{10}));
}

TEST_F(FaceGrids, SelfSizedGrid) {
  load_faces({{0, 0, 0, 0.1, 0, 0, 0, 0.1, 0.1}, {99.9, 0.9, 0.9, 100, 1, 1, 99.9, 1, 0.9}});
  const int32_t faces[2] = {1, 2};
  // The list has room for the face count times the third argument, 2 x 40 = 80, and the pointers
  // for one more than the face count.
  int32_t ptr[3], list[80], counts[3];
  double box[6];
  face_bucket_grid(faces, 2, 40, ptr, list, counts, box);
  EXPECT_EQ(vector<int32_t>(counts, counts + 3), (vector<int32_t>{2, 1, 1}));
  // The box reaches 0.1 beyond the faces at both ends of x, so the two cells meet at x = 50 and
  // each holds one face.
  EXPECT_DOUBLE_EQ(box[0], -0.1);
  EXPECT_DOUBLE_EQ(box[3], 100.1);
  EXPECT_EQ(vector<int32_t>(ptr, ptr + 3), (vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);

  face_bucket_grid(faces, 1, 40, ptr, list, counts, box);
  EXPECT_EQ(vector<int32_t>(counts, counts + 3), (vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(vector<int32_t>(ptr, ptr + 2), (vector<int32_t>{1, 2}));

  // An empty set still gets one cell, with equal pointers, unlike the exterior grid, whose counts
  // are then 0.
  face_bucket_grid(faces, 0, 40, ptr, list, counts, box);
  EXPECT_EQ(vector<int32_t>(counts, counts + 3), (vector<int32_t>{1, 1, 1})) << "an empty set ends";
  EXPECT_EQ(vector<int32_t>(ptr, ptr + 2), (vector<int32_t>{1, 1}));
}

TEST_F(FaceGrids, FacesOfOneCellStandInReverseOrder) {
  // Four faces in a box of about 10 x 10 x 10: the cube-root rule gives one
  // cell, where each face is listed once, in reverse input order.
  load_faces({{0, 0, 0, 10, 0, 0, 0, 10, 10}, {1, 1, 1, 1.1, 1, 1, 1, 1.1, 1},
              {5, 5, 5, 5.1, 5, 5, 5, 5.1, 5}, {9, 9, 9, 9.1, 9, 9, 9, 9.1, 9}},
             {10, 10, 10});
  const int32_t faces[4] = {1, 2, 3, 4};
  int32_t ptr[5], list[8], counts[3];
  double box[6];
  face_bucket_grid(faces, 4, 2, ptr, list, counts, box);
  const int32_t cells = counts[0] * counts[1] * counts[2];
  // The checks below read the first cell as the whole grid, so they make sense only if there is
  // one cell.
  ASSERT_EQ(cells, 1);
  EXPECT_EQ(ptr[1], 5);
  EXPECT_EQ(vector<int32_t>(list, list + 4), (vector<int32_t>{4, 3, 2, 1}));
}

TEST_F(FaceGrids, ListsWithAreaMargin) {
  load_faces({{4.5, 4.5, 4.5, 4.6, 4.5, 4.5, 4.5, 4.6, 4.5}});
  // The stored area is set to 1 by hand, not computed from the small triangle, so that the margin
  // is exactly one cell width.
  put_r("ip_face_area", {1.0});
  const double lower[3] = {0, 0, 0}, upper[3] = {10, 10, 10};
  const int32_t faces[1] = {1};
  int32_t counts[3], ptr[1001], list[1000];
  double size[3];
  for (int32_t mode : {0, 1}) {
    face_bucket_lists(lower, upper, 1000, counts, size, faces, 1, mode, 0.0, ptr, list, 1);
    EXPECT_EQ(vector<int32_t>(counts, counts + 3), (vector<int32_t>{10, 10, 10}));
    // Read between the passes, when the last pointer holds the plain number of entries: 1 without
    // margin, or 3 x 3 x 3 = 27 when the face reaches cells 4 to 6 in each direction.
    const int32_t total = ptr[1000];
    face_bucket_lists(lower, upper, 1000, counts, size, faces, 1, mode, 0.0, ptr, list, 2);
    // Without margin the face lies in one cell; with the square root of its
    // area (1) it reaches the cells from 3.5 to 5.6 in each direction.
    EXPECT_EQ(total, mode == 0 ? 1 : 27) << mode;
  }
}
