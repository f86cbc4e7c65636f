// The glued-laminate device unit (material type 43) against its host
// model: the same total strains and point volumes go through mat_hybrix and
// through the unit's driver on an emulated device, one one-point element a
// strain path, from the host set-up's history, and the stresses and
// histories agree within 1e-9 of each quantity's largest value on the path
// (the update has no iteration), with the material axes along the global
// ones and turned 30 degrees about a skew axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/hybrix_unit.h"
#include "materials/mat_laminate.h"
#include "state/material_slots.h"

namespace device_hybrix_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = hybrix::history_length;
constexpr int32_t steps = 40;
constexpr double volume0 = 1e-6;
constexpr double shear = 1e9, bulk = 2e9;

struct Case {
  const char* name;
  double turned;  // degrees about the axis (1, 2, 3)
  double t0, tmax, beta;
  double amplitude;
};
// One row a reason: global axes; turned axes; no damage end (t_max 0 made
// 1e20 by set-up) with a linear glue law (beta 0) on turned axes.
const Case cases[] = {
    {"global axes", 0.0, 0.005, 0.02, 1.0, 0.04},
    {"axes turned 30 degrees about a skew axis", 30.0, 0.005, 0.02, 1.0, 0.04},
    {"no damage end, linear glue, turned axes", 30.0, 0.005, 0.0, 0.0, 0.04},
};

double volume_of(const double e[6]) { return volume0 * (1.0 + e[0] + e[1] + e[2]); }

class DeviceHybrixUnit : public ModelTest {
 protected:
  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1500.0;
    prm[slot_shear_modulus - 1] = shear;
    prm[slot_bulk_modulus - 1] = bulk;
    prm[hybrix::glue_stiffness - 1] = 5e9;
    prm[hybrix::eps_gap - 1] = 0.02;
    prm[hybrix::beta - 1] = c.beta;
    prm[hybrix::p_buckling - 1] = 0.5;
    prm[hybrix::t_0 - 1] = c.t0;
    prm[hybrix::t_max - 1] = c.tmax;
    prm[hybrix::s_0 - 1] = 0.5;
    prm[hybrix::s_max - 1] = 0.03;
    return prm;
  }

  // The set-up history of a point with its first two axes those of the
  // global frame turned by the case's angle about (1, 2, 3).
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    const double n0 = 1.0 / std::sqrt(14.0), n[3] = {n0, 2.0 * n0, 3.0 * n0};
    const double t = c.turned * M_PI / 180.0, co = std::cos(t), si = std::sin(t);
    for (int axis = 0; axis < 2; ++axis)
      for (int i = 0; i < 3; ++i) {
        // Column `axis` of the rotation co I + si [n]x + (1 - co) n n^T.
        double r = (i == axis ? co : 0.0) + (1.0 - co) * n[i] * n[axis];
        const int j = 3 - i - axis;  // the third index when i != axis
        if (i != axis) r += si * (((axis - i + 3) % 3 == 1) ? -n[j] : n[j]);
        his[static_cast<size_t>(3 * axis + i)] = r;
      }
    double s1 = 0.0, s2 = 0.0;
    init_mat_hybrix(prm.data(), his.data(), s1, s2);
    return his;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain) {
    std::vector<double> prm = parameters(c);
    Rows out(static_cast<size_t>(n));
    for (int32_t p = 0; p < paths; ++p) {
      double sig[6] = {};
      std::vector<double> his = history(c, prm);
      for (int32_t k = 0; k < n; ++k) {
        double e[6];
        strain(p, k + 1, e);
        mat_hybrix(e, sig, his.data(), volume_of(e), prm.data());
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed.
  static Rows run_device(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    std::vector<double> prm = parameters(c);
    const uint64_t count = static_cast<uint64_t>(paths);
    std::vector<double> his, stresses(6 * count, 0.0);
    for (uint64_t i = 0; i < count; ++i) {
      const std::vector<double> h = history(c, prm);
      his.insert(his.end(), h.begin(), h.end());
    }
    device_unit_group::PointGroup g(prm.data(), stresses, his);
    std::vector<int32_t> fail(count, 0);
    for (const int32_t e : failed) fail[static_cast<size_t>(e)] = 1;
    check_cuda(cudaMemcpy(g.elem_fail.get(), fail.data(), fail.size() * sizeof(int32_t), cudaMemcpyHostToDevice),
               __FILE__, __LINE__);
    DeviceArray<double> volume(count, volume0);
    g.a.volume = volume.get();
    DeviceArray<float> damage(count, 0.0f);
    g.a.ip_damage = damage.get();
    MaterialGroupValues v = device_unit_group::one_point_group(count, 1e-6);
    v.damage_output = 1;
    std::vector<double> old(6 * count, 0.0);
    Rows out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      std::vector<double> e, de, vol(count);
      device_unit_group::next_strains(old, e, de, [&](int32_t p, double* ep) { strain(p, k + 1, ep); });
      for (uint64_t p = 0; p < count; ++p) vol[p] = volume_of(&e[6 * p]);
      device_unit_group::upload(g.strain, e);
      device_unit_group::upload(volume, vol);
      EXPECT_EQ(run_material_hybrix(g.a, v, nullptr), cudaSuccess);
      check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
      const std::vector<double> s = g.stress.read(), h = g.his.read();
      const std::vector<float> d = damage.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        if (fail[p] == 0) {
          EXPECT_EQ(d[p], static_cast<float>(h[width * p + hybrix::his_damage])) << "damage output";
        }
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  static StrainOf standard(double amplitude) {
    return [amplitude](int32_t p, int32_t k, double* e) {
      device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, steps, amplitude, e);
    };
  }
};

constexpr size_t his = 6;  // the history's first value in a row

TEST_F(DeviceHybrixUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 7, steps, standard(c.amplitude), 2);
    expect_paths_agree(run_host(c, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers damage with its released energy and the glue's
    // compaction.
    double damage = 0.0, released = 0.0, compaction = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        damage = std::max(damage, row[his + hybrix::his_damage]);
        released = std::max(released, row[his + hybrix::his_released]);
        compaction = std::max(compaction, row[his + hybrix::his_compaction]);
      }
    EXPECT_GT(damage, 0.0) << "no damage grows";
    EXPECT_GT(released, 0.0) << "no energy released";
    EXPECT_GT(compaction, 0.0) << "no compaction";
  }
}

TEST_F(DeviceHybrixUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(c.amplitude), 1),
                     run_device(c, 7, steps, standard(c.amplitude), 2));
  }
}

