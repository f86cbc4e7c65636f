// The accelerations solve of selective mass scaling: against a dense solve,
// boundary codes, rigid bodies, unloaded directions, slow convergence, and
// the momentum of a free scaled body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sms/sms_model.h"

namespace {

// A small system in the host storage form: the upper triangle with the
// halved diagonal, 1-based, built from a dense symmetric M and factors p.
struct HostSystem {
  int32_t n = 0;
  std::vector<int32_t> row, col;
  std::vector<float> val;
  std::vector<double> p;

  HostSystem(const std::vector<std::vector<double>>& m, const std::vector<double>& factors)
      : n(static_cast<int32_t>(m.size())), p(factors) {
    for (int32_t i = 0; i < n; ++i) {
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
  }

  // Solves with the given forces, boundary codes and rigid bodies.
  std::vector<double> solve(const std::vector<double>& f, const std::vector<int32_t>& codes,
                            const std::vector<int32_t>& rigid_ptr = {1}, const std::vector<int32_t>& rigid = {},
                            double tolerance = 1e-12) {
    std::vector<double> acc(3 * n, 7.0), d(n), r(n), q(n);
    std::vector<int32_t> bc(3 * n, 1);
    sms_solve(n, 3, row.data(), col.data(), val.data(), p.data(), acc.data(), bc.data(), f.data(), d.data(),
              r.data(), q.data(), codes.data(), rigid_ptr.data(), rigid.data(),
              static_cast<int32_t>(rigid_ptr.size()) - 1, tolerance);
    return acc;
  }
};

// Dense solve of M a = b restricted to the free entries (Gaussian
// elimination); fixed entries give 0.
std::vector<double> dense_solve(std::vector<std::vector<double>> m, std::vector<double> b,
                                const std::vector<bool>& free) {
  const size_t n = b.size();
  for (size_t i = 0; i < n; ++i)
    if (!free[i]) {
      for (size_t j = 0; j < n; ++j) m[i][j] = m[j][i] = 0.0;
      m[i][i] = 1.0;
      b[i] = 0.0;
    }
  for (size_t k = 0; k < n; ++k)
    for (size_t i = k + 1; i < n; ++i) {
      const double f = m[i][k] / m[k][k];
      for (size_t j = k; j < n; ++j) m[i][j] -= f * m[k][j];
      b[i] -= f * b[k];
    }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t j = i + 1; j < n; ++j) s -= m[i][j] * x[j];
    x[i] = s / m[i][i];
  }
  return x;
}

// A mass matrix of the selective kind: lumped masses plus couplings of zero
// net mass.
std::vector<std::vector<double>> coupled_masses() {
  const std::vector<double> lumped = {2.0, 1.0, 3.0, 1.5, 2.5};
  std::vector<std::vector<double>> m(5, std::vector<double>(5, 0.0));
  for (int i = 0; i < 5; ++i) m[i][i] = lumped[i];
  const int pairs[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 2}};
  const double a[] = {0.4, 0.3, 0.9, 0.2, 0.5};
  for (int k = 0; k < 5; ++k) {
    const int i = pairs[k][0], j = pairs[k][1];
    m[i][i] += a[k];
    m[j][j] += a[k];
    m[i][j] -= a[k];
    m[j][i] -= a[k];
  }
  return m;
}

std::vector<double> factors_of(const std::vector<std::vector<double>>& m) {
  std::vector<double> p;
  for (size_t i = 0; i < m.size(); ++i) p.push_back(1.0 / std::sqrt(m[i][i]));
  return p;
}

