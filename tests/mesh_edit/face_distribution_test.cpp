// Face-to-node distribution weights by face type.
#include <gtest/gtest.h>

#include <numeric>

#include "database/face_queries.h"
#include "mesh_edit/face_distribution.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/mesh_edit_fixture.h"

namespace {

// Checks how a value given for one face is shared out among that face's nodes, for triangles and
// for quadrilaterals of 4, 9 and 16 nodes. Each test builds a small mesh, whose face tables supply
// the node lists and the face type, and compares the per-node result with known fractions. The
// mesh has to be built before spread is called, because the node count and the tables are global
// state.
class FaceDistribution : public MeshEditTest {
 protected:
  // The values that distributing `value` over face f leaves on the nodes.
  static std::vector<double> spread(int32_t f, double value) {
    std::vector<double> nodes(static_cast<size_t>(n_nodes), 0.0);
    distribute_face_value_to_nodes(f, value, nodes.data());
    return nodes;
  }
  // Picks by 1-based node ID, so ID n reads entry n - 1; the result follows the order of the ID
  // list.
  static std::vector<double> on_nodes(const std::vector<double>& values, const std::vector<int32_t>& nodes) {
    std::vector<double> picked;
    for (int32_t n : nodes) picked.push_back(values[static_cast<size_t>(n - 1)]);
    return picked;
  }
};

TEST_F(FaceDistribution, ATriangleOfAreaThreeAddsOneToEachCorner) {
  build_mesh(4, {{1, {1, 2, 3, 4}}}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  // Face 1 of the tetrahedron is (1,3,2); corner 4 is off it.
  EXPECT_EQ(spread(1, 3.0), (std::vector<double>{1, 1, 1, 0}));
}

TEST_F(FaceDistribution, TheHigherOrderQuadrilateralsSplitByPosition) {
  struct Case {
    int32_t family;
    double area, corner, edge, inner, total;
    const char* why;
  };
  // With 144 as the value the 9-node shares are whole numbers: 4*25 + 4*10 + 4 = 144. The 16-node
  // weights are rounded decimals, 4*0.1111 + 8*0.0555 + 4*0.0278 = 0.9996, so that total falls
  // short of 1.
  const Case cases[] = {
      {4, 144.0, 25.0, 10.0, 4.0, 144.0, "9-node face: 25/144, 10/144, 4/144"},
      {6, 1.0, 0.1111, 0.0555, 0.0278, 0.9996, "16-node face: the decimal weights"},
  };
  for (const Case& c : cases) {
    start_afresh();
    build_mesh(8, {{c.family, open_element(c.family)}}, box_corners(1, 1, 1));
    generate_higher_order_nodes(input_nodes);
    const std::vector<double> values = spread(1, c.area);
    const int32_t edge_nodes = c.family == 4 ? 4 : 8;
    int32_t extra[12];
    // The first entry of ip_face_4 is the 1-based start of face 1's extra nodes in ip_face_5. Edge
    // nodes come first, then inner ones: 4 + 1 or 8 + 4.
    const int32_t* list = &ia[ip_face_5 + ia[ip_face_4] - 1];
    std::copy(list, list + (c.family == 4 ? 5 : 12), extra);
    for (int32_t corner : {1, 5, 8, 4}) EXPECT_NEAR(values[corner - 1], c.corner, 1e-13) << c.why;
    for (int32_t k = 0; k < edge_nodes; ++k) EXPECT_NEAR(values[extra[k] - 1], c.edge, 1e-13) << c.why;
    EXPECT_NEAR(values[extra[edge_nodes] - 1], c.inner, 1e-13) << c.why;
    EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), c.total, 1e-12) << c.why;
  }
}

TEST_F(FaceDistribution, AFaceOfAQuadraticAndALinearElementUsesTheLargerType) {
  std::vector<double> coords = box_corners(1, 1, 1);
  coords.insert(coords.end(), {2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1});
  std::vector<int32_t> quadratic = open_element(4);
  std::copy(hex_b.begin(), hex_b.end(), quadratic.begin());
  build_mesh(12, {{2, hex_a}, {4, quadratic}}, coords);
  generate_higher_order_nodes(input_nodes);
  const int32_t shared = element_face(2, 1, 2);  // A's face (2,3,7,6)
  ASSERT_EQ(ia[ip_face_1 + 6 * (shared - 1) + 4], 4);
  const std::vector<double> values = spread(shared, 144.0);
  // Linear weights would give each corner 144 / 4 = 36; 25 is the 9-node share, which leaves 44
  // for the edge nodes and the centre.
  EXPECT_EQ(on_nodes(values, {2, 3, 7, 6}), (std::vector<double>{25, 25, 25, 25}));
  EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 144.0, 1e-12);
}

TEST_F(FaceDistribution, TwoCallsAddTwice) {
  build_mesh(8, {{2, {1, 2, 3, 4, 5, 6, 7, 8}}}, box_corners(1, 1, 1));
  std::vector<double> nodes(8, 0.0);
  distribute_face_value_to_nodes(1, 4.0, nodes.data());
  distribute_face_value_to_nodes(1, 4.0, nodes.data());
  // One call adds 4 / 4 = 1 to each corner of the face, so 2 shows that the second call
  // accumulates instead of overwriting; node 2 lies off the face.
  EXPECT_EQ(on_nodes(nodes, {1, 5, 8, 4, 2}), (std::vector<double>{2, 2, 2, 2, 0}));
}

}  // namespace
