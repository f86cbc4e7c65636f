// The GPU entry family.
#include "gpu/gpu_solver.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gpu/kestova_solver.h"
#include "gpu/thread_worker.h"
#include "gpu/tracked_memory.h"

// Forwards the host's calls to the one GpuSolver in gpu_solver_instance, packing arguments into
// the records of job_records.h where an operation takes one. The solver is created first, then its
// components, then set-up runs, then the jobs of each step, and the destroy entry clears the
// shared pointer. This macro ends the calling function while that pointer is null, so it fits only
// functions returning void; it leaves the local `solver` in scope for the lines after it. Fetches
// also test gpu_fetches_off before the lookup.
#define KESTOVA_SOLVER_OR_RETURN \
  GpuSolver* solver = gpu_solver_instance; \
  if (solver == nullptr) return

void gpu_solver_create(int32_t node_count, const char* version, const char* output_folder, int32_t gpu_count,
                       int32_t requested_device, int32_t priority, const int32_t* device_table, int32_t options,
                       int32_t setting, int32_t log_switch) {
  // Both texts must be non-null, as strlen walks them to their terminating zero.
  const std::string version_text(version, std::strlen(version));
  const std::string folder(output_folder, std::strlen(output_folder));
  // The constructor's order differs from the entry's: device_table comes before requested_device
  // and the texts go last. Neighbouring int32_t arguments swapped here would still compile.
  gpu_solver_instance = new GpuSolver(node_count, gpu_count, device_table, requested_device, priority, options,
                                      setting, log_switch, version_text, folder);
  // atexit adds one call per registration, and a solver may be created again after a destroy. The
  // static flag outlives each solver, so the flush is registered once per process.
  static bool hook_registered = false;
  if (!hook_registered) {
    std::atexit(gpu_solver_flush_log_at_exit);
    hook_registered = true;
  }
}

// Reached on a device worker's thread (a run-time failure reported by a
// job), the shut-down would wait for that very worker: the worker records
// the stop and parks instead, and the main thread ends the run. Once a
// worker stopped, the devices are not waited for any more.
void gpu_solver_destroy() {
  if (on_device_worker()) stop_on_device_worker(1, false);
  // This return leaves gpu_solver_instance set, so gpu_solver_exists still reports true and the
  // flush at exit still reaches the log.
  if (gpu_workers_stopped) return;
  KESTOVA_SOLVER_OR_RETURN;
  // The shut-down runs while the pointer is still set. Clearing it last turns a second destroy,
  // later entries and the flush at exit into no-ops.
  solver->shutdown();
  delete solver;
  gpu_solver_instance = nullptr;
}

// As an exit handler this can run after gpu_solver_destroy, hence the null test. It flushes the
// log without deleting the solver.
void gpu_solver_flush_log_at_exit() {
  if (gpu_solver_instance != nullptr) gpu_solver_instance->flush_log();
}

bool gpu_solver_exists() { return gpu_solver_instance != nullptr; }

void gpu_create_element_processing(int32_t family, int32_t* node, double* dxi_dy, double* ini_fmat, double* uinv,
                                   double* inivol, double* umat, double* stress, double* strain, double* size_sf,
                                   double* esize, double* stiffness, double* history, float* damp_data,
                                   float* damp_stress, int32_t* lc_idat, double* lc_rdat, double* lc_val,
                                   int32_t* pid, int32_t* mat_history_size, int32_t* part_matid, int32_t* mat_type,
                                   double* part_rdata, int32_t* part_eosid, int32_t* lochis, double* ip_table,
                                   double* ip_weights, int32_t n_elem, int32_t history_length, int32_t stress_on_gpu,
                                   int32_t nodes_per_elem, int32_t ips_per_elem, int32_t n_nodes, int32_t n_curves,
                                   int32_t n_materials, int32_t stiffness_damping, int32_t defgrad_output) {
  KESTOVA_SOLVER_OR_RETURN;
  // Filled by position, so the order must follow the fields of ElemProcessInitParam, not the
  // parameters: ip_table and ip_weights are the last addresses passed in but the sixth and seventh
  // fields. Two double* entries swapped would compile unnoticed. The literal 0 is first_elem,
  // since the record covers the whole family and slices are cut from it later.
  const ElemProcessInitParam record{node,          dxi_dy,        ini_fmat,       uinv,       inivol,
                                    ip_table,      ip_weights,    umat,           stress,     strain,
                                    size_sf,       esize,         stiffness,      history,    damp_data,
                                    damp_stress,   lc_idat,       lc_rdat,        lc_val,     pid,
                                    mat_history_size, part_matid, mat_type,       part_rdata, part_eosid,
                                    lochis,        n_elem,        history_length, stress_on_gpu, nodes_per_elem,
                                    ips_per_elem,  n_nodes,       n_curves,       n_materials, 0,
                                    stiffness_damping, defgrad_output};
  solver->create_element_processing(family, record);
}

