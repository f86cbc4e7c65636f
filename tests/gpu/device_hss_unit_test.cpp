// The HSS metal's device unit (material type 50) against its host model:
// the same total strains and increments go through mat_hss and through
// the unit's driver on an emulated device, one one-point element a strain
// path, and the stresses, histories, failure flags and the element's
// viscous term and filter factor agree within 1e-9 of each quantity's
// largest value on the path (1e-3 with the Hosford return, whose passes
// round-off may end a pass apart). Young's modulus over the temperature and
// the viscous stress over the rate are tabulated curves of the model's
// curve table on the host and of its device copy on the device.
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
#include "materials/device/hss_unit.h"
#include "materials/device/material_device_units.h"
#include "materials/mat_hss.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_hss_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;

using Path = device_unit_group::StrainPath;
constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;
constexpr int32_t width = hss::history_length;
constexpr double young = 2.0e11, nu = 0.3, yield0 = 4.0e8;

struct Case {
  const char* name;
  double hosford;
  double c, cdec;     // viscous coefficient, filter decay time
  bool curves;        // E over the temperature, the viscous stress over the rate
  double eps0_soft;   // softening onset (0: none)
  int32_t damage_type, erosion_flag;
  double damage[9];
};

// clang-format off
const Case cases[] = {
    {"von Mises", 0, 0, 0, false, 0, 0, 0, {}},
    {"Hosford 2", 2, 0, 0, false, 0, 0, 0, {}},
    {"Hosford 7 (8)", 7, 0, 0, false, 0, 0, 0, {}},
    {"von Mises, viscous, filtered", 0, 2e3, 1e-5, false, 0, 0, 0, {}},
    {"Hosford 7, curves, softening", 7, 0, 1e-5, true, 0.01, 0, 0, {}},
    {"JC damage, flag 1", 0, 2e3, 1e-5, false, 0, damage_type_jc, 1, {0.02, 0.05, 0.5, 0, 0, 0, 0, 0, 0}},
    {"strain limits, flag 0", 2, 0, 0, false, 0, damage_type_strain, 0, {0.01, 0.02, 0, 0, 0, 0, 0, 0, 0}},
    {"strain limits, flag 2", 0, 0, 0, false, 0, damage_type_strain, 2, {0.01, 0.02, 0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

bool iterates(const Case& c) { return hss::hosford_exponent(c.hosford) != 0; }

using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

class DeviceHssUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    // Curve 1: E over the temperature; curve 2: the viscous stress over
    // the equivalent strain rate.
    put_curves({0.0, 2.1e11, 1000.0, 1.8e11, 0.0, 0.0, 1e3, 2e6, 1e5, 3e7}, {{1, 2}, {3, 5}});
    step_clock.step = dt;
  }
  void TearDown() override {
    step_clock.step = 0.0;
    CurveTableTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 7850.0;
    prm[slot_youngs_modulus - 1] = young;
    prm[slot_poissons_ratio - 1] = nu;
    prm[slot_heat_capacity - 1] = 450.0;
    prm[slot_work_conversion - 1] = 0.9;
    prm[hss::a - 1] = yield0;
    prm[hss::b - 1] = 6.0e8;
    prm[hss::n - 1] = 0.4;
    prm[hss::c - 1] = c.c;
    prm[hss::cdec - 1] = c.cdec;
    prm[hss::triax - 1] = 0.1;
    prm[hss::hosford - 1] = c.hosford;
    prm[hss::edot_soft - 1] = 1e3;
    prm[hss::eps0_soft - 1] = c.eps0_soft;
    prm[hss::c_soft - 1] = 20.0;
    prm[hss::eta_soft - 1] = 0.5;
    prm[hss::damage_heating - 1] = 100.0;
    if (c.curves) {
      prm[hss::e_curve - 1] = 1.0;
      prm[hss::viscous_curve - 1] = 2.0;
    }
    prm[slot_damage_type - 1] = c.damage_type;
    prm[slot_erosion_flag - 1] = c.erosion_flag;
    for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
    return prm;
  }

  static std::vector<double> start_history(std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    his[1] = 293.0;
    init_mat_hss(prm.data(), his.data(), 1e-9);
    return his;
  }

  static void strain_at(const Path& p, int32_t k, double e[6]) {
    device_unit_group::ramp_strain(p, k, steps, 0.08, e);
  }

  // The host model a path at a time; a point that reports a failure leaves
  // the model (its one-point element erodes). A row: stress, history,
  // failed, viscous term, filter factor.
  static Rows run_host(const Case& c) {
    std::vector<double> prm = parameters(c);
    const std::vector<double> start = start_history(prm);
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = start;
      bool failed = false;
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain_at(paths[p], k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        double k3 = 0.0, k4 = 0.0;
        if (!failed) {
          int32_t nfail = 0;
          mat_hss(e, de, sig, his.data(), prm.data(), k4, k3, nfail, 1, 1);
          failed = nfail > 0;
        }
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.insert(row.end(), {failed ? 1.0 : 0.0, k3, k4});
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  struct Group {
    std::vector<double> prm;
    device_unit_group::PointGroup g;
    device_unit_curves::DeviceCurves curves;
    DeviceArray<double> work_c;
    DeviceArray<float> plastic;
    MaterialGroupValues v;
    Group(std::vector<double> parameters_, const std::vector<double>& stresses, const std::vector<double>& history)
        : prm(std::move(parameters_)),
          g(prm.data(), stresses, history),
          curves(g.a, 2, 10),
          work_c(stresses.size() / 6, 0.0),
          plastic(stresses.size() / 6, 0.0f),
          v(device_unit_group::one_point_group(stresses.size() / 6, dt)) {
      g.a.mat_parm = prm.data();
      g.a.ip_work_c = work_c.get();
      g.a.ip_plastic_strain = plastic.get();
    }
    void step(const std::vector<double>& e, const std::vector<double>& de) {
      device_unit_group::run_step(g, e, de, [&] { return run_material_hss(g.a, v, nullptr); });
    }
  };

  static Rows run_device(const Case& c, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> prm = parameters(c);
    const std::vector<double> start = start_history(prm);
    std::vector<double> history;
    for (int32_t p = 0; p < path_count; ++p) history.insert(history.end(), start.begin(), start.end());
    Group group(prm, std::vector<double>(6 * path_count, 0.0), history);
    std::vector<double> old(6 * path_count, 0.0);
    Rows out(steps);
    std::vector<int32_t> failed_before(path_count, 0);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain_at(paths[p], k + 1, ep); });
      failed_before = group.g.elem_fail.read();
      group.step(e, de);
      const std::vector<double> s = group.g.stress.read(), h = group.g.his.read(), st = group.g.stiffness.read();
      const std::vector<int32_t> f = group.g.elem_fail.read();
      const std::vector<float> ep = group.plastic.read();
      for (size_t p = 0; p < path_count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        // The words of an element failed before the step stay as they
        // were: the host's point, out of the model, gives 0.
        const bool gone = failed_before[p] > 0;
        row.insert(row.end(), {f[p] > 0 ? 1.0 : 0.0, gone ? 0.0 : st[6 * p + 2], gone ? 0.0 : st[6 * p + 3]});
        EXPECT_EQ(ep[p], static_cast<float>(h[width * p])) << "plastic-strain output";
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

constexpr size_t ep = 6, damage = 6 + 4, failed_at = 6 + width;

TEST_F(DeviceHssUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 2);
    expect_paths_agree(run_host(c), device, iterates(c) ? 1e-3 : 1e-9, path_names(paths));
    bool flowed = false, failed = false;
    double most = 0.0;
    for (const auto& row : device.back()) {
      flowed = flowed || row[ep] > 0.0;
      failed = failed || row[failed_at] == 1.0;
      most = std::max(most, row[damage]);
    }
    EXPECT_TRUE(flowed);
    if (c.damage_type != 0) {
      EXPECT_GE(most, 1.0) << "some path damages through";
    }
    EXPECT_EQ(failed, c.erosion_flag == 1 && c.damage_type != 0);
  }
}

TEST_F(DeviceHssUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// The Hosford surface of exponent 2 is the von Mises one: the same paths
// give the same stresses (within 1e-4 of the yield stress) and plastic
// strains (within the return's tolerance).
TEST_F(DeviceHssUnit, HosfordTwoIsVonMises) {
  const Rows mises = run_device(cases[0], 2), hosford = run_device(cases[1], 2);
  for (size_t k = 0; k < steps; ++k)
    for (size_t p = 0; p < path_count; ++p) {
      SCOPED_TRACE(paths[p].name);
      for (size_t i = 0; i < 6; ++i) ASSERT_NEAR(hosford[k][p][i], mises[k][p][i], 1e-4 * yield0) << k;
      ASSERT_NEAR(hosford[k][p][ep], mises[k][p][ep], 1e-4 * std::max(1e-3, mises[k][p][ep])) << k;
    }
  EXPECT_GT(mises.back()[4][ep], 0.01) << "the shear path flows";
}

// A deviator whose equivalent lies above the yield stress by at most the
// check's tolerance (1.00001) stays elastic; one beyond it flows. The
// strain is deviatoric only (no pressure) and the triaxiality term off:
// 2 G e with e = (1, -1, 0) x, equivalent sqrt(3) x 2 G x.
TEST_F(DeviceHssUnit, AnEquivalentWithinTheToleranceAboveYieldStaysElastic) {
  kernel_test::use_kernel_device();
  std::vector<double> prm = parameters(cases[0]);
  prm[hss::triax - 1] = 0.0;  // the yield stress is A
  const std::vector<double> start = start_history(prm);
  const double g = young / (2.0 * (1.0 + nu));
  const double factors[] = {1.000001, 1.000009, 1.00002};
  std::vector<double> history, strain(18, 0.0);
  for (int k = 0; k < 3; ++k) {
    history.insert(history.end(), start.begin(), start.end());
    const double x = factors[k] * yield0 / (std::sqrt(3.0) * 2.0 * g);
    strain[6 * k] = x;
    strain[6 * k + 1] = -x;
  }
  Group group(prm, std::vector<double>(18, 0.0), history);
  group.step(strain, strain);
  const std::vector<double> h = group.g.his.read();
  EXPECT_EQ(h[0], 0.0);
  EXPECT_EQ(h[width], 0.0);
  EXPECT_GT(h[2 * width], 0.0);
}

// A point damaged through under erosion flag 0 carries no deviator and
// no tension and keeps a compressive pressure; the points of an eroded
// element are left as they were.
TEST_F(DeviceHssUnit, AFailedPointKeepsOnlyCompressionAndErodedPointsAreUntouched) {
  kernel_test::use_kernel_device();
  std::vector<double> prm = parameters(cases[6]);
  std::vector<double> start = start_history(prm);
  start[4] = 1.0;  // damaged through
  std::vector<double> history;
  for (int k = 0; k < 3; ++k) history.insert(history.end(), start.begin(), start.end());
  const std::vector<double> before = {1e8, 2e8, 3e8, 4e7, 5e7, 6e7, 1e8, 2e8, 3e8, 4e7, 5e7, 6e7,
                                      1e8, 2e8, 3e8, 4e7, 5e7, 6e7};
  Group group(prm, before, history);
  const std::vector<int32_t> eroded = {0, 0, 1};
  check_cuda(cudaMemcpy(group.g.elem_fail.get(), eroded.data(), 3 * sizeof(int32_t), cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  const double e = 1e-3;
  group.step({e, e, e, 0.002, 0, 0, -e, -e, -e, 0.002, 0, 0, e, e, e, 0, 0, 0}, std::vector<double>(18, 0.0));
  const std::vector<double> s = group.g.stress.read();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], 0.0) << "no tension, " << i;
  const double k = young / (3.0 * (1.0 - 2.0 * nu));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[6 + i], -3.0 * k * e, 1e-12 * k) << "compression kept, " << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(s[6 + i], 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[12 + i], before[12 + i]) << "eroded point untouched, " << i;
  EXPECT_EQ(group.g.his.read()[2 * width + 1], start[1]);
}

// A curve the device cannot look up (a function, or one a field drives)
// keeps the material on the host.
TEST_F(DeviceHssUnit, ACurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  const std::vector<double> prm = parameters(cases[4]);
  EXPECT_TRUE(device_unit_takes_material(material_type_hss, prm.data()));
  for (const int32_t record : {1, 2}) {
    SCOPED_TRACE(record);
    lc_int(record, lc_kind) = kind_run_time;
    EXPECT_FALSE(device_unit_takes_material(material_type_hss, prm.data()));
    lc_int(record, lc_kind) = kind_tabulated;
  }
}

}  // namespace device_hss_unit
