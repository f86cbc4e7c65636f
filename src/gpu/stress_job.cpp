// The stress job of a device slice (stress_job.h).
#include "gpu/stress_job.h"

#include <cmath>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/material_eos.h"
#include "gpu/kernels/material_global.h"
#include "gpu/kernels/point_state_kernels.h"
#include "gpu/kestova_solver.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace {

// Values in one row of the material table; material_group_arrays multiplies it by the material
// index to find a group's row.
constexpr int32_t material_row_width = 100;

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the failing
// call.
#define CHECK(call) check_cuda((call), __FILE__, __LINE__)

// Null stays null instead of becoming a small non-null address, so the later tests for arrays the
// slice does not hold still work on the advanced pointers. The offset counts entries of T, not
// bytes.
template <typename T>
T* advanced(T* base, uint64_t entries) {
  return base != nullptr ? base + entries : nullptr;
}

// Index of the group's first point within the slice: with 8 points per element, a group starting
// at element 10 starts at point 80. The cast comes before the product so that it is formed in 64
// bits.
uint64_t first_point(const StressJobArrays& a, const MaterialGroup& g) {
  return static_cast<uint64_t>(g.first_element) * a.ips_per_element;
}
uint64_t point_count(const StressJobArrays& a, const MaterialGroup& g) {
  return static_cast<uint64_t>(g.element_count) * a.ips_per_element;
}

// The group moves its temperatures between the host history and the device.
bool takes_part(const StressJobArrays& a, const StressParam& record, const MaterialGroup& g) {
  // Asked anew at each stage of a group's transfer. Upload, copy back and stage_out must get the
  // same answer within a step, so none of these inputs may change while the job runs.
  return record.thermal != 0 && a.temperature_transfer && g.traits.has_temperature && a.staging != nullptr &&
         a.host_history != nullptr && a.temperature != nullptr;
}

// Host history <-> staging of a group's temperatures.
void stage_in(const StressJobArrays& a, const MaterialGroup& g) {
  // The host history is interleaved by point, while staging is dense and indexed by slice point.
  // With history_offset 200, temperature_slot 3 and history_size 5, the group's point 2 is read
  // from host_history[213] and goes to staging[first + 2]. Each group uses its own staging range,
  // so one group can be filled while another's copy is under way.
  const uint64_t first = first_point(a, g), n = point_count(a, g);
  const double* h = a.host_history + g.history_offset + g.traits.temperature_slot;
  for (uint64_t k = 0; k < n; ++k) a.staging[first + k] = h[k * g.history_size];
}
// The inverse of stage_in, writing the temperature slot and leaving the other history values
// alone. The group's device-to-host copy must have finished, because this reads staging on the
// host without waiting.
void stage_out(const StressJobArrays& a, const MaterialGroup& g) {
  const uint64_t first = first_point(a, g), n = point_count(a, g);
  double* h = a.host_history + g.history_offset + g.traits.temperature_slot;
  for (uint64_t k = 0; k < n; ++k) h[k * g.history_size] = a.staging[first + k];
}

// Queues the copy and returns, so both buffers must stay valid and the source unchanged until the
// stream is waited on. With gpu_sync_checks set the stream is drained at once, and a failing copy
// shows up here rather than at a later wait.
void copy_async(void* to, const void* from, size_t bytes, cudaMemcpyKind kind, cudaStream_t stream) {
  if (bytes == 0) return;
  CHECK(cudaMemcpyAsync(to, from, bytes, kind, stream));
  if (gpu_sync_checks) CHECK(cudaStreamSynchronize(stream));
}

// Staging must already hold the group's temperatures, since stage_in runs on the host and has no
// ordering with the stream.
void temperatures_to_device(const StressJobArrays& a, const MaterialGroup& g, cudaStream_t s) {
  const uint64_t first = first_point(a, g);
  copy_async(a.temperature + first, a.staging + first, point_count(a, g) * sizeof(double), cudaMemcpyHostToDevice, s);
}

// The half of the stress work of the given end of the step: the start's
// with the stress before the update, the end's with the stress after it.
void accumulate_energy(const StressJobArrays& a, StressJobState& state, StressWorkEnd end, cudaStream_t s) {
  // If the flag starts false, the first call, which is the start half of the first step, sets it
  // and books nothing; the end half of that step is the first one launched. The flag is set even
  // when the slice has no energy array.
  if (!state.energy_started) {
    state.energy_started = true;
    return;
  }
  if (a.ip_energy == nullptr) return;
  launch_compute_energy(a.elem_fail, a.elem_rigid, a.stress, a.strain_inc, a.volume, a.ip_energy,
                        a.ips_per_element, a.ip_count, end, s);
}

