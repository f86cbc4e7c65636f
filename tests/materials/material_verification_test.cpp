// Verification of the material models through the single-point driver: the
// standard paths with their closed forms, objectivity under rigid rotation,
// and the work over closed strain cycles, for the types of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry_update/time_step_control.h"
#include "material_point_driver.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace material_verification_test {

using namespace material_driver;
// Declared here so that these, not same-named helpers of other material
// tests, are found.
using material_driver::hydrostatic;
using material_driver::product;
using verification::Case;

class MaterialVerificationTest : public verification::DriverTest<> {};

// The path U(s) for s in 0..1 of the named kind with the largest strain x.
// Confined shear: simple shear on top of a hydrostatic compression of 1e-4
// (the stretch 1 - 1e-4 on every axis), held from the first step.
enum class Path { uniaxial_strain, hydrostatic, shear, confined_shear };

struct PathRun {
  std::vector<Row> rows;
  // Trapezoidal sum of 1/2 (s_n + s_n+1) : d e over the steps, s the
  // corotational stress.
  double work = 0.0;
};

// Drives the material over the amounts a[0] -> a[1] -> ... in n steps per
// leg, each step dt, with the rotation turn(step) on top.
template <class Turn>
PathRun drive(const Material& m, Path path, const std::vector<double>& legs, int n, double dt,
              Turn turn) {
  PointDriver driver(m);
  PathRun out;
  Row last = driver.state();
  int count = 0;
  double from = 0.0;
  for (double to : legs) {
    for (int i = 1; i <= n; ++i) {
      const double x = from + (to - from) * i / n;
      Nine u = identity, r = turn(++count);
      if (path == Path::uniaxial_strain) u = uniaxial_strain(1.0 + x);
      else if (path == Path::hydrostatic) u = hydrostatic(1.0 + x);
      else {
        u = simple_shear_stretch(x);
        r = product(r, simple_shear_rotation(x));
        if (path == Path::confined_shear)
          for (double& v : u) v *= 1.0 - 1e-4;
      }
      Row row = driver.step(u, r, dt);
      for (size_t k = 0; k < 6; ++k)
        out.work += 0.5 * (row.corotational_stress[k] + last.corotational_stress[k]) *
                    (row.strain[k] - last.strain[k]);
      last = row;
      out.rows.push_back(std::move(row));
    }
    from = to;
  }
  return out;
}

PathRun drive(const Material& m, Path path, const std::vector<double>& legs, int n,
              double dt = 1e-6) {
  return drive(m, path, legs, n, dt, [](int) { return identity; });
}

// Small-strain moduli: uniaxial strain gives K + 4G/3 axially and K - 2G/3
// laterally, simple shear G, hydrostatic compression 3K per unit stretch.
TEST_F(MaterialVerificationTest, SmallStrainModuliOfTheElasticAndMetalTypes) {
  const double g = verification::g_steel, k = verification::k_steel;
  const double x = 1e-4;  // well below every yield strain of the table
  for (const Case& c : verification::metal_cases()) {
    SCOPED_TRACE(c.name);
    for (double sign : {1.0, -1.0}) {
      const Row a = drive(c.material, Path::uniaxial_strain, {sign * x}, 10).rows.back();
      const double e = std::log(1.0 + sign * x);
      EXPECT_NEAR(a.stress[0], (k + 4.0 * g / 3.0) * e, 1e-6 * k);
      EXPECT_NEAR(a.stress[1], (k - 2.0 * g / 3.0) * e, 1e-6 * k);
      EXPECT_NEAR(a.stress[2], a.stress[1], 1e-9 * k);
      const Row h = drive(c.material, Path::hydrostatic, {sign * x}, 10).rows.back();
      EXPECT_NEAR(h.stress[0], 3.0 * k * e, 1e-6 * k);
    }
    const Row s = drive(c.material, Path::shear, {x}, 10).rows.back();
    EXPECT_NEAR(s.stress[3], g * x, 1e-6 * g);
    EXPECT_NEAR(s.stress[0] + s.stress[1] + s.stress[2], 0.0, 1e-6 * g);
  }
}

