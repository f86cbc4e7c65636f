/*
 * Runs one set of SPH particles on a CUDA device. Construction picks the device, allocates and
 * fills the arrays; each run_step then sends up the host's forces and state flags, finds the
 * particles' box, fits a cell grid to it, sorts the particles into cells, runs the kernel chain of
 * the formulation and brings the results down. The launches pass their data through the shared
 * array record a_, so their order matters: the sorted copies and cell tables hold for the state
 * they were made from, and reduce_buffer carries energy terms first and step limits later. The
 * box, cell size and cell table size carry over from one step to the next.
 */
#include "sph/device/sph_fluid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gpu/cuda_checks.h"
#include "gpu/device_enumeration.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/tracked_memory.h"
#include "sph/device/sph_equation_of_state.h"
#include "state/run_control.h"

namespace {

// Cell tables beyond this many doubled entries: the automatic table stops
// growing and the cells are enlarged instead, for good.
constexpr uint64_t largest_doubled_table = 134217728;

// Does not return, so choose_device can call it in the middle of its checks without a fallback
// value for device_. The flush comes before the exit so that the message is out first.
[[noreturn]] void no_usable_device() {
  if (progress_display == 1) clear_progress_line();
  std::printf("\n Error: All CUDA 1.3 (or higher) capable devices are either busy or unavailable.\n");
  std::fflush(stdout);
  exit_program(1);
}

// More free memory first; equal memory: the larger device id first.
bool device_rank_compare(const std::pair<int32_t, uint64_t>& a, const std::pair<int32_t, uint64_t>& b) {
  if (a.second != b.second) return a.second > b.second;
  return a.first > b.first;
}

// Starts and stops one slot of a timing record around a block.
class Timed {
 public:
  // Only the start time is set here; the destructor stops the slot, so a slot covers the rest of
  // the scope the object stands in. That is why the chains open blocks around their phases:
  // widening a block charges more work to its slot.
  explicit Timed(TimerSlot& slot) : slot_(slot) { slot_.start = std::chrono::steady_clock::now(); }
  ~Timed() { timer_record_stop(slot_); }
  // A copy would stop the same slot a second time at its own end of scope.
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  TimerSlot& slot_;
};

// The caller passes its own __LINE__, because the macro used in here would name this helper for
// every failed copy. The size is in bytes, unlike zero, which counts 4-byte values.
void copy_to_device(void* device, const void* host, uint64_t bytes, int32_t line) {
  check_cuda(cudaMemcpy(device, host, bytes, cudaMemcpyHostToDevice), __FILE__, line);
}
void copy_to_host(void* host, const void* device, uint64_t bytes, int32_t line) {
  check_cuda(cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost), __FILE__, line);
}

const char* formulation_line(int32_t formulation) {
  switch (formulation) {
    case 1: return "  Classic SPH formulation\n\n";
    case 2: return "  MultiFluid SPH formulation\n\n";
    case 3: return "  Godunov SPH formulation\n\n";
    case 4: return "  Renormalized Classic formulation\n\n";
    case 5: return "  Surface tension formulation\n\n";
    case 10: return "  ALE-SPH formulation\n\n";
    case 101: return "  Symplectic SPH formulation\n\n";
    case 1000: return "  Solid SPH formulation\n\n";
    default: return "";
  }
}

}  // namespace

// The order of the calls is fixed: choose_device makes the device current before allocate takes
// memory on it, and upload_initial tells from the null pointers which arrays the formulation has.
// Both need the counts and the formulation set in between.
SphFluid::SphFluid(const SphCreateParam& param, const std::string& folder, bool two_d, bool water_entry) {
  two_d_ = two_d;
  water_entry_ = water_entry;
  folder_ = folder;
  info_path_ = folder + "sph.info";
  for (auto& t : timings_) t = std::make_unique<TimingRecord>(info_path_);
  choose_device();
  n_particles_ = static_cast<uint32_t>(param.n_particles);
  n_prop_sets_ = param.n_prop_sets;
  // A cell count of -1 asks for the automatic table, which starts at four entries per particle
  // (1000 particles give 4000) and may be reallocated larger by adapt_cell_size. With a given
  // count the table keeps its size and the cells grow instead.
  auto_cell_table_ = param.n_cells == -1;
  n_cells_ = auto_cell_table_ ? 4 * n_particles_ : static_cast<uint32_t>(param.n_cells);
  // Lengths in floats, four per particle; the copies multiply them by 4 again to get bytes.
  len_pos_ = len_vel_ = len_force_ = 4 * param.n_particles;
  dimension_ = param.dimension;
  formulation_ = param.formulation;
  symmetry_plane_ = param.symmetry_plane;
  cell_size_ = param.support_length;
  // Taken from the first property set. The table holds floats, so the type is floored to an
  // integer in the same way as in sph_equation_of_state.
  eos_type_ = static_cast<int32_t>(std::floor(param.prop[sph_prop_eos_type]));
  allocate();
  upload_initial(param);
  // Runs before a two-dimensional module has its dimension_ forced to 2, so the report names the
  // dimension given in the record.
  write_info();
  // A fresh device holds a cleared block before the first upload.
  if (water_entry_) wel::clear_block();
  // The two-dimensional module's kernels are two-dimensional whatever its
  // record says.
  if (two_d_) dimension_ = 2;
}

