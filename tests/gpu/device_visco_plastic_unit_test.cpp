// The visco-plastic device unit (material type 32) against its host model:
// the same total strains and increments go through mat_visco_plastic and
// through the unit's driver on an emulated device, one one-point element a
// strain path, and the stresses, histories, stiffness outputs and failure
// flags agree within 1e-9 of each quantity's largest value on the path (the
// two sides run the same point function, built apart; the return has no
// iteration). The viscosity is a tabulated curve of the model's curve table
// on the host and of its device copy on the device.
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
#include "materials/device/material_device_units.h"
#include "materials/device/visco_plastic_unit.h"
#include "materials/mat_visco_plastic.h"
#include "numerics/curves/curve_table.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace device_visco_plastic_unit {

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
constexpr double amplitude = 0.03;
constexpr int32_t width = visco::history_length;

void strain_at(const Path& p, int32_t k, double e[6]) {
  device_unit_group::ramp_strain(p, k, steps, amplitude, e);
}

struct Case {
  const char* name;
  double sigma0, q1, c1, q2, c2;
  bool viscous;
  double filter_time, stiffening, pressure_slope, softening, t_low, t_melt;
  double heat_capacity, heat_expansion, temperature;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

// clang-format off
const Case cases[] = {
    {"Voce hardening", 3e8, 2e8, 20, 1e8, 2, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, 0, 0, {}},
    {"viscous, filtered", 3e8, 2e8, 20, 0, 0, true, 2e-6, 0, 0, 0, 0, 0, 0, 0, 293, 0, 0, {}},
    {"viscous, unfiltered", 3e8, 2e8, 20, 0, 0, true, 0, 0, 0, 0, 0, 0, 0, 0, 293, 0, 0, {}},
    {"stiffening", 3e8, 2e8, 20, 0, 0, false, 0, 0.5, 0, 0, 0, 0, 0, 0, 293, 0, 0, {}},
    {"pressure factor", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0.3, 0, 0, 0, 0, 0, 293, 0, 0, {}},
    {"softened and heated", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 1.2, 200, 1800, 450, 1.2e-5, 700, 0, 0, {}},
    {"below T0", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0.7, 400, 1800, 450, 0, 293, 0, 0, {}},
    {"at the melting point", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 1.0, 200, 1800, 0, 0, 1900, 0, 0, {}},
    {"everything", 3e8, 2e8, 20, 1e8, 2, true, 2e-6, 0.5, 0.3, 1.2, 200, 1800, 450, 1.2e-5, 500, 0, 0, {}},
    {"JC damage, flag 0", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_jc, 0, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, flag 1, viscous", 3e8, 2e8, 20, 0, 0, true, 2e-6, 0.5, 0, 0, 0, 0, 0, 0, 293, damage_type_jc, 1, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, flag 2", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_jc, 2, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"strain limits", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_strain, 1, {0.01, 0.012, 0, 0, 0, 0, 0, 0, 0}},
    {"Cockcroft-Latham", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_cl, 1, {4.0e6, 0, 0, 0, 0, 0, 0.5, 0, 0}},
    {"brittle", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_brittle, 1, {6.0e8, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"anisotropic work", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_cl_anisotropic, 1, {1.0e7, 2.0e7, 3.0e7, 0.5, 0, 0, 0, 0, 0}},
    {"Hosford-Coulomb", 3e8, 2e8, 20, 0, 0, false, 0, 0, 0, 0, 0, 0, 0, 0, 293, damage_type_hosford_coulomb, 1, {1.5, 0.1, 0.02, 0.1, 0, 0, 0, 0, 0}},
};
// clang-format on

// A row a step and path: stress 6, history 20, shear, viscous stiffness,
// filter factor, failed.
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

class DeviceViscoPlasticUnit : public device_unit_curves::CurveTableTest {
 protected:
  void SetUp() override {
    CurveTableTest::SetUp();
    // Curve 10, the viscosity over the equivalent filtered rate, with a kink.
    put_r("ip_lc_val", {0.0, 1.0e5, 2.0e4, 3.0e5, 1.0e6, 5.0e5});
    add_record(10, 1, 3);
    n_curves = n_curve_records = 1;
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
    prm[visco::sigma0 - 1] = c.sigma0;
    prm[visco::q1 - 1] = c.q1;
    prm[visco::c1 - 1] = c.c1;
    prm[visco::q2 - 1] = c.q2;
    prm[visco::c2 - 1] = c.c2;
    prm[visco::viscosity_curve - 1] = c.viscous ? 1.0 : 0.0;
    prm[visco::filter_time - 1] = c.filter_time;
    prm[visco::stiffening - 1] = c.stiffening;
    prm[visco::pressure_slope - 1] = c.pressure_slope;
    prm[visco::softening - 1] = c.softening;
    prm[visco::t_low - 1] = c.t_low;
    prm[visco::t_melt - 1] = c.t_melt;
    prm[slot_heat_capacity - 1] = c.heat_capacity;
    prm[slot_work_conversion - 1] = 0.9;
    prm[slot_heat_expansion - 1] = c.heat_expansion;
    prm[slot_reference_temperature - 1] = 293.0;
    prm[slot_damage_type - 1] = c.damage_type;
    prm[slot_erosion_flag - 1] = c.erosion_flag;
    for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
    return prm;
  }

  // The host model a path at a time; a point that reports a failure leaves
  // the model (its one-point element erodes).
  static Rows run_host(const std::vector<double>& prm, double temperature) {
    Rows out(steps);
    for (int32_t p = 0; p < path_count; ++p) {
      double sig[6] = {}, his[width] = {}, old[6] = {}, unused = 0.0;
      his[visco::his_temperature] = temperature;
      std::vector<double> mutable_prm = prm;
      init_mat_visco_plastic(mutable_prm.data(), sig, his, unused);
      double shear = 0.0, viscous = 0.0, decay = 0.0;
      bool failed = false;
      for (int32_t k = 0; k < steps; ++k) {
        double e[6], de[6];
        strain_at(paths[p], k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        for (int i = 0; i < 6; ++i) old[i] = e[i];
        if (!failed) {
          int32_t nfail = 0;
          double k1 = 0.0, k3 = 0.0, k4 = 0.0;
          mat_visco_plastic(e, de, sig, nfail, his, prm.data(), k4, k1, k3);
          shear = k1;
          viscous = k3;
          decay = k4;
          failed = nfail > 0;
        }
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his, his + width);
        row.insert(row.end(), {shear, viscous, decay, failed ? 1.0 : 0.0});
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of seven one-point elements, a path
  // each, with the host's initial state.
  static Rows run_device(const std::vector<double>& prm, double temperature, int32_t threads) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const uint64_t n = path_count;
    std::vector<double> history(n * width, 0.0), initial(6 * n, 0.0);
    for (uint64_t i = 0; i < n; ++i) {
      history[i * width + visco::his_temperature] = temperature;
      double unused = 0.0;
      std::vector<double> mutable_prm = prm;
      init_mat_visco_plastic(mutable_prm.data(), &initial[6 * i], &history[i * width], unused);
    }
    const std::vector<int32_t> head(&ia[ip_lc_idat], &ia[ip_lc_idat] + lc_record_width);
    const std::vector<double> points(&ra[ip_lc_val], &ra[ip_lc_val] + 6);
    DeviceArray<int32_t> ip_fail(n, 0), elem_fail(n, 0), curve_head(head);
    DeviceArray<double> curve_points(points), strain(6 * n, 0.0), strain_inc(6 * n, 0.0),
        stress(initial), his(history), shear(n, 0.0), viscous(n, 0.0), decay(n, 0.0),
        stiffness(6 * n, 0.0);
    MaterialGroupArrays a;
    a.mat_parm = prm.data();
    a.ip_fail = ip_fail.get();
    a.elem_fail = elem_fail.get();
    a.curve_head = curve_head.get();
    a.curve_points = curve_points.get();
    a.strain = strain.get();
    a.strain_inc = strain_inc.get();
    a.stress = stress.get();
    a.history = his.get();
    a.ip_shear = shear.get();
    a.ip_work_c = viscous.get();
    a.ip_work_d = decay.get();
    a.elem_stiffness = stiffness.get();
    MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
    std::vector<double> old(6 * n, 0.0);
    Rows out(steps);
    for (int32_t k = 0; k < steps; ++k) {
      std::vector<double> e, de;
      device_unit_group::next_strains(
          old, e, de, [&](int32_t p, double* ep) { strain_at(paths[p], k + 1, ep); });
      device_unit_group::upload(strain.get(), e);
      device_unit_group::upload(strain_inc.get(), de);
      EXPECT_EQ(run_material_visco_plastic(a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      const std::vector<double> s = stress.read(), h = his.read(), sh = shear.read(),
                                vi = viscous.read(), d = decay.read();
      const std::vector<int32_t> f = elem_fail.read();
      for (uint64_t p = 0; p < n; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.insert(row.end(), {sh[p], vi[p], d[p], f[p] > 0 ? 1.0 : 0.0});
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }
};

// Each value within 1e-9 of the largest magnitude of its quantity on the
// path.
TEST_F(DeviceViscoPlasticUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    const Rows device = run_device(prm, c.temperature, 2);
    expect_paths_agree(run_host(prm, c.temperature), device, 1e-9, path_names(paths));
    // Each damage model is seen at work: with erosion flag 1 some path
    // fails, so the comparison covers failed points too.
    if (c.erosion_flag == 1) {
      bool failed = false;
      for (const auto& row : device.back()) failed = failed || row.back() == 1.0;
      EXPECT_TRUE(failed) << "no path reaches failure";
    }
  }
}

TEST_F(DeviceViscoPlasticUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    expect_same_bits(run_device(prm, c.temperature, 1), run_device(prm, c.temperature, 2));
  }
}

// What the table must show at work, read from the device's rows: the
// options act (otherwise agreement would prove little) and the edge cases
// hold.
TEST_F(DeviceViscoPlasticUnit, TheOptionsAndEdgeCasesActOnTheDevice) {
  constexpr size_t ep = 6 + visco::his_ep, temperature = 6 + visco::his_temperature;
  constexpr size_t damage = 6 + visco::his_damage, shear = 6 + width, viscous = shear + 1,
                   decay = shear + 2, failed = shear + 3;
  const double g = 2.0e11 / 2.6;
  {
    const Rows r = run_device(parameters(cases[0]), 293.0, 2);
    // Uniaxial strain: the first step's deviatoric stress 2G·(2/3)·e11 gives
    // q = 2G·e11 = 1.15e8, below the yield stress of 3e8: elastic.
    EXPECT_EQ(r[0][0][ep], 0.0);
    EXPECT_GT(r.back()[0][ep], 0.0) << "the path yields";
    EXPECT_EQ(r.back()[2][ep], 0.0) << "a hydrostatic path never yields";
    EXPECT_EQ(r.back()[0][shear], g);
    EXPECT_EQ(r.back()[0][viscous], 0.0);
    EXPECT_EQ(r.back()[0][decay], 0.0);
  }
  {
    // Unfiltered: the memory is the step's rate (shears halved).
    const Rows r = run_device(parameters(cases[2]), 293.0, 2);
    const double rate = amplitude / steps / dt;
    EXPECT_NEAR(r[5][4][6 + visco::his_rate + 3], 0.5 * 2.0 * rate, 1e-9 * rate);
    EXPECT_EQ(r[5][4][decay], 0.0);
    EXPECT_GT(r[5][4][viscous], 0.0);
    const Rows f = run_device(parameters(cases[1]), 293.0, 2);
    EXPECT_DOUBLE_EQ(f[5][4][decay], std::exp(-0.5));
  }
  {
    // At and above the melting point the flow stress is 0: every step flows.
    const Rows r = run_device(parameters(cases[7]), 1900.0, 2);
    EXPECT_GT(r[0][4][ep], 0.0);
    EXPECT_NEAR(r[0][4][3], 0.0, 1e-6) << "no shear stress is carried";
  }
  {
    // Heating by plastic work.
    const Rows r = run_device(parameters(cases[5]), 700.0, 2);
    EXPECT_GT(r.back()[4][temperature], 700.0);
  }
  {
    // A failed point of erosion flag 1 keeps its pressure in compression
    // only; its element is flagged.
    const Rows r = run_device(parameters(cases[12]), 293.0, 2);
    EXPECT_GE(r.back()[1][damage], 1.0);
    EXPECT_EQ(r.back()[1][failed], 1.0);
    // Uniaxial compression: pressure kept (negative mean stress), no shear.
    const auto& c = r.back()[1];
    EXPECT_LT(c[0], 0.0);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    const auto& u = r.back()[0];
    EXPECT_EQ(u[failed], 1.0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u[i], 0.0) << "tension carries nothing, component " << i;
  }
}

// A viscosity the device cannot look up (a function, or a curve that a
// field drives) keeps the material's stresses on the host; a tabulated
// curve, or none, goes to the unit.
TEST_F(DeviceViscoPlasticUnit, AViscosityOnlyTheHostCanEvaluateKeepsTheMaterialOnTheHost) {
  install_material_device_units();
  std::vector<double> prm = parameters(cases[1]);
  EXPECT_TRUE(device_unit_takes_material(material_type_visco_plastic, prm.data()));
  lc_int(1, lc_field_number) = 2;
  EXPECT_FALSE(device_unit_takes_material(material_type_visco_plastic, prm.data()));
  lc_int(1, lc_field_number) = 0;
  lc_int(1, lc_kind) = kind_run_time;
  EXPECT_FALSE(device_unit_takes_material(material_type_visco_plastic, prm.data()));
  prm[visco::viscosity_curve - 1] = 0.0;
  EXPECT_TRUE(device_unit_takes_material(material_type_visco_plastic, prm.data()));
}

}  // namespace device_visco_plastic_unit
