// ElementProcessing: the element work of one family on one device (one
// contiguous slice of the family's elements). This is the stand-in of the
// component: it plans device memory for its slice, keeps the records its
// jobs receive, adds to its device's force vector a fixed pattern of its
// slice (every element adds its 1-based family number times c + 1 to
// component c of each of its nodes), leaves the host arrays as they are in
// the copy jobs and journals every call (component_journal.h).
#pragma once

#include <cstdint>
#include <string>

#include "gpu/device_plan.h"
#include "gpu/job_records.h"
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

  // Appends the rows of its three timing records to the GPU log.
  void print_timing() const;
  float timing_total() const;

  const ElemProcessInitParam& record() const { return record_; }
  int32_t family() const { return family_; }
  int32_t device() const { return plan_.device_id; }

  // The float sum of the slice's stiffness-damping work of the last force job.
  float damping_work = 0.0f;

  // The host array of the last set_array, as received.
  double* last_set_array = nullptr;
  // The records of the last jobs, as received.
  DefgradRuntimeParam last_kinematics{};
  StressParam last_stress{};
  InternalForcesParam last_forces{};

 private:
  int32_t family_;
  int32_t device_count_;
  ElemProcessInitParam record_;
  ElementSolverRecord solver_;
  std::string log_path_;
  DevicePlan plan_{};
  void* device_block_ = nullptr;
  TimingRecord strains_timing_, stress_timing_, forces_timing_;
};