// The timing goes out first, and only if write_info managed to create the report. Memory follows,
// then the cached blocks of the allocator, and last the device reset.
SphFluid::~SphFluid() {
  if (info_written_) {
    if (std::FILE* f = std::fopen(info_path_.c_str(), "a")) {
      std::fprintf(f, "[ SPH TIMING INFO ]\n");
      std::fclose(f);
    }
    print_timing(true);
  }
  // Mirrors upload_initial, which returns before allocating the two box arrays in counting mode.
  if (!gpu_memory_counting_mode) {
    tracked_host_free(box_min_);
    tracked_host_free(box_max_);
  }
  // The list has to name each array that allocate can create: one left out would stay allocated
  // when the device is not reset. cell_start and cell_end are read from a_ here because
  // adapt_cell_size may have replaced the first pair.
  void* arrays[] = {a_.split_x,      a_.split_y,          a_.split_z,         a_.reduce_buffer,  a_.force,
                    a_.external_force, a_.pos,            a_.vel,             a_.vel_old,        a_.rho,
                    a_.rho_old,      a_.pressure,         a_.energy,          a_.energy_old,     a_.sound_speed,
                    a_.density_rate, a_.energy_rate,      a_.xsph_sum,        a_.ghost,          a_.state,
                    a_.material_index, a_.property_table, a_.lighting_time,   a_.hash,           a_.particle_index,
                    a_.cell_start,   a_.cell_end,         a_.sorted_pos,      a_.sorted_vel,     a_.sorted_rho,
                    a_.sorted_pressure, a_.sorted_energy, a_.sorted_sound_speed, a_.sorted_state, a_.sorted_material,
                    a_.viscosity_switch, a_.grad_vx,     a_.grad_vy,          a_.grad_vz,         a_.grad_rho,
                    a_.pos_old,      a_.ale_volume,       a_.ale_volume_old,  a_.renorm_diag,    a_.renorm_upper,
                    a_.density_gradient, a_.free_surface, a_.stress_a, a_.stress_b, a_.stress_a_old,
                    a_.stress_b_old, a_.sorted_stress_a, a_.sorted_stress_b, a_.art_stress_a, a_.art_stress_b,
                    a_.strain_rate_a, a_.strain_rate_b, a_.rotation_rate, a_.plastic_strain, a_.effective_stress,
                    a_.jh_state, a_.solid_fail, a_.packed_stress};
  for (void* array : arrays) tracked_cuda_free(array, __FILE__, __LINE__);
  // The cache's blocks go back before a reset, which would take them away
  // from under it.
  allocator_.free_all();
  // A reset destroys everything this process holds on the device, other users' memory included. It
  // is therefore done only when no device ids were selected for the run and the module picked its
  // device itself.
  if (!shared_device_) check_cuda(cudaDeviceReset(), __FILE__, __LINE__);
}

// A single selected id is taken as it is, without ranking. With several ids the choice is limited
// to them, and with none the enumerated devices compete; the one with the most free memory wins.
void SphFluid::choose_device() {
  std::vector<int32_t> ids;
  get_selected_gpu_ids(ids);
  shared_device_ = !ids.empty();
  if (ids.size() == 1) {
    device_ = ids[0];
  } else {
    if (ids.empty()) {
      // No device at all is the same answer as no usable one.
      int count = 0;
      const cudaError_t code = cudaGetDeviceCount(&count);
      if (code == cudaErrorNoDevice || (code == cudaSuccess && count == 0)) {
        // Resets the error that the failed query left recorded in the CUDA runtime.
        cudaGetLastError();
        no_usable_device();
      }
      check_cuda(code, __FILE__, __LINE__);
      if (count_capable_devices(__FILE__, __LINE__) == 0) no_usable_device();
    }
    std::vector<std::pair<int32_t, uint64_t>> records;
    enumerate_devices(records);
    if (!ids.empty())
      std::erase_if(records, [&](const auto& r) { return std::find(ids.begin(), ids.end(), r.first) == ids.end(); });
    // After the sort the front record has the most free memory, so a front value of 0 means that
    // no candidate has any. For example, devices 0, 1 and 2 with 4, 8 and 8 GB free give device 2:
    // it ties with device 1 and has the larger id.
    std::sort(records.begin(), records.end(), device_rank_compare);
    if (records.empty() || records.front().second == 0) no_usable_device();
    device_ = records.front().first;
  }
  select_device(device_);
}

// Counts are in 4-byte elements. Arrays of n values, four-float records and cell tables are common
// to all modules; the blocks at the end add what a single formulation needs. Pointers of the other
// formulations are left alone, and upload_initial relies on them being null.
void SphFluid::allocate() {
  const uint64_t n = n_particles_;
  const auto floats = [&](uint64_t count) {
    return static_cast<float*>(tracked_cuda_malloc(count, 4, __FILE__, __LINE__));
  };
  const auto words = [&](uint64_t count) {
    return static_cast<uint32_t*>(tracked_cuda_malloc(count, 4, __FILE__, __LINE__));
  };
  const auto vec4 = [&]() { return static_cast<SphVec4*>(tracked_cuda_malloc(4 * n, 4, __FILE__, __LINE__)); };
  a_.split_x = floats(n);
  a_.split_y = floats(n);
  a_.split_z = floats(n);
  a_.reduce_buffer = floats(n);
  a_.force = vec4();
  a_.external_force = vec4();
  a_.pos = vec4();
  a_.vel = vec4();
  a_.vel_old = vec4();
  a_.rho = floats(n);
  a_.rho_old = floats(n);
  a_.pressure = floats(n);
  a_.energy = floats(n);
  a_.energy_old = floats(n);
  a_.sound_speed = floats(n);
  a_.density_rate = floats(n);
  a_.energy_rate = floats(n);
  a_.xsph_sum = vec4();
  a_.ghost = reinterpret_cast<int32_t*>(words(n));
  a_.state = words(n);
  a_.material_index = words(n);
  a_.property_table = floats(static_cast<uint64_t>(sph_prop_width) * static_cast<uint64_t>(n_prop_sets_));
  a_.lighting_time = floats(n);
  a_.hash = words(n);
  a_.particle_index = words(n);
  a_.cell_start = words(n_cells_);
  a_.cell_end = words(n_cells_);
  a_.sorted_pos = vec4();
  a_.sorted_vel = vec4();
  a_.sorted_rho = floats(n);
  a_.sorted_pressure = floats(n);
  a_.sorted_energy = floats(n);
  a_.sorted_sound_speed = floats(n);
  a_.sorted_state = words(n);
  a_.sorted_material = words(n);
  // The water entry lab has the Renormalized Classic arrays only.
  const int32_t arrays_of = water_entry_ ? 4 : formulation_;
  if (arrays_of == 101) a_.viscosity_switch = floats(n);
  if (arrays_of == 3)
    for (float** grad : {&a_.grad_vx, &a_.grad_vy, &a_.grad_vz, &a_.grad_rho}) *grad = floats(3 * n);
  // Each symmetric matrix is split into two arrays of three floats per particle, the diagonal and
  // the upper off-diagonal terms; the density gradient takes a third array of the same size.
  if (arrays_of == 4) {
    for (float** matrix : {&a_.renorm_diag, &a_.renorm_upper, &a_.density_gradient}) *matrix = floats(3 * n);
    a_.free_surface = floats(n);
  }
  if (arrays_of == 10) {
    a_.pos_old = vec4();
    a_.ale_volume = floats(n);
    a_.ale_volume_old = floats(n);
  }
  if (arrays_of == 1000) {
    for (SphVec4** v : {&a_.stress_a, &a_.stress_b, &a_.stress_a_old, &a_.stress_b_old, &a_.sorted_stress_a,
                        &a_.sorted_stress_b, &a_.art_stress_a, &a_.art_stress_b, &a_.strain_rate_a, &a_.strain_rate_b,
                        &a_.rotation_rate, &a_.jh_state})
      *v = vec4();
    a_.plastic_strain = floats(n);
    a_.effective_stress = floats(n);
    a_.solid_fail = words(n);
    // Six stress components per particle, packed by launch_pack_stress for the copy to the host.
    a_.packed_stress = floats(6 * n);
  }
  // Kernels take the counts from a_, not from the members, so n_cells must be set again wherever
  // the cell tables are replaced.
  a_.n_particles = n_particles_;
  a_.n_cells = n_cells_;
}

