// The kept side of a trim: the fill from the seed over cubic corners stops
// at projected nodes, never crosses linear elements, keeps everything
// without a seed, and the removal test (unreached corner, flat element).
#include "mesh_edit/trim_fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Three cubic hexahedra in a row along x (corner planes x = 0..3, nodes
// 4 p + 1 .. 4 p + 4 on plane p) and a linear hexahedron beyond plane 3
// (nodes 17..20), with the node-to-element pairs in that layout.
struct Row {
  static constexpr int32_t nodes = 20;
  std::vector<int32_t> hexc = std::vector<int32_t>(3 * 64, 0);
  std::vector<int32_t> ccon1, ccon2;
  std::vector<int32_t> projected = std::vector<int32_t>(nodes, 0);
  std::vector<int32_t> keep = std::vector<int32_t>(nodes, 7);
  std::vector<int32_t> front = std::vector<int32_t>(nodes, 0);

  Row() {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> around(nodes);
    for (int32_t e = 1; e <= 3; ++e)
      for (int32_t c = 0; c < 8; ++c) {
        const int32_t node = 4 * (e - 1 + c / 4) + c % 4 + 1;
        hexc[64 * static_cast<size_t>(e - 1) + static_cast<size_t>(c)] = node;
        around[static_cast<size_t>(node - 1)].push_back({e, 6});
      }
    for (int32_t node = 13; node <= 20; ++node)
      around[static_cast<size_t>(node - 1)].push_back({1, 2});
    ccon1.push_back(1);
    for (const auto& pairs : around) {
      for (const auto& [e, f] : pairs) {
        ccon2.push_back(e);
        ccon2.push_back(f);
      }
      ccon1.push_back(static_cast<int32_t>(ccon2.size() / 2) + 1);
    }
  }
  TrimFillArrays arrays() {
    return {ccon1.data(),     ccon2.data(), hexc.data(),  nullptr,
            projected.data(), keep.data(),  front.data(), nodes};
  }
  const int32_t* corners(int32_t e) const { return &hexc[64 * static_cast<size_t>(e - 1)]; }
};

// Plane 2 projected: the seed's side (planes 0, 1) and the projected plane
// are kept; plane 3 and the linear element's far nodes are not reached.
TEST(TrimFill, FillStopsAtProjectedNodes) {
  Row row;
  for (int32_t k = 9; k <= 12; ++k) row.projected[static_cast<size_t>(k - 1)] = 1;
  trim_kept_nodes(3, row.arrays());
  for (int32_t k = 1; k <= Row::nodes; ++k)
    EXPECT_EQ(row.keep[static_cast<size_t>(k - 1)], k <= 12 ? 1 : 0) << "node " << k;
  EXPECT_FALSE(trim_removes_element(row.corners(1), 8, row.keep.data(), row.projected.data()));
  EXPECT_FALSE(trim_removes_element(row.corners(2), 8, row.keep.data(), row.projected.data()));
  EXPECT_TRUE(trim_removes_element(row.corners(3), 8, row.keep.data(), row.projected.data()));
  const int32_t linear[8] = {13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_TRUE(trim_removes_element(linear, 8, row.keep.data(), row.projected.data()));
}

// Nothing projected: the fill reaches every cubic corner but never the
// nodes held only by the linear element.
TEST(TrimFill, FillCrossesOnlyCubicElements) {
  Row row;
  trim_kept_nodes(16, row.arrays());
  for (int32_t k = 1; k <= Row::nodes; ++k)
    EXPECT_EQ(row.keep[static_cast<size_t>(k - 1)], k <= 16 ? 1 : 0) << "node " << k;
}

TEST(TrimFill, WithoutSeedEverythingIsKeptAndOnlyFlatElementsGo) {
  Row row;
  for (int32_t k = 5; k <= 8; ++k) row.projected[static_cast<size_t>(k - 1)] = 1;
  trim_kept_nodes(0, row.arrays());
  for (int32_t k = 1; k <= Row::nodes; ++k) EXPECT_EQ(row.keep[static_cast<size_t>(k - 1)], 1);
  EXPECT_FALSE(trim_removes_element(row.corners(1), 8, row.keep.data(), row.projected.data()));
  for (int32_t k = 1; k <= 4; ++k) row.projected[static_cast<size_t>(k - 1)] = 1;
  EXPECT_TRUE(trim_removes_element(row.corners(1), 8, row.keep.data(), row.projected.data()));
}

}  // namespace
