// The Holmquist-Johnson-Cook concrete's device unit (material type 21)
// against its host model: the same total strains, increments and steps go
// through mat_hjc_concrete and through the unit's driver on an emulated
// device, one one-point element a strain path, from the host set-up's
// parameters, and the stresses, histories, failure flags and bulk stiffness
// agree within 1e-9 of each quantity's largest value on the path (the
// update has no iteration). The pressure curve is a tabulated curve of the
// model's curve table on the host and of its device copy on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_curves.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/hjc_concrete_unit.h"
#include "materials/mat_hjc_concrete.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_hjc_concrete_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using device_unit_group::Rows;  // [step][path][value]
using device_unit_group::StrainOf;  // strain(p, k, e): path p's total strain after step k (1 to n)

constexpr int32_t width = hjc::history_length;
constexpr int32_t path_count = 7;
constexpr double shear = 14.86e9, pc = 16e6, uc = 0.001, pl = 800e6, ul = 0.1;
constexpr double ke = pc / uc;

// Curve 1: the compaction limit over the volumetric strain, above the
// linear limit between crushing and locking.
// clang-format off
const std::vector<double> curve_pairs = {
    0.0, 16e6,   0.01, 60e6,   0.1, 900e6,
};
// clang-format on

struct Case {
  const char* name;
  double c;        // rate coefficient
  double sfmax;    // largest normalized strength
  int32_t erode;   // 0, 1 (fails the element), 2 (tensile damage apart)
  double curve;    // pressure curve record (0 none)
  double amplitude;
  int32_t steps;
  double dt;
};
// One row a reason: the plain model; the rate factor; a low strength cap;
// failing at full damage; the tensile damage kept apart; the compaction
// limit from a curve; compressed into the fully compacted range.
const Case cases[] = {
    {"plain", 0.0, 7.0, 0, 0, 0.02, 40, 1e-7},
    {"rate factor", 0.007, 7.0, 0, 0, 0.02, 40, 1e-7},
    {"strength cap", 0.0, 1.2, 0, 0, 0.02, 40, 1e-7},
    {"eroding", 0.0, 7.0, 1, 0, 0.04, 40, 1e-7},
    {"tensile damage apart", 0.0, 7.0, 2, 0, 0.02, 40, 1e-7},
    {"compaction curve", 0.0, 7.0, 0, 1, 0.02, 40, 1e-7},
    {"fully compacted", 0.0, 7.0, 0, 0, 0.06, 40, 1e-7},
};

class DeviceHjcConcreteUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    put_curves(curve_pairs, {{1, 3}});
  }
  void TearDown() override {
    step_clock.step = 0.0;
    CurveTableTest::TearDown();
  }

  // The completed parameter block of a case.
  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 2440.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[hjc::a - 1] = 0.79;
    prm[hjc::b - 1] = 1.6;
    prm[hjc::n - 1] = 0.61;
    prm[hjc::c - 1] = c.c;
    prm[hjc::fc - 1] = 48e6;
    prm[hjc::t - 1] = 4e6;
    prm[hjc::eps0 - 1] = 1.0;
    prm[hjc::efmin - 1] = 0.01;
    prm[hjc::sfmax - 1] = c.sfmax;
    prm[hjc::pc - 1] = pc;
    prm[hjc::uc - 1] = uc;
    prm[hjc::pl - 1] = pl;
    prm[hjc::ul - 1] = ul;
    prm[hjc::d1 - 1] = 0.04;
    prm[hjc::d2 - 1] = 1.0;
    prm[hjc::k1 - 1] = 85e9;
    prm[hjc::k2 - 1] = -171e9;
    prm[hjc::k3 - 1] = 208e9;
    prm[hjc::erode - 1] = c.erode;
    prm[hjc::curve - 1] = c.curve;
    init_mat_hjc_concrete(prm.data());
    return prm;
  }

  static StrainOf standard(const Case& c) {
    return [c](int32_t p, int32_t k, double* e) {
      device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, c.steps, c.amplitude, e);
    };
  }

  // A row: stress 6, history 5, failed, bulk stiffness.
  static Rows run_host(const Case& c, int32_t paths, const StrainOf& strain) {
    const std::vector<double> prm = parameters(c);
    step_clock.step = c.dt;
    int32_t fail = 0;
    double k2 = 0.0;
    Rows out = device_unit_group::run_host_paths(
        paths, c.steps, width, strain,
        [&] {
          fail = 0;
          return std::vector<double>(width, 0.0);
        },
        [&](const double* e, const double* de, double* sig, double* his) {
          k2 = 0.0;
          if (fail == 0) mat_hjc_concrete(e, de, sig, fail, his, prm.data(), k2);
        },
        [&](std::vector<double>& row) {
          row.push_back(fail != 0 ? 1.0 : 0.0);
          row.push_back(k2);
        });
    step_clock.step = 0.0;
    return out;
  }

  static Rows run_device(const Case& c, int32_t paths, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const std::vector<double> prm = parameters(c);
    const uint64_t n = static_cast<uint64_t>(paths);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0),
                                    std::vector<double>(width * n, 0.0));
    std::vector<int32_t> was_failed = device_unit_group::fail_elements(g, n, failed);
    const device_unit_curves::DeviceCurves curves(g.a, 1, curve_pairs.size());
    DeviceArray<float> plastic(n, 0.0f), damage(n, 0.0f);
    g.a.ip_plastic_strain = plastic.get();
    g.a.ip_damage = damage.get();
    MaterialGroupValues v = device_unit_group::one_point_group(n, c.dt);
    v.damage_output = 1;
    return device_unit_group::run_device_steps(
        g, n, c.steps, width, strain,
        [&](int32_t, const std::vector<double>&) {
          // The element bound starts at 0 each step, as the host's.
          device_unit_group::upload(g.stiffness, std::vector<double>(6 * n, 0.0));
          return run_material_hjc_concrete(g.a, v, nullptr);
        },
        [&](const std::vector<double>& h, auto& rows) {
          const std::vector<double> st = g.stiffness.read();
          const std::vector<int32_t> f = g.elem_fail.read();
          for (uint64_t p = 0; p < n; ++p) {
            rows[p].push_back(f[p] > 0 ? 1.0 : 0.0);
            // A failed element's bound is no longer formed (the host calls no model).
            rows[p].push_back(was_failed[p] != 0 ? 0.0 : st[6 * p + 1]);
          }
          device_unit_group::expect_output(plastic, h, width, hjc::his_plastic, was_failed, "plastic-strain output");
          device_unit_group::expect_output(damage, h, width, hjc::his_damage, was_failed, "damage output");
          for (uint64_t p = 0; p < n; ++p) was_failed[p] = f[p] > 0 ? 1 : 0;
        });
  }
};

constexpr size_t his = 6, failed_at = 6 + width, bulk_at = 7 + width;

double pressure_of(const std::vector<double>& row) { return -(row[0] + row[1] + row[2]) / 3.0; }

TEST_F(DeviceHjcConcreteUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, path_count, standard(c), 2);
    expect_paths_agree(run_host(c, path_count, standard(c)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers flow, damage and compaction.
    double ep = 0.0, damage = 0.0, compaction = 0.0, tensile = 0.0;
    bool failed = false;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + hjc::his_plastic]);
        damage = std::max(damage, row[his + hjc::his_damage]);
        compaction = std::max(compaction, row[his + hjc::his_plastic_volume]);
        tensile = std::max(tensile, row[his + hjc::his_tensile_damage]);
        failed = failed || row[failed_at] == 1.0;
      }
    EXPECT_GT(ep, 0.0) << "no path flows";
    EXPECT_GT(damage, 0.0) << "no path damages";
    EXPECT_GT(compaction, 0.0) << "no path compacts";
    EXPECT_EQ(failed, c.erode == 1) << "only erode 1 fails an element";
    EXPECT_EQ(tensile > 0.0, c.erode == 2) << "only erode 2 keeps the tensile damage apart";
    if (std::string(c.name) == "fully compacted") {
      EXPECT_GE(compaction, ul) << "the hydrostatic path reaches the compacted range";
    }
  }
}

