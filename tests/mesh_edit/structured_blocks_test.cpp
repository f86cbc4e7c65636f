// The structured block routines of the cylinder and sphere generators:
// a projected face ends exactly on its surface with its corners on their
// rays, two opposite projections grade the block linearly between them, the
// bend turns the layers, and stitching leaves one master per group.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "mesh_edit/components/structured_blocks.h"

namespace {

Block flat_block(int32_t n, int32_t layers) {
  Block b;
  b.resize(n, n, layers);
  const double start[3] = {-0.6, -0.6, 0.0}, extent[3] = {0.0, 1.2, 1.0};
  b.fill(start, extent);
  return b;
}

TEST(StructuredBlocks, ProjectedFaceLiesOnItsCylinderWithCornersOnTheirRays) {
  Block b = flat_block(4, 2);
  const double origin[3] = {0, 0, 0}, unit_cylinder[7] = {0, 0, 0, 0, 0, 1, 1.0};
  block_face_project(b, 1, 1, origin, block_cylinder, unit_cylinder);
  for (int32_t k = 0; k <= b.nk; ++k)
    for (int32_t j = 0; j <= b.nj; ++j) {
      const double* p = b.point(0, j, k);
      EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-14) << j << " " << k;
      EXPECT_NEAR(p[2], 0.5 * k, 1e-7) << "points stay in their layer";
    }
  // The face's corners never move in smoothing: they end on their own rays.
  const double* corner = b.point(0, 0, 0);
  EXPECT_NEAR(corner[0], -std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(corner[1], -std::sqrt(0.5), 1e-14);
}

TEST(StructuredBlocks, TwoOppositeProjectionsGradeLinearly) {
  Block b = flat_block(4, 1);
  const double origin[3] = {0, 0, 0};
  const double outer[7] = {0, 0, 0, 0, 0, 1, 1.0}, inner[7] = {0, 0, 0, 0, 0, 1, 0.5};
  block_face_project(b, 1, 1, origin, block_cylinder, outer);
  block_face_project(b, 2, 1, origin, block_cylinder, inner);
  for (int32_t j = 0; j <= b.nj; ++j) {
    const double* o = b.point(0, j, 0);
    const double* n = b.point(b.ni, j, 0);
    EXPECT_NEAR(std::hypot(o[0], o[1]), 1.0, 1e-14) << "the first face stays where it went";
    EXPECT_NEAR(std::hypot(n[0], n[1]), 0.5, 1e-14);
    for (int32_t i = 1; i < b.ni; ++i) {
      const double w = static_cast<double>(i) / b.ni;
      const double* p = b.point(i, j, 0);
      for (int c = 0; c < 2; ++c) EXPECT_NEAR(p[c], (1 - w) * o[c] + w * n[c], 1e-12) << i << " " << j;
    }
  }
}

TEST(StructuredBlocks, BendTurnsTheFirstLayerByTheAngleAndTheLastByNothing) {
  Block b;
  b.resize(1, 1, 4);
  const double start[3] = {1.0, 0.0, 0.0}, extent[3] = {1.0, 1.0, 0.0};
  b.fill(start, extent);
  const double origin[3] = {0, 0, 0}, angle[7] = {0.5, 0, 0, 0, 0, 0, 0};
  block_face_project(b, 0, 0, origin, block_bend, angle);
  for (int32_t k = 0; k <= 4; ++k) {
    const double a = 0.5 * k / 4 - 0.5;
    const double* p = b.point(1, 1, k);
    EXPECT_NEAR(p[0], 2.0 * std::cos(a), 1e-15);
    EXPECT_NEAR(p[1], 1.0, 1e-15);
    EXPECT_NEAR(p[2], 2.0 * std::sin(a), 1e-15);
  }
}

TEST(StructuredBlocks, StitchingLeavesOneMasterPerGroup) {
  // Two unit blocks sharing the face x = 1; the first also folded onto
  // itself: all its points of one layer coincide on the axis x = 0.
  Block a, b;
  a.resize(2, 2, 1);
  b.resize(2, 2, 1);
  const double unit[3] = {1.0, 1.0, 1.0}, at0[3] = {0, 0, 0}, at1[3] = {1, 0, 0};
  a.fill(at0, unit);
  b.fill(at1, unit);
  int32_t next = 0;
  for (Block* g : {&a, &b})
    for (int32_t& n : g->number) n = ++next;
  block_mark_coincident_nodes(a, b, 1e-4f);
  std::vector<Block> blocks = {a, b};
  int32_t nodes = 0;
  std::vector<int32_t> local = block_node_numbers(blocks, nodes);
  EXPECT_EQ(nodes, 18 + 18 - 6) << "the shared face's six points once";
  for (int32_t j = 0; j <= 2; ++j)
    for (int32_t k = 0; k <= 1; ++k)
      EXPECT_EQ(local[1 + b.at(0, j, k) + a.points()], local[1 + a.at(2, j, k)]);

  // A self-stitch: a block whose x-lines all collapse onto one point per
  // (j, k) keeps exactly one positive number in each group.
  Block c;
  c.resize(3, 1, 1);
  const double line[3] = {0.0, 1.0, 1.0};
  c.fill(at0, line);
  next = 0;
  for (int32_t& n : c.number) n = ++next;
  block_mark_coincident_nodes(c, c, -1e-4f);
  for (int32_t j = 0; j <= 1; ++j)
    for (int32_t k = 0; k <= 1; ++k) {
      int positive = 0;
      std::set<int32_t> masters;
      for (int32_t i = 0; i <= 3; ++i) {
        const int32_t n = c.number[c.at(i, j, k)];
        if (n > 0) ++positive;
        masters.insert(n > 0 ? n : c.number[static_cast<size_t>(-n - 1)]);
      }
      EXPECT_EQ(positive, 1);
      EXPECT_EQ(masters.size(), 1u) << "every duplicate points at a positive master";
      EXPECT_GT(*masters.begin(), 0);
    }
}

}  // namespace