void update_eos(const StressJobArrays& a, bool store, cudaStream_t s) {
  // Called twice a step for the whole slice: with store set before the material units run, and
  // without it after them. A slice without ip_work never stores.
  if (!a.has_eos || a.eos_data == nullptr) return;
  launch_update_eos(a.strain_inc, a.ip_work, a.volume, a.eos_data, a.ip_count, a.eos_energy_work,
                    store && a.ip_work != nullptr, a.ip_count, s);
}

// The equation of state of the group's part replaces the unit's mean
// stress, as the host's pressure update does after the material model.
void group_pressure(const MaterialGroup& g, const MaterialGroupArrays& ga, const MaterialGroupValues& gv,
                    int32_t eos_type, cudaStream_t s) {
  // The parameter rows are read here on the host and packed into the block, so both pointers must
  // be host addresses and non-null; run_group_material tests eos_parm before it calls.
  const double* prm = ga.mat_parm;
  const double* eos = ga.eos_parm;
  EosBlock block;
  block.eos_type = eos_type;
  for (int k = 0; k < 3; ++k) block.eos[k] = eos[k];
  // The slot constants count from 1, hence the minus 1 into the zero-based row.
  block.density = prm[slot_density - 1];
  block.bulk_modulus = prm[slot_bulk_modulus - 1];
  block.shear_modulus = prm[slot_elastic_shear_modulus - 1];
  block.sim_time = gv.sim_time;
  block.time_step = gv.time_step;
  block.history_length = static_cast<int32_t>(g.history_size);
  const MaterialHistorySlots slots = material_history_slots(static_cast<uint64_t>(g.material_type));
  // A group without history gets -1, so that no slot of a zero-length history is named.
  block.damage_slot = g.history_size > 0 ? slots.damage : -1;
  // The host's rounding of the failure setting (half away from zero).
  block.failed_compression_only = std::lround(prm[slot_erosion_flag - 1]) <= 1 ? 1 : 0;
  // Two counts are passed: slice_ip_count is the distance between planes, ip_count the number of
  // points of this group.
  launch_eos_pressure(block, ga.elem_fail, ga.strain_inc, ga.stress, ga.volume, ga.volume0, ga.eos_data,
                      ga.history, ga.ip_bulk, ga.ip_work_c, ga.elem_stiffness, gv.slice_ip_count,
                      gv.ips_per_element, gv.ip_count, gv.family_code, s);
}

// The host's erosion checks of every group (types other than 4: strain,
// volumetric strain, increments above 1, codes 2, 3, 5 and 8), before the
// energies take the stress before the update: as on the host an element
// eroded in this step (and one failed before) has its stresses zeroed
// first and books no work in the step.
void erode_groups(const StressJobArrays& a, const StressParam& record, cudaStream_t s) {
  for (int32_t i = 0; i < a.group_count; ++i) {
    const MaterialGroup& g = a.groups[i];
    const MaterialUnitRow* row = material_unit_row(g.material_type);
    // Types without a driver are passed over here just as run_group_material passes over them;
    // rigid groups are skipped as well.
    if (row == nullptr || row->driver == nullptr || g.material_type == material_type_rigid) continue;
    const MaterialGroupArrays ga = material_group_arrays(a, record, g);
    launch_strain_erosion(ga.elem_fail, ga.strain, ga.strain_inc, g.erosion_strain_limit, g.erosion_volume_limit,
                          true, a.ips_per_element, static_cast<uint64_t>(g.element_count), s, ga.stress);
  }
}

void compute_materials(const StressJobArrays& a, const StressParam& record, const MaterialGroup& g,
                       cudaStream_t s) {
  // eos_id counts from 1 and 0 means no equation of state, so id 3 reads eos_types[2]. Without a
  // table or an id the type is 0.
  const int32_t eos_type = a.eos_types != nullptr && g.eos_id > 0 ? a.eos_types[g.eos_id - 1] : 0;
  run_group_material(g, material_group_arrays(a, record, g), material_group_values(a, record, g), eos_type, s);
}

