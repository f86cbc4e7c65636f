// Particle erosion of one failed element, on a hand-built model: a linear
// hexahedron on [-1, 1]^3 of part 7 with its reserved particle slots.
#include "particles/particle_erosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_geometry.h"
#include "database/integration_point_state.h"
#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "elements/element_mesh.h"
#include "materials/material_common.h"
#include "model/split_groups.h"
#include "numerics/expression/parameters.h"
#include "particles/particle_step.h"
#include "particles/sample_packing.h"
#include "state/energy_terms.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

namespace {

constexpr double erosion_density = 1000.0, erosion_bulk = 1e9;

class ParticleErosion : public ModelTest {
 protected:
  int32_t slots_ = 0;
  void SetUp() override {
    ModelTest::SetUp();
    fill_history_tables();
    n_particle_domains = 1;
    contact_count = 0;
  }
  void TearDown() override {
    n_particle_domains = 0;
    particle_subdomain_count = 0;
    particles_changed = 0;
    reset_parameter_table();
    ModelTest::TearDown();
  }
  // The element (material type 1 soil-like or 46 explosive), its node
  // velocities v(x), `slots` reserved slots of preset radius / mass, and
  // `extra` further soil slots (active particles placed by the caller).
  void build(int32_t material_type, int32_t slots, double preset, void (*velocity)(const double*, double*),
             int32_t extra = 0) {
    element_test::build_single(2, material_type);
    element_test::set_up_reference();
    std::vector<double> prm(100, 0.0);
    set_slot(prm.data(), slot_density, erosion_density);
    set_slot(prm.data(), slot_bulk_modulus, erosion_bulk);
    put_r("ip_mat_parm", prm);
    put_i("ip_part_i2u", {7});
    std::vector<double> part(100, 0.0);
    part[43] = slots;
    put_r("ip_part_rdata", part);
    put_r("ip_hexl_mass", {8.0 * erosion_density});
    room("ip_hexl_mscale", "r", 2);
    const int32_t h = his_length[material_type];
    put_i("ip_hexl_lochis", {1});
    room("ip_hexl_history", "r", 8 * std::max(h, 1));
    std::vector<double> v(3 * static_cast<size_t>(n_nodes));
    for (int32_t k = 0; k < n_nodes; ++k) velocity(ra + ip_node_coord + 3 * k, &v[3 * static_cast<size_t>(k)]);
    put_r("ip_node_velo", v);
    const bool explosive = material_type == 46;
    slots_ = slots;
    const int32_t n = slots + extra;
    std::vector<int32_t> idata(50, 0);
    idata[1] = explosive ? n : 0;
    idata[2] = explosive ? 0 : n;
    put_i("ip_pdomain_idata", idata);
    std::vector<float> coord(4 * static_cast<size_t>(n), 0.0f), velo(4 * static_cast<size_t>(n), 0.0f);
    const double radius = explosive ? 0.05 : preset, mass = explosive ? preset : 1.0;
    for (int32_t q = 0; q < n; ++q) {
      coord[4 * static_cast<size_t>(q) + 3] = static_cast<float>(radius);
      velo[4 * static_cast<size_t>(q) + 3] = static_cast<float>(mass);
    }
    put_s("ip_pdomain_coord", coord);
    put_s("ip_pdomain_velo", velo);
    room("ip_pdomain_old_coord", "s", 3 * int64_t{n});
    put_s("ip_pdomain_mass", std::vector<float>(static_cast<size_t>(n), static_cast<float>(mass)));
    put_s("ip_pdomain_rad", std::vector<float>(static_cast<size_t>(n), static_cast<float>(radius)));
    room("ip_pdomain_eint", "s", n);
    put_i("ip_pdomain_leak", std::vector<int32_t>(static_cast<size_t>(n), 2));
    room("ip_pdomain_active", "i", n);
    room("ip_pdomain_element", "i", 2 * int64_t{n});
    room("ip_pdomain_parloc", "s", 4 * int64_t{n});
    room("ip_pdomain_cmat_soil", "s", explosive ? 0 : 4 * int64_t{n});
    put_i("ip_pdomain_ipart", {7, explosive ? 2004 : 3001, slots, 1, 1, 0, 0, 0, 0, 0});
    particle_subdomain_count = 1;
  }
  // Slots in use after the conversion.
  std::vector<int32_t> used() const {
    std::vector<int32_t> q;
    for (int32_t k = 1; k <= slots_; ++k)
      if (ia[ip_pdomain_active + k - 1] == 1) q.push_back(k);
    return q;
  }
  static const float* pos(int32_t q) { return sa + ip_pdomain_coord + 4 * (q - 1); }
  static const float* vel(int32_t q) { return sa + ip_pdomain_velo + 4 * (q - 1); }
  // Lumped nodal mass, momentum and kinetic energy of the element.
  static void element_motion(double p[3], double& ke) {
    p[0] = p[1] = p[2] = ke = 0.0;
    for (int32_t k = 0; k < n_nodes; ++k) {
      const double* v = ra + ip_node_velo + 3 * k;
      for (int a = 0; a < 3; ++a) p[a] += 1000.0 * v[a];
      ke += 0.5 * 1000.0 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
  }
};

// Spinning about z at 3 rad/s while translating; translating alone.
void spin(const double* x, double* v) { v[0] = 2.0 - 3.0 * x[1], v[1] = 1.0 + 3.0 * x[0], v[2] = -0.5; }
void translate(const double*, double* v) { v[0] = 2.0, v[1] = 1.0, v[2] = -0.5; }
void at_rest(const double*, double* v) { v[0] = v[1] = v[2] = 0.0; }

TEST_F(ParticleErosion, SoilParticlesCarryTheElementsMassMomentumAndEnergy) {
  // Preset radius 0.18: scale 0.18 / r_s1, a couple of hundred particles in
  // the element. Slot 400 holds an active soil particle of radius 0.3 at the
  // centre that no new particle may overlap.
  for (auto* motion : {spin, translate}) {
    db_reset();
    reset_model_counters();
    fill_history_tables();
    build(1, 399, 0.18, motion, 1);
    float* centre = sa + ip_pdomain_coord + 4 * 399;
    centre[0] = centre[1] = centre[2] = 0.0f, centre[3] = 0.3f;
    ia[ip_pdomain_active + 399] = 1;
    convert_element_to_particles(1, 2);
    const std::vector<int32_t> q = used();
    ASSERT_GT(q.size(), 50u);
    ASSERT_LT(q.size(), 399u) << "the range is not used up";
    EXPECT_EQ(q.front(), 1);
    EXPECT_EQ(q.back(), static_cast<int32_t>(q.size())) << "slots are taken in order";
    double mass = 0.0, momentum[3] = {}, ke = 0.0;
    for (const int32_t k : q) {
      const float* x = pos(k);
      const float* v = vel(k);
      const double m = sa[ip_pdomain_mass + k - 1];
      EXPECT_EQ(v[3], static_cast<float>(m));
      EXPECT_EQ(ia[ip_pdomain_leak + k - 1], 0);
      mass += m;
      for (int a = 0; a < 3; ++a) momentum[a] += m * v[a];
      ke += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
      double local[4];
      const double p[3] = {x[0], x[1], x[2]};
      locate_in_element(p, 1, 2, local);
      EXPECT_LE(std::max({std::fabs(local[0]), std::fabs(local[1]), std::fabs(local[2])}), 0.99 + 1e-3);
      EXPECT_GE(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 0.3 + x[3] - 1e-6) << "overlaps slot 400";
      for (const int32_t j : q) {
        if (j <= k) continue;
        const float* y = pos(j);
        const double d = std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
        EXPECT_GE(d, x[3] + y[3] - 1e-6) << k << " and " << j << " overlap";
      }
    }
    double pe[3], ee;
    element_motion(pe, ee);
    EXPECT_NEAR(mass, 8000.0, 8000.0 * 1e-5);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(momentum[a], pe[a], 1e-5 * 8000.0 * 3.0) << "axis " << a;
    EXPECT_NEAR(ke, ee, 1e-5 * ee) << (motion == spin ? "spinning" : "translating");
    EXPECT_EQ(particles_changed, 0) << "only the hook raises the flag";
  }
}

TEST_F(ParticleErosion, AnExhaustedRangeKeepsItsParticlesUnadjusted) {
  // Ten slots for a couple of hundred candidates: all ten are written with
  // the preset-radius mass and the element's velocity at their centres.
  build(1, 10, 0.18, spin);
  convert_element_to_particles(1, 2);
  ASSERT_EQ(used().size(), 10u);
  const double scale = double{0.18f} / particle_sample[0].radius;
  const double preset = 8.0 * erosion_density * std::pow(particle_sample[0].radius * scale, 3);
  for (const int32_t k : used()) {
    EXPECT_NEAR(sa[ip_pdomain_mass + k - 1], preset, 1e-6 * preset);
    const double p[3] = {pos(k)[0], pos(k)[1], pos(k)[2]};
    double v[3];
    spin(p, v);
    // The field is linear, so the interpolation reproduces it up to the
    // point location's convergence (about 1e-3 in local coordinates).
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(vel(k)[a], v[a], 5e-3) << k;
  }
}

TEST_F(ParticleErosion, ExplosiveParticlesTakeTheChargesEnergy) {
  // The charge's energy Q is its unburned chemical energy: E0 = 2e6 J/m3
  // (parameter 20), every point of volume 1 at set-up (history value 11) a
  // quarter burnt (history value 2): Q = 8 x 0.75 x 2e6 = 1.2e7 J. Particles
  // keep their preset mass 0.5; internal energy 0.9 Q m / M_e each, kicks
  // carrying 0.1 Q of kinetic energy per M_e, the same for the same seed
  // and other kicks (with the same energies) for seed 5. What the particles
  // do not take (their masses add up to less than M_e) is booked as
  // eroded, and the element's points count as fully burnt from then on.
  std::vector<float> first;
  for (int run = 0; run < 3; ++run) {
    db_reset();
    reset_model_counters();
    fill_history_tables();
    energy_terms = ModelEnergyTerms{};
    if (run == 2) register_parameter("seed", 5.0);
    build(46, 300, 0.5, at_rest);
    ra[ip_mat_parm + 19] = 2e6;
    const int32_t h = his_length[46];
    for (int32_t ip = 0; ip < 8; ++ip) {
      ra[ip_hexl_history + ip * h + 1] = 0.25;
      ra[ip_hexl_history + ip * h + 10] = 1.0;
    }
    convert_element_to_particles(1, 2);
    const std::vector<int32_t> q = used();
    ASSERT_GT(q.size(), 20u);
    double mass = 0.0, eint = 0.0, ke = 0.0;
    for (const int32_t k : q) {
      const double m = sa[ip_pdomain_mass + k - 1];
      EXPECT_EQ(m, 0.5);
      mass += m;
      eint += sa[ip_pdomain_eint + k - 1];
      const float* v = vel(k);
      ke += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    }
    const double q_energy = 1.2e7, me = 8000.0;
    EXPECT_NEAR(eint, 0.9 * q_energy * mass / me, 1e-5 * eint);
    EXPECT_NEAR(ke, 0.1 * q_energy * mass / me, 1e-5 * ke);
    EXPECT_LT(mass, me);
    EXPECT_NEAR(energy_terms.perode_unconverted_energy, q_energy - eint - ke, 1e-9 * q_energy);
    for (int32_t ip = 0; ip < 8; ++ip) EXPECT_EQ(ra[ip_hexl_history + ip * h + 1], 1.0) << "point " << ip + 1;
    std::vector<float> velocities(sa + ip_pdomain_velo, sa + ip_pdomain_velo + 4 * 300);
    if (run == 0) first = velocities;
    if (run == 1) {
      EXPECT_EQ(velocities, first) << "kicks are reproducible";
    }
    if (run == 2) {
      EXPECT_NE(velocities, first) << "another seed kicks otherwise";
    }
  }
}

TEST_F(ParticleErosion, HeldParticlesAreFreedAndShellsMakeNone) {
  build(1, 20, 0.18, spin);
  // Slot 5 is held by the element at local (0.5, 0, 0): it moves with the
  // element from now on, and no new particle is made.
  ia[ip_pdomain_element + 8] = 1, ia[ip_pdomain_element + 9] = 2;
  ia[ip_pdomain_leak + 4] = 0;
  sa[ip_pdomain_parloc + 16] = 0.5f;
  perode_on_element_failure(1, 2);
  EXPECT_EQ(particles_changed, 1);
  EXPECT_EQ(ia[ip_pdomain_element + 8], 0);
  EXPECT_EQ(pos(5)[0], 0.5f);
  EXPECT_EQ(vel(5)[1], 2.5f) << "1 + 3 x";
  EXPECT_TRUE(used().empty());
  // Shells (family codes 100 and up) never convert.
  particles_changed = 0;
  perode_on_element_failure(1, 100);
  EXPECT_EQ(particles_changed, 0);
}

TEST_F(ParticleErosion, HeldParticlesLeakInsideTheStepAndMoveOnlyWhenAnOutputIsDue) {
  build(1, 20, 0.18, spin);
  // Slot 5 is held by the intact element at local (0.5, 0, 0), its stored
  // position and velocity still 0.
  ia[ip_pdomain_element + 8] = 1, ia[ip_pdomain_element + 9] = 2;
  ia[ip_pdomain_leak + 4] = 0;
  sa[ip_pdomain_parloc + 16] = 0.5f;
  particles_active = 1;
  output_enabled = 1;
  step_clock.time = 0.0, step_clock.step = 1e-3, end_time = 1.0;
  history_interval = result_interval = 0.1;
  history_elapsed = result_elapsed = 0.0;
  element_particle_states(2);
  EXPECT_EQ(ia[ip_pdomain_leak + 4], 1) << "hidden inside the step";
  EXPECT_EQ(ia[ip_pdomain_leak + 5], 2) << "a free slot is left alone";
  element_particle_states(1);
  EXPECT_EQ(ia[ip_pdomain_leak + 4], 0) << "released after the step";
  EXPECT_EQ(pos(5)[0], 0.0f) << "no output due: not moved";
  EXPECT_EQ(vel(5)[1], 0.0f);
  // The history clock reaches its interval with this step: refreshed.
  element_particle_states(2);
  EXPECT_EQ(ia[ip_pdomain_leak + 4], 1);
  history_elapsed = 0.1 - 0.5e-3;
  element_particle_states(1);
  EXPECT_EQ(ia[ip_pdomain_leak + 4], 0);
  EXPECT_EQ(pos(5)[0], 0.5f);
  EXPECT_EQ(vel(5)[1], 2.5f) << "1 + 3 x";
  // A failed element holds nothing: its particle is neither hidden nor moved.
  element_fail_set(1, 2, 1);
  element_particle_states(2);
  EXPECT_EQ(ia[ip_pdomain_leak + 4], 0);
  particles_active = 0;
  history_interval = result_interval = history_elapsed = result_elapsed = 0.0;
  end_time = 0.0, step_clock.step = 1e-20;
}

TEST(ParticleErosionFactor, TheRadicandIsClampedAndABadFactorChangesNothing) {
  // A translating element: A = B = C up to rounding, so F is a rounding
  // residue and the radicand may come out negative.
  EXPECT_EQ(erosion_energy_factor(10.0, 10.0, 10.0, 10.0), 0.0) << "F = 0";
  // The energy target lies a rounding step below B: the radicand comes
  // out negative and is taken as 0, so alpha = c.
  const double a = 10.0, b = 10.0 + 4e-15, c = 10.0 - 1e-15, f0 = a + b - 2.0 * c;
  ASSERT_GT(f0, 0.0);
  ASSERT_LT((10.0 - 1e-14 - b) / f0 + ((b - c) / f0) * ((b - c) / f0), 0.0);
  EXPECT_EQ(erosion_energy_factor(10.0 - 1e-14, a, b, c), (b - c) / f0);
  EXPECT_EQ(erosion_energy_factor(std::nan(""), 1.0, 2.0, 0.5), 0.0);
  // A true spread: alpha scales the spread so that the energy is E.
  const double f = 1.0 + 3.0 - 2.0 * 1.2, cc = (3.0 - 1.2) / f;
  EXPECT_DOUBLE_EQ(erosion_energy_factor(2.0, 1.0, 3.0, 1.2), cc - std::sqrt((2.0 - 3.0) / f + cc * cc));
}

}  // namespace
