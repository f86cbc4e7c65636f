// The per-step work of the discrete particles on the host: the driver
// (discrete_particle_step), the update with its phases (flow cells,
// buckets, soil grain contact, gas collisions, integration and the faces of
// the domain box), the totals and the "particle_domain.out" row.
//
// The phases work on a ParticleArrays view of the particle segments, so
// that they can be run on arrays of their own as well (the unit tests).
// Particle numbers are 1-based; a view's pointers address particle 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ParticleArrays {
  int32_t count[5] = {};  // index 1..4: air, high explosive, soil, SPH-type
  float* coord = nullptr;  // x, y, z, radius per particle
  float* velo = nullptr;   // vx, vy, vz, mass per particle
  float* mass = nullptr;
  float* rad = nullptr;
  float* xi = nullptr;
  float* eint = nullptr;
  int32_t* leak = nullptr;
  int32_t* active = nullptr;
  int32_t* clamp = nullptr;
  int32_t* collide = nullptr;
  float* edet = nullptr;   // 5 per particle
  float* tdet = nullptr;
  int32_t* fdet = nullptr;
  float* cinit = nullptr;  // 5 per particle
  float* force = nullptr;  // 4 per particle
  float* fforce = nullptr;
  float* dforce = nullptr;
  float* ini_coord = nullptr;  // 3 per particle
  int32_t* element = nullptr;  // element index and family per particle
  float* cmat_soil = nullptr;  // four columns of soil_rows values
  int32_t soil_rows = 1;
  int32_t slots = 0;           // contact slots per particle
  int32_t* clist = nullptr;    // slots per particle
  float* cdisp = nullptr;      // 3 x slots per particle
  float* mdisp = nullptr;
  int32_t* bucket_start = nullptr;  // N + 1
  int32_t* bucket_list = nullptr;   // N
  // Flow cells (cells = nx ny nz of idata words 10..12).
  int32_t cells[3] = {};
  float* cell_mass = nullptr;      // 2 per cell
  float* cell_velocity = nullptr;  // 4 per cell
  float* cell_pressure = nullptr;  // 1 per cell

  int32_t total() const { return count[1] + count[2] + count[3] + count[4]; }
  int32_t first(int32_t kind) const {
    int32_t f = 1;
    for (int32_t k = 1; k < kind; ++k) f += count[k];
    return f;
  }
  int32_t last(int32_t kind) const { return first(kind) + count[kind] - 1; }
  bool in_use(int32_t p) const { return leak[p - 1] != 1; }
  float* x(int32_t p) const { return coord + 4 * static_cast<int64_t>(p - 1); }
  float* v(int32_t p) const { return velo + 4 * static_cast<int64_t>(p - 1); }
  float* f(int32_t p) const { return force + 4 * static_cast<int64_t>(p - 1); }
};

// Uniform bucket grid fitted to the particles of a range, about one
// particle a bucket; lists in bucket order, descending within a bucket.
struct ParticleBuckets {
  double origin[3] = {}, upper[3] = {}, size[3] = {};
  int32_t count[3] = {};
  int32_t* start = nullptr;  // count[0] count[1] count[2] + 1 entries, 1-based positions
  int32_t* list = nullptr;
  int64_t buckets() const { return int64_t{count[0]} * count[1] * count[2]; }
};

// The growing flow box of the update and its cell sizes.
struct FlowBox {
  double lo[3] = {}, hi[3] = {}, cell[3] = {};
};

// Energy columns and momenta of one update ("particle_domain.out").
struct ParticleTotals {
  double flow_air = 0, flow_he = 0;                 // F_a, F_h
  double kinetic[5] = {};                           // K per kind (soil, SPH: active only)
  double internal_air = 0, internal_he = 0;         // E_a, E_h
  double chemical = 0;                              // C
  double soil_elastic = 0;                          // Wes
  double soil_friction = 0, soil_damping = 0;       // Wfs, Wds (run accumulators)
  double sph_elastic = 0, sph_damping = 0, sph_plastic = 0;  // Wesph, Wdsph, Wpsph
  double momentum[5][3] = {};
  double contact_work = 0;                          // added by the faces in this update
  double gravity_work = 0;                          // gravity's share of the velocity update
  // Half the work the forces of the step did on the soil grains over their
  // velocity update, with the velocities after it (accelerate_particles):
  // taken off the grains' kinetic energy of the velocities of the step it
  // leaves their step-centred kinetic energy, 1/2 m v(t - dt/2) . v(t +
  // dt/2), which goes with their springs' energy at t as the element rows'
  // does with theirs.
  double soil_centring = 0;
};

// Acceleration of gravity on the soil and SPH-type particles in this step
// (set by the external loads; zero without gravity).
inline double particle_gravity_acceleration[3] = {0.0, 0.0, 0.0};