// The Lankford sheet with R00 = R45 = R90 = 1: von Mises plasticity (the
// closed forms below are von Mises ones).
void isotropic_lankford(Material& m) {
  if (m.type == 33)
    for (size_t k : {8, 9, 10}) m.prm[k] = 1.0;
}

// Uniaxial strain of the plasticity types: the von Mises stress follows the
// elastic line to the yield stress and then rises along the hardening.
TEST_F(MaterialVerificationTest, YieldOnsetUnderUniaxialStrain) {
  struct Expect {
    int32_t type;
    double yield;
  };
  const double g = verification::g_steel;
  for (const Expect& want : {Expect{2, 300e6}, Expect{3, 300e6}, Expect{6, 300e6}, Expect{29, 300e6},
                             Expect{33, 300e6}}) {
    SCOPED_TRACE(want.type);
    Material m;
    for (const Case& c : verification::metal_cases())
      if (c.material.type == want.type) m = c.material;
    isotropic_lankford(m);
    const PathRun run = drive(m, Path::uniaxial_strain, {0.01}, 200);
    double before = 0.0, after = 0.0;
    for (const Row& row : run.rows) {
      const Six& s = row.stress;
      const double vm = std::fabs(s[0] - s[1]);  // equal laterals: von Mises = |s1 - s2|
      const double elastic = 2.0 * g * std::fabs(row.strain[0]);
      if (elastic < 0.95 * want.yield) {
        EXPECT_NEAR(vm, elastic, 1e-3 * elastic);
        before = vm;
      } else if (elastic > 1.2 * want.yield) {
        EXPECT_GE(vm, want.yield * (1.0 - 1e-6));
        EXPECT_LT(vm, elastic);
        after = vm;
      }
    }
    EXPECT_GT(before, 0.0);
    EXPECT_GT(after, 0.0);
  }
}

// A rigid rotation on top of the path, about a fixed axis and about an
// axis that itself turns, up to 90 degrees a step: the corotational stress
// and the history equal those of the unturned run to round-off.
TEST_F(MaterialVerificationTest, RigidRotationChangesNeitherStressNorHistory) {
  const double fixed_axis[3] = {0.0, 0.6, 0.8};
  auto fixed = [&](int step) { return rotation(fixed_axis, 0.4 * step); };
  auto moving = [&](int step) {
    const double a = 0.7 * step;
    const double axis[3] = {std::cos(a) * 0.6, std::sin(a) * 0.6, 0.8};
    return rotation(axis, (step % 2 == 0 ? 1.5707963 : 0.3) * step);
  };
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    // Simple shear keeps the volume, so the pressure is the round-off of a
    // zero volumetric strain (about 1e-16), whose sign differs between the
    // turned and the unturned run. The pressure-dependent types branch at
    // exactly zero pressure: the granular media and the clay have no shear
    // strength there without cohesion (the clay no shear stiffness either)
    // and granular's strict test p < limit decides between intact and fully
    // damaged; the concretes put the shear branch's damage into the tensile
    // variable at p <= 0 and into the compressive one at p > 0 (ten times
    // slower here), with dilatancy only at p > 0. These types take the shear
    // under a small confining compression, which leaves no knife edge;
    // granular (7) not even then: it heals its damage on the loading
    // envelope, at ev == em exactly, and under held confinement the
    // volumetric strain sits on its own largest value up to round-off.
    const int32_t t = c.material.type;
    const bool knife_edge = t == 27 || t == 34 || t == 49 || t == 51;
    for (Path path : {Path::uniaxial_strain, knife_edge ? Path::confined_shear : Path::shear}) {
      if (t == 7 && path == Path::shear) continue;
      SCOPED_TRACE(path == Path::uniaxial_strain ? "uniaxial strain" : "shear");
      const std::vector<double> legs = {c.range, -0.5 * c.range};
      const PathRun plain = drive(c.material, path, legs, 8);
      double scale = 1.0;
      for (const Row& row : plain.rows)
        for (double v : row.corotational_stress) scale = std::max(scale, std::fabs(v));
      EXPECT_GT(scale, 1.0) << "the path loads the point";
      const auto [first, last] = c.tensor_history;
      double tensor_scale = 0.0;
      for (const Row& row : plain.rows)
        for (int32_t slot = first; slot <= last; ++slot)
          tensor_scale = std::max(tensor_scale, std::fabs(row.history[static_cast<size_t>(slot - 1)]));
      for (int turn = 0; turn < 2; ++turn) {
        const PathRun turned = turn == 0 ? drive(c.material, path, legs, 8, 1e-6, fixed)
                                         : drive(c.material, path, legs, 8, 1e-6, moving);
        for (size_t n = 0; n < plain.rows.size(); ++n) {
          const Row& a = plain.rows[n];
          const Row& b = turned.rows[n];
          for (size_t i = 0; i < 6; ++i)
            ASSERT_NEAR(b.corotational_stress[i], a.corotational_stress[i], 1e-7 * scale)
                << "turn " << turn << " step " << n << " stress " << i;
          for (size_t i = 0; i < a.history.size(); ++i) {
            const int32_t slot = static_cast<int32_t>(i) + 1;
            const bool tensor = slot >= first && slot <= last;
            const bool pressure = std::find(c.pressure_history.begin(), c.pressure_history.end(),
                                            slot) != c.pressure_history.end();
            ASSERT_NEAR(b.history[i], a.history[i],
                        pressure ? 1e-7 * scale
                                 : c.history_tolerance *
                                       (tensor ? tensor_scale : 1.0 + std::fabs(a.history[i])))
                << "turn " << turn << " step " << n << " history " << slot;
          }
        }
      }
    }
  }
}