// The group's device-to-host copies, every group's failure flags among
// them (an erosion code left on the device would be overwritten by the
// next upload and the element revive unreported).
void copy_group_results(const StressJobArrays& a, const StressParam& record, StressJobState& state,
                        const MaterialGroup& g, cudaStream_t s) {
  const uint64_t e0 = g.first_element, ne = static_cast<uint64_t>(g.element_count);
  const uint64_t first = first_point(a, g), n = point_count(a, g);
  // Stiffness holds 6 values an element, so both offset and length scale by 6: elements 10 to 14
  // are values 60 to 89.
  if (g.traits.writes_stiffness && record.stiffness != nullptr && a.elem_stiffness != nullptr)
    copy_async(record.stiffness + 6 * e0, a.elem_stiffness + 6 * e0, 6 * ne * sizeof(double),
               cudaMemcpyDeviceToHost, s);
  if (record.fail != nullptr)
    copy_async(record.fail + e0, a.elem_fail + e0, ne * sizeof(int32_t), cudaMemcpyDeviceToHost, s);
  if (record.damage_output != 0 && record.damage != nullptr && a.ip_damage != nullptr) {
    // Page-locking is kept from step to step and redone when the host passes a different array,
    // the old one being released first. The whole slice is registered, not just this group's
    // range, so the following groups of the step find the pointer already registered.
    if (state.registered_damage != record.damage) {
      if (state.registered_damage != nullptr) CHECK(cudaHostUnregister(state.registered_damage));
      CHECK(cudaHostRegister(record.damage, a.ip_count * sizeof(float), cudaHostRegisterDefault));
      state.registered_damage = record.damage;
    }
    copy_async(record.damage + first, a.ip_damage + first, n * sizeof(float), cudaMemcpyDeviceToHost, s);
  }
  // The copy lands in staging, not in the host history; the caller runs stage_out once it has
  // waited for this copy.
  if (takes_part(a, record, g))
    copy_async(a.staging + first, a.temperature + first, n * sizeof(double), cudaMemcpyDeviceToHost, s);
}

void snapshot_stress(const StressJobArrays& a, cudaStream_t s) {
  if (a.stress_copy != nullptr)
    copy_async(a.stress_copy, a.stress, 6 * a.ip_count * sizeof(double), cudaMemcpyDeviceToDevice, s);
}

}  // namespace

// group_count must be at least that of the slices run with this state, because run_stress_job
// indexes the event vectors by group without a bounds check. A negative count is taken as 0.
void create_stress_job_state(StressJobState& state, int32_t group_count, bool stress_on_gpu) {
  for (cudaStream_t& s : state.streams) CHECK(cudaStreamCreate(&s));
  const size_t n = static_cast<size_t>(group_count > 0 ? group_count : 0);
  state.group_done.assign(n, nullptr);
  state.group_copied.assign(n, nullptr);
  for (size_t i = 0; i < n; ++i) {
    CHECK(cudaEventCreateWithFlags(&state.group_done[i], cudaEventDisableTiming));
    CHECK(cudaEventCreateWithFlags(&state.group_copied[i], cudaEventDisableTiming));
  }
  state.energy_started = stress_on_gpu;
}

// Return codes are not checked, so one failing release does not keep the others from being tried.
// Handles are cleared or nulled, and a second call finds nothing to release.
void destroy_stress_job_state(StressJobState& state) {
  for (cudaEvent_t e : state.group_done) cudaEventDestroy(e);
  for (cudaEvent_t e : state.group_copied) cudaEventDestroy(e);
  state.group_done.clear();
  state.group_copied.clear();
  for (cudaStream_t& s : state.streams) {
    if (s != nullptr) cudaStreamDestroy(s);
    s = nullptr;
  }
  if (state.registered_damage != nullptr) cudaHostUnregister(state.registered_damage);
  state.registered_damage = nullptr;
}

