// The multilayer orthotropic device unit (material type 26) against its
// host model: the same total strains and increments go through
// mat_multilayer_orthotropic and through the unit's driver on an emulated
// device, one one-point element a strain path, from the host set-up's
// history, and the stresses, histories and failed flags agree within 1e-9
// of each quantity's largest value on the path (the update has no
// iteration), with the material axes along the global ones and turned 30
// degrees about a skew axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "geometry_update/geometry_state.h"
#include "gpu/kernels/material_global.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/multilayer_unit.h"
#include "materials/mat_multilayer.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_multilayer_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = multilayer::history_length;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;

struct Case {
  const char* name;
  double turned;  // degrees about the axis (1, 2, 3)
  int32_t erode;
  int32_t plies;
  double viscous;
};
// One row a reason: each erode setting (pressure only, pressure and
// failed, elastic) with plies, on global and turned axes; no plies (damage
// never grows) with a viscous stress.
const Case cases[] = {
    {"erode 0, global axes", 0.0, 0, 2, 0.0},
    {"erode 1, axes turned 30 degrees about a skew axis", 30.0, 1, 3, 0.0},
    {"erode 2, turned axes, viscous", 30.0, 2, 7, 2e3},
    {"no plies, turned axes, viscous", 30.0, 0, 0, 2e3},
};

class DeviceMultilayerUnit : public ModelTest {
 protected:
  void TearDown() override {
    step_clock.step = 1e-20;
    dropping_step_reference = 0.0;
    ModelTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1500.0;
    prm[multilayer::e1 - 1] = 60e9;
    prm[multilayer::e2 - 1] = 20e9;
    prm[multilayer::e3 - 1] = 10e9;
    prm[multilayer::g12 - 1] = 5e9;
    prm[multilayer::g13 - 1] = 4e9;
    prm[multilayer::pr12 - 1] = 0.3;
    prm[multilayer::pr13 - 1] = 0.25;
    prm[multilayer::pr23 - 1] = 0.3;
    prm[multilayer::eps_t - 1] = 0.012;
    prm[multilayer::eps_c - 1] = -0.02;
    prm[multilayer::erode - 1] = c.erode;
    prm[multilayer::ndir - 1] = c.plies;
    for (int32_t k = 0; k < 7; ++k) prm[multilayer::dir1 + k - 1] = 0.45 * k;
    prm[multilayer::c - 1] = c.viscous;
    return prm;
  }

  // The set-up history of a point with the axes of the global frame turned
  // by the case's angle about (1, 2, 3).
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    device_unit_group::turned_axes(c.turned, his.data() + multilayer::his_axes);
    double s3 = 0.0;
    init_mat_multilayer_orthotropic(prm.data(), his.data(), s3);
    return his;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  // A row: the stress, the history and the failed flag of the step.
  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain) {
    std::vector<double> prm = parameters(c);
    step_clock.step = dt;
    dropping_step_reference = dt;  // a step-size calculation came before
    Rows out(static_cast<size_t>(n));
    for (int32_t p = 0; p < paths; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = history(c, prm);
      for (int32_t k = 0; k < n; ++k) {
        double e[6], de[6];
        strain(p, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        int32_t nfail = 0;
        mat_multilayer_orthotropic(e, de, sig, nfail, his.data(), prm.data());
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.push_back(nfail);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed, the others live in every step
  // (the failure check's result is cleared, so that every path runs on).
  // `elements` receives the element failure flags after the last step.
  static Rows run_device(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}, std::vector<int32_t>* elements = nullptr) {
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
    DeviceArray<float> damage(count, 0.0f);
    g.a.ip_damage = damage.get();
    MaterialGroupValues v = device_unit_group::one_point_group(count, dt);
    v.damage_output = 1;
    std::vector<double> old(6 * count, 0.0);
    Rows out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const auto strain_of = [&](int32_t p, double* ep) { strain(p, k + 1, ep); };
      EXPECT_EQ(device_unit_group::strain_step(g, old, strain_of, fail, run_material_ml_orthotropic, v), cudaSuccess);
      const std::vector<double> s = g.stress.read(), h = g.his.read();
      const std::vector<float> d = damage.read();
      const std::vector<int32_t> f = g.ip_fail.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(f[p]);
        EXPECT_EQ(d[p], static_cast<float>(h[width * p + multilayer::his_damage])) << "damage output";
        out[static_cast<size_t>(k)].push_back(row);
      }
      if (elements != nullptr) *elements = g.elem_fail.read();
    }
    return out;
  }

  static StrainOf standard(double amplitude) {
    return [amplitude](int32_t p, int32_t k, double* e) {
      device_unit_group::ramp_strain(device_unit_group::seven_paths[p], k, steps, amplitude, e);
    };
  }
};

