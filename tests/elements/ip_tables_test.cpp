// Integration-rule tables: published point values, partition of unity, and
// every derivative against finite differences of the shape functions.
#include "elements/ip_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "maths/integration_points.h"
#include "maths/ip_shape_tables.h"
#include "maths/solid_shape.h"
#include "state/run_control.h"

namespace {

// Indexed by family number from 1, so entry 0 is only a filler. The largest entry, 64, sets the
// size of the shape value buffers in the finite difference test.
constexpr int nodes_of[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};

// The table runs through all points of one node before the next node, and node and point count
// from 1. For the linear hexahedron with 8 points, node 2 at point 1 is entry (2 - 1) * 8 + 0 = 8.
double shape_value(int family, int node, int point) {
  return ip_shape_value_table(family)[(node - 1) * points_per_element[family] + point - 1];
}
// Same node and point order as the values, with the components of one point side by side. With 4
// components, node 1, point 2, component 3 is entry (0 + 1) * 4 + 2 = 6.
double derivative(int family, int node, int point, int c) {
  const int comps = local_derivative_count[family];
  return ip_shape_derivative_table(family)
      [((node - 1) * points_per_element[family] + point - 1) * comps + c - 1];
}

TEST(IpTables, PublishedValuesAtPointOne) {
  // The accessors read the filled tables, so each test fills them first and can run alone.
  fill_ip_tables();
  struct Case {
    int family, node;
    double value;
    const char* why;
  } cases[] = {
      {2, 1, 0.490562, "hexl node at the point's corner"},
      {2, 2, 0.131446, "hexl edge neighbours 2, 4, 5"},
      {2, 4, 0.131446, ""},
      {2, 5, 0.131446, ""},
      {2, 3, 0.035221, "hexl face diagonals 3, 6, 8"},
      {2, 6, 0.035221, ""},
      {2, 8, 0.035221, ""},
      {2, 7, 0.009437, "hexl opposite corner"},
      {3, 1, 0.09998632, "tetq corner at L1 = 0.5854"},
      {3, 2, -0.10000152, "tetq other corners 2 to 4"},
      {3, 4, -0.10000152, ""},
      {3, 5, 0.32360912, "tetq edges at node 1: 5, 7, 10"},
      {3, 7, 0.32360912, ""},
      {3, 10, 0.32360912, ""},
      {3, 6, 0.07639696, "tetq edges away from node 1: 6, 8, 9"},
      {3, 9, 0.07639696, ""},
  };
  // The tolerance is half a unit of the sixth decimal, the precision of the hexahedron values. The
  // tetrahedron values follow from L1 = 0.5854: the corner gives 0.5854 * (2 * 0.5854 - 1) =
  // 0.09998632.
  for (const auto& c : cases)
    EXPECT_NEAR(shape_value(c.family, c.node, 1), c.value, 5e-7) << c.why;
  // The linear prism's table holds doubled derivatives, so 1.57735 stands for a slope of 0.788675
  // and -0.6 for -0.3.
  EXPECT_NEAR(derivative(7, 5, 1, 1), 1.57735, 1e-12) << "pril dN/dL1, node 5";
  EXPECT_NEAR(derivative(7, 1, 1, 3), -0.6, 1e-12) << "pril dN/dzeta, node 1";
  // Each shape function of the linear tetrahedron is one of its four coordinates, so the
  // derivatives form an exact identity.
  for (int a = 1; a <= 4; ++a)
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(derivative(1, a, 1, m), a == m ? 1.0 : 0.0);
}

TEST(IpTables, ValuesSumToOneAtEveryPoint) {
  fill_ip_tables();
  for (int f = 1; f <= 9; ++f)
    for (int k = 1; k <= points_per_element[f]; ++k) {
      double sum = 0.0;
      // A coordinate sum s slightly off 1 is magnified here: the quadratic tetrahedron's values
      // add up to 2 s^2 - s, about 0.99997 for s = 0.99999.
      for (int a = 1; a <= nodes_of[f]; ++a) sum += shape_value(f, a, k);
      // Point coordinates of four digits that add up to 0.99999 at worst.
      EXPECT_NEAR(sum, 1.0, 2e-4) << "family " << f << " point " << k;
    }
}

// Central differences of the shape functions with respect to each local
// coordinate (all four taken as independent for tetrahedra and the higher
// prisms; the linear prism's table is twice d/dL1, d/dL2, d/dzeta with
// L3 = 1 - L1 - L2, which its shape routine applies).
TEST(IpTables, DerivativesMatchFiniteDifferences) {
  fill_ip_tables();
  // Small enough for the h^2 error of a central difference to vanish, large enough to keep
  // round-off near 1e-10, well inside the 1e-6 allowed.
  const double h = 1e-6;
  for (int f = 1; f <= 9; ++f) {
    const int comps = local_derivative_count[f];
    for (int k = 1; k <= points_per_element[f]; ++k) {
      const double* l = integration_point_local(f, k);
      for (int c = 1; c <= comps; ++c) {
        // Component 3 of the linear prism is zeta, kept in slot 3. Slot 2 holds L3, which the
        // shape routine works out from L1 and L2, so a shift there would change nothing.
        const int coordinate = f == 7 && c == 3 ? 3 : c - 1;
        double lp[4] = {l[0], l[1], l[2], l[3]}, lm[4] = {l[0], l[1], l[2], l[3]};
        lp[coordinate] += h;
        lm[coordinate] -= h;
        double vp[64], vm[64];
        element_shape(lp, f, vp);
        element_shape(lm, f, vm);
        const double scale = f == 7 ? 2.0 : 1.0;
        for (int a = 1; a <= nodes_of[f]; ++a) {
          const double fd = scale * (vp[a - 1] - vm[a - 1]) / (2.0 * h);
          EXPECT_NEAR(derivative(f, a, k, c), fd, 1e-6)
              << "family " << f << " node " << a << " point " << k << " component " << c;
        }
      }
    }
  }
}

TEST(IpTables, VolumeFactorsFollowTheRules) {
  fill_ip_tables();
  struct Case {
    int family, point;
    double factor;
    const char* why;
  } cases[] = {
      {1, 1, 1.0 / 6.0, "tetl det/6"},       {2, 8, 1.0, "hexl det"},
      {3, 2, 1.0 / 24.0, "tetq det/24"},     {4, 27, 0.7023, "hexq centre weight"},
      {5, 5, 0.0058333, "tetc edge point"},  {6, 64, 0.2774f, "hexc single precision"},
      {7, 6, 1.0 / 48.0, "pril det/48"},     {8, 7, -8.0 / 54.0, "priq -det w"},
      {9, 27, -0.073366329f, "pric -det w"}, {9, 29, 0.0, "outside the rule"},
  };
  // The comparison is exact, so a factor must be written in the precision of the table: 0.2774f
  // widened to double is not 0.2774.
  for (const auto& c : cases) EXPECT_EQ(ip_volume_factor(c.family, c.point), c.factor) << c.why;
}

}  // namespace
