// The Johnson-Holmquist ceramic's device unit (material type 20) against
// its host model: the same increments, point volumes and steps go through
// mat_jh_ceramic and through the unit's driver on an emulated device, one
// one-point element a strain path, and the stresses, histories, failure
// flags and bulk stiffness agree within 1e-9 of each quantity's largest
// value on the path (the update has no iteration).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/jh_ceramic_unit.h"
#include "materials/mat_jh_ceramic.h"
#include "state/family_codes.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_jh_ceramic_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = jh_ceramic::history_length;
constexpr int32_t path_count = 7;
constexpr double volume0 = 1e-6;
constexpr double hel = 2.79e9, phel = 1.46e9;

struct Case {
  const char* name;
  double c, y;     // rate coefficient, filter rate
  int32_t erode;   // 0, 1 (fails the element), 2 (fractured = intact)
  double amplitude;
  int32_t steps;
  double dt;
};
// One row a reason: the plain model; with the rate factor; with the stress
// filter; eroding at full damage; with erode 2.
const Case cases[] = {
    {"plain", 0.0, 0.0, 0, 0.02, 40, 1e-7},
    {"rate factor", 0.01, 0.0, 0, 0.02, 40, 1e-7},
    {"stress filter", 0.0, 5e6, 0, 0.02, 40, 1e-7},
    {"eroding", 0.0, 0.0, 1, 0.04, 40, 1e-7},
    {"fractured as intact", 0.0, 0.0, 2, 0.02, 40, 1e-7},
};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 3700.0;
  prm[slot_shear_modulus - 1] = 90.16e9;
  prm[slot_bulk_modulus - 1] = 130.95e9;
  prm[jh_ceramic::a - 1] = 0.93;
  prm[jh_ceramic::b - 1] = 0.31;
  prm[jh_ceramic::c - 1] = c.c;
  prm[jh_ceramic::m - 1] = 0.6;
  prm[jh_ceramic::n - 1] = 0.6;
  prm[jh_ceramic::eps0 - 1] = 1.0;
  prm[jh_ceramic::t - 1] = 0.2e9;
  prm[jh_ceramic::hel - 1] = hel;
  prm[jh_ceramic::phel - 1] = phel;
  prm[jh_ceramic::beta - 1] = 1.0;
  prm[jh_ceramic::d1 - 1] = 0.005;
  prm[jh_ceramic::d2 - 1] = 1.0;
  prm[jh_ceramic::k1 - 1] = 130.95e9;
  prm[jh_ceramic::k2 - 1] = 0.0;
  prm[jh_ceramic::k3 - 1] = 0.0;
  prm[jh_ceramic::erode - 1] = c.erode;
  prm[jh_ceramic::y - 1] = c.y;
  prm[jh_ceramic::shel - 1] = 1.5 * (hel - phel);
  return prm;
}

// The total strain of path p after step k and the point volume it gives.
void strain_at(const Case& c, int32_t p, int32_t k, double e[6]) {
  device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, c.steps, c.amplitude, e);
}
double volume_of(const double e[6]) { return volume0 * (1.0 + e[0] + e[1] + e[2]); }

// A row: stress 6, history 6, failed, tangent.
Rows run_host(const Case& c) {
  const std::vector<double> prm0 = parameters(c);
  Rows out(static_cast<size_t>(c.steps));
  step_clock.step = c.dt;
  for (int32_t p = 0; p < path_count; ++p) {
    std::vector<double> prm = prm0;
    double sig[6] = {}, old[6] = {};
    std::vector<double> his(width, 0.0);
    init_mat_jh_ceramic(prm.data(), his.data());
    int32_t fail = 0;
    for (int32_t k = 0; k < c.steps; ++k) {
      double e[6], de[6];
      strain_at(c, p, k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      double k2 = 0.0;
      if (fail == 0) mat_jh_ceramic(de, sig, fail, his.data(), prm.data(), volume_of(e), volume0, k2, 1, 1);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(fail != 0 ? 1.0 : 0.0);
      row.push_back(k2);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  step_clock.step = 0.0;
  return out;
}

Rows run_device(const Case& c, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  std::vector<double> prm = parameters(c);
  const uint64_t n = path_count;
  std::vector<double> history;
  for (uint64_t i = 0; i < n; ++i) {
    std::vector<double> his(width, 0.0);
    init_mat_jh_ceramic(prm.data(), his.data());
    history.insert(history.end(), his.begin(), his.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), history);
  DeviceArray<double> volume(n, volume0), volume_start(n, volume0);
  g.a.volume = volume.get();
  g.a.volume0 = volume_start.get();
  const MaterialGroupValues v = device_unit_group::one_point_group(n, c.dt);
  std::vector<double> old(6 * n, 0.0);
  std::vector<bool> was_failed(n, false);
  Rows out(static_cast<size_t>(c.steps));
  for (int32_t k = 0; k < c.steps; ++k) {
    std::vector<double> e, de, vols(n);
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain_at(c, p, k + 1, ep); });
    for (uint64_t p = 0; p < n; ++p) vols[p] = volume_of(&e[6 * p]);
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    device_unit_group::upload(volume, vols);
    // The element bound starts at 0 each step, as the host's.
    device_unit_group::upload(g.stiffness, std::vector<double>(6 * n, 0.0));
    EXPECT_EQ(run_material_jh_ceramic(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read(), st = g.stiffness.read();
    const std::vector<int32_t> f = g.elem_fail.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
      row.push_back(f[p] > 0 ? 1.0 : 0.0);
      // A failed element's bound is no longer formed (the host calls no model).
      row.push_back(was_failed[p] ? 0.0 : st[6 * p + 1]);
      out[static_cast<size_t>(k)].push_back(row);
    }
    for (uint64_t p = 0; p < n; ++p) was_failed[p] = f[p] > 0;
  }
  return out;
}

constexpr size_t his = 6, failed_at = 6 + width;

TEST(DeviceJhCeramicUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 2);
    expect_paths_agree(run_host(c), device, 1e-9, device_unit_comparison::path_names(device_unit_group::seven_paths));
    double damage = 0.0;
    bool failed = false;
    for (const auto& row : device.back()) {
      damage = std::max(damage, row[his + jh_ceramic::his_damage]);
      failed = failed || row[failed_at] == 1.0;
    }
    EXPECT_GT(damage, 0.0) << "some path damages";
    EXPECT_EQ(failed, c.erode == 1) << "only erode 1 fails an element";
  }
}