// The count is in 4-byte values, so a four-float record array needs 4 * n. Zero bytes are 0 for
// floats and integers alike, which lets one function serve both. A null array is skipped, so
// callers may pass arrays that the formulation does not have.
void SphFluid::zero(void* array, uint64_t floats) {
  if (array != nullptr && floats > 0) check_cuda(cudaMemset(array, 0, 4 * floats), __FILE__, __LINE__);
}

// Fills the device arrays from the set-up record. Values that follow from the property sets (sound
// speed, lighting time, starting energy, particle volume) are worked out on the host and copied
// up, then the first particle box is formed.
void SphFluid::upload_initial(const SphCreateParam& param) {
  const uint64_t n = n_particles_;
  {
    Timed timed(timings_[sph_timing_sort]->send);
    copy_to_device(a_.pos, param.coord, 16 * n, __LINE__);
    copy_to_device(a_.vel, param.velo, 16 * n, __LINE__);
    copy_to_device(a_.vel_old, param.velo, 16 * n, __LINE__);
    copy_to_device(a_.rho, param.density, 4 * n, __LINE__);
    copy_to_device(a_.rho_old, param.density, 4 * n, __LINE__);
    copy_to_device(a_.ghost, param.ghost, 4 * n, __LINE__);
    copy_to_device(a_.state, param.fail, 4 * n, __LINE__);
    copy_to_device(a_.material_index, param.geo, 4 * n, __LINE__);
    copy_to_device(a_.property_table, param.prop, 4 * sph_prop_width * static_cast<uint64_t>(n_prop_sets_),
                   __LINE__);
    for (void* array : {static_cast<void*>(a_.xsph_sum), static_cast<void*>(a_.force)}) zero(array, 4 * n);
    for (float* array : {a_.density_rate, a_.energy_rate, a_.pressure, a_.energy, a_.energy_old}) zero(array, n);
    // Arrays every step fills before reading: zeroed so that nothing
    // depends on what the device memory held.
    for (float* array : {a_.split_x, a_.split_y, a_.split_z, a_.reduce_buffer, a_.sorted_rho, a_.sorted_pressure,
                         a_.sorted_energy, a_.sorted_sound_speed})
      zero(array, n);
    for (void* array : {static_cast<void*>(a_.external_force), static_cast<void*>(a_.sorted_pos),
                        static_cast<void*>(a_.sorted_vel)})
      zero(array, 4 * n);
    for (uint32_t* array : {a_.hash, a_.particle_index, a_.sorted_state, a_.sorted_material}) zero(array, n);
    zero(a_.cell_start, n_cells_);
    zero(a_.cell_end, n_cells_);

    std::vector<float> sound_speed(n), lighting_time(n, 0.0f), start_energy(n, 0.0f);
    for (uint64_t i = 0; i < n; ++i) {
      // geo holds 1-based set numbers: set 1 starts at offset 0, set 3 at twice the row width. A
      // number of 0 would read in front of the table.
      const float* set = param.prop + static_cast<uint64_t>(param.geo[i] - 1) * sph_prop_width;
      sound_speed[i] = sph_reference_sound_speed(set);
      // The water entry lab lights nothing and starts without energy.
      if (!water_entry_ && static_cast<int32_t>(std::floor(set[sph_prop_eos_type])) == 4) {
        // The detonation front travels from the detonation point at constant speed, so a particle
        // lights at distance / velocity + start time. An offset of (3, 4, 0) with velocity 5000
        // and start time 0 gives 5 / 5000 = 0.001. Until that time the JWL law treats the particle
        // as compressed by the linear law.
        const float dx = param.coord[4 * i] - set[sph_prop_detonation_point];
        const float dy = param.coord[4 * i + 1] - set[sph_prop_detonation_point + 1];
        const float dz = param.coord[4 * i + 2] - set[sph_prop_detonation_point + 2];
        lighting_time[i] =
            std::sqrt(dx * dx + dy * dy + dz * dz) / set[sph_prop_detonation_velocity] + set[sph_prop_detonation_time];
        // The equation of state works with energy per mass, so the energy per volume of the set is
        // divided by the reference density: 8e9 / 1600 gives 5e6.
        start_energy[i] = set[sph_prop_eos_param + 5] / set[sph_prop_rho0];
      }
    }
    copy_to_device(a_.sound_speed, sound_speed.data(), 4 * n, __LINE__);
    copy_to_device(a_.lighting_time, lighting_time.data(), 4 * n, __LINE__);
    copy_to_device(a_.energy, param.restart_flag != 0 ? param.eint : start_energy.data(), 4 * n, __LINE__);
    copy_to_device(a_.energy_old, start_energy.data(), 4 * n, __LINE__);
    // The lab starts from the set-up's pressures.
    if (water_entry_) copy_to_device(a_.pressure, param.pres, 4 * n, __LINE__);
    // This launch goes straight to a kernel and not through zero, so it needs its own null test.
    if (a_.viscosity_switch != nullptr) launch_set_mem_float(a_.viscosity_switch, 0.0f, n);
    for (float* grad : {a_.grad_vx, a_.grad_vy, a_.grad_vz, a_.grad_rho}) zero(grad, 3 * n);
    for (float* matrix : {a_.renorm_diag, a_.renorm_upper, a_.density_gradient}) zero(matrix, 3 * n);
    zero(a_.free_surface, n);
    // Solid SPH starts without stress, plastic strain, damage or failure.
    for (void* v : {static_cast<void*>(a_.stress_a), static_cast<void*>(a_.stress_b),
                    static_cast<void*>(a_.stress_a_old), static_cast<void*>(a_.stress_b_old),
                    static_cast<void*>(a_.sorted_stress_a), static_cast<void*>(a_.sorted_stress_b),
                    static_cast<void*>(a_.art_stress_a), static_cast<void*>(a_.art_stress_b),
                    static_cast<void*>(a_.strain_rate_a), static_cast<void*>(a_.strain_rate_b),
                    static_cast<void*>(a_.rotation_rate), static_cast<void*>(a_.jh_state)})
      zero(v, 4 * n);
    for (void* v : {static_cast<void*>(a_.plastic_strain), static_cast<void*>(a_.effective_stress),
                    static_cast<void*>(a_.solid_fail)})
      zero(v, n);
    zero(a_.packed_stress, 6 * n);
    if (a_.ale_volume != nullptr) {
      // The particle volume m / rho, from the host arrays (a restart's too).
      std::vector<float> volume(n);
      for (uint64_t i = 0; i < n; ++i) volume[i] = param.velo[4 * i + 3] / param.density[i];
      copy_to_device(a_.ale_volume, volume.data(), 4 * n, __LINE__);
      copy_to_device(a_.ale_volume_old, volume.data(), 4 * n, __LINE__);
      copy_to_device(a_.pos_old, param.coord, 16 * n, __LINE__);
    }
  }
  if (gpu_memory_counting_mode) return;
  box_min_ = static_cast<float*>(tracked_host_malloc(3 * sizeof(float), __FILE__, __LINE__));
  box_max_ = static_cast<float*>(tracked_host_malloc(3 * sizeof(float), __FILE__, __LINE__));
  // The first box is that of the active particles: particles held by an
  // emitter or outside the domain must not stretch the first grid to the
  // origin (the centre that the later boxes give inactive particles).
  bool any = false;
  // Both corners stay at 0 when no particle is active; the grid then gets its size from the margin
  // alone. Otherwise the first active particle sets both corners and the later ones stretch them.
  for (int32_t c = 0; c < 3; ++c) box_min_[c] = box_max_[c] = 0.0f;
  for (uint64_t i = 0; i < n; ++i) {
    if (param.fail[i] != sph_state_active) continue;
    for (int32_t c = 0; c < 3; ++c) {
      const float x = param.coord[4 * i + c];
      box_min_[c] = any ? std::min(box_min_[c], x) : x;
      box_max_[c] = any ? std::max(box_max_[c], x) : x;
    }
    any = true;
  }
}

