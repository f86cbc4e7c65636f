// The device conjugate-gradient solve of the mass-scaling system: its stop
// rules (zero right-hand side, convergence, the pass limit, no curvature)
// and its solution against a dense solve.
#include "gpu/conjugate_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "platform/thread_teams.h"
#include "sms/sms_solve.h"

namespace {

// A symmetric node matrix, dense, and its 0-based compressed rows.
struct NodeMatrix {
  int32_t nodes;
  // Row-major, entry (i, j) at i * nodes + j. One scalar couples two nodes and applies alike to
  // their three components, so the system has 3 * nodes unknowns but only nodes * nodes entries.
  std::vector<double> dense;
  std::vector<float> values;
  // Starts with the 0 of the first row; compress() appends each row's end, so row i spans
  // starts[i] to starts[i + 1].
  std::vector<int32_t> starts{0};
  std::vector<int32_t> columns;

  explicit NodeMatrix(int32_t n) : nodes(n), dense(size_t(n) * n, 0.0) {}
  // Writes both triangles, which keeps the matrix symmetric. The value arrives as a float, so the
  // dense copy holds exactly the rounded number the device gets and both describe the same system.
  void set(int32_t i, int32_t j, float v) {
    dense[size_t(i) * nodes + j] = v;
    dense[size_t(j) * nodes + i] = v;
  }
  // Appends to the three arrays without clearing them, so it is called once, after the last entry
  // is set. Diagonal 2, 3 gives values {2, 3}, columns {0, 1}, starts {0, 1, 2}.
  void compress() {
    for (int32_t i = 0; i < nodes; ++i) {
      for (int32_t j = 0; j < nodes; ++j) {
        // An exact zero counts as no entry. A row of zeros still gets its end in starts, so it
        // becomes an empty row.
        if (dense[size_t(i) * nodes + j] == 0.0) continue;
        values.push_back(static_cast<float>(dense[size_t(i) * nodes + j]));
        columns.push_back(j);
      }
      starts.push_back(static_cast<int32_t>(values.size()));
    }
  }
  // A x on interleaved nodal vectors.
  std::vector<double> times(const std::vector<double>& x) const {
    std::vector<double> y(x.size(), 0.0);
    for (int32_t i = 0; i < nodes; ++i)
      for (int32_t j = 0; j < nodes; ++j)
        for (int k = 0; k < 3; ++k) y[3 * size_t(i) + k] += dense[size_t(i) * nodes + j] * x[3 * size_t(j) + k];
    return y;
  }
};

class ConjugateGradientTest : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // Saved before the zero replaces it, so that TearDown can restore it for later tests.
    grain_ = thread_work_grain_ns;
    thread_work_grain_ns = 0;
    kernel_test::use_kernel_device();
  }
  void TearDown() override {
    thread_work_grain_ns = grain_;
    // Back to 2 whatever budget a test chose, so tests that change it need no clean-up of their
    // own.
    device_emulation::set_kernel_thread_budget(2);
    GpuTest::TearDown();
  }
  // Solves A x = b with the mask on a fresh component; returns x and the
  // passes taken.
  std::vector<double> solve(NodeMatrix& a, std::vector<double> b, std::vector<int32_t> mask, int32_t& passes) {
    // The record points into the vectors of a, which must stay alive and unchanged until the
    // component is released. The last two fields count the stored entries and the scalar unknowns,
    // three per node.
    ConjugateInitParam record{a.values.data(), a.starts.data(), a.columns.data(),
                              static_cast<int32_t>(a.values.size()), 3 * a.nodes};
    ConjugateGradient cg(record, 0, 0, gpu_log_path);
    cg.setup_job();
    cg.second_setup_job();
    // Filled with -1 so that a zero expected in the result must have been written by the solve and
    // cannot be left over.
    std::vector<double> x(b.size(), -1.0);
    // b and mask are this function's own copies, so the caller can reuse its vectors for another
    // solve.
    cg.solve({x.data(), b.data(), mask.data()});
    passes = cg.last_iterations();
    cg.release_job();
    return x;
  }
  int64_t grain_ = 0;
};

TEST_F(ConjugateGradientTest, TheLimitIsTheHostSolvesLimit) { EXPECT_EQ(cg_iteration_limit, sms_iteration_limit); }