// The solve meets a dense solve of M a = f in every free direction, with
// boundary code 4 fixing x and y only and a rigid body fixing all three.
TEST(SmsSolve, MatchesADenseSolveWithBoundaryCodesAndRigidBodies) {
  const auto m = coupled_masses();
  HostSystem system(m, factors_of(m));
  std::vector<double> f(15);
  for (int k = 0; k < 15; ++k) f[k] = std::cos(0.9 * k) * (k + 1);
  const struct {
    std::vector<int32_t> codes;
    std::vector<int32_t> rigid;  // nodes of one rigid body
    const char* why;
  } cases[] = {{{0, 0, 0, 0, 0}, {}, "all free"},
               {{0, 4, 0, 0, 0}, {}, "node 2 fixed in x and y"},
               {{7, 0, 3, 0, 0}, {}, "node 1 fixed, node 3 fixed in z"},
               {{0, 0, 0, 0, 0}, {4}, "node 4 in a rigid body"}};
  for (const auto& c : cases) {
    const std::vector<int32_t> rigid_ptr = c.rigid.empty() ? std::vector<int32_t>{1}
                                                           : std::vector<int32_t>{1, 1 + static_cast<int32_t>(c.rigid.size())};
    const std::vector<double> acc = system.solve(f, c.codes, rigid_ptr, c.rigid);
    for (int32_t g = 1; g <= 3; ++g) {
      std::vector<double> b(5);
      std::vector<bool> free(5);
      for (int i = 0; i < 5; ++i) {
        b[i] = f[3 * i + g - 1];
        free[i] = sms_boundary_table(c.codes[i], g) == 1;
        for (const int32_t node : c.rigid) {
          if (node == i + 1) free[i] = false;
        }
      }
      const std::vector<double> expected = dense_solve(m, b, free);
      for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(acc[3 * i + g - 1], expected[i], 1e-5 * (std::fabs(expected[i]) + 1.0))
            << c.why << ", node " << i + 1 << ", direction " << g;
        if (!free[i]) {
          EXPECT_EQ(acc[3 * i + g - 1], 0.0) << c.why << ", node " << i + 1 << ", direction " << g;
        }
      }
    }
  }
}