void SphFluid::write_info() {
  // Mode "w" drops the report of an earlier run in the same folder; later writers append. A file
  // that cannot be opened costs only the report: info_written_ is not set, and the destructor then
  // skips the timing table.
  std::FILE* f = std::fopen(info_path_.c_str(), "w");
  if (f == nullptr) {
    if (progress_display == 1) clear_progress_line();
    std::printf(" Warning: the SPH module report \"%s\" cannot be written; the run goes on without it\n",
                info_path_.c_str());
    std::fflush(stdout);
    return;
  }
  info_written_ = true;
  static const char* const dimension_lines[] = {"  KESTOVA SPH 1D module activated\n\n",
                                                "  KESTOVA SPH 2D module activated\n\n",
                                                "  KESTOVA SPH 3D module activated\n\n"};
  std::fprintf(f, "[ SPH MODULE ]\n\n");
  if (water_entry_) {
    if (dimension_ == 2) std::fputs("  KESTOVA SPH WATER ENTRY LAB 2D module activated\n\n", f);
    if (dimension_ == 3) std::fputs("  KESTOVA SPH WATER ENTRY LAB 3D module activated\n\n", f);
  } else {
    if (dimension_ >= 1 && dimension_ <= 3) std::fputs(dimension_lines[dimension_ - 1], f);
    std::fprintf(f, "[ SPH FORMULATION ]\n\n");
    std::fputs(formulation_line(formulation_), f);
  }
  std::fprintf(f, "[ GPU DEVICE(S) IN USE ]\n\n");
  int current = 0;
  check_cuda(cudaGetDevice(&current), __FILE__, __LINE__);
  std::fprintf(f, "  Using device: %d\n\n", current);
  std::fclose(f);
}

// Adds up the totals of all records for the module line and the closing line. The file is closed
// before the records write their own lines, as they were built on the same path, and opened again
// for the total, which keeps the lines in order.
void SphFluid::print_timing(bool head) const {
  float sum = 0.0f;
  for (const auto& t : timings_)
    for (float total : t->totals) sum += total;
  std::FILE* f = std::fopen(info_path_.c_str(), "a");
  if (f == nullptr) return;
  if (head)
    std::fprintf(f,
                 "\n  --------------------------------------------------------------------\n"
                 "  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n"
                 "  --------------------------------------------------------------------\n");
  std::fprintf(f, "  %-22s%10.3f\n", water_entry_ ? "SPH Water entry lab" : "SPH", static_cast<double>(sum));
  std::fclose(f);
  static const char* const names[] = {"sort", "density", "momentum", "integration"};
  // The names are matched to the records by position, so their order has to follow the timing
  // indexes.
  for (int32_t k = 0; k < 4; ++k) timings_[k]->write(names[k]);
  f = std::fopen(info_path_.c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "  %-22s%10.3f\n\n", "Total time", static_cast<double>(sum));
  std::fclose(f);
}