TEST_F(ConjugateGradientTest, AZeroRightHandSideGivesZeroWithoutAPass) {
  NodeMatrix a(2);
  a.set(0, 0, 2.0f);
  a.set(1, 1, 3.0f);
  a.compress();
  int32_t passes = -1;
  // The second node has force 5 but is masked out, so the right-hand side is zero only once the
  // mask is applied.
  const std::vector<double> x = solve(a, {0, 0, 0, 5, 5, 5}, {1, 1, 1, 0, 0, 0}, passes);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(x, std::vector<double>(6, 0.0));
}

TEST_F(ConjugateGradientTest, ADiagonalMatrixConvergesInOnePassAndMaskedComponentsStayZero) {
  NodeMatrix a(3);
  a.set(0, 0, 2.0f);
  a.set(1, 1, 2.0f);
  a.set(2, 2, 2.0f);
  a.compress();
  int32_t passes = -1;
  // The answer is b / 2 where the mask is 1 and zero at components 4, 6 and 7: 8 / 2 = 4 stays,
  // the 10 after it is dropped. Halves are exact in binary, hence the exact comparison.
  const std::vector<double> x = solve(a, {2, 4, 6, 8, 10, 12, 14, 16, 18}, {1, 1, 1, 1, 0, 1, 0, 0, 1}, passes);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4, 0, 6, 0, 0, 9}));
}

TEST_F(ConjugateGradientTest, FreeComponentsWithoutMassKeepTheIterateInsteadOfDividingByZero) {
  NodeMatrix a(2);  // no entries: neither node has mass
  a.compress();
  int32_t passes = -1;
  // With every row empty, A p is zero for any direction p, and so is the curvature p.Ap that the
  // step length divides by. The solve has to stop before that division and return its zero
  // starting iterate.
  const std::vector<double> x = solve(a, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, passes);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(x, std::vector<double>(6, 0.0));
}

// A chain of springs on a diagonal: well conditioned, coupled.
NodeMatrix spd_matrix(int32_t nodes) {
  NodeMatrix a(nodes);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(0.5, 1.5);
  // The diagonal is at least 4.5. A row's couplings sum to at most 3.45: two neighbours of up to
  // 1.5 and one longer link of up to 0.45, since a node starts a link (i % 3 == 0) or ends one (i
  // % 3 == 2), not both. This dominance makes the matrix positive definite.
  for (int32_t i = 0; i < nodes; ++i) a.set(i, i, static_cast<float>(4.0 + value(random)));
  for (int32_t i = 0; i + 1 < nodes; ++i) a.set(i, i + 1, static_cast<float>(-value(random)));
  for (int32_t i = 0; i + 5 < nodes; i += 3) a.set(i, i + 5, static_cast<float>(0.3 * value(random)));
  a.compress();
  return a;
}

// Gaussian elimination of the dense matrix for each component.
std::vector<double> dense_solve(const NodeMatrix& a, const std::vector<double>& b) {
  const int32_t n = a.nodes;
  std::vector<double> x(b.size());
  for (int k = 0; k < 3; ++k) {
    // Elimination overwrites the matrix, so each component starts from a fresh copy.
    std::vector<double> m = a.dense;
    std::vector<double> rhs(n);
    for (int32_t i = 0; i < n; ++i) rhs[i] = b[3 * size_t(i) + k];
    for (int32_t c = 0; c < n; ++c)
      for (int32_t r = c + 1; r < n; ++r) {
        // No pivoting: a zero pivot would divide by zero, so this suits only matrices like the
        // diagonally dominant one above. f is taken first because the update starts at column c
        // and clears the entry it is read from.
        const double f = m[size_t(r) * n + c] / m[size_t(c) * n + c];
        for (int32_t j = c; j < n; ++j) m[size_t(r) * n + j] -= f * m[size_t(c) * n + j];
        rhs[r] -= f * rhs[c];
      }
    // Runs from the last row up, as each row needs the unknowns of the rows after it.
    for (int32_t r = n - 1; r >= 0; --r) {
      double s = rhs[r];
      for (int32_t j = r + 1; j < n; ++j) s -= m[size_t(r) * n + j] * x[3 * size_t(j) + k];
      x[3 * size_t(r) + k] = s / m[size_t(r) * n + r];
    }
  }
  return x;
}

