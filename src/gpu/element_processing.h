// ElementProcessing: the element work of one family on one device (one
// contiguous slice of the family's elements) through every step: the
// kinematics (Jacobians, volumes, deformation gradient, polar
// decomposition, strain increments), the stress update of the slice's
// material groups, the internal forces added node by node into the
// device's force vector, and the copies of the element arrays between host
// and device. The solver drives it only through jobs queued on the device's
// worker; every job ends with the device's work done.
//
// Layouts on the device: per-point symmetric tensors six values (11, 22,
// 33, 12, 23, 13; engineering shears in strain-like arrays), 3 x 3
// matrices nine values in column order, the points of an element
// consecutive; the deformation gradients, Jacobians and their inverses
// component-major (component c of point p at c x point count + p).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/cached_allocator.h"
#include "gpu/device_plan.h"
#include "gpu/job_records.h"
#include "gpu/material_units.h"
#include "gpu/stress_job.h"
#include "platform/device_api.h"
#include "state/timers.h"

// What the solver hands every element object.
struct ElementSolverRecord {
  double* coords = nullptr;   // the device's nodal coordinates
  double* forces = nullptr;   // the device's nodal forces
  TimingRecord* getset_timing = nullptr;
  int32_t options = 0;
  int32_t setting = 0;
};

// The codes of the element arrays in the host transfers.
enum ElementArrayKind : int32_t {
  kind_rotation = 1,
  kind_defgrad = 2,
  kind_defgrad0 = 3,
  kind_stretch = 4,
  kind_stretch_inv = 5,
  kind_stress = 6,
  kind_strain = 7,
  kind_strain_inc = 8,
  kind_history = 9,
  kind_elem_energy = 10,
  kind_plastic_strain = 11,
  kind_damage = 12,
  kind_ip_energy = 13,
  kind_temperature = 14,
  // The equation-of-state values (pressure, energy, third value), three a
  // point on the host, three planes on the device.
  kind_eos_values = 15,
  // Set only: the reference state read again from the set-up record's
  // arrays (reference gradients, initial deformation gradients, initial
  // volumes), after the host reset it.
  kind_reference = 16,
  // The current gradients (the host's width a point) and the current point
  // volumes of the step's kinematics: a host routine that re-forms an
  // element's geometry within the step (the trim) reads and sets them
  // before the force job.
  kind_current_gradients = 17,
  kind_current_volumes = 18,
};
inline constexpr int32_t element_array_kind_count = 16;

// One run of consecutive elements of the slice that share a part: the unit
// of the material update (the device stress update works group by group).
struct ElementGroup {
  int32_t first_element = 0;   // within the slice
  int32_t element_count = 0;
  int32_t part = 0;            // 1-based
  int32_t material = 0;        // 1-based material number
  int32_t material_type = 0;
  int32_t eos_id = 0;
  int64_t history_offset = 0;  // from the slice's first history value
  int32_t history_size = 0;    // values a point
};