TEST_F(DeviceHjcConcreteUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, path_count, standard(c), 1), run_device(c, path_count, standard(c), 2));
  }
}

// Hydrostatic compression: elastic on Ke up to crushing, then on the
// compaction limit; unloaded on the unloading modulus Ku of the reached
// compaction; reloaded back to the limit, device and host alike.
TEST_F(DeviceHjcConcreteUnit, LoadsUnloadsAndReloadsThroughCompactionAsTheHost) {
  Case c = cases[0];
  c.steps = 60;
  // mu after step k: up to 0.019 (k = 20), back to 0.017 (k = 30), up to 0.026.
  auto mu_at = [](int32_t k) {
    return k <= 20 ? 0.00095 * k : k <= 30 ? 0.019 - 0.0002 * (k - 20) : 0.017 + 0.0003 * (k - 30);
  };
  const StrainOf cycle = [&](int32_t, int32_t k, double* e) {
    const double ev = std::log(1.0 - mu_at(k));
    for (int i = 0; i < 3; ++i) e[i] = ev / 3.0;
    e[3] = e[4] = e[5] = 0.0;
  };
  const Rows device = run_device(c, 1, cycle, 2);
  expect_paths_agree(run_host(c, 1, cycle), device, 1e-9, {"load, unload, reload"});
  auto row = [&](int32_t k) { return device[static_cast<size_t>(k - 1)][0]; };
  auto mu = [&](int32_t k) { return row(k)[his + hjc::his_volumetric]; };
  auto limit = [](double mup) {
    const double r = std::max(0.0, mup / ul);
    return (1.0 - r) * pc + r * pl;
  };
  // Elastic range: p = Ke mu, bulk stiffness Ke.
  EXPECT_NEAR(mu(1), 0.00095, 1e-7) << "single-precision exponential";
  EXPECT_NEAR(pressure_of(row(1)), ke * mu(1), 1e-9 * ke * mu(1));
  EXPECT_EQ(row(1)[his + hjc::his_plastic_volume], 0.0);
  EXPECT_DOUBLE_EQ(row(1)[bulk_at], ke);
  // Loaded past crushing: on the limit of the compaction reached before the step.
  const double mup = row(20)[his + hjc::his_plastic_volume];
  ASSERT_GT(mup, 0.0);
  EXPECT_NEAR(pressure_of(row(20)), limit(row(19)[his + hjc::his_plastic_volume]), 1e-9 * pl);
  // Unloaded: the compaction stays; the pressure follows Ku of that compaction.
  const double r = mup / ul, ku = ke * (1.0 - r) + 85e9 * r;
  EXPECT_EQ(row(30)[his + hjc::his_plastic_volume], mup);
  EXPECT_NEAR(pressure_of(row(30)), ku * (mu(30) - mup), 1e-9 * pl);
  EXPECT_GT(pressure_of(row(30)), 0.0) << "unloaded in compression";
  EXPECT_LT(pressure_of(row(30)), pressure_of(row(20)));
  EXPECT_DOUBLE_EQ(row(30)[bulk_at], ku);
  // Reloaded past the earlier largest strain: back on the limit, compacting further.
  EXPECT_GT(row(60)[his + hjc::his_plastic_volume], mup);
  EXPECT_NEAR(pressure_of(row(60)), limit(row(59)[his + hjc::his_plastic_volume]), 1e-9 * pl);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceHjcConcreteUnit, SkipsThePointsOfFailedElements) {
  const Case& c = cases[0];
  Case shorter = c;
  shorter.steps = 5;
  const Rows device = run_device(shorter, path_count, standard(c), 2, {1, 3});
  for (const size_t p : {size_t{1}, size_t{3}}) {
    const auto& last = device.back()[p];
    for (size_t i = 0; i < 6 + width; ++i) EXPECT_EQ(last[i], 0.0) << "value " << i;
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

}  // namespace device_hjc_concrete_unit
