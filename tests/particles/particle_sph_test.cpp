// The SPH-type particles on arrays of their own: density and gradient
// passes, pair forces, the three materials and the stress rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "maths/vector_routines.h"
#include "particles/particle_sph_update.h"
#include "particles/sph_particle_arrays.h"

namespace particle_sph_test {

constexpr double pi = 3.14159265358979323846;

// Material 1 metal (curve 200 + 1000 ep), 2 fluid, 3 concrete.
double hardening(int32_t, double ep) { return 200.0 + 1000.0 * ep; }

// SPH-type particles in arrays of their own, one sub-domain of one
// material type, after `before` particles of other kinds.
struct Sph : SphArrays {
  Sph(int32_t n, int32_t type, int32_t before = 2) : SphArrays(n, before) {
    for (int32_t j = 0; j < n; ++j) {
      cmat[j] = 10.0f;       // sound speed
      cmat[n + j] = 2.5f;    // smoothing length
    }
    isph[0] = type == 3 ? 1 : type == 8 ? 2 : 3;
    isph[1] = type;
    isph[2] = 1;
    // Metal: density 1, curve 1, G 1000, K 2000, no rate, no softening.
    params[0] = 1.0;
    params[6] = 1.0;
    params[14] = 1e20;
    params[42] = 1000.0;
    params[43] = 2000.0;
    // Fluid: density 1, K 50, viscosity 0, p_min -5; G 0.
    params[100] = 1.0;
    params[101] = 50.0;
    params[103] = -5.0;
    params[143] = 50.0;
    a.curve = hardening;
    a.kernel_ratio = 2.5;
  }
  float* x(int32_t j) { return coord.data() + 4 * (a.first + j - 2); }
  float* v(int32_t j) { return velo.data() + 4 * (a.first + j - 2); }
  float* f(int32_t j) { return force.data() + 4 * (a.first + j - 2); }
  // A cubic lattice of spacing 1 centred on the origin, n = side^3.
  void lattice(int32_t side) {
    int32_t j = 1;
    for (int32_t i = 0; i < side; ++i)
      for (int32_t k = 0; k < side; ++k)
        for (int32_t l = 0; l < side; ++l, ++j) {
          x(j)[0] = static_cast<float>(i - (side - 1) / 2.0);
          x(j)[1] = static_cast<float>(k - (side - 1) / 2.0);
          x(j)[2] = static_cast<float>(l - (side - 1) / 2.0);
        }
  }
  void bin() { sph_bin_particles(a, box, static_cast<int32_t>(leak.size())); }
  double box[6] = {-100, -100, -100, 100, 100, 100};
};

// Sets the velocity of every particle to A x (A in the gradient's order).
void linear_field(Sph& s, const double A[9]) {
  for (int32_t j = 1; j <= s.a.count; ++j)
    for (int r = 0; r < 3; ++r) {
      double v = 0.0;
      for (int c = 0; c < 3; ++c) v += A[3 * c + r] * s.x(j)[c];
      s.v(j)[r] = static_cast<float>(v);
    }
}

TEST(SphKernel, ALoneParticleHasOnlyItsOwnDensity) {
  Sph s(1, 3);
  s.mass[2] = 2.0f;
  s.v(1)[0] = 5.0f;
  s.pressure[2] = 7.0f;
  SphEnergies e;
  sph_particle_step(s.a, s.box, 3, 1e-3, 1e-3, 1e-3, 0.0, e);
  EXPECT_FLOAT_EQ(s.density[0], static_cast<float>(2.0 * 8.0 / (pi * 2.5 * 2.5 * 2.5)));
  EXPECT_EQ(s.density0[0], s.density[0]) << "taken at time 0";
  for (int c = 0; c < 9; ++c) EXPECT_EQ(s.gradient[c], 0.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.f(1)[c], 0.0f);
  EXPECT_EQ(s.strain[0], 0.0f);
}

TEST(SphKernel, TheKernelIsSmoothAndItsSlopeIsItsDerivative) {
  const double h = 1.3;
  EXPECT_NEAR(sph_kernel(0.5 * h - 1e-12, h), sph_kernel(0.5 * h + 1e-12, h), 1e-9);
  EXPECT_EQ(sph_kernel(h, h), 0.0);
  for (double r : {0.1, 0.4, 0.6, 0.9, 1.2}) {
    const double numeric = (sph_kernel(r + 1e-6, h) - sph_kernel(r - 1e-6, h)) / 2e-6;
    EXPECT_NEAR(sph_kernel_slope(r, h), numeric, 1e-6) << "r " << r;
  }
}

TEST(SphGradient, ALinearVelocityFieldGivesItsGradient) {
  // Interior particle of a 7^3 lattice: the fluid's least squares fit is
  // exact (h 2 spacings); the kernel form (h 2.5) gives the gradient times
  // the lattice's kernel sum, one factor for all nine components, within
  // 2 % of 1.
  const double A[9] = {0.3, -0.2, 0.1, 0.5, -0.4, 0.2, -0.6, 0.7, 0.25};
  const int32_t centre = 172;  // (3, 3, 3)
  for (const int32_t type : {8, 3}) {
    Sph s(343, type);
    for (int32_t j = 0; j < 343; ++j) s.cmat[343 + j] = type == 8 ? 2.0f : 2.5f;
    s.lattice(7);
    linear_field(s, A);
    s.bin();
    sph_densities(s.a, 1e-3, 0.0);
    sph_velocity_gradient(s.a);
    ASSERT_EQ(s.x(centre)[0], 0.0f);
    const double factor = type == 8 ? 1.0 : s.a.L(centre)[0] / A[0];
    EXPECT_NEAR(factor, 1.0, 0.02);
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(s.a.L(centre)[k], factor * A[k], 1e-6) << "type " << type << " component " << k;
  }
}

TEST(SphGradient, AFluidWithFourOrFewerNeighboursHasNoGradient) {
  Sph s(4, 8);
  const float at[4][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
  for (int32_t j = 1; j <= 4; ++j)
    for (int c = 0; c < 3; ++c) s.x(j)[c] = at[j - 1][c];
  s.v(2)[0] = 1.0f;
  s.bin();
  sph_densities(s.a, 1e-3, 0.0);
  sph_velocity_gradient(s.a);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(s.a.L(1)[k], 0.0f);
}

TEST(SphStep, AtRestThereIsNoStrain) {
  Sph s(125, 3);
  s.lattice(5);
  SphEnergies e;
  sph_particle_step(s.a, s.box, 127, 1e-3, 1e-3, 1e-3, 0.0, e);
  for (int32_t j = 1; j <= 125; ++j) {
    EXPECT_EQ(s.strain[j - 1], 0.0f);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s.a.L(j)[k], 0.0f);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s.a.s(j)[k], 0.0f);
    EXPECT_EQ(s.a.p(j), 0.0f);
  }
}