TEST_F(ConjugateGradientTest, ASymmetricPositiveSystemMatchesTheDenseSolveOnAnyThreadCount) {
  NodeMatrix a = spd_matrix(40);
  std::vector<double> b(120);
  for (size_t i = 0; i < b.size(); ++i) b[i] = std::sin(0.7 * double(i)) + 0.2;
  const std::vector<double> expected = dense_solve(a, b);
  std::vector<double> x[2];
  for (int32_t threads : {1, 2}) {
    device_emulation::set_kernel_thread_budget(threads);
    int32_t passes = 0;
    x[threads - 1] = solve(a, b, std::vector<int32_t>(120, 1), passes);
    EXPECT_GT(passes, 1);
    EXPECT_LT(passes, cg_iteration_limit);
  }
  // Compares bits, not values within a tolerance: sums inside the solve must not depend on how the
  // work is split between threads. It also lets the checks below look at x[0] alone.
  EXPECT_EQ(std::memcmp(x[0].data(), x[1].data(), 120 * sizeof(double)), 0) << "bit-identical";
  const std::vector<double> ax = a.times(x[0]);
  double residual = 0.0, force = 0.0, error = 0.0, size = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    residual += (ax[i] - b[i]) * (ax[i] - b[i]);
    force += b[i] * b[i];
    error += (x[0][i] - expected[i]) * (x[0][i] - expected[i]);
    size += expected[i] * expected[i];
  }
  EXPECT_LE(std::sqrt(residual), 1e-4 * std::sqrt(force));
  EXPECT_LE(std::sqrt(error), 1e-4 * std::sqrt(size));
}

TEST_F(ConjugateGradientTest, ASlowSystemStopsAtTheLimitWithOneWarning) {
  // A long chain fixed at no end: a condition number far beyond what 200
  // passes can meet.
  const int32_t nodes = 1200;
  // Replaces the device chosen in SetUp, so it has to come before solve() creates the component.
  kernel_test::use_kernel_device(100);  // the one-thread-a-row product: quicker emulated
  NodeMatrix a(nodes);
  // Each row sums to about 0.0001, so a constant vector is nearly in the null space: the smallest
  // eigenvalue is about 1e-4 against a largest near 4, a condition number of about 40000.
  for (int32_t i = 0; i < nodes; ++i) a.set(i, i, i == 0 || i == nodes - 1 ? 1.0001f : 2.0001f);
  for (int32_t i = 0; i + 1 < nodes; ++i) a.set(i, i + 1, -1.0f);
  a.compress();
  std::vector<double> b(3 * nodes, 0.0);
  // One load at each end, on different components. Each pass carries a load only one node further
  // along the chain, so 200 passes cannot reach across 1200 nodes.
  b[0] = 1.0;
  b[3 * (nodes - 1) + 1] = -1.0;
  // The capture encloses the whole solve and the text is compared in full, so a repeated warning
  // or any other output fails the test.
  testing::internal::CaptureStdout();
  int32_t passes = 0;
  const std::vector<double> x = solve(a, b, std::vector<int32_t>(b.size(), 1), passes);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(passes, cg_iteration_limit);
  EXPECT_EQ(out, "Warning: Slow convergence in SMS\n");
  for (const double v : x) ASSERT_TRUE(std::isfinite(v));
}

