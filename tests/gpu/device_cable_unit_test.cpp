// The cable's device unit (material type 35) against its host model: the
// same total strains and stretch tensors go through mat_cable and through
// the unit's driver on an emulated device, one one-point element a strain
// path, and the stresses and the element's shear and bulk stiffness words
// agree within 1e-9 of each quantity's largest value on the path (the
// update has no iteration). A stretched cube runs on the emulated device
// as on the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/cable_unit.h"
#include "materials/mat_cable.h"
#include "state/material_slots.h"

namespace device_cable_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using device_unit_comparison::path_names;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr const auto& paths = device_unit_group::seven_paths;
constexpr int32_t path_count = 7;
constexpr int32_t steps = 30;
constexpr double young = 1e9, poisson = 0.3;
constexpr double shear = young / (2.0 * (1.0 + poisson)), bulk = young / (3.0 * (1.0 - 2.0 * poisson));

struct Case {
  const char* name;
  double ef, ef2;
};
// One row a reason: linear fibres; a quadratic term; the matrix alone; a
// softening quadratic term that takes the point's stiffness below 0, where
// the host keeps the element's words at 0.
const Case cases[] = {
    {"linear fibres", 5e9, 0.0},
    {"linear and quadratic fibres", 5e9, 2e10},
    {"matrix alone", 0.0, 0.0},
    {"softening quadratic term", 1e8, -2e10},
};

std::vector<double> parameters(double ef, double ef2) {
  std::vector<double> prm(100, 0.0);
  prm[slot_density - 1] = 1500.0;
  prm[slot_youngs_modulus - 1] = young;
  prm[slot_poissons_ratio - 1] = poisson;
  prm[slot_shear_modulus - 1] = shear;
  prm[slot_bulk_modulus - 1] = bulk;
  prm[cable::ef - 1] = ef;
  prm[cable::ef2 - 1] = ef2;
  return prm;
}

// Path p after step k: the total strain (engineering shears, largest 0.3)
// and the stretch tensor I plus that strain (tensor shears).
void state(int32_t p, int32_t k, double e[6], double u[6]) {
  device_unit_group::ramp_stretch(paths[p], k, steps, 0.3, e, u);
}

// A step's values of every path: the stress, then the element's shear and
// bulk stiffness words.
Rows run_host(const std::vector<double>& prm) {
  Rows out(steps);
  for (int32_t p = 0; p < path_count; ++p)
    for (int32_t k = 0; k < steps; ++k) {
      double e[6], u[6], sig[6], k1 = 0.0, k2 = 0.0;
      state(p, k + 1, e, u);
      mat_cable(e, u, sig, prm.data(), k1, k2);
      std::vector<double> row(sig, sig + 6);
      row.push_back(k1);
      row.push_back(k2);
      out[static_cast<size_t>(k)].push_back(row);
    }
  return out;
}

// The unit's driver over a group of one-point elements with the given
// strains and stretches (six values a point), the stresses starting at
// `stress` and the elements' fail flags `fail`.
struct Group {
  // The group reads its parameters through a pointer: its own copy, so that
  // a temporary parameter row may be handed in.
  std::vector<double> prm;
  device_unit_group::PointGroup g;
  DeviceArray<double> stretch;
  MaterialGroupValues v;
  Group(const std::vector<double>& parameters, size_t n, double stress = 0.0)
      : prm(parameters), g(prm.data(), std::vector<double>(6 * n, stress), {}), stretch(6 * n, 0.0),
        v(device_unit_group::one_point_group(n, 1e-6)) {
    g.a.stretch = stretch.get();
  }
  void step(const std::vector<double>& e, const std::vector<double>& u) {
    device_unit_group::upload(g.strain, e);
    device_unit_group::upload(stretch, u);
    EXPECT_EQ(run_material_cable(g.a, v, nullptr), cudaSuccess);
    check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  }
};

Rows run_device(const std::vector<double>& prm, int32_t threads) {
  kernel_test::use_kernel_device(2147483647, 64, threads);
  Group group(prm, path_count);
  Rows out(steps);
  for (int32_t k = 0; k < steps; ++k) {
    std::vector<double> e(6 * path_count), u(6 * path_count);
    for (int32_t p = 0; p < path_count; ++p) state(p, k + 1, &e[6 * p], &u[6 * p]);
    group.step(e, u);
    const std::vector<double> s = group.g.stress.read(), st = group.g.stiffness.read();
    for (size_t p = 0; p < path_count; ++p) {
      std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
      row.push_back(st[6 * p]);
      row.push_back(st[6 * p + 1]);
      out[static_cast<size_t>(k)].push_back(row);
    }
  }
  return out;
}

