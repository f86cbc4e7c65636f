/*
 * Runs one time step of a particle system on the GPU around host arrays that stay the master copy:
 * step() uploads the state, launches the kernels in a fixed order and copies the results back. The
 * constructor sizes the device arrays from the particle counts and, in counting mode, stops once
 * they are planned. The phases share those arrays, so their order matters: binning sorts into the
 * work arrays, the collision search fills the contact lists from them, sph_step() adds to the
 * uploaded forces, and velocities and positions come last. The grid choice and the gas-flow switch
 * carry over between steps.
 */
#include "gpu/particle_device_step.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/particle_collision.h"
#include "gpu/kernels/particle_motion.h"
#include "gpu/kernels/particle_velocity.h"
#include "gpu/kernels/vector_operations.h"
#include "gpu/tracked_memory.h"
#include "state/run_control.h"

namespace {

// The sweep directions of the collision search, one a step in turn.
const int32_t octant_dirs[8][3] = {{1, 1, 1},  {1, -1, 1},  {-1, -1, 1},  {-1, 1, 1},
                                   {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}};

// A zero size skips the call, so the array of a class without particles may be passed with a null
// host pointer. The line is the caller's, which makes a failed copy point to the array concerned.
void to_device(void* device, const void* host, uint64_t bytes, int32_t line) {
  if (bytes > 0)
    check_cuda(cudaMemcpy(device, host, bytes, cudaMemcpyHostToDevice), __FILE__, line);
}
void to_host(void* host, const void* device, uint64_t bytes, int32_t line) {
  if (bytes > 0)
    check_cuda(cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost), __FILE__, line);
}
// The value is a byte pattern, as in memset: 0 gives zero for integers and floats alike, while
// 0xff turns a signed 32-bit integer into -1.
void clear(void* device, int value, uint64_t bytes, int32_t line) {
  if (bytes > 0) check_cuda(cudaMemset(device, value, bytes), __FILE__, line);
}

}  // namespace

template <typename T>
T* ParticleDeviceStep::device_array(uint64_t count, int32_t line) {
  // An empty class still gets one element, so an allocation never asks for zero bytes;
  // device_bytes_ counts that element too.
  const uint64_t items = std::max<uint64_t>(count, 1);
  device_bytes_ += items * sizeof(T);
  // Planned and allocated under the component's name (the set-up's memory
  // table).
  void* block = tracked_cuda_malloc(items, static_cast<int32_t>(sizeof(T)), "particles", line);
  // Only real blocks are recorded, since the destructor frees what is in this list.
  if (block != nullptr) blocks_.push_back(block);
  return static_cast<T*>(block);
}