// Speed extremes of the collision search and the soil bound.
struct ParticleExtremes {
  double high[3] = {-1e10, -1e10, -1e10}, low[3] = {1e10, 1e10, 1e10};
  double half_radius = 0.0;      // R_h
  double soil_speed2 = 0.0, soil_radius = 0.0;
};

// Counting sort of the items first_item + k (k = 0..n-1) by key[k] (1 to
// buckets; 0: not sorted) on the calling team, inside its parallel region
// with the keys complete and start[0..buckets] zero: each member counts,
// sums and fills its own run of buckets, taking the items in ascending
// order as one thread would (every bucket's items descend in the list), so
// the result is the same for any team. start becomes 1-based: bucket b
// holds list positions start[b - 1] to start[b] - 1. The team's size and
// the item count are reserved first, outside the region.
void reserve_counting_sort(int32_t team, int64_t n);
// The first half of the sort, for passes that take each member's items in
// ascending order without listing them by bucket: inside the team's region
// with the keys complete, own points to the items k (0 to n - 1) of the
// member's run of buckets, ascending, own_items of them; on a team of one
// own is null and own_items n (every item, its key unchecked).
void team_route_items(const int64_t* key, int64_t n, int64_t buckets, const int32_t*& own, int64_t& own_items);
void team_counting_sort(const int64_t* key, int64_t n, int32_t first_item, int64_t buckets, int32_t* start,
                        int32_t* list);

// Sorts the particles p..q that are active and in use into a bucket grid.
void build_particle_buckets(const ParticleArrays& a, int32_t p, int32_t q, ParticleBuckets& b);

// Bins the gas particles into the flow cells (mass, mean velocity,
// pressure); returns the flow kinetic energies.
void bin_flow_cells(const ParticleArrays& a, const FlowBox& box, ParticleTotals& t);

ParticleExtremes particle_extremes(const ParticleArrays& a);

// The step of the soil grains is this fraction of sqrt(m / K), K the sum of
// the stiffnesses of a grain's contacts with grains and faces; the smaller
// fraction while gas particles collide with grains (see particle_update).
inline double grain_step_fraction = 0.5;
inline double grain_step_fraction_in_gas = 0.35;

// The soil grains' springs of an update: their elastic energy (Wes) and
// the step limit of the grains in their contacts.
struct SoilGrainSprings {
  double elastic = 0.0;
  double step_limit = 1e20;
};

// Soil grain springs: bucket grid of the soil particles, contact forces
// into force/fforce/dforce, contact lists carried over; and the springs of
// the box's reflecting faces (a grain less than its radius beyond one is
// pushed back by k times its depth; the integration leaves it to that
// spring instead of mirroring it). One pass over the grains on all cores;
// the step limit is a fraction of sqrt(m / K) over the grains, K the sum
// of the stiffnesses of a grain's grain and face contacts.
SoilGrainSprings soil_grain_springs(const ParticleArrays& a, const ParticleExtremes& e, ParticleBuckets& b,
                                    double previous_step, const double box[6], const int32_t codes[6],
                                    double step_fraction = grain_step_fraction);

// Gas collisions over the bucket grid of all particles; returns the number
// of collisions. The pairs are taken in ascending order of the searching
// particle, one after the other. A soil grain or SPH-type particle of a
// pair (it bears springs or stresses) goes on from the collision as if it
// had met its partner at mid-step, where the central-difference step
// pairs its force's work with its velocities: taken at the time of contact
// the spring work of the step went astray by F . dv (dt/2 - t_c), and sand
// around a charge lost energy.
int64_t gas_collisions(const ParticleArrays& a, const ParticleBuckets& b, const FlowBox& box,
                       const ParticleExtremes& e, double previous_step, double time);

// Hot-gas ignition after the gas collisions: every unlit charge particle
// in use with an ignition temperature (cinit 1) around which the gas is
// hotter than that gets its detonation time as a collision lights it. An
// unlit charge particle is in no bucket, so no search ever finds it: a
// charge reached by hot gas alone was lit only by this test. Returns the
// particles lit.
int32_t ignite_charge_in_hot_gas(const ParticleArrays& a, const ParticleBuckets& b, double time);

// Two particles whose positions and velocities a test reads from x and v
// instead of the arrays: a collision worked out and not yet written.
struct PairInFlight {
  int32_t id[2] = {0, 0};
  const float* x[2] = {nullptr, nullptr};
  const float* v[2] = {nullptr, nullptr};
};

// 1 when the gas within 5 r of particle k is hotter than its ignition
// temperature (with `pair`, on the state with that pair moved).
int32_t ignition_temperature_reached(const ParticleArrays& a, const ParticleBuckets& b, int32_t k,
                                     const PairInFlight* pair = nullptr);

