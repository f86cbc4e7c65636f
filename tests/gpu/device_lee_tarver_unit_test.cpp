// The reactive explosive's device unit against its host model: the same
// increments go through the host's model (mat_lee_tarver) and through the
// unit's driver on an emulated device, one one-point element a strain
// path, and the stresses, histories and bulk stiffness bounds must agree
// within 1e-3 of each quantity's largest value on the path (the pressure
// equilibrium iterates: round-off may end it a pass apart). An equilibrium
// that does not converge flags its element for the host's stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/lee_tarver_unit.h"
#include "materials/mat_lee_tarver.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// The strain increment of each step of a path (engineering shears): a
// loading part of `load` steps, then the rest of the path holds the
// strain (the reaction goes on at constant volume).
struct ExplosivePath {
  const char* name;
  double increment[6];
};
constexpr ExplosivePath explosive_paths[] = {
    {"hydrostatic compression", {-1e-3, -1e-3, -1e-3, 0, 0, 0}},
    {"uniaxial compression", {-3e-3, 0, 0, 0, 0, 0}},
    {"compression and shear", {-1.5e-3, -5e-4, -5e-4, 2e-3, -1e-3, 5e-4}},
    {"expansion", {1e-3, 1e-3, 1e-3, 0, 0, 0}},
    {"simple shear", {0, 0, 0, 4e-3, 0, 0}},
};
constexpr int32_t explosive_path_count = 5;
constexpr int32_t explosive_steps = 60;
constexpr int32_t explosive_load_steps = 20;
constexpr double explosive_dt = 1e-7;

struct ExplosiveCase {
  const char* name;
  double yield_a, yield_b, a_burn, ignition, growth1, growth2, f3;
};
// One row a reason: no reaction; ignition alone; both growth terms (the
// second from F = 0.2); the strength with hardening.
const ExplosiveCase explosive_cases[] = {
    {"inert (ignition out of reach)", 0.2e9, 0, 0.5, 1e12, 0, 0, 1},
    {"ignition and first growth", 0.2e9, 0, 0.01, 1e14, 1e-11, 0, 1},
    {"both growth terms", 0.2e9, 0, 0.01, 1e14, 1e-11, 1e-12, 0.2},
    {"hardening strength", 0.1e9, 0.5e9, 0.01, 1e13, 1e-12, 0, 1},
};

double& explosive_slot(std::vector<double>& prm, int32_t slot) { return prm[static_cast<size_t>(slot - 1)]; }

// The parameter block as the material report leaves it and the history as
// the point set-up leaves it (point volume 1e-6 m3).
std::vector<double> explosive_parameters(const ExplosiveCase& c) {
  std::vector<double> prm(100, 0.0);
  explosive_slot(prm, slot_density) = 1842.0;
  explosive_slot(prm, lee_tarver::a) = c.yield_a;
  explosive_slot(prm, lee_tarver::b) = c.yield_b;
  explosive_slot(prm, lee_tarver::n) = 0.5;
  const double values[] = {7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 8.524e11, 1.802e10, 4.6, 1.3, 0.38, 8.5e9};
  for (int32_t k = 0; k < 11; ++k) explosive_slot(prm, lee_tarver::a_ur + k) = values[k];
  explosive_slot(prm, lee_tarver::a_burn) = c.a_burn;
  explosive_slot(prm, lee_tarver::b_burn) = 0.667;
  explosive_slot(prm, lee_tarver::c_burn) = 0.667;
  explosive_slot(prm, lee_tarver::d_burn) = 0.333;
  explosive_slot(prm, lee_tarver::e_burn) = 0.667;
  explosive_slot(prm, lee_tarver::g_burn) = 0.333;
  explosive_slot(prm, lee_tarver::i_burn) = c.ignition;
  explosive_slot(prm, lee_tarver::x_burn) = 4.0;
  explosive_slot(prm, lee_tarver::y_burn) = 2.0;
  explosive_slot(prm, lee_tarver::z_burn) = 2.0;
  explosive_slot(prm, lee_tarver::f1) = 0.3;
  explosive_slot(prm, lee_tarver::f2) = 1.0;
  explosive_slot(prm, lee_tarver::f3) = c.f3;
  explosive_slot(prm, lee_tarver::g1) = c.growth1;
  explosive_slot(prm, lee_tarver::g2) = c.growth2;
  explosive_slot(prm, slot_shear_modulus) = 3.54e9;
  return prm;
}