// A fixed formula that ignores the extra arrays of a formulation. With four floats per position,
// velocity and force it comes to 212 bytes per particle and 8 per cell: 1000 particles and 4000
// cells give 212000 + 32000 = 244000. The result grows when the automatic cell table does. The
// lengths are widened before they are added, so the sum does not overflow 32 bits.
uint64_t SphFluid::memory_estimate_bytes() const {
  const uint64_t lengths = static_cast<uint64_t>(len_pos_) + 2 * static_cast<uint64_t>(len_vel_) +
                           static_cast<uint64_t>(len_force_) + n_cells_;
  return 84 * static_cast<uint64_t>(n_particles_) + 8 * lengths;
}

void SphFluid::run_step(const SphStepParam& step) {
  {
    Timed timed(timings_[sph_timing_sort]->send);
    // The external forces and the state flags are the host's to change between steps, so both go
    // up again each time. Positions, velocities and densities are not sent again: the device
    // copies are the ones that carry on.
    copy_to_device(a_.external_force, step.force, 4 * static_cast<uint64_t>(len_force_), __LINE__);
    copy_to_device(a_.state, step.fail, 4 * static_cast<uint64_t>(n_particles_), __LINE__);
  }
  // Needs the new state flags on the device, since they decide which particles count for the box,
  // and must come before advance, which builds the grid from that box.
  update_bounds();
  if (two_d_ && formulation_ != 1) {
    // Nothing moves: no energy, no step bound.
    *step.energy_increment = 0.0f;
    *step.dt_sph = sph_no_step_limit;
  } else {
    advance(step);
  }
  // Runs also when nothing was advanced, so the host arrays are filled after every step.
  download(step);
}

void SphFluid::update_bounds() {
  float centre[3];
  // The centre is that of the previous box. The split kernel gives it to inactive particles as
  // their coordinate, so that they do not pull the extremes towards wherever they are parked.
  for (int32_t c = 0; c < 3; ++c) centre[c] = 0.5f * (box_min_[c] + box_max_[c]);
  launch_sph_split_pos(a_, centre[0], centre[1], centre[2]);
  const float* split[3] = {a_.split_x, a_.split_y, a_.split_z};
  for (int32_t c = 0; c < 3; ++c) {
    // The "second" reduction returns the smallest value and the "first" one the largest; the step
    // limits of the chains use the smallest too.
    box_min_[c] = reduce_extreme_float_second(split[c], n_particles_, allocator_, nullptr);
    box_max_[c] = reduce_extreme_float_first(split[c], n_particles_, allocator_, nullptr);
  }
}

// Turns the particle box into a grid whose cell count fits the tables, by enlarging either the
// tables or the cells. The cells fill the box exactly on each axis, so their edges can differ
// between axes while cell_size_ remains one number.
SphGridParams SphFluid::adapt_cell_size(const SphStepParam& step) {
  float extent[3];
  uint32_t count[3];
  float edge[3];
  const float margin = 1.5f * cell_size_;
  for (int32_t c = 0; c < 3; ++c) {
    // The box is widened in place by 1.5 cells on each side. Equal margins leave the centre where
    // it was, and the centre is all that the next update_bounds reads, so the widening does not
    // build up over the steps.
    box_min_[c] -= margin;
    box_max_[c] += margin;
    extent[c] = box_max_[c] - box_min_[c];
  }
  const auto fix_grid = [&]() {
    for (int32_t c = 0; c < 3; ++c) {
      // Rounding down makes the edges at least as long as the cell size wherever the extent holds
      // one cell. With cell size 0.5 and a box from 0 to 3.25, the margins give an extent of 4.75,
      // which is 9.5 cells; 9 are taken, with an edge of about 0.528. The floor of 1 keeps a thin
      // axis from having no cell and the division from failing.
      count[c] = static_cast<uint32_t>(std::max(1.0f, std::floor(extent[c] / cell_size_)));
      edge[c] = extent[c] / static_cast<float>(count[c]);
    }
  };
  // Widened to 64 bits because the product of the three counts can pass the 32-bit range, and a
  // wrapped product could seem to fit the table.
  const auto total = [&]() { return uint64_t{count[0]} * count[1] * count[2]; };
  const auto enlarge = [&]() {
    // Cube root of the volume each table entry has to cover: extents of 8 by 8 by 8 and 64 entries
    // give 512 / 64 = 8, so a cell size of 2 and 4 cells per axis. The new size is kept in the
    // member and holds for later steps, also when the particles draw together again.
    cell_size_ = std::pow(extent[0] * extent[1] * extent[2] / static_cast<float>(n_cells_), 1.0f / 3.0f);
    fix_grid();
    // An axis narrower than the new cell keeps one cell, so the product can
    // still exceed the tables: take cells off the longest-counted axes
    // together until it fits, the cell size following their new edge.
    while (total() > n_cells_) {
      // Extents 100, 1, 1 with 10 entries show the need: the cube root gives about 2.15 and 46
      // cells in x, while the thin axes keep one each. Taking cells off x ends at 10 cells with an
      // edge of 10, which becomes the cell size. The stop at a largest count of 1 keeps a count
      // from reaching 0.
      const uint32_t largest = std::max({count[0], count[1], count[2]});
      if (largest == 1) break;
      for (int32_t c = 0; c < 3; ++c)
        if (count[c] == largest) {
          --count[c];
          edge[c] = extent[c] / static_cast<float>(count[c]);
          cell_size_ = std::max(cell_size_, edge[c]);
        }
    }
  };
  // The first try uses the cell size in force; nothing is enlarged while its cells fit the tables.
  fix_grid();
  if (total() > n_cells_) {
    if (!auto_cell_table_) {
      enlarge();
    } else {
      size_t free_bytes = 0, total_bytes = 0;
      const cudaError_t code = cudaMemGetInfo(&free_bytes, &total_bytes);
      if (code != cudaSuccess) {
        if (progress_display == 1) clear_progress_line();
        std::printf("Error: cudaMemGetInfo fails, %s \n", cudaGetErrorString(code));
        std::fflush(stdout);
        exit_program(1);
      }
      const uint64_t needed = total();
      // The new tables would have twice the needed entries, in two arrays of 4 bytes each, hence
      // 16 bytes per needed cell. A million cells need 16 MB. With less free memory the cells grow
      // for this step's grid, but the automatic mode stays on and a later step may still enlarge
      // the tables.
      if (free_bytes < 16 * needed) {
        enlarge();
      } else if (2 * needed > largest_doubled_table) {
        // Ends the automatic mode for the rest of the run: from here on, a grid that does not fit
        // goes directly to enlarge. The limit applies to the doubled count, so it is passed when
        // more than 67108864 cells are needed.
        auto_cell_table_ = false;
        std::printf("Warning: switch mode\n");
        enlarge();
        std::printf("Increase SPH cell size to %f \n", static_cast<double>((edge[0] + edge[1] + edge[2]) / 3.0f));
        std::fflush(stdout);
      } else {
        // Doubling leaves room for the box to grow for some steps before the next reallocation.
        // The old tables are released first, so that both pairs need not fit in memory together,
        // and their contents are dropped: the sort that follows writes the tables for the new
        // grid.
        n_cells_ = static_cast<uint32_t>(2 * needed);
        tracked_cuda_free(a_.cell_start, __FILE__, __LINE__);
        tracked_cuda_free(a_.cell_end, __FILE__, __LINE__);
        a_.cell_start = static_cast<uint32_t*>(tracked_cuda_malloc(n_cells_, 4, __FILE__, __LINE__));
        a_.cell_end = static_cast<uint32_t*>(tracked_cuda_malloc(n_cells_, 4, __FILE__, __LINE__));
        a_.n_cells = n_cells_;
      }
    }
  }
  SphGridParams g{};
  for (int32_t c = 0; c < 3; ++c) {
    g.grid_origin[c] = box_min_[c];
    g.cell_size[c] = edge[c];
    g.grid_extent[c] = extent[c];
    g.grid_cells[c] = count[c];
  }
  // The reference values come from the first row of the property table, whatever sets the
  // particles use.
  const float* set = step.prop;
  g.ref_sound_speed = sph_reference_sound_speed(set);
  g.rho0 = set[sph_prop_rho0];
  g.fluid_param_5 = set[sph_prop_fluid_param_5];
  g.viscosity = set[sph_prop_viscosity];
  g.pressure_cutoff = set[sph_prop_pressure_cutoff];
  g.visc_alpha = set[sph_prop_visc_alpha];
  g.visc_beta = set[sph_prop_visc_beta];
  return g;
}