// The buckets (lo..hi along each axis) the ignition test of a particle at
// x of radius r reads.
void ignition_buckets(const ParticleBuckets& b, const float* x, double r, int32_t lo[3], int32_t hi[3]);

// Central-difference integration, faces of the box (codes 1 reflect, other
// leave) and the sums of the update; accumulates the soil dissipation into
// t.soil_friction / t.soil_damping and the contact work of the faces.
// The same as accelerate_particles, then move_particles.
void integrate_particles(const ParticleArrays& a, const double box[6], const int32_t codes[6], double time_step,
                         double mid_step, double previous_step, ParticleTotals& t);

// The velocity half of the integration: the forces of the step (springs,
// contacts, gravity) change the velocities of the active particles over
// mid_step, with the work of friction, damping and gravity booked into t.
// The update runs it before the gas collisions, which so meet the
// velocities of the step (see gas_collisions).
void accelerate_particles(const ParticleArrays& a, double time_step, double mid_step, double previous_step,
                          ParticleTotals& t);

// The position half: positions over time_step, the faces of the box, the
// sums of the update.
void move_particles(const ParticleArrays& a, const double box[6], const int32_t codes[6], double time_step,
                    ParticleTotals& t);

// One face crossing along axis (0..2): code 1 mirrors with restitution eps
// and returns the contact work 0.5 m (1 - eps^2) v_a^2; any other code marks
// the particle left (leak 1) and returns 0.
double reflect_at_domain_face(int32_t axis, int32_t code, double face, double x[3], double v[3], int32_t& leak,
                              double eps, double m);

// The trigger curves of the high-explosive particles: value(k) is read
// once per update for each curve k still waiting; fire(k) runs the curve's
// detonation (which clears its particles' trigger) once it is positive.
void check_trigger_curves(const ParticleArrays& a, const std::function<double(int32_t)>& value,
                          const std::function<void(int32_t)>& fire);

// High-explosive particles without trigger or burn curve whose detonation
// time has come take their released state (half its velocity, the energy
// kept as internal energy) and the product radius; returns 1 when any did.
int32_t activate_detonated_particles(const ParticleArrays& a, double time);

// Marks every particle that left (leak 1, not held) as counted (eint -1)
// and returns the energy it carried: internal, kinetic and, for a
// high-explosive particle still in its detonation state, that state's.
double book_leaving_energy(const ParticleArrays& a);

// Soil particles faster than cap (> 0) are slowed to it.
void cap_soil_speeds(const ParticleArrays& a, double cap);

// Clears the collision marks; clamped particles go back to their initial
// position at rest.
void reset_clamped_particles(const ParticleArrays& a);

// What follows the integration in one pass over the particles, each taken
// as book_leaving_energy, cap_soil_speeds (cap > 0) and
// reset_clamped_particles would take it: the energy of the particles that
// left, and then, from the particles as they stand, the momenta per kind
// and (with `unreleased`) the detonation-state energy of the particles
// still held in elements.
struct ParticleSettling {
  double flux = 0.0, chemical = 0.0;
  double momentum[5][3] = {};
};
ParticleSettling settle_particles(const ParticleArrays& a, double cap, bool unreleased);

// The energy of a high-explosive particle still held in its detonation state.
double unreleased_energy(const ParticleArrays& a, int32_t p);

// The part of that energy not yet released: its unburned fraction (cinit
// 3) of it for a high-explosive particle; a charge partly burned has had
// the rest booked into its velocity and internal energy already.
double unburned_energy(const ParticleArrays& a, int32_t p);

// View of the particle segments of the model database.
ParticleArrays particle_segments();

// The first particle in use (1-based) whose position, velocity, mass or
// internal energy is not finite; 0 when every one is finite (also without
// a particle domain); -1 when only the energy totals of the particles (what
// energy.out and "particle_domain.out" show) are not.
int32_t first_non_finite_particle();

// The particles held by intact elements: hidden from the update inside the
// step (mode 2: leak flag 1), released after it (mode 3: flag 0), or
// released and, when an output falls at the step's end, moved to their
// element point with its velocity (mode 1).
void element_particle_states(int32_t mode);

// The step of the discrete particles (time loop), and the update it runs.
void discrete_particle_step();
void particle_update(const ParticleArrays& a);

// Sets the velocity of every node that no live element uses any more to
// zero (time loop, while particle erosion is in force).
void zero_free_node_velocities();

// The working segments of the particle step, created with the set-up's,
// and the flow cells (cells = nx ny nz), created once the set-up has
// chosen them.
void create_particle_step_segments(int64_t particles, int64_t soil, int32_t slots);
void create_flow_cell_segments(int64_t cells);

// The "particle_domain.out" row of an update.
std::string particle_domain_row(double time, const ParticleTotals& t, double flux, double contact_work,
                                int64_t collisions);