// Simple shear to gamma = 0.5 in 50 steps, every type: the stress and the
// history stay finite, the guard values intact, and the first step answers
// with a positive shear stress. Excepted: the types without shear strength
// at zero pressure (granular, granular with cap, Cam clay) and the
// Johnson-Holmquist ceramic, whose fracture strain at zero pressure,
// D1 T*^D2 = 7e-4, the first step's plastic strain passes: fractured, it
// has no strength at zero pressure either.
TEST_F(MaterialVerificationTest, SimpleShearToHalfKeepsEveryTypeFinite) {
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    PointDriver driver(c.material);
    for (int n = 1; n <= 50; ++n) {
      const double gamma = 0.5 * n / 50;
      const Row row = driver.step(simple_shear_stretch(gamma), simple_shear_rotation(gamma), 1e-6);
      bool finite = true;
      for (double x : row.stress) finite = finite && std::isfinite(x);
      for (double x : row.history) finite = finite && std::isfinite(x);
      ASSERT_TRUE(finite) << "step " << n;
      const int32_t t = c.material.type;
      if (n == 1 && t != 7 && t != 20 && t != 27 && t != 49) {
        EXPECT_GT(row.stress[3], 0.0);
      }
    }
    EXPECT_TRUE(driver.guards_intact());
  }
}

// A pure rotation from rest strains nothing: zero stress, every type.
TEST_F(MaterialVerificationTest, PureRotationFromRestGivesNoStress) {
  const double axis[3] = {0.48, 0.6, 0.64};
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    PointDriver driver(c.material);
    const Row start = driver.state();
    // Round-off: the types that work on F itself form J and the invariants
    // from the turned F, a relative error of about 1e-11. Open finding of
    // docs/material-verification.md: Bergstrom-Boyce reaches 1.1e-11 of K
    // after four turns.
    double modulus = 0.0;
    for (int32_t k : {2, 3, 4, 7, 8, 43, 44})
      modulus = std::max(modulus, std::fabs(c.material.prm[static_cast<size_t>(k - 1)]));
    const double tolerance = (c.material.type == 40 ? 1e-10 : 1e-11) * modulus;
    for (int n = 1; n <= 8; ++n) {
      // A step of 1 ms: the rate terms divide the round-off of the strain
      // increments by the step.
      const Row row = driver.step(identity, rotation(axis, 0.9 * n), 1e-3);
      for (size_t i = 0; i < 6; ++i) {
        ASSERT_NEAR(row.strain[i], 0.0, 1e-12) << "step " << n;
        ASSERT_NEAR(row.stress[i], start.stress[i], tolerance) << "step " << n << " stress " << i;
      }
    }
  }
}

