// ElementProcessing (element_processing.h): device arrays, set-up jobs,
// the per-step jobs and the element array copies.
#include "gpu/element_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gpu/component_journal.h"
#include "gpu/cuda_checks.h"
#include "gpu/kernels/bulk_viscosity.h"
#include "gpu/kernels/dilatation_kernels.h"
#include "gpu/kernels/element_copies.h"
#include "gpu/kernels/element_geometry.h"
#include "gpu/kernels/internal_forces.h"
#include "gpu/kernels/point_state_kernels.h"
#include "gpu/kernels/strain_kernels.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/kestova_solver.h"
#include "gpu/thread_worker.h"
#include "gpu/tracked_memory.h"
#include "maths/tensor_kernels.h"
#include "state/setup_counts.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace {

// Goes with the line number into the allocation tracking and the CUDA checks, so that a message
// can be traced to the call that caused it.
constexpr const char* memory_file = "element_processing";

std::string family_label(int32_t family) { return "family " + std::to_string(family); }

// The name of a family in the timing rows.
const char* family_name(int32_t family) {
  // The family code is the index, so the order of the names is fixed. Entry 0 and codes outside 1
  // to 9 give the dash.
  static const char* const names[10] = {"-", "ltet", "lhex", "qtet", "qhex", "ctet", "chex", "lpri", "qpri", "cpri"};
  return family >= 1 && family <= 9 ? names[family] : "-";
}

// Opens a measurement that timer_record_stop closes on the same slot. The steady clock is used
// because it does not jump when the system time is set.
void start(TimerSlot& slot) { slot.start = std::chrono::steady_clock::now(); }

// Value j of row i of a rows x width block goes to j rows + i.
void transpose_to_components(const double* source, double* target, uint64_t rows, uint32_t width) {
  // With 4 rows of width 9, value 2 of row 1 moves from source[11] to target[9]. The two blocks
  // must not overlap, since values are written before the whole source has been read.
  for (uint64_t i = 0; i < rows; ++i)
    for (uint32_t j = 0; j < width; ++j) target[j * rows + i] = source[i * width + j];
}

}  // namespace

// Greedy choice in the order given: a copy that does not fit is passed over and the later, shorter
// ones are still tried. With a budget of 10 and times 6, 5 and 3 it takes 6, skips 5 because 4 is
// left, and takes 3, which gives the indices 0 and 2. The test is strict, so a copy that would use
// up the budget exactly is left out.
std::vector<int32_t> select_output_copies(float budget_ms, const std::vector<float>& times_ms) {
  std::vector<int32_t> chosen;
  float left = budget_ms;
  for (size_t k = 0; k < times_ms.size(); ++k) {
    if (left - times_ms[k] > 0.0f) {
      chosen.push_back(static_cast<int32_t>(k));
      left -= times_ms[k];
    }
  }
  return chosen;
}

// Fixes the sizes of the device arrays but allocates nothing. The counts in d_ stay as set here
// even when build_material_groups replaces record_, so a later slice must have the same numbers of
// elements, points, nodes and history values.
ElementProcessing::ElementProcessing(int32_t family, int32_t device_count, const ElemProcessInitParam& record,
                                     const ElementSolverRecord& solver, const std::string& log_path)
    : family_(family), device_count_(device_count), record_(record), solver_(solver), log_path_(log_path),
      strains_timing_(log_path), stress_timing_(log_path), forces_timing_(log_path) {
  plan_.device_id = -1;
  option_flag_ = solver.setting != 0 ? 1 : 0;
  // Negative counts become zero. A zero element count is what the jobs and the array copies test
  // to return early, before they use streams or staging memory that were not created.
  d_.element_count = static_cast<uint64_t>(std::max(record.n_elem, 0));
  d_.ips_per_element = static_cast<uint32_t>(std::max(record.ips_per_elem, 0));
  d_.nodes_per_element = static_cast<uint32_t>(std::max(record.nodes_per_elem, 0));
  d_.ip_count = d_.element_count * d_.ips_per_element;
  d_.node_count = static_cast<uint64_t>(std::max(record.n_nodes, 0));
  d_.jacobian_width = static_cast<uint32_t>(dxi_width(family));
  d_.slot_count = static_cast<uint32_t>(d_.ip_count) * force_slots_per_point(family);
  d_.history_length = static_cast<uint64_t>(std::max(record.history_length, 0));
}

// Releases the stress state and the memory cached by the allocator. The device arrays, streams and
// staging memory are released by release_job, which has to run before the object is deleted.
ElementProcessing::~ElementProcessing() {
  if (stress_state_created_) destroy_stress_job_state(stress_state_);
  allocator_.free_all();
  journal(family_label(family_) + " element object deleted");
}

// Returns null for an empty array, which the upload helpers and several jobs take as "not
// present". A real allocation is entered in device_blocks_, the list release_job frees from. In
// the counting pass nothing is entered and allocated_bytes_ stays as it is.
template <typename T>
T* ElementProcessing::device_array(uint64_t count, bool counting) {
  if (count == 0) return nullptr;
  void* block = tracked_cuda_malloc(count, static_cast<int32_t>(sizeof(T)), memory_file, __LINE__);
  if (!counting) {
    device_blocks_.push_back(block);
    allocated_bytes_ += count * sizeof(T);
  }
  return static_cast<T*>(block);
}

// Runs one list of arrays for two purposes: the real allocation and, with counting set, the
// planning of the memory need. An array added here therefore enters both. Its upload or zeroing
// belongs in upload_model, since fresh device memory has undefined content.
void ElementProcessing::allocate(bool counting) {
  // The earlier mode is put back at the end, so a counting pass inside a wider one does not switch
  // the outer one off.
  const bool mode = gpu_memory_counting_mode;
  if (counting) gpu_memory_counting_mode = true;
  const uint64_t E = d_.element_count, n = d_.ip_count, w = d_.jacobian_width;
  const bool device_stress = record_.stress_on_gpu != 0;
  ElementDeviceArrays& a = d_;
  // Sizes follow the layout: E counts elements, n integration points, with 6 values for a
  // symmetric tensor, 9 for a full one and w for a gradient. The byte counts of the copies further
  // down repeat these factors, so a change here has to be made there too.
  a.elem_nodes = device_array<int32_t>(E * d_.nodes_per_element, counting);
  a.elem_fail = device_array<int32_t>(E, counting);
  a.elem_rigid = device_array<int32_t>(E, counting);
  a.elem_energy = device_array<float>(E, counting);
  a.ip_energy = device_array<float>(n, counting);
  // One table serves the whole family, so its size does not depend on the number of elements: 8
  // points, 8 nodes and 3 values give 192 doubles. A gradient width of 12 goes with 4 values
  // instead of 3. upload_model repeats the formula and must agree with it.
  a.shape_table =
      device_array<double>(E > 0 ? uint64_t{d_.ips_per_element} * d_.nodes_per_element * (w == 12 ? 4 : 3) : 0,
                           counting);
  a.ip_volume = device_array<double>(n, counting);
  a.ip_volume0 = device_array<double>(n, counting);
  a.stretch_inv = device_array<double>(6 * n, counting);
  a.stretch_inv_old = device_array<double>(6 * n, counting);
  a.stretch_new = device_array<double>(6 * n, counting);
  a.stretch = device_array<double>(6 * n, counting);
  a.strain_inc = device_array<double>(6 * n, counting);
  a.strain = device_array<double>(6 * n, counting);
  a.stress = device_array<double>(6 * n, counting);
  a.rotation = device_array<double>(9 * n, counting);
  a.defgrad = device_array<double>(9 * n, counting);
  a.defgrad0 = device_array<double>(9 * n, counting);
  a.jacobian0_inv = device_array<double>(w * n, counting);
  a.jacobian_inv = device_array<double>(w * n, counting);
  a.scratch = device_array<double>(12 * n, counting);
  // Without deformation gradient output the array ordered by point borrows the scratch memory.
  // get_array fills it on demand then, and any other use of scratch overwrites it. The borrowed
  // block is in device_blocks_ once, so it is freed once.
  a.defgrad_out = record_.defgrad_output != 0 ? device_array<double>(9 * n, counting) : a.scratch;
  a.bulk_q = device_array<double>(n, counting);
  a.bulk_terms = device_array<double>(3 * E, counting);
  a.bulk_work = device_array<double>(E, counting);
  // The cubic hexahedra form their sizes on the device; the other
  // families' sizes come from the host, for the stress update only.
  if (family_ == 6 || device_stress) a.elem_size = device_array<double>(E, counting);
  if (family_ == 6) a.elem_size_data = device_array<double>(4 * E, counting);
  a.node_start = device_array<uint32_t>(E > 0 ? d_.node_count + 1 : 0, counting);
  a.node_end = device_array<uint32_t>(E > 0 ? d_.node_count + 1 : 0, counting);
  a.slot_key = device_array<uint32_t>(d_.slot_count, counting);
  a.slot_index = device_array<uint32_t>(d_.slot_count, counting);
  a.slot_pos = device_array<uint32_t>(d_.slot_count, counting);
  a.slot_force = device_array<double>(3 * d_.slot_count, counting);
  // The damping arrays exist under this condition alone. upload_model and compute_internal_forces
  // test the same setting before they touch them.
  if (record_.stiffness_damping != 0) {
    a.damping_elem = device_array<float>(2 * E, counting);
    a.damping_ip = device_array<float>(6 * n, counting);
    a.damping_work = device_array<float>(n, counting);
  }
  if (device_stress) {
    // has_eos_ comes from build_material_groups, which therefore has to run before the allocation.
    // Without it the array stays null, and the copies of these values do nothing.
    if (has_eos_) a.eos_data = device_array<double>(3 * n, counting);
    a.elem_stiffness = device_array<double>(6 * E, counting);
    a.ip_fail = device_array<int32_t>(n, counting);
    a.elem_value = device_array<float>(E, counting);
    a.ip_plastic_strain = device_array<float>(n, counting);
    a.ip_damage = device_array<float>(n, counting);
    a.ip_temperature = device_array<double>(n, counting);
    a.history = device_array<double>(d_.history_length, counting);
    if (record_.n_curves > 0 && record_.lc_idat != nullptr) {
      // Each curve has 10 integers in the head, and entry 2 of the last curve is taken as the
      // number of points of all curves together. With 3 curves it is read at index 22; a value of
      // 50 there gives 100 doubles for the points. upload_model reads the same entry for its copy.
      a.curve_head = device_array<int32_t>(10 * static_cast<uint64_t>(record_.n_curves), counting);
      const int32_t last = record_.lc_idat[10 * (record_.n_curves - 1) + 2];
      a.curve_points = device_array<double>(2 * static_cast<uint64_t>(std::max(last, 0)), counting);
    }
  }
  // The sort in upload_model and the sum of the damping work draw on the same allocator. The
  // request stands outside the counting condition, so the planned memory includes it.
  if (d_.slot_count > 0) tracked_cached_alloc(2 * d_.slot_count, allocator_, memory_file, __LINE__);
  if (counting) {
    gpu_memory_counting_mode = mode;
    // Planning only: no pointer may be kept.
    const uint64_t keep[] = {a.element_count, a.ip_count, a.slot_count, a.node_count, a.history_length};
    const uint32_t keep32[] = {a.ips_per_element, a.nodes_per_element, a.jacobian_width};
    a = ElementDeviceArrays{};
    a.element_count = keep[0];
    a.ip_count = keep[1];
    a.slot_count = keep[2];
    a.node_count = keep[3];
    a.history_length = keep[4];
    a.ips_per_element = keep32[0];
    a.nodes_per_element = keep32[1];
    a.jacobian_width = keep32[2];
  }
}

