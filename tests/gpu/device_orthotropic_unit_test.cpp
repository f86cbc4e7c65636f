// The orthotropic device unit (material type 9) against its host model: the
// same total strains and increments go through mat_orthotropic and through
// the unit's driver on an emulated device, one one-point element a strain
// path, from the host set-up's history, and the stresses, histories, failed
// flags and rate filter factors agree within 1e-9 of each quantity's
// largest value on the path (the update has no iteration), for each failure
// type on axes turned 30 degrees about a skew axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "device_unit_comparison.h"
#include "device_unit_group.h"
#include "gpu/kernels/material_global.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/orthotropic_unit.h"
#include "materials/mat_orthotropic.h"
#include "state/family_codes.h"
#include "state/material_slots.h"
#include "state/run_control.h"

namespace device_orthotropic_unit {

using device_unit_comparison::expect_paths_agree;
using device_unit_comparison::expect_same_bits;
using kernel_test::DeviceArray;
using Rows = device_unit_comparison::PathSteps;  // [step][path][value]

constexpr int32_t width = orthotropic::history_length;
constexpr int32_t steps = 40;
constexpr double dt = 1e-6;

struct Case {
  const char* name;
  double turned;  // degrees about the axis (1, 2, 3)
  int32_t mode;   // failure type: 0 zero stress, 1 erosion, 2 none
  double viscous, cdec;
  double xt = 1.0e9, xc = 0.8e9, yt = 5e7, yc = 1.5e8, s = 7e7;
};
// One row a reason: each failure type on turned axes, with a filtered
// viscous stress, an unfiltered one (no decay time) and none; no limits on
// the global axes.
const Case cases[] = {
    {"zero stress, turned axes, filtered viscous stress", 30.0, 0, 2e3, 3e-6},
    {"erosion, turned axes, unfiltered viscous stress", 30.0, 1, 2e3, 0.0},
    {"no failure type, turned axes", 30.0, 2, 0.0, 0.0},
    {"no limits, global axes", 0.0, 0, 2e3, 3e-6, 0.0, 0.0, 0.0, 0.0, 0.0},
};

class DeviceOrthotropicUnit : public ModelTest {
 protected:
  void TearDown() override {
    step_clock.step = 1e-20;
    ModelTest::TearDown();
  }

  static std::vector<double> parameters(const Case& c) {
    std::vector<double> prm(100, 0.0);
    prm[slot_density - 1] = 1600.0;
    prm[orthotropic::e1 - 1] = 140e9;
    prm[orthotropic::e2 - 1] = 10e9;
    prm[orthotropic::g12 - 1] = 5e9;
    prm[orthotropic::pr12 - 1] = 0.3;
    prm[orthotropic::pr23 - 1] = 0.4;
    prm[orthotropic::c - 1] = c.viscous;
    prm[orthotropic::cdec - 1] = c.cdec;
    prm[orthotropic::xt - 1] = c.xt;
    prm[orthotropic::xc - 1] = c.xc;
    prm[orthotropic::yt - 1] = c.yt;
    prm[orthotropic::yc - 1] = c.yc;
    prm[orthotropic::beta - 1] = 0.5;
    prm[orthotropic::s - 1] = c.s;
    prm[orthotropic::residual - 1] = 0.3;
    prm[orthotropic::erode - 1] = c.mode;
    // The report's failure type: the erode setting below 2; the brittle
    // damage (3) above, which leaves the stress to the damage model.
    prm[slot_erosion_flag - 1] = c.mode < 2 ? c.mode : 3;
    return prm;
  }

  // The set-up history of a point with the axes of the global frame turned
  // by the case's angle about (1, 2, 3).
  static std::vector<double> history(const Case& c, std::vector<double>& prm) {
    std::vector<double> his(width, 0.0);
    device_unit_group::turned_axes(c.turned, his.data() + orthotropic::his_axes);
    double s3 = 0.0;
    init_mat_orthotropic(prm.data(), his.data(), s3);
    return his;
  }

