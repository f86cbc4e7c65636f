// Principal stretches of a stretch tensor near the identity keep the
// precision of small strains: a pure rotation gives no stretch, and the
// cable's fibres, which take the logarithm of each stretch, carry no stress.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "materials/mat_cable.h"
#include "materials/principal_directions.h"

namespace principal_stretch_test {

TEST(PrincipalStretches, NearTheIdentityKeepTheSmallStrains) {
  // The stretch of a pure rotation after the decomposition's round-off.
  const double u[6] = {1.0 + 2.2e-16, 1.0, 1.0 - 1.1e-16, 1.4e-17, -2.8e-17, 5.5e-17};
  double values[3], v[9];
  principal_directions_near_identity(u, values, v);
  for (double x : values) EXPECT_NEAR(x, 1.0, 1e-15);
  // A small stretch along a skew axis: 1 + 1e-9 exactly as given.
  const double n[3] = {0.6, 0.8, 0.0}, e = 1e-9;
  const double w[6] = {1.0 + e * n[0] * n[0], 1.0 + e * n[1] * n[1], 1.0, e * n[0] * n[1], 0.0, 0.0};
  principal_directions_near_identity(w, values, v);
  EXPECT_NEAR(values[0] - 1.0, e, 1e-15);
  EXPECT_NEAR(values[1] - 1.0, 0.0, 1e-15);
  EXPECT_NEAR(values[2] - 1.0, 0.0, 1e-15);
}

TEST(PrincipalStretches, CableUnderARotatedIdentityCarriesNoStress) {
  std::vector<double> prm(100, 0.0);
  set_slot(prm.data(), cable::ef, 5e9);
  set_slot(prm.data(), cable::ef2, 2e10);
  set_slot(prm.data(), slot_shear_modulus, 4e8);
  set_slot(prm.data(), slot_bulk_modulus, 8e8);
  const double eps[6] = {}, u[6] = {1.0 + 2.2e-16, 1.0, 1.0 - 1.1e-16, 1.4e-17, -2.8e-17, 5.5e-17};
  double sig[6], k1 = 0.0, k2 = 0.0;
  mat_cable(eps, u, sig, prm.data(), k1, k2);
  for (double s : sig) EXPECT_NEAR(s, 0.0, 1e-5);
}

}  // namespace principal_stretch_test