std::vector<double> explosive_start_history(std::vector<double>& prm) {
  std::vector<double> his(lee_tarver::history_length, 0.0);
  double s1 = 0.0, s2 = 0.0;
  init_mat_lee_tarver(prm.data(), his.data(), 1e-6, 8e-6, s1, s2);
  return his;
}

const double* path_increment(int32_t p, int32_t k) {
  static const double none[6] = {};
  return k < explosive_load_steps ? explosive_paths[p].increment : none;
}

// A step's values of every path: stress 6, history 15, bulk bound.
using ExplosiveRows = std::vector<std::vector<double>>;

std::vector<ExplosiveRows> run_explosive_host(std::vector<double> prm) {
  const std::vector<double> start = explosive_start_history(prm);
  std::vector<ExplosiveRows> out(explosive_steps);
  for (int32_t p = 0; p < explosive_path_count; ++p) {
    std::vector<double> his = start;
    double sig[6] = {};
    for (int32_t k = 0; k < explosive_steps; ++k) {
      step_clock.step = explosive_dt;
      step_clock.time = k * explosive_dt;
      double k2 = 0.0;
      mat_lee_tarver(path_increment(p, k), sig, his.data(), prm.data(), k2, 1, 1, 0);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(k2);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

std::vector<ExplosiveRows> run_explosive_device(std::vector<double> prm, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const std::vector<double> start = explosive_start_history(prm);
  const uint64_t n = explosive_path_count;
  std::vector<double> history;
  for (uint64_t i = 0; i < n; ++i) history.insert(history.end(), start.begin(), start.end());
  DeviceArray<int32_t> ip_fail(n, 0), elem_fail(n, 0);
  DeviceArray<double> strain_inc(6 * n, 0.0), stress(6 * n, 0.0), his(history), bulk(n, 0.0),
      stiffness(6 * n, 0.0);
  MaterialGroupArrays a;
  a.mat_parm = prm.data();
  a.ip_fail = ip_fail.get();
  a.elem_fail = elem_fail.get();
  a.strain_inc = strain_inc.get();
  a.stress = stress.get();
  a.history = his.get();
  a.ip_bulk = bulk.get();
  a.elem_stiffness = stiffness.get();
  MaterialGroupValues v = device_unit_group::one_point_group(n, explosive_dt);
  std::vector<ExplosiveRows> out(explosive_steps);
  for (int32_t k = 0; k < explosive_steps; ++k) {
    std::vector<double> de(6 * n);
    for (int32_t p = 0; p < explosive_path_count; ++p)
      std::copy(path_increment(p, k), path_increment(p, k) + 6, de.begin() + 6 * p);
    device_unit_group::upload(strain_inc.get(), de);
    v.sim_time = k * explosive_dt;
    run_material_lee_tarver(a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = stress.read(), h = his.read(), st = stiffness.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + lee_tarver::history_length * p,
                 h.begin() + lee_tarver::history_length * (p + 1));
      row.push_back(st[6 * p + 1]);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  EXPECT_EQ(elem_fail.read(), std::vector<int32_t>(n, 0)) << "no element flagged";
  return out;
}

TEST(DeviceLeeTarverUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const ExplosiveCase& c : explosive_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = explosive_parameters(c);
    const std::vector<ExplosiveRows> host = run_explosive_host(prm);
    const std::vector<ExplosiveRows> device = run_explosive_device(prm, 2);
    device_unit_comparison::expect_paths_agree(host, device, 1e-3, device_unit_comparison::path_names(explosive_paths));
  }
}

// The table exercises what it claims: the inert case never reacts, the
// burning cases pass F = 0.001 (the equilibrium iterates) on the
// compression paths and F stays within [0, 1] everywhere; the expanding
// point carries no bulk viscosity.
TEST(DeviceLeeTarverUnit, TheCasesReactAsTheirRowsSayAndFStaysWithinZeroAndOne) {
  const size_t f = 6 + lee_tarver::his_f, q = 6 + lee_tarver::his_bulk_pressure;
  for (size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(explosive_cases[c].name);
    const std::vector<ExplosiveRows> device = run_explosive_device(explosive_parameters(explosive_cases[c]), 2);
    for (const ExplosiveRows& s : device)
      for (const std::vector<double>& row : s) {
        EXPECT_GE(row[f], 0.0);
        EXPECT_LE(row[f], 1.0);
      }
    const double f_end = device.back()[0][f];
    if (c == 0) EXPECT_EQ(f_end, 0.0);
    else EXPECT_GT(f_end, 0.001) << "hydrostatic compression burns";
    for (const ExplosiveRows& s : device) EXPECT_EQ(s[3][q], 0.0) << "expansion: no bulk viscosity";
  }
}

TEST(DeviceLeeTarverUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const std::vector<double> prm = explosive_parameters(explosive_cases[2]);
  const std::vector<ExplosiveRows> one = run_explosive_device(prm, 1);
  const std::vector<ExplosiveRows> two = run_explosive_device(prm, 2);
  device_unit_comparison::expect_same_bits(one, two);
}

// Pressures that only follow the energies, with no chemical energy: the
// equilibrium never converges. The device leaves the point at the state of
// the step's start with the host's residual in word 2 and flags the element
// (the other element goes on); a failed element is left alone.
TEST(DeviceLeeTarverUnit, AnEquilibriumThatDoesNotConvergeFlagsItsElementWithTheHostResidual) {
  kernel_test::use_kernel_device();
  std::vector<double> prm(100, 0.0);
  explosive_slot(prm, slot_density) = 1842.0;
  explosive_slot(prm, lee_tarver::ohm_ur) = 0.5;
  explosive_slot(prm, lee_tarver::a_burn) = 0.5;
  explosive_slot(prm, slot_shear_modulus) = 3.54e9;
  std::vector<double> stuck(lee_tarver::history_length, 0.0);
  stuck[lee_tarver::his_f] = 0.5;
  stuck[lee_tarver::his_energy_unreacted] = 1e6;
  stuck[lee_tarver::his_energy_products] = 1e6;
  stuck[lee_tarver::his_v_unreacted] = stuck[lee_tarver::his_v_products] = 1.0;
  std::vector<double> inert = explosive_start_history(prm);
  std::vector<double> history = stuck;
  history.insert(history.end(), inert.begin(), inert.end());
  history.insert(history.end(), stuck.begin(), stuck.end());

  // The host's point update of the stuck point.
  std::vector<double> host_his = stuck;
  double host_sig[6] = {};
  const double none[6] = {};
  const lee_tarver::PointResult host = lee_tarver::point_update(
      lee_tarver::point_constants(prm.data()), none, host_sig, host_his.data(), 1e-7, 1e-6,
      [](const lee_tarver::PassState&) {});
  ASSERT_TRUE(host.unconverged);

  DeviceArray<int32_t> ip_fail(3, 0), elem_fail(std::vector<int32_t>{0, 0, 4});
  DeviceArray<double> strain_inc(18, 0.0), stress(18, 0.0), his(history), bulk(3, 0.0), stiffness(18, 0.0);
  LeeTarverUnitBlock block;
  block.point = lee_tarver::point_constants(prm.data());
  block.time_step = 1e-7;
  block.sim_time = 1e-6;
  launch_mat_lee_tarver(ip_fail.get(), elem_fail.get(), stress.get(), strain_inc.get(), his.get(), bulk.get(),
                        block, 1, 3, nullptr);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  EXPECT_EQ(elem_fail.read(), (std::vector<int32_t>{lee_tarver::stop_flag, 0, 4}));
  EXPECT_EQ(ip_fail.read(), (std::vector<int32_t>{1, 0, 0}));
  const std::vector<double> h = his.read();
  std::vector<double> expected = stuck;
  expected[lee_tarver::his_stop_residual] = host.residual;
  EXPECT_EQ(std::vector<double>(h.begin(), h.begin() + lee_tarver::history_length), expected);
  EXPECT_EQ(std::vector<double>(h.begin() + 2 * lee_tarver::history_length, h.end()), stuck)
      << "the failed element's point is left";
  EXPECT_EQ(std::vector<double>(h.begin() + lee_tarver::history_length, h.begin() + 2 * lee_tarver::history_length),
            inert)
      << "an undeformed unreacted point keeps its state";
}

}  // namespace
