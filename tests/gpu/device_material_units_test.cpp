// The device material units against their host models: the same total
// strains and increments go through the host's model and through the
// unit's driver on an emulated device, one element a strain path, and the
// stresses, histories, stiffness outputs and failure flags must agree
// within 1e-9 of each quantity's largest value on the path (the two sides
// run the same point functions, built apart), 1e-3 for a unit whose
// iteration runs in single precision on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "device_unit_group.h"
#include "gpu/kernels/material_test_elastic.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_point.h"
#include "materials/device/creep_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "materials/mat_creep.h"
#include "materials/mat_elastic.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_zerilli_armstrong.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// Seven strain paths, one element each.
using DevicePath = device_unit_group::StrainPath;
constexpr const auto& device_paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t path_steps = 40;

// The total strain of path p after step k of `steps` with largest strain a.
void path_strain(const DevicePath& p, int32_t k, double a, double e[6]) {
  device_unit_group::ramp_strain(p, k, path_steps, a, e);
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
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), history);
  MaterialGroupValues v = device_unit_group::one_point_group(n, path_dt);
  std::vector<double> old(6 * n, 0.0);
  std::vector<StepValues> out(path_steps);
  for (int32_t k = 0; k < path_steps; ++k) {
    std::vector<double> e, de;
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) {
      path_strain(device_paths[p], k + 1, path_amplitude, ep);
    });
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    run_material_elastic(g.a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read(), sh = g.shear.read(),
                              b = g.bulk.read(), d = g.work_d.read();
    const std::vector<int32_t> f = g.elem_fail.read();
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

// clang-format off
const ElasticCase elastic_cases[] = {
    {"plain", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"shear stiffening", 3.0, 40.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"viscous, filtered", 0, 0, 5.0e4, 3.0e-6, 0, 0, 0, 0, 0, 0, 0, {}},
    {"viscous, unfiltered", 0, 0, 5.0e4, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"unloading damping", 0, 0, 0, 0, 0.3, 0, 0, 0, 0, 0, 0, {}},
    {"pressure cut-off", 0, 0, 0, 0, 0, -1.0e9, 0, 0, 0, 0, 0, {}},
    {"heated", 0, 0, 0, 0, 0, 0, 3.6e-5, 293.0, 493.0, 0, 0, {}},
    {"strain damage, flag 0", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_strain, 0, {0.012, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"strain damage, flag 1", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_strain, 1, {0.012, 0.015, 0, 0.02, 0.01, 0, 0, 0, 0}},
    {"strain damage, flag 2", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_strain, 2, {0.012, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"brittle, at once", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_brittle, 1, {2.0e9, 0, 0, 0, 0.2, 0, 0, 0, 0}},
    {"brittle, in time", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_brittle, 0, {1.0e9, 0, 4.0e-6, 2.0, 0, 0, 0, 0, 0}},
    {"tensile cut-off", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_cl, 1, {0, 0, 1.5e9, 5.0e-6, 1.5, 0.1, 0.5, 0, 0}},
    {"Hosford-Coulomb cut-off", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_hosford_coulomb, 1,
     {1.5, 0.4, 0.05, 0.1, 0, 0, 1.5e9, 4.0e-6, 0.5}},
    {"shear band, decaying", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_shear_band, 0, {1, 1, 1, 0, 2.0e-6, 0.9, 0, 0, 0}},
    // The models driven by plastic strain leave an elastic point undamaged.
    {"Johnson-Cook, no plastic strain", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_jc, 1, {0.05, 3.4, -2.1, 0.002, 0.6, 1, 293, 1800, 0}},
    {"anisotropic work", 0, 0, 0, 0, 0, 0, 0, 0, 0, damage_type_cl_anisotropic, 1, {1e6, 2e6, 3e6, 0.5, 0, 0, 0, 0, 0}},
};
// clang-format on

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
  // The run's test switch puts its hypoelastic unit in the row for a while;
  // removing it gives the row back to the elastic unit.
  install_test_elastic_unit(1);
  EXPECT_NE(material_unit_row(1), row);
  install_test_elastic_unit(1, false);
  EXPECT_EQ(material_unit_row(1), row);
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
struct UnitStart {
  std::vector<double> prm;
  double sig[6] = {};
  std::vector<double> his;
};
UnitStart jc_start(const JcCase& c) {
  UnitStart s;
  s.prm = jc_case_parameters(c);
  s.his.assign(jc::history_length, 0.0);
  s.his[jc::his_weld_yield] = c.weld_yield;
  init_mat_jc(s.prm.data(), s.sig, s.his.data());
  return s;
}

// A host model's update of one point: failed when it counts a failed point.
using HostUpdate = bool (*)(const double* eps, const double* deps, double* sig, double* his,
                            const double* prm);

// The host side of a plastic type: every path from the set-up's state to
// strain `amplitude`; a failed point leaves the model.
std::vector<StepValues> run_plastic_host(const UnitStart& start, HostUpdate update,
                                         double amplitude) {
  step_clock.step = path_dt;
  std::vector<StepValues> out(path_steps);
  for (int32_t p = 0; p < path_count; ++p) {
    double sig[6], old[6] = {};
    std::copy(start.sig, start.sig + 6, sig);
    std::vector<double> his = start.his;
    bool failed = false;
    for (int32_t k = 0; k < path_steps; ++k) {
      double e[6], de[6];
      path_strain(device_paths[p], k + 1, amplitude, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      if (!failed) failed = update(e, de, sig, his.data(), start.prm.data());
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(failed ? 1.0 : 0.0);
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

// The device side: the unit's driver over one group of seven one-point
// elements, a path each; the plastic-strain output copy is checked against
// history ep_slot at every step.
std::vector<StepValues> run_plastic_device(const UnitStart& start, MaterialDriver driver,
                                           double amplitude, int32_t ep_slot, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const uint64_t n = path_count, w = start.his.size();
  std::vector<double> history, stresses;
  for (uint64_t i = 0; i < n; ++i) {
    history.insert(history.end(), start.his.begin(), start.his.end());
    stresses.insert(stresses.end(), start.sig, start.sig + 6);
  }
  device_unit_group::PointGroup g(start.prm.data(), stresses, history);
  DeviceArray<float> plastic(n, 0.0f);
  g.a.ip_plastic_strain = plastic.get();
  MaterialGroupValues v = device_unit_group::one_point_group(n, path_dt);
  std::vector<double> old(6 * n, 0.0);
  std::vector<StepValues> out(path_steps);
  for (int32_t k = 0; k < path_steps; ++k) {
    std::vector<double> e, de;
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) {
      path_strain(device_paths[p], k + 1, amplitude, ep);
    });
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    driver(g.a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read();
    const std::vector<int32_t> f = g.elem_fail.read();
    const std::vector<float> ep = plastic.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + w * p, h.begin() + w * (p + 1));
      row.push_back(f[p] > 0 ? 1.0 : 0.0);
      // The single-precision output copy of the plastic strain.
      EXPECT_EQ(ep[p], static_cast<float>(h[w * p + static_cast<uint64_t>(ep_slot)]));
      out[static_cast<size_t>(k)].point.push_back(row);
    }
  }
  return out;
}

// Host against device, each value within `tolerance` of its largest
// magnitude on the path.
void expect_paths_agree(const std::vector<StepValues>& host, const std::vector<StepValues>& device,
                        double tolerance) {
  for (int32_t p = 0; p < path_count; ++p) {
    SCOPED_TRACE(device_paths[p].name);
    std::vector<std::vector<double>> rows;
    for (const StepValues& s : host) rows.push_back(s.point[static_cast<size_t>(p)]);
    const std::vector<double> scale = column_scale(rows, rows[0].size());
    for (int32_t k = 0; k < path_steps; ++k) {
      const std::vector<double>& h = host[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
      const std::vector<double>& d = device[static_cast<size_t>(k)].point[static_cast<size_t>(p)];
      for (size_t q = 0; q < h.size(); ++q)
        ASSERT_NEAR(d[q], h[q], tolerance * scale[q]) << "step " << k << " value " << q;
    }
  }
}

bool host_jc(const double* eps, const double* deps, double* sig, double* his, const double* prm) {
  int32_t nfail = 0;
  mat_jc(eps, deps, sig, nfail, his, prm);
  return nfail > 0;
}

std::vector<StepValues> run_jc_device(const UnitStart& start, int32_t threads) {
  return run_plastic_device(start, run_material_jc, jc_amplitude, jc::his_ep, threads);
}

// clang-format off
const JcCase jc_cases[] = {
    {"hardening", 5.0e8, 0.3, 0, 0, 0, 0, 0, 0, 0, {}},
    {"rate and heating", 5.0e8, 0.3, 0.014, 1.0, 450.0, 0, 0, 0, 0, {}},
    {"weld-state start", 5.0e8, 0.3, 0, 0, 0, 0.01, 1.5e8, 0, 0, {}},
    {"softening to zero", -4.0e9, 1.0, 0, 0, 0, 0, 0, 0, 0, {}},
    {"JC damage, flag 0", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_jc, 0, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, flag 1", 5.0e8, 0.3, 0.014, 1.0, 450.0, 0, 0, damage_type_jc, 1, {0.02, 0.05, 1.5, 0.01, 0.5, 0, 0, 0, 0}},
    {"JC damage, flag 2", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_jc, 2, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"JC damage, D1 < 0", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_jc, 1, {-0.09, 0.25, 0.5, 0, 0, 0, 0, 0, 0}},
    {"Cockcroft-Latham", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_cl, 1, {1.0e7, 0, 0, 0, 0, 0, 0.5, 0, 0}},
    {"isotropic work", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_kes_iso, 1, {1.0, 1.0, 2.0e7, 0, 0, 0, 0, 0, 0}},
    {"strain limits", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_strain, 1, {0.05, 0.06, 0, 0, 0, 0, 0, 0, 0}},
    {"compressive-strain work", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_kes, 1, {1.0e7, 2.0, 0.0, 0, 0, 0, 0, 0, 0}},
    {"pressure-dependent strain", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_mtsb, 1, {0.04, 1e-11, 0, 0, 0, 0, 0, 0, 0}},
    {"brittle", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_brittle, 1, {6.0e8, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"anisotropic work", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_cl_anisotropic, 1, {1.0e7, 2.0e7, 3.0e7, 0.5, 0, 0, 0, 0, 0}},
    {"work at 0, 45, 90", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_cl_0_45_90, 1, {1.0e7, 1.5e7, 2.0e7, 0, 0, 0, 0, 0, 0}},
    {"shear band", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_shear_band, 1, {20.0, 1.0, 1.0, 0, 1.0e-4, 1.0, 0, 0, 0}},
    {"Hosford-Coulomb", 5.0e8, 0.3, 0, 0, 0, 0, 0, damage_type_hosford_coulomb, 1, {1.5, 0.1, 0.05, 0.1, 0, 0, 0, 0, 0}},
};
// clang-format on

TEST(DeviceJohnsonCookUnit, FollowsTheHostModelOnEveryPathAndDamageType) {
  for (const JcCase& c : jc_cases) {
    SCOPED_TRACE(c.name);
    const UnitStart start = jc_start(c);
    expect_paths_agree(run_plastic_host(start, host_jc, jc_amplitude), run_jc_device(start, 2),
                       1e-9);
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
  const UnitStart start = jc_start(jc_cases[5]);
  const std::vector<StepValues> one = run_jc_device(start, 1);
  const std::vector<StepValues> two = run_jc_device(start, 2);
  for (int32_t k = 0; k < path_steps; ++k)
    EXPECT_TRUE(one[static_cast<size_t>(k)].point == two[static_cast<size_t>(k)].point)
        << "step " << k;
}

// The Zerilli-Armstrong unit: its rate search runs in single precision on
// the device, so the two sides agree to 1e-3 (the search may end a pass
// apart).
struct ZaCase {
  const char* name;
  double b, beta0, beta1, b0, alpha0, alpha1, heat_capacity;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

std::vector<double> za_case_parameters(const ZaCase& c) {
  std::vector<double> prm = elastic_parameters(2.0e11, 0.3);
  prm[za::sig_g - 1] = 5.0e7;
  prm[za::k_h - 1] = 2.2e4;
  prm[za::grain_size - 1] = 1.0e-4;
  prm[za::k_hardening - 1] = 2.66e8;
  prm[za::n_hardening - 1] = 0.289;
  prm[za::b_thermal - 1] = c.b;
  prm[za::beta0 - 1] = c.beta0;
  prm[za::beta1 - 1] = c.beta1;
  prm[za::b0_thermal - 1] = c.b0;
  prm[za::alpha0 - 1] = c.alpha0;
  prm[za::alpha1 - 1] = c.alpha1;
  prm[za::reference_rate - 1] = 1.0;
  prm[slot_heat_capacity - 1] = c.heat_capacity;
  prm[slot_work_conversion - 1] = 0.9;
  prm[slot_reference_temperature - 1] = 300.0;
  prm[slot_damage_type - 1] = c.damage_type;
  prm[slot_erosion_flag - 1] = c.erosion_flag;
  for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
  return prm;
}

UnitStart za_start(const ZaCase& c) {
  UnitStart s;
  s.prm = za_case_parameters(c);
  s.his.assign(za::history_length, 0.0);
  double s1 = 0.0, s2 = 0.0;
  init_mat_za(s.prm.data(), s.his.data(), s1, s2);
  return s;
}

bool host_za(const double* eps, const double* deps, double* sig, double* his, const double* prm) {
  int32_t nfail = 0;
  mat_za(eps, deps, sig, his, prm, nfail);
  return nfail > 0;
}

// clang-format off
const ZaCase za_cases[] = {
    {"body-centred", 1.033e9, 6.98e-3, 4.15e-4, 0, 0, 0, 0, 0, 0, {}},
    {"body-centred, heated", 1.033e9, 6.98e-3, 4.15e-4, 0, 0, 0, 450.0, 0, 0, {}},
    {"face-centred", 0, 0, 0, 8.9e8, 2.8e-3, 1.15e-4, 450.0, 0, 0, {}},
    {"JC damage", 1.033e9, 6.98e-3, 4.15e-4, 0, 0, 0, 450.0, damage_type_jc, 1, {0.02, 0.05, 1.5, 0.01, 0, 1, 300, 1800, 0}},
    {"Cockcroft-Latham", 1.033e9, 6.98e-3, 4.15e-4, 0, 0, 0, 0, damage_type_cl, 1, {1.0e7, 0, 0, 0, 0, 0, 0.5, 0, 0}},
    {"pressure- and rate-dependent", 1.033e9, 6.98e-3, 4.15e-4, 0, 0, 0, 0, damage_type_mtsb, 2, {0.04, 1e-11, 1e-6, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

TEST(DeviceZerilliArmstrongUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const ZaCase& c : za_cases) {
    SCOPED_TRACE(c.name);
    const UnitStart start = za_start(c);
    const std::vector<StepValues> host = run_plastic_host(start, host_za, jc_amplitude);
    const std::vector<StepValues> device =
        run_plastic_device(start, run_material_za, jc_amplitude, za::his_ep, 2);
    expect_paths_agree(host, device, 1e-3);
    // The paths yield: the comparison covers the rate search.
    double largest = 0.0;
    for (const std::vector<double>& row : host.back().point)
      largest = std::max(largest, row[6 + za::his_ep]);
    EXPECT_GT(largest, 0.01);
  }
}

TEST(DeviceZerilliArmstrongUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const UnitStart start = za_start(za_cases[3]);
  const std::vector<StepValues> one =
      run_plastic_device(start, run_material_za, jc_amplitude, za::his_ep, 1);
  const std::vector<StepValues> two =
      run_plastic_device(start, run_material_za, jc_amplitude, za::his_ep, 2);
  for (int32_t k = 0; k < path_steps; ++k)
    EXPECT_TRUE(one[static_cast<size_t>(k)].point == two[static_cast<size_t>(k)].point)
        << "step " << k;
}

// The creep unit: creep, plasticity, heating and damage over the paths.
struct CreepCase {
  const char* name;
  double c0, c1, c2, heat_capacity;
  int32_t damage_type, erosion_flag;
  double damage[9];
};

std::vector<double> creep_case_parameters(const CreepCase& c) {
  std::vector<double> prm = elastic_parameters(2.0e11, 0.3);
  prm[creep::a - 1] = 3.0e8;
  prm[creep::b - 1] = 5.0e8;
  prm[creep::n - 1] = 0.3;
  prm[creep::c0 - 1] = c.c0;
  prm[creep::c1 - 1] = c.c1;
  prm[creep::c2 - 1] = c.c2;
  prm[slot_heat_capacity - 1] = c.heat_capacity;
  prm[slot_work_conversion - 1] = 0.9;
  prm[slot_damage_type - 1] = c.damage_type;
  prm[slot_erosion_flag - 1] = c.erosion_flag;
  for (int i = 0; i < 9; ++i) prm[slot_damage_parameters - 1 + i] = c.damage[i];
  return prm;
}

UnitStart creep_start(const CreepCase& c) {
  UnitStart s;
  s.prm = creep_case_parameters(c);
  s.his.assign(creep::history_length, 0.0);
  s.his[creep::his_temperature] = 300.0;
  init_mat_creep(s.prm.data(), s.sig, s.his.data());
  return s;
}

bool host_creep(const double* eps, const double* deps, double* sig, double* his,
                const double* prm) {
  double k1 = 0.0, k2 = 0.0;
  mat_creep(eps, deps, sig, his, prm, k1, k2);
  return false;
}

// clang-format off
const CreepCase creep_cases[] = {
    {"creep and plasticity", 3.0, 3.0e7, 0, 0, 0, 0, {}},
    {"creep hardening, heated", 2.5, 3.0e7, 4.0e8, 450.0, 0, 0, {}},
    {"fast creep, stress relaxed", 3.0, 1.0e6, 0, 0, 0, 0, {}},
    {"JC damage", 3.0, 3.0e7, 0, 0, damage_type_jc, 0, {0.02, 0.05, 1.5, 0, 0, 0, 0, 0, 0}},
    {"strain damage", 3.0, 3.0e7, 0, 0, damage_type_strain, 2, {0.05, 0, 0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

TEST(DeviceCreepUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const CreepCase& c : creep_cases) {
    SCOPED_TRACE(c.name);
    const UnitStart start = creep_start(c);
    expect_paths_agree(
        run_plastic_host(start, host_creep, jc_amplitude),
        run_plastic_device(start, run_material_creep, jc_amplitude, creep::his_ep, 2), 1e-9);
  }
}

// Under a held stress the creep strain grows at (sigma / c1)^c0 a unit of
// time; the first step, with no stress before it, creeps nothing.
TEST(DeviceCreepUnit, CreepsAtThePowerOfTheStressAndNotInTheFirstStep) {
  CreepCase c{"slow creep", 3.0, 1.0e9, 0, 0, 0, 0, {}};
  UnitStart start = creep_start(c);
  start.prm[creep::a - 1] = 1.0e12;  // no plasticity
  double sig[6] = {}, his[creep::history_length];
  std::copy(start.his.begin(), start.his.end(), his);
  step_clock.step = path_dt;
  const double e1[6] = {0, 0, 0, 1.0e-3, 0, 0}, zero[6] = {};
  double k1 = 0.0, k2 = 0.0;
  mat_creep(e1, e1, sig, his, start.prm.data(), k1, k2);
  EXPECT_EQ(his[creep::his_creep_strain], 0.0) << "no creep in the first step";
  const double u = his[creep::his_last_stress];
  ASSERT_GT(u, 0.0);
  mat_creep(e1, zero, sig, his, start.prm.data(), k1, k2);
  // Within the midpoint rule's relaxation term, 1.5 G (dr/ds) dt.
  const double expected = path_dt * std::pow(u / 1.0e9, 3.0);
  EXPECT_NEAR(his[creep::his_creep_strain], expected, 1e-4 * expected);
}

// A creep resistance of 0 or less (c1 <= 0) means no creep: the point
// follows the material without creep, on host and device alike, where its
// rate was the root of a negative number.
TEST(DeviceCreepUnit, ANonPositiveCreepResistanceCreepsNothing) {
  const UnitStart none = creep_start({"no creep", 3.0, 1.0e20, 0, 0, 0, 0, {}});
  for (const double c1 : {-5.0e8, -1.0}) {
    SCOPED_TRACE(c1);
    CreepCase c{"c1 <= 0", 2.5, c1, 0, 0, 0, 0, {}};
    UnitStart start = creep_start(c);
    start.prm[creep::c1 - 1] = c1;  // past the set-up's default
    const std::vector<StepValues> host = run_plastic_host(start, host_creep, jc_amplitude);
    const std::vector<StepValues> device =
        run_plastic_device(start, run_material_creep, jc_amplitude, creep::his_ep, 2);
    const std::vector<StepValues> reference = run_plastic_host(none, host_creep, jc_amplitude);
    for (int32_t k = 0; k < path_steps; ++k)
      for (int32_t p = 0; p < path_count; ++p)
        for (int i = 0; i < 6; ++i) {
          const size_t q = static_cast<size_t>(i);
          ASSERT_TRUE(std::isfinite(host[static_cast<size_t>(k)].point[static_cast<size_t>(p)][q]));
          EXPECT_EQ(host[static_cast<size_t>(k)].point[static_cast<size_t>(p)][q],
                    reference[static_cast<size_t>(k)].point[static_cast<size_t>(p)][q]);
          EXPECT_EQ(device[static_cast<size_t>(k)].point[static_cast<size_t>(p)][q],
                    host[static_cast<size_t>(k)].point[static_cast<size_t>(p)][q]);
        }
  }
}

TEST(DeviceCreepUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const UnitStart start = creep_start(creep_cases[1]);
  const std::vector<StepValues> one =
      run_plastic_device(start, run_material_creep, jc_amplitude, creep::his_ep, 1);
  const std::vector<StepValues> two =
      run_plastic_device(start, run_material_creep, jc_amplitude, creep::his_ep, 2);
  for (int32_t k = 0; k < path_steps; ++k)
    EXPECT_TRUE(one[static_cast<size_t>(k)].point == two[static_cast<size_t>(k)].point)
        << "step " << k;
}

}  // namespace