TEST(SphStep, PairForcesSumToZero) {
  // A jittered block with velocities, pressures and stresses: every pair
  // pushes its two particles apart by equal and opposite forces.
  for (int32_t type : {3, 8}) {
    Sph s(64, type);
    s.lattice(4);
    for (int32_t j = 1; j <= 64; ++j) {
      for (int c = 0; c < 3; ++c) {
        s.x(j)[c] += 0.2f * static_cast<float>(std::sin(3.0 * j + c));
        s.v(j)[c] = static_cast<float>(std::cos(5.0 * j - c));
      }
      s.mass[s.a.first + j - 2] = 1.0f + 0.01f * j;
      s.pressure[s.a.first + j - 2] = static_cast<float>(10.0 * std::sin(j));
      for (int k = 0; k < 6; ++k) s.a.s(j)[k] = static_cast<float>(20.0 * std::cos(j + k));
    }
    SphEnergies e;
    sph_particle_step(s.a, s.box, 66, 1e-4, 1e-4, 1e-4, 1.0, e);
    double sum[3] = {}, size = 0.0;
    for (int32_t j = 1; j <= 64; ++j)
      for (int c = 0; c < 3; ++c) {
        sum[c] += s.f(j)[c];
        size += std::fabs(s.f(j)[c]);
      }
    ASSERT_GT(size, 1.0) << "type " << type;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c], 0.0, 1e-6 * size) << "type " << type;
  }
}

