// The dispersed-tissue device unit (material type 30) against its host
// model: the same deformation gradients and stretches go through
// mat_tissue_dispersed and through the unit's driver on an emulated device,
// one one-point element a deformation path, from the host set-up's history;
// the stresses and the element's shear and bulk stiffness words agree within
// 1e-9 of each quantity's largest value on the path (no iteration), for one
// and two fibre families, both fibre laws, both stiffness estimates and
// axes along the global ones or turned 30 degrees about a skew axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/tissue_unit.h"
#include "materials/mat_tissue.h"
#include "maths/tensor_algebra.h"
#include "state/material_slots.h"

namespace device_tissue_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

// F(s) = R(s) (I + s A) for s from 0 to 1: the gradient A (row-major) and a
// turn of angle s * turn about z.
struct Path {
  const char* name;
  double a[9];
  double turn;
};
constexpr Path paths[] = {
    {"uniaxial stretch", {0.3, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"uniaxial compression", {-0.2, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"pure dilation", {0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01}, 0},
    {"simple shear", {0, 0.5, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"mixed", {0.2, 0.3, -0.05, 0.03, -0.1, 0.1, 0.02, -0.1, 0.05}, 0},
    {"stretch while turning", {0.25, 0, 0, 0, -0.1, 0, 0, 0, -0.1}, 0.6},
};
constexpr int32_t path_count = 6;
constexpr int32_t steps = 20;

// The deformation gradient (column order) of path p after step k.
void gradient(const Path& p, int32_t k, double f[9]) {
  const double s = static_cast<double>(k) / steps;
  const double co = std::cos(s * p.turn), si = std::sin(s * p.turn);
  const double rot[3][3] = {{co, -si, 0}, {si, co, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double m = 0.0;
      for (int l = 0; l < 3; ++l) m += rot[r][l] * ((l == c ? 1.0 : 0.0) + s * p.a[3 * l + c]);
      f[3 * c + r] = m;
    }
}

struct Case {
  const char* name;
  int32_t law;       // 1 crimped, 0 exponential
  int32_t families;
  double theta;
  int32_t stiffness;  // 1: from the fibre laws
  int32_t texture;    // 1: weights from the lengths of the initial directions
  double turned;      // degrees about the axis (1, 2, 3)
};
// One row a reason: the plain exponential family with the full tangent;
// two exponential families on skew axes (the families' tensors built on
// the rows a, b, c); the crimped law with the texture weights on skew
// axes; two crimped families with the fibre-law stiffness on skew axes.
const Case cases[] = {
    {"one exponential family, global axes", 0, 1, 0.0, 0, 0, 0.0},
    {"two exponential families, skew axes", 0, 2, 0.5, 0, 0, 30.0},
    {"one crimped family, texture weights, skew axes", 1, 1, 0.0, 1, 1, 30.0},
    {"two crimped families, fibre-law stiffness, skew axes", 1, 2, 0.4, 1, 0, 30.0},
};

std::vector<double> parameters(const Case& c) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1000.0;
  prm[tissue::mu - 1] = 1e4;
  prm[tissue::zeta - 1] = 0.2;
  prm[tissue::f - 1] = 0.3;
  prm[tissue::kappa - 1] = 1e6;
  prm[tissue::law - 1] = c.law;
  // Exponential: k1, k2; crimped: the amplitude ratio, the crimp ratio and Ef
  // (the fibres straighten near a stretch of 1.1).
  prm[tissue::k1 - 1] = c.law == 1 ? 1.0 : 1e5;
  prm[tissue::k2 - 1] = c.law == 1 ? 0.07 : 2.0;
  prm[tissue::ef - 1] = 1e6;
  prm[tissue::families - 1] = c.families;
  prm[tissue::theta - 1] = c.theta;
  prm[tissue::stiffness - 1] = c.stiffness;
  prm[tissue::texture - 1] = c.texture;
  return prm;
}

// The set-up history of a point: its initial directions a and b those of
// the global frame turned by the case's angle about (1, 2, 3), shortened
// for the texture weights.
std::vector<double> history(const Case& c, const std::vector<double>& prm) {
  std::vector<double> his(tissue::history_length, 0.0);
  const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
  const double t = c.turned * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
  const double length[2] = {0.7, 0.2};
  for (int axis = 0; axis < 2; ++axis)
    for (int i = 0; i < 3; ++i) {
      // Column `axis` of the rotation co I + si [n]x + (1 - co) n n^T.
      double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
      const int j = 3 - i - axis;
      if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
      his[static_cast<size_t>(3 * axis + i)] = r * length[axis];
    }
  init_mat_tissue_dispersed(his.data(), prm.data());
  return his;
}

// A step's values of every path: stress 6, then the shear and bulk
// stiffness words.
Rows run_host(const Case& c) {
  const std::vector<double> prm = parameters(c);
  Rows out(steps);
  for (int32_t p = 0; p < path_count; ++p) {
    const std::vector<double> his = history(c, prm);
    for (int32_t k = 0; k < steps; ++k) {
      double f[9], r[9], u[6], ui[6], sig[6] = {}, k1 = 0.0, k2 = 0.0;
      gradient(paths[p], k + 1, f);
      POLAR_DECOMPOSITION(f, r, u, ui);
      mat_tissue_dispersed(sig, f, u, his.data(), prm.data(), k1, k2);
      std::vector<double> row(sig, sig + 6);
      row.push_back(k1);
      row.push_back(k2);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

Rows run_device(const Case& c, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  const std::vector<double> prm = parameters(c);
  const uint64_t n = path_count;
  std::vector<double> his;
  for (uint64_t p = 0; p < n; ++p) {
    const std::vector<double> h = history(c, prm);
    his.insert(his.end(), h.begin(), h.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), his);
  DeviceArray<double> defgrad(9 * n, 0.0), stretch(6 * n, 0.0);
  g.a.defgrad = defgrad.get();
  g.a.stretch = stretch.get();
  const MaterialGroupValues v = device_unit_group::one_point_group(n, 1e-6);
  Rows out(steps);
  for (int32_t k = 0; k < steps; ++k) {
    std::vector<double> planes(9 * n), us(6 * n), zero(6 * n, 0.0);
    for (uint64_t p = 0; p < n; ++p) {
      double f[9], r[9], ui[6];
      gradient(paths[p], k + 1, f);
      POLAR_DECOMPOSITION(f, r, &us[6 * p], ui);
      for (uint64_t q = 0; q < 9; ++q) planes[q * n + p] = f[q];
    }
    device_unit_group::upload(defgrad, planes);
    device_unit_group::upload(stretch, us);
    device_unit_group::upload(g.stiffness, zero);  // the host's words start at 0 each element
    EXPECT_EQ(run_material_tissue_dispersed(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
    const std::vector<double> s = g.stress.read(), st = g.stiffness.read();
    for (uint64_t p = 0; p < n; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.push_back(st[6 * p]);
      row.push_back(st[6 * p + 1]);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

TEST(DeviceTissueUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows host = run_host(c);
    expect_paths_agree(host, run_device(c, 2), 1e-9, device_unit_comparison::path_names(paths));
    // The fibres carry stress: the stretched path's axial stress is above
    // the matrix's alone.
    EXPECT_GT(std::fabs(host.back()[0][0]), 1e3) << "the fibres carry load";
  }
}

TEST(DeviceTissueUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 1), run_device(c, 2));
  }
}

// A cube of tissue with two fibre families on skew initial directions,
// squeezed along x by an initial velocity field, on the host and on an
// emulated device: "energy.out" and "part.out" follow the host run's to a
// millionth of each file's largest value, and the cube takes elastic energy.
// The same material without a separation angle stops at its field at
// set-up, on the device path as on the host, before any step.
class DeviceTissueUnitRun : public device_unit_comparison::DeviceUnitRun {
 protected:
  static std::string tissue_cube(const std::string& theta) {
    const char* const za_card =
        "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
        "0.001, 1e-5, 0.002, 1e-4, 0\n";
    const std::string tissue_card =
        "*MAT_TISSUE_DISPERSED\n\"tissue\"\n2, 1000.0, 1e6, 0, 0, 0, 0, 0\n0.2, 0.5, 1e8, 0, 0, 0, 0, 0\n"
        "0, 1e6, 2, 0, 2, " + theta + ", 0, 0\n"
        "*INITIAL_MATERIAL_DIRECTION_VECTOR\n1, 6, 1, 0, 0, 0, 0, 2\n"
        "0.8, 0.6, 0.0, -0.36, 0.48, 0.8, 0, 0\n";
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   1.0e-3, 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-3, 4.0e-5, 1.0\n");
    deck = kestova_run::replaced_once(deck, "-5000.0", "-20.0");
    return kestova_run::replaced_once(deck, za_card, tissue_card);
  }
};

TEST_F(DeviceTissueUnitRun, ASqueezedTissueCubeOnSkewAxesFollowsTheHostRun) {
  run_both(tissue_cube("0.5"));
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  // The cube starts with about 7e-6 J of kinetic energy.
  EXPECT_GT(energy.back()[1], 5e-7) << "the cube takes elastic energy";
}

TEST_F(DeviceTissueUnitRun, TwoFamiliesWithoutASeparationAngleStopAtSetUp) {
  write("gpu.k", on_device(tissue_cube("0")));
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  EXPECT_EQ(gpu.exit_code, 1) << gpu.output;
  EXPECT_NE(gpu.output.find(" Angle of separation is equal to zero for two family model"), std::string::npos)
      << gpu.output;
  // Nothing was launched: no step ran, so the energy file holds no row.
  const std::filesystem::path energy = folder_ / "gpu" / "energy.out";
  if (std::filesystem::exists(energy)) {
    EXPECT_TRUE(kestova_run::number_rows(read(energy)).empty());
  }
}

}  // namespace device_tissue_unit
