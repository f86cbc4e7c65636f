// The ceramic's device unit (material type 31) against its host model: the
// same total strains, increments and point volumes go through mat_ceramic
// (with its spall damage through the host's damage entry) and through the
// unit's driver on an emulated device (the kernel instance of the damage
// type), one one-point element a strain path, and the stresses, histories
// and bulk stiffness agree within 1e-9 of each quantity's largest value on
// the path (the update has no iteration).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/damage_models.h"
#include "materials/damage_point.h"
#include "materials/device/ceramic_unit.h"
#include "materials/mat_ceramic.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_ceramic_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = ceramic::history_length;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double volume0 = 1e-6, dt = 1e-7;

struct Case {
  const char* name;
  int32_t damage_type, erosion_flag;
  double ts;        // brittle time constant (0: D is the stress ratio)
  double sig0_max;  // strength cap of the intact material
  double amplitude;
};
// One row a reason: spall as the stress ratio; spall growing over time
// (erosion flag 0 caps it at 1); no damage model; a strength cap.
const Case cases[] = {
    {"spall as the stress ratio", damage_type_brittle, 3, 0.0, 1e20, 0.01},
    {"spall over time", damage_type_brittle, 0, 1e-6, 1e20, 0.01},
    {"no damage model", 0, 0, 0.0, 1e20, 0.01},
    {"capped strength", damage_type_brittle, 3, 0.0, 2.5e9, 0.01},
};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 3800.0;
  prm[slot_shear_modulus - 1] = 150e9;
  prm[slot_bulk_modulus - 1] = 200e9;
  prm[ceramic::a0 - 1] = 2e9;
  prm[ceramic::b0 - 1] = 1.0;
  prm[ceramic::af - 1] = 0.2e9;
  prm[ceramic::bf - 1] = 1.0;
  prm[ceramic::eps_fail - 1] = 0.02;
  prm[ceramic::sig_spall - 1] = 0.3e9;
  prm[ceramic::k1 - 1] = 200e9;
  prm[ceramic::k2 - 1] = 1e11;
  prm[ceramic::sig0_max - 1] = c.sig0_max;
  prm[ceramic::sigf_max - 1] = 1e20;
  prm[slot_damage_type - 1] = c.damage_type;
  prm[slot_erosion_flag - 1] = c.erosion_flag;
  prm[damage_slot(brittle_damage::sigs) - 1] = 0.3e9;
  prm[damage_slot(brittle_damage::ts) - 1] = c.ts;
  prm[damage_slot(brittle_damage::as) - 1] = 1.0;
  init_mat_ceramic(prm.data());
  return prm;
}

void strain_at(const Case& c, int32_t p, int32_t k, double e[6]) {
  device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, steps, c.amplitude, e);
}
double volume_of(const double e[6]) { return volume0 * (1.0 + e[0] + e[1] + e[2]); }

// A row: stress 6, history 6, tangent.
Rows run_host(const Case& c) {
  const std::vector<double> prm = parameters(c);
  Rows out(steps);
  step_clock.step = dt;
  for (int32_t p = 0; p < path_count; ++p) {
    double sig[6] = {}, old[6] = {};
    std::vector<double> his(width, 0.0);
    for (int32_t k = 0; k < steps; ++k) {
      double e[6], de[6];
      strain_at(c, p, k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      double k2 = 0.0;
      mat_ceramic(e, de, sig, his.data(), prm.data(), volume_of(e), volume0, k2);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(k2);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  step_clock.step = 0.0;
  return out;
}

Rows run_device(const Case& c, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const std::vector<double> prm = parameters(c);
  const uint64_t n = path_count;
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), std::vector<double>(width * n, 0.0));
  DeviceArray<double> volume(n, volume0), volume_start(n, volume0);
  g.a.volume = volume.get();
  g.a.volume0 = volume_start.get();
  const MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
  std::vector<double> old(6 * n, 0.0);
  Rows out(steps);
  for (int32_t k = 0; k < steps; ++k) {
    std::vector<double> e, de, vols(n);
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain_at(c, p, k + 1, ep); });
    for (uint64_t p = 0; p < n; ++p) vols[p] = volume_of(&e[6 * p]);
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    device_unit_group::upload(volume, vols);
    device_unit_group::upload(g.stiffness, std::vector<double>(6 * n, 0.0));
    EXPECT_EQ(run_material_ceramic(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read(), st = g.stiffness.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
      row.push_back(st[6 * p + 1]);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

constexpr size_t his = 6;

TEST(DeviceCeramicUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 2);
    expect_paths_agree(run_host(c), device, 1e-9, device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers flow, degradation and, with a damage model,
    // spall: some path has each.
    double ep = 0.0, degradation = 0.0, spall = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + ceramic::his_plastic]);
        degradation = std::max(degradation, row[his + ceramic::his_degradation]);
        spall = std::max(spall, row[his + ceramic::his_spall]);
      }
    EXPECT_GT(ep, 0.0);
    EXPECT_GT(degradation, 0.0);
    EXPECT_EQ(spall > 0.0, c.damage_type != 0);
  }
}

TEST(DeviceCeramicUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

}  // namespace device_ceramic_unit
