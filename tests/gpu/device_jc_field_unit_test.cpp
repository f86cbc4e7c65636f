// The field Johnson-Cook device unit (material type 29) against its host
// model: the same total strains and increments go through mat_jc_field and
// through the unit's driver on an emulated device, one one-point element a
// strain path, from the same history (the point's parameters, as set-up
// evaluates them), and the stresses and histories agree within 1e-9 of each
// quantity's largest value on the path (the update has no iteration).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/jc_field_unit.h"
#include "materials/mat_jc_field.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_jc_field_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using device_unit_group::Rows;  // [step][path][value]
using device_unit_group::StrainOf;  // strain(p, k, e): path p's total strain after step k (1 to n)
using namespace jc_field;

constexpr int32_t width = history_length;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;
constexpr double shear = 80e9, bulk = 160e9;

struct Case {
  const char* name;
  double c, m, wc0, c1, c2;
  double erosion;
  double temperature;  // at the start
  double amplitude;
  double damage = 0.0;  // at the start
};
// One row a reason: rate hardening with heating and softening; the work
// criterion with its rate terms, failing to a compressive pressure (code
// 0) and eroding (code 1); a point at its melting temperature (heating
// stops there).
const Case cases[] = {
    {"rate, heating, softening", 0.02, 1.0, 0.0, 0.0, 0.0, 0, 300.0, 0.03},
    {"work damage, code 0", 0.0, 0.0, 1e5, 0.5, 1.0, 0, 300.0, 0.03},
    {"work damage with rate, code 1", 0.02, 1.0, 1e5, 0.5, -0.5, 1, 300.0, 0.03},
    {"at melting", 0.0, 2.0, 0.0, 0.0, 0.0, 0, 1300.0, 0.03},
};

class DeviceJcFieldUnit : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    step_clock.step = dt;
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_erosion_flag - 1] = c.erosion;
    return prm;
  }

  // The history set-up leaves at a point of the case's parameters.
  static std::vector<double> history(const Case& c) {
    std::vector<double> h(width, 0.0);
    h[h_rho] = 7800.0;
    h[h_g] = shear;
    h[h_k] = bulk;
    h[h_a] = 300e6;
    h[h_b] = 500e6;
    h[h_n] = 0.5;
    h[h_c] = c.c;
    h[h_m] = c.m;
    h[h_t0] = 300.0;
    h[h_tm] = 1300.0;
    h[h_eps0] = 1.0;
    h[h_cp] = 450.0;
    h[h_kq] = 0.9;
    h[h_wc0] = c.wc0;
    h[h_c1] = c.c1;
    h[h_c2] = c.c2;
    h[h_temperature] = c.temperature;
    h[h_damage] = c.damage;
    h[h_yield] = h[h_a];
    return h;
  }

  // The host model, a path a point; a row ends with the point's failure
  // word. A failed one-point element runs no model any more (as on the
  // device).
  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain) {
    const std::vector<double> prm = parameters(c);
    int32_t nfail = 0;
    return device_unit_group::run_host_paths(
        paths, n, width, strain,
        [&] {
          nfail = 0;
          return history(c);
        },
        [&](const double* e, const double* de, double* sig, double* his) {
          if (nfail == 0) mat_jc_field(e, de, sig, nfail, his, prm.data());
        },
        [&](std::vector<double>& row) { row.push_back(nfail > 0 ? 1.0 : 0.0); });
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed. A row ends with the point's
  // failure word.
  static Rows run_device(const Case& c, int32_t paths, int32_t n, const StrainOf& strain, int32_t threads,
                         const std::vector<int32_t>& failed = {}) {
    kernel_test::use_kernel_device(2147483647, 64, threads);
    const std::vector<double> prm = parameters(c);
    const uint64_t count = static_cast<uint64_t>(paths);
    device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * count, 0.0),
                                    device_unit_group::histories(count, [&] { return history(c); }));
    const std::vector<int32_t> fail = device_unit_group::fail_elements(g, count, failed);
    DeviceArray<float> plastic(count, 0.0f);
    g.a.ip_plastic_strain = plastic.get();
    const MaterialGroupValues v = device_unit_group::one_point_group(count, dt);
    return device_unit_group::run_device_steps(
        g, count, n, width, strain,
        [&](int32_t, const std::vector<double>&) { return run_material_jc_field(g.a, v, nullptr); },
        [&](const std::vector<double>& h, auto& rows) {
          const std::vector<int32_t> ip_fail = g.ip_fail.read();
          for (uint64_t p = 0; p < count; ++p) rows[p].push_back(ip_fail[p] > 0 ? 1.0 : 0.0);
          device_unit_group::expect_output(plastic, h, width, h_epsp, fail, "plastic-strain output");
        });
  }

  static StrainOf standard(double amplitude) { return device_unit_group::seven_ramps(steps, amplitude); }
};

constexpr size_t his = 6;             // the history's first value in a row
constexpr size_t failure = his + width;  // the point's failure word

