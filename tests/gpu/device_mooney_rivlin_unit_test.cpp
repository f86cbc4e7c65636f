// The rubber's device unit against its host model: the same deformation
// gradients, total strains and increments go through the host's model
// (mat_mooney_rivlin) and through the unit's driver on an emulated device,
// one one-point element a deformation path, and the stresses, histories
// and relaxation bounds must agree within 1e-9 of each quantity's largest
// value on the path (the update has no iteration).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/mooney_rivlin_unit.h"
#include "materials/mat_mooney_rivlin.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// F(s) = R(s) (I + s A) for s from 0 to 1 over the path: the gradient A
// (row-major) and a turn of angle s * turn about z.
struct RubberPath {
  const char* name;
  double a[9];
  double turn;
};
constexpr RubberPath rubber_paths[] = {
    {"uniaxial stretch", {0.3, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"uniaxial compression", {-0.2, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"pure dilation (equal stretches)", {0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01}, 0},
    {"simple shear", {0, 0.4, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"mixed", {0.1, 0.2, -0.05, 0.03, -0.08, 0.1, 0.02, -0.1, 0.05}, 0},
    {"stretch while turning", {0.2, 0, 0, 0, -0.05, 0, 0, 0, -0.05}, 0.6},
};
constexpr int32_t rubber_path_count = 6;
constexpr int32_t rubber_steps = 30;
constexpr double rubber_dt = 1e-5;

// The deformation gradient after step k, its columns one after the other,
// and the small-strain measure sym(F - I) (engineering shears).
void rubber_state(const RubberPath& p, int32_t k, double f[9], double e[6]) {
  const double s = static_cast<double>(k) / rubber_steps;
  double m[3][3];
  device_unit_group::turned_stretch(p.a, p.turn, s, m, e);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) f[3 * c + r] = m[r][c];
}

struct RubberCase {
  const char* name;
  double g[3], beta[3];
};
// One row a reason: no Maxwell element (purely hyperelastic); one element
// with memory; an element without memory (the viscous stress of the
// current rate, relaxation factor 0); the loop ends at the first G = 0, so
// G2 of a material with G1 = 0 adds nothing; three elements.
const RubberCase rubber_cases[] = {
    {"hyperelastic", {0, 0, 0}, {0, 0, 0}},
    {"one Maxwell element", {200.0, 0, 0}, {1e-4, 0, 0}},
    {"element without memory", {200.0, 0, 0}, {0, 0, 0}},
    {"G1 = 0 ends the elements", {0, 300.0, 0}, {0, 1e-4, 0}},
    {"three elements", {200.0, 100.0, 50.0}, {1e-4, 3e-5, 1e-3}},
};

std::vector<double> rubber_parameters(const RubberCase& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1000.0;
  prm[slot_bulk_modulus - 1] = 1e8;
  prm[mooney::c1 - 1] = 0.4e6;
  prm[mooney::c2 - 1] = 0.1e6;
  for (int32_t i = 0; i < 3; ++i) {
    prm[static_cast<size_t>(mooney::maxwell_g(i) - 1)] = c.g[i];
    prm[static_cast<size_t>(mooney::maxwell_beta(i) - 1)] = c.beta[i];
  }
  return prm;
}

// A step's values of every path: stress 6, history 61, relaxation bound.
using RubberRows = std::vector<std::vector<double>>;

// The step of step k: the first is the set-up cycle's 1e-20.
double rubber_step(int32_t k) { return k == 0 ? 1e-20 : rubber_dt; }

std::vector<RubberRows> run_rubber_host(const std::vector<double>& prm) {
  std::vector<RubberRows> out(rubber_steps);
  for (int32_t p = 0; p < rubber_path_count; ++p) {
    std::vector<double> his(mooney::history_length, 0.0);
    double sig[6] = {}, old[6] = {};
    for (int32_t k = 0; k < rubber_steps; ++k) {
      step_clock.step = rubber_step(k);
      double f[9], e[6], de[6];
      rubber_state(rubber_paths[p], k + 1, f, e);
      for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
      std::copy(e, e + 6, old);
      double k4 = 1.0;
      mat_mooney_rivlin(e, de, sig, f, his.data(), prm.data(), k4);
      std::vector<double> row(sig, sig + 6);
      row.insert(row.end(), his.begin(), his.end());
      row.push_back(k4);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

std::vector<RubberRows> run_rubber_device(const std::vector<double>& prm, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const uint64_t n = rubber_path_count;
  DeviceArray<int32_t> elem_fail(n, 0);
  DeviceArray<double> strain(6 * n, 0.0), strain_inc(6 * n, 0.0), defgrad(9 * n, 0.0), stress(6 * n, 0.0),
      his(mooney::history_length * n, 0.0), relax(n, 0.0), stiffness(6 * n, 0.0);
  MaterialGroupArrays a;
  a.mat_parm = prm.data();
  a.elem_fail = elem_fail.get();
  a.strain = strain.get();
  a.strain_inc = strain_inc.get();
  a.defgrad = defgrad.get();
  a.stress = stress.get();
  a.history = his.get();
  a.ip_work_d = relax.get();
  a.elem_stiffness = stiffness.get();
  MaterialGroupValues v = device_unit_group::one_point_group(n, 0.0);
  std::vector<double> old(6 * n, 0.0);
  std::vector<RubberRows> out(rubber_steps);
  for (int32_t k = 0; k < rubber_steps; ++k) {
    std::vector<double> e(6 * n), de(6 * n), planes(9 * n);
    for (uint64_t p = 0; p < n; ++p) {
      double f[9];
      rubber_state(rubber_paths[p], k + 1, f, &e[6 * p]);
      for (uint64_t c = 0; c < 9; ++c) planes[c * n + p] = f[c];
    }
    for (size_t i = 0; i < e.size(); ++i) de[i] = e[i] - old[i];
    old = e;
    device_unit_group::upload(strain, e);
    device_unit_group::upload(strain_inc, de);
    device_unit_group::upload(defgrad, planes);
    v.time_step = rubber_step(k);
    run_material_mooney_rivlin(a, v, nullptr);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = stress.read(), h = his.read(), st = stiffness.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.insert(row.end(), h.begin() + mooney::history_length * p, h.begin() + mooney::history_length * (p + 1));
      row.push_back(st[6 * p + 3]);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

TEST(DeviceMooneyRivlinUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const RubberCase& c : rubber_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = rubber_parameters(c);
    const std::vector<RubberRows> host = run_rubber_host(prm);
    const std::vector<RubberRows> device = run_rubber_device(prm, 2);
    device_unit_comparison::expect_paths_agree(host, device, 1e-9, device_unit_comparison::path_names(rubber_paths));
  }
}

// What the rows claim, read off the device: the first call (step 1e-20)
// writes the elastic stress only, with relaxation bound 1; purely
// hyperelastic rubber has bound 1 and no history; an element without memory
// has bound 0; G1 = 0 keeps G2's history at 0; equal stretches give a
// purely volumetric stress K tr(eps).
TEST(DeviceMooneyRivlinUnit, TheRowsActAsTheySay) {
  const size_t bound = 6 + mooney::history_length;
  const std::vector<RubberRows> elastic = run_rubber_device(rubber_parameters(rubber_cases[0]), 2);
  const std::vector<RubberRows> memory = run_rubber_device(rubber_parameters(rubber_cases[1]), 2);
  const std::vector<RubberRows> instant = run_rubber_device(rubber_parameters(rubber_cases[2]), 2);
  const std::vector<RubberRows> second = run_rubber_device(rubber_parameters(rubber_cases[3]), 2);
  EXPECT_EQ(memory.front()[0][bound], 1.0);
  for (int i = 0; i < mooney::history_length; ++i) EXPECT_EQ(memory.front()[0][6 + static_cast<size_t>(i)], 0.0);
  EXPECT_DOUBLE_EQ(memory.back()[0][bound], std::exp(-rubber_dt / 1e-4));
  EXPECT_EQ(elastic.back()[4][bound], 1.0);
  EXPECT_EQ(instant.back()[4][bound], 0.0);
  for (int i = 0; i < mooney::history_length; ++i) EXPECT_EQ(second.back()[4][6 + static_cast<size_t>(i)], 0.0);
  const std::vector<double>& dilated = elastic.back()[2];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(dilated[static_cast<size_t>(i)], 1e8 * 0.03, 1e-6 * 1e8 * 0.03);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(dilated[static_cast<size_t>(i)], 0.0, 1e-9 * 1e8 * 0.03);
}

TEST(DeviceMooneyRivlinUnit, ResultsAreTheSameBitsOnOneAndTwoThreads) {
  const std::vector<double> prm = rubber_parameters(rubber_cases[4]);
  const std::vector<RubberRows> one = run_rubber_device(prm, 1);
  const std::vector<RubberRows> two = run_rubber_device(prm, 2);
  device_unit_comparison::expect_same_bits(one, two);
}

}  // namespace
