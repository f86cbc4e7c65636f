// The device polar decomposition and strain increments: the table of
// stretches and rotations, the large-increment flag, the two increment
// forms, and agreement with the host's strains on one element per family.
#include "gpu/kernels/strain_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "elements/element_fixture.h"
#include "gpu/kernels/dilatation_kernels.h"
#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/vector_operations.h"
#include "kernel_test_support.h"
#include "maths/tensor_kernels.h"
#include "platform/thread_teams.h"
#include "state/run_control.h"

namespace {

using element_kernels::phase_segments;
using kernel_test::DeviceArray;

// Tests the polar decomposition, which turns deformation gradients into a rotation, a stretch and
// its inverse, and the strain increments formed from old and new stretches. device_polar and
// device_deps wrap one launch each for the tests with known answers. The last test chains the
// kernels as a step needs them: polar, increments, an average for one family, then total strain,
// each compared with the host's arrays. The fixture restores the global settings after each test.
struct Polar {
  std::vector<double> r, u, ui;
};

// Device polar decomposition of point-major F's (nine values each, column order).
Polar device_polar(const std::vector<double>& f_points) {
  const int64_t n = static_cast<int64_t>(f_points.size() / 9);
  // The kernel reads F by component but returns its results point by point. With n = 8, component
  // 4 of point 2 moves from 9 * 2 + 4 = 22 to 4 * 8 + 2 = 34.
  std::vector<double> by_component(f_points.size());
  for (int64_t p = 0; p < n; ++p)
    for (int c = 0; c < 9; ++c) by_component[static_cast<size_t>(c * n + p)] = f_points[static_cast<size_t>(9 * p + c)];
  DeviceArray<int32_t> fail(static_cast<size_t>(n), 0), rigid(static_cast<size_t>(n), 0);
  DeviceArray<double> f(by_component);
  DeviceArray<double> r(static_cast<size_t>(9 * n)), u(static_cast<size_t>(6 * n)), ui(static_cast<size_t>(6 * n));
  launch_polar(fail.get(), rigid.get(), f.get(), r.get(), u.get(), ui.get(), 1, static_cast<uint64_t>(n), nullptr);
  return {r.read(), u.read(), ui.read()};
}

class StrainKernels : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    grain_ = thread_work_grain_ns;
    thread_work_grain_ns = 0;
    kernel_test::use_kernel_device();
  }
  // The grain, the device setup and the clock are global, so values left by one test would reach
  // the next.
  void TearDown() override {
    thread_work_grain_ns = grain_;
    device_emulation::configure_devices({});
    device_emulation::set_kernel_thread_budget(2);
    step_clock.time = 0.0;
    ElementTest::TearDown();
  }
  int64_t grain_ = 0;
};

// A rotation of 40 degrees about (1, -2, 2)/3, column order.
std::vector<double> rotation_q() {
  // The axis has unit length, (1 + 4 + 4) / 9 = 1, without which the result would not be a
  // rotation.
  const double n[3] = {1.0 / 3, -2.0 / 3, 2.0 / 3};
  const double c = std::cos(0.7), s = std::sin(0.7);
  std::vector<double> q(9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = (1 - c) * n[i] * n[j] + (i == j ? c : 0.0);
      // Off the diagonal this is the remaining index: i = 0, j = 1 gives 2. On the diagonal it can
      // be 3 or -1, so n[k] is read only when i and j differ.
      const int k = 3 - i - j;
      // The sign follows the cyclic order: entry (0, 1) gets -s n[2] and entry (1, 0) gets +s
      // n[2].
      if (i != j) v += ((j == (i + 1) % 3) ? -1.0 : 1.0) * s * n[k];
      q[i + 3 * j] = v;
    }
  return q;
}

std::vector<double> diagonal(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

TEST_F(StrainKernels, PolarTableOfStretchesAndRotations) {
  struct Case {
    const char* name;
    std::vector<double> f, u, r;
  };
  const std::vector<double> identity = diagonal(1, 1, 1);
  // Each row gives F, then the expected U and R. All rows have at least two principal stretches
  // equal, up to round-off, so the principal directions are not unique although U and R still are.
  const std::vector<Case> cases{
      {"identity", identity, {1, 1, 1, 0, 0, 0}, identity},
      {"rotation", rotation_q(), {1, 1, 1, 0, 0, 0}, rotation_q()},
      {"uniaxial", diagonal(2, 1, 1), {2, 1, 1, 0, 0, 0}, identity},
      {"uniaxial compression", diagonal(0.99, 1, 1), {0.99, 1, 1, 0, 0, 0}, identity},
      {"compressed across", diagonal(1, 0.5, 0.5), {1, 0.5, 0.5, 0, 0, 0}, identity},
      {"uniaxial compression with round-off", {0.999885, 1e-18, -2e-18, 3e-18, 1.0, 1e-18, 0.0, -1e-18, 1.0},
       {0.999885, 1, 1, 0, 0, 0}, identity},
      {"isotropic", diagonal(1.7, 1.7, 1.7), {1.7, 1.7, 1.7, 0, 0, 0}, identity},
      {"double root", diagonal(2, 2, 1), {2, 2, 1, 0, 0, 0}, identity},
  };
  // All cases go through one launch, so case k is point k of the results.
  std::vector<double> all;
  for (const Case& c : cases) all.insert(all.end(), c.f.begin(), c.f.end());
  const Polar d = device_polar(all);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    for (int c = 0; c < 6; ++c) {
      EXPECT_NEAR(d.u[6 * k + c], cases[k].u[c], 1e-14);
      // The expected U is diagonal, so its inverse holds the reciprocals, such as 0.5 for a
      // stretch of 2, and no shears.
      EXPECT_NEAR(d.ui[6 * k + c], c < 3 ? 1.0 / cases[k].u[c] : 0.0, 1e-14);
    }
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(d.r[9 * k + c], cases[k].r[c], 1e-14);
  }
}