// Three steps that depend on each other: the hash gives each particle its cell, the sort orders
// the particle indices by cell, and the reorder makes the sorted copies and records where each
// cell starts and ends. Positions changed afterwards need a new call.
void SphFluid::sort_particles() {
  Timed timed(timings_[sph_timing_sort]->compute);
  launch_sph_calculate_hash(a_, grid_params_);
  {
    // The receive slot runs inside the compute slot, so the key sort falls within the span of
    // both.
    Timed receive(timings_[sph_timing_sort]->receive);
    sort_by_key_on_stream(a_.hash, a_.particle_index, n_particles_, allocator_, nullptr);
  }
  launch_sph_reorder_and_cell_start(a_);
}

// Has to run before any hash or sort of the step, because it may replace the cell tables and sets
// the grid they are filled for.
void SphFluid::prepare_grid(const SphStepParam& step) {
  grid_params_ = adapt_cell_size(step);
  for (int32_t k = 0; k < 6; ++k) eos_params_[k] = step.prop[sph_prop_eos_param + k];
}

// The module kind goes before the formulation: the water entry lab and the two-dimensional module
// take their own chain whatever code the record carries. Formulations 1 to 5 share the classic
// chain and part ways in momentum_phase.
void SphFluid::advance(const SphStepParam& step) {
  prepare_grid(step);
  if (water_entry_)
    chain_water_entry(step);
  else if (two_d_)
    chain_classic(step);
  else if (formulation_ == 101)
    chain_symplectic(step);
  else if (formulation_ == 10)
    chain_ale(step);
  else if (formulation_ == 1000)
    chain_solid(step);
  else
    chain_classic(step);
}

// Clears the sums of the step, runs the interaction kernels of the formulation and adds up the
// energy terms from reduce_buffer. That sum must be read before the integration kernels, which
// leave the step limits in the same buffer. It needs particles already sorted for the current
// grid.
void SphFluid::momentum_phase(const SphStepParam& step, bool symplectic) {
  Timed timed(timings_[sph_timing_momentum]->compute);
  const uint64_t n = n_particles_;
  zero(a_.xsph_sum, 4 * n);
  zero(a_.force, 4 * n);
  zero(a_.energy_rate, n);
  if (symplectic) {
    // density_rate is not cleared on this path: chain_symplectic has already computed it and
    // advanced the density with it.
    launch_sph_acceleration(a_, step.dt, dimension_);
  } else {
    zero(a_.density_rate, n);
    if (two_d_) {
      launch_sph2D_momentum(a_, grid_params_, step.dt);
    } else if (formulation_ == 5) {
      launch_sph_momentumST(a_, grid_params_, step.dt, dimension_);
    } else if (formulation_ == 3) {
      // The gradients are summed over the neighbours first, as input to the Godunov momentum
      // kernel launched after them.
      for (float* grad : {a_.grad_vx, a_.grad_vy, a_.grad_vz, a_.grad_rho}) zero(grad, 3 * n);
      launch_sph_gradient(a_, grid_params_, dimension_);
      launch_sph_momentum_godunov(a_, grid_params_, step.dt, dimension_);
    } else if (formulation_ == 4) {
      for (float* matrix : {a_.renorm_diag, a_.renorm_upper, a_.density_gradient}) zero(matrix, 3 * n);
      zero(a_.free_surface, n);
      // Each launch builds on the one before: the renormalization matrix, its eigenvalues, its
      // inverse, and the density gradient formed with that inverse. The momentum kernel comes last
      // and uses the result.
      launch_sph_renormalized(a_, grid_params_, dimension_);
      launch_eigen_symmetric_matrix(a_);
      launch_inverse_symmetric_matrix(a_, dimension_);
      launch_sph_density_grad_renormalized(a_, dimension_);
      // Cleared again after the four launches above, so that the momentum sums start from zero
      // whatever those kernels left in the arrays.
      zero(a_.xsph_sum, 4 * n);
      zero(a_.force, 4 * n);
      zero(a_.density_rate, n);
      zero(a_.energy_rate, n);
      launch_sph_momentum_renormalized(a_, step.dt, dimension_);
    } else if (formulation_ == 2) {
      launch_sph_momentum_multifluid(a_, grid_params_, step.dt, dimension_);
    } else {
      launch_sph_momentum(a_, step.dt, dimension_);
    }
  }
  *step.energy_increment = reduce_sum_float(a_.reduce_buffer, n, allocator_, nullptr);
}

