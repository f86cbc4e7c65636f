// The stress job of one device slice: the point energies with the stress
// before the update, the equation-of-state pressure work, the material
// unit of every group (erosion pre-checks, the unit's driver, the
// equation-of-state pressure after it), the group's results back to the
// host, the energies with the updated stress and the snapshot of the
// stresses that the force job reads. Groups run one after the other
// (a group's unit starts when the one before has finished on the device);
// with two or more, copies and temperature staging overlap the next unit on
// four streams.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/job_records.h"
#include "gpu/material_units.h"
#include "platform/device_api.h"

// The arrays of a slice that the stress job reads and writes. Device
// arrays hold the slice's points (or elements) in element order; a null
// array is one the slice does not hold.
struct StressJobArrays {
  int32_t family = 0;            // element family code 1..9
  uint32_t ips_per_element = 0;
  uint64_t element_count = 0;
  uint64_t ip_count = 0;         // also the stride of the plane arrays

  // Device, per element.
  int32_t* elem_fail = nullptr;        // the host's erosion codes
  const int32_t* elem_rigid = nullptr; // 1 for material type 4
  double* elem_size = nullptr;
  double* elem_stiffness = nullptr;    // 6 per element
  float* elem_value = nullptr;         // regularization factors
  // Device, per point.
  int32_t* ip_fail = nullptr;
  double* strain = nullptr;            // 6, engineering shears
  double* strain_inc = nullptr;        // 6, engineering shears
  double* stress = nullptr;            // 6
  double* stress_copy = nullptr;       // 6: the snapshot the force job copies to the host
  double* volume0 = nullptr;
  double* volume = nullptr;
  double* history = nullptr;           // the slice's history, the host's layout
  double* eos_data = nullptr;          // 3 planes: pressure, energy, third value
  double* defgrad = nullptr;           // 9 planes
  double* rotation = nullptr;          // 9
  double* stretch = nullptr;           // 6
  double* ip_work = nullptr;           // work planes: 0 ...
  double* ip_shear = nullptr;          // ... stiffness slot 0
  double* ip_bulk = nullptr;           // ... slot 1
  double* ip_work_c = nullptr;         // ... slot 2
  double* ip_work_d = nullptr;         // ... slot 3
  double* temperature = nullptr;
  float* ip_damage = nullptr;
  float* ip_plastic_strain = nullptr;
  float* ip_energy = nullptr;          // the point internal energies
  const int32_t* curve_head = nullptr; // 10 per curve
  const double* curve_points = nullptr;

  // Host.
  double* host_history = nullptr;      // the slice's first history value in the host array
  double* staging = nullptr;           // ip_count doubles, page-locked: temperatures in transit
  const int32_t* eos_types = nullptr;  // equation-of-state type by eos_id - 1

  // The groups and the flags of the grouping.
  const MaterialGroup* groups = nullptr;
  int32_t group_count = 0;
  bool has_eos = false;
  bool all_rigid = true;
  bool temperature_transfer = true;    // the object's temperature transfer flag
  uint8_t option_flag = 0;
  bool eos_energy_work = true;         // the host's run-wide switch of the pressure work
};

// What lasts from step to step: four blocking streams, two events a
// group, the energy half-step flag and the page-locked damage array.
struct StressJobState {
  cudaStream_t streams[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<cudaEvent_t> group_done;
  std::vector<cudaEvent_t> group_copied;
  bool energy_started = false;
  float* registered_damage = nullptr;
};

// Creates the streams and events on the current device; energy_started
// starts as stress_on_gpu (the first step's energies then take both
// halves).
void create_stress_job_state(StressJobState& state, int32_t group_count, bool stress_on_gpu);
void destroy_stress_job_state(StressJobState& state);

// The two records a unit's driver receives for group g.
MaterialGroupArrays material_group_arrays(const StressJobArrays& a, const StressParam& record, const MaterialGroup& g);
MaterialGroupValues material_group_values(const StressJobArrays& a, const StressParam& record, const MaterialGroup& g);

// The material work of group g on stream s: the unit's driver of its
// material type, then, for a unit that takes one and a part with an
// equation of state (of type eos_type), the pressure update that replaces
// the unit's mean stress (planes gv.slice_ip_count apart). Nothing for a
// type without a row. Returns the driver's status.
cudaError_t run_group_material(const MaterialGroup& g, const MaterialGroupArrays& ga,
                               const MaterialGroupValues& gv, int32_t eos_type, cudaStream_t s);

// Runs the job; returns cudaSuccess (every call and launch is checked and
// stops the run on an error). Nothing runs for an all-rigid or empty slice.
// A group whose material type has no row launches nothing: such a slice
// belongs to the host (slice_stresses_on_device).
// record: host arrays advanced to the slice (fail per element, stiffness 6
// per element, damage per point), the material and equation-of-state
// tables (100 and 50 values a row) and the step's flags and times.
cudaError_t run_stress_job(const StressJobArrays& arrays, const StressParam& record, StressJobState& state);

// The element-array upload of temperatures: for every group whose traits
// keep a temperature, the points' temperatures from the host history (its
// temperature slot) into the device temperatures and the group's device
// history, through the staging buffer; waits for the device. Other groups
// are left alone.
cudaError_t set_group_temperatures(const StressJobArrays& arrays);