MaterialGroupArrays material_group_arrays(const StressJobArrays& a, const StressParam& record,
                                          const MaterialGroup& g) {
  // Offsets follow each array's layout. With 8 points an element and first_element 10, p is 80:
  // stress starts at 480, rotation at 720 and elem_stiffness at 60.
  const uint64_t e = g.first_element, p = first_point(a, g);
  MaterialGroupArrays r;
  r.mat_parm = advanced(static_cast<const double*>(record.mat_parm),
                        static_cast<uint64_t>(material_row_width) * static_cast<uint64_t>(g.material_index));
  // eos_offset is already in values, so unlike the material index it is not multiplied by a row
  // width.
  r.eos_parm = advanced(static_cast<const double*>(record.eos_parm), g.eos_offset);
  r.ip_fail = advanced(a.ip_fail, p);
  r.elem_fail = advanced(a.elem_fail, e);
  r.curve_head = a.curve_head;
  r.curve_points = a.curve_points;
  r.ip_work_a = advanced(a.ip_work, p);
  r.strain = advanced(a.strain, 6 * p);
  // Both names refer to the same work plane, so a write through one is seen through the other.
  r.ip_work_b = r.ip_work_a;
  r.strain_inc = advanced(a.strain_inc, 6 * p);
  r.stress = advanced(a.stress, 6 * p);
  r.volume0 = advanced(a.volume0, p);
  r.volume = advanced(a.volume, p);
  // History is placed by its own offset and not by p, because the number of values per point
  // differs from group to group.
  r.history = advanced(a.history, static_cast<uint64_t>(g.history_offset));
  // Plane arrays move by p alone, as the planes lie slice_ip_count apart. In a slice of 1000
  // points, a group starting at point 80 has its three values at 80, 1080 and 2080.
  r.eos_data = advanced(a.eos_data, p);
  r.defgrad = advanced(a.defgrad, p);
  r.rotation = advanced(a.rotation, 9 * p);
  r.stretch = advanced(a.stretch, 6 * p);
  r.elem_size = advanced(a.elem_size, e);
  r.elem_stiffness = advanced(a.elem_stiffness, 6 * e);
  r.ip_bulk = advanced(a.ip_bulk, p);
  r.ip_shear = advanced(a.ip_shear, p);
  r.ip_work_c = advanced(a.ip_work_c, p);
  r.ip_work_d = advanced(a.ip_work_d, p);
  r.temperature = advanced(a.temperature, p);
  r.ip_damage = advanced(a.ip_damage, p);
  r.ip_plastic_strain = advanced(a.ip_plastic_strain, p);
  r.elem_value = advanced(a.elem_value, e);
  r.notice = advanced(record.notice, p);
  return r;
}

MaterialGroupValues material_group_values(const StressJobArrays& a, const StressParam& record,
                                          const MaterialGroup& g) {
  MaterialGroupValues v;
  v.thermal = record.thermal;
  v.damage_output = record.damage_output;
  v.eos_id = g.eos_id;
  v.ips_per_element = a.ips_per_element;
  v.element_count = static_cast<uint64_t>(g.element_count);
  v.family_code = static_cast<uint64_t>(a.family);
  v.ip_count = point_count(a, g);
  v.slice_ip_count = a.ip_count;
  v.time_step = record.time_step;
  v.sim_time = record.sim_time;
  v.option_flag = a.option_flag;
  v.temperature_transfer = a.temperature_transfer ? 1 : 0;
  return v;
}

cudaError_t run_group_material(const MaterialGroup& g, const MaterialGroupArrays& ga,
                               const MaterialGroupValues& gv, int32_t eos_type, cudaStream_t s) {
  const MaterialUnitRow* row = material_unit_row(g.material_type);
  if (row == nullptr || row->driver == nullptr) return cudaSuccess;
  const cudaError_t status = row->driver(ga, gv, s);
  // The pressure update is queued after the driver on the same stream, so it sees the stresses the
  // unit has just written. It is left out if an array it works on is null.
  if (g.eos_id > 0 && row->takes_eos && ga.eos_data != nullptr && ga.eos_parm != nullptr &&
      ga.elem_stiffness != nullptr && ga.ip_bulk != nullptr && ga.ip_work_c != nullptr)
    group_pressure(g, ga, gv, eos_type, s);
  return status;
}

