// The hydrostatic start of the SPH fluid: the density each state law
// gives a pressure back from, and the set-up's densities of a column under
// gravity at time 0 (mirrors with their particles, solid sets and held
// emitter particles left at rest density, nothing without gravity).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "sph/device/sph_equation_of_state.h"
#include "sph/sph_fluid_setup.h"
#include "state/material_type_codes.h"
#include "state/sph_counts.h"

namespace sph_hydrostatic_start_test {
namespace {

constexpr float rho0 = 1000.0f, bulk = 2.4e5f;

std::vector<float> fluid_set(int type, std::vector<float> params) {
  std::vector<float> set(sph_prop_width, 0.0f);
  set[sph_prop_rho0] = rho0;
  set[sph_prop_bulk_modulus] = bulk;
  set[sph_prop_pressure_cutoff] = -1e15f;
  set[sph_prop_eos_type] = static_cast<float>(type);
  set[sph_prop_material_type] = static_cast<float>(material_type_fluid);
  for (size_t k = 0; k < params.size(); ++k) set[sph_prop_eos_param + k] = params[k];
  return set;
}

// The state law, given the density found for a pressure, gives that
// pressure back (zero internal energy), for each law a fluid set may have.
TEST(SphHydrostaticDensity, TheStateLawGivesThePressureBack) {
  struct Case {
    const char* law;
    std::vector<float> set;
  };
  const std::vector<Case> cases = {
      {"linear (type 0)", fluid_set(0, {})},
      {"linear in its compression form (type 1)", fluid_set(1, {})},
      {"polynomial with a quadratic term", fluid_set(2, {5.0e6f, 0.0f, 0.0f})},
      {"Tait, gamma 7", fluid_set(3, {7.0f})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.law);
    for (const float p : {0.0f, 1177.2f, 1.0e4f}) {
      const float rho = sph_hydrostatic_density(c.set.data(), p);
      EXPECT_GE(rho, rho0);
      const SphPressure back = sph_equation_of_state(c.set.data(), rho, 0.0f, SphBurn{0.0f, 1.0f, 0.0f, 1e-6f});
      EXPECT_NEAR(back.p, p, 0.1f + 1e-4f * p) << "p = " << p;
    }
  }
  // A Tait law without a pressure term cannot hold a pressure: rest density.
  EXPECT_EQ(sph_hydrostatic_density(fluid_set(3, {0.0f}).data(), 1000.0f), rho0);
}

// A column of three water particles (z = 0, 0.1, 0.2), the lowest mirrored
// below the plane z = -0.05, a particle held by an emitter above them all,
// and a particle of a solid set beside the column.
class SphHydrostaticStart : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    std::vector<float> prop = fluid_set(0, {});
    std::vector<float> solid = fluid_set(0, {});
    solid[sph_prop_material_type] = 1.0f;
    prop.insert(prop.end(), solid.begin(), solid.end());
    put_s("ip_sph_prop", prop);
    n_prop_sets = 2;
    n_sph_particles = 6;
    put_s("ip_sph_coord", {0, 0, 0, 0.1f, 0, 0, 0.1f, 0.1f, 0, 0, 0.2f, 0.1f, 0, 0, -0.1f, 0.1f,
                           0, 0, 0.5f, 0.1f, 0.3f, 0, 0.0f, 0.1f});
    put_s("ip_sph_density", std::vector<float>(6, rho0));
    put_i("ip_sph_ghost", {0, 0, 0, 1, 0, 0});
    put_i("ip_sph_fail", {0, 0, 0, 0, 2, 0});
    put_i("ip_sph_geo", {1, 1, 1, 1, 1, 2});
  }
  void TearDown() override {
    n_sph_particles = n_prop_sets = 0;
    sph_gravity_axis = 0;
    sph_gravity_acceleration = 0.0;
    ModelTest::TearDown();
  }
  static std::vector<float> densities() {
    return std::vector<float>(sa + ip_sph_density, sa + ip_sph_density + n_sph_particles);
  }
};

// Each water particle takes the density of rho0 g times its depth below
// the highest water particle, for gravity either way along its axis; its
// mirror takes the same; the held emitter particle and the solid keep
// rho0; without gravity at time 0 nothing changes.
TEST_F(SphHydrostaticStart, EachWaterParticleStartsAtItsDepthsDensity) {
  const float per_metre = rho0 * 9.81f / (bulk / rho0);  // rho0 g / c0^2
  struct Case {
    const char* why;
    int32_t axis;
    double g;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {"gravity along -z",
       3,
       9.81,
       {rho0 + 0.2f * per_metre, rho0 + 0.1f * per_metre, rho0, rho0 + 0.2f * per_metre, rho0, rho0}},
      {"gravity along +z",
       3,
       -9.81,
       {rho0, rho0 + 0.1f * per_metre, rho0 + 0.2f * per_metre, rho0, rho0, rho0}},
      {"no gravity at time 0", 3, 0.0, std::vector<float>(6, rho0)},
      {"no gravity", 0, 9.81, std::vector<float>(6, rho0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::fill_n(sa + ip_sph_density, n_sph_particles, rho0);
    sph_gravity_axis = c.axis;
    sph_gravity_acceleration = c.g;
    sph_hydrostatic_start();
    const std::vector<float> rho = densities();
    for (size_t k = 0; k < rho.size(); ++k) EXPECT_NEAR(rho[k], c.expected[k], 1e-3) << "particle " << k + 1;
  }
}

}  // namespace
}  // namespace sph_hydrostatic_start_test
