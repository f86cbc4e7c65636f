// The Hoek-Brown rock's device unit (material type 42) against its host
// model: the same total strains and increments go through mat_hoek_brown
// and through the unit's driver on an emulated device, one one-point
// element a strain path, and the stresses and histories agree within 1e-3
// of each quantity's largest value on the path (the return bisects:
// round-off may end it a pass apart). The block size follows the device's
// grid limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/kernels/kernel_launch.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/hoek_brown_unit.h"
#include "materials/mat_hoek_brown.h"
#include "state/material_slots.h"

namespace device_hoek_brown_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;

using Path = device_unit_group::StrainPath;
constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;
constexpr int32_t width = hoek_brown::history_length;
constexpr double shear = 10e9, bulk = 15e9;

struct Case {
  const char* name;
  double psi_max, disturbance;
};
const Case cases[] = {{"no dilation", 0.0, 0.0}, {"dilation 20 degrees", 20.0, 0.0}, {"disturbed, dilation 30", 30.0, 0.5}};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 2600.0;
  prm[slot_shear_modulus - 1] = shear;
  prm[slot_bulk_modulus - 1] = bulk;
  prm[hoek_brown::sig_ci - 1] = 100e6;
  prm[hoek_brown::m_i - 1] = 10.0;
  prm[hoek_brown::gsi - 1] = 50.0;
  prm[hoek_brown::d - 1] = c.disturbance;
  prm[hoek_brown::psi_max - 1] = c.psi_max;
  prm[hoek_brown::sig_psi - 1] = 20e6;
  init_mat_hoek_brown(prm.data());
  return prm;
}

void strain_at(const Path& p, int32_t k, double e[6]) { device_unit_group::ramp_strain(p, k, steps, 0.01, e); }

using Rows = device_unit_comparison::PathSteps;

Rows run_host(const std::vector<double>& prm) {
  Rows out(steps);
  for (int32_t p = 0; p < path_count; ++p) {
    double sig[6] = {}, old[6] = {};
    std::vector<double> his(width, 0.0);
    for (int32_t k = 0; k < steps; ++k) {
      double e[6], de[6];
      strain_at(paths[p], k + 1, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      for (int i = 0; i < 6; ++i) old[i] = e[i];
      mat_hoek_brown(e, de, sig, his.data(), prm.data());
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

Rows run_device(const std::vector<double>& prm, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * path_count, 0.0),
                                  std::vector<double>(width * path_count, 0.0));
  const MaterialGroupValues v = device_unit_group::one_point_group(path_count, dt);
  std::vector<double> old(6 * path_count, 0.0);
  Rows out(steps);
  for (int32_t k = 0; k < steps; ++k) {
    std::vector<double> e, de;
    device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain_at(paths[p], k + 1, ep); });
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(g.strain_inc, de);
    EXPECT_EQ(run_material_hoek_brown(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), h = g.his.read();
    for (size_t p = 0; p < path_count; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

TEST(DeviceHoekBrownUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    const Rows device = run_device(prm, 2);
    expect_paths_agree(run_host(prm), device, 1e-3, path_names(paths));
    EXPECT_GT(device.back()[4][6], 0.0) << "the shear path yields";
  }
}

TEST(DeviceHoekBrownUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  const std::vector<double> prm = parameters(cases[2]);
  expect_same_bits(run_device(prm, 1), run_device(prm, 2));
}

// A hydrostatic trial has no principal difference: it stays as it is,
// with no plastic strain, in tension and in compression (path 2 and 3).
TEST(DeviceHoekBrownUnit, AHydrostaticTrialStays) {
  const std::vector<double> prm = parameters(cases[1]);
  const Rows d = run_device(prm, 2);
  for (const size_t p : {size_t{2}, size_t{3}}) {
    const auto& row = d.back()[p];
    const double e = paths[p].direction[0] * 0.01;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(row[i], 3.0 * bulk * e, 1e-9 * bulk * 0.03) << p;
    for (int i = 3; i < 6; ++i) EXPECT_EQ(row[i], 0.0) << p;
    EXPECT_EQ(row[6], 0.0) << p;
  }
}

// No dilation angle gives the factor 1 at any confinement up to sig_psi;
// the strength's base stops at 1e-6 far in tension.
TEST(DeviceHoekBrownUnit, NoDilationGivesFactorOneAndTheBaseStopsAtOneMillionth) {
  const hoek_brown::PointConstants q = hoek_brown::point_constants(parameters(cases[0]).data());
  for (const double s3 : {1e6, 10e6, 20e6, 30e6}) EXPECT_EQ(hoek_brown::dilation_factor(q, s3), 1.0) << s3;
  const double far = -1e3 * q.tension;
  EXPECT_EQ(hoek_brown::strength(q, far), q.sig_ci * std::pow(1e-6, q.a));
  EXPECT_GT(hoek_brown::strength(q, 0.0), q.sig_ci * std::pow(1e-6, q.a));
}

// With a grid limit of 10 the block grows with the points: 639 points
// launch 64 threads a block, 640 take 128 and 1,280 take 256.
TEST(DeviceHoekBrownUnit, TheBlockSizeFollowsTheGridLimit) {
  kernel_test::use_kernel_device(10);
  const std::vector<double> prm = parameters(cases[0]);
  const struct {
    uint64_t points;
    uint32_t threads;
  } shapes[] = {{639, 64}, {640, 128}, {1280, 256}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.points);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * s.points, 0.0),
                                    std::vector<double>(width * s.points, 0.0));
    EXPECT_EQ(run_material_hoek_brown(g.a, device_unit_group::one_point_group(s.points, dt), nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    EXPECT_STREQ(last_kernel_shape.label, "kernel_mat_hoek_brown");
    EXPECT_EQ(last_kernel_shape.block, s.threads);
    EXPECT_LE(last_kernel_shape.grid, 10u);
  }
}

}  // namespace device_hoek_brown_unit