cudaError_t run_stress_job(const StressJobArrays& a, const StressParam& record, StressJobState& state) {
  if (a.all_rigid || a.element_count == 0 || a.group_count <= 0) return cudaSuccess;
  cudaStream_t* streams = state.streams;
  // Erosion, start energies and pressure work share one stream and so run in this order, the
  // energies seeing the stresses already zeroed.
  erode_groups(a, record, streams[1]);
  accumulate_energy(a, state, StressWorkEnd::start, streams[1]);
  update_eos(a, true, streams[1]);
  const MaterialGroup* groups = a.groups;
  // Host work done while stream 1 is still busy; the first group's temperatures are then ready to
  // upload.
  if (takes_part(a, record, groups[0])) stage_in(a, groups[0]);
  // The groups run on other streams, which have no ordering with stream 1, so the work queued
  // above must end before the first unit starts.
  CHECK(cudaStreamSynchronize(streams[1]));

  if (a.group_count == 1) {
    const MaterialGroup& g = groups[0];
    cudaStream_t s = streams[0];
    const bool part = takes_part(a, record, g);
    if (part) temperatures_to_device(a, g, s);
    compute_materials(a, record, g, s);
    copy_group_results(a, record, state, g, s);
    // Staging is filled by an asynchronous copy and may be read by stage_out only after this wait.
    // It also makes the stresses final for the snapshot on the other stream.
    CHECK(cudaStreamSynchronize(s));
    if (part) stage_out(a, g);
    accumulate_energy(a, state, StressWorkEnd::end, s);
    update_eos(a, false, s);
    snapshot_stress(a, streams[1]);
  } else {
    for (int32_t i = 0; i < a.group_count; ++i) {
      const MaterialGroup& g = groups[i];
      // Neighbouring groups get different streams, so one group's copies can overlap the next
      // one's unit; group 4 returns to stream 0.
      cudaStream_t s = streams[i % 4];
      const size_t at = static_cast<size_t>(i);
      // Queued before the wait on the previous unit, so this upload can overlap it.
      if (takes_part(a, record, g)) temperatures_to_device(a, g, s);
      // No two groups' units run at once: a unit's constant block is one
      // per device.
      if (i > 0) CHECK(cudaEventSynchronize(state.group_done[at - 1]));
      compute_materials(a, record, g, s);
      // Recorded between the unit and its copies: the next group waits for the unit alone, while
      // the copies are covered by group_copied.
      CHECK(cudaEventRecord(state.group_done[at], s));
      copy_group_results(a, record, state, g, s);
      CHECK(cudaEventRecord(state.group_copied[at], s));
      // The previous group's results are collected while this group's unit is on the device, which
      // keeps the host busy in that time.
      if (i > 0) {
        CHECK(cudaEventSynchronize(state.group_copied[at - 1]));
        if (takes_part(a, record, groups[i - 1])) stage_out(a, groups[i - 1]);
      }
      // Fills the next group's staging range now, so that its upload can be queued as soon as the
      // loop comes round.
      if (i + 1 < a.group_count) {
        if (takes_part(a, record, groups[i + 1])) stage_in(a, groups[i + 1]);
      } else {
        // Earlier units were each waited for and this event follows the last one, so all stresses
        // are final. That allows the snapshot to use another stream and the slice-wide energies to
        // start.
        CHECK(cudaEventSynchronize(state.group_copied[at]));
        snapshot_stress(a, streams[(i + 1) % 4]);
        accumulate_energy(a, state, StressWorkEnd::end, s);
        update_eos(a, false, s);
        if (takes_part(a, record, g)) stage_out(a, g);
      }
    }
  }
  // The snapshot, end energies and last pressure work have not been waited for until here.
  CHECK(cudaDeviceSynchronize());
  return cudaSuccess;
}

// Unlike takes_part, this looks at neither record.thermal nor temperature_transfer; the traits and
// the three arrays decide.
cudaError_t set_group_temperatures(const StressJobArrays& a) {
  if (a.staging == nullptr || a.host_history == nullptr || a.temperature == nullptr) return cudaSuccess;
  for (int32_t i = 0; i < a.group_count; ++i) {
    const MaterialGroup& g = a.groups[i];
    if (!g.traits.has_temperature) continue;
    stage_in(a, g);
    const uint64_t first = first_point(a, g), n = point_count(a, g);
    if (n == 0) continue;
    // A blocking copy, so the temperatures have left staging before the launch below is queued.
    CHECK(cudaMemcpy(a.temperature + first, a.staging + first, n * sizeof(double), cudaMemcpyHostToDevice));
    if (a.history != nullptr)
      launch_mat_modify_thermal(a.temperature + first, a.history + g.history_offset, n,
                                static_cast<uint64_t>(g.material_type), nullptr);
  }
  CHECK(cudaDeviceSynchronize());
  return cudaSuccess;
}
