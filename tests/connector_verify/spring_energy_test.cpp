// The kinetic energy of the connector spring masses as energy.out books
// it: over the nodes' own velocities, or paired over two velocity fields
// (the step-centred energy of the row), on a model set up by the program.
#include <gtest/gtest.h>

#include <vector>

#include "connectors/connector_springs.h"
#include "connectors/spring_lists.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "thermal/thermal_fixture.h"

namespace spring_energy_test {

using thermal_test::keep;

// Two springs on three free nodes (1 - 2 of mass 2 g, 2 - 3 of mass 4 g)
// and a held cube far off, which the solver needs.
const char* deck = R"(*UNIT_SYSTEM
SI
*NODE
    1,  0.0, 0.0, 0.0
    2,  0.1, 0.0, 0.0
    3,  0.2, 0.0, 0.0
   11,  1.0, 0.0, 0.0
   12,  2.0, 0.0, 0.0
   13,  2.0, 1.0, 0.0
   14,  1.0, 1.0, 0.0
   15,  1.0, 0.0, 1.0
   16,  2.0, 0.0, 1.0
   17,  2.0, 1.0, 1.0
   18,  1.0, 1.0, 1.0
*ELEMENT_SOLID
    1,    1,   11, 12, 13, 14, 15, 16, 17, 18
*PART
"Held cube"
    1,    1
*MAT_ELASTIC
"Soft"
    1, 1000.0, 1.0e6, 0.0
*CONNECTOR_SPRING
    1,    1,    2, 0.002, 1000.0, 0.0, 0.0, 0
    2,    2,    3, 0.004, 1000.0, 0.0, 0.0, 0
*TIME
  1.0
*END
)";

class SpringEnergy : public thermal_test::ThermalSetupTest {};

TEST_F(SpringEnergy, PairsTheVelocityFieldsOfTheSpringMasses) {
  const auto values = after_setup(deck, [] {
    const int32_t n[3] = {node_u2i(1, 0), node_u2i(2, 0), node_u2i(3, 0)};
    std::vector<double> a(3 * static_cast<size_t>(n_nodes), 0.0), c = a;
    const double va[3][3] = {{1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {0.0, 0.0, 3.0}};
    const double vc[3][3] = {{2.0, 1.0, 0.0}, {0.0, 1.0, 5.0}, {1.0, 0.0, -1.0}};
    for (int i = 0; i < 3; ++i)
      for (int d = 0; d < 3; ++d) {
        a[3 * (n[i] - 1) + d] = va[i][d];
        c[3 * (n[i] - 1) + d] = vc[i][d];
        ra[ip_node_velo + 3 * (n[i] - 1) + d] = va[i][d];
      }
    keep("paired", spring_kinetic_energy_of(a.data(), c.data()));
    keep("own", spring_kinetic_energy_of(nullptr, nullptr));
    keep("same", spring_kinetic_energy_of(a.data(), a.data()));
    // A failed spring carries no mass any more.
    ia[ip_spring_fail + 1] = 1;
    keep("one_failed", spring_kinetic_energy_of(a.data(), c.data()));
  });
  ASSERT_EQ(values.at("exit"), 0.0) << screen();
  ASSERT_EQ(values.count("one_failed"), 1u) << screen();
  // Half of each spring's mass at each of its nodes: 1 g and 1 g for the
  // first spring, 2 g and 2 g for the second.
  const double a_dot_c[3] = {2.0, 2.0, -3.0}, a_dot_a[3] = {1.0, 4.0, 9.0};
  EXPECT_DOUBLE_EQ(values.at("paired"), 0.5 * 0.001 * (a_dot_c[0] + a_dot_c[1]) +
                                            0.5 * 0.002 * (a_dot_c[1] + a_dot_c[2]));
  EXPECT_DOUBLE_EQ(values.at("own"), 0.5 * 0.001 * (a_dot_a[0] + a_dot_a[1]) +
                                         0.5 * 0.002 * (a_dot_a[1] + a_dot_a[2]));
  EXPECT_DOUBLE_EQ(values.at("same"), values.at("own"));
  EXPECT_DOUBLE_EQ(values.at("one_failed"), 0.5 * 0.001 * (a_dot_c[0] + a_dot_c[1]));
}

}  // namespace spring_energy_test