// Only the struct is copied: its raw pointers still refer to the caller's arrays, which are read
// here, while step() later uses just the counts, slots, box and groups. An object built while the
// global counting mode is on counts as well, whatever the argument says.
ParticleDeviceStep::ParticleDeviceStep(const ParticleStepSetup& setup, bool counting)
    : setup_(setup), counting_(counting || gpu_memory_counting_mode) {
  gas_ = setup.count[0] + setup.count[1];
  soil_ = setup.count[2];
  sph_ = setup.count[3];
  n_ = gas_ + soil_ + sph_;
  active_gas_ = gas_;
  capacity_ = particle_cell_capacity(n_, setup.count[1] > 0);
  sizes_.gas = gas_ > 0;
  sizes_.soil = soil_ > 0;
  sizes_.sph = sph_ > 0;
  sizes_.cell_capacity = capacity_;
  uint64_t start = 0;
  // Running sum over the classes in storage order: counts 600, 400, 200, 100 give starts 0, 600,
  // 1000, 1200.
  for (int32_t k = 0; k < 4; ++k) {
    grid_.class_start[k] = start;
    grid_.class_count[k] = setup.count[k];
    start += setup.count[k];
  }
  for (int32_t a = 0; a < 3; ++a) {
    grid_.box_lo[a] = setup.box[a];
    grid_.box_hi[a] = setup.box[3 + a];
  }
  std::copy(setup.codes, setup.codes + 6, grid_.wall_code);
  // The SPH-type groups in the grid record: first particle and smoothing
  // length (the largest of the group's particles) for the search.
  grid_.sph_domain_count = static_cast<uint64_t>(sph_ > 0 ? setup.sph.groups : 0);
  for (int32_t d = 0; d < static_cast<int32_t>(grid_.sph_domain_count); ++d) {
    particles::SphDomainRecord& r = grid_.sph_domains[d];
    r.first_index = static_cast<uint32_t>(setup.sph.first[d]);
    r.material_type = static_cast<uint32_t>(setup.sph.type[d]);
    r.rho0 = setup.sph.parameter[d][0];
    // The last index is inclusive and is cut off at the SPH-type count. Sound speeds fill the
    // first column and smoothing lengths the second, so with 100 particles the values of particle
    // 7 are at 7 and 107.
    for (int64_t j = setup.sph.first[d]; j <= setup.sph.last[d] && j < static_cast<int64_t>(sph_); ++j) {
      r.signal_speed = std::max(r.signal_speed, setup.sph_constants[j]);
      r.h = std::max(r.h, setup.sph_constants[sph_ + static_cast<uint64_t>(j)]);
    }
    sizes_.max_smoothing_length = std::max(sizes_.max_smoothing_length, r.h);
  }
  // Without particles nothing is allocated or uploaded, and step() returns at once for the same
  // reason.
  if (n_ == 0) return;
  // The allocations below read the global counting switch, so it takes this object's mode for
  // their duration and gets its former value back afterwards.
  const bool mode = gpu_memory_counting_mode;
  gpu_memory_counting_mode = counting_;
  pos_ = device_array<particles::Vec4>(n_, __LINE__);
  vel_ = device_array<particles::Vec4>(n_, __LINE__);
  work_pos_ = device_array<particles::Vec4>(n_, __LINE__);
  work_vel_ = device_array<particles::Vec4>(n_, __LINE__);
  accelerated_ = device_array<particles::Vec4>(n_, __LINE__);
  flow_ = device_array<particles::Vec4>(gas_, __LINE__);
  inactive_ = device_array<uint32_t>(n_, __LINE__);
  moving_ = device_array<uint32_t>(n_, __LINE__);
  hash_ = device_array<uint32_t>(n_, __LINE__);
  index_ = device_array<uint32_t>(n_, __LINE__);
  start_ = device_array<uint32_t>(capacity_, __LINE__);
  end_ = device_array<uint32_t>(capacity_, __LINE__);
  collided_ = device_array<uint32_t>(n_, __LINE__);
  marks_ = device_array<uint32_t>(n_, __LINE__);
  list_full_ = device_array<uint32_t>(n_, __LINE__);
  // One slot block a particle: 1000 particles with 30 slots take 30000 integers. The clear in
  // step() must cover the same product.
  list_ = device_array<int32_t>(n_ * setup.slots, __LINE__);
  partner_ = device_array<int32_t>(n_, __LINE__);
  force_ = device_array<float>(4 * n_, __LINE__);
  ratio_ = device_array<float>(n_, __LINE__);
  eint_in_ = device_array<float>(n_, __LINE__);
  eint_out_ = device_array<float>(n_, __LINE__);
  flow_spread_ = device_array<float>(gas_, __LINE__);
  flow_kinetic_ = device_array<float>(gas_, __LINE__);
  gas_kinetic_ = device_array<float>(gas_, __LINE__);
  kinetic_soil_ = device_array<float>(soil_ + sph_, __LINE__);
  energy_a_ = device_array<float>(soil_, __LINE__);
  energy_b_ = device_array<float>(soil_, __LINE__);
  energy_c_ = device_array<float>(soil_, __LINE__);
  step_limit_ = device_array<float>(soil_, __LINE__);
  // Three columns of n_ values, one for each axis; the sums in step() rely on this layout.
  momentum_ = device_array<float>(3 * n_, __LINE__);
  face_work_ = device_array<double>(n_, __LINE__);
  // Grains that share one set of constants read them from the grid record.
  bool uniform = soil_ > 0;
  // The comparison is exact and runs against the first grain, so a single grain counts as uniform
  // and one differing value in any of the four blocks ends the search.
  for (int32_t c = 0; c < 4 && uniform; ++c)
    for (uint64_t s = 1; s < soil_ && uniform; ++s)
      uniform = setup.soil[c * soil_ + s] == setup.soil[c * soil_];
  // Same order as the four blocks of setup.soil, because the block number picks the array in the
  // upload at the end. The pointers stay null when the grains are uniform.
  float** soil_arrays[4] = {&soil_k_, &soil_mu_, &soil_c_, &soil_cap_};
  if (uniform) {
    for (int32_t c = 0; c < 4; ++c) grid_.soil_extra[c] = setup.soil[c * soil_];
    grid_.vel_mix_flag = 1;
  } else if (soil_ > 0) {
    for (float** array : soil_arrays) *array = device_array<float>(soil_, __LINE__);
  }
  if (sph_ > 0) {
    sph_constants_ = device_array<float>(2 * sph_, __LINE__);
    sph_density_ = device_array<float>(sph_, __LINE__);
    sph_density0_ = device_array<float>(sph_, __LINE__);
    sph_strain_ = device_array<float>(sph_, __LINE__);
    sph_gradient_ = device_array<float>(9 * sph_, __LINE__);
    sph_stress_ = device_array<float>(6 * sph_, __LINE__);
    sph_astress_ = device_array<float>(6 * sph_, __LINE__);
    sph_history_ = device_array<float>(10 * sph_, __LINE__);
    sph_pressure_ = device_array<float>(sph_, __LINE__);
    sph_clamped_ = device_array<uint32_t>(sph_, __LINE__);
    sph_energy_ = device_array<double>(4 * sph_, __LINE__);
    sph_curve_x_ = device_array<float>(setup.sph_curve_x.size(), __LINE__);
    sph_curve_y_ = device_array<float>(setup.sph_curve_y.size(), __LINE__);
  }
  gpu_memory_counting_mode = mode;
  // A counting object ends here, before any copy or clear can touch an array that was only
  // planned.
  if (counting_) return;
  if (sph_ > 0) {
    to_device(sph_constants_, setup.sph_constants, 2 * sph_ * sizeof(float), __LINE__);
    to_device(sph_curve_x_, setup.sph_curve_x.data(), setup.sph_curve_x.size() * sizeof(float), __LINE__);
    to_device(sph_curve_y_, setup.sph_curve_y.data(), setup.sph_curve_y.size() * sizeof(float), __LINE__);
  }
  // The flow array is zeroed once, here. step() does not clear it, so its contents last from one
  // step to the next.
  clear(flow_, 0, gas_ * sizeof(particles::Vec4), __LINE__);
  to_device(ratio_, setup.energy_ratio, n_ * sizeof(float), __LINE__);
  if (!uniform && soil_ > 0)
    for (int32_t c = 0; c < 4; ++c)
      to_device(*soil_arrays[c], setup.soil + c * soil_, soil_ * sizeof(float), __LINE__);
}