cudaError_t ElementProcessing::set_plan(DevicePlan plan) {
  plan_ = plan;
  return cudaSuccess;
}

// Takes over the slice and derives two groupings from it: groups_, runs of neighbouring elements
// of one part, and grouping_, formed by the free function of the same name for the stress update.
// It also sets the rigid flags, all_rigid_, has_eos_ and history_base_, on which allocation,
// upload and the step jobs depend, so it has to run before them.
cudaError_t ElementProcessing::build_material_groups(ElemProcessInitParam slice) {
  record_ = slice;
  groups_.clear();
  rigid_flags_.assign(d_.element_count, 0);
  all_rigid_ = true;
  has_eos_ = false;
  const int32_t count = static_cast<int32_t>(d_.element_count);
  // The positions in lochis count from 1 over the whole family, so a first entry of 501 gives a
  // base of 500. The base is added where a host array of the whole family is handed over;
  // record_.history is used without it, as it starts at the slice.
  history_base_ = count > 0 && slice.lochis != nullptr ? slice.lochis[0] - 1 : 0;
  if (count == 0 || slice.pid == nullptr) {
    // Without part numbers no element can be recognised as rigid, so a slice that has elements
    // goes through the step jobs. An empty slice counts as rigid and skips them.
    all_rigid_ = count == 0;
    return cudaSuccess;
  }
  const int32_t start = slice.lochis != nullptr ? slice.lochis[0] : 1;
  for (int32_t e = 0; e < count; ++e) {
    const int32_t part = slice.pid[e];
    // Only neighbours are joined. Parts 3, 3, 5, 3 give three groups, with first elements 0, 2 and
    // 3, and part 3 appears twice, so a part number does not identify a group.
    if (!groups_.empty() && groups_.back().part == part) {
      ++groups_.back().element_count;
    } else {
      ElementGroup g;
      g.first_element = e;
      g.element_count = 1;
      g.part = part;
      // Part, material and type numbers count from 1, hence the - 1 at each lookup. Zero means
      // "none": a missing table or number gives 0, and the lookups that depend on it give 0 in
      // turn instead of reading in front of their table.
      g.material = slice.part_matid != nullptr && part > 0 ? slice.part_matid[part - 1] : 0;
      g.material_type = slice.mat_type != nullptr && g.material > 0 ? slice.mat_type[g.material - 1] : 0;
      g.eos_id = slice.part_eosid != nullptr && part > 0 ? slice.part_eosid[part - 1] : 0;
      // Relative to the slice, counted from 0: with a first position of 501, an element at 541
      // gets offset 40, which fits the device's history array, where the slice starts at 0.
      g.history_offset = slice.lochis != nullptr ? int64_t{slice.lochis[e]} - start : 0;
      g.history_size = slice.mat_history_size != nullptr && g.material_type > 0
                           ? slice.mat_history_size[g.material_type - 1]
                           : 0;
      groups_.push_back(g);
    }
    const ElementGroup& g = groups_.back();
    rigid_flags_[static_cast<size_t>(e)] = g.material_type == material_type_rigid ? 1 : 0;
  }
  for (const ElementGroup& g : groups_) {
    if (g.material_type != material_type_rigid) all_rigid_ = false;
    if (g.eos_id > 0) has_eos_ = true;
  }
  // The stress update on the device works on runs of one material and
  // erosion limits, from the same slice.
  grouping_ = slice.part_matid != nullptr && slice.mat_type != nullptr ? ::build_material_groups(slice)
                                                                        : MaterialGrouping{};
  // Created once and kept over repeated calls, since the destructor destroys one state. It is
  // sized from the group count at that moment, so grouping_ has to be formed before.
  if (record_.stress_on_gpu != 0 && !stress_state_created_) {
    create_stress_job_state(stress_state_, static_cast<int32_t>(grouping_.groups.size()), true);
    stress_state_created_ = true;
  }
  return cudaSuccess;
}

// The flag makes a second call harmless and tells release_job whether there is anything to
// destroy.
void ElementProcessing::create_streams() {
  if (streams_created_) return;
  for (cudaStream_t& s : streams_) check_cuda(cudaStreamCreate(&s), memory_file, __LINE__);
  check_cuda(cudaEventCreate(&fail_uploaded_), memory_file, __LINE__);
  // Large enough for the widest block that passes through it. With 1000 points and a width of 12
  // that is 12000 doubles; with a width of 9 or less, 9000. The final 1 avoids an empty
  // allocation. An array with more values per point needs a larger count here.
  staging_count_ = std::max<uint64_t>({9 * d_.ip_count, uint64_t{d_.jacobian_width} * d_.ip_count, 1});
  h_staging_ = static_cast<double*>(tracked_cuda_malloc_host(staging_count_, 8, memory_file, __LINE__));
  // One value for each integration point of one element, for get_element_values, which converts
  // single precision to double on the way.
  h_elem_floats_ = static_cast<float*>(tracked_cuda_malloc_host(std::max(d_.ips_per_element, 1u), 4, memory_file,
                                                                __LINE__));
  streams_created_ = true;
}

// Has to run between build_material_groups, which settles the optional arrays, and upload_model,
// which fills the arrays and needs the staging memory made here.
cudaError_t ElementProcessing::allocate_job() {
  if (d_.element_count == 0) return cudaSuccess;
  create_streams();
  allocate(false);
  return cudaSuccess;
}

