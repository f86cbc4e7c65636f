// GpuSolver: the one object of the device side. It holds the run's GPU
// options, the GPU log, the planned devices, one ThreadWorker per device in
// use (and one for the contact component), the nodal vectors of every
// device and the component objects: one ElementProcessing per element
// family and device, one ConjugateGradient, one Contact, one Particles.
// The host reaches it only through the entries (gpu_solver.h).
//
// Families are kept in the GPU family order tetl, hexl, pril, tetq, hexq,
// priq, tetc, hexc, pric (family_order); the entries name them by the
// host's family codes 1..9.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "gpu/thread_worker.h"
#include "state/timers.h"

class ElementProcessing;
class ConjugateGradient;
class Contact;
class Particles;

// Family codes in the GPU family order.
inline constexpr int32_t family_order[9] = {1, 2, 7, 3, 4, 8, 5, 6, 9};
// Position of a family code (1..9) in family_order; -1 outside.
int32_t family_slot(int32_t family);

// Set by option bit 2: components synchronise and check after each launch.
inline bool gpu_sync_checks = false;

// Option bits of the *DEBUG value that the solver itself reads.
inline constexpr int32_t option_sync_checks = 2;
inline constexpr int32_t option_same_device = 0x400;
inline constexpr int32_t option_contact_ascii = 4;

// Cuts a family's record to elements [first, first + count).
ElemProcessInitParam slice_element_params(const ElemProcessInitParam& record, int32_t family, int32_t first,
                                          int32_t count);

class GpuSolver {
 public:
  GpuSolver(int32_t node_count, int32_t gpu_count, const int32_t* device_table, int32_t requested_device,
            int32_t priority, int32_t options, int32_t setting, int32_t log_switch, const std::string& version_text,
            const std::string& output_folder);
  ~GpuSolver();
  GpuSolver(const GpuSolver&) = delete;
  GpuSolver& operator=(const GpuSolver&) = delete;

  // ---- lifetime and components
  void create_element_processing(int32_t family, const ElemProcessInitParam& record);
  void create_conjugate_gradient(const ConjugateInitParam& record);
  void create_particles(const ParticlesInitParam& record);
  void create_contact(const ContactInitParam& record);
  void flush_log();
  void shutdown();
  std::vector<ElementProcessing*> element_processors(int32_t family) const;
  int32_t find_device_plan(int32_t device_id) const;
  void init_device_context(int32_t worker_index);

  // ---- selection and set-up
  void select_devices(int32_t requested, int32_t sort_priority);
  void setup();
  uint64_t memory_estimate_mb() const;
  void init_element_processing(int32_t family, const std::vector<float>& shares, const ElemProcessInitParam& record,
                               std::vector<ElementProcessing*>& objects);
  void allocate_nodal_vectors();
  void zero_device_coords();

  // ---- per-step operations
  void element_kinematics(int32_t family, const DefgradRuntimeParam& record);
  void element_stress(int32_t family, const StressParam& record);
  void element_forces(int32_t family, const InternalForcesParam& record);
  void get_element_data(int32_t family, int32_t kind, int32_t element, double* buffer);
  void get_element_array(int32_t family, int32_t kind, double* host_array);
  void get_element_array_energy(int32_t family, int32_t kind, float* host_array);
  void set_element_array(int32_t family, int32_t kind, double* host_array);
  void set_element_values(int32_t family, int32_t kind, float* host_array);
  void send_nodal_vector(double* coords);
  void clear_forces();
  void gather_forces(double* forces, double* damping_total);
  void wait_and_add_forces(double* forces);
  void cg_solve(const ConjugateRuntimeParam& record);
  void cg_copy(float* values);
  void particles_step(const ParticlesPPCollisionParam& record);
  void contact_prepare(const ContactPreParam& record);
  void contact_search(const ContactSearchParam& record);
  void contact_forces(int32_t* a, int32_t* b, int32_t* c, float* d);
  void contact_sync();
  void contact_forget_gaps();
  float print_timing();

  // ---- state (read by tests and the hand-over)
  int64_t capable_device_count = 0;
  int64_t gpu_count = 0;
  int64_t element_gpu_count = 0;
  uint32_t component_count = 0;
  int32_t dof_count = 0;
  int64_t process_memory_mb = 0;
  int32_t requested_device = -1;
  int32_t priority = 0;
  int32_t device_table[5][10] = {};
  int32_t options = 0;
  int32_t setting = 0;
  bool log_enabled = false;
  bool peer_enabled = false;
  std::string version_text;
  std::string output_folder;
  std::string log_path;
  std::vector<void*> pinned_forces;
  std::vector<DevicePlan> device_plans;
  std::vector<int32_t> selected_ids;
  std::vector<int32_t> boosted_ids;
  std::vector<double*> device_coords;
  std::vector<double*> device_forces;
  std::array<std::vector<ElementProcessing*>, 9> family_objects;
  std::array<ElementProcessing*, 9> family_prototypes{};
  ConjugateGradient* conjugate_gradient = nullptr;
  Particles* particles = nullptr;
  Contact* contact = nullptr;
  std::vector<ThreadWorker*> workers;
  ThreadWorker* conjugate_worker = nullptr;
  ThreadWorker* particles_worker = nullptr;
  ThreadWorker* contact_worker = nullptr;
  TimingRecord* getset_timing = nullptr;
  TimingRecord* forces_timing = nullptr;
  std::ostringstream log;
  // The console lines of the device selection when the log is off.
  std::string console_text;

 private:
  // Index in device_plans of the id in the first slot of a device group
  // (0-based group), or `fallback` when the slot is empty; an id that is
  // not among the devices in use stops the run.
  int64_t group_device_index(int32_t group, int64_t fallback, const char* component) const;
  int64_t place_component(int32_t group, uint64_t megabytes, int64_t count, bool skip_default,
                          const char* component) const;
  // Host force array of the last gather whose device copies the next wait
  // adds (null: none pending).
  double* pending_forces_ = nullptr;
  bool coords_registered_ = false;
  bool forces_registered_ = false;
};

// The one solver of the run; null while there is none.
inline GpuSolver* gpu_solver_instance = nullptr;