constexpr size_t his = 6;                  // the history's first value in a row
constexpr size_t failed_flag = his + width;  // the failed flag in a row

TEST_F(DeviceMultilayerUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 7, steps, standard(0.03), 2);
    expect_paths_agree(run_host(c, 7, steps, standard(0.03)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers full damage where plies are, and the failed
    // flag under erode 1 only.
    double damage = 0.0, flags = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        damage = std::max(damage, row[his + multilayer::his_damage]);
        flags = std::max(flags, row[failed_flag]);
      }
    EXPECT_EQ(damage, c.plies > 0 ? 1.0 : 0.0);
    EXPECT_EQ(flags, c.erode == 1 ? 1.0 : 0.0);
  }
}

TEST_F(DeviceMultilayerUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(0.03), 1), run_device(c, 7, steps, standard(0.03), 2));
  }
}

// An increment component beyond 1 in magnitude zeroes the stress and makes
// the damage 1 under every erode setting, and keeps the energy of the step
// before; only erode 1 marks the point failed and fails its element. A
// second element of the group with an ordinary step stays elastic.
TEST_F(DeviceMultilayerUnit, AnIncrementAboveOneZeroesTheStressAndOnlyErodeOneFails) {
  const StrainOf jump = [](int32_t p, int32_t k, double* e) {
    for (int i = 0; i < 6; ++i) e[i] = 0.0;
    e[0] = 0.001 * k;
    if (p == 0 && k == 2) e[3] = -1.25;  // a shear increment of -1.25
  };
  for (const int32_t erode : {0, 1, 2}) {
    SCOPED_TRACE(erode);
    const Case c = {"jump", 30.0, erode, 2, 0.0};
    std::vector<int32_t> elements;
    const Rows device = run_device(c, 2, 2, jump, 2, {}, &elements);
    expect_paths_agree(run_host(c, 2, 2, jump), device, 1e-9, {"jump", "ordinary"});
    const auto& row = device.back()[0];
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(row[i], 0.0);
    EXPECT_EQ(row[his + multilayer::his_damage], 1.0);
    EXPECT_EQ(row[his + multilayer::his_energy], device.front()[0][his + multilayer::his_energy]);
    EXPECT_NE(row[his + multilayer::his_energy], 0.0);
    EXPECT_EQ(row[failed_flag], erode == 1 ? 1.0 : 0.0);
    EXPECT_EQ(elements[0], erode == 1 ? unit_failure_code : 0);
    EXPECT_EQ(elements[1], 0);
    EXPECT_LT(device.back()[1][his + multilayer::his_damage], 1.0);
    EXPECT_NE(device.back()[1][0], 0.0);
  }
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceMultilayerUnit, SkipsThePointsOfFailedElements) {
  const Rows device = run_device(cases[1], 7, 5, standard(0.03), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(row[i], 0.0);
    EXPECT_EQ(row[failed_flag], 0.0);
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

// The unit in a whole run on an emulated device against the host run of
// the same deck: the squeezed cube of
// tests/decks/thermal/zerilli_armstrong_heating.k made of the multilayer
// solid on skew axes, with two plies and a viscous stress, run for 25 us (a
// strain of 0.125): its plies reach full damage, so that the cube keeps a
// pressure response. Its "energy.out" and "part.out" rows follow the host
// run's to 2e-5 of each file's largest value: values below 1 print five
// digits, 1e-5 apart, and with the element's forces summed in another order
// on the device a total of energy.out falls on the other side of a rounding
// edge in one row. The cube takes elastic energy and viscous work.
class DeviceMultilayerUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceMultilayerUnitRun, ASqueezedMultilayerCubeFollowsTheHostRun) {
  const char* const multilayer_card =
      "*MAT_MULTILAYER_ORTHOTROPIC\n\"multilayer\"\n2, 1500.0, 60e9, 20e9, 5e9, 0.3, 0, 0\n"
      "10e9, 4e9, 3e9, 0.25, 0.3, 0.05, -0.06, 0\n2, 0, 60, 0, 0, 0, 0, 0\n100\n"
      "*INITIAL_MATERIAL_DIRECTION_VECTOR\n1, 6, 1, 0, 0, 0, 0, 2\n0.8, 0.6, 0.0, -0.36, 0.48, 0.8, 0, 0\n";
  run_both(squeezed_cube(multilayer_card, "2.5e-5"));
  const auto energy = expect_rows_follow("energy.out", 2e-5, true);
  expect_rows_follow("part.out", 2e-5, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1], 0.01) << "the cube takes elastic energy";
  EXPECT_GT(energy.back()[2], 0.01) << "the viscous stress works";
}

}  // namespace device_multilayer_unit
