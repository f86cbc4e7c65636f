// The particle result fields on arrays of their own: output velocities of
// the bucket pass, the cell grid, the cell pressures and burned fractions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "particles/particle_result_fields.h"

namespace {

// Particles of the four kinds in one set of arrays; particle k is 1-based.
struct FieldParticles {
  std::vector<float> coord, velo, mass, cinit, vout, pres, bout;
  std::vector<int32_t> leak;
  ParticleFieldArrays a;

  FieldParticles(int32_t air, int32_t he, int32_t soil, int32_t sph, const double box[6]) {
    a.count[1] = air;
    a.count[2] = he;
    a.count[3] = soil;
    a.count[4] = sph;
    const size_t n = static_cast<size_t>(a.total());
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    mass.assign(n, 1.0f);
    cinit.assign(5 * n, 1.0f);
    vout.assign(4 * n, -99.0f);
    pres.assign(n, -99.0f);
    bout.assign(n, -99.0f);
    leak.assign(n, 0);
    for (int k = 0; k < 6; ++k) a.box[k] = box[k];
    a.coord = coord.data();
    a.velo = velo.data();
    a.mass = mass.data();
    a.leak = leak.data();
    a.cinit = cinit.data();
    a.vout = vout.data();
    a.pres = pres.data();
    a.bout = bout.data();
  }
  void place(int32_t k, double x, double y, double z, double r) {
    float* p = &coord[4 * static_cast<size_t>(k - 1)];
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p[2] = static_cast<float>(z);
    p[3] = static_cast<float>(r);
  }
  void move(int32_t k, double vx, double vy, double vz) {
    float* v = &velo[4 * static_cast<size_t>(k - 1)];
    v[0] = static_cast<float>(vx);
    v[1] = static_cast<float>(vy);
    v[2] = static_cast<float>(vz);
  }
};

constexpr double unit_box[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};

TEST(ParticleResultFields, AUniformFlowComesBackAsTheOutputVelocity) {
  // 27 air particles on a lattice and 5 soil grains, all moving at u; a
  // bucket grid of 4 each way gives 2 output buckets each way. Both passes
  // run as in a result output: the cell pass leaves the velocity alone.
  FieldParticles p(27, 0, 5, 0, unit_box);
  p.a.buckets[0] = p.a.buckets[1] = p.a.buckets[2] = 4;
  int32_t k = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) p.place(k++, 0.1 + 0.4 * i, 0.15 + 0.35 * j, 0.2 + 0.3 * l, 0.01);
  for (; k <= 32; ++k) p.place(k, 0.1 * k - 2.7, 0.5, 0.5, 0.01);
  for (k = 1; k <= 32; ++k) p.move(k, 1.5, -2.0, 0.25);
  particle_output_velocities(p.a);
  particle_output_cell_fields(p.a);
  for (k = 1; k <= 32; ++k) {
    EXPECT_NEAR(p.vout[4 * (k - 1)], 1.5, 1e-6) << "particle " << k;
    EXPECT_NEAR(p.vout[4 * (k - 1) + 1], -2.0, 1e-6) << "particle " << k;
    EXPECT_NEAR(p.vout[4 * (k - 1) + 2], 0.25, 1e-6) << "particle " << k;
  }
}

TEST(ParticleResultFields, BucketsInterpolateBetweenTheirCentres) {
  // Two buckets along x (bucket grid 4): the left half moves at 1, the
  // right at 3. A particle at the centre of its bucket takes it alone; one
  // at the box centre lies halfway between the bucket centres.
  FieldParticles p(4, 0, 0, 0, unit_box);
  p.a.buckets[0] = 4;
  const double e = 0.001, width = (1.0 + 2 * e) / 2;
  p.place(1, -e + 0.5 * width, 0.5, 0.5, 0.01);
  p.place(2, -e + 1.5 * width, 0.5, 0.5, 0.01);
  p.place(3, 0.5, 0.5, 0.5, 0.01);
  p.place(4, 2.0, 0.5, 0.5, 0.01);  // outside the grid: keeps its value
  p.move(1, 1.0, 0.0, 0.0);
  p.move(2, 3.0, 0.0, 0.0);
  p.move(3, 2.0, 0.0, 0.0);
  p.mass[2] = 0.0f;  // the third particle does not change the means
  particle_output_velocities(p.a);
  EXPECT_NEAR(p.vout[0], 1.0, 1e-6);
  EXPECT_NEAR(p.vout[4], 3.0, 1e-6);
  EXPECT_NEAR(p.vout[8], 2.0, 1e-5);
  EXPECT_EQ(p.vout[12], -99.0f);
}

