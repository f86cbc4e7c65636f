// The critical step of a unit hexahedron with a material's viscous term
// (stiffness words 3 and 4, written by the material models) and with
// stiffness damping (words 5 and 6, the damping's own): each pair shortens
// the step through xi = (1 - relaxation) x term / size, and both add.
#include <gtest/gtest.h>

#include <cmath>

#include "database/element_families.h"
#include "database/work_arrays.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/time_step_control.h"
#include "run/time_loop.h"  // take_step_size: the loop makes the chosen size the clock's step
#include "lone_element.h"
#include "model/run_controls.h"
#include "state/step_state.h"

namespace {

class MaterialViscousStep : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    output_enabled = 0;
    step_clock.time = 0.0;
    step_count = 0;
    end_time = 1.0;
    step_clock.step = step_clock.previous_step = 1e-20;
    min_time_step = 0.0;
    max_time_step = 1e10;
    max_mass_scaling = 1e20;
    history_interval = 1e20;
  }
  void TearDown() override {
    output_enabled = 1;
    SolidModelTest::TearDown();
  }
};

TEST_F(MaterialViscousStep, UnitHexahedronWithAndWithoutStiffnessDamping) {
  struct Case {
    double s3, s4, d3, d4;
    const char* why;
  };
  // A Mooney-Rivlin element: s3 = sum of G_i / sqrt(2 K rho), k4 the
  // smallest relaxation factor of its points.
  const double s3 = 4e6 / std::sqrt(2.0 * lone_element::bulk * lone_element::density);
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0, "neither: the elastic step"},
      {s3, 0.4, 0.0, 0.0, "the material's term alone"},
      {0.0, 0.0, 2e-5, 0.1, "stiffness damping alone"},
      {s3, 0.4, 2e-5, 0.1, "both add to xi"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    reset_time_step_control();
    step_clock.step = 1e-20;
    build_lone(2);
    size_factor(2, 1) = 0.75;
    rebuild_exterior_surface();
    update_face_geometry();
    update_element_sizes();
    double* w = ra + ip_hexl_stiffness;
    w[2] = c.s3;
    w[3] = c.s4;
    w[4] = c.d3;
    w[5] = c.d4;
    take_step_size(compute_time_step());
    const double h = ra[ip_hexl_esize];
    const double wave = std::sqrt((1.333333 * lone_element::shear + lone_element::bulk) /
                                  lone_element::density);
    const double xi = ((1.0 - c.s4) * c.s3 + (1.0 - c.d4) * c.d3) / h;
    const double expected = 0.9 * h / wave * (std::sqrt(xi * xi + 1.0) - xi);
    EXPECT_NEAR(h, 0.75, 1e-12) << c.why;
    EXPECT_NEAR(time_step, expected, 1e-12 * expected) << c.why;
  }
}

}  // namespace