TEST(SphStep, TwoParticlesFeelExactlyOppositeForces) {
  Sph s(2, 3);
  s.x(2)[0] = 0.7f;
  s.x(2)[1] = 0.3f;
  s.v(1)[0] = 2.0f;
  s.pressure[2] = 3.0f;
  s.pressure[3] = -1.0f;
  s.stress[0] = 5.0f;
  s.stress[9] = 2.0f;
  SphEnergies e;
  sph_particle_step(s.a, s.box, 4, 1e-4, 1e-4, 1e-4, 1.0, e);
  ASSERT_NE(s.f(1)[0], 0.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.f(1)[c], -s.f(2)[c]);
}

// One particle with a prescribed gradient, stepped by the material alone.
struct Point {
  explicit Point(int32_t type) : s(1, type) {}
  void step(const double L[9], double dt, double dv = 0.0) {
    for (int k = 0; k < 9; ++k) s.gradient[k] = static_cast<float>(L[k]);
    s.strain[0] = static_cast<float>(dv);
    sph_particle_stress(s.a, dt, dt);
  }
  double von_mises() {
    double v[6];
    for (int k = 0; k < 6; ++k) v[k] = s.stress[k];
    return vonmises_norm(v);
  }
  Sph s;
};

TEST(SphMetal, UniaxialStretchReturnsToTheCurve) {
  // G 1000, curve 200 + 1000 ep: elastic until 3 G e = 200, then on the
  // curve; an elastic step keeps the history but the von Mises stress.
  Point m(3);
  const double rate = 1.0, dt = 1e-3;
  const double L[9] = {rate, 0, 0, 0, -0.5 * rate, 0, 0, 0, -0.5 * rate};
  m.step(L, dt);
  EXPECT_NEAR(m.von_mises(), 3.0 * 1000.0 * rate * dt, 1e-3) << "elastic";
  EXPECT_EQ(m.s.hist[0], 0.0f);
  EXPECT_FLOAT_EQ(m.s.hist[4], 200.0f) << "starts on the curve";
  EXPECT_NEAR(m.s.hist[1], m.von_mises(), 1e-3);
  for (int n = 0; n < 200; ++n) m.step(L, dt);
  const double ep = m.s.hist[0];
  ASSERT_GT(ep, 0.05);
  EXPECT_NEAR(m.von_mises(), 200.0 + 1000.0 * ep, 0.5) << "on the curve";
  EXPECT_NEAR(m.s.hist[4], 200.0 + 1000.0 * ep, 0.5) << "hardening stress";
  // On the curve a quarter of the strain rate goes into the growing
  // elastic strain (slope 1000 against 3 G = 3000).
  EXPECT_NEAR(m.s.hist[5], 0.75 * rate, 1e-3) << "plastic strain rate";
  // Total deviatoric strain 0.201: elastic part (200 + 1000 ep)/(3 G).
  EXPECT_NEAR(ep + m.von_mises() / 3000.0, 201 * rate * dt, 1e-3);
  EXPECT_GT(m.s.stress[0], 0.0f) << "tension along x";
}

TEST(SphMetal, APressureFollowsTheVolumeChange) {
  Point m(3);
  const double L[9] = {};
  m.s.pressure[0] = m.s.pressure[1] = 9.0f;  // the two gas particles before it
  m.step(L, 1e-3, -0.001);
  EXPECT_FLOAT_EQ(m.s.pressure[2], 2.0f) << "K 2000 times 0.001, kept by the global particle number";
  EXPECT_EQ(m.s.pressure[0], 9.0f);
  EXPECT_EQ(m.s.pressure[1], 9.0f);
}

TEST(SphFluid, ExpansionLowersThePressureToItsFloor) {
  // K 50, p_min -5: each expansion of 0.04 lowers p by 2.
  Point f(8);
  const double L[9] = {};
  const float expected[] = {-2.0f, -4.0f, -5.0f, -5.0f};
  for (float p : expected) {
    f.step(L, 1e-3, 0.04);
    EXPECT_NEAR(f.s.pressure[2], p, 1e-5);
  }
  f.step(L, 1e-3, -0.1);
  EXPECT_NEAR(f.s.pressure[2], 0.0, 1e-5) << "compression raises it again";
}

