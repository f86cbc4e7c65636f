// The granular device unit (material type 7) against its host model: the
// same total strains and increments go through mat_granular and through the
// unit's driver on an emulated device, one one-point element a strain path,
// from the host set-up's history, and the stresses and histories agree
// within 1e-9 of each quantity's largest value on the path (the update has
// no iteration). The curves are tabulated curves of the model's curve table
// on the host and of its device copy on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_curves.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/granular_unit.h"
#include "materials/mat_granular.h"
#include "state/material_slots.h"

namespace device_granular_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using device_unit_group::Rows;  // [step][path][value]
using device_unit_group::StrainOf;  // strain(p, k, e): path p's total strain after step k (1 to n)

constexpr int32_t width = granular::history_length;
constexpr int32_t steps = 40;
constexpr double bulk = 5e9, shear = 3e9;

// The curves (records 1 to 5): 1 loading, through the origin and stiffening;
// 2 strength over the pressure; 3 extra strength over the largest ev; 4 a
// tensile limit over the largest ev; 5 loading that stays at 0 up to
// ev = 0.005.
// clang-format off
const std::vector<double> curve_pairs = {
    0.0, 0.0,    0.01, 1e8,   0.1, 2e9,
    -1e9, 0.0,   0.0, 1e5,    1e9, 5e8,
    0.0, 0.0,    0.1, 2e7,
    0.0, -1e6,   0.1, -5e7,
    0.0, 0.0,    0.005, 0.0,  0.1, 2e9,
};
// clang-format on
const std::vector<std::pair<int32_t, int32_t>> curve_ranges = {{1, 3}, {4, 6}, {7, 8}, {9, 10}, {11, 13}};

struct Case {
  const char* name;
  double extra, tension;  // curve records, 0 none
  double b0, b1;
  double amplitude;
};
// One row a reason: linear damage; damage with an exponent; no damage; the
// extra strength and a tensile limit below 0.
const Case cases[] = {
    {"linear damage", 0, 0, 0.01, 0, 0.02},
    {"damage exponent 2", 0, 0, 0.01, 2, 0.02},
    {"no damage", 0, 0, 0, 0, 0.02},
    {"extra strength, tensile limit", 3, 4, 0.005, 1, 0.03},
};

class DeviceGranularUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    put_curves(curve_pairs, curve_ranges);
  }

  static std::vector<double> parameters(const Case& c, double loading = 1.0) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1800.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[granular::loading - 1] = loading;
    prm[granular::strength - 1] = 2.0;
    prm[granular::extra - 1] = c.extra;
    prm[granular::tension - 1] = c.tension;
    prm[granular::b0 - 1] = c.b0;
    prm[granular::b1 - 1] = c.b1;
    return prm;
  }

  static std::vector<double> fresh_history() {
    std::vector<double> his(width, 0.0);
    init_mat_granular(his.data());
    return his;
  }

  static Rows run_host(const std::vector<double>& prm, int32_t paths, int32_t n, const StrainOf& strain) {
    return device_unit_group::run_host_paths(paths, n, width, strain, fresh_history,
                                             [&](const double* e, const double* de, double* sig, double* his) {
                                               mat_granular(e, de, sig, his, prm.data());
                                             });
  }

  // The unit's driver over one group of one-point elements, a path each,
  // from the host set-up's history; the elements of `failed` are failed.
  static Rows run_device(const std::vector<double>& prm, int32_t paths, int32_t n, const StrainOf& strain,
                         int32_t threads, const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const uint64_t count = static_cast<uint64_t>(paths);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * count, 0.0),
                                    device_unit_group::histories(count, fresh_history));
    const std::vector<int32_t> fail = device_unit_group::fail_elements(g, count, failed);
    const device_unit_curves::DeviceCurves curves(g.a, curve_ranges.size(), curve_pairs.size());
    DeviceArray<float> plastic(count, 0.0f);
    g.a.ip_plastic_strain = plastic.get();
    const MaterialGroupValues v = device_unit_group::one_point_group(count, 1e-6);
    return device_unit_group::run_device_steps(
        g, count, n, width, strain, [&](int32_t, const std::vector<double>&) { return run_material_granular(g.a, v, nullptr); },
        [&](const std::vector<double>& h, const auto&) {
          device_unit_group::expect_output(plastic, h, width, granular::his_plastic, fail, "plastic-strain output");
        });
  }

  static StrainOf standard(double amplitude) { return device_unit_group::seven_ramps(steps, amplitude); }
};

constexpr size_t his = 6;  // the history's first value in a row

TEST_F(DeviceGranularUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    const Rows device = run_device(prm, 7, steps, standard(c.amplitude), 2);
    expect_paths_agree(run_host(prm, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers flow and damage: some path flows and, with a
    // divisor, some path's damage has grown.
    double ep = 0.0, damage = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + granular::his_plastic]);
        damage = std::max(damage, row[his + granular::his_damage]);
      }
    EXPECT_GT(ep, 0.0) << "no path flows";
    if (c.b0 != 0.0) {
      EXPECT_GT(damage, 0.0) << "no damage grows";
    }
  }
}