TEST_F(StrainKernels, PolarAgreesWithTheHostOnGeneralGradients) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> v(-0.3, 0.3);
  std::vector<double> f;
  const std::vector<double> q = rotation_q();
  for (int k = 0; k < 20; ++k) {
    double a[9];
    // c % 4 == 0 picks the diagonal. Its entries stay at 0.7 or more while the other two of a
    // column add up to at most 0.6, so the matrix cannot become singular or inverted.
    for (int c = 0; c < 9; ++c) a[c] = (c % 4 == 0 ? 1.0 : 0.0) + v(random);
    // Multiplies by the rotation from the left, column by column, so that R is well away from the
    // identity.
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row)
        f.push_back(q[row] * a[3 * col] + q[row + 3] * a[3 * col + 1] + q[row + 6] * a[3 * col + 2]);
  }
  const Polar d = device_polar(f);
  for (size_t k = 0; k < 20; ++k) {
    double r[9], u[6], ui[6];
    // The host takes one point at a time, in the same column order as the nine values stored for
    // it.
    tensor_kernels::polar_decomposition(&f[9 * k], r, u, ui);
    for (int c = 0; c < 6; ++c) {
      EXPECT_NEAR(d.u[6 * k + c], u[c], 1e-12);
      EXPECT_NEAR(d.ui[6 * k + c], ui[c], 1e-12);
    }
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(d.r[9 * k + c], r[c], 1e-12);
  }
}

// Increments of n one-point elements: U_old = U^-1 = U^-1_old = I and U =
// I + the given diagonal, so the increment is the diagonal.
struct DepsRun {
  std::vector<double> deps;
  std::vector<int32_t> fail;
};
DepsRun device_deps(const std::vector<double>& diagonal_values, uint64_t n) {
  std::vector<double> u, one;
  for (uint64_t p = 0; p < n; ++p) {
    // The values repeat in a cycle that depends on p alone, so runs of different length agree on
    // the points they share.
    const double x = diagonal_values[p % diagonal_values.size()];
    // The stretch carries the tensor shear 0.5 x while the increment reports the engineering
    // shear: x = 0.25 is stored as 0.125 and comes back as 0.25.
    u.insert(u.end(), {1.0 + x, 1.0, 1.0, 0.5 * x, 0.0, 0.0});
    one.insert(one.end(), {1, 1, 1, 0, 0, 0});
  }
  DeviceArray<int32_t> fail(n, 0), rigid(n, 0);
  // Starting from -1 shows a component that the kernel did not write.
  DeviceArray<double> du(u), u_old(one), ui(one), ui_old(one), deps(6 * n, -1.0);
  launch_compute_deps(fail.get(), rigid.get(), du.get(), u_old.get(), ui.get(), ui_old.get(), deps.get(), 1, n,
                      nullptr);
  return {deps.read(), fail.read()};
}

TEST_F(StrainKernels, LargeIncrementsFlagTheElementAndNaNIsWrittenUnflagged) {
  // Exactly 100 in either direction passes and 101 sets code 8. The flag does not stop the write,
  // and NaN leaves it at 0. The first component of point k is at 6 k.
  const DepsRun run = device_deps({100.0, -100.0, 101.0, std::nan(""), 0.25}, 5);
  EXPECT_EQ(run.fail, (std::vector<int32_t>{0, 0, 8, 0, 0}));
  EXPECT_EQ(run.deps[0], 100.0);
  EXPECT_EQ(run.deps[6], -100.0);
  EXPECT_EQ(run.deps[12], 101.0) << "written all the same";
  EXPECT_TRUE(std::isnan(run.deps[18]));
  EXPECT_EQ(run.deps[24], 0.25);
  EXPECT_EQ(run.deps[24 + 3], 0.25) << "the engineering shear";
}