TEST(SphFluid, TheViscousStressReplacesTheStress) {
  Point f(8);
  f.s.params[102] = 0.5;  // viscosity
  f.s.stress[0] = 100.0f;
  const double L[9] = {0, 0, 0, 2.0, 0, 0, 0, 0, 0};  // dvx/dy = 2
  f.step(L, 1e-3);
  // Shear rate 1, stress 2 mu 1 = 1 (turned slightly by the spin).
  EXPECT_NEAR(f.s.stress[3], 1.0, 1e-3);
  EXPECT_NEAR(f.s.stress[0], 0.0, 2e-3);
}

// Concrete: A 0.8, B 1.6, N 0.6, C 0, fc 30, T 3, eps0 1, EFmin 0.01,
// Smax 7, p_crush 10 at mu 0.001, p_lock 800 at mu 0.1, D1 0.04, D2 1,
// K1 8.5e4, K2 -1.7e5, K3 2e5, G 1e4; K_u (parameter 26) 0.
Point concrete() {
  Point c(21);
  const double values[][2] = {{1, 2.4},     {7, 0.8},    {8, 1.6},     {9, 0.6},   {11, 30},    {12, 3},
                              {13, 1},      {14, 0.01},  {15, 7},      {16, 10},   {17, 0.001}, {18, 800},
                              {19, 0.1},    {20, 0.04},  {21, 1},      {22, 8.5e4}, {23, -1.7e5}, {24, 2e5},
                              {43, 1e4},    {44, 1e4}};
  for (const auto& v : values) c.s.params[200 + static_cast<int>(v[0]) - 1] = v[1];
  return c;
}

TEST(SphConcrete, TensionIsHeldAtTheLimitAndTheCompactionShrinks) {
  Point c = concrete();
  const double L[9] = {};
  c.step(L, 1e-3, 0.001);  // mu = 1 - e^0.001: p = 1e4 mu = -10 < -3
  EXPECT_FLOAT_EQ(c.s.pressure[2], -3.0f);
  const double mu = 1.0 - std::exp(0.001);
  EXPECT_NEAR(c.s.hist[3], mu - (-3.0 / 1e4), 1e-9) << "compaction shrinks by (p_t - p)/K_e";
  EXPECT_GT(c.s.hist[2], 0.0f) << "damage from the tensile volume change";
}

TEST(SphConcrete, CompressionPastTheCrushPointFollowsTheCrushCurve) {
  Point c = concrete();
  const double L[9] = {};
  c.step(L, 1e-3, std::log(1.0 - 0.0005));  // mu 0.0005: elastic, p = 1e4 mu
  EXPECT_NEAR(c.s.pressure[2], 5.0, 1e-4);
  EXPECT_EQ(c.s.hist[3], 0.0f);
  c.step(L, 1e-3, std::log((1.0 - 0.02) / (1.0 - 0.0005)));  // mu 0.02: crushing
  const double mu_p = c.s.hist[3];
  ASSERT_GT(mu_p, 0.0);
  const double phi = mu_p / 0.1;
  const double k_c = (1.0 - phi) * 1e4 + phi * 8.5e4;
  EXPECT_NEAR(c.s.pressure[2], 10.0, 1e-4) << "held at p_crush in the step that crushes";
  EXPECT_NEAR(k_c * (0.02 - mu_p), 10.0, 1e-3)
      << "the compaction puts the state on the unloading line through the crush pressure";
}

TEST(SphConcrete, AFullyCompactedParticleFollowsTheCubicLaw) {
  Point c = concrete();
  c.s.hist[3] = 0.1f;                                    // mu_p at mu_lock
  c.s.hist[4] = static_cast<float>(std::log(1.0 - 0.15));  // eps_v
  const double L[9] = {};
  c.step(L, 1e-3, std::log((1.0 - 0.17) / (1.0 - 0.15)));
  const double m = (1.0 - std::exp(double{c.s.hist[4]})) - 0.1;
  EXPECT_NEAR(m, 0.07, 1e-6);
  EXPECT_NEAR(c.s.pressure[2], 8.5e4 * m - 1.7e5 * m * m + 2e5 * m * m * m, 1e-2);
}

