// The rebar truss stress update, the kink angle and the host containment
// bounds: closed forms without a model.
#include <gtest/gtest.h>

#include <cmath>

#include "connectors/rebar_location.h"
#include "connectors/rebar_step.h"

namespace rebar_truss_test {

constexpr double young = 2.0e11;

TEST(RebarStressUpdate, ElasticWithoutCurve) {
  // Without a curve (index 0) the bar stays elastic; plastic flow on a
  // curve is shown through the program (rebar_run_test.cpp).
  struct Case {
    double stress, strain_increment, wc;
    double stress_after, plastic_after, damage_after;
    const char* why;
  };
  const Case cases[] = {
      {0.0, 1e-3, 0.0, 2e8, 0.0, 0.0, "elastic: E times the strain"},
      {1e8, -1e-3, 0.0, -1e8, 0.0, 0.0, "elastic unloading into compression"},
      {0.0, 0.0, 5.0, 0.0, 0.0, 0.0, "no strain: stress, strain and damage stay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RebarStressUpdate out =
        rebar_stress_update({c.stress, 0.0, 0.0, 0.0}, c.strain_increment, young, 0, 0.0, 0.0, c.wc);
    EXPECT_DOUBLE_EQ(out.stress, c.stress_after);
    EXPECT_DOUBLE_EQ(out.plastic_strain, c.plastic_after);
    EXPECT_DOUBLE_EQ(out.damage, c.damage_after);
  }
}

TEST(RebarKinkAngle, StraightAndRightAngle) {
  const double back[3] = {-1.0, 0.0, 0.0}, ahead[3] = {2.0, 0.0, 0.0}, up[3] = {0.0, 3.0, 0.0};
  EXPECT_NEAR(rebar_kink_angle(back, ahead), 0.0, 1e-12);           // a straight bar
  EXPECT_NEAR(rebar_kink_angle(back, up), M_PI / 2.0, 1e-12);       // a right-angle corner
  const double folded[3] = {-1.0, 0.1, 0.0};                        // nearly doubled back
  EXPECT_NEAR(rebar_kink_angle(back, folded), M_PI - std::atan(0.1), 1e-12);
}

TEST(RebarHostContains, BoundsPerFamily) {
  struct Case {
    int32_t family;
    double local[4];
    bool inside;
    const char* why;
  };
  const Case cases[] = {
      {2, {0.0, 0.0, 0.0, 0.0}, true, "hexahedron centre"},
      {2, {1.000001, 0.0, 0.0, 0.0}, true, "1e-6 outside a hexahedron is accepted"},
      {2, {0.0, -1.0001, 0.0, 0.0}, false, "1e-4 outside is not"},
      {1, {0.25, 0.25, 0.25, 0.25}, true, "tetrahedron centroid"},
      {1, {-2e-5, 0.5, 0.25, 0.25002}, false, "a volume coordinate below -1e-5"},
      {7, {0.5, 0.5, -5e-6, 1.0}, true, "prism: on its end face and an edge"},
      {7, {0.5, 0.5, 0.0, 1.0001}, false, "prism: beyond its end face"},
      {7, {1.1, -0.1, 0.0, 0.0}, false, "prism: outside its triangle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(rebar_host_contains(c.family, c.local), c.inside);
  }
}

}  // namespace rebar_truss_test