// Three tension-compression cycles of uniaxial strain and of shear: the
// trapezoidal work over the closed cycles is never negative, and nil for
// the elastic types.
TEST_F(MaterialVerificationTest, ClosedStrainCyclesDissipateNoNegativeWork) {
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    for (Path path : {Path::uniaxial_strain, Path::shear}) {
      const double x = c.range;
      const std::vector<double> cycles = {x, -x, x, -x, x, -x, 0.0};
      const PathRun run = drive(c.material, path, cycles, 20);
      double scale = 0.0;  // the sum of |stress| x |increment|: the work's round-off scale
      Row last{};
      for (const Row& row : run.rows) {
        for (size_t k = 0; k < 6; ++k)
          scale += std::fabs(row.corotational_stress[k]) * std::fabs(row.strain[k] - last.strain[k]);
        last = row;
      }
      if (c.nonlinear_elastic) {
        // Halving the step cuts the cycle's work at least threefold: it is
        // the trapezoidal rule's error, not dissipation or a source.
        const double finer = drive(c.material, path, cycles, 40).work;
        EXPECT_LT(std::fabs(finer), 1e-9 * scale + std::fabs(run.work) / 3.0)
            << "path " << static_cast<int>(path);
        continue;
      }
      EXPECT_GE(run.work, -1e-6 * scale) << "path " << static_cast<int>(path);
      if (c.elastic) {
        EXPECT_NEAR(run.work, 0.0, 1e-3 * scale) << "path " << static_cast<int>(path);
      }
    }
  }
}

// 10^4 random bounded increments per type, each step a new stretch within
// the type's range and a new rotation: stress and history stay finite, the
// guard values on both sides of the history block stay intact, and a
// repeated set-up leaves the parameter block as the first one left it.
TEST_F(MaterialVerificationTest, RandomBoundedIncrementsKeepEverythingFinite) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    PointDriver driver(c.material);
    ASSERT_TRUE(driver.guards_intact());
    const std::vector<double> first(driver.parameters(), driver.parameters() + 100);
    driver.setup_again();
    for (size_t k = 0; k < 100; ++k)
      ASSERT_EQ(driver.parameters()[k], first[k]) << "slot " << k + 1 << " after a second set-up";
    double e[6] = {};
    bool finite = true;
    for (int n = 0; n < 10000 && finite; ++n) {
      // A random walk of the stretch, each component within +-range.
      for (double& x : e) x = std::clamp(x + 0.1 * c.range * unit(random), -c.range, c.range);
      const Nine u{1.0 + e[0], e[3], e[5], e[3], 1.0 + e[1], e[4], e[5], e[4], 1.0 + e[2]};
      const double axis_raw[3] = {unit(random), unit(random), unit(random)};
      const double norm = std::sqrt(axis_raw[0] * axis_raw[0] + axis_raw[1] * axis_raw[1] +
                                    axis_raw[2] * axis_raw[2]) + 1e-12;
      const double axis[3] = {axis_raw[0] / norm, axis_raw[1] / norm, axis_raw[2] / norm};
      const Row row = driver.step(u, rotation(axis, 3.0 * unit(random)), 1e-6);
      for (double x : row.stress) finite = finite && std::isfinite(x);
      for (double x : row.history) finite = finite && std::isfinite(x);
      EXPECT_TRUE(finite) << "step " << n;
    }
    EXPECT_TRUE(driver.guards_intact());
    for (size_t k = 0; k < 100; ++k)
      EXPECT_EQ(driver.parameters()[k], first[k]) << "slot " << k + 1 << " after the steps";
  }
}