// The rotation of a stress by angle t about the unit axis n.
void rotated(const double s[6], const double n[3], double t, double out[6]) {
  const double c = std::cos(t), si = std::sin(t), k = 1.0 - c;
  const double R[3][3] = {{c + n[0] * n[0] * k, n[0] * n[1] * k - n[2] * si, n[0] * n[2] * k + n[1] * si},
                          {n[1] * n[0] * k + n[2] * si, c + n[1] * n[1] * k, n[1] * n[2] * k - n[0] * si},
                          {n[2] * n[0] * k - n[1] * si, n[2] * n[1] * k + n[0] * si, c + n[2] * n[2] * k}};
  const double S[3][3] = {{s[0], s[3], s[5]}, {s[3], s[1], s[4]}, {s[5], s[4], s[2]}};
  double T[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) T[i][j] += R[i][a] * S[a][b] * R[j][b];
  out[0] = T[0][0];
  out[1] = T[1][1];
  out[2] = T[2][2];
  out[3] = T[0][1];
  out[4] = T[1][2];
  out[5] = T[0][2];
}

TEST(SphRotation, ARigidSpinTurnsTheStressWithTheBody) {
  // Spin w about n: the gradient is the cross-product matrix w [n]x. The
  // stress after a turn of 0.6 rad is the first one turned with the body;
  // the pressure and J2 stay as they were.
  const double n[3] = {0.48, 0.6, 0.64};
  const double w = 600.0, dt = 1e-5;
  const double L[9] = {0, w * n[2], -w * n[1], -w * n[2], 0, w * n[0], w * n[1], -w * n[0], 0};
  Point m(3);
  const double s0[6] = {60, -20, -40, 30, -15, 25};
  for (int k = 0; k < 6; ++k) m.s.stress[k] = static_cast<float>(s0[k]);
  m.s.pressure[2] = 7.0f;
  m.s.hist[4] = 1e6f;  // far from yield
  for (int step = 0; step < 100; ++step) m.step(L, dt);
  double expected[6];
  rotated(s0, n, w * 100 * dt, expected);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.s.stress[k], expected[k], 0.05) << "component " << k;
  EXPECT_NEAR(m.von_mises(), vonmises_norm(s0), 2e-3 * vonmises_norm(s0));
  EXPECT_EQ(m.s.pressure[2], 7.0f);
}

TEST(SphRotation, AStressedBlockSpinningRigidlyKeepsItsStressInTheBody) {
  // A 7^3 block of metal particles (G 100) turning rigidly about z by
  // 0.002 rad a step, each particle moved along the chord of its circle
  // with the velocity of that chord: the centre's gradient comes from its
  // neighbours, and its stress turns with the block.
  Sph s(343, 3);
  s.lattice(7);
  s.params[42] = 100.0;
  const double turn = 0.002, dt = 1e-4;
  const double s0[6] = {50, -10, -40, 20, 0, 0};
  for (int32_t j = 1; j <= 343; ++j) {
    for (int k = 0; k < 6; ++k) s.a.s(j)[k] = static_cast<float>(s0[k]);
    s.hist[4 * 343 + j - 1] = 1e6f;
  }
  const int32_t centre = 172;
  const double c = std::cos(turn), si = std::sin(turn);
  for (int step = 0; step < 250; ++step) {
    for (int32_t j = 1; j <= 343; ++j) {
      const double x = s.x(j)[0], y = s.x(j)[1];
      s.x(j)[0] = static_cast<float>(c * x - si * y);
      s.x(j)[1] = static_cast<float>(si * x + c * y);
      s.v(j)[0] = static_cast<float>((s.x(j)[0] - x) / dt);
      s.v(j)[1] = static_cast<float>((s.x(j)[1] - y) / dt);
    }
    s.bin();
    sph_densities(s.a, dt, step * dt);
    sph_velocity_gradient(s.a);
    sph_particle_stress(s.a, dt, dt);
  }
  const double axis[3] = {0, 0, 1};
  double expected[6];
  rotated(s0, axis, 250 * turn, expected);
  double got[6];
  for (int k = 0; k < 6; ++k) got[k] = s.a.s(centre)[k];
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], expected[k], 1.5) << "component " << k;
  EXPECT_NEAR(vonmises_norm(got), vonmises_norm(s0), 0.01 * vonmises_norm(s0));
  EXPECT_NEAR(s.a.p(centre), 0.0, 0.1) << "a rigid motion does not change the volume";
}

