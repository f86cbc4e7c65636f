// Face neighbour tables: the face across each edge of a single-owner or an
// exterior face.
#include <gtest/gtest.h>

#include "state/split_counts.h"
#include "mesh_fixture.h"
#include "numerics/topology/face_neighbours.h"

using FaceNeighbours = TopologyTest;
using std::vector;

namespace {

vector<int32_t> neighbours(int64_t table, int32_t face) {
  return vector<int32_t>(&ia[table + 4 * (face - 1)], &ia[table + 4 * face]);
}

}  // namespace

class FaceNeighboursBuilt : public FaceNeighbours {
 protected:
  void build_all(const vector<MeshElement>& mesh, int32_t nodes) {
    n_split_groups = 0;
    load_mesh(nodes, mesh);
    build_tables();
    room("ip_scratch_1", "i", n_faces);
    for (int32_t f = 1; f <= n_faces; ++f)
      ia[ip_face_ext + f - 1] = ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] == 1;
    build_face_edge_neighbours();
    build_face_neighbours();
  }
};

TEST_F(FaceNeighboursBuilt, SingleHexahedron) {
  build_all({{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, 8);
  for (int32_t f = 1; f <= 6; ++f)
    for (int32_t w = 0; w < 4; ++w) {
      EXPECT_NE(ia[ip_face_6 + 4 * (f - 1) + w], 0) << f << " " << w;
      EXPECT_EQ(ia[ip_face_6 + 4 * (f - 1) + w], ia[ip_face_neigh + 4 * (f - 1) + w]);
    }
  // Face 1 (1 5 8 4): across 1-5 face 3, 5-8 face 6, 8-4 face 4, 4-1 face 5.
  EXPECT_EQ(neighbours(ip_face_neigh, 1), (vector<int32_t>{3, 6, 4, 5}));
}

TEST_F(FaceNeighboursBuilt, HexahedraTouchingAlongOneEdge) {
  // B's edge from its node 1 to node 5 is A's edge 3-7.
  build_all({{2, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {3, 9, 10, 11, 7, 12, 13, 14}}}, 14);
  // A's face 2 (2 3 7 6), side 2 runs 3-7: A's own face 4 is found first,
  // B's face 1 (table face 7) last.
  EXPECT_EQ(ia[ip_face_6 + 4 * 1 + 1], 4);
  EXPECT_EQ(ia[ip_face_neigh + 4 * 1 + 1], 7);
  // B's face 1 (3 7 14 11, side 1 runs 3-7): A's face 2 first, B's own
  // face 3 (table face 9) last.
  EXPECT_EQ(ia[ip_face_6 + 4 * 6], 2);
  EXPECT_EQ(ia[ip_face_neigh + 4 * 6], 9);
}

TEST_F(FaceNeighboursBuilt, TriangleHasThreeSides) {
  build_all({{1, {1, 2, 3, 4}}}, 4);
  // Face 1 (1 3 2): across 1-3 face 4 (1 4 3), 3-2 face 3, 2-1 face 2.
  EXPECT_EQ(neighbours(ip_face_6, 1), (vector<int32_t>{4, 3, 2, 0}));
  EXPECT_EQ(neighbours(ip_face_neigh, 1), (vector<int32_t>{4, 3, 2, 0}));
}

TEST_F(FaceNeighboursBuilt, SharedFacesAreLeftOutOfTheSingleOwnerTable) {
  build_all({{2, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {2, 9, 10, 3, 6, 11, 12, 7}}}, 12);
  EXPECT_EQ(neighbours(ip_face_6, 2), (vector<int32_t>{0, 0, 0, 0})) << "face 2 has two owners";
  for (int32_t f = 1; f <= n_faces; ++f)
    for (int32_t w = 0; w < 4; ++w) EXPECT_NE(ia[ip_face_6 + 4 * (f - 1) + w], 2);
}