struct CellCountCase {
  int32_t n;
  double box[6];
  int32_t cells;
  int32_t last_axis;  // the count along z
};

class ParticleCellCount : public ::testing::TestWithParam<CellCountCase> {};

TEST_P(ParticleCellCount, AboutFiftyParticlesACellAndAtLeastOneEachWay) {
  const CellCountCase c = GetParam();
  const ParticleCellGrid g = particle_cell_grid(c.box, c.n);
  EXPECT_EQ(g.cells(), c.cells);
  EXPECT_EQ(g.count[2], c.last_axis);
  for (int a = 0; a < 3; ++a) {
    EXPECT_GE(g.count[a], 1);
    EXPECT_TRUE(std::isfinite(g.size[a]) && g.size[a] > 0.0);
  }
}

// A box of 1.6 x 1 x 1: one cell for 74 particles (74 / 50 rounds to 1),
// two for 75; fewer than 25 particles and a thin box still get cells.
INSTANTIATE_TEST_SUITE_P(Counts, ParticleCellCount,
                         ::testing::Values(CellCountCase{74, {0, 0, 0, 1.6, 1, 1}, 1, 1},
                                           CellCountCase{75, {0, 0, 0, 1.6, 1, 1}, 2, 1},
                                           CellCountCase{10, {0, 0, 0, 1, 1, 1}, 1, 1},
                                           CellCountCase{30, {0, 0, 0, 1, 1, 0.001}, 49, 1},
                                           CellCountCase{5000, {0, 0, 0, 1, 1, 0.001}, 32 * 32, 1}));

// Gas at rest in one cell: pairs of particles moving at +-w along the
// axes. The pressure at every particle is (2/3) K / V_c times the
// dense-gas factor of the gas volume fraction.
std::vector<float> pressures_of_gas_at_rest(double length, double mass_unit, double time_unit) {
  const double box[6] = {0, 0, 0, length, length, length};
  FieldParticles p(12, 0, 0, 0, box);
  const double w = 300.0 * length / time_unit, r = 0.05 * length, m = 1e-3 * mass_unit;
  for (int32_t k = 1; k <= 12; ++k) {
    const int axis = (k - 1) / 4, sign = k % 2 == 0 ? 1 : -1;
    p.place(k, (0.2 + 0.05 * k) * length, (0.7 - 0.04 * k) * length, (0.3 + 0.03 * k) * length, r);
    double v[3] = {0, 0, 0};
    v[axis] = sign * w;
    p.move(k, v[0], v[1], v[2]);
    p.mass[static_cast<size_t>(k - 1)] = static_cast<float>(m);
  }
  particle_output_cell_fields(p.a);
  const double side = 1.002 * length, cell = side * side * side;
  const double kinetic = 12 * 0.5 * m * w * w;
  const double eta = 12 * 4.1887902047863905 * r * r * r / cell;
  const double expected = (2.0 / 3.0) * kinetic / cell * (1 + 2.4 * eta + 18 * eta * eta + 15 * eta * eta * eta);
  for (int32_t k = 1; k <= 12; ++k) EXPECT_NEAR(p.pres[static_cast<size_t>(k - 1)], expected, 1e-5 * expected);
  return p.pres;
}

TEST(ParticleResultFields, GasAtRestHasItsPressureInAnyUnitSystem) {
  // The same gas in m, kg, s and in mm, t, s: pressures in Pa and in MPa.
  const std::vector<float> si = pressures_of_gas_at_rest(1.0, 1.0, 1.0);
  const std::vector<float> mm = pressures_of_gas_at_rest(1000.0, 1e-3, 1.0);
  for (size_t k = 0; k < si.size(); ++k) EXPECT_NEAR(mm[k], si[k] * 1e-6, 1e-5 * mm[k]) << "particle " << k + 1;
}