// The same monotonic uniaxial strain path (compression) at 1/s and at
// 10^4/s: the rate-dependent types of the table answer with a different
// stress, every other type with the same one.
TEST_F(MaterialVerificationTest, RatePairSeparatesTheRateDependentTypes) {
  // Fluid viscosity, foam damping, Maxwell elements (Mooney-Rivlin),
  // composite rate factors, the viscous network (Bergstrom-Boyce), fabric,
  // glass, HSS viscosity, the concretes' bulk viscosity and viscous stress
  // (51 also its rate power law) and the explosive's bulk viscosity.
  const std::vector<int32_t> rate_dependent = {8, 22, 28, 34, 36, 40, 44, 46, 47, 50, 51};
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    const int n = 20;
    const double slow = c.range / n, fast = slow * 1e-4;  // steps of 1/s and 10^4/s
    const Row a = drive(c.material, Path::uniaxial_strain, {-c.range}, n, slow).rows.back();
    const Row b = drive(c.material, Path::uniaxial_strain, {-c.range}, n, fast).rows.back();
    double scale = 0.0, diff = 0.0;
    for (size_t i = 0; i < 6; ++i) {
      ASSERT_TRUE(std::isfinite(a.stress[i]) && std::isfinite(b.stress[i]));
      scale = std::max(scale, std::fabs(a.stress[i]));
      diff = std::max(diff, std::fabs(a.stress[i] - b.stress[i]));
    }
    EXPECT_GT(scale, 0.0) << "the path loads the point";
    if (std::find(rate_dependent.begin(), rate_dependent.end(), c.material.type) !=
        rate_dependent.end())
      EXPECT_GT(diff, 1e-6 * scale);
    else
      EXPECT_LE(diff, 1e-12 * scale);
  }
}

// The critical step of a unit hexahedron from the stiffness slots, by hand:
// c = sqrt((1.333333 G + w K) / rho), w = min(2, max(1, 0.2 K / G)), the
// step 1 / c, shortened by the stiffness damping (s3, s4) as
// sqrt(xi^2 + 1) - xi with xi = (1 - s4) s3. It agrees with the time-step
// control's own routine; for the elastic and metal types it is the step of
// the block's E and nu after the set-up and after a small step.
double hand_step(const Six& k, double rho) {
  const double w = std::min(2.0, std::max(1.0, 0.2 * k[1] / k[0]));
  const double c = std::sqrt((1.333333 * k[0] + w * k[1]) / rho);
  const double xi = (1.0 - k[3]) * k[2];
  return (std::sqrt(xi * xi + 1.0) - xi) / c;
}

TEST_F(MaterialVerificationTest, CriticalStepOfAUnitHexahedronFromTheStiffnessSlots) {
  const double g = verification::g_steel, k = verification::k_steel;
  const double steel_step = 1.0 / std::sqrt((1.333333 * g + k) / 7850.0);
  std::vector<int32_t> closed_form;
  for (const Case& c : verification::metal_cases()) closed_form.push_back(c.material.type);
  for (const Case& c : verification::all_cases()) {
    SCOPED_TRACE(c.name);
    PointDriver driver(c.material);
    const Row set_up = driver.state();
    const Row stepped = driver.step(uniaxial_strain(1.0 + 1e-5), identity, 1e-6);
    const double rho = slot(c.material.prm.data(), slot_density);
    for (const Row* row : {&set_up, &stepped}) {
      const double dt = hand_step(row->stiffness, rho);
      ASSERT_TRUE(std::isfinite(dt) && dt > 0.0);
      const double xi = (1.0 - row->stiffness[3]) * row->stiffness[2];
      EXPECT_NEAR(dt,
                  element_critical_step(1.0, row->stiffness[0], row->stiffness[1], rho, 0.0) *
                      (std::sqrt(xi * xi + 1.0) - xi),
                  1e-12 * dt);
    }
    const bool metal =
        std::find(closed_form.begin(), closed_form.end(), c.material.type) != closed_form.end();
    if (!metal) continue;
    EXPECT_NEAR(hand_step(set_up.stiffness, rho), steel_step, 1e-12 * steel_step);
    // The visco-plastic model stiffens its shear slot with the rate (its
    // own rule); HSS adds its viscous damping terms after the first step.
    if (c.material.type == 32) {
      EXPECT_LT(hand_step(stepped.stiffness, rho), steel_step);
    } else if (c.material.type == 50) {
      EXPECT_LE(hand_step(stepped.stiffness, rho), steel_step);
    } else {
      EXPECT_NEAR(hand_step(stepped.stiffness, rho), steel_step, 1e-12 * steel_step);
    }
  }
}

