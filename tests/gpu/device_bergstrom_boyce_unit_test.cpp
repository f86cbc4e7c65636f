// The eight-chain rubber's device unit (material type 40) against its host
// model: the same deformation gradients, total strains and increments go
// through mat_bergstrom_boyce and through the unit's driver on an emulated
// device, one one-point element a deformation path, from the host set-up's
// history; the stresses, histories and the element's rate filter factor
// agree within 1e-9 of each quantity's largest value on the path (the
// update has no iteration).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/bergstrom_boyce_unit.h"
#include "materials/mat_eight_chain.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_bergstrom_boyce_unit {

using kernel_test::DeviceArray;
namespace bb = bergstrom_boyce;

// F(s) = R(s) (I + s A) for s from 0 to 1: the gradient A (row-major) and
// a turn of angle s * turn about z. `fixed`: F stays I while the strains
// follow A (the chain stretch stays exactly 1 under a deviatoric rate).
struct Path {
  const char* name;
  double a[9];
  double turn;
  bool fixed;
};
constexpr Path paths[] = {
    {"uniaxial stretch", {0.6, 0, 0, 0, 0, 0, 0, 0, 0}, 0, false},
    {"uniaxial compression", {-0.3, 0, 0, 0, 0, 0, 0, 0, 0}, 0, false},
    {"pure dilation", {0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01}, 0, false},
    {"simple shear", {0, 0.8, 0, 0, 0, 0, 0, 0, 0}, 0, false},
    {"mixed", {0.2, 0.3, -0.05, 0.03, -0.1, 0.1, 0.02, -0.1, 0.05}, 0, false},
    {"stretch while turning", {0.4, 0, 0, 0, -0.1, 0, 0, 0, -0.1}, 0.6, false},
    {"shear rate at a unit chain stretch", {0, 0.2, 0, 0, 0, 0, 0, 0, 0}, 0, true},
};
constexpr int32_t path_count = 7;
constexpr int32_t steps = 30;
constexpr double dt = 1e-4;

void state(const Path& p, int32_t k, double f[9], double e[6]) {
  const double s = static_cast<double>(k) / steps;
  double m[3][3];
  device_unit_group::turned_stretch(p.a, p.turn, s, m, e);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) f[3 * c + r] = p.fixed ? (r == c ? 1.0 : 0.0) : m[r][c];
}

struct Case {
  const char* name;
  double lock, gamma0, xi, b, m, b0, wc, erode;
};
// One row a reason: the second flow law with softening and damage; the
// first flow law; the second at xi = 0, where the stretch term's base
// reaches 0 (kept at 1e-6); a locking stretch below the chain stretch
// (R = 100, no network B); no reference rate (no network B); damage to 1 under erode 1.
const Case cases[] = {
    {"second flow law, damage", 3.0, 1.0, 0.05, 1.5, 2.0, 0.0, 1e4, 0},
    {"first flow law", 3.0, 1.0, 0.0, 0.0, 0.0, 3e5, 0.0, 0},
    {"second flow law at xi = 0", 3.0, 1.0, 0.0, 1.5, 2.0, 0.0, 0.0, 0},
    {"chain stretch past the lock", 1.02, 0.0, 0.05, 1.5, 2.0, 0.0, 0.0, 0},
    {"no reference rate", 3.0, 0.0, 0.05, 1.5, 2.0, 0.0, 0.0, 0},
    {"damage to failure, erode 1", 3.0, 1.0, 0.05, 1.5, 2.0, 0.0, 1.0, 1},
};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1100.0;
  prm[slot_bulk_modulus - 1] = 1e9;
  prm[slot_shear_modulus - 1] = 1e6;
  prm[bb::mu - 1] = 1e6;
  prm[bb::lam_lock - 1] = c.lock;
  prm[bb::a0 - 1] = 0.5;
  prm[bb::a1 - 1] = 1.0;
  prm[bb::vf_max - 1] = 0.3;
  prm[bb::gamma0 - 1] = c.gamma0;
  prm[bb::xi - 1] = c.xi;
  prm[bb::b - 1] = c.b;
  prm[bb::tau0 - 1] = 2e5;
  prm[bb::q - 1] = 1e5;
  prm[bb::c - 1] = 10.0;
  prm[bb::m - 1] = c.m;
  prm[bb::cdec - 1] = 3e-4;
  prm[bb::wc - 1] = c.wc;
  prm[bb::erode - 1] = c.erode;
  prm[bb::b0 - 1] = c.b0;
  prm[bb::b1 - 1] = 1.0;
  prm[bb::b2 - 1] = 0.5;
  std::vector<double> his(bb::history_length, 0.0);
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  init_mat_bergstrom_boyce(prm.data(), his.data(), s1, s2, s3);
  return prm;
}

std::vector<double> fresh_history() {
  std::vector<double> prm(100, 0.0), his(bb::history_length, 0.0);
  prm[bb::lam_lock - 1] = 3.0;
  double s1 = 0.0, s2 = 0.0, s3 = 0.0;
  init_mat_bergstrom_boyce(prm.data(), his.data(), s1, s2, s3);
  return his;
}

// A step's values of every path: stress 6, history 12, the rate filter
// factor, the failed count (host) or the element's flag (device).
using Rows = std::vector<std::vector<double>>;
constexpr size_t factor_at = 6 + bb::history_length, fail_at = factor_at + 1;

