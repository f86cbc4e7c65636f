// The nodal forces do not depend on the number of threads: the element loops
// and the node-ordered gather give the same bits for 1, 2, 3 and 8 threads,
// and the same bits as one thread subtracting element by element.
#include "elements/force_gather.h"

#include <omp.h>

#include <cmath>
#include <cstring>

#include "element_fixture.h"
#include "platform/full_teams.h"

namespace {

using namespace element_test;

class ForceGather : public ElementTest {
 protected:
  // An 8 x 8 x 8 grid of linear hexahedra, a linear tetrahedron in the
  // corner of every cell on the same nodes, and one element of each other
  // family beside the grid.
  void build_mixed_mesh() {
    // Eight cells a side give 9 * 9 * 9 = 729 nodes, numbered from 1 with i running fastest: id(0,
    // 0, 0) = 1 and id(8, 8, 8) = 729. The loops below must push the nodes in this same order.
    constexpr int n = 8;
    std::vector<std::array<double, 3>> nodes;
    auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) nodes.push_back({1.0 * i, 1.0 * j, 1.0 * k});
    std::vector<std::vector<int32_t>> elements[10];
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          elements[2].push_back({id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                                 id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                                 id(i, j + 1, k + 1)});
          // The tetrahedron reuses four corners of its cell, so grid nodes collect forces from two
          // families and the order of the sums matters.
          elements[1].push_back({id(i, j, k), id(i + 1, j, k), id(i, j + 1, k), id(i, j, k + 1)});
        }
    for (int f : {3, 4, 5, 6, 7, 8, 9}) {
      std::vector<int32_t> list;
      for (const auto& l : reference_nodes::solid(f)) {
        auto p = reference_position(f, l);
        // The shift of 3 f along x keeps these elements, at most 2 wide, apart from each other,
        // and -5 along y keeps them off the grid. They share no nodes with it.
        nodes.push_back({p[0] + 3.0 * f, p[1] - 5.0, p[2]});
        list.push_back(static_cast<int32_t>(nodes.size()));
      }
      elements[f].push_back(list);
    }
    build(nodes, elements);
    set_up_reference();
    // The sines and cosines give neighbouring elements different stresses, so a changed order of
    // summation can show up in the last bits.
    deform([](const double* x) {
      return std::array<double, 3>{x[0] + 0.01 * std::sin(x[1] + 2 * x[2]),
                                   x[1] + 0.02 * std::cos(x[0] * x[2]),
                                   0.99 * x[2] + 0.015 * std::sin(3 * x[0])};
    });
    step_kinematics();
    elastic_stress_update(100.0, 80.0);
  }

  // Returns a copy because the next run overwrites the force segment. The thread count stays set
  // afterwards, so the caller has to restore it.
  static std::vector<double> forces_with(int threads) {
    omp_set_num_threads(threads);
    internal_forces();
    return std::vector<double>(ra + ip_node_force, ra + ip_node_force + 3 * n_nodes);
  }
};

TEST_F(ForceGather, SameBitsForAnyThreadCount) {
  const int before = omp_get_max_threads();
  const FullTeams full;
  build_mixed_mesh();
  const std::vector<double> one = forces_with(1);
  double largest = 0.0;
  for (double v : one) largest = std::fmax(largest, std::fabs(v));
  EXPECT_GT(largest, 1e-3) << "the deformation loads the mesh";
  for (int threads : {2, 3, 8}) {
    const std::vector<double> many = forces_with(threads);
    // Compares bits, not values: floating-point sums depend on their order, and == would also
    // accept -0.0 for 0.0.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0)
        << threads << " threads";
  }
  omp_set_num_threads(before);
}

TEST_F(ForceGather, SameBitsAsOneThreadScatteringElementByElement) {
  build_mixed_mesh();
  internal_forces();
  std::vector<double> scattered(3 * n_nodes, 0.0);
  // Families, elements and nodes are taken in the order of the force phase, and each row is
  // subtracted as it is there; another order could round differently.
  for (int32_t f : element_phase_order) {
    const int32_t per = nodes_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const double* rows = element_force_row(f, e, per);
      for (int32_t a = 0; a < per; ++a) {
        // Node numbers and e count from 1, the arrays from 0.
        const int32_t node = ia[*family_segments[f].node + (e - 1) * per + a];
        for (int i = 0; i < 3; ++i) scattered[3 * (node - 1) + i] -= rows[3 * a + i];
      }
    }
  }
  EXPECT_EQ(std::memcmp(scattered.data(), ra + ip_node_force, scattered.size() * sizeof(double)), 0);
}

TEST_F(ForceGather, ListsFollowCountChanges) {
  build_single(2);
  set_up_reference();
  internal_forces();
  // One hexahedron gives eight element-node pairs on eight nodes. Lists kept from the mixed mesh
  // would hold thousands of pairs.
  EXPECT_EQ(force_gather_lists.incidences(), 8);
  EXPECT_EQ(force_gather_lists.nodes, 8);
}

}  // namespace