// Every device array of a slice (null where the slice has none). The
// stress update reads and writes the per-point state through these, and
// the counts beside them; the scratch block's work vectors are named at
// their offsets.
struct ElementDeviceArrays {
  // Counts.
  uint64_t element_count = 0, ip_count = 0, slot_count = 0, node_count = 0, history_length = 0;
  uint32_t ips_per_element = 0, nodes_per_element = 0, jacobian_width = 0;
  // Element state.
  int32_t* elem_nodes = nullptr;     // 1-based node numbers
  int32_t* elem_fail = nullptr;      // failure flag (the host's erosion code), uploaded every step
  int32_t* elem_rigid = nullptr;     // 1 for material type 4
  float* elem_energy = nullptr;      // element energy sums (read and zeroed by the host)
  double* elem_size = nullptr;       // hexc; the others' from the host (stress update on the device)
  double* elem_size_data = nullptr;  // hexc, 4 a element
  double* elem_stiffness = nullptr;  // 6 a element (stress update on the device)
  float* elem_value = nullptr;       // regularization factor (stress update on the device)
  // Point state.
  float* ip_energy = nullptr;        // internal energy a point
  double* shape_table = nullptr;     // the family's shape derivatives at the points
  double* ip_volume = nullptr;
  double* ip_volume0 = nullptr;
  double* stretch = nullptr;         // U
  double* stretch_inv = nullptr;     // U^-1
  double* stretch_inv_old = nullptr;
  double* stretch_new = nullptr;
  double* strain_inc = nullptr;
  double* strain = nullptr;
  double* stress = nullptr;
  double* rotation = nullptr;        // R, 9 a point
  double* defgrad = nullptr;         // F, component-major
  double* defgrad0 = nullptr;        // initial F, component-major
  double* defgrad_out = nullptr;     // F point after point (own block, or the scratch's start)
  double* jacobian0_inv = nullptr;   // reference gradients, component-major
  double* jacobian_inv = nullptr;    // current gradients, component-major
  double* scratch = nullptr;         // 12 a point: Jacobian, transformed stress, stress copy, work vectors
  double* bulk_q = nullptr;          // default bulk viscosity a point, the last step's
  double* bulk_terms = nullptr;      // its terms, 3 a element (density, wave speed, longest length)
  double* bulk_work = nullptr;       // its work of the step, 1 a element
  // The stress update's own arrays (stress update on the device).
  int32_t* ip_fail = nullptr;
  float* ip_plastic_strain = nullptr;
  float* ip_damage = nullptr;
  double* ip_temperature = nullptr;
  double* history = nullptr;
  double* eos_data = nullptr;        // 3 planes of a value a point: pressure, energy, third value
  int32_t* curve_head = nullptr;
  double* curve_points = nullptr;
  // Stiffness damping.
  float* damping_elem = nullptr;     // 2 a element
  float* damping_ip = nullptr;       // 6 a point
  float* damping_work = nullptr;     // 1 a point
  // The force slots sorted by node.
  uint32_t *node_start = nullptr, *node_end = nullptr;
  uint32_t *slot_key = nullptr, *slot_index = nullptr, *slot_pos = nullptr;
  double* slot_force = nullptr;

  // Work vectors in the scratch block.
  double* jacobian() const { return scratch; }
  double* stress_work() const { return scratch; }
  double* stress_copy() const { return scratch == nullptr ? nullptr : scratch + 6 * ip_count; }
  double* ip_work() const { return scratch; }
  double* ip_shear() const { return scratch == nullptr ? nullptr : scratch + ip_count; }
  double* ip_bulk() const { return scratch == nullptr ? nullptr : scratch + 2 * ip_count; }
  double* ip_work_d() const { return scratch == nullptr ? nullptr : scratch + 3 * ip_count; }
  double* ip_work_c() const { return scratch == nullptr ? nullptr : scratch + 4 * ip_count; }
};

// One overlapped copy of the force job: a result array to the host.
struct OutputCopy {
  uint64_t count = 0;        // doubles
  const double* source = nullptr;
  double* destination = nullptr;
  int32_t kind = 0;          // marked as copied for the step
};

// The copies that fit, in table order, into the budget: a candidate whose
// time exceeds what is left is skipped and a later cheaper one may still
// fit.
std::vector<int32_t> select_output_copies(float budget_ms, const std::vector<float>& times_ms);

class ElementProcessing {
 public:
  ElementProcessing(int32_t family, int32_t device_count, const ElemProcessInitParam& record,
                    const ElementSolverRecord& solver, const std::string& log_path);
  ~ElementProcessing();
  ElementProcessing(const ElementProcessing&) = delete;
  ElementProcessing& operator=(const ElementProcessing&) = delete;

  // Plans (counting mode) or allocates the device arrays of the slice.
  void allocate(bool counting);

  cudaError_t set_plan(DevicePlan plan);
  cudaError_t build_material_groups(ElemProcessInitParam slice);
  cudaError_t allocate_job();
  cudaError_t upload_model();
  cudaError_t release_job();

  cudaError_t kinematics_job(DefgradRuntimeParam record);
  cudaError_t stress_job(StressParam record);
  cudaError_t forces_job(InternalForcesParam record);

  cudaError_t get_element_values(int32_t kind, int32_t local_element, double* buffer);
  cudaError_t get_array(int32_t kind, double* host_array);
  cudaError_t get_array_energy(int32_t kind, float* host_array);
  cudaError_t set_array(int32_t kind, double* host_array);
  cudaError_t set_array_float(int32_t kind, float* host_array);
  // Writes the temperatures of the thermal groups from the family history
  // array into the device history.
  cudaError_t set_temperatures(const double* family_history);