  // strain(p, k, e): the total strain of path p after step k (1 to n).
  using StrainOf = std::function<void(int32_t, int32_t, double*)>;

  // A row: the stress, the history, the failed flag and the rate filter
  // factor of the step.
  static Rows run_host(const Case& c, int32_t paths, int32_t n, const StrainOf& strain) {
    std::vector<double> prm = parameters(c);
    step_clock.step = dt;
    Rows out(static_cast<size_t>(n));
    for (int32_t p = 0; p < paths; ++p) {
      double sig[6] = {}, old[6] = {};
      std::vector<double> his = history(c, prm);
      for (int32_t k = 0; k < n; ++k) {
        double e[6], de[6];
        strain(p, k + 1, e);
        for (int i = 0; i < 6; ++i) de[i] = e[i] - old[i];
        std::copy(e, e + 6, old);
        int32_t fail = 0;
        double k4 = -1.0;
        mat_orthotropic(e, de, sig, fail, his.data(), prm.data(), k4);
        std::vector<double> row(sig, sig + 6);
        row.insert(row.end(), his.begin(), his.end());
        row.push_back(fail);
        row.push_back(k4);
        out[static_cast<size_t>(k)].push_back(row);
      }
    }
    return out;
  }

  // The unit's driver over one group of one-point elements, a path each;
  // the elements of `failed` are failed, the others live in every step
  // (the failure's result is cleared, so that every path runs on).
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
    const MaterialGroupValues v = device_unit_group::one_point_group(count, dt);
    std::vector<double> old(6 * count, 0.0);
    Rows out(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
      const auto strain_of = [&](int32_t p, double* ep) { strain(p, k + 1, ep); };
      EXPECT_EQ(device_unit_group::strain_step(g, old, strain_of, fail, run_material_orthotropic, v), cudaSuccess);
      const std::vector<double> s = g.stress.read(), h = g.his.read(), words = g.stiffness.read();
      const std::vector<int32_t> f = g.ip_fail.read(), elements = g.elem_fail.read();
      for (uint64_t p = 0; p < count; ++p) {
        std::vector<double> row(s.begin() + 6 * p, s.begin() + 6 * p + 6);
        row.insert(row.end(), h.begin() + width * p, h.begin() + width * (p + 1));
        row.push_back(f[p]);
        row.push_back(words[6 * p + 3]);
        if (fail[p] == 0) {
          EXPECT_EQ(elements[p], f[p] != 0 ? unit_failure_code : 0) << "a failed point fails its element";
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

constexpr size_t his = 6;                    // the history's first value in a row
constexpr size_t failed_flag = his + width;  // the failed flag in a row
constexpr size_t relax = failed_flag + 1;    // the rate filter factor in a row

TEST_F(DeviceOrthotropicUnit, FollowsTheHostModelOnEveryPathAndFailureType) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows device = run_device(c, 7, steps, standard(0.01), 2);
    expect_paths_agree(run_host(c, 7, steps, standard(0.01)), device, 1e-9,
                       device_unit_comparison::path_names(device_unit_group::seven_paths));
    // With limits every failure flag is met on some path; only erosion
    // fails a point.
    double flags[4] = {}, failed = 0.0;
    for (const auto& step : device)
      for (const auto& row : step) {
        for (size_t f = 0; f < 4; ++f)
          flags[f] = std::max(flags[f], row[his + orthotropic::his_fibre_tension + f]);
        failed = std::max(failed, row[failed_flag]);
      }
    for (const double f : flags) EXPECT_EQ(f, c.xt != 0.0 ? 1.0 : 0.0);
    EXPECT_EQ(failed, c.mode == 1 ? 1.0 : 0.0);
    const double r = c.viscous == 0.0 || c.cdec == 0.0 ? 0.0 : std::exp(-dt / c.cdec);
    EXPECT_EQ(device.back()[0][relax], r) << "the element's rate filter factor";
  }
}

TEST_F(DeviceOrthotropicUnit, GivesTheSameBitsOnOneAndTwoThreads) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_bits(run_device(c, 7, steps, standard(0.01), 1), run_device(c, 7, steps, standard(0.01), 2));
  }
}

// On the global axes a stretch along the fibre gives the stiffness times
// the strain: the turns into and out of the axes leave the components as
// they are, up to the third normal taken from the trace.
TEST_F(DeviceOrthotropicUnit, GlobalAxesGiveTheStiffnessTimesTheStrain) {
  const StrainOf stretch = [](int32_t, int32_t, double* e) {
    const double x[6] = {0.002, -0.0005, 0.0003, 0.0008, -0.0004, 0.0006};
    std::copy(x, x + 6, e);
  };
  const Case c = cases[3];
  std::vector<double> prm = parameters(c);
  history(c, prm);
  const Rows device = run_device({"static", 0.0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 1, 1, stretch, 2);
  const auto& s = device.back()[0];
  const double c11 = prm[orthotropic::c11 - 1], c22 = prm[orthotropic::c22 - 1], c12 = prm[orthotropic::c12 - 1],
               c23 = prm[orthotropic::c23 - 1], g12 = prm[orthotropic::g12x2 - 1], g23 = prm[orthotropic::g23x2 - 1];
  const double expected[6] = {c11 * 0.002 + c12 * (-0.0005 + 0.0003), c12 * 0.002 + c22 * -0.0005 + c23 * 0.0003,
                              c12 * 0.002 + c23 * -0.0005 + c22 * 0.0003, g12 * 0.0004,
                              g23 * -0.0002, g12 * 0.0003};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(s[i], expected[i], 1e-15 * c11) << i;
}

// The criteria at their bounds, on the global axes: a fibre tension value
// of exactly 1 fails, a matrix tension value of exactly 1 does not (one
// step smaller strength does). With failure type 2 the fibre tension flag
// is set and the stress stays unscaled; with type 0 it is scaled by the
// residual factor. Host and device alike.
TEST_F(DeviceOrthotropicUnit, AFibreTensionValueOfOneFailsAMatrixTensionValueOfOneDoesNot) {
  const StrainOf stretch = [](int32_t, int32_t, double* e) {
    for (int i = 0; i < 6; ++i) e[i] = 0.0;
    e[0] = 0.002;
  };
  Case unlimited = {"unlimited", 0.0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const Rows probe = run_host(unlimited, 1, 1, stretch);
  const double s11 = probe[0][0][0], s22 = probe[0][0][1];
  ASSERT_GT(s11, 0.0);
  ASSERT_GT(s22, 0.0);
  const struct {
    const char* name;
    int32_t mode;
    double yt;
    double fibre_tension, matrix_tension, scale;
  } bounds[] = {
      {"both values exactly 1, zero stress", 0, s22, 1.0, 0.0, 0.3},
      {"both values exactly 1, no failure type", 2, s22, 1.0, 0.0, 1.0},
      {"matrix value just above 1, no failure type", 2, std::nextafter(s22, 0.0), 1.0, 1.0, 1.0},
  };
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.name);
    Case c = unlimited;
    c.mode = b.mode;
    c.xt = s11;
    c.yt = b.yt;
    c.xc = c.yc = c.s = 1e20;
    const Rows device = run_device(c, 1, 1, stretch, 2);
    expect_paths_agree(run_host(c, 1, 1, stretch), device, 0.0, {"stretch"});
    const auto& row = device.back()[0];
    EXPECT_EQ(row[his + orthotropic::his_fibre_tension], b.fibre_tension);
    EXPECT_EQ(row[his + orthotropic::his_matrix_tension], b.matrix_tension);
    EXPECT_EQ(row[0], b.scale * s11);
    // A failed matrix keeps the smaller of its stress and the residual share.
    EXPECT_EQ(row[1], (b.scale == 1.0 && b.matrix_tension == 1.0 ? 0.3 : b.scale) * s22);
  }
}

// Under erosion an element of eight points fails as soon as one point
// fails, as the host (not when a quarter of them have); a failed
// element's points are left as they are.
TEST_F(DeviceOrthotropicUnit, AnElementFailsAtItsFirstFailedPoint) {
  kernel_test::use_kernel_device(2147483647, 64, 2);
  const Case c = cases[1];
  std::vector<double> prm = parameters(c);
  constexpr uint64_t nip = 8, n = 2 * nip;
  std::vector<double> his;
  for (uint64_t i = 0; i < n; ++i) {
    const std::vector<double> h = history(c, prm);
    his.insert(his.end(), h.begin(), h.end());
  }
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6 * n, 0.0), his);
  MaterialGroupValues v = device_unit_group::one_point_group(n, dt);
  v.ips_per_element = nip;
  v.element_count = 2;
  v.family_code = family_hexl;
  // Point 3 of element 1 stretched along its fibre past Xt, the others
  // barely strained; element 2 failed before.
  std::vector<double> e(6 * n, 1e-6);
  for (uint64_t k = 0; k < 6; ++k) e[6 * 3 + k] = 0.02 * device_unit_group::seven_paths[0].direction[k];
  device_unit_group::upload(g.strain, e);
  device_unit_group::upload(g.strain_inc, e);
  const std::vector<int32_t> before = {0, 1};
  check_cuda(cudaMemcpy(g.elem_fail.get(), before.data(), 2 * sizeof(int32_t), cudaMemcpyHostToDevice), __FILE__,
             __LINE__);
  EXPECT_EQ(run_material_orthotropic(g.a, v, nullptr), cudaSuccess);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  const std::vector<int32_t> elements = g.elem_fail.read(), points = g.ip_fail.read();
  EXPECT_EQ(elements[0], unit_failure_code);
  EXPECT_EQ(elements[1], 1) << "a failed element keeps its code";
  EXPECT_EQ(std::count(points.begin(), points.end(), 1), 1);
  const std::vector<double> s = g.stress.read();
  EXPECT_NE(s[6 * 4], 0.0) << "the element's other points are updated";
  for (uint64_t i = 6 * nip; i < 6 * n; ++i) EXPECT_EQ(s[i], 0.0) << "failed element's point " << i / 6;
}