TEST(ParticleResultFields, SphTypePressuresSurviveAResultOutput) {
  // The SPH-type update keeps its pressures by global particle number
  // (after the air and soil); the cell pass writes the others only.
  FieldParticles p(20, 0, 10, 5, unit_box);
  for (int32_t k = 1; k <= 35; ++k) {
    p.place(k, 0.02 * k, 0.5, 0.5, 0.01);
    p.move(k, k % 2 == 0 ? 100.0 : -100.0, 0.0, 0.0);
  }
  for (int32_t k = 31; k <= 35; ++k) p.pres[static_cast<size_t>(k - 1)] = 1000.0f + k;
  particle_output_velocities(p.a);
  particle_output_cell_fields(p.a);
  for (int32_t k = 1; k <= 30; ++k) EXPECT_GT(p.pres[static_cast<size_t>(k - 1)], 0.0f) << "particle " << k;
  for (int32_t k = 31; k <= 35; ++k) EXPECT_EQ(p.pres[static_cast<size_t>(k - 1)], 1000.0f + k);
}

TEST(ParticleResultFields, ACellFilledBySoilHasNoGasPressure) {
  // Soil grains whose volume exceeds the cell's: pressure 0, not a
  // division by zero or a sign flip.
  FieldParticles p(4, 0, 2, 0, unit_box);
  for (int32_t k = 1; k <= 6; ++k) {
    p.place(k, 0.1 + 0.15 * k, 0.5, 0.5, k <= 4 ? 0.01 : 0.7);
    p.move(k, k % 2 == 0 ? 50.0 : -50.0, 0.0, 0.0);
  }
  particle_output_cell_fields(p.a);
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(p.pres[static_cast<size_t>(k - 1)], 0.0f) << "particle " << k;
}

TEST(ParticleResultFields, ThinBoxesAndFewParticlesGetPressures) {
  // 30 particles in a box a thousand times thinner than wide: 49 cells and
  // 128 nodes for 30 particles; every pressure finite and not negative.
  const double box[6] = {0, 0, 0, 1, 1, 0.001};
  FieldParticles p(30, 0, 0, 0, box);
  for (int32_t k = 1; k <= 30; ++k) {
    p.place(k, 0.033 * k, 1.0 - 0.033 * k, 0.0005, 1e-4);
    p.move(k, 0.0, k % 2 == 0 ? 10.0 : -10.0, 0.0);
  }
  particle_output_cell_fields(p.a);
  for (int32_t k = 1; k <= 30; ++k) {
    EXPECT_TRUE(std::isfinite(p.pres[static_cast<size_t>(k - 1)])) << "particle " << k;
    EXPECT_GE(p.pres[static_cast<size_t>(k - 1)], 0.0f) << "particle " << k;
  }
}

TEST(ParticleResultFields, APositionThatIsNotFiniteLiesInNoCell) {
  // The second air particle at NaN: both passes indexed its cell from the
  // NaN and wrote far outside their grids (a crash in the result output).
  // The finite one keeps its velocity; the other is left alone.
  FieldParticles p(2, 0, 0, 0, unit_box);
  p.place(1, 0.5, 0.5, 0.5, 0.01);
  p.place(2, std::nan(""), 0.5, 0.5, 0.01);
  p.move(1, 100.0, 0.0, 0.0);
  particle_output_velocities(p.a);
  particle_output_cell_fields(p.a);
  EXPECT_EQ(p.vout[0], 100.0f);
  EXPECT_EQ(p.vout[4], -99.0f);
  EXPECT_EQ(p.pres[0], 0.0f) << "one particle alone has no thermal motion";
  EXPECT_EQ(p.pres[1], -99.0f);
}

TEST(ParticleResultFields, BurnedFractionOfTheChargeOnly) {
  FieldParticles p(2, 3, 1, 0, unit_box);
  for (int32_t k = 1; k <= 6; ++k) p.place(k, 0.1 * k, 0.5, 0.5, 0.01);
  p.cinit[5 * 2 + 2] = 1.0f;   // unburned
  p.cinit[5 * 3 + 2] = 0.25f;  // three quarters burned
  p.cinit[5 * 4 + 2] = 0.0f;   // burned
  p.leak[4] = 1;               // even a slot without its particle
  particle_output_cell_fields(p.a);
  const float expected[6] = {0.0f, 0.0f, 0.0f, 0.75f, 1.0f, 0.0f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(p.bout[static_cast<size_t>(k)], expected[k]) << "particle " << k + 1;
}

}  // namespace
