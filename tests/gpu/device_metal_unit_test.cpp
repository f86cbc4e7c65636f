// The metal device unit (material type 3) against its host model: the same
// total strains and increments go through mat_metal and through the unit's
// driver on an emulated device, one one-point element a strain path, and
// the stresses, histories and failure flags agree within 1e-9 of each
// quantity's largest value on the path without an iteration (von Mises
// without a rate factor), 1e-3 with one (the Tresca returns, the rate
// searches: round-off may end them a pass apart). The hardening curve and
// the heat expansion curve are tabulated curves of the model's curve table
// on the host and of its device copy on the device; the mixed hardening
// finds its abscissa through the curve's inverse on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_curves.h"
#include "device_unit_group.h"
#include "gpu/kernels/material_curve.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_point.h"
#include "materials/device/material_device_units.h"
#include "materials/device/metal_unit.h"
#include "materials/mat_metal.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "platform/device_emulation.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_metal_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;

// Seven strain paths, one element each.
using Path = device_unit_group::StrainPath;
constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;
constexpr int32_t width = metal::history_length;

struct Case {
  const char* name;
  int32_t tresca;
  double xi, c;
  double amplitude;
  // Heating and softening: heat capacity, thermal exponent, start
  // temperature; with a heat expansion curve.
  double heat_capacity, m, temperature;
  bool expansion_curve;
  // Damage softening (s0, s1, dilatation) and the plastic-strain limit.
  double s0, s1, dilatation, strain_limit;
  int32_t damage_type, erosion_flag;
  double damage[9];
  bool turned_axes;  // material axes turned about z (history 15 to 23)
};

constexpr double none = 1e20;

// clang-format off
const Case cases[] = {
    // {von Mises, Tresca} x kinematic share {0, 0.5} x rate coefficient {0, 0.05}.
    {"von Mises", 0, 0.0, 0.0, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"von Mises, rate", 0, 0.0, 0.05, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"von Mises, mixed", 0, 0.5, 0.0, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"von Mises, mixed, rate", 0, 0.5, 0.05, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"Tresca", 1, 0.0, 0.0, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"Tresca, rate", 1, 0.0, 0.05, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"Tresca, mixed", 1, 0.5, 0.0, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"Tresca, mixed, rate", 1, 0.5, 0.05, 0.03, 0, 0, 293, false, none, 0, 0, none, 0, 0, {}, false},
    {"heated", 0, 0.0, 0.05, 0.03, 450, 1.0, 700, true, none, 0, 0, none, 0, 0, {}, false},
    {"Tresca, mixed, heated", 1, 0.5, 0.0, 0.03, 450, 1.0, 700, true, none, 0, 0, none, 0, 0, {}, false},
    {"damage softening", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, 0.2, 0.5, 0.01, none, damage_type_jc, 2, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}, false},
    {"plastic-strain limit", 0, 0.0, 0.0, 0.06, 0, 0, 293, false, none, 0, 0, 0.02, 0, 1, {}, false},
    {"JC damage, flag 0", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_jc, 0, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}, false},
    {"JC damage, flag 1", 0, 0.0, 0.05, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_jc, 1, {0.02, 0.05, 1.5, 0.01, 0, 1.0, 0, 0, 0}, false},
    {"JC damage, flag 2", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_jc, 2, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}, false},
    {"JC damage, D1 < 0", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_jc, 1, {-0.09, 0.25, 0.5, 0, 0, 0, 0, 0, 0}, false},
    {"Cockcroft-Latham", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_cl, 1, {1.0e7, 0, 0, 0, 0, 0, 0.5, 0, 0}, false},
    {"isotropic work", 1, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_kes_iso, 1, {1.0, 1.0, 2.0e7, 0, 0, 0, 0, 0, 0}, false},
    {"strain limits, flag 0", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_strain, 0, {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}, false},
    {"strain limits, flag 1", 0, 0.5, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_strain, 1, {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}, false},
    {"compressive-strain work", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_kes, 1, {1.0e7, 2.0, 0.0, 0, 0, 0, 0, 0, 0}, false},
    {"pressure-dependent strain", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_mtsb, 1, {0.04, 1e-11, 0, 0, 0, 0, 0, 0, 0}, false},
    {"brittle", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_brittle, 1, {6.0e8, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"anisotropic work, turned axes", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_cl_anisotropic, 1, {1.0e7, 2.0e7, 3.0e7, 0.5, 0, 0, 0, 0, 0}, true},
    {"work at 0, 45, 90, turned axes", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_cl_0_45_90, 1, {1.0e7, 1.5e7, 2.0e7, 0, 0, 0, 0, 0, 0}, true},
    {"work at 0, 45, 90, flag 2", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_cl_0_45_90, 2, {1.0e7, 1.5e7, 2.0e7, 0, 0, 0, 0, 0, 0}, true},
    {"shear band", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_shear_band, 1, {20.0, 1.0, 1.0, 0, 1.0e-4, 1.0, 0, 0, 0}, false},
    {"Hosford-Coulomb", 0, 0.0, 0.0, 0.08, 0, 0, 293, false, none, 0, 0, none, damage_type_hosford_coulomb, 1, {1.5, 0.1, 0.05, 0.1, 0, 0, 0, 0, 0}, false},
};
// clang-format on