// The mass-scaling system of a uniform grid of nodes (a consistent-mass
// pattern: positive couplings to the six neighbours), scaled by p, with
// some nodes fixed: the device solve through the host's preparation and
// finish against the host solve.
TEST_F(ConjugateGradientTest, AgreesWithTheHostSolveOnAUniformGridsMassSystem) {
  const int32_t side = 6, n = side * side * side;
  auto index = [&](int32_t x, int32_t y, int32_t z) { return (z * side + y) * side + x; };
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int32_t z = 0; z < side; ++z)
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) {
        const int32_t i = index(x, y, z);
        m[i][i] = 1.0;
        const int32_t next[3][3] = {{x + 1, y, z}, {x, y + 1, z}, {x, y, z + 1}};
        for (const auto& c : next)
          if (c[0] < side && c[1] < side && c[2] < side) {
            const int32_t j = index(c[0], c[1], c[2]);
            // At most six neighbours of 0.12 sum to 0.72, below the diagonal of 1, so the matrix
            // is positive definite.
            m[i][j] = m[j][i] = 0.12;
          }
      }
  std::vector<double> p(n);
  // Varies from 1 down to 1 / sqrt(2.2), about 0.67, so an error in applying the scaling shows up
  // in the result.
  for (int32_t i = 0; i < n; ++i) p[i] = 1.0 / std::sqrt(1.0 + 0.3 * (i % 5));
  // Host storage: upper triangle, halved diagonal, 1-based, of S = P M P.
  std::vector<int32_t> row, col;
  std::vector<float> val;
  for (int32_t i = 0; i < n; ++i) {
    // Taken before the row's entries are added. Node 0 couples to 1, 6 and 36, so its columns are
    // 1, 2, 7, 37 and the second row starts at 5.
    row.push_back(static_cast<int32_t>(col.size()) + 1);
    col.push_back(i + 1);
    val.push_back(static_cast<float>(0.5 * m[i][i] * p[i] * p[i]));
    for (int32_t j = i + 1; j < n; ++j)
      if (m[i][j] != 0.0) {
        col.push_back(j + 1);
        val.push_back(static_cast<float>(m[i][j] * p[i] * p[j]));
      }
  }
  row.push_back(static_cast<int32_t>(col.size()) + 1);
  // Device storage: the full matrix, 0-based.
  NodeMatrix s(n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (m[i][j] != 0.0) {
        // The diagonal as the host's halved single-precision entry counts it.
        const double halved = static_cast<float>(0.5 * m[i][i] * p[i] * p[i]);
        // Written straight into dense, without set(), because the loops visit both (i, j) and (j,
        // i).
        s.dense[size_t(i) * n + j] = static_cast<float>(i == j ? 2.0 * halved : m[i][j] * p[i] * p[j]);
      }
  s.compress();
  std::vector<int32_t> codes(n, 0);
  codes[0] = 7;
  codes[index(side - 1, side - 1, 0)] = 7;
  std::vector<double> f(3 * size_t(n));
  for (size_t k = 0; k < f.size(); ++k) f[k] = std::sin(0.37 * double(k)) + 0.1;
  const std::vector<int32_t> no_rigid_ptr{1}, no_rigid{};
  // Host.
  std::vector<double> host(3 * size_t(n), 0.0), d(n), r(n), q(n);
  std::vector<int32_t> host_bc(3 * size_t(n), 1);
  sms_solve(n, 3, row.data(), col.data(), val.data(), p.data(), host.data(), host_bc.data(), f.data(), d.data(),
            r.data(), q.data(), codes.data(), no_rigid_ptr.data(), no_rigid.data(), 0, 1e-8);
  // Device, through the host's preparation and finish (identity numbering).
  std::vector<int32_t> reorder;
  for (int32_t k = 1; k <= n; ++k) reorder.insert(reorder.end(), {k, k});
  std::vector<double> force(3 * size_t(n));
  std::vector<int32_t> bc(3 * size_t(n), 1);
  // Must precede the device solve, which takes its force and mask from here. With S = P M P,
  // solving S y = P f and taking a = P y gives M a = f, the unscaled equation checked below.
  sms_gpu_prepare(n, f.data(), force.data(), bc.data(), reorder.data(), codes.data(), p.data(), no_rigid_ptr.data(),
                  no_rigid.data(), 0);
  int32_t passes = 0;
  const std::vector<double> x = solve(s, force, bc, passes);
  std::vector<double> device(3 * size_t(n), 0.0);
  sms_gpu_finish(n, device.data(), p.data(), x.data(), reorder.data());
  // M a = f on the free components, and the two solves alike.
  double residual = 0.0, norm = 0.0, largest = 0.0, difference = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const size_t at = 3 * size_t(i) + k;
      largest = std::max(largest, std::abs(host[at]));
      difference = std::max(difference, std::abs(device[at] - host[at]));
      // Fixed components must be exactly zero and are left out of the residual, since M a = f
      // holds only where a node is free to move.
      if (bc[at] == 0) {
        EXPECT_EQ(device[at], 0.0);
        continue;
      }
      // Uses the unscaled double-precision m, so the residual also tests the preparation and
      // finish around the solve.
      double ma = 0.0;
      for (int32_t j = 0; j < n; ++j)
        if (bc[3 * size_t(j) + k] != 0) ma += m[i][j] * device[3 * size_t(j) + k];
      residual += (ma - f[at]) * (ma - f[at]);
      norm += f[at] * f[at];
    }
  EXPECT_LE(std::sqrt(residual), 1e-3 * std::sqrt(norm));
  // Measured against the largest host component, as a ratio per component would be meaningless
  // where the solution is near zero.
  EXPECT_LE(difference, 1e-2 * largest);
  EXPECT_GT(passes, 1);
}

}  // namespace