// Integration step 1, sort, rates, then integration step 2. The step limit is the minimum over
// reduce_buffer, read after step 2 has filled it and before the emitter kernel is launched.
void SphFluid::chain_classic(const SphStepParam& step) {
  const SphStepClock clock{step.dt, step.dt_prev, step.time};
  const uint64_t n = n_particles_;
  {
    Timed timed(timings_[sph_timing_density]->compute);
    launch_sph_integration_step1(a_, clock, dimension_, symmetry_plane_);
  }
  // Follows step 1 so that the cells and sorted copies belong to the state the rates are computed
  // from.
  sort_particles();
  momentum_phase(step, false);
  Timed timed(timings_[sph_timing_integration]->compute);
  launch_sph_integration_step2(a_, clock, dimension_, symmetry_plane_);
  *step.dt_sph = reduce_extreme_float_second(a_.reduce_buffer, n, allocator_, nullptr);
  launch_sph_emitter(a_, clock);
}

// Sorts at the start of the step, then advances the density before the accelerations are computed,
// so that these see the new density. The smallest value in reduce_buffer is multiplied by 4 to
// give the step limit.
void SphFluid::chain_symplectic(const SphStepParam& step) {
  const SphStepClock clock{step.dt, step.dt_prev, step.time};
  const uint64_t n = n_particles_;
  sort_particles();
  {
    Timed timed(timings_[sph_timing_density]->compute);
    zero(a_.density_rate, n);
    launch_sph_density(a_, dimension_);
    launch_sph_integration_density(a_, clock, dimension_, symmetry_plane_);
    // The sorted copies were made before the density changed; this brings the sorted density up to
    // date without sorting the particles again.
    launch_sph_sort_density(a_);
  }
  momentum_phase(step, true);
  Timed timed(timings_[sph_timing_integration]->compute);
  launch_sph_integration_acc(a_, clock, dimension_, symmetry_plane_);
  *step.dt_sph = 4.0f * reduce_extreme_float_second(a_.reduce_buffer, n, allocator_, nullptr);
  launch_sph_emitter(a_, clock);
}

// Called twice in a step, and each call overwrites the energy increment, so the host receives the
// sum of the second call.
void SphFluid::ale_rates(const SphStepParam& step) {
  Timed timed(timings_[sph_timing_momentum]->compute);
  const uint64_t n = n_particles_;
  launch_set_mem_float(reinterpret_cast<float*>(a_.force), 0.0f, 4 * n);
  launch_set_mem_float(reinterpret_cast<float*>(a_.xsph_sum), 0.0f, 4 * n);
  launch_set_mem_float(a_.density_rate, 0.0f, n);
  launch_set_mem_float(a_.energy_rate, 0.0f, n);
  launch_sph_riemann(a_, grid_params_, step.dt, dimension_);
  *step.energy_increment = reduce_sum_float(a_.reduce_buffer, n, allocator_, nullptr);
}

// A two-stage step: rates, half step, rates again, full step. Both sorts use the grid fitted at
// the start of the step, since prepare_grid runs once in advance.
void SphFluid::chain_ale(const SphStepParam& step) {
  const SphStepClock clock{step.dt, step.dt_prev, step.time};
  sort_particles();
  { Timed timed(timings_[sph_timing_density]->compute); }
  ale_rates(step);
  {
    Timed timed(timings_[sph_timing_integration]->compute);
    launch_sph_integration_riemann1(a_, grid_params_, clock, dimension_, symmetry_plane_);
  }
  // The second rates are those of the half-step state: the sorted copies
  // and the cell tables are made again from it.
  sort_particles();
  ale_rates(step);
  Timed timed(timings_[sph_timing_integration]->compute);
  launch_sph_integration_riemann2(a_, grid_params_, clock, dimension_, symmetry_plane_);
  *step.dt_sph = reduce_extreme_float_second(a_.reduce_buffer, n_particles_, allocator_, nullptr);
}

// Keeps to one sequence: step 1, sort, artificial stress, flux, step 2, stress rotation, material
// law, step limit. The energy sum is taken directly after the flux, because reduce_buffer is used
// again for the step limits at the end.
void SphFluid::chain_solid(const SphStepParam& step) {
  // Its kernels charge no timing record.
  const SphStepClock clock{step.dt, step.dt_prev, step.time};
  const uint64_t n = n_particles_;
  launch_sph_step1(a_, clock, dimension_);
  launch_sph_calculate_hash(a_, grid_params_);
  sort_by_key_on_stream(a_.hash, a_.particle_index, n_particles_, allocator_, nullptr);
  launch_sph_reorder_and_cell_start(a_);
  zero(a_.xsph_sum, 4 * n);
  zero(a_.force, 4 * n);
  zero(a_.density_rate, n);
  zero(a_.energy_rate, n);
  // The rates of deformation and rotation start from zero in every step, like the forces above, so
  // nothing of the last step enters them.
  for (void* v : {static_cast<void*>(a_.strain_rate_a), static_cast<void*>(a_.strain_rate_b),
                  static_cast<void*>(a_.rotation_rate)})
    zero(v, 4 * n);
  launch_sph_artificial_stress(a_, dimension_);
  launch_sph_flux(a_, grid_params_, step.dt, dimension_);
  *step.energy_increment = reduce_sum_float(a_.reduce_buffer, n, allocator_, nullptr);
  launch_sph_step2(a_, clock, dimension_);
  launch_sph_jaumann(a_, step.dt, dimension_);
  launch_sph_material(a_, clock, dimension_);
  launch_sph_time_step(a_);
  *step.dt_sph = reduce_extreme_float_second(a_.reduce_buffer, n, allocator_, nullptr);
}