// A metal or concrete particle strained at a constant rate through a
// history of steps. Update n takes the step to come and strains over the
// step of the move before it (none before the first update), as the
// particle update calls it: after the last update the particle has moved
// for 0.2 whatever the history, and its stress must be that of the strain
// or the turn of 0.2 of the motion. Taking the strain over the step to
// come leaves the stress one step ahead of the positions, by a strain
// that changes with the step.
struct StepHistory {
  const char* name;
  std::vector<std::pair<int, double>> runs;  // (count, step): the moves, in order
  double next;                               // the step to come at the last update
};

const StepHistory step_histories[] = {
    {"steady", {{200, 1e-3}}, 1e-3},
    {"halved halfway", {{100, 1e-3}, {200, 0.5e-3}}, 0.5e-3},
    {"growing, then cut short", {{100, 1e-3}, {50, 2e-3}}, 0.25e-3},
    {"doubled halfway", {{50, 2e-3}, {100, 1e-3}}, 2e-3},
};

struct StrainCase {
  const char* name;
  int32_t type;
  double L[9];
  double s0[6];      // the stress at the start
  double expected[6];  // the stress after the motion of 0.2
  double tolerance;
  bool elastic;  // hardening stress far above the stress
  bool turned;   // expected: s0 turned with the body
};

// The metal (G 1000, curve 200 + 1000 ep) stretched at rate 1 along x
// with the volume kept, reaches an equivalent strain of 0.2: elastically
// s11 = 2 G 0.2; on the curve ep + (200 + 1000 ep)/(3 G) = 0.2
// gives ep 0.1 and a von Mises stress of 300. The concrete (G 1e4,
// strength A fc = 24) sheared at a rate 0.005 stays elastic: s12 = G 0.001.
// The spin of 1.5 about n turns the stress by 0.3 rad.
constexpr double spin_n[3] = {0.48, 0.6, 0.64}, spin_w = 1.5;
const StrainCase strain_cases[] = {
    {"metal, elastic stretch", 3, {1, 0, 0, 0, -0.5, 0, 0, 0, -0.5}, {}, {400, -200, -200, 0, 0, 0}, 0.01, true, false},
    {"metal, stretch on the curve", 3, {1, 0, 0, 0, -0.5, 0, 0, 0, -0.5}, {}, {200, -100, -100, 0, 0, 0}, 0.1, false, false},
    {"metal, rigid spin",
     3,
     {0, spin_w * spin_n[2], -spin_w * spin_n[1], -spin_w * spin_n[2], 0, spin_w * spin_n[0], spin_w * spin_n[1],
      -spin_w * spin_n[0], 0},
     {60, -20, -40, 30, -15, 25},
     {},
     0.05,
     true,
     true},
    {"concrete, elastic shear", 21, {0, 0.0025, 0, 0.0025, 0, 0, 0, 0, 0}, {}, {0, 0, 0, 10, 0, 0}, 0.002, false, false},
};

TEST(SphStrain, TheStressFollowsTheMotionWhateverTheStepHistory) {
  for (const StrainCase& c : strain_cases) {
    double expected[6];
    for (int k = 0; k < 6; ++k) expected[k] = c.expected[k];
    if (c.turned) rotated(c.s0, spin_n, spin_w * 0.2, expected);
    for (const StepHistory& h : step_histories) {
      SCOPED_TRACE(std::string(c.name) + ", step history " + h.name);
      Point m = c.type == 21 ? concrete() : Point(3);
      for (int k = 0; k < 6; ++k) m.s.stress[k] = static_cast<float>(c.s0[k]);
      if (c.elastic) m.s.hist[4] = 1e6f;
      double last = 0.0, moved = 0.0;
      for (const auto& [count, step] : h.runs)
        for (int n = 0; n < count; ++n) {
          for (int k = 0; k < 9; ++k) m.s.gradient[k] = static_cast<float>(c.L[k]);
          sph_particle_stress(m.s.a, step, last);
          moved += last;
          last = step;
        }
      for (int k = 0; k < 9; ++k) m.s.gradient[k] = static_cast<float>(c.L[k]);
      sph_particle_stress(m.s.a, h.next, last);
      moved += last;
      ASSERT_NEAR(moved, 0.2, 1e-12);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(m.s.stress[k], expected[k], c.tolerance) << "component " << k;
      if (c.type == 3 && !c.elastic) {
        EXPECT_NEAR(m.s.hist[0], 0.1, 1e-4) << "plastic strain";
        EXPECT_NEAR(m.s.hist[5], 0.75, 1e-3) << "plastic strain rate: a quarter goes into the elastic strain";
      }
    }
  }
}