int64_t ParticleDeviceStep::planned_megabytes() {
  return tracked_memory_mb("particles");
}

ParticleDeviceStep::~ParticleDeviceStep() {
  // Copying the object is deleted in the class, so a block has one owner and is freed once.
  for (void* block : blocks_) tracked_cuda_free(block, "particles", __LINE__);
}

void ParticleDeviceStep::fill_grid(const ParticleGridShape& shape) {
  for (int32_t a = 0; a < 3; ++a) {
    grid_.grid_lo[a] = shape.lo[a];
    grid_.grid_hi[a] = shape.hi[a];
    grid_.cell_size[a] = shape.cell[a];
    grid_.grid_extent[a] = shape.extent[a];
    grid_.grid_dims[a] = shape.dims[a];
  }
  grid_.cell_volume = shape.cell[0] * shape.cell[1] * shape.cell[2];
}

void ParticleDeviceStep::step(const ParticleStepHost& host, double previous_step, double time_step,
                              bool energy_output, ParticleStepSums& sums) {
  // The sums and the host arrays stay untouched in this case, and the step counter does not
  // advance.
  if (n_ == 0 || counting_) return;
  if (sph_ > 0 && host.sph == nullptr) {
    std::fprintf(stderr, " Error: the particle step on the GPU (*GPU) was given no SPH-type state\n");
    std::fflush(stderr);
    exit_program(1);
  }
  // The radius is the fourth float of a position. The maximum is taken once, before the first grid
  // is made, over inactive particles too; later steps keep this value for the cell edge.
  if (first_step_)
    for (uint64_t i = 0; i < n_; ++i)
      sizes_.max_radius = std::max(sizes_.max_radius, host.positions[4 * i + 3]);
  // Grid and binning.
  fill_grid(make_particle_grid(setup_.box, sizes_));
  // The flow phase stops for good once fewer than a twentieth of the gas particles are active:
  // with 1000 of them, 50 keep it running and 49 set the count to 0, after which this block is no
  // longer entered. Below 20 gas particles the threshold is 0 by integer division, so only a count
  // of zero ends it.
  if (active_gas_ > 0) {
    uint64_t active = 0;
    for (uint64_t i = 0; i < gas_; ++i) active += host.inactive[i] != 1 ? 1 : 0;
    active_gas_ = active < gas_ / 20 ? 0 : active;
  }
  // The grid over the whole box is already in place, so a refused fit needs no repair. A refusal
  // is final: the flag stays false and later steps skip the search for the bounds.
  if (dynamic_grid_) {
    // Start values beyond real coordinates, so the first active particle replaces them. If none is
    // active they stay inverted, the volume of the resulting grid overflows to infinity and the
    // fit is refused.
    float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
    for (uint64_t i = 0; i < n_; ++i) {
      if (host.inactive[i] != 0) continue;
      for (int32_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], host.positions[4 * i + a]);
        hi[a] = std::max(hi[a], host.positions[4 * i + a]);
      }
    }
    ParticleGridShape fitted;
    dynamic_grid_ = particle_grid_fits(setup_.box, lo, hi, sizes_, fitted);
    if (dynamic_grid_) fill_grid(fitted);
  }
  to_device(inactive_, host.inactive, n_ * sizeof(uint32_t), __LINE__);
  to_device(moving_, host.moving, n_ * sizeof(uint32_t), __LINE__);
  to_device(pos_, host.positions, 4 * n_ * sizeof(float), __LINE__);
  to_device(vel_, host.velocities, 4 * n_ * sizeof(float), __LINE__);
  to_device(eint_in_, host.internal_energy, n_ * sizeof(float), __LINE__);
  // The bytes 0xff make every entry -1, so no contact from the step before is left in the lists.
  clear(list_, 0xff, n_ * setup_.slots * sizeof(int32_t), __LINE__);
  clear(partner_, 0xff, n_ * sizeof(int32_t), __LINE__);
  clear(start_, 0, capacity_ * sizeof(uint32_t), __LINE__);
  clear(end_, 0, capacity_ * sizeof(uint32_t), __LINE__);
  clear(list_full_, 0, n_ * sizeof(uint32_t), __LINE__);
  launch_calculate_hash(hash_, index_, pos_, inactive_, grid_, n_, nullptr);
  // The sort must stand between its neighbours: it brings equal hashes together, carrying the
  // particle indices along, and the reorder step then finds the range of a cell as one run in the
  // sorted keys.
  sort_by_key_on_stream(hash_, index_, n_, allocator_, nullptr);
  launch_reorder_cell_start(start_, end_, work_pos_, work_vel_, hash_, index_, pos_, vel_, n_,
                            capacity_, nullptr);
  // Gas flow, while enough gas takes part.
  clear(flow_spread_, 0, gas_ * sizeof(float), __LINE__);
  // Both flow results are cleared even when the flow phase is skipped, because they are still
  // copied back or summed below.
  clear(flow_kinetic_, 0, gas_ * sizeof(float), __LINE__);
  if (active_gas_ > 0)
    launch_flow(inactive_, start_, end_, work_pos_, work_vel_, index_, flow_, flow_spread_,
                flow_kinetic_, grid_, n_, nullptr);
  // Collision search; the forces go over and the host's are cleared.
  const float window = static_cast<float>(0.5 * (previous_step + time_step));
  // The remainder picks the direction, so the ninth step sweeps like the first. This must run
  // while the work arrays are still in sorted order.
  launch_collision(inactive_, list_, partner_, list_full_, start_, end_, work_pos_, work_vel_,
                   index_, n_, setup_.slots, octant_dirs[step_index_ % 8], grid_, window, nullptr);
  // The upload has to precede sph_step(), which adds its forces on the device; done later, it
  // would overwrite them. Zeroing the host array leaves it ready to collect the forces for the
  // next step.
  to_device(force_, host.forces, 4 * n_ * sizeof(float), __LINE__);
  std::fill(host.forces, host.forces + 4 * n_, 0.0f);
  if (sph_ > 0) sph_step(host, previous_step, time_step);
  // Velocities, then positions, in storage order.
  check_cuda(cudaMemcpy(work_pos_, pos_, n_ * sizeof(particles::Vec4), cudaMemcpyDeviceToDevice),
             __FILE__, __LINE__);
  // After these two copies the work arrays are in storage order instead of the sorted order of the
  // binning, so an index means the same particle in all arrays passed on. The final positions and
  // velocities are read back from them.
  check_cuda(cudaMemcpy(work_vel_, vel_, n_ * sizeof(particles::Vec4), cudaMemcpyDeviceToDevice),
             __FILE__, __LINE__);
  // The sums below run over whole arrays, so entries that a kernel does not write must be zero and
  // not left from the previous step.
  clear(gas_kinetic_, 0, gas_ * sizeof(float), __LINE__);
  clear(kinetic_soil_, 0, (soil_ + sph_) * sizeof(float), __LINE__);
  clear(energy_a_, 0, soil_ * sizeof(float), __LINE__);
  clear(energy_b_, 0, soil_ * sizeof(float), __LINE__);
  clear(energy_c_, 0, soil_ * sizeof(float), __LINE__);
  clear(eint_out_, 0, n_ * sizeof(float), __LINE__);
  clear(marks_, 0, n_ * sizeof(uint32_t), __LINE__);
  clear(collided_, 0, n_ * sizeof(uint32_t), __LINE__);
  const VelArrays va{collided_, inactive_, marks_, list_, partner_,
                     work_pos_, work_vel_, force_, flow_, moving_, accelerated_};
  // These records are filled by position and their members share one type, so a swapped pair would
  // still compile. The order differs from that of soil_arrays in the constructor: the cap comes
  // second here and last there.
  const SoilArrays sa{soil_k_, soil_cap_, soil_mu_, soil_c_};
  const EnergyArrays ea{energy_a_, energy_b_,    energy_c_,     nullptr, nullptr,    eint_in_,
                        eint_out_, gas_kinetic_, kinetic_soil_, ratio_,  step_limit_};
  launch_vel_mix(va, sa, ea, pos_, vel_, grid_, previous_step, time_step, setup_.slots, n_,
                 nullptr);
  const ParticleMoveArrays ma{inactive_, moving_, work_pos_, work_vel_, nullptr, face_work_};
  launch_update_coord(ma, grid_, time_step, 0.5 * (previous_step + time_step), n_, nullptr);
  if (energy_output) launch_energy_momentum(inactive_, work_vel_, momentum_, n_, nullptr);
  // Kernel launches return before the work is done. Waiting here makes a failure in one of them
  // show up before results are read.
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  // Results back.
  to_host(host.positions, work_pos_, 4 * n_ * sizeof(float), __LINE__);
  to_host(host.velocities, work_vel_, 4 * n_ * sizeof(float), __LINE__);
  // The grain loop below needs these updated flags to leave out grains that dropped out during
  // this very step.
  to_host(host.inactive, inactive_, n_ * sizeof(uint32_t), __LINE__);
  to_host(host.internal_energy, eint_out_, n_ * sizeof(float), __LINE__);
  to_host(host.flow_spread, flow_spread_, gas_ * sizeof(float), __LINE__);
  const uint64_t air = setup_.count[0], he = setup_.count[1];
  if (energy_output) {
    if (air > 0) {
      sums.flow_energy[0] = reduce_sum_float(flow_kinetic_, air, allocator_, nullptr);
      sums.kinetic[0] = reduce_sum_float(gas_kinetic_, air, allocator_, nullptr);
    }
    if (he > 0) {
      // High explosive follows air in the gas arrays: with 600 and 400 particles its part starts
      // at 600 and holds 400 values.
      sums.flow_energy[1] = reduce_sum_float(flow_kinetic_ + air, he, allocator_, nullptr);
      sums.kinetic[1] = reduce_sum_float(gas_kinetic_ + air, he, allocator_, nullptr);
    }
    if (soil_ > 0) sums.soil_elastic = reduce_sum_float(energy_a_, soil_, allocator_, nullptr);
    // Axis column plus class start gives the first value: with 1300 particles and soil from 1000,
    // the y momentum of the soil starts at 2300. The SPH-type class is not summed here.
    for (int32_t k = 0; k < 3; ++k)
      if (setup_.count[k] > 0)
        for (int32_t a = 0; a < 3; ++a)
          sums.momentum[k][a] = reduce_sum_float(momentum_ + a * n_ + grid_.class_start[k],
                                                 setup_.count[k], allocator_, nullptr);
  }
  // Whole-number halving, so 7 marks add 3 collisions. This total and the soil dissipation grow
  // from step to step, while the face work and the overflow count below are replaced.
  if (gas_ > 0) sums.collisions += reduce_sum_int(marks_, n_, allocator_, nullptr) / 2;
  if (soil_ > 0) {
    sums.soil_friction += reduce_sum_float(energy_c_, soil_, allocator_, nullptr);
    sums.soil_damping += reduce_sum_float(energy_b_, soil_, allocator_, nullptr);
    // One buffer in two halves, step bounds first and kinetic energies behind them. The second
    // half is filled, and read, only with energy output.
    grain_values_.resize(2 * soil_);
    float* limits = grain_values_.data();
    float* kinetic = limits + soil_;
    to_host(limits, step_limit_, soil_ * sizeof(float), __LINE__);
    if (energy_output) to_host(kinetic, kinetic_soil_, soil_ * sizeof(float), __LINE__);
    // The step bound of the grains accelerated in the step; the kinetic
    // energy of those still in it (one that left is in the host's flux).
    sums.step_limit = 1e20;
    double grains_kinetic = 0.0;
    for (uint64_t s = 0; s < soil_; ++s) {
      if (host.inactive[grid_.class_start[2] + s] != 0) continue;
      // The bound is read only for moving grains, as the device array is not cleared between
      // steps. If no grain qualifies, the limit stays at 1e20 and does not restrict the step.
      if (host.moving[grid_.class_start[2] + s] != 0)
        sums.step_limit = std::min<double>(sums.step_limit, limits[s]);
      if (energy_output) grains_kinetic += kinetic[s];
    }
    if (energy_output) sums.kinetic[2] = grains_kinetic;
  }
  sums.face_work = reduce_sum_double(face_work_, n_, allocator_, nullptr);
  sums.list_overflows = reduce_sum_int(list_full_, n_, allocator_, nullptr);
  first_step_ = false;
  ++step_index_;
}

