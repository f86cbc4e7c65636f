// The water entry lab's unit: its own constant block (the grid block and
// the basin), uploaded by the cell-number launch of each step and by no
// other, and the leapfrog twins of the basin. They keep the linear law of
// set 1's kind for every particle, damp the velocity and density changes
// in the absorbing layers of the faces of code 1 (the energy change is not
// damped), and push a particle that has passed a wall face (code 0) back
// with a penalty force; their step estimate is the convective one alone.
//
// The block is read as it was last uploaded: the first predictor of a run
// sees the block the unit held before (cleared at the module's creation),
// so no face damps there.
#include <cmath>
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "sph/device/sph_equation_of_state.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_ghost_mirror.h"
#include "sph/device/sph_kernel_launch.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphWaterEntryParams, dp_params);

// The linear law p = max(p_min, c0^2 (rho - rho0)), c = c0, of the
// particle's set.
__device__ inline void wel_pressure(const SphKernelArrays& a, uint32_t i, float rho) {
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  const float c0 = sph_reference_sound_speed(set);
  a.pressure[i] = fmaxf(set[sph_prop_pressure_cutoff], c0 * c0 * (rho - set[sph_prop_rho0]));
  a.sound_speed[i] = c0;
}

// The penalty force of the wall faces (code 0) the particle has passed by
// delta: 0.05 m |v_n| delta / dt + 0.1 m delta / dt^2 back into the basin,
// v_n its velocity along the face's axis. The top face takes no part, nor
// the y faces of the x-z lab.
__device__ inline void wel_wall_force(const SphWaterEntryParams& b, const SphVec4& p, const SphVec4& v, float dt,
                                      bool planar, float f[3]) {
  const float m = v.w;
  const auto push = [&](float delta, float speed) {
    return 0.05f * m * fabsf(speed) * delta / dt + 0.1f * m * delta / (dt * dt);
  };
  f[0] = f[1] = f[2] = 0.0f;
  if (wel::face_has_code(b.face_code_x_min, 0) && p.x < b.basin_x_min) f[0] += push(b.basin_x_min - p.x, v.x);
  if (wel::face_has_code(b.face_code_x_max, 0) && p.x > b.basin_x_max) f[0] -= push(p.x - b.basin_x_max, v.x);
  if (!planar && wel::face_has_code(b.face_code_y_min, 0) && p.y < b.basin_y_min) f[1] += push(b.basin_y_min - p.y, v.y);
  if (!planar && wel::face_has_code(b.face_code_y_max, 0) && p.y > b.basin_y_max) f[1] -= push(p.y - b.basin_y_max, v.y);
  if (wel::face_has_code(b.face_code_z_min, 0) && p.z < b.basin_z_min) f[2] += push(b.basin_z_min - p.z, v.z);
}

// D = 2: the lab lies in the x-z plane; y keeps its velocity.
template <uint32_t D>
__global__ void kernel_wel_integration_step1(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || sph_is_removed(a.state[i])) return;
  const SphWaterEntryParams& b = dp_params;
  const SphVec4 p = a.pos[i];
  const float phi = wel::absorbing_factor(b, p.x, p.y, p.z, D == 2);
  const SphVec4 v = a.vel[i];
  const SphVec4 f = a.force[i];
  const float half = phi * 0.5f * clock.dt_prev;
  a.vel_old[i] = v;
  a.vel[i] = {v.x + half * f.x / v.w, D == 2 ? v.y : v.y + half * f.y / v.w, v.z + half * f.z / v.w, v.w};
  const float rho = a.rho[i], e = a.energy[i];
  a.rho_old[i] = rho;
  a.energy_old[i] = e;
  const float rho_new = rho + half * a.density_rate[i];
  a.rho[i] = rho_new;
  a.energy[i] = e + 0.5f * clock.dt_prev * a.energy_rate[i];
  wel_pressure(a, i, rho_new);
}

