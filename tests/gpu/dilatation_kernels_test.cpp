// The mean dilatation, the quadratic tetrahedron's volumetric averaging and
// the stress transform with the linear hexahedron's pressure averaging.
#include "gpu/kernels/dilatation_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/kernels/strain_kernels.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using kernel_test::DeviceArray;

// Drives three volumetric kernels on hand-made arrays for one element and compares what comes back
// with values worked out on the host. The dilatation tests go through a shared helper that builds
// the point data, launches once and returns the updated arrays with the fail flag; the tetrahedron
// and stress tests upload their own arrays. Tensors are stored point by point with six values
// each, normals first, so point k starts at 6k. A rigid run serves as the reference for the
// inputs, because it hands them back unchanged.
class DilatationKernels : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
  }
};

// Both arrays hold six values per point, and fail is the element's single flag, 0 unless the
// kernel rejects the element.
struct DilatationRun {
  std::vector<double> strain, deps;
  int32_t fail;
};

// One element of P points with the given volume ratio (point volumes
// uneven), old strains and increments differing by point.
DilatationRun dilatation(int32_t family, int32_t points, double ratio, int32_t rigid_flag = 0) {
  std::vector<double> v0, v, eps, deps;
  for (int k = 0; k < points; ++k) {
    // The factors alternate so that the points' own ratios differ from the element's. A kernel
    // that used each point's ratio would then miss the expected log.
    v0.push_back(1.0 + 0.1 * k);
    v.push_back(ratio * (1.0 + 0.1 * k) * (k % 2 == 0 ? 1.2 : 0.8));
    for (int c = 0; c < 6; ++c) {
      eps.push_back(0.01 * (c + 1) + 0.001 * k);
      deps.push_back(0.002 * (c - 2) - 0.0005 * k);
    }
  }
  // The uneven factors 1.2 / 0.8 must keep the element's total: pair them.
  double sum_v = 0.0, sum_v0 = 0.0;
  for (int k = 0; k < points; ++k) {
    sum_v += v[k];
    sum_v0 += v0[k];
  }
  // Rescales so that the total is ratio times the initial total. With 8 points and ratio 2, sum_v
  // is 21.44 and sum_v0 is 10.8, so every volume grows by 21.6 / 21.44.
  for (double& x : v) x *= ratio * sum_v0 / sum_v;
  DeviceArray<int32_t> fail(1, 0), rigid(1, rigid_flag);
  DeviceArray<double> dv0(v0), dv(v), de(eps), dd(deps);
  launch_avg_dilatation(fail.get(), rigid.get(), dv0.get(), dv.get(), de.get(), dd.get(), points, family, nullptr);
  // The kernel updates strains and increments in place, so the results are read from the arrays
  // that carried the inputs.
  return {de.read(), dd.read(), fail.read()[0]};
}

TEST_F(DilatationKernels, EveryPointTakesTheLogOfTheElementsVolumeRatio) {
  for (auto [family, points] : {std::pair{2, 8}, {7, 6}}) {
    SCOPED_TRACE(family);
    const DilatationRun before = dilatation(family, points, 1.0, 1);  // rigid: nothing changes
    const DilatationRun run = dilatation(family, points, 2.0);
    EXPECT_EQ(run.fail, 0);
    for (int k = 0; k < points; ++k) {
      const double* e = &run.strain[6 * k];
      // The new increment makes up the difference between the old trace and the log. At point 0
      // the old trace is 0.01 + 0.02 + 0.03 = 0.06, so the increment's trace must be ln 2 - 0.06.
      EXPECT_NEAR(e[0] + e[1] + e[2], std::log(2.0), 1e-14) << k;
      for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(e[c], before.strain[6 * k + c] + run.deps[6 * k + c], 1e-15) << "old strain + new increment";
      for (int c = 3; c < 6; ++c) EXPECT_EQ(run.deps[6 * k + c], before.deps[6 * k + c]) << "shears unchanged";
    }
  }
  const DilatationRun other = dilatation(3, 4, 2.0);
  const DilatationRun rigid = dilatation(2, 8, 2.0, 1);
  // The old value itself must remain. Adding the increment of -0.004 would give 0.006.
  EXPECT_EQ(other.strain[0], 0.01) << "other families: nothing";
  EXPECT_EQ(rigid.strain[0], 0.01) << "rigid: nothing";
}

TEST_F(DilatationKernels, ACollapsedElementFailsWithItsStrainsInsteadOfNaN) {
  // A NaN ratio compares false with everything, so a plain test for ratio <= 0 would not catch it.
  for (double ratio : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(ratio);
    const DilatationRun before = dilatation(2, 8, 1.0, 1);
    const DilatationRun run = dilatation(2, 8, ratio);
    EXPECT_EQ(run.fail, 5);
    for (int i = 0; i < 48; ++i) {
      // Exact comparison also rejects NaN, which equals nothing. The increments stay as sent and
      // are still added to the strains.
      ASSERT_EQ(run.deps[i], before.deps[i]);
      ASSERT_EQ(run.strain[i], before.strain[i] + before.deps[i]);
    }
  }
}

