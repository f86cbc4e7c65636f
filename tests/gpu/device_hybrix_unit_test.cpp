// The glued-laminate device unit (material type 43) against its host
// model: the same total strains and point volumes go through mat_hybrix and
// through the unit's driver on an emulated device, one one-point element a
// strain path, from the host set-up's history, and the stresses and
// histories agree within 1e-9 of each quantity's largest value on the path
// (the update has no iteration), with the material axes along the global
// ones and turned 30 degrees about a skew axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/hybrix_unit.h"
#include "materials/mat_laminate.h"
#include "state/material_slots.h"

namespace device_hybrix_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using device_unit_group::Rows;  // [step][path][value]
using device_unit_group::StrainOf;  // strain(p, k, e): path p's total strain after step k (1 to n)

constexpr int32_t width = hybrix::history_length;
constexpr int32_t steps = 40;
constexpr double volume0 = 1e-6;
constexpr double shear = 1e9, bulk = 2e9;

struct Case {
  const char* name;
  double turned;  // degrees about the axis (1, 2, 3)
  double t0, tmax, beta;
  double amplitude;
};
// One row a reason: global axes; turned axes; no damage end (t_max 0 made
// 1e20 by set-up) with a linear glue law (beta 0) on turned axes.
const Case cases[] = {
    {"global axes", 0.0, 0.005, 0.02, 1.0, 0.04},
    {"axes turned 30 degrees about a skew axis", 30.0, 0.005, 0.02, 1.0, 0.04},
    {"no damage end, linear glue, turned axes", 30.0, 0.005, 0.0, 0.0, 0.04},
};

double volume_of(const double e[6]) { return volume0 * (1.0 + e[0] + e[1] + e[2]); }

class DeviceHybrixUnit : public ModelTest {
 protected:
  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1500.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[hybrix::glue_stiffness - 1] = 5e9;
    prm[hybrix::eps_gap - 1] = 0.02;
    prm[hybrix::beta - 1] = c.beta;
    prm[hybrix::p_buckling - 1] = 0.5;
    prm[hybrix::t_0 - 1] = c.t0;
    prm[hybrix::t_max - 1] = c.tmax;
    prm[hybrix::s_0 - 1] = 0.5;
    prm[hybrix::s_max - 1] = 0.03;
    return prm;
  }

  // The set-up history of a point with its first two axes those of the
  // global frame turned by the case's angle about (1, 2, 3).
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    for (int axis = 0; axis < 2; ++axis)
      device_unit_group::skew_turned_axis(c.turned, axis, &his[static_cast<size_t>(3 * axis)]);
    double s1 = 0.0, s2 = 0.0;
    init_mat_hybrix(prm.data(), his.data(), s1, s2);
    return his;
  }

  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain) {
    std::vector<double> prm = parameters(c);
    return device_unit_group::run_host_paths(
        paths, n, width, strain, [&] { return history(c, prm); },
        [&](const double* e, const double*, double* sig, double* his) {
          mat_hybrix(e, sig, his, volume_of(e), prm.data());
        });
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed.
  static Rows run_device(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> prm = parameters(c);
    const uint64_t count = static_cast<uint64_t>(paths);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * count, 0.0),
                                    device_unit_group::histories(count, [&] { return history(c, prm); }));
    const std::vector<int32_t> fail = device_unit_group::fail_elements(g, count, failed);
    DeviceArray<double> volume(count, volume0);
    g.a.volume = volume.get();
    DeviceArray<float> damage(count, 0.0f);
    g.a.ip_damage = damage.get();
    MaterialGroupValues v = device_unit_group::one_point_group(count, 1e-6);
    v.damage_output = 1;
    return device_unit_group::run_device_steps(
        g, count, n, width, strain,
        [&](int32_t, const std::vector<double>& e) {
          std::vector<double> vol(count);
          for (uint64_t p = 0; p < count; ++p) vol[p] = volume_of(&e[6 * p]);
          device_unit_group::upload(volume, vol);
          return run_material_hybrix(g.a, v, nullptr);
        },
        [&](const std::vector<double>& h, const auto&) {
          device_unit_group::expect_output(damage, h, width, hybrix::his_damage, fail, "damage output");
        });
  }

  static StrainOf standard(double amplitude) { return device_unit_group::seven_ramps(steps, amplitude); }
};

constexpr size_t his = 6;  // the history's first value in a row

TEST_F(DeviceHybrixUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 7, steps, standard(c.amplitude), 2);
    expect_paths_agree(run_host(c, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers damage with its released energy and the glue's
    // compaction.
    double damage = 0.0, released = 0.0, compaction = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        damage = std::max(damage, row[his + hybrix::his_damage]);
        released = std::max(released, row[his + hybrix::his_released]);
        compaction = std::max(compaction, row[his + hybrix::his_compaction]);
      }
    EXPECT_GT(damage, 0.0) << "no damage grows";
    EXPECT_GT(released, 0.0) << "no energy released";
    EXPECT_GT(compaction, 0.0) << "no compaction";
  }
}

TEST_F(DeviceHybrixUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(c.amplitude), 1),
                     run_device(c, 7, steps, standard(c.amplitude), 2));
  }
}

// Stretched along the first axis past t_max the damage is 1 and the sheet
// keeps 1 % of its stress: exactly a hundredth of the stress of the same
// stretch without damage (t_0 out of reach). No strain gives no stress.
TEST_F(DeviceHybrixUnit, AtFullDamageOnePercentOfTheStressStays) {
  const StrainOf stretch = [](int32_t p, int32_t k, double* e) {
    for (int i = 0; i < 6; ++i) e[i] = 0.0;
    e[0] = p == 0 ? 0.01 * k : 0.0;
  };
  Case damaged = cases[0], intact = cases[0];
  intact.t0 = 1e10;
  intact.tmax = 2e10;
  const Rows device = run_device(damaged, 2, 3, stretch, 2);
  expect_paths_agree(run_host(damaged, 2, 3, stretch), device, 1e-9, {"stretched", "unstrained"});
  const Rows reference = run_device(intact, 2, 3, stretch, 2);
  EXPECT_EQ(device.back()[0][his + hybrix::his_damage], 1.0);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(device.back()[0][i], 0.01 * reference.back()[0][i], 1e-12 * bulk);
  EXPECT_NE(device.back()[0][0], 0.0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(device.back()[1][i], 0.0) << "no strain, no stress";
  EXPECT_EQ(device.back()[1][his + hybrix::his_damage], 0.0);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceHybrixUnit, SkipsThePointsOfFailedElements) {
  const Rows device = run_device(cases[1], 7, 5, standard(0.04), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

// The unit in a whole run on an emulated device against the host run of
// the same deck: the squeezed cube of
// tests/decks/thermal/zerilli_armstrong_heating.k made of the glued
// laminate, run for 25 us (a strain of 0.125), its sheets damaged by the
// lateral stretch. Its "energy.out" and "part.out" rows follow the host
// run's to a millionth of each file's largest value (the device sums the
// element's forces in another order), and the cube takes elastic energy.
class DeviceHybrixUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceHybrixUnitRun, ASqueezedLaminateCubeFollowsTheHostRun) {
  const char* const laminate_card =
      "*MAT_HYBRIX\n\"laminate\"\n2, 2000.0, 70e9, 0.3, 0, 0, 0, 0\n"
      "50e9, 0.001, 1, 0.5, 0.002, 0.02, 0.2, 0.5\n";
  run_both(squeezed_cube(laminate_card, "2.5e-5"));
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1], 0.01) << "the cube takes elastic energy";
}

}  // namespace device_hybrix_unit