SphWaterEntryParams SphFluid::water_entry_block(const SphStepParam& step) const {
  SphWaterEntryParams b{};
  b.grid = grid_params_;
  const float* set = step.prop;
  b.ref_sound_speed_copy = sph_reference_sound_speed(set);
  b.const_12 = 12.0f;
  b.const_6 = 6.0f;
  // Uses the member cell size, which enlarge may have raised in this step, and not the edges in
  // the grid block. A cell size of 0.52 gives a spacing of 0.1.
  b.layer_spacing = cell_size_ / 5.2f;
  b.basin_x_min = set[10];
  b.basin_y_min = set[11];
  b.basin_z_min = set[12];
  b.basin_x_max = set[13];
  b.basin_y_max = set[14];
  b.basin_z_max = set[15];
  // The order follows slots 16 to 21, minimum and maximum in turn for each axis. The basin limits
  // above are laid out differently: slots 10 to 12 hold the three minima and 13 to 15 the three
  // maxima.
  float* codes[6] = {&b.face_code_x_min, &b.face_code_x_max, &b.face_code_y_min,
                     &b.face_code_y_max, &b.face_code_z_min, &b.face_code_z_max};
  for (int32_t k = 0; k < 6; ++k) *codes[k] = set[16 + k];
  return b;
}

// Follows the classic chain with the renormalized momentum sequence, but with the lab's own
// kernels; only the reorder is shared with the other modules. The formulation of the record plays
// no part here.
void SphFluid::chain_water_entry(const SphStepParam& step) {
  const SphStepClock clock{step.dt, step.dt_prev, step.time};
  const uint64_t n = n_particles_;
  {
    Timed timed(timings_[sph_timing_density]->compute);
    wel::launch_sph_integration_step1(a_, clock, dimension_, symmetry_plane_);
  }
  {
    Timed timed(timings_[sph_timing_sort]->compute);
    // The block is built here, after prepare_grid has settled the grid and the cell size, and this
    // is the one launch of the chain that is given all of it.
    wel::launch_sph_calculate_hash(a_, water_entry_block(step));
    {
      Timed receive(timings_[sph_timing_sort]->receive);
      sort_by_key_on_stream(a_.hash, a_.particle_index, n_particles_, allocator_, nullptr);
    }
    launch_sph_reorder_and_cell_start(a_);
  }
  {
    Timed timed(timings_[sph_timing_momentum]->compute);
    zero(a_.xsph_sum, 4 * n);
    zero(a_.force, 4 * n);
    zero(a_.density_rate, n);
    zero(a_.energy_rate, n);
    for (float* matrix : {a_.renorm_diag, a_.renorm_upper, a_.density_gradient}) zero(matrix, 3 * n);
    zero(a_.free_surface, n);
    wel::launch_sph_renormalized(a_, grid_params_, dimension_);
    wel::launch_eigen_symmetric_matrix(a_);
    wel::launch_inverse_symmetric_matrix(a_, dimension_);
    wel::launch_sph_density_grad_renormalized(a_, dimension_);
    // The momentum sums start again from zero after the matrix and gradient launches, as in
    // momentum_phase.
    zero(a_.xsph_sum, 4 * n);
    zero(a_.force, 4 * n);
    zero(a_.density_rate, n);
    zero(a_.energy_rate, n);
    wel::launch_sph_momentum_renormalized(a_, step.dt, dimension_);
    *step.energy_increment = reduce_sum_float(a_.reduce_buffer, n, allocator_, nullptr);
  }
  Timed timed(timings_[sph_timing_integration]->compute);
  wel::launch_sph_integration_step2(a_, clock, dimension_, symmetry_plane_);
  *step.dt_sph = reduce_extreme_float_second(a_.reduce_buffer, n, allocator_, nullptr);
}

void SphFluid::download(const SphStepParam& step) {
  Timed timed(timings_[sph_timing_integration]->receive);
  const uint64_t n = n_particles_;
  copy_to_host(step.coord, a_.pos, 4 * static_cast<uint64_t>(len_pos_), __LINE__);
  copy_to_host(step.velo, a_.vel, 4 * static_cast<uint64_t>(len_vel_), __LINE__);
  copy_to_host(step.pres, a_.pressure, 4 * n, __LINE__);
  if (formulation_ == 4 || water_entry_) copy_to_host(step.free_surface, a_.free_surface, 4 * n, __LINE__);
  // Solid SPH: the stresses and histories come down only when the result
  // output is due; the failure flags then pass through `fail` and the last
  // third of the histories, and the state flags below replace them.
  if (formulation_ == 1000 && !water_entry_ && step.out_accum[0] + step.dt >= step.out_interval[0]) {
    // Reached when this step takes the accumulated time to the interval: 0.0009 + 0.0002 passes an
    // interval of 0.001. Packing comes before the copy, which takes six floats, 24 bytes, per
    // particle.
    launch_pack_stress(a_);
    copy_to_host(step.stress, a_.packed_stress, 24 * n, __LINE__);
    copy_to_host(step.history, a_.plastic_strain, 4 * n, __LINE__);
    copy_to_host(step.history + n, a_.effective_stress, 4 * n, __LINE__);
    copy_to_host(step.fail, a_.solid_fail, 4 * n, __LINE__);
    // The history array has three parts of n values: plastic strain, effective stress and the
    // failure flags turned into floats. With 100 particles the flags fill entries 200 to 299.
    for (uint64_t k = 0; k < n; ++k) step.history[2 * n + k] = static_cast<float>(step.fail[k]);
  }
  copy_to_host(step.density, a_.rho, 4 * n, __LINE__);
  copy_to_host(step.eint, a_.energy, 4 * n, __LINE__);
  // Has to stay after the solid output above, which uses the same host array for its failure
  // flags. Left there, they would go up as particle states in the next run_step.
  copy_to_host(step.fail, a_.state, 4 * n, __LINE__);
}
