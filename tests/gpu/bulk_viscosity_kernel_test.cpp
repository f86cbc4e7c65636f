// The default bulk viscosity of a device slice against its closed form:
// q = rho l |r| (0.06 c + 1.5 l |r|) in compression after time 0, l the
// cube root of the point volume capped by the element's longest length,
// and the work of -q I summed over each element's points, half of the
// step's start with q_old, -0.5 q_old (tr deps + tr(deps.deps) / 2) V
// exp(-tr deps), half of its end with q, -0.5 q (tr deps - tr(deps.deps)
// / 2) V; none in expansion, at time 0, for an element that carries none,
// or for a value that is not finite.
#include "gpu/kernels/bulk_viscosity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using kernel_test::DeviceArray;

class BulkViscosityKernel : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
  }
};

constexpr double rho = 1000.0, c = 500.0, dt = 1e-6;

double closed_q(double volume, double longest, double trace) {
  const double r = std::abs(trace / dt), l = std::min(std::cbrt(volume), longest);
  return rho * l * r * (0.06 * c + 1.5 * l * r);
}

struct Point {
  double trace, volume, q_old;
};

// The point's work over its increment (below: the trace spread 0.5, 0.2,
// 0.3 over the normal components, engineering shears 1e-3, -2e-3, 5e-4).
double closed_work(double q_old, double q, double trace, double volume) {
  const double square = (0.25 + 0.04 + 0.09) * trace * trace + 0.5 * (1e-6 + 4e-6 + 0.25e-6);
  return -0.5 * (q_old * (trace + 0.5 * square) * volume * std::exp(-trace) + q * (trace - 0.5 * square) * volume);
}
struct Element {
  double density, longest;
  Point points[2];
};

struct Result {
  std::vector<double> q, work;
};

Result run(const std::vector<Element>& elements, bool after_start) {
  std::vector<double> terms, deps, volume, q;
  for (const Element& e : elements) {
    terms.insert(terms.end(), {e.density, c, e.longest});
    for (const Point& p : e.points) {
      // The trace spread unevenly over the normal components, shears beside.
      deps.insert(deps.end(), {0.5 * p.trace, 0.2 * p.trace, 0.3 * p.trace, 1e-3, -2e-3, 5e-4});
      volume.push_back(p.volume);
      q.push_back(p.q_old);
    }
  }
  DeviceArray<double> d_terms(terms), d_deps(deps), d_volume(volume), d_q(q), d_work(elements.size(), -1.0);
  launch_default_bulk_viscosity(d_terms.get(), d_deps.get(), d_volume.get(), d_q.get(), d_work.get(), 2,
                                elements.size(), dt, after_start, nullptr);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  return {d_q.read(), d_work.read()};
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// Compression below and above the length cap; expansion after a step that
// carried q; an element that carries none; a point whose volume is NaN.
const std::vector<Element> table = {
    {rho, 1.0, {{-3e-4, 0.008, 1e6}, {-3e-4, 0.064, 0.0}}},
    {rho, 0.3, {{-3e-4, 0.064, 0.0}, {3e-4, 0.008, 2e6}}},
    {0.0, 1.0, {{-3e-4, 0.008, 5e6}, {-3e-4, 0.008, 5e6}}},
    {rho, 1.0, {{-3e-4, nan, 0.0}, {0.0, 0.008, 0.0}}},
};

TEST_F(BulkViscosityKernel, CompressionGivesTheClosedFormAndItsWork) {
  const Result r = run(table, true);
  const double q00 = closed_q(0.008, 1.0, -3e-4), q01 = closed_q(0.064, 1.0, -3e-4);
  const double q10 = closed_q(0.064, 0.3, -3e-4);
  EXPECT_NEAR(q00, 7.2e6, 1e-6) << "l = 0.2";
  EXPECT_NEAR(q10, 1.485e7, 1e-6) << "l capped at 0.3";
  const std::vector<double> expected_q = {q00, q01, q10, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (size_t k = 0; k < expected_q.size(); ++k) EXPECT_NEAR(r.q[k], expected_q[k], 1e-12 * q10) << "point " << k;
  const double work0 = closed_work(1e6, q00, -3e-4, 0.008) + closed_work(0.0, q01, -3e-4, 0.064);
  // Expansion: no new q, but the half step of the old one still works.
  const double work1 = closed_work(0.0, q10, -3e-4, 0.064) + closed_work(2e6, 0.0, 3e-4, 0.008);
  EXPECT_NEAR(r.work[0], work0, 1e-12 * work0);
  EXPECT_NEAR(r.work[1], work1, 1e-12 * std::abs(work1));
  EXPECT_EQ(r.work[2], 0.0) << "an element that carries none books nothing";
  EXPECT_EQ(r.work[3], 0.0) << "a NaN point books nothing";
}

TEST_F(BulkViscosityKernel, AtTimeZeroNoPointTakesAny) {
  const Result r = run(table, false);
  for (size_t k = 0; k < r.q.size(); ++k) EXPECT_EQ(r.q[k], 0.0) << "point " << k;
  // The last step's pressures still work over this increment.
  EXPECT_NEAR(r.work[0], closed_work(1e6, 0.0, -3e-4, 0.008), 1e-12);
  EXPECT_NEAR(r.work[1], closed_work(2e6, 0.0, 3e-4, 0.008), 1e-12);
}

}  // namespace