void gpu_create_conjugate_gradient(float* values, int32_t* row_starts, int32_t* columns, int32_t entry_count,
                                   int32_t equation_count) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->create_conjugate_gradient({values, row_starts, columns, entry_count, equation_count});
}

void gpu_create_contact(int32_t first, int32_t node_count, int32_t third, int32_t k, int32_t fifth, int32_t sixth,
                        int32_t* conn, int32_t* edge, int32_t* gpu_part, int32_t* face, int32_t* face_1,
                        int32_t* ptr_pene, float* parloc, double* xi) {
  KESTOVA_SOLVER_OR_RETURN;
  ContactInitParam record{};
  // ptr_pene is read here on the host, so entry k must be filled before this call; a later change
  // does not reach the record. The derived value takes slot 5 and pushes `sixth` to slot 6: with k
  // = 2 and ptr_pene[2] = 101, values[5] is 100.
  const int32_t values[7] = {first, node_count, third, k, fifth, ptr_pene[k] - 1, sixth};
  std::memcpy(record.values, values, sizeof values);
  void* const arrays[8] = {conn, edge, gpu_part, face, face_1, ptr_pene, parloc, xi};
  // Copies the eight addresses, not the data behind them.
  std::memcpy(record.arrays, arrays, sizeof arrays);
  solver->create_contact(record);
}

// The array references fix the lengths 3 and 9 at compile time, so the copies sized by the
// record's fields cannot read past the caller's arrays.
void gpu_create_particles(int32_t first, int32_t second, int32_t third, double fourth, void* const (&arrays)[3],
                          int32_t count, void* const (&more_arrays)[9]) {
  KESTOVA_SOLVER_OR_RETURN;
  ParticlesInitParam record{};
  record.values[0] = first;
  record.values[1] = second;
  record.values[2] = third;
  record.value = static_cast<float>(fourth);
  std::memcpy(record.arrays_a, arrays, sizeof record.arrays_a);
  record.count = count;
  std::memcpy(record.arrays_b, more_arrays, sizeof record.arrays_b);
  solver->create_particles(record);
}

void gpu_solver_setup() {
  KESTOVA_SOLVER_OR_RETURN;
  solver->setup();
}

void gpu_element_kinematics(int32_t family, int32_t* fail, double* coords, double* elem_size, double* jacobian_inv,
                            double* volume, double* strain_inc, double* history) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->element_kinematics(family, {fail, coords, elem_size, jacobian_inv, volume, strain_inc, history});
}

void gpu_element_stress(int32_t family, int32_t* fail, double* stress, double* rotation, double* stiffness,
                        double* mat_parm, double* eos_parm, float* damage, int32_t thermal, int32_t damage_output,
                        double time_step, double sim_time, const int32_t* eos_types, double* notice) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->element_stress(family, {fail, stress, rotation, stiffness, mat_parm, eos_parm, damage, thermal,
                                  damage_output, time_step, sim_time, eos_types, notice});
}

void gpu_element_forces(int32_t family, double* stress, double* strain, double* defgrad, double* rotation,
                        double* history, double sim_time, double time_step, const DeviceBulkViscosity& bulk) {
  KESTOVA_SOLVER_OR_RETURN;
  // The record takes q before terms, the reverse of DeviceBulkViscosity. With the default argument
  // the terms are null and the job forms no bulk viscosity.
  solver->element_forces(family, {stress, strain, defgrad, rotation, history, sim_time, time_step, bulk.q,
                                  bulk.terms, bulk.work, bulk.send_q, bulk.after_start});
}

// After a fatal device error the last result output reads the host's data
// as it stands: the fetches do nothing (gpu_fetches_off).
void gpu_get_element_data(int32_t family, int32_t kind, int32_t element, double* buffer) {
  if (gpu_fetches_off) return;
  KESTOVA_SOLVER_OR_RETURN;
  solver->get_element_data(family, kind, element, buffer);
}

void gpu_get_element_array(int32_t family, int32_t kind, double* host_array) {
  if (gpu_fetches_off) return;
  KESTOVA_SOLVER_OR_RETURN;
  solver->get_element_array(family, kind, host_array);
}

void gpu_get_element_array_energy(int32_t family, int32_t kind, float* host_array) {
  if (gpu_fetches_off) return;
  KESTOVA_SOLVER_OR_RETURN;
  solver->get_element_array_energy(family, kind, host_array);
}