TEST(DeviceCableUnit, FollowsTheHostModelOnEveryPathAndCase) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c.ef, c.ef2);
    const Rows host = run_host(prm);
    expect_paths_agree(host, run_device(prm, 2), 1e-9, path_names(paths));
    // The softening row reaches the host's floor of the stiffness words.
    if (c.ef2 < 0.0) {
      EXPECT_EQ(host.back()[0][6], 0.0) << "uniaxial tension's shear word";
    }
  }
}

TEST(DeviceCableUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> prm = parameters(c.ef, c.ef2);
    expect_same_bits(run_device(prm, 1), run_device(prm, 2));
  }
}

// Four points of one material, read off the device: no deformation; a
// compression along x alone; three equal stretches of 1.1; a shear strain
// of 0.002.
TEST(DeviceCableUnit, TheEdgeCasesOfTheStretch) {
  kernel_test::use_kernel_device();
  const double ef = 5e9, ef2 = 2e10;
  const std::vector<double> e = {0, 0, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.002, 0, 0};
  const std::vector<double> u = {1, 1, 1, 0, 0, 0, 0.9, 1, 1, 0, 0, 0,
                                 1.1, 1.1, 1.1, 0, 0, 0, 1, 1, 1, 0.001, 0, 0};
  Group fibres(parameters(ef, ef2), 4);
  fibres.step(e, u);
  const std::vector<double> s = fibres.g.stress.read(), st = fibres.g.stiffness.read();
  // U = I: no stress; the stiffness words K + E1/3 and G + E1/2.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], 0.0);
  EXPECT_EQ(st[0], 0.5 * ef + shear);
  EXPECT_EQ(st[1], ef / 3.0 + bulk);
  // Compressed along x: the matrix stress alone.
  const double tr = -0.1;
  EXPECT_NEAR(s[6], bulk * tr + 2.0 * shear * (-0.1 - tr / 3.0), 1e-9 * bulk * 0.1);
  EXPECT_NEAR(s[7], bulk * tr - 2.0 * shear * tr / 3.0, 1e-9 * bulk * 0.1);
  EXPECT_EQ(st[6], 0.5 * ef + shear);
  // Three equal stretches: the fibre stress s I on the normal components.
  const double l = std::log(1.1), f = ef * l + ef2 * l * l;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[static_cast<size_t>(12 + i)], f, 1e-12 * f);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(s[static_cast<size_t>(12 + i)], 0.0);
  EXPECT_NEAR(st[13], ef / 3.0 + bulk + ef2 * l, 1e-12 * ef2 * l);
  // Without fibres a shear strain of 0.002 gives 0.002 G.
  Group matrix(parameters(0.0, 0.0), 1);
  matrix.step(std::vector<double>(e.begin() + 18, e.end()), std::vector<double>(u.begin() + 18, u.end()));
  const std::vector<double> m = matrix.g.stress.read();
  EXPECT_DOUBLE_EQ(m[3], 0.002 * shear);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(m[static_cast<size_t>(i)], 0.0);
}

// The host updates live elements only (a failed element's stresses are
// zeroed and no model is called): the unit leaves a failed element's
// points as they are.
TEST(DeviceCableUnit, LeavesTheStressesOfFailedElements) {
  kernel_test::use_kernel_device();
  Group group(parameters(5e9, 2e10), 2, 7.0);
  check_cuda(cudaMemcpy(group.g.elem_fail.get(), std::vector<int32_t>{1, 0}.data(), 2 * sizeof(int32_t),
                        cudaMemcpyHostToDevice),
             __FILE__, __LINE__);
  group.step({0.1, 0, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 0}, {1.1, 1, 1, 0, 0, 0, 1.1, 1, 1, 0, 0, 0});
  const std::vector<double> s = group.g.stress.read();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[static_cast<size_t>(i)], 7.0);
  EXPECT_GT(s[6], 1e8);
}

// A cube of cable material pulled along x by an initial velocity field on
// one emulated device (it swings between stretch and rest): "energy.out"
// follows the host run's to a unit of its fifth printed digit (the device
// sums the element's forces in another order), "part.out" to a millionth.
class DeviceCableRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceCableRun, APulledCubeFollowsTheHostRun) {
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck,
                                    "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n"
                                    "4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n0.001, 1e-5, 0.002, 1e-4, 0\n",
                                    "*MAT_CABLE\n\"cable\"\n2, 1500.0, 1e9, 0.3, 0, 0, 0, 0\n5e9, 2e10\n");
  deck = kestova_run::replaced_once(deck, "-5000.0, 0.0, 0.0", "5000.0, 0.0, 0.0");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   6.0e-5, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
  run_both(deck);
  const auto energy = expect_rows_follow("energy.out", 2e-5, true);
  expect_rows_follow("part.out", 1e-6, true);
  double stored = 0.0;
  for (const auto& row : energy) stored = std::max(stored, row[1]);
  EXPECT_GT(stored, 0.3) << "the fibres store a third of the kinetic energy (0.94 J)";
}

}  // namespace device_cable_unit
