// The device material units against their host models: the same total
// strains and increments go through the host's model and through the
// unit's driver on an emulated device, one element a strain path, and the
// stresses, histories, stiffness outputs and failure flags must agree
// within 1e-9 of each quantity's largest value on the path (the units have
// no iteration; the two sides run the same point functions, built apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_point.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/mat_elastic.h"
#include "materials/mat_johnson_cook.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// Seven strain paths: the direction of the total strain (engineering
// shears) at the path's end; the cyclic path turns back at its middle.
struct DevicePath {
  const char* name;
  double direction[6];
  bool cyclic;
};
constexpr DevicePath device_paths[] = {
    {"uniaxial tension", {1, 0, 0, 0, 0, 0}, false},
    {"uniaxial compression", {-1, 0, 0, 0, 0, 0}, false},
    {"hydrostatic tension", {1, 1, 1, 0, 0, 0}, false},
    {"hydrostatic compression", {-1, -1, -1, 0, 0, 0}, false},
    {"simple shear", {0, 0, 0, 2, 0, 0}, false},
    {"mixed", {0.6, -0.3, -0.1, 0.8, -0.5, 0.3}, false},
    {"cyclic tension", {1, -0.3, -0.3, 0.2, 0, 0}, true},
};
constexpr int32_t path_count = 7;
constexpr int32_t path_steps = 40;

// The total strain of path p after step k of `steps` with largest strain a.
void path_strain(const DevicePath& p, int32_t k, double a, double e[6]) {
  double s = static_cast<double>(k) / path_steps;
  if (p.cyclic) s = s <= 0.5 ? 2.0 * s : 2.0 - 4.0 * (s - 0.5);
  for (int i = 0; i < 6; ++i) e[i] = a * s * p.direction[i];
}

// Largest magnitude of each of `width` columns over all rows.
std::vector<double> column_scale(const std::vector<std::vector<double>>& rows, size_t width) {
  std::vector<double> scale(width, 0.0);
  for (const auto& r : rows)
    for (size_t c = 0; c < width; ++c) scale[c] = std::max(scale[c], std::fabs(r[c]));
  return scale;
}

// One elastic material: the parameter block with the moduli set as the
// material set-up leaves them.
std::vector<double> elastic_parameters(double e, double nu) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 7800.0;
  prm[slot_youngs_modulus - 1] = e;
  prm[slot_poissons_ratio - 1] = nu;
  prm[slot_shear_modulus - 1] = e / (2.0 * (1.0 + nu));
  prm[slot_elastic_shear_modulus - 1] = e / (2.0 * (1.0 + nu));
  prm[slot_bulk_modulus - 1] = e / (3.0 * (1.0 - 2.0 * nu));
  return prm;
}

