// The GPU entry family: the one door from the host code to the device side.
// Each entry packs its arguments into a record and calls one operation of
// the single GpuSolver (gpu/kestova_solver.h). While no solver exists every
// entry but gpu_solver_create and gpu_memory_estimate returns at once,
// without reading its arguments: a host-only run calls them freely.
//
// Host arrays stay owned by the host: the device side keeps their addresses
// (the creation entries for the whole run, the per-step entries until their
// jobs ran) and reads or writes them from its worker threads.
//
// Element families are the host's family codes 1..9 (1 tetl, 2 hexl, 3 tetq,
// 4 hexq, 5 tetc, 6 hexc, 7 pril, 8 priq, 9 pric). Runs of addresses whose
// meaning belongs to the contact and particle components are passed as
// arrays of addresses, in their order.
#pragma once

#include <cstdint>

// ---- lifetime
// Creates the solver; `device_table` holds 50 ids (five groups of ten, -1
// for none); texts are zero-terminated. Registers the log flush at exit.
void gpu_solver_create(int32_t node_count, const char* version, const char* output_folder, int32_t gpu_count,
                       int32_t requested_device, int32_t priority, const int32_t* device_table, int32_t options,
                       int32_t setting, int32_t log_switch);
// Shuts the solver down (components, device memory) and deletes it; also
// called right before every fatal exit.
void gpu_solver_destroy();
void gpu_solver_flush_log_at_exit();
// True while a solver exists.
bool gpu_solver_exists();

// ---- component creation (the model hand-over), then set-up
void gpu_create_element_processing(int32_t family, int32_t* node, double* dxi_dy, double* ini_fmat, double* uinv,
                                   double* inivol, double* umat, double* stress, double* strain, double* size_sf,
                                   double* esize, double* stiffness, double* history, float* damp_data,
                                   float* damp_stress, int32_t* lc_idat, double* lc_rdat, double* lc_val,
                                   int32_t* pid, int32_t* mat_history_size, int32_t* part_matid, int32_t* mat_type,
                                   double* part_rdata, int32_t* part_eosid, int32_t* lochis, double* ip_table,
                                   double* ip_weights, int32_t n_elem, int32_t history_length, int32_t stress_on_gpu,
                                   int32_t nodes_per_elem, int32_t ips_per_elem, int32_t n_nodes, int32_t n_curves,
                                   int32_t n_materials, int32_t stiffness_damping, int32_t defgrad_output);
void gpu_create_conjugate_gradient(float* values, int32_t* row_starts, int32_t* columns, int32_t entry_count,
                                   int32_t equation_count);
void gpu_create_contact(int32_t first, int32_t node_count, int32_t third, int32_t k, int32_t fifth, int32_t sixth,
                        int32_t* conn, int32_t* edge, int32_t* gpu_part, int32_t* face, int32_t* face_1,
                        int32_t* ptr_pene, float* parloc, double* xi);
void gpu_create_particles(int32_t first, int32_t second, int32_t third, double fourth, void* const (&arrays)[3],
                          int32_t count, void* const (&more_arrays)[9]);
void gpu_solver_setup();

// ---- element jobs of one step
// gpu_element_stress: `notice`, one value a point of the family or null,
// receives each point's notice of its unit (StressParam::notice).
void gpu_element_kinematics(int32_t family, int32_t* fail, double* coords, double* elem_size, double* jacobian_inv,
                            double* volume, double* strain_inc, double* history);
void gpu_element_stress(int32_t family, int32_t* fail, double* stress, double* rotation, double* stiffness,
                        double* mat_parm, double* eos_parm, float* damage, int32_t thermal, int32_t damage_output,
                        double time_step, double sim_time,
                        const int32_t* eos_types = nullptr, double* notice = nullptr);
// The default bulk viscosity of the family's points, formed by the devices
// in the force job (the host's arrays of the whole family; null terms: the
// model carries none): `terms` three a element (density, wave speed,
// longest length; zeros where an element carries none), `q` one a point
// (this step's pressures back; the last ones sent first when `send_q`),
// `work` one a element (its work of the step back).
struct DeviceBulkViscosity {
  const double* terms = nullptr;
  double* q = nullptr;
  double* work = nullptr;
  int32_t send_q = 0;
  int32_t after_start = 0;
};
void gpu_element_forces(int32_t family, double* stress, double* strain, double* defgrad, double* rotation,
                        double* history, double sim_time, double time_step, const DeviceBulkViscosity& bulk = {});

// ---- element array transfers
void gpu_get_element_data(int32_t family, int32_t kind, int32_t element, double* buffer);
void gpu_get_element_array(int32_t family, int32_t kind, double* host_array);
void gpu_get_element_array_energy(int32_t family, int32_t kind, float* host_array);
void gpu_set_element_array(int32_t family, int32_t kind, double* host_array);
void gpu_set_element_values(int32_t family, int32_t kind, float* host_array);

// ---- nodal vectors and forces
void gpu_send_nodal_vector(double* coords);
void gpu_clear_forces();
void gpu_gather_forces(double* forces, double* damping_total);
void gpu_wait_and_add_forces(double* forces);

// ---- conjugate gradient, contact, particles
// The selective mass scaling solve: acc from force with the free flags bc.
void gpu_cg_solve(double* acc, double* force, int32_t* bc);
void gpu_cg_copy(float* values);
// grain_step_limit (out, may be null): the soil grains' step bound.
void gpu_particles_step(void* const (&arrays)[29], double previous_time_step, double time_step, double sim_time,
                        int32_t value, int32_t count, double* grain_step_limit = nullptr);
void gpu_contact_prepare(void* const (&arrays)[13], int32_t flag, void* array, double value, double time_step);
void gpu_contact_search(void* const (&arrays)[14], double value, void* array_a, void* array_b, int32_t flag,
                        double time_step, double sim_time);
void gpu_contact_forces(int32_t* a, int32_t* b, int32_t* c, float* d);
void gpu_contact_sync();
// The host renewed its contact search margin: the next search's slots take
// no gap the host kept from the searches before.
void gpu_contact_forget_gaps();

// Adds the device memory of the run in MB to `megabytes` (the tracked
// allocations; with a solver also its nodal vectors and context memory,
// and then at least 1).
void gpu_memory_estimate(int32_t& megabytes);