template <uint32_t D>
__global__ void kernel_wel_integration_step2(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const uint32_t state = a.state[i];
  const auto clear = [&]() {
    a.reduce_buffer[i] = sph_no_step_limit;
    a.vel[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    a.rho[i] = 0.0f;
    a.energy[i] = 0.0f;
    a.force[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    a.pressure[i] = 0.0f;
    a.sound_speed[i] = 0.0f;
  };
  if (sph_is_removed(state)) {
    clear();
    return;
  }
  if (state == sph_state_emitter_held) {
    a.reduce_buffer[i] = sph_no_step_limit;
    return;
  }
  const SphWaterEntryParams& b = dp_params;
  const SphVec4 p = a.pos[i];
  const SphVec4 v_predicted = a.vel[i];
  const float phi = wel::absorbing_factor(b, p.x, p.y, p.z, D == 2);
  float wall[3];
  wel_wall_force(b, p, v_predicted, clock.dt, D == 2, wall);
  const SphVec4 fi = a.force[i], fe = a.external_force[i];
  const float fx = fi.x + fe.x + wall[0], fy = D == 2 ? 0.0f : fi.y + fe.y + wall[1], fz = fi.z + fe.z + wall[2];
  const float delta = 0.5f * (clock.dt_prev + clock.dt);
  const SphVec4 base = a.vel_old[i];
  const float m = v_predicted.w;
  const float vx = base.x + phi * delta * fx / m, vy = D == 2 ? base.y : base.y + phi * delta * fy / m;
  const float vz = base.z + phi * delta * fz / m;
  const float speed = sqrtf(vx * vx + vy * vy + vz * vz);
  if (sph_is_nan(speed)) __trap();
  if (speed >= a.property_table[sph_prop_set_limit]) {
    clear();
    a.state[i] = sph_state_removed_by_module;
    return;
  }
  a.pos[i] = {p.x + clock.dt * vx, p.y + clock.dt * vy, p.z + clock.dt * vz, p.w};
  a.vel[i] = {vx, vy, vz, m};
  const float rho_old = a.rho_old[i], rho_rate = a.density_rate[i];
  const float rho = rho_old + phi * delta * rho_rate;
  const float e = a.energy_old[i] + delta * a.energy_rate[i];
  if (sph_is_nan(rho) || sph_is_nan(e)) __trap();
  a.rho[i] = rho;
  a.energy[i] = e;
  a.force[i] = {fx, fy, fz, fi.w + fe.w};
  wel_pressure(a, i, rho);
  // The convective limit alone.
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  const float alpha = set[sph_prop_visc_alpha], beta = set[sph_prop_visc_beta];
  const float h = p.w, c = a.sound_speed[i], d = -rho_rate / rho_old;
  float estimate = 0.3f * h / ((1.0f + 1.2f * alpha) * c + h * d + 1.2f * beta * h * fabsf(d));
  if (sph_is_nan(estimate) || estimate < sph_smallest_step || estimate > sph_no_step_limit)
    estimate = sph_no_step_limit;
  a.reduce_buffer[i] = estimate;
}

__global__ void kernel_wel_ghost_symmetry_step1(SphKernelArrays a, int32_t plane) { sph_mirror_half_step(a, plane); }

__global__ void kernel_wel_ghost_symmetry_step2(SphKernelArrays a, int32_t plane) { sph_mirror_full_step(a, plane); }

template <auto K2, auto K3, auto Ghost>
void wel_integrate(int32_t dimension, int32_t symmetry_plane, const SphKernelArrays& a, const SphStepClock& clock,
                   int32_t line) {
  if (dimension == 2)
    sph_launch<K2>("kernel_sph_integration", 2, a.n_particles, __FILE__, line, a, clock);
  else if (dimension == 3)
    sph_launch<K3>("kernel_sph_integration", 3, a.n_particles, __FILE__, line, a, clock);
  else
    sph_launch_skipped("kernel_sph_integration");
  if (symmetry_plane > 0 && (dimension == 2 || dimension == 3))
    sph_launch<Ghost>("kernel_sph_ghost_symmetry", 0, a.n_particles, __FILE__, line, a, symmetry_plane);
}

}  // namespace

namespace wel {

void clear_block() {
  const SphWaterEntryParams zero{};
  check_cuda(cudaMemcpyToSymbol(dp_params, &zero, sizeof(SphWaterEntryParams)), __FILE__, __LINE__);
}

void launch_sph_calculate_hash(const SphKernelArrays& a, const SphWaterEntryParams& block) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &block, sizeof(SphWaterEntryParams)), __FILE__, __LINE__);
  ::launch_sph_calculate_hash(a, block.grid);
}

void launch_sph_integration_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane) {
  wel_integrate<kernel_wel_integration_step1<2>, kernel_wel_integration_step1<3>, kernel_wel_ghost_symmetry_step1>(
      dimension, symmetry_plane, a, clock, __LINE__);
}

void launch_sph_integration_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane) {
  wel_integrate<kernel_wel_integration_step2<2>, kernel_wel_integration_step2<3>, kernel_wel_ghost_symmetry_step2>(
      dimension, symmetry_plane, a, clock, __LINE__);
}

}  // namespace wel