// Uniaxial stress in tension and compression: the lateral stresses vanish
// (to 1e-6 of the axial one); the elastic and metal types follow E and nu
// below yield, and the plasticity types yield at their yield stress.
TEST_F(MaterialVerificationTest, UniaxialStressFollowsEAndNuAndYields) {
  const double e_modulus = verification::e_steel, nu = verification::nu_steel;
  for (const Case& c : verification::metal_cases()) {
    SCOPED_TRACE(c.name);
    // The visco-plastic model's shear modulus grows with its equivalent
    // strain, G (1 + 2 alpha y) (its own rule): not E and nu.
    if (c.material.type == 32) continue;
    for (double sign : {1.0, -1.0}) {
      PointDriver driver(c.material);
      const double x = sign * 1e-4;
      Row row;
      // Steps of 1 s: the viscous terms of the rate-dependent types vanish.
      for (int n = 1; n <= 10; ++n) row = driver.step_uniaxial_stress(1.0 + x * n / 10, identity, 1.0);
      const Six& s = row.corotational_stress;
      EXPECT_LE(std::fabs(s[1]), 1e-6 * std::fabs(s[0]));
      EXPECT_LE(std::fabs(s[2]), 1e-6 * std::fabs(s[0]));
      EXPECT_NEAR(s[0], e_modulus * row.strain[0], 1e-4 * std::fabs(s[0]));
      EXPECT_NEAR(row.strain[1], -nu * row.strain[0], 1e-4 * std::fabs(row.strain[0]));
    }
  }
  for (int32_t type : {2, 3, 6, 29, 33}) {
    SCOPED_TRACE(type);
    Material m;
    for (const Case& c : verification::metal_cases())
      if (c.material.type == type) m = c.material;
    isotropic_lankford(m);
    for (double sign : {1.0, -1.0}) {
      PointDriver driver(m);
      double first_plastic = 0.0;
      for (int n = 1; n <= 40; ++n) {
        const Row row = driver.step_uniaxial_stress(1.0 + sign * 0.004 * n / 40, identity, 1e-6);
        EXPECT_LE(std::fabs(row.corotational_stress[1]),
                  1e-6 * std::fabs(row.corotational_stress[0]));
        const double plastic = row.history[type == 29 ? 16 : 0];  // 29 keeps it in h17
        if (first_plastic == 0.0 && plastic > 0.0)
          first_plastic = std::fabs(row.corotational_stress[0]);
        if (plastic == 0.0) {
          EXPECT_LE(std::fabs(row.corotational_stress[0]), 300e6 * (1.0 + 1e-9));
        }
      }
      // Yield onset: the first plastic step ends at the yield stress plus
      // the hardening of its own plastic strain (a step is 1e-4).
      EXPECT_GE(first_plastic, 300e6);
      EXPECT_LE(first_plastic, 300e6 + 500e6 * 1e-4 * 2.0);
    }
  }
}

}  // namespace material_verification_test
