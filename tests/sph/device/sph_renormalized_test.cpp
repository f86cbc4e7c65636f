// Renormalized Classic through the module: the renormalization matrix of
// a lattice interior, the identity where the correction is refused (few
// neighbours, a free surface, a negative determinant), the density
// diffusion that a uniform density leaves out, viscosity on receding
// pairs, and removed neighbours that take no part.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

class SphRenormalized : public SphDevice {
 protected:
  // The matrix of a particle (by its unsorted index) as stored in cell
  // order: xx yy zz xy yz xz.
  std::vector<float> matrix(const SphFluid& m, size_t n, uint32_t index) {
    const auto order = from_device(m.arrays().particle_index, n);
    const auto diag = from_device(m.arrays().renorm_diag, 3 * n);
    const auto upper = from_device(m.arrays().renorm_upper, 3 * n);
    for (size_t s = 0; s < n; ++s)
      if (order[s] == index)
        return {diag[3 * s], diag[3 * s + 1], diag[3 * s + 2], upper[3 * s], upper[3 * s + 1], upper[3 * s + 2]};
    ADD_FAILURE() << "no such particle";
    return {};
  }
};

// A lattice of n^3 particles of spacing 0.1 and h = 0.13 (density 1000).
Particles renormalized_lattice(int n, float vx_per_x = 0.0f) {
  Particles p(water_set(0.13f, 0.5f, 0.0f));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) p.add(0.1f * i, 0.1f * j, 0.1f * k, 0.13f, vx_per_x * 0.1f * i, 0, 0, 1.0f);
  return p;
}

TEST_F(SphRenormalized, MatrixOfTheInteriorAndOfTheSurface) {
  Particles p = renormalized_lattice(7);
  const size_t n = p.density.size();
  SphFluid& m = make(p.create(0.26f, -1, 4));
  first_grid(m, p);
  launch_sph_renormalized(m.arrays(), m.grid_params(), 3);
  const uint32_t centre = (3 * 7 + 3) * 7 + 3;
  const std::vector<float> l = matrix(m, n, centre);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(l[c], 1.0f, 0.02f) << "L close to the identity";
  for (int c = 3; c < 6; ++c) EXPECT_NEAR(l[c], 0.0f, 1e-5f);
  const std::vector<float> face = matrix(m, n, (3 * 7 + 3) * 7 + 0);  // on the face z = 0
  EXPECT_LT(face[2], 0.7f) << "half a neighbourhood along z";
  launch_eigen_symmetric_matrix(m.arrays());
  const auto surface = from_device(m.arrays().free_surface, n);
  EXPECT_NEAR(surface[centre], 1.0f, 0.02f) << "lambda_min of a full neighbourhood";
  EXPECT_LT(surface[(3 * 7 + 3) * 7 + 0], 0.7f) << "the face particle is marked";
}

TEST_F(SphRenormalized, TheCorrectionIsRefusedWhereItCannotHold) {
  // Straight into the matrix arrays of one particle: the eigenvalue and the
  // inverse kernels.
  struct Case {
    std::vector<float> l;  // xx yy zz xy yz xz
    float lambda_min;      // stored indicator
    bool identity;         // after both kernels
    const char* why;
  };
  const Case cases[] = {
      {{0.8f, 1, 1.25f, 0, 0, 0}, 0.8f, false, "a matrix near the identity: inverted"},
      {{2, 4, 5, 0, 0, 0}, 2.0f, true, "inverse determinant 1/40 at most 0.05 times 5^4: the identity"},
      {{1, 1, 0.05f, 0, 0, 0}, 1.0f, true, "lambda_min below 0.1: the identity, indicator 1"},
      {{1, 1, 1, 2, 0, 0}, 1.0f, true, "lambda_min negative: the identity"},
  };
  Particles p;
  p.add(0.5f, 0.5f, 0.5f, 0.1f);
  SphFluid& m = make(p.create(0.2f, -1, 4));
  first_grid(m, p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    to_device(m.arrays().renorm_diag, std::vector<float>(c.l.begin(), c.l.begin() + 3));
    to_device(m.arrays().renorm_upper, std::vector<float>(c.l.begin() + 3, c.l.end()));
    launch_eigen_symmetric_matrix(m.arrays());
    EXPECT_NEAR(from_device(m.arrays().free_surface, 1)[0], c.lambda_min, 1e-5f);
    launch_inverse_symmetric_matrix(m.arrays(), 3);
    const std::vector<float> b = matrix(m, 1, 0);
    if (c.identity) {
      EXPECT_EQ(b, (std::vector<float>{1, 1, 1, 0, 0, 0}));
    } else {
      EXPECT_FLOAT_EQ(b[0], 1.25f);
      EXPECT_FLOAT_EQ(b[1], 1.0f);
      EXPECT_FLOAT_EQ(b[2], 0.8f);
    }
  }
  // A negative determinant reaches the inverse only when given to it
  // directly: the identity again.
  to_device(m.arrays().renorm_diag, std::vector<float>{1, 1, -1});
  to_device(m.arrays().renorm_upper, std::vector<float>{0, 0, 0});
  launch_inverse_symmetric_matrix(m.arrays(), 3);
  EXPECT_EQ(matrix(m, 1, 0), (std::vector<float>{1, 1, 1, 0, 0, 0}));
  // Five neighbours or fewer: the matrix kernel stores the identity.
  module_.reset();
  Particles few;
  for (int k = 0; k < 6; ++k) few.add(0.05f * k, 0, 0, 0.1f);
  SphFluid& f = make(few.create(0.2f, -1, 4));
  first_grid(f, few);
  launch_sph_renormalized(f.arrays(), f.grid_params(), 3);
  EXPECT_EQ(matrix(f, 6, 0), (std::vector<float>{1, 1, 1, 0, 0, 0}));
}