// Unlike the fetches, the set entries ignore gpu_fetches_off. The address is passed on unread,
// because the kind gpu_array_reference comes without a host array.
void gpu_set_element_array(int32_t family, int32_t kind, double* host_array) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->set_element_array(family, kind, host_array);
}

void gpu_set_element_values(int32_t family, int32_t kind, float* host_array) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->set_element_values(family, kind, host_array);
}

void gpu_send_nodal_vector(double* coords) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->send_nodal_vector(coords);
}

void gpu_clear_forces() {
  KESTOVA_SOLVER_OR_RETURN;
  solver->clear_forces();
}

// Without a solver neither output is written, so the caller must give damping_total a value
// beforehand.
void gpu_gather_forces(double* forces, double* damping_total) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->gather_forces(forces, damping_total);
}

void gpu_wait_and_add_forces(double* forces) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->wait_and_add_forces(forces);
}

void gpu_cg_solve(double* acc, double* force, int32_t* bc) {
  KESTOVA_SOLVER_OR_RETURN;
  // The record's fields are only named first, second and third, so position decides: the result
  // acc, then the load force, then the free flags.
  solver->cg_solve({acc, force, bc});
}

void gpu_cg_copy(float* values) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->cg_copy(values);
}

void gpu_particles_step(void* const (&arrays)[29], double previous_time_step, double time_step, double sim_time,
                        int32_t value, int32_t count, double* grain_step_limit) {
  KESTOVA_SOLVER_OR_RETURN;
  ParticlesPPCollisionParam record{};
  std::memcpy(record.arrays, arrays, sizeof record.arrays);
  record.previous_time_step = previous_time_step;
  record.time_step = time_step;
  record.sim_time = sim_time;
  record.value = value;
  record.count = count;
  // Null when the caller wants no bound. Without a solver the target is left untouched, so a
  // caller that reads it must preset it.
  record.grain_step_limit = grain_step_limit;
  solver->particles_step(record);
}

void gpu_contact_prepare(void* const (&arrays)[13], int32_t flag, void* array, double value, double time_step) {
  KESTOVA_SOLVER_OR_RETURN;
  ContactPreParam record{};
  std::memcpy(record.arrays, arrays, sizeof record.arrays);
  record.flag = flag;
  record.array = array;
  record.value = value;
  record.time_step = time_step;
  solver->contact_prepare(record);
}

void gpu_contact_search(void* const (&arrays)[14], double value, void* array_a, void* array_b, int32_t flag,
                        double time_step, double sim_time) {
  KESTOVA_SOLVER_OR_RETURN;
  ContactSearchParam record{};
  std::memcpy(record.arrays, arrays, sizeof record.arrays);
  // Only this value is narrowed to single precision. The times stay double: near a sim_time of
  // 1000 a float resolves only about 0.00006.
  record.value = static_cast<float>(value);
  record.arrays_b[0] = array_a;
  record.arrays_b[1] = array_b;
  record.flag = flag;
  record.time_step = time_step;
  record.sim_time = sim_time;
  solver->contact_search(record);
}

void gpu_contact_forces(int32_t* a, int32_t* b, int32_t* c, float* d) {
  KESTOVA_SOLVER_OR_RETURN;
  solver->contact_forces(a, b, c, d);
}

void gpu_contact_sync() {
  KESTOVA_SOLVER_OR_RETURN;
  solver->contact_sync();
}

void gpu_contact_forget_gaps() {
  KESTOVA_SOLVER_OR_RETURN;
  solver->contact_forget_gaps();
}

void gpu_memory_estimate(int32_t& megabytes) {
  // `megabytes` is also an input and must be set by the caller. The shift turns bytes into whole
  // MB, rounding down: 3670016 bytes (3.5 MB) add 3, so 10 becomes 13. Adding as unsigned keeps an
  // overflow defined.
  int32_t mb = static_cast<int32_t>(static_cast<uint32_t>(megabytes) +
                                    static_cast<uint32_t>(gpu_allocated_bytes.load() >> 20));
  // The macro is not used because the tracked allocations count even without a solver.
  GpuSolver* solver = gpu_solver_instance;
  if (solver != nullptr) {
    mb += static_cast<int32_t>(solver->memory_estimate_mb()) + static_cast<int32_t>(solver->process_memory_mb);
    // With a solver, 0, 1 or a negative sum is reported as 1, while 2 stays 2. Without one, a sum
    // of 0 stays 0.
    if (mb < 2) mb = 1;
  }
  megabytes = mb;
}