void ElementProcessing::check_initial_defgrad() {
  const double* f = record_.ini_fmat;
  if (f == nullptr || d_.ip_count == 0) {
    // No initial deformation gradient: the identity.
    defgrad0_active_ = false;
    return;
  }
  // Point by point: means over the slice let opposite deviations cancel (a
  // stretched and a squeezed element, or one re-referenced element among
  // many after a trim) and the product would be skipped for gradients that
  // are not the identity.
  defgrad0_active_ = false;
  // Positions 0, 4 and 8 of the nine values are the diagonal, which is what c % 4 == 0 picks. A
  // diagonal value of 1.0000005 still passes as identity, one of 1.00001 does not. One deviating
  // value anywhere in the slice switches the product on for the whole slice, and the search stops
  // there.
  for (uint64_t i = 0; i < d_.ip_count && !defgrad0_active_; ++i)
    for (int c = 0; c < 9; ++c)
      if (std::fabs(f[9 * i + c] - (c % 4 == 0 ? 1.0 : 0.0)) >= 1e-6) {
        defgrad0_active_ = true;
        break;
      }
}

// U, and U^-1 formed from it as the host forms it, for this step and the
// last.
void ElementProcessing::upload_stretch(const double* host_stretch) {
  // The stretch lies point by point, six values each with the three diagonal ones first, on the
  // host and on the device alike, so it is copied without reordering. The gradients differ: they
  // lie component by component on the device.
  const uint64_t n = d_.ip_count;
  if (n == 0) return;
  if (host_stretch != nullptr) {
    check_cuda(cudaMemcpy(d_.stretch, host_stretch, 6 * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
  } else {
    // No stretch handed over: the identity.
    for (uint64_t i = 0; i < n; ++i) {
      double* u = h_staging_ + 6 * i;
      u[0] = u[1] = u[2] = 1.0;
      u[3] = u[4] = u[5] = 0.0;
    }
    check_cuda(cudaMemcpy(d_.stretch, h_staging_, 6 * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
    host_stretch = nullptr;
  }
  // The inverse is formed from the same values that were just uploaded, either the caller's or the
  // identity still in the staging buffer, so nothing may overwrite that buffer in between.
  const double* u = host_stretch != nullptr ? host_stretch : h_staging_;
  std::vector<double> inverse(6 * n);
  for (uint64_t i = 0; i < n; ++i) tensor_kernels::symmetric_inverse(u + 6 * i, inverse.data() + 6 * i);
  check_cuda(cudaMemcpy(d_.stretch_inv, inverse.data(), 6 * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
  // Both steps start from the same inverse. compute_strains hands the old and the new one to the
  // strain kernel, and a leftover old inverse would go into the first increment.
  check_cuda(cudaMemcpy(d_.stretch_inv_old, inverse.data(), 6 * n * 8, cudaMemcpyHostToDevice), memory_file,
             __LINE__);
}

// The reference state from the host's set-up arrays: the reference
// gradients, the initial deformation gradients and the initial volumes
// (the current ones start from them).
void ElementProcessing::upload_reference() {
  // The staging buffer is used for one array after the other. That works because cudaMemcpy from
  // host memory does not return before it has read the source; an asynchronous copy would need a
  // wait before the next transpose.
  const uint64_t n = d_.ip_count, w = d_.jacobian_width;
  if (n == 0) return;
  // Has to be repeated whenever the initial gradients are sent again, since the flag decides
  // whether compute_defgrad applies defgrad0 at all.
  check_initial_defgrad();
  if (record_.dxi_dy != nullptr) {
    transpose_to_components(record_.dxi_dy, h_staging_, n, static_cast<uint32_t>(w));
    check_cuda(cudaMemcpy(d_.jacobian0_inv, h_staging_, w * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
  }
  if (record_.ini_fmat != nullptr) {
    transpose_to_components(record_.ini_fmat, h_staging_, n, 9);
  } else {
    // Already in the device order: component c of point i stands at c n + i, so with n points the
    // ones fill the blocks that start at 0, 4n and 8n.
    for (uint64_t i = 0; i < n; ++i)
      for (int c = 0; c < 9; ++c) h_staging_[c * n + i] = c % 4 == 0 ? 1.0 : 0.0;
  }
  check_cuda(cudaMemcpy(d_.defgrad0, h_staging_, 9 * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
  if (record_.inivol != nullptr) {
    check_cuda(cudaMemcpy(d_.ip_volume0, record_.inivol, n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
    // Copied on the device from the block just sent, so the current volumes equal the initial ones
    // exactly before the first step.
    check_cuda(cudaMemcpy(d_.ip_volume, d_.ip_volume0, n * 8, cudaMemcpyDeviceToDevice), memory_file, __LINE__);
  }
}

// Fills the arrays of allocate_job and sorts the force slots once for the run. Optional arrays
// need no test of their own, because both helpers skip a null target. An array the host does not
// supply is either zeroed here or left alone.
cudaError_t ElementProcessing::upload_model() {
  journal(family_label(family_) + " upload on device " + std::to_string(plan_.device_id) + ": elements " +
          std::to_string(record_.first_elem) + " + " + std::to_string(record_.n_elem));
  const uint64_t E = d_.element_count, n = d_.ip_count, w = d_.jacobian_width;
  if (E == 0) return cudaSuccess;
  // The caller passes its own line number, so a failed copy is reported at the array concerned and
  // not at this helper.
  auto up = [](void* target, const void* source, uint64_t bytes, int32_t line) {
    if (target != nullptr && source != nullptr && bytes > 0)
      check_cuda(cudaMemcpy(target, source, bytes, cudaMemcpyHostToDevice), memory_file, line);
  };
  auto zero = [](void* target, uint64_t bytes, int32_t line) {
    if (target != nullptr && bytes > 0) check_cuda(cudaMemset(target, 0, bytes), memory_file, line);
  };
  upload_reference();
  const uint64_t table = uint64_t{d_.ips_per_element} * d_.nodes_per_element * (w == 12 ? 4 : 3);
  up(d_.shape_table, record_.ip_table, table * 8, __LINE__);
  up(d_.elem_nodes, record_.node, E * d_.nodes_per_element * 4, __LINE__);
  upload_stretch(record_.umat);
  // Device memory is not cleared at allocation, so a start without initial stresses needs the
  // explicit zeros. The strains below follow the same rule.
  if (record_.stress != nullptr) up(d_.stress, record_.stress, 6 * n * 8, __LINE__);
  else zero(d_.stress, 6 * n * 8, __LINE__);
  if (record_.strain != nullptr) up(d_.strain, record_.strain, 6 * n * 8, __LINE__);
  else zero(d_.strain, 6 * n * 8, __LINE__);
  zero(d_.strain_inc, 6 * n * 8, __LINE__);
  zero(d_.bulk_q, n * 8, __LINE__);
  if (record_.stiffness_damping != 0) {
    // The factor 8 here is two floats for each element, not one double; the damping stresses are
    // six floats for each point.
    up(d_.damping_elem, record_.damp_data, 8 * E, __LINE__);
    up(d_.damping_ip, record_.damp_stress, 6 * n * 4, __LINE__);
    zero(d_.damping_work, n * 4, __LINE__);
  }
  up(d_.elem_size, record_.esize, E * 8, __LINE__);
  if (family_ == 6) up(d_.elem_size_data, record_.size_sf, 4 * E * 8, __LINE__);
  zero(d_.ip_energy, n * 4, __LINE__);
  zero(d_.elem_energy, E * 4, __LINE__);
  // No element has failed on the device before its first kinematics job
  // brings the host's flags.
  zero(d_.elem_fail, E * 4, __LINE__);
  up(d_.elem_rigid, rigid_flags_.data(), E * 4, __LINE__);
  // The host flags are needed just for this one upload. Another upload_model needs
  // build_material_groups before it, which fills them again.
  rigid_flags_.clear();
  rigid_flags_.shrink_to_fit();
  if (record_.stress_on_gpu != 0) {
    // Null when no part has an equation of state; the helper then skips it.
    zero(d_.eos_data, 3 * n * 8, __LINE__);
    up(d_.elem_stiffness, record_.stiffness, 6 * E * 8, __LINE__);
    zero(d_.ip_shear(), 4 * n * 8, __LINE__);
    up(d_.history, record_.history, d_.history_length * 8, __LINE__);
    zero(d_.ip_plastic_strain, n * 4, __LINE__);
    zero(d_.ip_damage, n * 4, __LINE__);
    zero(d_.ip_fail, n * 4, __LINE__);
    zero(d_.elem_value, E * 4, __LINE__);
    if (d_.curve_head != nullptr) {
      up(d_.curve_head, record_.lc_idat, 10 * uint64_t(record_.n_curves) * 4, __LINE__);
      const int32_t last = record_.lc_idat[10 * (record_.n_curves - 1) + 2];
      up(d_.curve_points, record_.lc_val, 2 * uint64_t(std::max(last, 0)) * 8, __LINE__);
    }
  }
  // The slot tables must be complete before the first force job: compute_internal_forces gives
  // slot_pos to the kernel that writes the slot forces, and node_start and node_end to the one
  // that adds them up at the nodes.
  const uint64_t S = d_.slot_count;
  zero(d_.slot_force, 3 * S * 8, __LINE__);
  zero(d_.slot_key, S * 4, __LINE__);
  zero(d_.slot_index, S * 4, __LINE__);
  zero(d_.slot_pos, S * 4, __LINE__);
  zero(d_.node_start, (d_.node_count + 1) * 4, __LINE__);
  zero(d_.node_end, (d_.node_count + 1) * 4, __LINE__);
  // The force slots sorted by node.
  launch_key_index(d_.elem_nodes, d_.slot_key, d_.slot_index, d_.node_count, n, family_);
  // The order of the three calls matters. The keys are filled from the element nodes, the sort
  // brings slots of one node next to each other and carries the slot index along, and the start
  // and end of each node's run can be found only in sorted keys.
  sort_by_key_on_stream(d_.slot_key, d_.slot_index, S, allocator_, nullptr);
  launch_find_node_start(d_.node_start, d_.node_end, d_.slot_key, d_.slot_index, d_.slot_pos, S);
  return cudaSuccess;
}

// Gives back what create_streams and allocate made. The stress state is kept for the destructor.
cudaError_t ElementProcessing::release_job() {
  journal(family_label(family_) + " release on device " + std::to_string(plan_.device_id));
  if (d_.ip_count == 0) return cudaSuccess;
  if (streams_created_) {
    // The flag is cleared after this block, so a second release does not destroy the streams again
    // and a new allocate_job creates fresh ones.
    for (cudaStream_t& s : streams_) check_cuda(cudaStreamDestroy(s), memory_file, __LINE__);
    check_cuda(cudaEventDestroy(fail_uploaded_), memory_file, __LINE__);
    tracked_cuda_free_host(h_staging_, memory_file, __LINE__);
    tracked_cuda_free_host(h_elem_floats_, memory_file, __LINE__);
    h_staging_ = nullptr;
    h_elem_floats_ = nullptr;
    streams_created_ = false;
  }
  for (void* block : device_blocks_) tracked_cuda_free(block, memory_file, __LINE__);
  device_blocks_.clear();
  allocator_.free_all();
  // The pointers now refer to freed memory, so they are all reset to null, while the counts are
  // carried over because a later allocation sizes its arrays from them.
  const ElementDeviceArrays counts = d_;
  d_ = ElementDeviceArrays{};
  d_.element_count = counts.element_count;
  d_.ip_count = counts.ip_count;
  d_.slot_count = counts.slot_count;
  d_.node_count = counts.node_count;
  d_.history_length = counts.history_length;
  d_.ips_per_element = counts.ips_per_element;
  d_.nodes_per_element = counts.nodes_per_element;
  d_.jacobian_width = counts.jacobian_width;
  return cudaSuccess;
}

// ---- per-step jobs ---------------------------------------------------------

void ElementProcessing::register_host(void* pointer, uint64_t count, int32_t size) {
  // Takes null pointers and empty ranges without effect, so the jobs can pass optional host arrays
  // unchecked.
  if (pointer != nullptr && count > 0) register_host_memory(pointer, count, size, memory_file, __LINE__);
}

// An asynchronous copy can report its failure at a later call. With the checks on, the wait brings
// the error to the line that issued the copy; with them off the streams keep overlapping.
void ElementProcessing::sync_check(cudaStream_t stream, int32_t line) const {
  if (gpu_sync_checks) check_cuda(cudaStreamSynchronize(stream), memory_file, line);
}

// First job of a step: geometry, deformation gradient, stretch, rotation and strain increment, in
// that order. The record is kept before the early return, because forces_job takes the failure
// flags from it.
cudaError_t ElementProcessing::kinematics_job(DefgradRuntimeParam record) {
  last_kinematics = record;
  if (all_rigid_ || d_.element_count == 0) return cudaSuccess;
  // The host's copies date from the last step. Clearing the marks makes the get functions fetch
  // again, and the gradient ordered by point has to be formed anew.
  copied_.fill(0);
  defgrad_out_current_ = false;
  // Remains open until the end of the first force job, which registers its own arrays under the
  // same flag. Setting the flag here would leave those unregistered.
  if (!host_arrays_registered_) {
    register_host(record.strain_inc, 6 * d_.ip_count, 8);
    register_host(record.volume, d_.ip_count, 8);
    if (d_.elem_size != nullptr) register_host(record.elem_size, d_.element_count, 8);
    register_host(record.fail, d_.element_count, 4);
  }
  send_element_sizes(record);
  compute_defgrad(record);
  compute_strains(record);
  // The inverse kernel is told by this flag that it runs for the first time, so the flag may fall
  // only after compute_defgrad.
  first_kinematics_ = false;
  // The strain increments go back to the host whichever side updates the
  // stresses; the failure flags come back with the stress job when the
  // device updates the stresses.
  start(strains_timing_.receive);
  // No wait is needed before this copy, because compute_strains has waited for the device before
  // it returns.
  if (record.strain_inc != nullptr)
    check_cuda(cudaMemcpy(record.strain_inc, d_.strain_inc, 6 * d_.ip_count * 8, cudaMemcpyDeviceToHost),
               memory_file, __LINE__);
  timer_record_stop(strains_timing_.receive);
  if (record_.stress_on_gpu == 0) {
    start(strains_timing_.receive);
    if (record.fail != nullptr)
      check_cuda(cudaMemcpy(record.fail, d_.elem_fail, d_.element_count * 4, cudaMemcpyDeviceToHost), memory_file,
                 __LINE__);
    timer_record_stop(strains_timing_.receive);
  }
  return cudaSuccess;
}

// The host forms the sizes of every family but the cubic hexahedron after
// the step's forces, from its face areas and the point volumes; its
// stress update of the next step reads them. The device's stress update
// takes the same sizes (a damped crushable foam's damping stress scales
// with them).
void ElementProcessing::send_element_sizes(const DefgradRuntimeParam& record) {
  // The null test on the device array covers runs with the stress update on the host, where this
  // family has no size array and the host keeps the sizes to itself.
  if (family_ == 6 || d_.elem_size == nullptr || record.elem_size == nullptr) return;
  start(strains_timing_.send);
  check_cuda(cudaMemcpy(d_.elem_size, record.elem_size, d_.element_count * 8, cudaMemcpyHostToDevice), memory_file,
             __LINE__);
  timer_record_stop(strains_timing_.send);
}

// Two streams share the work: s0 takes the geometry kernels, s1 the failure flags and the
// deformation gradient. Each dependency between them is closed by an event or a wait, and a kernel
// moved to the other stream needs the same care.
void ElementProcessing::compute_defgrad(const DefgradRuntimeParam& record) {
  start(strains_timing_.compute);
  const uint64_t E = d_.element_count, n = d_.ip_count;
  const uint32_t P = d_.ips_per_element;
  cudaStream_t s0 = streams_[0], s1 = streams_[1];
  launch_dx_dxi(d_.elem_fail, d_.elem_rigid, d_.jacobian(), d_.shape_table, d_.elem_nodes, solver_.coords, E,
                d_.nodes_per_element, P, family_, s0);
  if (record.fail != nullptr) {
    check_cuda(cudaMemcpyAsync(d_.elem_fail, record.fail, E * 4, cudaMemcpyHostToDevice, s1), memory_file,
               __LINE__);
    sync_check(s1, __LINE__);
  }
  // Every later kernel sees this step's failure flags.
  check_cuda(cudaEventRecord(fail_uploaded_, s1), memory_file, __LINE__);
  // Holds back s0 on the device without stopping the host: launch_inverse starts when the flags
  // have arrived. The event has to be recorded after the copy on s1, or the wait would not cover
  // it.
  check_cuda(cudaStreamWaitEvent(s0, fail_uploaded_, 0), memory_file, __LINE__);
  launch_inverse(d_.elem_fail, d_.elem_rigid, d_.jacobian(), d_.jacobian_inv, d_.ip_volume, d_.ip_volume0,
                 record_.ip_weights, P, n, family_, first_kinematics_, s0);
  // The gradient kernel runs on s1 and reads the inverse and the Jacobian that s0 produces.
  // Without this wait it could start on unfinished values.
  check_cuda(cudaStreamSynchronize(s0), memory_file, __LINE__);
  launch_f_matrix(d_.elem_fail, d_.elem_rigid, d_.jacobian(), d_.jacobian_inv, d_.jacobian0_inv, d_.defgrad0,
                  d_.defgrad, P, n, defgrad0_active_, family_, s1);
  // The product with the initial gradients counts as one launch more.
  step_launches += defgrad0_active_ ? 4 : 3;
  if (record_.defgrad_output != 0) {
    // Runs on the stream of the gradient kernel, so it starts after that kernel without a wait,
    // and turns the component order into nine values point by point, as the host keeps them.
    launch_reorder_from_stride(d_.defgrad, d_.defgrad_out, 9, 0, static_cast<uint32_t>(n), n, s1);
    defgrad_out_current_ = true;
  }
  // The sizes need the inverse Jacobian, finished at the wait above, so they can run beside the
  // gradient kernel on s1.
  if (family_ == 6)
    launch_elem_size(d_.elem_fail, d_.elem_rigid, d_.jacobian_inv, d_.elem_size, d_.elem_size_data, P, n, 6, s0);
  // Both streams are emptied before the timer stops, so the row holds the device's time and not
  // just that of the launches. compute_strains relies on finished gradients and volumes.
  check_cuda(cudaStreamSynchronize(s0), memory_file, __LINE__);
  check_cuda(cudaStreamSynchronize(s1), memory_file, __LINE__);
  timer_record_stop(strains_timing_.compute);
}

// Keeps two generations of the stretch: stretch_new and stretch_inv belong to this step, stretch
// and stretch_inv_old to the last. The strain kernel needs both, and the end of the method moves
// the new values over the old.
void ElementProcessing::compute_strains(const DefgradRuntimeParam& record) {
  start(strains_timing_.compute);
  const uint64_t n = d_.ip_count;
  const uint32_t P = d_.ips_per_element;
  cudaStream_t s0 = streams_[0], s1 = streams_[1];
  // Starting values for points that the kernels leave alone: such a point keeps its last stretch
  // and gets a zero increment. The copy and the clearing are on s0, ahead of the kernels, so they
  // are done before the kernels write.
  check_cuda(cudaMemcpyAsync(d_.stretch_new, d_.stretch, 6 * n * 8, cudaMemcpyDeviceToDevice, s0), memory_file,
             __LINE__);
  check_cuda(cudaMemsetAsync(d_.strain_inc, 0, 6 * n * 8, s0), memory_file, __LINE__);
  // Writes the rotation, the new stretch and its inverse, which the next kernel reads. Sharing s0
  // keeps the two in order.
  launch_polar(d_.elem_fail, d_.elem_rigid, d_.defgrad, d_.rotation, d_.stretch_new, d_.stretch_inv, P, n, s0);
  launch_compute_deps(d_.elem_fail, d_.elem_rigid, d_.stretch_new, d_.stretch, d_.stretch_inv, d_.stretch_inv_old,
                      d_.strain_inc, P, n, s0);
  step_launches += 2;
  // Changes the increments, so it has to stand between their computation and the addition to the
  // total strain below.
  if (family_ == 3) {
    launch_tetq_volumetric_average(d_.elem_fail, d_.elem_rigid, d_.ip_volume, d_.ip_volume0, d_.strain_inc, n, s0);
    ++step_launches;
  }
  if (record.volume != nullptr) {
    // Sent on s1 while the strain kernels still work on s0. The volumes are ready, as
    // compute_defgrad waited for them; the host may read them after the device wait below.
    check_cuda(cudaMemcpyAsync(record.volume, d_.ip_volume, n * 8, cudaMemcpyDeviceToHost, s1), memory_file,
               __LINE__);
    sync_check(s1, __LINE__);
  }
  if (family_ == 6 && record.elem_size != nullptr) {
    check_cuda(cudaMemcpyAsync(record.elem_size, d_.elem_size, d_.element_count * 8, cudaMemcpyDeviceToHost, s1),
               memory_file, __LINE__);
    sync_check(s1, __LINE__);
  }
  // Families 2 and 7 hand the total strain and the increment to one kernel that takes the place of
  // the plain addition, so the increment must not be added a second time.
  if (family_ == 2 || family_ == 7)
    launch_avg_dilatation(d_.elem_fail, d_.elem_rigid, d_.ip_volume0, d_.ip_volume, d_.strain, d_.strain_inc, n,
                          family_, s0);
  else
    launch_vector_add(d_.strain, d_.strain_inc, 6 * n, s0);
  ++step_launches;
  // The copies below overwrite stretch and stretch_inv_old, which the strain kernel on s0 reads.
  // They run on other streams, so without this wait they could replace the old values while the
  // kernel is still using them.
  check_cuda(cudaDeviceSynchronize(), memory_file, __LINE__);
  // The roll-over to the next step, finished before any later job reads
  // the stretch.
  check_cuda(cudaMemcpyAsync(d_.stretch, d_.stretch_new, 6 * n * 8, cudaMemcpyDeviceToDevice, streams_[2]),
             memory_file, __LINE__);
  // Independent of the stretch copy, hence a stream of its own; the two waits below cover both.
  check_cuda(cudaMemcpyAsync(d_.stretch_inv_old, d_.stretch_inv, 6 * n * 8, cudaMemcpyDeviceToDevice, streams_[3]),
             memory_file, __LINE__);
  check_cuda(cudaStreamSynchronize(streams_[2]), memory_file, __LINE__);
  check_cuda(cudaStreamSynchronize(streams_[3]), memory_file, __LINE__);
  timer_record_stop(strains_timing_.compute);
}

// Collects pointers and counts for the stress functions and owns nothing. The result is valid
// until release_job frees the arrays or build_material_groups replaces the groups. The history
// pointer must already stand at the first value of this slice.
StressJobArrays ElementProcessing::stress_job_arrays(double* slice_history) const {
  StressJobArrays a;
  a.family = family_;
  a.ips_per_element = d_.ips_per_element;
  a.element_count = d_.element_count;
  a.ip_count = d_.ip_count;
  a.elem_fail = d_.elem_fail;
  a.elem_rigid = d_.elem_rigid;
  a.elem_size = d_.elem_size;
  a.elem_stiffness = d_.elem_stiffness;
  a.elem_value = d_.elem_value;
  a.ip_fail = d_.ip_fail;
  a.strain = d_.strain;
  a.strain_inc = d_.strain_inc;
  a.stress = d_.stress;
  a.stress_copy = d_.stress_copy();
  a.volume0 = d_.ip_volume0;
  a.volume = d_.ip_volume;
  a.history = d_.history;
  a.eos_data = d_.eos_data;
  a.defgrad = d_.defgrad;
  a.rotation = d_.rotation;
  a.stretch = d_.stretch;
  a.ip_work = d_.ip_work();
  a.ip_shear = d_.ip_shear();
  a.ip_bulk = d_.ip_bulk();
  a.ip_work_c = d_.ip_work_c();
  a.ip_work_d = d_.ip_work_d();
  a.temperature = d_.ip_temperature;
  a.ip_damage = d_.ip_damage;
  a.ip_plastic_strain = d_.ip_plastic_strain;
  a.ip_energy = d_.ip_energy;
  a.curve_head = d_.curve_head;
  a.curve_points = d_.curve_points;
  a.host_history = slice_history;
  a.staging = h_staging_;
  a.groups = grouping_.groups.data();
  a.group_count = static_cast<int32_t>(grouping_.groups.size());
  a.has_eos = grouping_.has_eos;
  a.all_rigid = grouping_.all_rigid;
  a.option_flag = static_cast<uint8_t>(option_flag_);
  a.eos_energy_work = eos_volume_work_active != 0;
  return a;
}

// Second job of a step, without effect when the host updates the stresses. It uses the increments
// and gradients of the kinematics job, so it has to follow that job.
cudaError_t ElementProcessing::stress_job(StressParam record) {
  last_stress = record;
  if (all_rigid_ || d_.element_count == 0 || record_.stress_on_gpu == 0) return cudaSuccess;
  start(stress_timing_.compute);
  StressJobArrays arrays = stress_job_arrays(record_.history);
  // Set here and not in stress_job_arrays, because set_temperatures uses the same collection and
  // has no stress record.
  arrays.eos_types = record.eos_types;
  const cudaError_t status = run_stress_job(arrays, record, stress_state_);
  timer_record_stop(stress_timing_.compute);
  // The point state changed on the device: a later fetch copies it again.
  for (int32_t kind : {kind_stress, kind_history, kind_plastic_strain, kind_damage, kind_ip_energy, kind_eos_values})
    copied_[static_cast<size_t>(kind)] = 0;
  // Returned after the marks are cleared, so a failed job does not leave old host copies marked as
  // current either.
  return status;
}

// Last job of a step. It brings the device up to date with the host's stresses and failure flags,
// adds the bulk viscosity on request and turns the stresses into nodal forces.
cudaError_t ElementProcessing::forces_job(InternalForcesParam record) {
  last_forces = record;
  if (all_rigid_ || d_.element_count == 0) return cudaSuccess;
  const uint64_t n = d_.ip_count;
  if (!host_arrays_registered_) {
    register_host(record.stress, 6 * n, 8);
    register_host(record.strain, 6 * n, 8);
    register_host(record.rotation, 9 * n, 8);
    register_host(record.defgrad, 9 * n, 8);
    // The record holds the history of the whole family, so the base leads to this slice; the
    // stress and strain pointers of the record are taken as they are.
    if (record.history != nullptr) register_host(record.history + history_base_, d_.history_length, 8);
  }
  // With the update on the host, the device's stresses are those of the last step until this copy.
  // With the update on the device they are already there, and a copy would overwrite them.
  if (record_.stress_on_gpu == 0) {
    start(forces_timing_.send);
    if (record.stress != nullptr)
      check_cuda(cudaMemcpy(d_.stress, record.stress, 6 * n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
    timer_record_stop(forces_timing_.send);
  }
  // The host's failure flags as they stand after its phases since the
  // kinematics job (an element the stress update eroded or the trim cut
  // off gives no force in this step, as in a host run).
  if (last_kinematics.fail != nullptr) {
    start(forces_timing_.send);
    // The force record is not used for the flags. The array named in the kinematics record is read
    // again here, so it has to exist until this job is done.
    check_cuda(cudaMemcpy(d_.elem_fail, last_kinematics.fail, d_.element_count * 4, cudaMemcpyHostToDevice),
               memory_file, __LINE__);
    timer_record_stop(forces_timing_.send);
  }
  if (record.bulk_terms != nullptr) default_bulk_viscosity(record);
  compute_internal_forces(record);
  // Set after both kinds of job have registered their arrays, so later steps skip the registration
  // in both.
  host_arrays_registered_ = true;
  return cudaSuccess;
}

// The default bulk viscosity of the step from the kinematics' volumes and
// strain increments and the host's terms of each element (whichever side
// updates the stresses); q and the elements' works go back to the host,
// which books the works and keeps q for a dump.
void ElementProcessing::default_bulk_viscosity(const InternalForcesParam& record) {
  const uint64_t E = d_.element_count, n = d_.ip_count;
  // The kernel and the copies back are all timed in this slot, so the compute row of the forces
  // leaves the bulk viscosity out.
  start(forces_timing_.send);
  // The host's q is sent on request. Otherwise the kernel finds the q that the previous call left
  // on the device, or the zeros of upload_model.
  if (record.bulk_q_send != 0 && record.bulk_q != nullptr)
    check_cuda(cudaMemcpy(d_.bulk_q, record.bulk_q, n * 8, cudaMemcpyHostToDevice), memory_file, __LINE__);
  check_cuda(cudaMemcpy(d_.bulk_terms, record.bulk_terms, 3 * E * 8, cudaMemcpyHostToDevice), memory_file,
             __LINE__);
  launch_default_bulk_viscosity(d_.bulk_terms, d_.strain_inc, d_.ip_volume, d_.bulk_q, d_.bulk_work,
                                d_.ips_per_element, E, record.time_step, record.bulk_after_start != 0, nullptr);
  ++step_launches;
  // Finishes q before it is copied back and before compute_internal_forces passes it to the stress
  // transformation on another stream.
  check_cuda(cudaDeviceSynchronize(), memory_file, __LINE__);
  if (record.bulk_q != nullptr)
    check_cuda(cudaMemcpy(record.bulk_q, d_.bulk_q, n * 8, cudaMemcpyDeviceToHost), memory_file, __LINE__);
  if (record.bulk_work != nullptr)
    check_cuda(cudaMemcpy(record.bulk_work, d_.bulk_work, E * 8, cudaMemcpyDeviceToHost), memory_file, __LINE__);
  timer_record_stop(forces_timing_.send);
}

// Output copies run on streams_[0] while the force kernels run on streams_[1], so the transfer is
// hidden behind the computation. The first call measures how long the forces take and lets
// tune_output_copies decide which copies fit.
void ElementProcessing::compute_internal_forces(const InternalForcesParam& record) {
  start(forces_timing_.compute);
  const uint64_t n = d_.ip_count;
  const uint32_t P = d_.ips_per_element;
  cudaStream_t s1 = streams_[1];
  cudaEvent_t before = nullptr, after = nullptr;
  const bool tuning = tuning_pending_;
  // In the measured call output_copies_ is still empty, so the time between the two events
  // contains no output copy.
  if (tuning) {
    check_cuda(cudaEventCreate(&before), memory_file, __LINE__);
    check_cuda(cudaEventCreate(&after), memory_file, __LINE__);
    check_cuda(cudaEventRecord(before, nullptr), memory_file, __LINE__);
  }
  // The result is kept in a variable because adding and removing the damping stress must go
  // together: the addition without the removal would leave damping in the stresses that the next
  // step starts from.
  const bool damping = record_.stiffness_damping != 0 && record.sim_time != 0.0;
  if (damping) {
    // Cleared before the kernel, so points that it leaves alone add nothing to the sum below.
    check_cuda(cudaMemset(d_.damping_work, 0, n * 4), memory_file, __LINE__);
    launch_stiffness_damping_add(d_.elem_fail, d_.elem_rigid, d_.damping_elem, d_.strain_inc, d_.ip_volume,
                                 d_.damping_work, d_.damping_ip, d_.stress, record.time_step, P, n);
    damping_work = reduce_sum_float(d_.damping_work, n, allocator_, nullptr);
  }
  // The preference is a setting of the device and outlasts this method, so it is put back after
  // the force kernels.
  check_cuda(cudaDeviceSetCacheConfig(cudaFuncCachePreferShared), memory_file, __LINE__);
  // Issued before the force kernels, so that the transfer overlaps them. Afterwards it would just
  // lengthen the step.
  issue_output_copies();
  // Three kernels pass their results along: transformed stresses, forces for each slot, sums at
  // the nodes. They share s1, which keeps them in order without waits. The q of the bulk viscosity
  // enters when this step formed it; otherwise null is passed.
  launch_transform_stress(d_.elem_fail, d_.elem_rigid, d_.stress, d_.rotation, d_.stress_work(), d_.ip_volume, P, n,
                          family_, s1, record.bulk_terms != nullptr ? d_.bulk_q : nullptr);
  launch_compute_forces(d_.elem_fail, d_.elem_rigid, d_.elem_nodes, d_.ip_volume, d_.stress_work(), d_.jacobian_inv,
                        d_.shape_table, d_.slot_force, d_.slot_pos, P, d_.nodes_per_element, d_.node_count,
                        n, d_.slot_count, family_, s1);
  launch_sum_forces(d_.node_start, d_.node_end, d_.slot_key, d_.slot_force, solver_.forces, d_.node_count, s1);
  step_launches += 3;
  check_cuda(cudaDeviceSetCacheConfig(cudaFuncCachePreferNone), memory_file, __LINE__);
  if (tuning) {
    check_cuda(cudaEventRecord(after, s1), memory_file, __LINE__);
    // Elapsed time can be read only when both events have completed.
    check_cuda(cudaDeviceSynchronize(), memory_file, __LINE__);
    float force_ms = 0.0f;
    check_cuda(cudaEventElapsedTime(&force_ms, before, after), memory_file, __LINE__);
    check_cuda(cudaEventDestroy(before), memory_file, __LINE__);
    check_cuda(cudaEventDestroy(after), memory_file, __LINE__);
    tune_output_copies(record, force_ms);
    tuning_pending_ = false;
  }
  // Waits for the forces and for the output copies. The copies were marked as done when they were
  // issued, and this wait makes that true before the host goes on.
  check_cuda(cudaDeviceSynchronize(), memory_file, __LINE__);
  // Comes after the wait because the transformation on s1 reads the stresses with the damping in
  // them.
  if (damping)
    launch_stiffness_damping_remove(d_.elem_fail, d_.elem_rigid, d_.damping_ip, d_.stress, P, n);
  timer_record_stop(forces_timing_.compute);
}

// Times each possible output copy alone, then keeps those that together fit into 1.1 times the
// force time. With forces of 2.0 ms the budget is 2.2; copies of 0.9, 0.6, 0.9 and 0.6 ms give the
// first, second and fourth.
void ElementProcessing::tune_output_copies(const InternalForcesParam& record, float force_ms) {
  const uint64_t n = d_.ip_count;
  // The order is the priority, since the selection goes through the list from the front. Taking
  // the stress from the stress job's copy keeps the damping part out, which d_.stress can hold
  // while the copies run.
  std::vector<OutputCopy> candidates;
  if (record_.defgrad_output != 0 && record.defgrad != nullptr)
    candidates.push_back({9 * n, d_.defgrad_out, record.defgrad, kind_defgrad});
  if (record_.stress_on_gpu != 0 && record.stress != nullptr)
    candidates.push_back({6 * n, d_.stress_copy(), record.stress, kind_stress});
  if (record.rotation != nullptr) candidates.push_back({9 * n, d_.rotation, record.rotation, kind_rotation});
  if (record.strain != nullptr) candidates.push_back({6 * n, d_.strain, record.strain, kind_strain});
  std::vector<float> times;
  for (const OutputCopy& c : candidates) {
    cudaEvent_t a = nullptr, b = nullptr;
    check_cuda(cudaEventCreate(&a), memory_file, __LINE__);
    check_cuda(cudaEventCreate(&b), memory_file, __LINE__);
    check_cuda(cudaEventRecord(a, nullptr), memory_file, __LINE__);
    check_cuda(cudaMemcpyAsync(c.destination, c.source, c.count * 8, cudaMemcpyDeviceToHost, streams_[0]),
               memory_file, __LINE__);
    check_cuda(cudaEventRecord(b, streams_[0]), memory_file, __LINE__);
    // Empties the device before the next candidate, so the copies do not share the bus and each
    // time stands for one copy alone.
    check_cuda(cudaDeviceSynchronize(), memory_file, __LINE__);
    float ms = 0.0f;
    check_cuda(cudaEventElapsedTime(&ms, a, b), memory_file, __LINE__);
    check_cuda(cudaEventDestroy(a), memory_file, __LINE__);
    check_cuda(cudaEventDestroy(b), memory_file, __LINE__);
    times.push_back(ms);
    // The measurement is a full copy, so the host array is current for this step even when the
    // candidate is not chosen.
    copied_[static_cast<size_t>(c.kind)] = 1;
  }
  // The chosen entries are used in later steps with the host pointers of this record, so those
  // arrays must stay where they are.
  for (int32_t k : select_output_copies(1.1f * force_ms, times))
    output_copies_.push_back(candidates[static_cast<size_t>(k)]);
}

void ElementProcessing::issue_output_copies() {
  for (const OutputCopy& c : output_copies_) {
    // With the stress update on the device the stress copy belongs to the
    // step's stress job; the defgrad copy needs this step's reorder.
    if (c.kind == kind_defgrad && !defgrad_out_current_) continue;
    check_cuda(cudaMemcpyAsync(c.destination, c.source, c.count * 8, cudaMemcpyDeviceToHost, streams_[0]),
               memory_file, __LINE__);
    sync_check(streams_[0], __LINE__);
    // Marked at issue; compute_internal_forces waits for the device before it returns, so no
    // caller sees the mark ahead of the data.
    copied_[static_cast<size_t>(c.kind)] = 1;
  }
}

// ---- element array copies --------------------------------------------------

double* ElementProcessing::slice_ip_host(double* host, int32_t width) const {
  // The cast makes the whole product 64 bits wide, as it is formed from the left. With width 6,
  // first element 100 and 8 points the slice starts 4800 doubles into the family's array.
  return host + static_cast<int64_t>(width) * record_.first_elem * record_.ips_per_elem;
}

// Expects the host array of the whole family and fills the part of this slice. Arrays in point
// order are copied directly by the block after the switch; those in component order pass through
// the staging buffer and leave source null, so that block skips them.
cudaError_t ElementProcessing::get_array(int32_t kind, double* host_array) {
  if (d_.element_count == 0 || host_array == nullptr) return cudaSuccess;
  // The mark belongs to the kind, not to the pointer: a second request in the same step returns
  // without a copy even for another host array. It is lifted by the kinematics job, by the stress
  // job for the state it changes, and by the set functions.
  if (kind >= 0 && kind < element_array_kind_count && copied_[static_cast<size_t>(kind)] != 0) return cudaSuccess;
  if (kind == kind_history && d_.history_length == 0) return cudaSuccess;
  const uint64_t n = d_.ip_count;
  const double* source = nullptr;
  uint64_t count = 0;
  double* target = nullptr;
  switch (kind) {
    case kind_rotation: source = d_.rotation; count = 9 * n; target = slice_ip_host(host_array, 9); break;
    case kind_defgrad:
      // With the output setting the kinematics job has already formed this order. Otherwise it is
      // formed here at the first request, on the default stream, which also orders it before the
      // blocking copy below.
      if (!defgrad_out_current_) {
        launch_reorder_from_stride(d_.defgrad, d_.defgrad_out, 9, 0, static_cast<uint32_t>(n), n, nullptr);
        defgrad_out_current_ = true;
      }
      source = d_.defgrad_out; count = 9 * n; target = slice_ip_host(host_array, 9);
      break;
    case kind_stretch: source = d_.stretch; count = 6 * n; target = slice_ip_host(host_array, 6); break;
    case kind_stretch_inv: source = d_.stretch_inv; count = 6 * n; target = slice_ip_host(host_array, 6); break;
    case kind_stress: source = d_.stress; count = 6 * n; target = slice_ip_host(host_array, 6); break;
    case kind_strain: source = d_.strain; count = 6 * n; target = slice_ip_host(host_array, 6); break;
    case kind_strain_inc: source = d_.strain_inc; count = 6 * n; target = slice_ip_host(host_array, 6); break;
    // The history has no fixed width for a point, so its place comes from history_base_ and not
    // from the element number.
    case kind_history: source = d_.history; count = d_.history_length; target = host_array + history_base_; break;
    case kind_current_gradients: {
      const uint32_t w = d_.jacobian_width;
      check_cuda(cudaMemcpy(h_staging_, d_.jacobian_inv, w * n * 8, cudaMemcpyDeviceToHost), memory_file,
                 __LINE__);
      double* host = slice_ip_host(host_array, static_cast<int32_t>(w));
      // Inverse of transpose_to_components: component c of point i comes from c n + i and goes to
      // i w + c.
      for (uint64_t i = 0; i < n; ++i)
        for (uint32_t c = 0; c < w; ++c) host[i * w + c] = h_staging_[c * n + i];
      break;
    }
    case kind_current_volumes: source = d_.ip_volume; count = n; target = slice_ip_host(host_array, 1); break;
    case kind_eos_values:
      if (d_.eos_data != nullptr) {
        double* host = slice_ip_host(host_array, 3);
        check_cuda(cudaMemcpy(h_staging_, d_.eos_data, 3 * n * 8, cudaMemcpyDeviceToHost), memory_file, __LINE__);
        for (uint64_t i = 0; i < n; ++i)
          for (uint64_t c = 0; c < 3; ++c) host[3 * i + c] = h_staging_[c * n + i];
      }
      break;
    default: break;
  }
  if (source != nullptr && target != nullptr) {
    register_host(target, count, 8);
    check_cuda(cudaMemcpy(target, source, count * 8, cudaMemcpyDeviceToHost), memory_file, __LINE__);
  }
  if (kind >= 0 && kind < element_array_kind_count) copied_[static_cast<size_t>(kind)] = 1;
  return cudaSuccess;
}

// The single precision counterpart of get_array, with the same marks. Element energies are placed
// by element number, point values by the first point of the slice.
cudaError_t ElementProcessing::get_array_energy(int32_t kind, float* host_array) {
  if (d_.element_count == 0 || host_array == nullptr) return cudaSuccess;
  if (kind >= 0 && kind < element_array_kind_count && copied_[static_cast<size_t>(kind)] != 0) return cudaSuccess;
  const uint64_t E = d_.element_count, n = d_.ip_count;
  const uint64_t first_ip = uint64_t(record_.first_elem) * d_.ips_per_element;
  if (kind == kind_elem_energy) {
    launch_sum_energy(d_.ip_energy, d_.elem_energy, d_.ips_per_element, E, family_, nullptr);
    register_host(host_array + record_.first_elem, E, 4);
    check_cuda(cudaMemcpy(host_array + record_.first_elem, d_.elem_energy, E * 4, cudaMemcpyDeviceToHost),
               memory_file, __LINE__);
    // upload_model also left the sums at zero, so the kernel finds the same start at each call.
    check_cuda(cudaMemset(d_.elem_energy, 0, E * 4), memory_file, __LINE__);
  } else if ((kind == kind_damage && d_.ip_damage != nullptr) || kind == kind_ip_energy) {
    const float* source = kind == kind_damage ? d_.ip_damage : d_.ip_energy;
    register_host(host_array + first_ip, n, 4);
    check_cuda(cudaMemcpy(host_array + first_ip, source, n * 4, cudaMemcpyDeviceToHost), memory_file, __LINE__);
  }
  if (kind >= 0 && kind < element_array_kind_count) copied_[static_cast<size_t>(kind)] = 1;
  return cudaSuccess;
}

// Reads one element without moving a whole array and leaves the marks alone. The element number is
// local to the slice, and the buffer must hold width times points: 48 doubles for the stress with
// 8 points. An element out of range or an array not offered leaves the buffer unchanged.
cudaError_t ElementProcessing::get_element_values(int32_t kind, int32_t local_element, double* buffer) {
  if (d_.element_count == 0 || buffer == nullptr || local_element < 0 || uint64_t(local_element) >= d_.element_count)
    return cudaSuccess;
  // Element 10 with 8 points starts at point 80, so its stress starts at value 480. This works for
  // arrays in point order; the deformation gradient is in component order and is not offered here.
  const uint64_t P = d_.ips_per_element, at = uint64_t(local_element) * P;
  const double* source = nullptr;
  uint64_t width = 0;
  switch (kind) {
    case kind_rotation: source = d_.rotation; width = 9; break;
    case kind_stretch: source = d_.stretch; width = 6; break;
    case kind_stretch_inv: source = d_.stretch_inv; width = 6; break;
    case kind_stress: source = d_.stress; width = 6; break;
    case kind_strain: source = d_.strain; width = 6; break;
    case kind_strain_inc: source = d_.strain_inc; width = 6; break;
    case kind_plastic_strain:
      if (d_.ip_plastic_strain == nullptr) return cudaSuccess;
      check_cuda(cudaMemcpy(h_elem_floats_, d_.ip_plastic_strain + at, P * 4, cudaMemcpyDeviceToHost), memory_file,
                 __LINE__);
      for (uint64_t k = 0; k < P; ++k) buffer[k] = static_cast<double>(h_elem_floats_[k]);
      return cudaSuccess;
    default: return cudaSuccess;
  }
  check_cuda(cudaMemcpy(buffer, source + width * at, width * P * 8, cudaMemcpyDeviceToHost), memory_file, __LINE__);
  return cudaSuccess;
}

// Writes the slice's part of a family array to the device and lifts the mark of the kind, so the
// next get_array fetches the new values. The layouts are the mirror image of those in get_array.
cudaError_t ElementProcessing::set_array(int32_t kind, double* host_array) {
  last_set_array = host_array;
  if (d_.element_count == 0) return cudaSuccess;
  // Stands before the null test because the reference is read from record_, and the pointer passed
  // in is not used for it.
  if (kind == kind_reference) {
    upload_reference();
    return cudaSuccess;
  }
  if (host_array == nullptr) return cudaSuccess;
  const uint64_t n = d_.ip_count;
  auto up = [](double* target, const double* source, uint64_t count, int32_t line) {
    if (target != nullptr && count > 0)
      check_cuda(cudaMemcpy(target, source, count * 8, cudaMemcpyHostToDevice), memory_file, line);
  };
  switch (kind) {
    case kind_defgrad:
    case kind_defgrad0:
      transpose_to_components(slice_ip_host(host_array, 9), h_staging_, n, 9);
      up(kind == kind_defgrad ? d_.defgrad : d_.defgrad0, h_staging_, 9 * n, __LINE__);
      // Switched on without looking at the values. For an identity the product changes nothing and
      // costs just the extra launch.
      if (kind == kind_defgrad0) defgrad0_active_ = true;
      break;
    case kind_rotation: up(d_.rotation, slice_ip_host(host_array, 9), 9 * n, __LINE__); break;
    // The inverse stretch of this step and the last follow the stretch, as
    // on the host.
    case kind_stretch: upload_stretch(slice_ip_host(host_array, 6)); break;
    case kind_stretch_inv: up(d_.stretch_inv, slice_ip_host(host_array, 6), 6 * n, __LINE__); break;
    case kind_stress:
      up(d_.stress, slice_ip_host(host_array, 6), 6 * n, __LINE__);
      // The force job's copy to the host takes the stress job's snapshot: it
      // holds the stresses just set, not those before them.
      if (record_.stress_on_gpu != 0 && d_.stress_copy() != nullptr)
        check_cuda(cudaMemcpy(d_.stress_copy(), d_.stress, 6 * n * 8, cudaMemcpyDeviceToDevice), memory_file,
                   __LINE__);
      break;
    case kind_strain: up(d_.strain, slice_ip_host(host_array, 6), 6 * n, __LINE__); break;
    case kind_strain_inc: up(d_.strain_inc, slice_ip_host(host_array, 6), 6 * n, __LINE__); break;
    // With the stress update on the host there is no history array on the device, and the helper
    // skips the null target.
    case kind_history: up(d_.history, host_array + history_base_, d_.history_length, __LINE__); break;
    case kind_current_gradients:
      transpose_to_components(slice_ip_host(host_array, static_cast<int32_t>(d_.jacobian_width)), h_staging_, n,
                              d_.jacobian_width);
      up(d_.jacobian_inv, h_staging_, uint64_t{d_.jacobian_width} * n, __LINE__);
      break;
    case kind_current_volumes: up(d_.ip_volume, slice_ip_host(host_array, 1), n, __LINE__); break;
    case kind_eos_values:
      if (d_.eos_data != nullptr) {
        const double* host = slice_ip_host(host_array, 3);
        // Same reordering as on reading, in the other direction: value c of point i goes to c n +
        // i of the staging buffer.
        for (uint64_t i = 0; i < n; ++i)
          for (uint64_t c = 0; c < 3; ++c) h_staging_[c * n + i] = host[3 * i + c];
        up(d_.eos_data, h_staging_, 3 * n, __LINE__);
      }
      break;
    // Returns directly, since the temperatures have no host copy here whose mark would have to be
    // lifted.
    case kind_temperature: return set_temperatures(host_array);
    default: break;
  }
  if ((kind >= 1 && kind <= 9) || kind == kind_eos_values) copied_[static_cast<size_t>(kind)] = 0;
  // upload_stretch has replaced the inverse as well, so a host copy of the inverse is out of date
  // too.
  if (kind == kind_stretch) copied_[kind_stretch_inv] = 0;
  return cudaSuccess;
}

// Handles damage and point energy; for another kind the target stays null and nothing is copied.
// The damage array is also null when the host updates the stresses.
cudaError_t ElementProcessing::set_array_float(int32_t kind, float* host_array) {
  if (d_.element_count == 0 || host_array == nullptr) return cudaSuccess;
  const uint64_t n = d_.ip_count;
  const uint64_t first_ip = uint64_t(record_.first_elem) * d_.ips_per_element;
  float* target = kind == kind_damage ? d_.ip_damage : kind == kind_ip_energy ? d_.ip_energy : nullptr;
  if (target != nullptr)
    check_cuda(cudaMemcpy(target, host_array + first_ip, n * 4, cudaMemcpyHostToDevice), memory_file, __LINE__);
  if (kind == kind_damage || kind == kind_ip_energy) copied_[static_cast<size_t>(kind)] = 0;
  return cudaSuccess;
}

// The temperatures are set from the history of the whole family, so the base is added to reach
// this slice. Without the stress update on the device the temperature array does not exist, and
// the call has no effect.
cudaError_t ElementProcessing::set_temperatures(const double* family_history) {
  if (d_.element_count == 0 || d_.ip_temperature == nullptr || d_.history == nullptr) return cudaSuccess;
  // The upload only reads the host history.
  return set_group_temperatures(stress_job_arrays(const_cast<double*>(family_history) + history_base_));
}

// ---- timing rows -------------------------------------------------------------

void ElementProcessing::print_timing() const {
  const std::string name = family_name(family_);
  strains_timing_.write(name + " strains");
  // The stress row is left out when the host does the update, since stress_job then returns before
  // it starts a timer.
  if (record_.stress_on_gpu != 0) stress_timing_.write(name + " stress");
  forces_timing_.write(name + " forces");
}

// Adds the three totals of each record. A stress record that was not used is included in the loop
// as well.
float ElementProcessing::timing_total() const {
  float total = 0.0f;
  for (const TimingRecord* r : {&strains_timing_, &stress_timing_, &forces_timing_})
    total += r->totals[0] + r->totals[1] + r->totals[2];
  return total;
}
