// The gas binning pass of the particle step, the last call of the step:
// the speed limit of the gas particles, their cell grid (for the
// neighbour average of an impact), and the impacts of air and
// high-explosive particles on the exterior faces of the contact surface.
// A particle searches faces only once it has used up its search budget
// (the distance it may travel before it must look again); it takes at most
// two impacts a step. An impact pushes it back onto the face and reflects
// its normal velocity relative to the face, between fully inelastic and
// fully elastic according to how the gas behind it moves; the kinetic
// energy it loses becomes internal energy, and the impulse is booked on the
// face, on the face's part and, with the blast export, on the export face.
// The face impulses then become nodal forces (particle_nodal_loads).
//
// The pass works on a `GasBinningView` of the segments, so it runs on
// arrays of its own as well (the unit tests). Particles are 1-based; the
// coordinate and velocity arrays hold a second block behind the n_all
// particles (entry n_all + i), the update buffer of gas particle i.
//
// Threads: the particle loop runs on all cores. Each thread keeps its own
// face markers and records its particles' impacts; they are booked in
// particle order after the loop, so the results do not depend on the
// thread count.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/particle_face_tests.h"
#include "particles/particle_step.h"

struct GasBinningView {
  // Counts, coord and velo (two blocks), mass, eint, leak, tdet.
  ParticleArrays particles;
  float* old_coord = nullptr;    // 3 per particle: the position at the last pass
  float* search = nullptr;       // search budget per particle
  int32_t* near_faces = nullptr; // particle_near_face_slots per particle
  int32_t* cell_start = nullptr; // nx ny nz + 1
  int32_t* cell_list = nullptr;  // one entry per gas particle
  int32_t* idata = nullptr;      // domain integers, idata[k] is word k
  float* rdata = nullptr;        // domain reals, rdata[k] is word k
  // Contact surface: face numbers at face_list[q - 1] for the positions q
  // = first_face .. first_face + face_count - 1; the domain's nodes alike.
  const int32_t* face_list = nullptr;
  int32_t first_face = 1, face_count = 0;
  const int32_t* node_list = nullptr;
  int32_t first_node = 1, node_count = 0;
  // Face bucket grid: bucket m holds bucket_list entries bucket_start[m - 1]
  // to bucket_start[m] - 1 (1-based), each a position of the face list.
  const int32_t* bucket_start = nullptr;
  const int32_t* bucket_list = nullptr;
  ParticleFaceModel model;
  const double* face_center = nullptr;   // 3 per face
  const double* face_padding = nullptr;  // 1 per face
  const int32_t* node_ext = nullptr;
  const int32_t* node_free = nullptr;
  // Accumulators, first slice: 6 per model face (1, 3, 5 the impulse), 20
  // per part (1-3 air, 4-6 high explosive, 13 the impact count), and the
  // blast export's face flags and 10 values per face (null without it).
  double* face_imp = nullptr;
  double* part_sums = nullptr;
  const int32_t* blast_iface = nullptr;
  double* blast_rface = nullptr;
  // When set: the gas impacts' face impulses once more, alone (6 per face,
  // as face_imp), apart from those of the soil and SPH-type contact.
  double* gas_face_imp = nullptr;
  double sim_time = 0.0, previous_time_step = 0.0;
  double time_step = 0.0;  // the step the update just made
  bool on_gpu = false;  // the update ran on the devices
};

// One impact as the particle loop records it.
struct GasImpact {
  int32_t particle = 0, order = 0;  // order: 0 first, 1 second impact
  int32_t face = 0, part = 0, kind = 1;  // kind 1 air, 2 high explosive
  double impulse = 0.0;                  // J = 2 m t (negative: into the face)
  double normal[3] = {0.0, 0.0, 0.0};
  double energy = 0.0;  // change of e + m |v|^2 / 2: minus the work on the face
};

// What one pass did: its impacts, and the change of the gas particles'
// energy they made (the work of the moving faces on the gas).
struct GasBinningResult {
  int64_t impacts = 0;
  double energy = 0.0;
};

// Reflection coefficient of an impact with relative normal velocity w (< 0)
// when the gas behind the particle moves at un along the normal:
// w (elastic) for un >= 0, w / 2 (fully inelastic) for un <= w, linear in
// between.
double gas_impact_coefficient(double w, double un);

// One pass.
GasBinningResult gas_binning_pass(const GasBinningView& view);

// Gas impacts since the start of the run (the benchmark reads it).
inline int64_t gas_impact_count = 0;

// The energy exchange of the impacts with the structure, carried to the
// next step (run state): the force the nodes were given (3 per node) and
// the energy the gas gave for it. The nodes' work under that force is
// known once they have moved; what the two differ by (the discrete
// exchange's error) goes into the particles' contact work.
inline std::vector<double> gas_released_force;
inline double gas_exchange_energy = 0.0;
// Where soil or SPH-type particles load the faces as well, their contact
// books its own work, and the gas's exchange is measured on the gas's own
// share of the released forces: this is the gas's share of the nodal
// impulse stored and not yet released (3 per node, run state).
inline std::vector<float> gas_stored_impulse;

// The pass on the model, then the nodal loads of the step's face impulses
// (the driver's last call). The energy the impacts took from the gas or
// gave it leaves the particle totals of the update at once, in the same
// step as the structure takes it.
void particle_binning_step();

// The segments of the pass: search budgets, near-face lists and the cell
// grid (cells = nx ny nz), created once the set-up has chosen the cells.
void create_binning_segments(int64_t particles, int64_t cells);