  // Appends the rows of its timing records to the GPU log.
  void print_timing() const;
  float timing_total() const;

  const ElemProcessInitParam& record() const { return record_; }
  int32_t family() const { return family_; }
  int32_t device() const { return plan_.device_id; }
  const ElementDeviceArrays& arrays() const { return d_; }
  const std::vector<ElementGroup>& groups() const { return groups_; }
  // The material groups of the stress update on the device (runs of one
  // material and erosion limits) and the flags of that grouping.
  const MaterialGrouping& material_grouping() const { return grouping_; }
  bool all_rigid() const { return all_rigid_; }
  bool defgrad0_active() const { return defgrad0_active_; }
  bool copied(int32_t kind) const { return kind >= 0 && kind < element_array_kind_count && copied_[kind] != 0; }
  const std::vector<OutputCopy>& output_copies() const { return output_copies_; }
  // Device bytes the slice allocated (0 before allocate_job).
  uint64_t allocated_bytes() const { return allocated_bytes_; }
  // The page-locked staging buffer (at least 9 doubles a point of the
  // slice), free between jobs: the temperatures of the stress update pass
  // through it.
  double* staging() const { return h_staging_; }
  // The slice's first history value in the family history array.
  int64_t history_base() const { return history_base_; }

  // The float sum of the slice's stiffness-damping work of the last force job.
  float damping_work = 0.0f;
  // Kernel launches of the per-step jobs so far (every family kernel counts one).
  int64_t step_launches = 0;

  // The host array of the last set_array, as received.
  double* last_set_array = nullptr;
  // The records of the last jobs, as received.
  DefgradRuntimeParam last_kinematics{};
  StressParam last_stress{};
  InternalForcesParam last_forces{};

 private:
  template <typename T>
  T* device_array(uint64_t count, bool counting);
  void create_streams();
  void check_initial_defgrad();
  void upload_stretch(const double* host_stretch);
  void upload_reference();
  void send_element_sizes(const DefgradRuntimeParam& record);
  void compute_defgrad(const DefgradRuntimeParam& record);
  void compute_strains(const DefgradRuntimeParam& record);
  void default_bulk_viscosity(const InternalForcesParam& record);
  void compute_internal_forces(const InternalForcesParam& record);
  void tune_output_copies(const InternalForcesParam& record, float force_ms);
  void issue_output_copies();
  void register_host(void* pointer, uint64_t count, int32_t size);
  double* slice_ip_host(double* host, int32_t width) const;
  void sync_check(cudaStream_t stream, int32_t line) const;
  StressJobArrays stress_job_arrays(double* slice_history) const;

  int32_t family_;
  int32_t device_count_;
  ElemProcessInitParam record_;
  ElementSolverRecord solver_;
  std::string log_path_;
  DevicePlan plan_{};
  ElementDeviceArrays d_;
  std::vector<ElementGroup> groups_;
  std::vector<int32_t> rigid_flags_;
  MaterialGrouping grouping_;
  StressJobState stress_state_;
  bool stress_state_created_ = false;
  std::vector<void*> device_blocks_;
  uint64_t allocated_bytes_ = 0;
  // The slice's first history value in the family history array.
  int64_t history_base_ = 0;
  std::array<cudaStream_t, 4> streams_{};
  cudaEvent_t fail_uploaded_ = nullptr;
  bool streams_created_ = false;
  // Pinned staging of the transposes and the one-element float copies.
  double* h_staging_ = nullptr;
  float* h_elem_floats_ = nullptr;
  uint64_t staging_count_ = 0;
  bool all_rigid_ = true;
  bool defgrad0_active_ = true;
  bool has_eos_ = false;
  bool tuning_pending_ = true;
  bool defgrad_out_current_ = false;
  bool host_arrays_registered_ = false;
  bool first_kinematics_ = true;
  int32_t option_flag_ = 0;
  std::array<int32_t, element_array_kind_count> copied_{};
  std::vector<OutputCopy> output_copies_;
  CachedAllocator allocator_;
  TimingRecord strains_timing_, stress_timing_, forces_timing_;
};