// Whether a case's results come out of an iteration.
bool iterates(const Case& c) { return c.tresca != 0 || c.c != 0.0; }

// A row a step and path: stress 6, history 26, failed.
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

class DeviceMetalUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    // Curve 1, hardening: a kink at 5 %, softening beyond 60 % (the flow
    // stress floored at 0 far out). Curve 2, the heat expansion
    // coefficient's integral over the temperature.
    put_curves({0.0, 3.0e8, 0.05, 4.5e8, 0.6, 6.0e8, 2.0, 1.0e8, 0.0, 0.0, 2000.0, 2.4e-2}, {{1, 4}, {5, 6}});
    step_clock.step = dt;
  }
  void TearDown() override {
    step_clock.step = 0.0;
    CurveTableTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    const double e = 2.0e11, nu = 0.3;
    prm[slot_density - 1] = 7850.0;
    prm[slot_youngs_modulus - 1] = e;
    prm[slot_poissons_ratio - 1] = nu;
    prm[slot_shear_modulus - 1] = e / (2.0 * (1.0 + nu));
    prm[slot_elastic_shear_modulus - 1] = e / (2.0 * (1.0 + nu));
    prm[slot_bulk_modulus - 1] = e / (3.0 * (1.0 - 2.0 * nu));
    prm[metal::curve - 1] = 1.0;
    prm[metal::xi - 1] = c.xi;
    prm[metal::tresca - 1] = c.tresca;
    prm[metal::c - 1] = c.c;
    prm[metal::eps0 - 1] = 1.0;
    prm[metal::m - 1] = c.m;
    prm[metal::t0 - 1] = 293.0;
    prm[metal::tm - 1] = 1800.0;
    prm[metal::s0 - 1] = c.s0;
    prm[metal::s1 - 1] = c.s1;
    prm[metal::limit - 1] = 0.1;
    prm[metal::strain_limit - 1] = c.strain_limit;
    prm[metal::dilatation - 1] = c.dilatation;
    prm[slot_heat_capacity - 1] = c.heat_capacity;
    prm[slot_work_conversion - 1] = 0.9;
    prm[slot_reference_temperature - 1] = 293.0;
    prm[slot_heat_expansion_curve - 1] = c.expansion_curve ? 2.0 : 0.0;
    prm[slot_damage_type - 1] = c.damage_type;
    prm[slot_erosion_flag - 1] = c.erosion_flag;
    for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
    return prm;
  }

  // The set-up's state of a point: the history with its temperature and
  // axes (turned 30 degrees about z, or none: the set-up's global ones).
  static std::vector<double> start_history(const Case& c, const std::vector<double>& prm, double sig[6]) {
    std::vector<double> his(width, 0.0);
    his[metal::his_temperature] = c.temperature;
    if (c.turned_axes) {
      const double a = 0.5235987755982988, q[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
      std::copy(q, q + 9, his.begin() + metal::his_axes);
    }
    init_mat_metal(prm.data(), sig, his.data(), nullptr, 1, 0);
    return his;
  }

  static void strain_at(const Case& c, const Path& p, int32_t k, double e[6]) {
    device_unit_group::ramp_strain(p, k, steps, c.amplitude, e);
  }

  // The host model a path at a time; a point that reports a failure leaves
  // the model (its one-point element erodes).
  static Rows run_host(const Case& c) {
    const std::vector<double> prm = parameters(c);
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = start_history(c, prm, sig);
      bool failed = false;
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain_at(c, paths[p], k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        for (int i = 0; i < 6; ++i) old[i] = e[i];
        if (!failed) {
          int32_t nfail = 0;
          mat_metal(e, de, sig, nfail, his.data(), prm.data(), nullptr, 0.0, 1, 1);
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

  // The unit's driver over one group of seven one-point elements, a path
  // each, from the host set-up's state.
  static Rows run_device(const Case& c, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const std::vector<double> prm = parameters(c);
    const uint64_t n = path_count;
    std::vector<double> history, stresses;
    for (uint64_t i = 0; i < n; ++i) {
      double sig[6] = {};
      const std::vector<double> his = start_history(c, prm, sig);
      history.insert(history.end(), his.begin(), his.end());
      stresses.insert(stresses.end(), sig, sig + 6);
    }
    device_unit_group::PointGroup g(prm.data(), stresses, history);
    const device_unit_curves::DeviceCurves curves(g.a, 2, 12);
    DeviceArray<float> plastic(n, 0.0f);
    g.a.ip_plastic_strain = plastic.get();
    const MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
    return device_unit_group::run_device_steps(
        g, n, steps, width, [&](int32_t p, int32_t k, double* e) { strain_at(c, paths[p], k, e); },
        [&](int32_t, const std::vector<double>&) { return run_material_metal(g.a, v, nullptr); },
        [&](const std::vector<double>& h, auto& rows) {
          const std::vector<int32_t> f = g.elem_fail.read();
          for (uint64_t p = 0; p < n; ++p) rows[p].push_back(f[p] > 0 ? 1.0 : 0.0);
          device_unit_group::expect_output(plastic, h, width, metal::his_ep, std::vector<int32_t>(n, 0),
                                           "plastic-strain output");
        });
  }
};

constexpr size_t ep = 6 + metal::his_ep, damage = 6 + metal::his_damage, failed_at = 6 + width;

TEST_F(DeviceMetalUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 2);
    expect_paths_agree(run_host(c), device, iterates(c) ? 1e-3 : 1e-9, path_names(paths));
    // Some path flows, and each damage model with erosion flag 1 fails a
    // point: the comparison covers flow and failed points.
    bool flowed = false, failed = false;
    for (const auto& row : device.back()) {
      flowed = flowed || row[ep] > 0.0;
      failed = failed || row[failed_at] == 1.0;
    }
    EXPECT_TRUE(flowed) << "no path flows";
    if (c.erosion_flag == 1) {
      EXPECT_TRUE(failed) << "no path reaches failure";
    }
  }
}

TEST_F(DeviceMetalUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// What the table must show at work, read from the device's rows: the
// options act (otherwise agreement would prove little) and the edge cases
// hold. Paths: 0 uniaxial tension, 1 compression, 2 hydrostatic tension,
// 4 simple shear.
TEST_F(DeviceMetalUnit, TheOptionsAndEdgeCasesActOnTheDevice) {
  constexpr size_t temperature = 6 + metal::his_temperature, back = 6 + metal::his_back_stress,
                   abscissa = 6 + metal::his_abscissa;
  const Rows plain = run_device(cases[0], 2);
  // The first step stays below 1.00001 times the yield stress: elastic.
  EXPECT_EQ(plain[0][0][ep], 0.0);
  EXPECT_GT(plain.back()[0][ep], 0.0) << "the path yields";
  EXPECT_EQ(plain.back()[2][ep], 0.0) << "a hydrostatic path never yields";
  // Tresca against von Mises in shear: the Tresca surface carries
  // sigma_y / 2 in shear, von Mises sigma_y / sqrt(3).
  const Rows tresca = run_device(cases[4], 2);
  EXPECT_LT(std::fabs(tresca.back()[4][3]), 0.95 * std::fabs(plain.back()[4][3]));
  // Mixed hardening moves the back stress and finds the curve's abscissa.
  const Rows mixed = run_device(cases[2], 2);
  EXPECT_GT(std::fabs(mixed.back()[0][back]), 1e6);
  EXPECT_GT(mixed.back()[0][abscissa], 0.0);
  // The rate factor raises the flow stress.
  const Rows rate = run_device(cases[1], 2);
  EXPECT_GT(std::fabs(rate.back()[4][3]), 1.001 * std::fabs(plain.back()[4][3]));
  // Plastic work heats.
  EXPECT_GT(run_device(cases[8], 2).back()[4][temperature], 700.0);
  // Beyond the plastic-strain limit the point stops flowing and fails:
  // its plastic strain ends within a step's increment of the limit.
  const Rows limit = run_device(cases[11], 2);
  const auto& t = limit.back()[0];
  EXPECT_EQ(t[failed_at], 1.0);
  EXPECT_GE(t[damage], 1.0);
  EXPECT_LT(t[ep], 0.02 + cases[11].amplitude / steps);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], 0.0) << "a failed point in tension carries nothing, " << i;
  const auto& c = limit.back()[1];
  EXPECT_EQ(c[failed_at], 1.0);
  EXPECT_LT(c[0], 0.0) << "a failed point in compression keeps its pressure";
  EXPECT_EQ(c[0], c[1]);
  EXPECT_EQ(c[3], 0.0);
}

