// Water of SPH-type particles at the start of a run and along a clamped
// wall, on arrays of their own: the first update strains nothing (there are
// no earlier positions), the pair forces' works match the kinetic energy
// they give over the step's velocity update (half a step at the first
// update), and forces on a clamped particle, which does not move, do no
// work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "particles/particle_sph_update.h"
#include "particles/sph_particle_arrays.h"

namespace particle_sph_booking_test {

// A fluid (density 1000, bulk modulus 2.25e9, no viscosity) on a cubic
// lattice of spacing 1 centred on the origin, smoothing length 2.
struct Water : SphArrays {
  explicit Water(int32_t side) : SphArrays(side * side * side, 0) {
    const int32_t n = a.count;
    std::fill(mass.begin(), mass.end(), 1000.0f);
    for (int32_t j = 0; j < n; ++j) {
      cmat[j] = 1500.0f;
      cmat[n + j] = 2.0f;
    }
    params[0] = 1000.0;
    params[1] = 2.25e9;
    params[3] = -1e20;
    isph[0] = 1;
    isph[1] = 8;
    isph[2] = 1;
    int32_t j = 0;
    for (int32_t i = 0; i < side; ++i)
      for (int32_t k = 0; k < side; ++k)
        for (int32_t l = 0; l < side; ++l, ++j) {
          coord[4 * j] = static_cast<float>(i - (side - 1) / 2.0);
          coord[4 * j + 1] = static_cast<float>(k - (side - 1) / 2.0);
          coord[4 * j + 2] = static_cast<float>(l - (side - 1) / 2.0);
        }
    a.kernel_ratio = 2.0;
  }
  // Every particle moves at -rate x along x: the block is compressed.
  void compress(double rate) {
    for (int32_t j = 0; j < a.count; ++j) velo[4 * j] = static_cast<float>(-rate * coord[4 * j]);
  }
  // One step: the SPH pass, then each free particle's velocity update over
  // mid_step and its move over dt; returns the kinetic energy the update
  // gave. Clamped particles stay where they are, at rest.
  double step(double dt, double mid_step, double time, SphEnergies& e) {
    std::fill(force.begin(), force.end(), 0.0f);
    sph_particle_step(a, box, a.count, dt, mid_step, time, e);
    double gained = 0.0;
    for (int32_t j = 0; j < a.count; ++j) {
      if (clamp[j] == 1) continue;
      for (int c = 0; c < 3; ++c) {
        float& v = velo[4 * j + c];
        const double before = v;
        v = static_cast<float>(v + mid_step * force[4 * j + c] / mass[j]);
        gained += 0.5 * mass[j] * (double{v} * v - before * before);
        coord[4 * j + c] = static_cast<float>(coord[4 * j + c] + dt * v);
      }
    }
    return gained;
  }
  double box[6] = {-100, -100, -100, 100, 100, 100};
};

// The works the pass books (elastic, viscous and stress), as energy taken
// from the particles' store.
double booked(const SphEnergies& e) { return -(e.pressure + e.visc + e.work); }

TEST(SphBooking, TheFirstUpdateStrainsNothingAndTheNextOneDoes) {
  Water w(5);
  w.compress(100.0);
  SphEnergies e;
  w.step(1e-5, 0.5e-5, 0.0, e);
  for (int32_t j = 1; j <= w.a.count; ++j) {
    ASSERT_EQ(w.strain[j - 1], 0.0f) << "particle " << j << " strained before it moved";
    ASSERT_EQ(w.a.p(j), 0.0f) << "particle " << j;
  }
  // One step later the block has been compressed: the centre is under
  // pressure, about K times its volume change.
  w.step(1e-5, 1e-5, 1e-5, e);
  const int32_t centre = (w.a.count + 1) / 2;
  EXPECT_LT(w.strain[centre - 1], 0.0f);
  EXPECT_NEAR(w.a.p(centre), -2.25e9 * w.strain[centre - 1], 1e-3 * w.a.p(centre));
  EXPECT_GT(w.a.p(centre), 0.0f);
}

TEST(SphBooking, TheWorksMatchTheKineticEnergyOverTheVelocityUpdate) {
  // A compressed block under pressure (set by an earlier step), stepped
  // with half a step of velocity update (the first update) and then a
  // whole one: what the works book is what the particles gain.
  struct Case {
    double mid_step;
    const char* why;
  };
  const Case cases[] = {{0.5e-5, "the first update: half a step"}, {1e-5, "later updates: a whole step"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Water w(5);
    w.compress(100.0);
    for (int32_t j = 0; j < w.a.count; ++j) w.pressure[j] = static_cast<float>(1e6 * (1.0 + 0.1 * (j % 7)));
    SphEnergies e;
    const double gained = w.step(1e-5, c.mid_step, 1e-5, e);
    ASSERT_GT(std::fabs(gained), 1e-6);
    EXPECT_NEAR(booked(e), gained, 1e-4 * std::fabs(gained));
  }
}

TEST(SphBooking, ForcesOnAClampedParticleDoNoWork) {
  // The layer x = -2 is a clamped wall; the pressure pushes it and the
  // water. The wall stays put: only the water's kinetic energy is booked.
  Water w(5);
  for (int32_t j = 0; j < w.a.count; ++j) {
    w.pressure[j] = 1e6f;
    if (w.coord[4 * j] == -2.0f) w.clamp[j] = 1;
  }
  SphEnergies e;
  const double gained = w.step(1e-5, 1e-5, 1e-5, e);
  ASSERT_GT(gained, 0.0);
  EXPECT_NEAR(booked(e), gained, 1e-4 * gained);
}

}  // namespace particle_sph_booking_test