// The free flags per boundary code; code 4 fixes x and y and leaves z free.
TEST(SmsSolve, BoundaryTableFixesTheNamedDirections) {
  const int32_t expected[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                  {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  for (int32_t code = 0; code <= 7; ++code)
    for (int32_t g = 1; g <= 3; ++g) EXPECT_EQ(sms_boundary_table(code, g), expected[code][g - 1]) << code << " " << g;
}

// A direction without load takes no iteration and gives zero accelerations
// (the starting values are overwritten).
TEST(SmsSolve, UnloadedDirectionTakesNoIteration) {
  const auto m = coupled_masses();
  HostSystem system(m, factors_of(m));
  std::vector<double> f(15, 0.0);
  for (int i = 0; i < 5; ++i) f[3 * i] = 1.0 + i;  // x only
  const std::vector<double> acc = system.solve(f, {0, 0, 0, 0, 0});
  EXPECT_GT(sms_last_iterations[0], 0);
  EXPECT_EQ(sms_last_iterations[1], 0);
  EXPECT_EQ(sms_last_iterations[2], 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(acc[3 * i + 1], 0.0);
    EXPECT_EQ(acc[3 * i + 2], 0.0);
  }
}

// Free nodes without mass make the free part singular: the direction stops
// where d.q is not positive and keeps a finite iterate instead of NaN.
TEST(SmsSolve, MasslessFreeNodeGivesFiniteAccelerations) {
  std::vector<std::vector<double>> m = {{2.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
  HostSystem system(m, {1.0 / std::sqrt(2.0), 1.0, 1.0});
  const std::vector<double> f = {4.0, 0.0, 0.0, 5.0, 1.0, 1.0, 3.0, 0.0, 0.0};
  const std::vector<double> acc = system.solve(f, {0, 0, 0});
  for (double a : acc) EXPECT_TRUE(std::isfinite(a));
}

// Reaching the iteration limit prints the warning once per direction, on the
// screen only, and keeps the last iterate. The nodes form one coupled chain
// (uncoupled nodes are solved exactly, without iterating).
TEST(SmsSolve, SlowConvergenceWarnsOncePerDirection) {
  const int32_t n = 300;
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  for (int32_t i = 0; i < n; ++i) m[i][i] = 1.0 + i * i;
  for (int32_t i = 0; i + 1 < n; ++i) m[i][i + 1] = m[i + 1][i] = -0.5;
  HostSystem system(m, std::vector<double>(n, 1.0));
  std::vector<double> f(3 * n);
  for (int32_t k = 0; k < 3 * n; ++k) f[k] = 1.0 + (k % 7);
  f[1] = 0.0;
  for (int32_t i = 0; i < n; ++i) f[3 * i + 1] = 0.0;  // y unloaded
  testing::internal::CaptureStdout();
  const std::vector<double> acc = system.solve(f, std::vector<int32_t>(n, 0), {1}, {}, 0.0);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t count = 0;
  for (size_t at = out.find("Warning: Slow convergence in SMS"); at != std::string::npos;
       at = out.find("Warning: Slow convergence in SMS", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << out;
  EXPECT_EQ(sms_last_iterations[0], sms_iteration_limit);
  EXPECT_EQ(sms_last_iterations[1], 0);
  for (double a : acc) EXPECT_TRUE(std::isfinite(a));
}

// The device preparation and finish: the right-hand side and flags in the new
// numbering, the accelerations back in the model's, scaled by p.
TEST(SmsSolve, DevicePathRenumbersAndScales) {
  const std::vector<int32_t> reorder = {2, 3, 3, 1, 1, 2};  // node 1 -> 2, node 2 -> 3, node 3 -> 1
  const std::vector<double> p = {0.5, 2.0, 4.0};           // by new index
  const std::vector<double> f = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<int32_t> codes = {4, 0, 0};
  std::vector<double> force(9);
  std::vector<int32_t> bc(9, 1);
  const std::vector<int32_t> rigid_ptr = {1, 2}, rigid = {3};
  sms_gpu_prepare(3, f.data(), force.data(), bc.data(), reorder.data(), codes.data(), p.data(), rigid_ptr.data(),
                  rigid.data(), 1);
  EXPECT_EQ(force[3], 2.0);   // node 1 at new 2, times p 2
  EXPECT_EQ(force[6], 16.0);  // node 2 at new 3, times p 4
  EXPECT_EQ(force[0], 3.5);   // node 3 at new 1, times p 0.5
  EXPECT_EQ((std::vector<int32_t>(bc.begin(), bc.end())), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1, 1, 1}));
  std::vector<double> acc(9, 0.0);
  const std::vector<double> solution = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  sms_gpu_finish(3, acc.data(), p.data(), solution.data(), reorder.data());
  EXPECT_EQ(acc[0], 4.0);   // node 1 = new 2: 2 x 2
  EXPECT_EQ(acc[3], 12.0);  // node 2 = new 3: 3 x 4
  EXPECT_EQ(acc[6], 0.5);   // node 3 = new 1: 1 x 0.5
}

// A free scaled body under nodal forces m_i g accelerates uniformly at g;
// self-equilibrated forces leave its momentum unchanged while the deformation
// of a lone linear hexahedron is slowed by 1 + 8 beta / 7.
TEST_F(SmsModelTest, FreeScaledBodyKeepsItsMomentum) {
  chain(2, 3, 4);
  build(4.0);
  const int32_t n = n_nodes;
  const double g[3] = {3.0, -9.81, 0.5};
  std::vector<double> f(3 * n), work(3 * n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t d = 0; d < 3; ++d) f[3 * i + d] = lumped(i + 1) * g[d];
  double* acc = ra + ip_node_acc;
  auto solve = [&] {
    std::vector<int32_t> bc(3 * n, 1);
    sms_solve(n, 3, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, ra + ip_sms_precon, acc, bc.data(),
              f.data(), work.data(), work.data() + n, work.data() + 2 * n, ia + ip_node_bc, nullptr, nullptr, 0,
              1e-8);
  };
  solve();
  for (int32_t i = 0; i < n; ++i)
    for (int32_t d = 0; d < 3; ++d) EXPECT_NEAR(acc[3 * i + d], g[d], 1e-4 * std::fabs(g[d])) << i << " " << d;

  // Forces of zero sum: the momentum rate sum m a is 0 to the solver's
  // tolerance, though no node's acceleration is.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t d = 0; d < 3; ++d) f[3 * i + d] = std::sin(1.3 * i + d) - std::sin(1.3 * (n - 1 - i) + d);
  double scale = 0.0;
  for (double v : f) scale = std::max(scale, std::fabs(v));
  solve();
  for (int32_t d = 0; d < 3; ++d) {
    double rate = 0.0;
    for (int32_t i = 0; i < n; ++i) rate += lumped(i + 1) * acc[3 * i + d];
    EXPECT_NEAR(rate, 0.0, 1e-4 * scale) << "direction " << d;
  }

  // A push on node 1 alone over 50 steps: the momentum gained is the
  // impulse, while the pushed node accelerates less than its lumped mass
  // alone would let it (the deformation it starts is slowed).
  const double push[3] = {40.0, -10.0, 5.0}, dt = 1e-3;
  std::vector<double> velocity(3 * n, 0.0);
  f.assign(3 * n, 0.0);
  for (int32_t d = 0; d < 3; ++d) f[d] = push[d];
  for (int32_t step = 0; step < 50; ++step) {
    solve();
    for (int32_t k = 0; k < 3 * n; ++k) velocity[k] += acc[k] * dt;
  }
  for (int32_t d = 0; d < 3; ++d) {
    double momentum = 0.0;
    for (int32_t i = 0; i < n; ++i) momentum += lumped(i + 1) * velocity[3 * i + d];
    EXPECT_NEAR(momentum, push[d] * 50 * dt, 1e-6 * 40.0 * 50 * dt) << "direction " << d;
    EXPECT_LT(std::fabs(acc[d]), 0.9 * std::fabs(push[d]) / lumped(1)) << "direction " << d;
  }

  TearDown();
  SetUp();
  chain(2, 1, 0);
  for (int32_t i = 1; i <= 8; ++i) ra[ip_node_mass + i - 1] = 10.0 / 8.0;
  const double beta = 4.0;
  build(beta);
  f.assign(24, 0.0);
  work.assign(24, 0.0);
  const int32_t sign[8] = {1, -1, 1, -1, -1, 1, -1, 1};  // a mode of zero sum
  for (int32_t i = 0; i < 8; ++i) f[3 * i] = sign[i] * 5.0;
  const int32_t saved = n_nodes;
  n_nodes = 8;
  std::vector<int32_t> bc(24, 1);
  sms_solve(8, 3, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, ra + ip_sms_precon, acc, bc.data(), f.data(),
            work.data(), work.data() + 8, work.data() + 16, ia + ip_node_bc, nullptr, nullptr, 0, 1e-10);
  n_nodes = saved;
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_NEAR(acc[3 * i], sign[i] * 5.0 / (10.0 / 8.0) / (1.0 + 8.0 * beta / 7.0), 1e-5) << "node " << i + 1;
}

// Forces mostly self-equilibrated (a vibration) with a small common share (a
// weight of 1e-4 of them): the solve stops on the tolerance of the whole
// force vector, yet the momentum rate 1.M.a of the stored matrix is the
// total force to round-off, in every direction. (The lumped masses differ
// from the stored matrix's translation masses by the rounding of its single
// precision values.)
TEST_F(SmsModelTest, SmallRigidShareOfLargeForcesIsExact) {
  chain(2, 3, 4);
  build(4.0);
  const int32_t n = n_nodes;
  std::vector<double> f(3 * n), work(3 * n);
  std::vector<double> total(3, 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t d = 0; d < 3; ++d) {
      f[3 * i + d] = 1e4 * (std::sin(1.3 * i + d) - std::sin(1.3 * (n - 1 - i) + d)) + lumped(i + 1) * (d + 1.0);
      total[d] += f[3 * i + d];
    }
  double* acc = ra + ip_node_acc;
  std::vector<int32_t> bc(3 * n, 1);
  sms_solve(n, 3, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, ra + ip_sms_precon, acc, bc.data(), f.data(),
            work.data(), work.data() + n, work.data() + 2 * n, ia + ip_node_bc, nullptr, nullptr, 0, 1e-8);
  const double* p = ra + ip_sms_precon;
  std::vector<double> x(n), q(n);
  for (int32_t d = 0; d < 3; ++d) {
    // M a = P^-1 S P^-1 a, summed over the nodes.
    for (int32_t i = 0; i < n; ++i) x[i] = acc[3 * i + d] / p[i];
    sms_matrix_product(n, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, 0, x.data(), q.data());
    double rate = 0.0;
    for (int32_t i = 0; i < n; ++i) rate += q[i] / p[i];
    EXPECT_NEAR(rate, total[d], 1e-9 * std::fabs(total[d])) << "direction " << d;
  }
}

}  // namespace