// Water resting under a uniform pressure on the floor of a box whose
// walls reflect: each particle near a wall sees the mirror images of its
// neighbours beyond it, so the layers at the floor, the walls' edges and
// corners included, have the density of an endless lattice and feel no
// force. Without the images the floor's layer is pushed into the floor.
TEST(SphFaces, AReflectingFaceHoldsTheFluidAsItsMirrorImageWould) {
  const int32_t nx = 6, ny = 6, nz = 5;
  const double spacing = 1.0, h = 2.0, pressure = 3.0;
  auto settle = [&](bool mirror) {
    Sph s(nx * ny * nz, 8);
    int32_t j = 1;
    for (int32_t i = 0; i < nx; ++i)
      for (int32_t k = 0; k < ny; ++k)
        for (int32_t l = 0; l < nz; ++l, ++j) {
          s.x(j)[0] = static_cast<float>((i + 0.5) * spacing);
          s.x(j)[1] = static_cast<float>((k + 0.5) * spacing);
          s.x(j)[2] = static_cast<float>((l + 0.5) * spacing);
          s.cmat[s.a.count + j - 1] = static_cast<float>(h);
          s.a.p(j) = static_cast<float>(pressure);
        }
    const double box[6] = {0.0, 0.0, 0.0, nx * spacing, ny * spacing, 100.0};
    for (int f = 0; f < 6; ++f) {
      s.box[f] = s.a.box[f] = box[f];
      s.a.mirror[f] = mirror && f != 5;  // the open top is far anyway
    }
    SphEnergies e;
    sph_particle_step(s.a, s.box, s.a.first + s.a.count - 1, 1e-3, 1e-3, 1e-3, 0.0, e);
    return s;
  };
  // The density of an endless lattice of unit masses.
  double endless = 0.0;
  for (int i = -2; i <= 2; ++i)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l) endless += sph_kernel(std::sqrt(double(i * i + k * k + l * l)) * spacing, h);
  Sph bare = settle(false), held = settle(true);
  double pushed = 0.0;  // the largest downward force at the floor without images
  for (int32_t j = 1; j <= held.a.count; ++j) {
    if (held.x(j)[2] > 2.0 * spacing) continue;  // layers whose support ends inside the water
    SCOPED_TRACE(j);
    EXPECT_NEAR(held.density[j - 1], endless, 1e-5 * endless);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(held.f(j)[c], 0.0, 1e-5 * pressure / (endless * endless));
    if (bare.x(j)[2] > spacing) continue;
    EXPECT_LT(bare.density[j - 1], 0.95 * held.density[j - 1]) << "the floor's layer lacks the water below";
    pushed = std::max(pushed, -double{bare.f(j)[2]});
  }
  EXPECT_GT(pushed, 0.1 * pressure / (endless * endless)) << "without images the floor's layer is pushed down";
  EXPECT_EQ(held.strain[0], 0.0f) << "at rest";
}

