// The contact of the soil and SPH-type particles with the structure, one
// variant per step, run by the particle step before the update:
//  - the collision variant (`particle_collision_step`, the default): each
//    particle finds the face it touches through the face bucket grid and
//    `particle_face_contact_point`, and takes a penalty force k g n_c with
//    a tangential spring capped by Coulomb friction and, for soil, a normal
//    damper; the impulse goes to the face (handed to the nodes by the
//    nodal loads), the part sums and the blast export;
//  - the distance-grid variant (`distance_grid_contact`): the particle is
//    pushed along the gradient of the structure's signed distance grid;
//    nothing is booked on the structure;
//  - the penalty variant (`sph_particle_penalty_contact`, second *VORTEQ
//    value exactly 1): SPH-type particles only, pushed out of the faces by
//    k times the largest penetration, shared among the faces they touch.
//
// The passes work on a `ParticleContactContext`, so they run on arrays of
// their own as well (the unit tests); the model entries fill it from the
// segments. Particle numbers are 1-based; the particle pointers address
// particle 1, face and node pointers face 1 and node 1.
#pragma once

#include <cstdint>

#include "particles/contact_face_buckets.h"
#include "particles/particle_face_tests.h"

struct ParticleContactContext {
  // Particles: counts of air, high explosive, soil, SPH-type (index 1..4).
  int32_t count[5] = {};
  const float* coord = nullptr;  // x, y, z, radius per particle
  const float* velo = nullptr;   // vx, vy, vz, mass per particle
  const float* mass = nullptr;
  const float* rad = nullptr;
  const int32_t* leak = nullptr;
  const int32_t* active = nullptr;
  float* tsearch = nullptr;   // search budget
  float* eta = nullptr;       // reach term / largest penetration
  int32_t* last_face = nullptr;  // face of the last contact (collision)
  float* fdisp = nullptr;     // tangential spring, 3 per particle
  float* force = nullptr;     // 4 per particle
  float* damping = nullptr;   // contact force of the last step, 3 per particle (its work is booked)
  float* crad = nullptr;      // contact radius: by particle number (grid), by SPH-type number (penalty)

  // Domain: box, friction coefficient, penalty stiffness (negative:
  // -|k| per unit area), smallest critical particle step of the set-up.
  double box[6] = {};
  double friction = 0.0;
  double stiffness = 0.0;
  double setup_step = 0.0;

  // Contact surface: the face numbers at list positions 1..face_count,
  // the node numbers 1..node_count, and the face bucket grid.
  const int32_t* faces = nullptr;
  int32_t face_count = 0;
  int32_t first_position = 1;
  const int32_t* nodes = nullptr;
  int32_t node_count = 0;
  int32_t* ptr_fbuk = nullptr;  // face_count + 1
  int32_t* fbuk = nullptr;      // 40 face_count
  int32_t* facebuk = nullptr;   // 6 face_count
  FaceBucketGrid grid;          // written by the collision and penalty passes

  // Model arrays.
  ParticleFaceModel model;
  const int32_t* node_ext = nullptr;
  const int32_t* node_free = nullptr;
  const double* node_mass = nullptr;
  const double* face_center = nullptr;
  const double* face_padding = nullptr;
  const double* face_vmax = nullptr;
  const float* node_penetration = nullptr;  // 5 per node, value 1 (null without general contact)
  int32_t n_faces = 0, n_nodes = 0, n_parts = 0;

  // Accumulators (the first slice): 6 per face, 20 per part, 3 per node
  // (node_damping: the nodes' shares of the contact forces of the last
  // step); the blast export's face flags and 10 values per face (null
  // without).
  double* face_imp = nullptr;
  double* part_sums = nullptr;
  float* node_damping = nullptr;
  const int32_t* blast_iface = nullptr;
  double* blast_rface = nullptr;

  // Distance grid: one value per grid point, the point counts per axis.
  const float* distance = nullptr;
  int32_t grid_points[3] = {};

  // Run state. held_step: the step of the last velocity update (the mean of
  // the last two steps), over which the contact forces held from the last
  // pass acted.
  double sim_time = 0.0, time_step = 0.0, previous_step = 0.0, held_step = 0.0;
  int32_t perode_active = 0, contact_count = 0;

  // Results of a pass: the step limit of the contacts (1e20 none), the
  // contact work (all the work of the contact forces that is not friction)
  // and the friction work it adds.
  double dt_limit = 1e20;
  double contact_work = 0.0;
  double friction_work = 0.0;

  int32_t gas() const { return count[1] + count[2]; }
  int32_t total() const { return count[1] + count[2] + count[3] + count[4]; }
};

// Speed bounds of the search: the largest speed of particles first..last
// in use (squares in single precision), the largest speed of the contact
// nodes on the exterior.
double largest_particle_speed(const ParticleContactContext& c, int32_t first, int32_t last);
double largest_node_speed(const ParticleContactContext& c);

// The second half of the work of the contact forces of the last step (held
// in `damping` per particle and `node_damping` per node: the force on the
// structure and its nodal shares), with the velocities after the update:
// the particles lose G . v, the nodes gain G_i . v_i; then cleared. The
// first half, with the velocities before the update, is booked by the pass
// that made the contact.
void book_last_contact_work(ParticleContactContext& c);

// The face bucket grid of the collision and penalty passes: the box of the
// contact nodes on the exterior and not free, cut to the domain box,
// widened by the larger of margin and 0.001 of its largest edge; about one
// bucket a face, fewer while the lists overflow. Faces swept over horizon.
void build_particle_contact_grid(ParticleContactContext& c, double margin, double horizon);

// The passes on a context.
void particle_collision_pass(ParticleContactContext& c);
void distance_grid_pass(ParticleContactContext& c);
void penalty_contact_pass(ParticleContactContext& c);

// The variants on the model: fill the context from the segments, run the
// pass, book its work and step limit.
void particle_collision_step();
void distance_grid_contact();
void sph_particle_penalty_contact();

// The working segments of the contact variants, created with the set-up's
// where missing (n particles, sph of them SPH-type).
void create_particle_contact_segments(int64_t n);