// The material axes reach the damage models that read them: the same
// anisotropic work along turned and along global axes differs, and the
// turned one follows the host (the table above).
TEST_F(DeviceMetalUnit, TheMaterialAxesTurnTheAnisotropicDamage) {
  for (const size_t k : {size_t{23}, size_t{24}}) {
    Case global = cases[k];
    SCOPED_TRACE(global.name);
    global.turned_axes = false;
    const Rows turned = run_device(cases[k], 2), along = run_device(global, 2);
    bool differs = false;
    for (size_t step = 0; step < steps; ++step)
      for (size_t p = 0; p < path_count; ++p)
        differs = differs || turned[step][p][damage] != along[step][p][damage];
    EXPECT_TRUE(differs);
    expect_paths_agree(run_host(global), along, 1e-9, path_names(paths));
  }
}

// A hardening or heat expansion curve the device cannot look up (a
// function, or a curve that a field drives) keeps the material's stresses
// on the host; tabulated curves go to the unit.
TEST_F(DeviceMetalUnit, ACurveOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  const std::vector<double> prm = parameters(cases[9]);
  EXPECT_TRUE(device_unit_takes_material(material_type_metal, prm.data()));
  for (const int32_t record : {1, 2}) {
    SCOPED_TRACE(record);
    lc_int(record, lc_field_number) = 2;
    EXPECT_FALSE(device_unit_takes_material(material_type_metal, prm.data()));
    lc_int(record, lc_field_number) = 0;
    lc_int(record, lc_kind) = kind_run_time;
    EXPECT_FALSE(device_unit_takes_material(material_type_metal, prm.data()));
    lc_int(record, lc_kind) = kind_tabulated;
  }
}

// The device's inverse of a tabulated curve is the host's: abscissa and
// slope on every segment, below the first and beyond the last ordinate.
TEST_F(DeviceMetalUnit, TheDeviceCurveInverseIsTheHosts) {
  const int32_t* head = &ia[ip_lc_idat];
  const double* points = &ra[ip_lc_val];
  for (const double v : {2.0e8, 3.0e8, 4.0e8, 4.5e8, 5.5e8, 6.0e8, 7.0e8}) {
    SCOPED_TRACE(v);
    double slope = 0.0, abscissa = 0.0, host_slope = 0.0, host_abscissa = 0.0;
    device_curve_inverse(head, points, 0, v, slope, abscissa);
    curve_inverse(1, v, host_slope, host_abscissa, 0.001, 0);
    EXPECT_EQ(abscissa, host_abscissa);
    EXPECT_EQ(slope, host_slope);
  }
}

}  // namespace device_metal_unit