// Runs between the collision search and the velocity update: it needs the finished contact lists
// and the uploaded forces, and the host velocities must still be the ones from before the step.
void ParticleDeviceStep::sph_step(const ParticleStepHost& host, double previous_step,
                                  double time_step) {
  SphStepSegments& h = *host.sph;
  const uint64_t first = grid_.class_start[3];
  sph_clamped_host_.resize(sph_);
  // Without a clamp array all particles are free, and a value other than 1 also means free.
  for (uint64_t j = 0; j < sph_; ++j)
    sph_clamped_host_[j] = h.clamp != nullptr && h.clamp[j] == 1 ? 1u : 0u;
  to_device(sph_clamped_, sph_clamped_host_.data(), sph_ * sizeof(uint32_t), __LINE__);
  // One table drives both the upload and the copy back, so the two cannot drift apart. A width
  // must match the factor used for that array in the constructor.
  const struct {
    float* device;
    float* host;
    uint64_t width;
  } state[] = {{sph_density_, h.density, 1},   {sph_density0_, h.density0, 1},
               {sph_strain_, h.strain, 1},     {sph_gradient_, h.gradient, 9},
               {sph_stress_, h.stress, 6},     {sph_astress_, h.astress, 6},
               {sph_history_, h.history, 10},  {sph_pressure_, h.pressure, 1}};
  for (const auto& s : state) to_device(s.device, s.host, s.width * sph_ * sizeof(float), __LINE__);
  particles::SphDeviceArrays a;
  a.count = sph_;
  // The particle arrays are shifted to the first SPH-type particle, so entry 5 is storage particle
  // 905 when the class starts at 900.
  a.pos = pos_ + first;
  a.vel = vel_ + first;
  a.inactive = inactive_ + first;
  a.clamped = sph_clamped_;
  a.sound_speed = sph_constants_;
  a.smoothing = sph_constants_ + sph_;
  a.density = sph_density_;
  a.density0 = sph_density0_;
  a.strain = sph_strain_;
  a.gradient = sph_gradient_;
  a.stress = sph_stress_;
  a.astress = sph_astress_;
  a.history = sph_history_;
  a.pressure = sph_pressure_;
  a.force = force_ + 4 * first;
  a.energy = sph_energy_;
  // The contact lists are not shifted, since they cover all classes; the stride and the offset
  // tell the kernels where the SPH-type particles lie in them.
  a.list = list_;
  a.list_stride = n_;
  a.list_offset = first;
  a.slots = setup_.slots;
  a.curve_x = sph_curve_x_;
  a.curve_y = sph_curve_y_;
  const particles::SphGroupTable& g = setup_.sph;
  // The passes build on each other and must keep this order. They also take different times: the
  // densities the previous step, the stresses both steps, the forces the mean of the two.
  launch_sph_densities(a, g, previous_step, h.time, nullptr);
  launch_sph_gradient(a, g, nullptr);
  launch_sph_stress(a, g, time_step, previous_step, nullptr);
  launch_sph_artificial_stress(a, g, nullptr);
  launch_sph_forces(a, g, 0.5 * (previous_step + time_step), nullptr);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  for (const auto& s : state) to_host(s.host, s.device, s.width * sph_ * sizeof(float), __LINE__);
  // The step's energies in particle order: the same sums on any thread
  // count.
  sph_energy_host_.resize(4 * sph_);
  to_host(sph_energy_host_.data(), sph_energy_, 4 * sph_ * sizeof(double), __LINE__);
  double e1 = 0.0;
  for (uint64_t j = 0; j < sph_; ++j) {
    // The fourth float of a velocity is the mass. Written as a negation, the test skips a NaN mass
    // as well as zero and negative ones.
    if (!(host.velocities[4 * (first + j) + 3] > 0.0f)) continue;
    const double* e = sph_energy_host_.data() + 4 * j;
    // The stress energy is summed afresh in each step, while the three works add to the running
    // totals held by the host.
    e1 += e[0];
    h.viscous += e[1];
    h.work += e[2];
    h.pressure_work += e[3];
  }
  h.e1 = e1;
}
