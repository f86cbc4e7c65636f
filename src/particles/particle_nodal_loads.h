// Impulse smoothing and nodal loads: the impulses that particles gave the
// exterior faces of the structure in a step become nodal forces. The face
// impulses of all slices gather in slice 1, may be spread to flat-enough
// neighbouring faces (spatial smoothing), are shared among each face's
// nodes (weights per face type, optionally aligned with the node normals)
// and stored per node; a fraction 1 - exp(-dt/tau) of the stored impulse is
// released each step as force (temporal smoothing; all of it when tau is 0).
// Per node the signed normal impulse released and the time of the first
// load are recorded.
#pragma once

#include <cstdint>

// The model tables the release reads and writes, as the model database
// holds them (entries counted from 1):
//   face1[6 (f-1) + 0..3] corners (a triangle's fourth 0), [+4] face type;
//   face4[f-1] .. face4[f]-1 the positions in face5 of the further nodes;
//   face_ext, face_neigh (4 per face, 0 none), face_norm (3), face_area;
//   node_ext, node_norm (3);
//   face_imp: 6 doubles per face and slice (1, 3, 5 the impulse, 2, 4, 6
//   the working vector of the smoothing), slice s at 6 n_faces (s - 1);
//   node_impulse: 3 singles per node and slice, the impulse not yet
//   released; node_force, node_pforce: 3 doubles per node;
//   part_sums: 20 doubles per part and slice (1 to 6 and 13 gathered);
//   blast_iface/blast_rface: the blast export's face flags and 10 doubles
//   per face and blast slice (value 2 gathered), null without the export.
struct ImpulseLoadTables {
  int32_t n_faces = 0, n_nodes = 0, n_parts = 0;
  int32_t slices = 1, blast_slices = 1;
  const int32_t* face1 = nullptr;
  const int32_t* face4 = nullptr;
  const int32_t* face5 = nullptr;
  const int32_t* face_ext = nullptr;
  const int32_t* face_neigh = nullptr;
  const double* face_norm = nullptr;
  const double* face_area = nullptr;
  const int32_t* node_ext = nullptr;
  const double* node_norm = nullptr;
  double* face_imp = nullptr;
  float* node_impulse = nullptr;
  double* node_force = nullptr;
  double* node_pforce = nullptr;  // null: not recorded
  double* part_sums = nullptr;
  const int32_t* blast_iface = nullptr;
  double* blast_rface = nullptr;
  // When set: 3 doubles per node, the force released this step is added.
  double* released_force = nullptr;
};

struct ImpulseLoadSettings {
  double tau = 0.0;             // temporal smoothing time
  double smoothing = 0.0;       // spatial smoothing value S
  double time_step = 0.0;
  double mid_time_step = 0.0;
  double sim_time = 0.0;
  double velocity_factor = 1.0;  // model velocity units per m/s
  bool has_air = false;         // arrival times only with air particles
};

// The share weights of the nodes of a face type (corners first, then the
// further nodes); 16 values, 0 beyond the face's nodes; a type outside 1
// to 6 gives all 0.
void face_type_weights(int32_t face_type, double w[16]);

// Reweights the shares of a face's count nodes by how well each node
// normal agrees with the face normal: w_i (b_i + shift) / sum over the
// nodes, b_i = node normal . face normal, shift = max(1000 velocity_factor,
// -min b_i). Returns the shift; with no node it changes nothing.
double align_face_node_weights(double w[16], const int32_t* nodes, int32_t count, const double face_normal[3],
                               const double* node_norm, double velocity_factor);

// One step of the release: gathers the slices, smooths, shares, releases.
void release_face_impulses(const ImpulseLoadTables& t, const ImpulseLoadSettings& s);

// The release on the model: the particle domain's smoothing settings (reals
// 27 and 28 of ip_pdomain_rdata), the face and node tables, the segments
// ip_pdomain_face_imp, ip_pdomain_impulse, ip_pdomain_ascii, ip_node_force,
// ip_node_pforce, and the peak-rate tracking of the blast export. The end
// of the binning pass calls it once per step. released_force, when given,
// gets the force released at each node added (3 doubles per node).
void particle_nodal_loads(double* released_force = nullptr);

// The release of one share of a step's face impulses beside the whole
// (the map from face impulses to released forces is linear, so the shares
// add up to the whole): face_imp holds the share's impulses (6 per face,
// one slice; used up as the model's are), node_impulse the share of the
// stored nodal impulse (3 singles per node, carried from step to step);
// the force the share releases is added to released_force (3 per node).
// The model's nodal forces and records are left alone.
void particle_nodal_share(double* face_imp, float* node_impulse, double* released_force);

// The segments of the release, created once at set-up: ip_pdomain_face_imp
// (6 per face and slice), ip_pdomain_impulse (3 per node and slice) and
// ip_node_pforce when the model has none yet.
void create_nodal_load_segments();
