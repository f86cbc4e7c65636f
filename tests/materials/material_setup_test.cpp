// The material set-up over hand-built elements: stiffness values, the set-up
// routine of each type at every point, failed elements left alone, and the
// history-name flags of unused user slots.
#include "materials/material_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "element_model.h"

namespace material_setup_test {

class MaterialSetupTest : public ElementModelTest {};

TEST_F(MaterialSetupTest, ElasticElementsGetTheirStiffnessAndThermalPressure) {
  std::vector<double> p(100, 0.0);
  p[0] = 2.0;      // density
  p[1] = 300.0;    // E
  p[2] = 0.25;
  p[8] = 6.0;      // c: viscous term c / sqrt(2 rho E) = 6 / sqrt(1200)
  p[42] = 120.0;   // G
  p[43] = 200.0;   // K
  p[70] = 0.003;   // heat expansion
  p[74] = 300.0;   // reference temperature
  material(1, p);
  family(2, 2);
  finish();
  fail(2, 2) = 1;
  for (int k = 1; k <= 8; ++k) ra[*family_segments[family_hexl].history + (k - 1) * 10 + 6] = 310.0;
  mat_user_name_flags[user_slot_index(3, 1)] = 1;
  init_materials();
  const double* s1 = ra + *family_segments[family_hexl].stiffness;
  EXPECT_EQ(s1[0], 120.0);
  EXPECT_EQ(s1[1], 200.0);
  EXPECT_NEAR(s1[2], 6.0 / std::sqrt(1200.0), 1e-15);
  EXPECT_NEAR(stress(2, 1, 8)[0], -200.0 * 0.003 * 10.0, 1e-12) << "K (0 - alpha (T - Tref))";
  const double* s2 = s1 + 6;
  EXPECT_EQ(s2[0], 0.0) << "a failed element gets no stiffness and no set-up call";
  EXPECT_EQ(stress(2, 2, 1)[0], 0.0);
  EXPECT_EQ(mat_user_name_flags[user_slot_index(3, 1)], 0) << "slot 3 is not used: its names are cleared";
}

TEST_F(MaterialSetupTest, RigidElementsGetNothing) {
  std::vector<double> p(100, 0.0);
  p[42] = 120.0;
  p[43] = 200.0;
  material(4, p);
  family(1, 1);
  finish();
  init_materials();
  EXPECT_EQ(ra[*family_segments[family_tetl].stiffness], 0.0);
}

// Powder grains carry no stress of their own: their elements get no
// stiffness and no set-up call.
TEST_F(MaterialSetupTest, PowderGrainsGetNothing) {
  std::vector<double> p(100, 0.0);
  p[0] = 1600.0;
  p[42] = 120.0;
  p[43] = 200.0;
  material(39, p);
  family(1, 1);
  finish();
  init_materials();
  EXPECT_EQ(ra[*family_segments[family_tetl].stiffness], 0.0);
}

}  // namespace material_setup_test