TEST_F(DeviceGranularUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    expect_same_bits(run_device(prm, 7, steps, standard(c.amplitude), 1),
                     run_device(prm, 7, steps, standard(c.amplitude), 2));
  }
}

// From a fresh set-up: compression with shear loads on the curve to
// ev = 0.02, unloads to 0.01 on the bulk modulus (damage grows with the
// shear flow there) and reloads to 0.03, where back on the curve the damage
// heals. The second history word is exp(ev) throughout, 1 before the first
// step, as the host keeps it.
TEST_F(DeviceGranularUnit, LoadsUnloadsOnTheBulkModulusAndHealsOnReloadingAsTheHost) {
  const std::vector<double> prm = parameters(cases[0]);
  constexpr int32_t n = 60;
  auto ev_at = [](int32_t k) {
    return k <= 20 ? 0.001 * k : k <= 30 ? 0.02 - 0.001 * (k - 20) : 0.01 + 0.001 * (k - 30) * 2.0 / 3.0;
  };
  const StrainOf cycle = [&](int32_t, int32_t k, double* e) {
    const double ev = ev_at(k);
    for (int i = 0; i < 3; ++i) e[i] = -ev / 3.0;
    e[3] = 0.2 * k / n;
    e[4] = e[5] = 0.0;
  };
  const Rows device = run_device(prm, 1, n, cycle, 2);
  expect_paths_agree(run_host(prm, 1, n, cycle), device, 1e-9, {"load, unload, reload"});
  auto pressure = [&](int32_t k) {
    const auto& r = device[static_cast<size_t>(k - 1)][0];
    return -(r[0] + r[1] + r[2]) / 3.0;
  };
  for (int32_t k = 1; k <= n; ++k)
    EXPECT_DOUBLE_EQ(device[static_cast<size_t>(k - 1)][0][his + granular::his_volume_ratio], std::exp(ev_at(k)))
        << "step " << k;
  // Loading follows the curve (1e8 at 0.01, 2e9 at 0.1).
  const double envelope = 1e8 + (0.02 - 0.01) / 0.09 * 1.9e9;
  EXPECT_NEAR(pressure(20), envelope, 1e-6 * envelope);
  // Unloading on K from the envelope.
  EXPECT_NEAR(pressure(30), envelope - bulk * 0.01, 1e-6 * envelope);
  EXPECT_GT(device[29][0][his + granular::his_damage], 0.0) << "damage grows while unloaded";
  // Back on the curve past the largest ev: healed, the curve's pressure.
  EXPECT_EQ(device[n - 1][0][his + granular::his_damage], 0.0);
  const double reloaded = 1e8 + (0.03 - 0.01) / 0.09 * 1.9e9;
  EXPECT_NEAR(pressure(n), reloaded, 1e-6 * reloaded);
}

// A loading curve that stays at 0 (record 5): compressed to ev = 0.004 on
// it, the envelope pressure is 0; unloading to 0.0039 with shear flow puts
// the point in tension above its limit. The damage weight (1 - p / P0)^B1
// has no value at P0 = 0: the damage does not grow, the point keeps its
// tension, device and host alike.
TEST_F(DeviceGranularUnit, ALoadingCurveAtZeroGrowsNoDamage) {
  Case c = cases[1];
  c.tension = 4;
  const std::vector<double> prm = parameters(c, 5.0);
  constexpr int32_t n = 20;
  const StrainOf path = [](int32_t, int32_t k, double* e) {
    const double ev = k <= 10 ? 0.0004 * k : 0.004 - 0.00001 * (k - 10);
    for (int i = 0; i < 3; ++i) e[i] = -ev / 3.0;
    e[3] = 0.01 * k / n;
    e[4] = e[5] = 0.0;
  };
  const Rows device = run_device(prm, 1, n, path, 2);
  expect_paths_agree(run_host(prm, 1, n, path), device, 1e-9, {"unloading from a zero envelope"});
  const auto& last = device.back()[0];
  EXPECT_GT(last[his + granular::his_plastic], 0.0) << "the shear flows";
  EXPECT_EQ(last[his + granular::his_damage], 0.0);
  EXPECT_NEAR(-(last[0] + last[1] + last[2]) / 3.0, -bulk * 0.0001, 1e-6 * bulk * 0.0001);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceGranularUnit, SkipsThePointsOfFailedElements) {
  const std::vector<double> prm = parameters(cases[0]);
  const Rows device = run_device(prm, 7, 5, standard(0.02), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
    EXPECT_EQ(row[his + granular::his_volume_ratio], 1.0) << "history untouched";
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

}  // namespace device_granular_unit
