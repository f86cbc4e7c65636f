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

void to_device(void* device, const void* host, uint64_t bytes, int32_t line) {
  if (bytes > 0)
    check_cuda(cudaMemcpy(device, host, bytes, cudaMemcpyHostToDevice), __FILE__, line);
}
void to_host(void* host, const void* device, uint64_t bytes, int32_t line) {
  if (bytes > 0)
    check_cuda(cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost), __FILE__, line);
}
void clear(void* device, int value, uint64_t bytes, int32_t line) {
  if (bytes > 0) check_cuda(cudaMemset(device, value, bytes), __FILE__, line);
}

}  // namespace

template <typename T>
T* ParticleDeviceStep::device_array(uint64_t count, int32_t line) {
  const uint64_t items = std::max<uint64_t>(count, 1);
  device_bytes_ += items * sizeof(T);
  // Planned and allocated under the component's name (the set-up's memory
  // table).
  void* block = tracked_cuda_malloc(items, static_cast<int32_t>(sizeof(T)), "particles", line);
  if (block != nullptr) blocks_.push_back(block);
  return static_cast<T*>(block);
}

ParticleDeviceStep::ParticleDeviceStep(const ParticleStepSetup& setup, bool counting)
    : setup_(setup), counting_(counting || gpu_memory_counting_mode) {
  if (setup.count[3] > 0) {
    std::fprintf(stderr,
                 " Error: SPH-type particles in the particle step on the GPU (*GPU) are not "
                 "available in this "
                 "build\n");
    std::fflush(stderr);
    exit_program(1);
  }
  gas_ = setup.count[0] + setup.count[1];
  soil_ = setup.count[2];
  n_ = gas_ + soil_;
  active_gas_ = gas_;
  capacity_ = particle_cell_capacity(n_, setup.count[1] > 0);
  sizes_.gas = gas_ > 0;
  sizes_.soil = soil_ > 0;
  sizes_.cell_capacity = capacity_;
  uint64_t start = 0;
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
  if (n_ == 0) return;
  const bool mode = gpu_memory_counting_mode;
  gpu_memory_counting_mode = counting_;
  pos_ = device_array<particles::Vec4>(n_, __LINE__);
  vel_ = device_array<particles::Vec4>(n_, __LINE__);
  work_pos_ = device_array<particles::Vec4>(n_, __LINE__);
  work_vel_ = device_array<particles::Vec4>(n_, __LINE__);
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
  list_ = device_array<int32_t>(n_ * setup.slots, __LINE__);
  partner_ = device_array<int32_t>(n_, __LINE__);
  force_ = device_array<float>(4 * n_, __LINE__);
  ratio_ = device_array<float>(n_, __LINE__);
  eint_in_ = device_array<float>(n_, __LINE__);
  eint_out_ = device_array<float>(n_, __LINE__);
  flow_spread_ = device_array<float>(gas_, __LINE__);
  flow_kinetic_ = device_array<float>(gas_, __LINE__);
  gas_kinetic_ = device_array<float>(gas_, __LINE__);
  kinetic_soil_ = device_array<float>(soil_, __LINE__);
  energy_a_ = device_array<float>(soil_, __LINE__);
  energy_b_ = device_array<float>(soil_, __LINE__);
  energy_c_ = device_array<float>(soil_, __LINE__);
  step_limit_ = device_array<float>(soil_, __LINE__);
  momentum_ = device_array<float>(3 * n_, __LINE__);
  face_work_ = device_array<double>(n_, __LINE__);
  // Grains that share one set of constants read them from the grid record.
  bool uniform = soil_ > 0;
  for (int32_t c = 0; c < 4 && uniform; ++c)
    for (uint64_t s = 1; s < soil_ && uniform; ++s)
      uniform = setup.soil[c * soil_ + s] == setup.soil[c * soil_];
  float** soil_arrays[4] = {&soil_k_, &soil_mu_, &soil_c_, &soil_cap_};
  if (uniform) {
    for (int32_t c = 0; c < 4; ++c) grid_.soil_extra[c] = setup.soil[c * soil_];
    grid_.vel_mix_flag = 1;
  } else if (soil_ > 0) {
    for (float** array : soil_arrays) *array = device_array<float>(soil_, __LINE__);
  }
  gpu_memory_counting_mode = mode;
  if (counting_) return;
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
  if (n_ == 0 || counting_) return;
  if (first_step_)
    for (uint64_t i = 0; i < n_; ++i)
      sizes_.max_radius = std::max(sizes_.max_radius, host.positions[4 * i + 3]);
  // Grid and binning.
  fill_grid(make_particle_grid(setup_.box, sizes_));
  if (active_gas_ > 0) {
    uint64_t active = 0;
    for (uint64_t i = 0; i < gas_; ++i) active += host.inactive[i] != 1 ? 1 : 0;
    active_gas_ = active < gas_ / 20 ? 0 : active;
  }
  if (dynamic_grid_) {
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
  clear(list_, 0xff, n_ * setup_.slots * sizeof(int32_t), __LINE__);
  clear(partner_, 0xff, n_ * sizeof(int32_t), __LINE__);
  clear(start_, 0, capacity_ * sizeof(uint32_t), __LINE__);
  clear(end_, 0, capacity_ * sizeof(uint32_t), __LINE__);
  clear(list_full_, 0, n_ * sizeof(uint32_t), __LINE__);
  launch_calculate_hash(hash_, index_, pos_, inactive_, grid_, n_, nullptr);
  sort_by_key_on_stream(hash_, index_, n_, allocator_, nullptr);
  launch_reorder_cell_start(start_, end_, work_pos_, work_vel_, hash_, index_, pos_, vel_, n_,
                            capacity_, nullptr);
  // Gas flow, while enough gas takes part.
  clear(flow_spread_, 0, gas_ * sizeof(float), __LINE__);
  clear(flow_kinetic_, 0, gas_ * sizeof(float), __LINE__);
  if (active_gas_ > 0)
    launch_flow(inactive_, start_, end_, work_pos_, work_vel_, index_, flow_, flow_spread_,
                flow_kinetic_, grid_, n_, nullptr);
  // Collision search; the forces go over and the host's are cleared.
  const float window = static_cast<float>(0.5 * (previous_step + time_step));
  launch_collision(inactive_, list_, partner_, list_full_, start_, end_, work_pos_, work_vel_,
                   index_, n_, setup_.slots, octant_dirs[step_index_ % 8], grid_, window, nullptr);
  to_device(force_, host.forces, 4 * n_ * sizeof(float), __LINE__);
  std::fill(host.forces, host.forces + 4 * n_, 0.0f);
  // Velocities, then positions, in storage order.
  check_cuda(cudaMemcpy(work_pos_, pos_, n_ * sizeof(particles::Vec4), cudaMemcpyDeviceToDevice),
             __FILE__, __LINE__);
  check_cuda(cudaMemcpy(work_vel_, vel_, n_ * sizeof(particles::Vec4), cudaMemcpyDeviceToDevice),
             __FILE__, __LINE__);
  clear(gas_kinetic_, 0, gas_ * sizeof(float), __LINE__);
  clear(kinetic_soil_, 0, soil_ * sizeof(float), __LINE__);
  clear(energy_a_, 0, soil_ * sizeof(float), __LINE__);
  clear(energy_b_, 0, soil_ * sizeof(float), __LINE__);
  clear(energy_c_, 0, soil_ * sizeof(float), __LINE__);
  clear(eint_out_, 0, n_ * sizeof(float), __LINE__);
  clear(marks_, 0, n_ * sizeof(uint32_t), __LINE__);
  clear(collided_, 0, n_ * sizeof(uint32_t), __LINE__);
  const VelArrays va{collided_, inactive_, marks_, list_, partner_,
                     work_pos_, work_vel_, force_, flow_, moving_};
  const SoilArrays sa{soil_k_, soil_cap_, soil_mu_, soil_c_};
  const EnergyArrays ea{energy_a_, energy_b_,    energy_c_,     nullptr, nullptr,    eint_in_,
                        eint_out_, gas_kinetic_, kinetic_soil_, ratio_,  step_limit_};
  launch_vel_mix(va, sa, ea, pos_, vel_, grid_, previous_step, time_step, setup_.slots, n_,
                 nullptr);
  const ParticleMoveArrays ma{inactive_, moving_, work_pos_, work_vel_, nullptr, face_work_};
  launch_update_coord(ma, grid_, time_step, 0.5 * (previous_step + time_step), n_, nullptr);
  if (energy_output) launch_energy_momentum(inactive_, work_vel_, momentum_, n_, nullptr);
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  // Results back.
  to_host(host.positions, work_pos_, 4 * n_ * sizeof(float), __LINE__);
  to_host(host.velocities, work_vel_, 4 * n_ * sizeof(float), __LINE__);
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
      sums.flow_energy[1] = reduce_sum_float(flow_kinetic_ + air, he, allocator_, nullptr);
      sums.kinetic[1] = reduce_sum_float(gas_kinetic_ + air, he, allocator_, nullptr);
    }
    if (soil_ > 0) sums.soil_elastic = reduce_sum_float(energy_a_, soil_, allocator_, nullptr);
    for (int32_t k = 0; k < 3; ++k)
      if (setup_.count[k] > 0)
        for (int32_t a = 0; a < 3; ++a)
          sums.momentum[k][a] = reduce_sum_float(momentum_ + a * n_ + grid_.class_start[k],
                                                 setup_.count[k], allocator_, nullptr);
  }
  if (gas_ > 0) sums.collisions += reduce_sum_int(marks_, n_, allocator_, nullptr) / 2;
  if (soil_ > 0) {
    sums.soil_friction += reduce_sum_float(energy_c_, soil_, allocator_, nullptr);
    sums.soil_damping += reduce_sum_float(energy_b_, soil_, allocator_, nullptr);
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