// A fluid particle's velocity gradient near a reflecting face fits its
// neighbours' images too, as its density and pair forces do: in a velocity
// field that is its own mirror image across the faces, the particles at a
// face get the field's gradient, as those in the middle do. Cases a fit to
// one side misses: a layer one particle thick between two faces (no
// spread across it, so no gradient at all) and flows that curve towards
// the face (the one-sided fit takes the curvature for slope).
TEST(SphFaces, AFluidParticleAtAReflectingFaceFitsTheGradientOfTheMirroredFlow) {
  struct Case {
    const char* why;
    int32_t side[3];          // lattice points along x, y, z (spacing 1, from 0.5)
    bool mirror[6];           // faces x0, y0, z0, x1, y1, z1 at 0 and at side
    void (*field)(const double x[3], double v[3], double L[9]);  // v and its gradient at x
  };
  const Case cases[] = {
      {"a layer one particle thick between two faces, stretched and sheared in its plane",
       {5, 5, 1}, {false, false, true, false, false, true},
       [](const double x[3], double v[3], double L[9]) {
         v[0] = 0.3 * x[0] + 0.2 * x[1], v[1] = -0.4 * x[1], v[2] = 0.0;
         L[0] = 0.3, L[3] = 0.2, L[4] = -0.4;
       }},
      {"a flow along the floor that grows with the square of the height",
       {5, 5, 4}, {false, false, true, false, false, false},
       [](const double x[3], double v[3], double L[9]) {
         v[0] = 0.2 * x[2] * x[2], v[1] = -0.1 * x[2] * x[2], v[2] = 0.0;
         L[6] = 0.4 * x[2], L[7] = -0.2 * x[2];
       }},
      {"the same along the edge of two faces",
       {5, 4, 4}, {false, true, true, false, false, false},
       [](const double x[3], double v[3], double L[9]) {
         v[0] = 0.2 * (x[1] * x[1] + x[2] * x[2]), v[1] = v[2] = 0.0;
         L[3] = 0.4 * x[1], L[6] = 0.4 * x[2];
       }},
      {"a stretch along each axis in the corner of three faces",
       {4, 4, 4}, {true, true, true, false, false, false},
       [](const double x[3], double v[3], double L[9]) {
         v[0] = 0.3 * x[0], v[1] = -0.2 * x[1], v[2] = 0.1 * x[2];
         L[0] = 0.3, L[4] = -0.2, L[8] = 0.1;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    const int32_t n = k.side[0] * k.side[1] * k.side[2];
    Sph s(n, 8);
    for (int f = 0; f < 6; ++f) {
      s.box[f] = s.a.box[f] = k.mirror[f] ? (f < 3 ? 0.0 : double(k.side[f - 3])) : (f < 3 ? -100.0 : 100.0);
      s.a.mirror[f] = k.mirror[f];
    }
    std::vector<std::vector<double>> expected(n + 1, std::vector<double>(9, 0.0));
    std::vector<bool> whole(n + 1, true);  // its neighbourhood within h, images included, is whole
    int32_t j = 1;
    for (int32_t i = 0; i < k.side[0]; ++i)
      for (int32_t l = 0; l < k.side[1]; ++l)
        for (int32_t m = 0; m < k.side[2]; ++m, ++j) {
          const int32_t at[3] = {i, l, m};
          double x[3], v[3];
          for (int c = 0; c < 3; ++c) {
            x[c] = at[c] + 0.5;
            s.x(j)[c] = static_cast<float>(x[c]);
            if ((at[c] == 0 && !k.mirror[c]) || (at[c] == k.side[c] - 1 && !k.mirror[3 + c])) whole[j] = false;
          }
          k.field(x, v, expected[j].data());
          for (int c = 0; c < 3; ++c) s.v(j)[c] = static_cast<float>(v[c]);
          s.cmat[n + j - 1] = 2.0f;  // h: the layers beside
        }
    s.bin();
    sph_densities(s.a, 1e-3, 0.0);
    sph_velocity_gradient(s.a);
    int32_t at_a_face = 0, worst_particle = 0, worst_component = 0;
    double worst = 0.0;
    for (int32_t p = 1; p <= n; ++p) {
      if (!whole[p]) continue;
      bool face = false;
      for (int c = 0; c < 3; ++c)
        face = face || (k.mirror[c] && s.x(p)[c] < 1.0f) || (k.mirror[3 + c] && s.x(p)[c] > k.side[c] - 1.0f);
      at_a_face += face ? 1 : 0;
      for (int c = 0; c < 9; ++c)
        if (std::fabs(s.a.L(p)[c] - expected[p][c]) > worst) {
          worst = std::fabs(s.a.L(p)[c] - expected[p][c]);
          worst_particle = p;
          worst_component = c;
        }
    }
    EXPECT_GE(at_a_face, 1) << "particles at a face checked";
    EXPECT_LT(worst, 1e-5) << "particle " << worst_particle << " at (" << s.x(worst_particle)[0] << ", "
                           << s.x(worst_particle)[1] << ", " << s.x(worst_particle)[2] << "), component "
                           << worst_component << ": " << s.a.L(worst_particle)[worst_component] << " against "
                           << expected[worst_particle][worst_component];
  }
}

}  // namespace particle_sph_test