TEST_F(SphRenormalized, UniformDensityHasNoDiffusionAndRecedingPairsAreDamped) {
  // A lattice stretched along x (v = x): with one density everywhere the
  // density gradients vanish and the density rate is the classic one; every
  // pair recedes or keeps its distance, and only this formulation damps it.
  Particles p = renormalized_lattice(6, 1.0f);
  const size_t n = p.density.size();
  SphFluid& m = make(p.create(0.26f, -1, 4));
  std::vector<float> c(n, 1500.0f);
  to_device(m.arrays().sound_speed, c);
  first_grid(m, p);
  const SphKernelArrays& a = m.arrays();
  launch_sph_renormalized(a, m.grid_params(), 3);
  launch_eigen_symmetric_matrix(a);
  launch_inverse_symmetric_matrix(a, 3);
  launch_sph_density_grad_renormalized(a, 3);
  for (float g : from_device(a.density_gradient, 3 * n)) EXPECT_EQ(g, 0.0f);
  launch_sph_momentum_renormalized(a, 1e-5f, 3);
  const auto rate = from_device(a.density_rate, n);
  const auto force = from_device(a.force, n);
  const auto xsph = from_device(a.xsph_sum, n);
  const auto dissipation = from_device(a.reduce_buffer, n);
  ASSERT_EQ(cudaMemset(a.density_rate, 0, 4 * n), cudaSuccess);
  ASSERT_EQ(cudaMemset(a.force, 0, 16 * n), cudaSuccess);
  launch_sph_momentum(a, 1e-5f, 3);
  const auto classic_rate = from_device(a.density_rate, n);
  const auto classic_force = from_device(a.force, n);
  const size_t centre = (3 * 6 + 3) * 6 + 3;
  for (size_t k = 0; k < n; ++k) {
    EXPECT_EQ(rate[k], classic_rate[k]) << k;
    EXPECT_EQ(xsph[k].x, 0.0f);
    EXPECT_EQ(dissipation[k], 0.0f);
  }
  EXPECT_LT(rate[centre], 0.0f) << "stretching";
  EXPECT_EQ(classic_force[centre].x, 0.0f) << "the Classic formulation leaves receding pairs alone";
  EXPECT_NE(force[0].x, 0.0f) << "receding pairs get viscosity";
  EXPECT_GT(force[0].x, 0.0f) << "the slow end is pulled along";
}

TEST_F(SphRenormalized, StepsWithARemovedParticleInsideAndHandsOverTheSurface) {
  // A removed particle (no mass, no density, as the corrector leaves it) in
  // the middle of the lattice takes no part in any sum: a step stays finite.
  Particles p = renormalized_lattice(6);
  const uint32_t removed = (2 * 6 + 2) * 6 + 2;
  p.velo[4 * removed + 3] = 0.0f;
  p.density[removed] = 0.0f;
  p.fail[removed] = 1;
  SphFluid& m = make(p.create(0.26f, -1, 4));
  Step step(p, 1e-5f, 1e-5f);
  m.run_step(step.param);
  const uint32_t centre = (3 * 6 + 3) * 6 + 3;
  for (size_t k = 0; k < p.density.size(); ++k) {
    if (k == removed) continue;
    EXPECT_TRUE(std::isfinite(p.density[k]) && std::isfinite(p.velo[4 * k]) && std::isfinite(p.pres[k])) << k;
    EXPECT_EQ(p.fail[k], 0);
    EXPECT_GT(step.free_surface[k], 0.0f) << "the indicator reaches the host";
  }
  // One neighbour short of a full neighbourhood: a true indicator, not the
  // 1 of a matrix refused (as one of not-a-numbers would be).
  EXPECT_NEAR(step.free_surface[centre], 0.93f, 0.03f);
  EXPECT_EQ(step.energy, 0.0f);
}

}  // namespace
}  // namespace sph_device_tests