std::vector<Rows> run_host(const std::vector<double>& prm) {
  std::vector<Rows> out(steps);
  step_clock.step = dt;
  for (int32_t p = 0; p < path_count; ++p) {
    std::vector<double> his = fresh_history();
    double sig[6] = {}, old[6] = {}, k4 = 0.0;
    int32_t failed = 0;
    for (int32_t k = 0; k < steps; ++k) {
      double f[9], e[6], de[6];
      state(paths[p], k + 1, f, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      std::copy(e, e + 6, old);
      // A failed element is no longer updated (the framework zeroes its
      // stresses and calls no model).
      if (failed == 0) {
        k4 = 0.0;
        mat_bergstrom_boyce(e, de, sig, f, his.data(), prm.data(), 1.0, k4, failed);
      }
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(k4);
      row.push_back(failed);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

std::vector<Rows> run_device(const std::vector<double>& prm, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const uint64_t n = path_count;
  std::vector<double> history;
  for (uint64_t p = 0; p < n; ++p) {
    const std::vector<double> his = fresh_history();
    history.insert(history.end(), his.begin(), his.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), history);
  DeviceArray<double> defgrad(9 * n, 0.0), volume(n, 1.0);
  g.a.defgrad = defgrad.get();
  g.a.volume = volume.get();
  const MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
  return device_unit_group::run_device_steps(
      g, n, steps, bb::history_length,
      [](int32_t p, int32_t k, double* e) {
        double f[9];
        state(paths[p], k, f, e);
      },
      [&](int32_t k, const std::vector<double>&) {
        std::vector<double> planes(9 * n);
        for (uint64_t p = 0; p < n; ++p) {
          double f[9], e[6];
          state(paths[p], k, f, e);
          for (uint64_t c = 0; c < 9; ++c) planes[c * n + p] = f[c];
        }
        device_unit_group::upload(defgrad, planes);
        return run_material_bergstrom_boyce(g.a, v, nullptr);
      },
      [&](const std::vector<double>&, auto& rows) {
        const std::vector<double> st = g.stiffness.read();
        const std::vector<int32_t> failed = g.elem_fail.read();
        for (uint64_t p = 0; p < n; ++p) {
          rows[p].push_back(st[6 * p + 3]);
          rows[p].push_back(failed[p] != 0 ? 1.0 : 0.0);
        }
      });
}

TEST(DeviceBergstromBoyceUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    device_unit_comparison::expect_paths_agree(run_host(prm), run_device(prm, 2), 1e-9,
                                               device_unit_comparison::path_names(paths));
  }
}

TEST(DeviceBergstromBoyceUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c);
    device_unit_comparison::expect_same_bits(run_device(prm, 1), run_device(prm, 2));
  }
}

// What the rows claim, read off the device. Second law at xi = 0 with the
// chain stretch held at 1 under a shear rate: the stretch term's base is
// 1e-6, not 0, so the viscous stress is finite and carries the flow stress.
// Past the lock the network A factor uses R = 100. Without a reference rate
// network B carries nothing (a pure shear stress is network A's alone, 0 at
// a unit chain stretch). The energy measure stays finite near the lock,
// where sinh of the inverse Langevin value overflows. Damage reaching 1 under erode 1 keeps the pressure
// only and fails the element.
TEST(DeviceBergstromBoyceUnit, TheRowsActAsTheySay) {
  const size_t unit_stretch = 6;
  const std::vector<Rows> guarded = run_device(parameters(cases[2]), 2);
  for (const auto& step : guarded)
    for (const double x : step[unit_stretch]) EXPECT_TRUE(std::isfinite(x));
  const double tau = guarded.back()[unit_stretch][3];
  EXPECT_GT(std::fabs(tau), 1e5) << "the viscous network carries the shear";
  EXPECT_EQ(guarded.back()[unit_stretch][6 + bb::his_chain], 1.0);

  const std::vector<double> locked_prm = parameters(cases[3]);
  const std::vector<Rows> locked = run_device(locked_prm, 2);
  const auto& stretched = locked.back()[0];
  {
    double f[9], e[6];
    state(paths[0], steps, f, e);
    const double j = f[0] * f[4] * f[8], sc = std::pow(j, -2.0 / 3.0);
    const double c11 = f[0] * f[0] * sc, c22 = f[4] * f[4] * sc, c33 = f[8] * f[8] * sc;
    const double chain = std::sqrt((c11 + c22 + c33) / 3.0);
    ASSERT_GE(chain / 1.02, 1.0);
    EXPECT_EQ(stretched[6 + bb::his_chain], chain);
    const double soft = stretched[6 + bb::his_soft];
    const double factor = 1e6 * (1.0 - soft) / (j * chain) * 100.0 / locked_prm[bb::b_ref - 1];
    EXPECT_NEAR(stretched[0] - stretched[1], factor * (c11 - c22), 1e-9 * factor * (c11 - c22));
  }

  // Just below the lock the inverse Langevin value is far past sinh's
  // range: the energy measure stays finite on every path.
  for (const auto& step : locked)
    for (const auto& row : step) EXPECT_TRUE(std::isfinite(row[6 + bb::his_energy]));

  const std::vector<Rows> no_b = run_device(parameters(cases[4]), 2);
  for (const auto& step : no_b) EXPECT_EQ(step[unit_stretch][3], 0.0);

  const std::vector<Rows> eroding = run_device(parameters(cases[5]), 2);
  bool any = false;
  for (int32_t p = 0; p < path_count; ++p) {
    const auto& row = eroding.back()[static_cast<size_t>(p)];
    if (row[6 + bb::his_damage] < 1.0) continue;
    any = true;
    EXPECT_EQ(row[fail_at], 1.0) << paths[p].name;
    EXPECT_EQ(row[3], 0.0);
    EXPECT_EQ(row[0], row[1]);
  }
  EXPECT_TRUE(any) << "no path reaches full damage";
}

}  // namespace device_bergstrom_boyce_unit