TEST_F(DeviceJcFieldUnit, FollowsTheHostModelOnEveryPathAndOption) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 7, steps, standard(c.amplitude), 2);
    expect_paths_agree(run_host(c, 7, steps, standard(c.amplitude)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // The comparison covers flow, heating and, with a critical work,
    // failure: some path flows and heats, and some path fails.
    double ep = 0.0, heated = 0.0, damage = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        ep = std::max(ep, row[his + h_epsp]);
        heated = std::max(heated, row[his + h_temperature] - c.temperature);
        damage = std::max(damage, row[his + h_damage]);
      }
    EXPECT_GT(ep, 0.0) << "no path flows";
    if (c.temperature < 1300.0) {
      EXPECT_GT(heated, 0.0) << "no path heats";
    } else {
      EXPECT_EQ(heated, 0.0) << "heated past melting";
    }
    if (c.wc0 != 0.0) {
      EXPECT_GE(damage, 1.0) << "no path fails";
    }
  }
}

TEST_F(DeviceJcFieldUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(c.amplitude), 1),
                     run_device(c, 7, steps, standard(c.amplitude), 2));
  }
}

// A failed point (damage 1) keeps no stress in tension and the pressure
// -K ev in compression, under shear; with code 1 it marks its failure
// word, with code 0 it does not.
TEST_F(DeviceJcFieldUnit, AFailedPointKeepsOnlyItsPressureInCompression) {
  for (const double code : {0.0, 1.0}) {
    Case c = cases[1];
    c.erosion = code;
    c.damage = 1.0;
    const StrainOf path = [](int32_t p, int32_t k, double* e) {
      const double ev = (p == 0 ? 0.01 : -0.01) * k;  // stretched, squeezed
      for (int i = 0; i < 3; ++i) e[i] = ev / 3.0;
      e[3] = 0.02 * k;
      e[4] = e[5] = 0.0;
    };
    const Rows device = run_device(c, 2, 1, path, 2);
    expect_paths_agree(run_host(c, 2, 1, path), device, 1e-9, {"stretched", "squeezed"});
    const auto& stretched = device.back()[0];
    const auto& squeezed = device.back()[1];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stretched[static_cast<size_t>(i)], 0.0) << "tension carried";
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(squeezed[static_cast<size_t>(i)], -bulk * 0.01);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(squeezed[static_cast<size_t>(i)], 0.0);
    EXPECT_EQ(stretched[failure], code) << "failure word";
  }
}

// At and above the melting temperature the softening stays at 0.99: the
// yield stress is (1 - 0.99^m) A before any flow.
TEST_F(DeviceJcFieldUnit, AtMeltingKeepsOnePercentOfTheStrengthToThePowerM) {
  const Case& c = cases[3];
  const StrainOf small = [](int32_t, int32_t k, double* e) {
    for (int i = 0; i < 6; ++i) e[i] = 0.0;
    e[3] = 1e-7 * k;
  };
  const Rows device = run_device(c, 1, 1, small, 2);
  expect_paths_agree(run_host(c, 1, 1, small), device, 1e-9, {"at melting"});
  EXPECT_DOUBLE_EQ(device[0][0][his + h_yield], (1.0 - std::pow(0.99, 2.0)) * 300e6);
}

// A failed element's point is left as it is (the framework zeroes its
// stresses, as the host does, and no model runs for it).
TEST_F(DeviceJcFieldUnit, SkipsThePointsOfFailedElements) {
  const Rows device = run_device(cases[0], 7, 5, standard(0.03), 2, {1, 4});
  for (const size_t p : {size_t{1}, size_t{4}}) {
    const auto& row = device.back()[p];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0.0);
    EXPECT_EQ(row[his + h_rate], 0.0) << "history untouched";
  }
  EXPECT_NE(device.back()[0][0], 0.0) << "a live element's point is updated";
}

// The unit in a whole run on an emulated device against the host run of
// the same deck: the squeezed copper cube of
// tests/decks/thermal/zerilli_armstrong_heating.k, made of a field
// Johnson-Cook metal whose initial yield stress grows along x (a function of
// the position), with rate hardening, heating and a critical plastic work,
// run for 25 us (a strain of 0.125). Its "energy.out" and "part.out" rows
// follow the host run's to a millionth of each file's largest value (the
// device sums the element's forces in another order), and the cube flows.
class DeviceJcFieldUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceJcFieldUnitRun, ASqueezedGradedCubeFollowsTheHostRun) {
  const char* const field_card =
      "*MAT_JC_FIELD\n\"graded copper\"\n2, 8960, 1.24e11, 0.34, 0, 0, 0, 0\n"
      "fcn(5), 2.92e8, 0.31, 0.025, 1.09, 293, 1356, 1\n385, 0.9, 5e8, 0.1, 0.5, 0\n"
      "*CURVE\n5\n0.0, 9e7\n0.01, 1.5e8\n";
  run_both(squeezed_cube(field_card, "2.5e-5"));
  const auto energy = expect_rows_follow("energy.out", 1e-6, true);
  expect_rows_follow("part.out", 1e-6, true);
  ASSERT_GE(energy.size(), 21u);
  // Plastic work (column 2) takes a share of the kinetic energy (about
  // 1.1 J at the start).
  EXPECT_GT(energy.back()[2], 0.01) << "the cube flows";
}

}  // namespace device_jc_field_unit