TEST_F(StrainKernels, TheTwoIncrementFormsAgreeAndSwitchAtEightyTimesTheGridLimit) {
  kernel_test::use_kernel_device(2);
  std::vector<double> values;
  for (int k = 0; k < 37; ++k) values.push_back(0.01 * k - 0.13);
  // The limit for this device is 80 * 2 = 160 elements, so 159 is the last size to use the
  // component form. The label is read right after each launch, before the next one replaces it.
  const DepsRun components = device_deps(values, 159);
  EXPECT_STREQ(last_kernel_shape.label, "kernel_compute_deps_sh");
  const DepsRun points = device_deps(values, 160);
  EXPECT_STREQ(last_kernel_shape.label, "kernel_compute_deps");
  // Compares the 159 points both runs have, byte by byte: the two forms must agree to the last
  // bit, so the switch in size cannot change a result.
  EXPECT_EQ(std::memcmp(components.deps.data(), points.deps.data(), components.deps.size() * 8), 0);
}

TEST_F(StrainKernels, StretchAndIncrementsAgreeWithTheHostOnEveryFamily) {
  // Stored by columns: y[0] = 1.15 x[0] + 0.1 x[1] + 0 x[2].
  constexpr double map_a[9] = {1.15, 0.05, -0.04, 0.1, 0.92, 0.06, 0.0, -0.08, 1.07};
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(element_test::family_names[f]);
    // Clears the previous family's model so that each pass builds its single element afresh.
    db_reset();
    element_test::build_single(f);
    element_test::set_up_reference();
    element_test::deform([&](const double* x) {
      std::array<double, 3> y{};
      for (int r = 0; r < 3; ++r) y[r] = map_a[r] * x[0] + map_a[r + 3] * x[1] + map_a[r + 6] * x[2];
      return y;
    });
    step_clock.time = 1e-3;
    family_kinematics(f, KinematicsSource::current);
    const int32_t P = points_per_element[f];
    const auto& s = phase_segments[f];
    // The device starts from the host's own F, so a difference found below comes from the kernels
    // and not from the kinematics.
    std::vector<double> f_points(ra + *s.fmat, ra + *s.fmat + 9 * P);
    std::vector<double> f_by_component(f_points.size());
    for (int p = 0; p < P; ++p)
      for (int c = 0; c < 9; ++c)
        f_by_component[static_cast<size_t>(c * P + p)] = f_points[static_cast<size_t>(9 * p + c)];
    std::vector<double> one;
    for (int p = 0; p < P; ++p) one.insert(one.end(), {1, 1, 1, 0, 0, 0});
    family_strains_and_rotations(f);
    DeviceArray<int32_t> fail(1, 0), rigid(1, 0);
    // The old stretch and its inverse are the identity, as in a first step from the undeformed
    // state. u and ui only start there: launch_polar overwrites them before the increments are
    // formed.
    DeviceArray<double> fd(f_by_component), r(9 * size_t(P)), u(one), ui(one), u_old(one), ui_old(one);
    DeviceArray<double> deps(6 * size_t(P), 0.0);
    DeviceArray<double> volume(std::vector<double>(ra + *s.volume, ra + *s.volume + P));
    DeviceArray<double> volume0(std::vector<double>(ra + *s.inivol, ra + *s.inivol + P));
    launch_polar(fail.get(), rigid.get(), fd.get(), r.get(), u.get(), ui.get(), P, P, nullptr);
    launch_compute_deps(fail.get(), rigid.get(), u.get(), u_old.get(), ui.get(), ui_old.get(), deps.get(), P, P,
                        nullptr);
    // The average changes deps in place, so it has to run after the increments and before they
    // enter the total strain. It takes the current volume first, whereas launch_avg_dilatation
    // takes the initial one first.
    if (f == 3) {
      launch_tetq_volumetric_average(fail.get(), rigid.get(), volume.get(), volume0.get(), deps.get(), P, nullptr);
    }
    // The total strain: the mean dilatation of hexl and pril, else the sum.
    DeviceArray<double> strain(6 * size_t(P), 0.0);
    if (f == 2 || f == 7) {
      launch_avg_dilatation(fail.get(), rigid.get(), volume0.get(), volume.get(), strain.get(), deps.get(), P, f,
                            nullptr);
    } else {
      launch_vector_add(strain.get(), deps.get(), 6 * uint64_t(P), nullptr);
    }
    const std::vector<double> dr = r.read(), du = u.read(), dd = deps.read(), de = strain.read();
    // Checked in the order of computation, so the first failure points to the earliest stage that
    // differs.
    for (int i = 0; i < 9 * P; ++i) ASSERT_NEAR(dr[i], ra[*s.rmat + i], 1e-12) << i;
    for (int i = 0; i < 6 * P; ++i) ASSERT_NEAR(du[i], ra[*s.umat + i], 1e-12) << i;
    for (int i = 0; i < 6 * P; ++i) ASSERT_NEAR(dd[i], ra[*s.deps + i], 1e-12) << i;
    for (int i = 0; i < 6 * P; ++i) ASSERT_NEAR(de[i], ra[*s.strain + i], 1e-12) << i;
  }
}

}  // namespace
