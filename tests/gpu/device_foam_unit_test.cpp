// The crushable foam's device unit (material type 22) against its host
// model: the same total strains and increments go through mat_foam and
// through the unit's driver on an emulated device, one one-point element
// a strain path, and the stresses, histories and failure flags agree
// within 1e-9 of each quantity's largest value on the path (the update has
// no iteration). The crush curve is a tabulated curve of the model's curve
// table on the host and of its device copy on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_curves.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_point.h"
#include "materials/device/foam_unit.h"
#include "materials/device/material_device_units.h"
#include "materials/mat_crushable_foam.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_foam_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;

using Path = device_unit_group::StrainPath;
constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;
constexpr double esize = 0.01;
constexpr int32_t width = foam::history_length;
constexpr double young = 1e8, shear = 0.5 * young, bulk = young / 3.0;  // nu = 0
constexpr double cutoff = 5e5;

struct Case {
  const char* name;
  double damping;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

// clang-format off
const Case cases[] = {
    {"no damage", 0.0, 0, 0, {}},
    {"damping", 0.1, 0, 0, {}},
    {"Johnson-Cook damage, flag 1", 0.1, damage_type_jc, 1, {0.02, 0.05, 0.5, 0, 0, 0, 0, 0, 0}},
    {"strain limits, flag 0", 0.0, damage_type_strain, 0, {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}},
    {"strain limits, flag 2", 0.0, damage_type_strain, 2, {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}},
    {"brittle, flag 1", 0.1, damage_type_brittle, 1, {3e5, 0, 0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

class DeviceFoamUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    // Curve 1, the crush stress over the compaction, stiffening towards
    // full compaction.
    put_curves({0.0, 1.0e6, 0.5, 2.0e6, 0.9, 2.0e7}, {{1, 3}});
    step_clock.step = dt;
  }
  void TearDown() override {
    step_clock.step = 0.0;
    CurveTableTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 100.0;
    prm[slot_youngs_modulus - 1] = young;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[foam::crush_curve - 1] = 1.0;
    prm[foam::tension_cutoff - 1] = cutoff;
    prm[foam::damping - 1] = c.damping;
    prm[slot_damage_type - 1] = c.damage_type;
    prm[slot_erosion_flag - 1] = c.erosion_flag;
    for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
    return prm;
  }

  static void strain_at(const Path& p, int32_t k, double e[6]) {
    device_unit_group::ramp_strain(p, k, steps, 0.3, e);
  }

  // The host model a path at a time; a point that reports a failure leaves
  // the model (its one-point element erodes).
  static Rows run_host(const Case& c) {
    const std::vector<double> prm = parameters(c);
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his(width, 0.0);
      init_mat_foam(his.data());
      bool failed = false;
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain_at(paths[p], k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        if (!failed) {
          int32_t nfail = 0;
          mat_foam(e, de, sig, esize, his.data(), prm.data(), nfail);
          failed = nfail > 0;
        }
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.push_back(failed ? 1.0 : 0.0);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over a group of one-point elements from the given
  // stresses and histories; step(e, de) runs a step.
  struct Group {
    std::vector<double> prm;
    device_unit_group::PointGroup g;
    device_unit_curves::DeviceCurves curves;
    DeviceArray<double> sizes;
    DeviceArray<float> crush;
    MaterialGroupValues v;
    Group(const Case& c, const std::vector<double>& stresses, const std::vector<double>& history)
        : prm(parameters(c)),
          g(prm.data(), stresses, history),
          curves(g.a, 1, 6),
          sizes(stresses.size() / 6, esize),
          crush(stresses.size() / 6, 0.0f),
          v(device_unit_group::one_point_group(stresses.size() / 6, dt)) {
      g.a.mat_parm = prm.data();
      g.a.elem_size = sizes.get();
      g.a.ip_plastic_strain = crush.get();
    }
    void step(const std::vector<double>& e, const std::vector<double>& de) {
      device_unit_group::run_step(g, e, de, [&] { return run_material_foam(g.a, v, nullptr); });
    }
  };

  static Rows run_device(const Case& c, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> history(width * path_count, 0.0);
    Group group(c, std::vector<double>(6 * path_count, 0.0), history);
    std::vector<double> old(6 * path_count, 0.0);
    Rows out(steps);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain_at(paths[p], k + 1, ep); });
      group.step(e, de);
      const std::vector<double> s = group.g.stress.read(), h = group.g.his.read();
      const std::vector<int32_t> f = group.g.elem_fail.read();
      const std::vector<float> crush = group.crush.read();
      for (size_t p = 0; p < path_count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(f[p] > 0 ? 1.0 : 0.0);
        EXPECT_EQ(crush[p], static_cast<float>(h[width * p + 7])) << "crush strain output";
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

constexpr size_t largest_compaction = 6 + 6, crush_strain = 6 + 7, damage = 6 + 8, failed_at = 6 + width;

TEST_F(DeviceFoamUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 2);
    expect_paths_agree(run_host(c), device, 1e-9, path_names(paths));
    // Each damage model damages some path and flag 1 fails one: the
    // comparison covers damaged and failed points.
    double most = 0.0;
    bool failed = false;
    for (const auto& row : device.back()) {
      most = std::max(most, row[damage]);
      failed = failed || row[failed_at] == 1.0;
    }
    if (c.damage_type != 0) {
      EXPECT_GT(most, 0.0) << "no path damages";
    }
    EXPECT_EQ(failed, c.erosion_flag == 1);
  }
}

TEST_F(DeviceFoamUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// Paths 2 and 3: hydrostatic tension and compression.
TEST_F(DeviceFoamUnit, CrushCapsEveryPrincipalStressAndTheCompactionNeverFalls) {
  const Rows d = run_device(cases[0], 2);
  double last = 0.0;
  for (const auto& step : d) {
    const auto& row = step[3];
    EXPECT_GE(row[largest_compaction], last);
    last = row[largest_compaction];
    // Hydrostatic: the three principal stresses are the normal ones.
    double crush = 0.0;
    const double x = row[largest_compaction];
    crush = x <= 0.5 ? 1e6 + x / 0.5 * 1e6 : 2e6 + (x - 0.5) / 0.4 * 18e6;
    for (int i = 0; i < 3; ++i) EXPECT_GE(row[i], -crush * (1.0 + 1e-12));
  }
  EXPECT_GT(last, 0.5) << "the path compacts past the curve's kink";
  const auto& end = d.back()[3];
  const double crush = 2e6 + (end[largest_compaction] - 0.5) / 0.4 * 18e6;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(end[i], -crush, 1e-9 * crush) << "at the crush stress";
  // The cyclic path unloads: its largest compaction stays where it was.
  for (size_t k = steps / 2; k < steps; ++k) EXPECT_GE(d[k][6][largest_compaction], d[k - 1][6][largest_compaction]);
  // Tension stops at the cut-off.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.back()[2][i], cutoff);
}

// A principal stress exactly at the crush stress adds no crush strain; a
// step beyond it does. The strain is a power of two and the stress starts
// on the curve's first value: the trial stress is exactly 1e6.
TEST_F(DeviceFoamUnit, AStressExactlyAtTheCrushStressAddsNoCrushStrain) {
  kernel_test::use_kernel_device();
  const std::vector<double> start = {-1e6, 0, 0, 0, 0, 0, -1e6, 0, 0, 0, 0, 0};
  Group group(cases[0], start, std::vector<double>(2 * width, 0.0));
  // No strain at all in the first point, a compressive step in the second.
  group.step(std::vector<double>(12, 0.0), {0, 0, 0, 0, 0, 0, -1e-3, 0, 0, 0, 0, 0});
  const std::vector<double> h = group.g.his.read(), s = group.g.stress.read();
  EXPECT_EQ(h[7], 0.0);
  EXPECT_EQ(s[0], -1e6);
  EXPECT_GT(h[width + 7], 0.0);
}

// The damping stress is the host's: a strain step of one rate over a
// point gives factor x rho c x esize x rate in each component, kept as
// history 0 to 5; a step of 1e-20 or less gives none.
TEST_F(DeviceFoamUnit, TheDampingStressIsTheHostsAndNoneAtATinyStep) {
  kernel_test::use_kernel_device();
  const std::vector<double> de = {1e-9, 0, 0, 2e-9, 0, 0};
  for (const double step : {dt, 1e-20}) {
    SCOPED_TRACE(step);
    Group group(cases[1], std::vector<double>(6, 0.0), std::vector<double>(width, 0.0));
    group.v.time_step = step;
    group.step(de, de);
    step_clock.step = step;
    std::vector<double> sig(6, 0.0), his(width, 0.0);
    int32_t nfail = 0;
    mat_foam(de.data(), de.data(), sig.data(), esize, his.data(), group.prm.data(), nfail);
    const std::vector<double> h = group.g.his.read();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(h[k], his[k]) << k;
    const double rho = 100.0 / std::exp(1e-9);
    const double eta = 0.1 * rho * std::sqrt((4.0 * shear / 3.0 + bulk) / rho) * esize;
    EXPECT_DOUBLE_EQ(h[0], step > 1e-20 ? eta * 1e-9 / step : 0.0);
    EXPECT_DOUBLE_EQ(h[3], step > 1e-20 ? eta * 2e-9 / step : 0.0);
  }
}

// A failed point (erosion flag 0) drops its largest principal stress and
// keeps the two smaller ones.
TEST_F(DeviceFoamUnit, AFailedPointKeepsItsTwoSmallerPrincipalStresses) {
  kernel_test::use_kernel_device();
  const Case& c = cases[3];
  std::vector<double> his(width, 0.0);
  his[8] = 1.0;  // damaged through
  const std::vector<double> start = {3e5, -2e5, -4e5, 0, 0, 0};
  Group group(c, start, his);
  group.step(std::vector<double>(6, 0.0), std::vector<double>(6, 0.0));
  const std::vector<double> s = group.g.stress.read();
  EXPECT_EQ(s[0], 0.0);
  EXPECT_NEAR(s[1], -2e5, 1e-9 * 4e5);
  EXPECT_NEAR(s[2], -4e5, 1e-9 * 4e5);
  EXPECT_EQ(group.g.elem_fail.read()[0], 0) << "flag 0 fails no element";
}

// A crush curve the device cannot look up (a function, or one a field
// drives) keeps the material on the host.
TEST_F(DeviceFoamUnit, ACrushCurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  const std::vector<double> prm = parameters(cases[0]);
  EXPECT_TRUE(device_unit_takes_material(material_type_foam, prm.data()));
  lc_int(1, lc_kind) = kind_run_time;
  EXPECT_FALSE(device_unit_takes_material(material_type_foam, prm.data()));
  lc_int(1, lc_kind) = kind_tabulated;
}

}  // namespace device_foam_unit