struct ElasticCase {
  const char* name;
  double a, b, c, cdec, damp, pc;
  double heat_expansion, reference_temperature, temperature;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

// What one side gives a step: per path the stress, history and outputs.
struct StepValues {
  std::vector<std::vector<double>> point;  // stress 6, history 10, shear, bulk, decay, failed
};

constexpr double path_dt = 1e-6;
constexpr double path_amplitude = 0.02;

// The host side: the model's point update, a path at a time; a point whose
// update reports a failure leaves the model (its element erodes, as a one-
// point element does at its first failed point).
std::vector<StepValues> run_elastic_host(const std::vector<double>& prm, double temperature) {
  step_clock.step = path_dt;
  std::vector<StepValues> out(path_steps);
  for (int32_t p = 0; p < path_count; ++p) {
    double sig[6] = {}, his[10] = {}, old[6] = {};
    his[elastic::his_temperature] = temperature;
    double shear = 0.0, bulk = 0.0, decay = 0.0;
    bool failed = false;
    for (int32_t k = 0; k < path_steps; ++k) {
      double e[6], de[6];
      path_strain(device_paths[p], k + 1, path_amplitude, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      if (!failed) {
        int32_t nfail = 0;
        double k1 = 0.0, k2 = 0.0, k4 = 0.0;
        mat_elastic(e, de, sig, nfail, his, prm.data(), k1, k2, k4);
        shear = k1;
        bulk = k2;
        decay = k4;
        failed = nfail > 0;
      }
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his, his + 10);
      row.insert(row.end(), {shear, bulk, decay, failed ? 1.0 : 0.0});
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

// The device side: the unit's driver over one group of seven one-point
// elements (linear tetrahedra), a path each.
std::vector<StepValues> run_elastic_device(const std::vector<double>& prm, double temperature,
                                           int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const uint64_t n = path_count;
  std::vector<double> history(n * 10, 0.0);
  for (uint64_t i = 0; i < n; ++i) history[i * 10 + elastic::his_temperature] = temperature;
  DeviceArray<int32_t> ip_fail(n, 0), elem_fail(n, 0);
  DeviceArray<double> strain(6 * n, 0.0), strain_inc(6 * n, 0.0), stress(6 * n, 0.0), his(history);
  DeviceArray<double> bulk(n, 0.0), shear(n, 0.0), decay(n, 0.0), stiffness(6 * n, 0.0);
  MaterialGroupArrays a;
  a.mat_parm = prm.data();
  a.ip_fail = ip_fail.get();
  a.elem_fail = elem_fail.get();
  a.strain = strain.get();
  a.strain_inc = strain_inc.get();
  a.stress = stress.get();
  a.history = his.get();
  a.ip_bulk = bulk.get();
  a.ip_shear = shear.get();
  a.ip_work_d = decay.get();
  a.elem_stiffness = stiffness.get();
  MaterialGroupValues v;
  v.ips_per_element = 1;
  v.element_count = n;
  v.family_code = 1;
  v.ip_count = n;
  v.slice_ip_count = n;
  v.time_step = path_dt;
  std::vector<double> old(6 * n, 0.0);
  std::vector<StepValues> out(path_steps);
  for (int32_t k = 0; k < path_steps; ++k) {
    std::vector<double> e(6 * n), de(6 * n);
    for (int32_t p = 0; p < path_count; ++p)
      path_strain(device_paths[p], k + 1, path_amplitude, &e[6 * p]);
    for (size_t i = 0; i < e.size(); ++i) de[i] = e[i] - old[i];
    old = e;
    check_cuda(
        cudaMemcpy(strain.get(), e.data(), e.size() * sizeof(double), cudaMemcpyHostToDevice),
        __FILE__, __LINE__);
    check_cuda(
        cudaMemcpy(strain_inc.get(), de.data(), de.size() * sizeof(double), cudaMemcpyHostToDevice),
        __FILE__, __LINE__);
    run_material_elastic(a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = stress.read(), h = his.read(), sh = shear.read(), b = bulk.read(),
                              d = decay.read();
    const std::vector<int32_t> f = elem_fail.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + 10 * p, h.begin() + 10 * p + 10);
      row.insert(row.end(), {sh[p], b[p], d[p], f[p] > 0 ? 1.0 : 0.0});
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

std::vector<double> elastic_case_parameters(const ElasticCase& c) {
  std::vector<double> prm = elastic_parameters(2.0e11, 0.3);
  prm[elastic::a - 1] = c.a;
  prm[elastic::b - 1] = c.b;
  prm[elastic::c - 1] = c.c;
  prm[elastic::cdec - 1] = c.cdec;
  prm[elastic::damp - 1] = c.damp;
  prm[elastic::pc - 1] = c.pc;
  prm[slot_heat_expansion - 1] = c.heat_expansion;
  prm[slot_reference_temperature - 1] = c.reference_temperature;
  prm[slot_damage_type - 1] = c.damage_type;
  prm[slot_erosion_flag - 1] = c.erosion_flag;
  for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
  return prm;
}

const ElasticCase elastic_cases[] = {
    {"plain", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"shear stiffening", 3.0, 40.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"viscous, filtered", 0, 0, 5.0e4, 3.0e-6, 0, 0, 0, 0, 0, 0, 0, {}},
    {"viscous, unfiltered", 0, 0, 5.0e4, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"unloading damping", 0, 0, 0, 0, 0.3, 0, 0, 0, 0, 0, 0, {}},
    {"pressure cut-off", 0, 0, 0, 0, 0, -1.0e9, 0, 0, 0, 0, 0, {}},
    {"heated", 0, 0, 0, 0, 0, 0, 3.6e-5, 293.0, 493.0, 0, 0, {}},
    {"strain damage, flag 0",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_strain,
     0,
     {0.012, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"strain damage, flag 1",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_strain,
     1,
     {0.012, 0.015, 0, 0.02, 0.01, 0, 0, 0, 0}},
    {"strain damage, flag 2",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_strain,
     2,
     {0.012, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"brittle, at once",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_brittle,
     1,
     {2.0e9, 0, 0, 0, 0.2, 0, 0, 0, 0}},
    {"brittle, in time",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_brittle,
     0,
     {1.0e9, 0, 4.0e-6, 2.0, 0, 0, 0, 0, 0}},
    {"tensile cut-off",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_cl,
     1,
     {0, 0, 1.5e9, 5.0e-6, 1.5, 0.1, 0.5, 0, 0}},
    {"Hosford-Coulomb cut-off",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_hosford_coulomb,
     1,
     {1.5, 0.4, 0.05, 0.1, 0, 0, 1.5e9, 4.0e-6, 0.5}},
    {"shear band, decaying",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_shear_band,
     0,
     {1, 1, 1, 0, 2.0e-6, 0.9, 0, 0, 0}},
    // The models driven by plastic strain leave an elastic point undamaged.
    {"Johnson-Cook, no plastic strain",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_jc,
     1,
     {0.05, 3.4, -2.1, 0.002, 0.6, 1, 293, 1800, 0}},
    {"anisotropic work",
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     0,
     damage_type_cl_anisotropic,
     1,
     {1e6, 2e6, 3e6, 0.5, 0, 0, 0, 0, 0}},
};

TEST(DeviceElasticUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const ElasticCase& c : elastic_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = elastic_case_parameters(c);
    const double temperature = c.temperature != 0.0 ? c.temperature : c.reference_temperature;
    const std::vector<StepValues> host = run_elastic_host(prm, temperature);
    const std::vector<StepValues> device = run_elastic_device(prm, temperature, 2);
    for (int32_t p = 0; p < path_count; ++p) {
      SCOPED_TRACE(device_paths[p].name);
      std::vector<std::vector<double>> rows;
      for (const StepValues& s : host) rows.push_back(s.point[static_cast<size_t>(p)]);
      const std::vector<double> scale = column_scale(rows, rows[0].size());
      for (int32_t k = 0; k < path_steps; ++k) {
        const std::vector<double>& h = host[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
        const std::vector<double>& d = device[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
        for (size_t q = 0; q < h.size(); ++q)
          ASSERT_NEAR(d[q], h[q], 1e-9 * scale[q]) << "step " << k << " value " << q;
      }
    }
  }
}

// The cases that must show the damage at work: D reaches 1 on some path and
// the point fails with erosion flag 1 (the comparison above then covers a
// failed point's stress: none in tension, its pressure in compression).
TEST(DeviceElasticUnit, DamageReachesFailureAndTheFailedPointKeepsOnlyCompression) {
  const ElasticCase& c = elastic_cases[8];  // strain damage, flag 1
  const std::vector<double> prm = elastic_case_parameters(c);
  const std::vector<StepValues> device = run_elastic_device(prm, 0.0, 2);
  const std::vector<double>& tension = device.back().point[0];
  const std::vector<double>& compression = device.back().point[3];
  EXPECT_EQ(tension[19], 1.0) << "the uniaxial tension point failed";
  EXPECT_EQ(tension[6 + elastic::his_damage], 1.0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(tension[static_cast<size_t>(i)], 0.0) << "no stress in tension";
  // Hydrostatic compression fails too (its equivalent strain passes the
  // limit) and keeps its pressure, K times the volumetric strain.
  EXPECT_EQ(compression[19], 1.0);
  const double k = prm[slot_bulk_modulus - 1];
  // The state of the failing step: the strain at step index fail.
  int32_t fail = 0;
  while (device[static_cast<size_t>(fail)].point[3][19] == 0.0) ++fail;
  double e[6];
  path_strain(device_paths[3], fail + 1, path_amplitude, e);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(compression[static_cast<size_t>(i)], k * (e[0] + e[1] + e[2]), 1e-6 * k * 0.06);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(compression[static_cast<size_t>(i)], 0.0);
}

TEST(DeviceElasticUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  for (const ElasticCase& c : {elastic_cases[1], elastic_cases[2], elastic_cases[12]}) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = elastic_case_parameters(c);
    const std::vector<StepValues> one = run_elastic_device(prm, 0.0, 1);
    const std::vector<StepValues> two = run_elastic_device(prm, 0.0, 2);
    for (int32_t k = 0; k < path_steps; ++k)
      EXPECT_TRUE(one[static_cast<size_t>(k)].point == two[static_cast<size_t>(k)].point)
          << "step " << k;
  }
}

// A point of a failed element keeps its stress and history; a damage type
// without a device form (4, 13 and beyond) launches nothing.
TEST(DeviceElasticUnit, FailedElementsAndTypesWithoutAnInstanceAreLeftAlone) {
  kernel_test::use_kernel_device();
  for (const int32_t damage_type : {0, 4, 13}) {
    SCOPED_TRACE(damage_type);
    std::vector<double> prm = elastic_parameters(2.0e11, 0.3);
    prm[slot_damage_type - 1] = damage_type;
    DeviceArray<int32_t> ip_fail(2, 0), elem_fail(std::vector<int32_t>{0, 3});
    DeviceArray<double> strain(std::vector<double>{1e-3, 0, 0, 0, 0, 0, 1e-3, 0, 0, 0, 0, 0});
    DeviceArray<double> strain_inc(12, 0.0), stress(12, 7.0), history(20, 5.0), out(6, 9.0);
    ElasticUnitBlock block;
    block.point = elastic::point_constants(prm.data());
    block.time_step = path_dt;
    launch_mat_elastic(ip_fail.get(), elem_fail.get(), strain.get(), strain_inc.get(), stress.get(),
                       history.get(), out.get(), out.get() + 2, out.get() + 4, block, 1, 2,
                       nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = stress.read(), h = history.read();
    for (int i = 6; i < 12; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], 7.0) << "failed element";
    for (int i = 10; i < 20; ++i) EXPECT_EQ(h[static_cast<size_t>(i)], 5.0) << "failed element";
    if (damage_type == 0)
      EXPECT_NE(s[0], 7.0) << "the live element is updated";
    else
      EXPECT_EQ(s[0], 7.0) << "no instance, no launch";
  }
}

TEST(DeviceElasticUnit, InstalledAsTheElasticRowWithDamageInstances) {
  const MaterialUnitRow* before = material_unit_row(1);
  install_elastic_unit();
  const MaterialUnitRow* row = material_unit_row(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->driver, &run_material_elastic);
  EXPECT_TRUE(row->damage_instances);
  EXPECT_TRUE(row->traits.writes_stiffness);
  EXPECT_EQ(row->traits.temperature_slot, elastic::his_temperature);
  set_material_unit_row(1, before);
}

// The Johnson-Cook unit on the seven paths: the host's model and the
// unit's driver from the host set-up's state, to a larger strain (the
// plastic strain drives the damage).
struct JcCase {
  const char* name;
  double b, n, c, m, cp, transition, weld_yield;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

constexpr double jc_amplitude = 0.08;

std::vector<double> jc_case_parameters(const JcCase& c) {
  std::vector<double> prm = elastic_parameters(2.0e11, 0.3);
  prm[jc::a - 1] = 3.0e8;
  prm[jc::b - 1] = c.b;
  prm[jc::n - 1] = c.n;
  prm[jc::c - 1] = c.c;
  prm[jc::m - 1] = c.m;
  prm[jc::t0 - 1] = 293.0;
  prm[jc::tm - 1] = 1800.0;
  prm[jc::eps0 - 1] = 1.0;
  prm[jc::cp - 1] = c.cp;
  prm[jc::k - 1] = 0.9;
  prm[jc::transition - 1] = c.transition;
  prm[slot_damage_type - 1] = c.damage_type;
  prm[slot_erosion_flag - 1] = c.erosion_flag;
  for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
  return prm;
}

// The host set-up of one point: the parameter block completed, the start
// stress and history.
struct JcStart {
  std::vector<double> prm;
  double sig[6] = {};
  double his[jc::history_length] = {};
};
JcStart jc_start(const JcCase& c) {
  JcStart s;
  s.prm = jc_case_parameters(c);
  s.his[jc::his_weld_yield] = c.weld_yield;
  init_mat_jc(s.prm.data(), s.sig, s.his);
  return s;
}

std::vector<StepValues> run_jc_host(const JcStart& start) {
  step_clock.step = path_dt;
  std::vector<StepValues> out(path_steps);
  for (int32_t p = 0; p < path_count; ++p) {
    double sig[6], his[jc::history_length], old[6] = {};
    std::copy(start.sig, start.sig + 6, sig);
    std::copy(start.his, start.his + jc::history_length, his);
    bool failed = false;
    for (int32_t k = 0; k < path_steps; ++k) {
      double e[6], de[6];
      path_strain(device_paths[p], k + 1, jc_amplitude, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      if (!failed) {
        int32_t nfail = 0;
        mat_jc(e, de, sig, nfail, his, start.prm.data());
        failed = nfail > 0;
      }
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his, his + jc::history_length);
      row.push_back(failed ? 1.0 : 0.0);
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

std::vector<StepValues> run_jc_device(const JcStart& start, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const uint64_t n = path_count, w = jc::history_length;
  std::vector<double> history, stresses;
  for (uint64_t i = 0; i < n; ++i) {
    history.insert(history.end(), start.his, start.his + w);
    stresses.insert(stresses.end(), start.sig, start.sig + 6);
  }
  DeviceArray<int32_t> ip_fail(n, 0), elem_fail(n, 0);
  DeviceArray<double> strain(6 * n, 0.0), strain_inc(6 * n, 0.0), stress(stresses), his(history);
  DeviceArray<float> plastic(n, 0.0f);
  MaterialGroupArrays a;
  a.mat_parm = start.prm.data();
  a.ip_fail = ip_fail.get();
  a.elem_fail = elem_fail.get();
  a.strain = strain.get();
  a.strain_inc = strain_inc.get();
  a.stress = stress.get();
  a.history = his.get();
  a.ip_plastic_strain = plastic.get();
  MaterialGroupValues v;
  v.ips_per_element = 1;
  v.element_count = n;
  v.family_code = 1;
  v.ip_count = n;
  v.slice_ip_count = n;
  v.time_step = path_dt;
  std::vector<double> old(6 * n, 0.0);
  std::vector<StepValues> out(path_steps);
  for (int32_t k = 0; k < path_steps; ++k) {
    std::vector<double> e(6 * n), de(6 * n);
    for (int32_t p = 0; p < path_count; ++p)
      path_strain(device_paths[p], k + 1, jc_amplitude, &e[6 * p]);
    for (size_t i = 0; i < e.size(); ++i) de[i] = e[i] - old[i];
    old = e;
    check_cuda(
        cudaMemcpy(strain.get(), e.data(), e.size() * sizeof(double), cudaMemcpyHostToDevice),
        __FILE__, __LINE__);
    check_cuda(
        cudaMemcpy(strain_inc.get(), de.data(), de.size() * sizeof(double), cudaMemcpyHostToDevice),
        __FILE__, __LINE__);
    run_material_jc(a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = stress.read(), h = his.read();
    const std::vector<int32_t> f = elem_fail.read();
    const std::vector<float> ep = plastic.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + w * p, h.begin() + w * (p + 1));
      row.push_back(f[p] > 0 ? 1.0 : 0.0);
      // The single-precision output copy of the plastic strain.
      EXPECT_EQ(ep[p], static_cast<float>(h[w * p + jc::his_ep]));
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

const JcCase jc_cases[] = {
    {"hardening", 5.0e8, 0.3, 0, 0, 0, 0, 0, 0, 0, {}},
    {"rate and heating", 5.0e8, 0.3, 0.014, 1.0, 450.0, 0, 0, 0, 0, {}},
    {"weld-state start", 5.0e8, 0.3, 0, 0, 0, 0.01, 1.5e8, 0, 0, {}},
    {"softening to zero", -4.0e9, 1.0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"JC damage, flag 0",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_jc,
     0,
     {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, flag 1",
     5.0e8,
     0.3,
     0.014,
     1.0,
     450.0,
     0,
     0,
     damage_type_jc,
     1,
     {0.02, 0.05, 1.5, 0.01, 0.5, 0, 0, 0, 0}},
    {"JC damage, flag 2",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_jc,
     2,
     {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, D1 < 0",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_jc,
     1,
     {-0.09, 0.25, 0.5, 0, 0, 0, 0, 0, 0}},
    {"Cockcroft-Latham",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_cl,
     1,
     {1.0e7, 0, 0, 0, 0, 0, 0.5, 0, 0}},
    {"isotropic work",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_kes_iso,
     1,
     {1.0, 1.0, 2.0e7, 0, 0, 0, 0, 0, 0}},
    {"strain limits",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_strain,
     1,
     {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}},
    {"compressive-strain work",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_kes,
     1,
     {1.0e7, 2.0, 0.0, 0, 0, 0, 0, 0, 0}},
    {"pressure-dependent strain",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_mtsb,
     1,
     {0.04, 1e-11, 0, 0, 0, 0, 0, 0, 0}},
    {"brittle", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_brittle, 1, {6.0e8, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"anisotropic work",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_cl_anisotropic,
     1,
     {1.0e7, 2.0e7, 3.0e7, 0.5, 0, 0, 0, 0, 0}},
    {"work at 0, 45, 90",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_cl_0_45_90,
     1,
     {1.0e7, 1.5e7, 2.0e7, 0, 0, 0, 0, 0, 0}},
    {"shear band",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_shear_band,
     1,
     {20.0, 1.0, 1.0, 0, 1.0e-4, 1.0, 0, 0, 0}},
    {"Hosford-Coulomb",
     5.0e8,
     0.3,
     0,
     0,
     0,
     0,
     0,
     damage_type_hosford_coulomb,
     1,
     {1.5, 0.1, 0.05, 0.1, 0, 0, 0, 0, 0}},
};

TEST(DeviceJohnsonCookUnit, FollowsTheHostModelOnEveryPathAndDamageType) {
  for (const JcCase& c : jc_cases) {
    SCOPED_TRACE(c.name);
    const JcStart start = jc_start(c);
    const std::vector<StepValues> host = run_jc_host(start);
    const std::vector<StepValues> device = run_jc_device(start, 2);
    for (int32_t p = 0; p < path_count; ++p) {
      SCOPED_TRACE(device_paths[p].name);
      std::vector<std::vector<double>> rows;
      for (const StepValues& s : host) rows.push_back(s.point[static_cast<size_t>(p)]);
      const std::vector<double> scale = column_scale(rows, rows[0].size());
      for (int32_t k = 0; k < path_steps; ++k) {
        const std::vector<double>& h = host[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
        const std::vector<double>& d = device[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
        for (size_t q = 0; q < h.size(); ++q)
          ASSERT_NEAR(d[q], h[q], 1e-9 * scale[q]) << "step " << k << " value " << q;
      }
    }
  }
}

// Each damage type of the table reaches failure on some path (erosion flag
// 1): a table whose damage never acts would compare nothing.
TEST(DeviceJohnsonCookUnit, EveryDamageTypeOfTheTableFailsAPoint) {
  for (const JcCase& c : jc_cases) {
    if (c.erosion_flag != 1) continue;
    SCOPED_TRACE(c.name);
    const std::vector<StepValues> device = run_jc_device(jc_start(c), 2);
    int32_t failed = 0;
    for (const std::vector<double>& row : device.back().point) failed += row.back() == 1.0 ? 1 : 0;
    EXPECT_GT(failed, 0);
  }
}

// D1 < 0: the failure strain turns negative at high triaxiality; the point
// fails in tension at its first plastic step and D never falls.
TEST(DeviceJohnsonCookUnit, NegativeFailureStrainFailsAtOnceInTension) {
  const std::vector<StepValues> device = run_jc_device(jc_start(jc_cases[7]), 2);
  const size_t uniaxial_tension = 0;
  int32_t step = 0;
  while (step < path_steps &&
         device[static_cast<size_t>(step)].point[uniaxial_tension].back() == 0.0)
    ++step;
  ASSERT_LT(step, path_steps);
  const std::vector<double>& row = device[static_cast<size_t>(step)].point[uniaxial_tension];
  EXPECT_EQ(row[6 + jc::his_damage], 1.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0) << "no stress in tension";
}

TEST(DeviceJohnsonCookUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const JcStart start = jc_start(jc_cases[5]);
  const std::vector<StepValues> one = run_jc_device(start, 1);
  const std::vector<StepValues> two = run_jc_device(start, 2);
  for (int32_t k = 0; k < path_steps; ++k)
    EXPECT_TRUE(one[static_cast<size_t>(k)].point == two[static_cast<size_t>(k)].point)
        << "step " << k;
}

}  // namespace