TEST(DeviceJhCeramicUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// With a filter rate the filtered equivalent stress of the third history
// word advances every step: q_f = z q_f' + (1 - z) q, z = exp(-y dt), from
// the trial equivalent stress q, which while the point stays elastic is the
// von Mises stress after the step. 100 elastic steps of simple shear.
TEST(DeviceJhCeramicUnit, TheStressFilterAdvancesEveryStep) {
  Case c = cases[2];
  c.amplitude = 0.001;
  c.steps = 100;
  const Rows device = run_device(c, 2);
  expect_paths_agree(run_host(c), device, 1e-9, device_unit_comparison::path_names(device_unit_group::seven_paths));
  const double z = std::exp(-c.y * c.dt);
  double expected = 0.0;
  constexpr size_t shear = 4;
  for (size_t k = 0; k < device.size(); ++k) {
    const auto& row = device[k][shear];
    ASSERT_EQ(row[his + jh_ceramic::his_plastic], 0.0) << "the point stays elastic, step " << k;
    const double q = std::sqrt(3.0) * std::fabs(row[3]);
    expected = z * expected + (1.0 - z) * q;
    ASSERT_GT(q, 0.0);
    ASSERT_NEAR(row[his + jh_ceramic::his_filtered], expected, 1e-12 * q) << "step " << k;
  }
}

}  // namespace device_jh_ceramic_unit

namespace device_jh_ceramic_unit {

// An eight-point element with erode 1 fails in the step its first point
// reaches full damage, as on the host (where the first failing point sets
// the element's flag), though its other seven points stay intact.
TEST(DeviceJhCeramicUnit, AnElementFailsAtItsFirstFailedPoint) {
  kernel_test::use_kernel_device(2147483647, 64, 2);
  const Case& c = cases[3];
  std::vector<double> prm = parameters(c);
  constexpr uint64_t nip = 8;
  std::vector<double> history;
  for (uint64_t i = 0; i < nip; ++i) {
    std::vector<double> h(width, 0.0);
    init_mat_jh_ceramic(prm.data(), h.data());
    history.insert(history.end(), h.begin(), h.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * nip, 0.0), history);
  DeviceArray<double> volume(nip, volume0), volume_start(nip, volume0);
  g.a.volume = volume.get();
  g.a.volume0 = volume_start.get();
  MaterialGroupValues v = device_unit_group::one_point_group(nip, c.dt);
  v.ips_per_element = nip;
  v.element_count = 1;
  v.family_code = family_hexl;
  std::vector<double> old(6 * nip, 0.0);
  int32_t failed_at_step = -1, damaged_at_step = -1;
  for (int32_t k = 0; k < c.steps && failed_at_step < 0; ++k) {
    std::vector<double> e, de, vols(nip);
    // Point 0 stretched in hydrostatic tension, the others at rest.
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) {
      if (p == 0) strain_at(c, 2, k + 1, ep);
    });
    for (uint64_t p = 0; p < nip; ++p) vols[p] = volume_of(&e[6 * p]);
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    device_unit_group::upload(volume, vols);
    ASSERT_EQ(run_material_jh_ceramic(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> h = g.his.read();
    if (damaged_at_step < 0 && h[jh_ceramic::his_damage] == 1.0) damaged_at_step = k;
    for (uint64_t p = 1; p < nip; ++p) ASSERT_EQ(h[width * p + jh_ceramic::his_damage], 0.0);
    if (g.elem_fail.read()[0] > 0) failed_at_step = k;
  }
  ASSERT_GE(damaged_at_step, 0) << "the stretched point reaches full damage";
  EXPECT_EQ(failed_at_step, damaged_at_step);
}

}  // namespace device_jh_ceramic_unit