TEST_F(DilatationKernels, TetqPointsKeepingHalfTheirVolumeTakeTheWeightedMean) {
  const std::vector<double> v0{1, 1, 1, 1}, v{1.0, 2.0, 1.0, 0.4};
  std::vector<double> deps;
  const double traces[4] = {0.03, 0.06, -0.03, 0.3};
  for (double t : traces) deps.insert(deps.end(), {t, 0.0, 0.0, 0.01, 0.0, 0.0});
  DeviceArray<int32_t> fail(1, 0), rigid(1, 0);
  DeviceArray<double> dv0(v0), dv(v), dd(deps);
  // The current volumes come before the initial ones here, the reverse of launch_avg_dilatation.
  launch_tetq_volumetric_average(fail.get(), rigid.get(), dv.get(), dv0.get(), dd.get(), 4, nullptr);
  const std::vector<double> out = dd.read();
  // Point 3, at 0.4 of its initial volume, adds nothing to the numerator, yet its 0.4 stays in the
  // divisor: 0.12 / 4.4 = 0.02727.
  const double mean = (0.03 * 1.0 + 0.06 * 2.0 - 0.03 * 1.0) / 4.4;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[6 * k] + out[6 * k + 1] + out[6 * k + 2], mean, 1e-15) << k;
  for (int c = 0; c < 6; ++c) EXPECT_EQ(out[18 + c], deps[18 + c]) << "below half its volume: kept";
  EXPECT_EQ(out[3], 0.01);
}

TEST_F(DilatationKernels, TheTransformRotatesAndTheHexahedronAveragesItsMeanStress) {
  // Point 0: R = I; point 1: 90 degrees about z; six more for the element.
  const double rz[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::vector<double> r, s, v(8, 0.5);
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 9; ++c) r.push_back(k == 1 ? rz[c] : c % 4 == 0 ? 1.0 : 0.0);
    s.insert(s.end(), {1.0 + k, 2.0, 3.0, 0.25 * k, 0.0, -0.5});
  }
  DeviceArray<int32_t> fail(1, 0), rigid(1, 0);
  DeviceArray<double> dr(r), ds(s), dv(v), out(48, 0.0);
  // Family 3 gets no pressure averaging, so this launch shows the rotation alone.
  launch_transform_stress(fail.get(), rigid.get(), ds.get(), dr.get(), out.get(), dv.get(), 8, 8, 3, nullptr);
  std::vector<double> sigma = out.read();
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(sigma[c], s[c], 1e-15) << "R = I";
  // Point 1 starts with equal xx and yy of 2, so this stress cannot show the two being exchanged;
  // the diagonal stress below can.
  EXPECT_NEAR(sigma[6], 2.0, 1e-15);
  EXPECT_NEAR(sigma[7], 2.0, 1e-15);
  EXPECT_NEAR(sigma[8], 3.0, 1e-15);
  // diag(1, 2, 3) under 90 degrees about z.
  std::vector<double> diag(48, 0.0);
  for (int k = 0; k < 8; ++k) {
    diag[6 * k] = 1.0;
    diag[6 * k + 1] = 2.0;
    diag[6 * k + 2] = 3.0;
  }
  DeviceArray<double> dg(diag);
  launch_transform_stress(fail.get(), rigid.get(), dg.get(), dr.get(), out.get(), dv.get(), 8, 8, 3, nullptr);
  sigma = out.read();
  EXPECT_NEAR(sigma[6], 2.0, 1e-15);
  EXPECT_NEAR(sigma[7], 1.0, 1e-15);
  EXPECT_NEAR(sigma[8], 3.0, 1e-15);
  // The hexahedron: equal volumes give every point the arithmetic mean of
  // the mean stresses; the deviators stay.
  launch_transform_stress(fail.get(), rigid.get(), ds.get(), dr.get(), out.get(), dv.get(), 8, 8, 2, nullptr);
  sigma = out.read();
  double mean = 0.0;
  // Point k has mean stress (6 + k) / 3, so the element's mean is 76 / 24 = 3.1667.
  for (int k = 0; k < 8; ++k) mean += (s[6 * k] + s[6 * k + 1] + s[6 * k + 2]) / 3.0 / 8.0;
  for (int k = 0; k < 8; ++k) {
    const double* p = &sigma[6 * k];
    EXPECT_NEAR((p[0] + p[1] + p[2]) / 3.0, mean, 1e-14) << k;
    if (k != 1) {
      EXPECT_NEAR(p[0] - p[1], s[6 * k] - s[6 * k + 1], 1e-14) << k;
    }
    // The quarter turn about z exchanges the two shears that involve z, up to sign, so point 1
    // receives the input's zero in this slot.
    EXPECT_NEAR(p[5], k == 1 ? 0.0 : -0.5, 1e-14);
  }
}

}  // namespace
