// The weight tables of cubic interior nodes: the stored pattern values land
// on the right nodes and every column spreads a whole force.
#include "nodes/interior_weights.h"

#include <gtest/gtest.h>

namespace {

TEST(InteriorWeights, FacePatternsByNodePosition) {
  const InteriorWeightTables& t = interior_weight_tables();
  struct Case {
    int node, interior;
    float value;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 0.197528884f, "corner (-1,-1) for interior (-t,-t): aa"},
      {2, 0, 0.0123459259f, "the far corner: bb"},
      {1, 0, 0.0493829623f, "corner (1,-1): ab"},
      {12, 0, 0.087791495f, "the interior node itself: cc"},
      {14, 0, 0.0219482034f, "the opposite interior node: dd"},
      {4, 0, 0.131686583f, "edge node (-t,-1): ca"},
      {5, 0, 0.0658437833f, "edge node (t,-1): da"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.face[c.node][c.interior], c.value) << c.why;
}

TEST(InteriorWeights, EveryColumnSumsToOne) {
  const InteriorWeightTables& t = interior_weight_tables();
  for (int k = 0; k < 4; ++k) {
    double sum = 0.0;
    for (int j = 0; j < 16; ++j) sum += t.face[j][k];
    EXPECT_NEAR(sum, 1.0, 1e-6) << "face column " << k;
  }
  for (int k = 0; k < 8; ++k) {
    double sum = 0.0;
    int nonzero = 0;
    for (int a = 0; a < 64; ++a) {
      sum += t.hexc[a][k];
      nonzero += t.hexc[a][k] > 0.0f;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << "hexahedron column " << k;
    EXPECT_EQ(nonzero, 64) << "every node takes a share";
  }
  // The interior node's own weight is ccc, the largest of the interior rows.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t.hexc[56 + k][k], 0.026012294f);
}

}  // namespace
