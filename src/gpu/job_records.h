// The records with which the entries hand work to the GPU solver: the
// creation record of an element family, the per-step records of the three
// element jobs, and the records of the conjugate-gradient, contact and
// particle components. Address fields hold host arrays that stay owned by
// the host; the solver keeps the addresses.
#pragma once

#include <cstdint>

// Creation record of one element family (fields in the order the entry
// fills them). A device's copy is cut out of it by slice_element_params.
struct ElemProcessInitParam {
  int32_t* node;              // nodes_per_elem node numbers per element
  double* dxi_dy;             // 12 (tetrahedra, quadratic/cubic prisms) or 9 per point
  double* ini_fmat;           // 9 per point
  double* uinv;               // 6 per point (null: the devices form it from umat)
  double* inivol;             // 1 per point
  double* ip_table;           // the family's reference table, read whole
  double* ip_weights;         // ips_per_elem weights, read whole
  double* umat;               // 6 per point
  double* stress;             // 6 per point
  double* strain;             // 6 per point
  double* size_sf;            // size_sf_width per element
  double* esize;              // 1 per element
  double* stiffness;          // 6 per element
  double* history;            // history blocks, located through lochis
  float* damp_data;           // 2 per element
  float* damp_stress;         // 6 per point
  int32_t* lc_idat;           // curve headers
  double* lc_rdat;
  double* lc_val;
  int32_t* pid;               // part of each element (1-based)
  int32_t* mat_history_size;  // history values per point, by material type - 1
  int32_t* part_matid;
  int32_t* mat_type;
  double* part_rdata;
  int32_t* part_eosid;
  int32_t* lochis;            // 1-based start of each element's history
  int32_t n_elem;
  int32_t history_length;
  int32_t stress_on_gpu;
  int32_t nodes_per_elem;
  int32_t ips_per_elem;
  int32_t n_nodes;
  int32_t n_curves;
  int32_t n_materials;
  int32_t first_elem;         // first element of a device's slice (0 as created)
  int32_t stiffness_damping;
  int32_t defgrad_output;
};

// Kinematics job of one family.
struct DefgradRuntimeParam {
  int32_t* fail;          // 1 per element
  double* coords;         // nodal coordinates, not moved per device
  double* elem_size;      // 1 per element
  double* jacobian_inv;   // w per point
  double* volume;         // 1 per point
  double* strain_inc;     // 6 per point
  double* history;        // not moved
};

// Stress job of one family.
struct StressParam {
  int32_t* fail;       // 1 per element
  double* stress;      // 6 per point
  double* rotation;    // 9 per point
  double* stiffness;   // 6 per element
  double* mat_parm;    // not moved
  double* eos_parm;    // not moved
  float* damage;       // 1 per point
  int32_t thermal;
  int32_t damage_output;
  double time_step;
  double sim_time;
  // The equation-of-state type of each equation of state (eos_id - 1), not
  // moved; null while the run has none.
  const int32_t* eos_types = nullptr;
  // 1 per point: each point's notice of its unit (the residual of an
  // unconverged sheet-forming return, 0 none); null: the caller takes none.
  double* notice = nullptr;
};

// Internal force job of one family.
struct InternalForcesParam {
  double* stress;    // 6 per point
  double* strain;    // 6 per point
  double* defgrad;   // 9 per point
  double* rotation;  // 9 per point
  double* history;   // not moved
  double sim_time;
  double time_step;
  // The default bulk viscosity: with `bulk_terms` (three a element: density,
  // wave speed, longest length; null: the model carries none) the job forms
  // q of every point, returns it into `bulk_q` (one a point) and each
  // element's work of the step into `bulk_work`; with `bulk_q_send` it first
  // takes the points' last pressures from `bulk_q` (a run handed over or
  // continued from a dump). The force kernels take q off the mean stress.
  double* bulk_q = nullptr;
  const double* bulk_terms = nullptr;
  double* bulk_work = nullptr;
  int32_t bulk_q_send = 0;
  int32_t bulk_after_start = 0;
};

// Conjugate-gradient creation: the selective mass matrix in compressed rows.
struct ConjugateInitParam {
  float* values;
  int32_t* row_starts;
  int32_t* columns;
  int32_t entry_count;
  int32_t equation_count;  // three per node
};

// Conjugate-gradient solve: the three host vectors in the entry's order.
struct ConjugateRuntimeParam {
  double* first;
  double* second;
  int32_t* third;
};

// Contact creation: seven values, then eight host arrays.
struct ContactInitParam {
  int32_t values[7];
  void* arrays[8];
};

// Particle creation: three values, a float, three arrays, a value, nine arrays.
struct ParticlesInitParam {
  int32_t values[3];
  float value;
  void* arrays_a[3];
  int32_t count;
  void* arrays_b[9];
};

// Contact preparation.
struct ContactPreParam {
  void* arrays[13];
  int32_t flag;
  void* array;
  double value;
  double time_step;
};

// Contact search.
struct ContactSearchParam {
  void* arrays[14];
  float value;
  void* arrays_b[2];
  int32_t flag;
  double time_step;
  double sim_time;
};

// One particle step. grain_step_limit (out, may be null): the soil
// grains' bound on the next time step from their contacts in this step
// (1e20 without grains in contact).
struct ParticlesPPCollisionParam {
  void* arrays[29];
  double previous_time_step;
  double time_step;
  double sim_time;
  int32_t value;
  int32_t count;
  double* grain_step_limit;
};

// Width of the reference-gradient rows of a family: 12 values a point for
// the families with four natural coordinates, 9 for the others.
inline constexpr int32_t dxi_width(int32_t family) {
  return (family == 2 || family == 4 || family == 6 || family == 7) ? 9 : 12;
}
// Values of size_sf per element: 2 for tetrahedra, 4 hexahedra, 3 prisms.
inline constexpr int32_t size_sf_width(int32_t family) {
  return (family == 1 || family == 3 || family == 5) ? 2 : (family >= 7 ? 3 : 4);
}