// Stretched along the first axis past t_max the damage is 1 and the sheet
// keeps 1 % of its stress: exactly a hundredth of the stress of the same
// stretch without damage (t_0 out of reach). No strain gives no stress.
TEST_F(DeviceHybrixUnit, AtFullDamageOnePercentOfTheStressStays) {
  const StrainOf stretch = [](int32_t p, int32_t k, double* e) {
    for (int i = 0; i < 6; ++i) e[i] = 0.0;
    e[0] = p == 0 ? 0.01 * k : 0.0;
  };
  Case damaged = cases[0], intact = cases[0];
  intact.t0 = 1e10;
  intact.tmax = 2e10;
  const Rows device = run_device(damaged, 2, 3, stretch, 2);
  expect_paths_agree(run_host(damaged, 2, 3, stretch), device, 1e-9, {"stretched", "unstrained"});
  const Rows reference = run_device(intact, 2, 3, stretch, 2);
  EXPECT_EQ(device.back()[0][his + hybrix::his_damage], 1.0);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(device.back()[0][i], 0.01 * reference.back()[0][i], 1e-12 * bulk);
  EXPECT_NE(device.back()[0][0], 0.0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(device.back()[1][i], 0.0) << "no strain, no stress";
  EXPECT_EQ(device.back()[1][his + hybrix::his_damage], 0.0);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceHybrixUnit, SkipsThePointsOfFailedElements) {
  const Rows device = run_device(cases[1], 7, 5, standard(0.04), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

// The unit in a whole run on an emulated device against the host run of
// the same deck: the squeezed cube of
// tests/decks/thermal/zerilli_armstrong_heating.k made of the glued
// laminate, run for 25 us (a strain of 0.125), its sheets damaged by the
// lateral stretch. Its "energy.out" and "part.out" rows follow the host
// run's to a millionth of each file's largest value (the device sums the
// element's forces in another order), and the cube takes elastic energy.
class DeviceHybrixUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceHybrixUnitRun, ASqueezedLaminateCubeFollowsTheHostRun) {
  const char* const za_card =
      "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
      "0.001, 1e-5, 0.002, 1e-4, 0\n";
  const char* const laminate_card =
      "*MAT_HYBRIX\n\"laminate\"\n2, 2000.0, 70e9, 0.3, 0, 0, 0, 0\n"
      "50e9, 0.001, 1, 0.5, 0.002, 0.02, 0.2, 0.5\n";
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
  deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   2.5e-5, 0.7\n");
  deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
  deck = kestova_run::replaced_once(deck, za_card, laminate_card);
  run_both(deck);
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1], 0.01) << "the cube takes elastic energy";
}

}  // namespace device_hybrix_unit