// The unit in a whole run on an emulated device against the host run of
// the same deck: the squeezed cube of
// tests/decks/thermal/zerilli_armstrong_heating.k made of the orthotropic
// solid on skew axes, with a filtered viscous stress, run for 25 us (a
// strain of 0.125): it fails in its first microsecond and keeps the
// residual share of its stress. Its "energy.out" and "part.out" rows follow
// the host run's to 2e-5 of each file's largest value (values below 1 print
// five digits, 1e-5 apart; the device sums the element's forces in another
// order), and the cube takes internal energy. The rows follow only with the
// element's rate filter factor brought back to the host, whose time step
// weighs the viscous term with it.
class DeviceOrthotropicUnitRun : public device_unit_comparison::DeviceUnitRun {};

TEST_F(DeviceOrthotropicUnitRun, ASqueezedOrthotropicCubeFollowsTheHostRun) {
  const char* const orthotropic_card =
      "*MAT_ORTHOTROPIC\n\"orthotropic\"\n2, 1600.0, 140e9, 10e9, 5e9, 0.3, 0.4, 0\n"
      "100, 1e-6, 1e8, 8e7, 3e7, 6e7, 0.5, 3e7\n0, 0.3\n"
      "*INITIAL_MATERIAL_DIRECTION_VECTOR\n1, 6, 1, 0, 0, 0, 0, 2\n0.8, 0.6, 0.0, -0.36, 0.48, 0.8, 0, 0\n";
  run_both(squeezed_cube(orthotropic_card, "2.5e-5"));
  const auto energy = expect_rows_follow("energy.out", 2e-5, true);
  expect_rows_follow("part.out", 2e-5, true);
  ASSERT_GE(energy.size(), 21u);
  EXPECT_GT(energy.back()[1] + energy.back()[2], 0.01) << "the cube takes internal energy";
}

}  // namespace device_orthotropic_unit
