// Time integration of the SPH fluid: the leapfrog predictor and corrector
// (Classic chain), the density and acceleration halves of the symplectic
// scheme, the ghost mirrors that follow each half when the model has a
// symmetry plane, and the emitter that carries held particles to their
// release.
//
// The leapfrog staggers its state: positions belong to the start of a step,
// velocities, densities and energies to the middle of the previous one, so
// the predictor moves them half a previous step forward and the corrector
// advances the saved start values by the mean of the two step sizes.
//
// A corrector that meets a speed, density or energy that is not a number
// raises a device fault: the launch fails and the run ends, rather than the
// NaN spreading through the neighbours.
#include <cstdint>

#include "sph/device/sph_equation_of_state.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_ghost_mirror.h"
#include "sph/device/sph_kernel_launch.h"

namespace {

// The step estimate of a particle: the convective limit 0.3 h / ((1 + 1.2
// alpha) c + h d + 1.2 beta h |d|) and, when force_part, the force limit
// 0.25 sqrt(h m / |F|). Not a number, below 2e-15 or beyond 1e15 stands
// for no limit (1e15).
__device__ inline float sph_step_estimate(const float* set, float h, float c, float d, float m, float force_norm,
                                          bool force_part) {
  const float alpha = set[sph_prop_visc_alpha], beta = set[sph_prop_visc_beta];
  const float dt_cv = h / ((1.0f + 1.2f * alpha) * c + h * d + 1.2f * beta * h * fabsf(d));
  float estimate = 0.3f * dt_cv;
  if (force_part) {
    const float dt_f = sqrtf(h * m / force_norm);
    const float limited = 0.25f * dt_f;
    if (sph_is_nan(estimate) || sph_is_nan(limited)) return sph_no_step_limit;
    estimate = fminf(estimate, limited);
  }
  if (sph_is_nan(estimate) || estimate < sph_smallest_step || estimate > sph_no_step_limit)
    estimate = sph_no_step_limit;
  return estimate;
}

// A removed particle keeps nothing: no speed, mass, density, energy, force,
// pressure or sound speed, and sets no step.
__device__ inline void sph_clear_removed(const SphKernelArrays& a, uint32_t i) {
  a.reduce_buffer[i] = sph_no_step_limit;
  a.vel[i] = {0.0f, 0.0f, 0.0f, 0.0f};
  a.rho[i] = 0.0f;
  a.energy[i] = 0.0f;
  a.force[i] = {0.0f, 0.0f, 0.0f, 0.0f};
  a.pressure[i] = 0.0f;
  a.sound_speed[i] = 0.0f;
}

template <uint32_t D>
__global__ void kernel_sph_integration_step1(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || sph_is_removed(a.state[i])) return;
  const SphVec4 v = a.vel[i];
  const SphVec4 f = a.force[i];  // the previous step's total force
  const float half = 0.5f * clock.dt_prev;
  a.vel_old[i] = v;
  a.vel[i] = {v.x + half * f.x / v.w, v.y + half * f.y / v.w, D == 2 ? v.z : v.z + half * f.z / v.w, v.w};
  const float rho = a.rho[i];
  const float e = a.energy[i];
  a.rho_old[i] = rho;
  a.energy_old[i] = e;
  const float rho_new = rho + half * a.density_rate[i];
  const float e_new = e + half * a.energy_rate[i];
  a.rho[i] = rho_new;
  a.energy[i] = e_new;
  const SphPressure pc = sph_equation_of_state(sph_set_row(a.property_table, a.material_index[i]), rho_new, e_new,
                                               {a.lighting_time[i], a.pos[i].w, clock.time, clock.dt});
  a.pressure[i] = pc.p;
  a.sound_speed[i] = pc.c;
}

// What the two correctors share: removed and held particles, the step's
// total force F (the interaction kernel's and the host's) and the new
// velocity base + (dt_prev + dt) / 2 F / m, removal at the speed limit. A
// speed that is not a number ends the run. False when the particle is done.
struct SphCorrected {
  SphVec4 force;    // F, with the fourth values summed
  SphVec4 velocity; // the new velocity and the mass
  float delta;
};
template <uint32_t D>
__device__ inline bool sph_corrector_velocity(const SphKernelArrays& a, uint32_t i, const SphVec4& base,
                                              const SphStepClock& clock, SphCorrected& out) {
  const uint32_t state = a.state[i];
  if (sph_is_removed(state)) {
    sph_clear_removed(a, i);
    return false;
  }
  if (state == sph_state_emitter_held) {
    a.reduce_buffer[i] = sph_no_step_limit;
    return false;
  }
  const SphVec4 fi = a.force[i];
  const SphVec4 fe = a.external_force[i];
  const float fx = fi.x + fe.x, fy = fi.y + fe.y, fz = D == 2 ? 0.0f : fi.z + fe.z;
  out.force = {fx, fy, fz, fi.w + fe.w};
  out.delta = 0.5f * (clock.dt_prev + clock.dt);
  const float m = a.vel[i].w;
  const float vx = base.x + out.delta * fx / m, vy = base.y + out.delta * fy / m;
  const float vz = D == 2 ? base.z : base.z + out.delta * fz / m;
  out.velocity = {vx, vy, vz, m};
  const float speed = sqrtf(vx * vx + vy * vy + vz * vz);
  if (sph_is_nan(speed)) __trap();
  if (speed >= a.property_table[sph_prop_set_limit]) {
    sph_clear_removed(a, i);
    a.state[i] = sph_state_removed_by_module;
    return false;
  }
  return true;
}

template <uint32_t D>
__global__ void kernel_sph_integration_step2(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  SphCorrected c;
  if (!sph_corrector_velocity<D>(a, i, a.vel_old[i], clock, c)) return;
  const SphVec4 p = a.pos[i];
  const SphVec4 v = c.velocity;
  a.pos[i] = {p.x + clock.dt * v.x, p.y + clock.dt * v.y, p.z + clock.dt * v.z, p.w};
  a.vel[i] = v;
  const float rho_old = a.rho_old[i];
  const float rho_rate = a.density_rate[i];
  const float rho = rho_old + c.delta * rho_rate;
  const float e = a.energy_old[i] + c.delta * a.energy_rate[i];
  if (sph_is_nan(rho) || sph_is_nan(e)) __trap();
  a.rho[i] = rho;
  a.energy[i] = e;
  a.force[i] = c.force;
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  const SphPressure pc = sph_equation_of_state(set, rho, e, {a.lighting_time[i], p.w, clock.time, clock.dt});
  a.pressure[i] = pc.p;
  a.sound_speed[i] = pc.c;
  const SphVec4 f = c.force;
  const float force_norm = sqrtf(f.x * f.x + f.y * f.y + f.z * f.z);
  a.reduce_buffer[i] = sph_step_estimate(set, p.w, pc.c, -rho_rate / rho_old, v.w, force_norm, true);
}

template <uint32_t D>
__global__ void kernel_sph_integration_density(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.state[i] != sph_state_active) return;
  const float rho = a.rho[i] + clock.dt_prev * a.density_rate[i];
  a.rho[i] = rho;
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  const SphPressure pc =
      sph_equation_of_state(set, rho, a.energy[i], {a.lighting_time[i], set[sph_prop_smoothing_length], clock.time,
                                                    clock.dt});
  a.pressure[i] = pc.p;
  a.sound_speed[i] = pc.c;
}

template <uint32_t D>
__global__ void kernel_sph_integration_acc(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  SphCorrected c;
  if (!sph_corrector_velocity<D>(a, i, a.vel[i], clock, c)) return;
  const SphVec4 p = a.pos[i];
  const SphVec4 s = a.xsph_sum[i];
  const SphVec4 v = c.velocity;
  a.pos[i] = {p.x + clock.dt * (v.x + 0.3f * s.x), p.y + clock.dt * (v.y + 0.3f * s.y),
              p.z + clock.dt * (v.z + 0.3f * s.z), p.w};
  a.vel[i] = v;
  const float e = a.energy[i] + c.delta * a.energy_rate[i];
  const float rho = a.rho[i];
  if (sph_is_nan(rho) || sph_is_nan(e)) __trap();
  a.energy[i] = e;
  a.force[i] = c.force;
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  a.reduce_buffer[i] = sph_step_estimate(set, p.w, a.sound_speed[i], -a.density_rate[i] / rho, v.w, 0.0f, false);
}

__global__ void kernel_sph_ghost_symmetry_step1(SphKernelArrays a, int32_t plane) { sph_mirror_half_step(a, plane); }

// After the second half (and the symplectic acceleration): position and
// velocity.
__global__ void kernel_sph_ghost_symmetry_step2(SphKernelArrays a, int32_t plane) { sph_mirror_full_step(a, plane); }

__global__ void kernel_sph_ghost_symmetry_density(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  const int64_t j = sph_ghost_parent(a, i);
  if (j < 0) return;
  a.rho[i] = a.rho[j];
  a.pressure[i] = a.pressure[j];
  a.sound_speed[i] = a.sound_speed[j];
}

__global__ void kernel_sph_emitter(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.state[i] != sph_state_emitter_held) return;
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  const int32_t axis = static_cast<int32_t>(set[sph_prop_emitter_direction]);
  if (axis == 0) return;
  const float u = set[sph_prop_emitter_velocity];
  const float end = set[sph_prop_emitter_plane];
  SphVec4 p = a.pos[i];
  SphVec4 v = a.vel[i];
  float* coordinate = nullptr;
  float* speed = nullptr;
  switch (axis < 0 ? -axis : axis) {
    case 1: coordinate = &p.x; speed = &v.x; break;
    case 2: coordinate = &p.y; speed = &v.y; break;
    case 3: coordinate = &p.z; speed = &v.z; break;
    default: return;
  }
  const float direction = axis < 0 ? -1.0f : 1.0f;
  *coordinate += direction * u * clock.dt;
  *speed = direction * u;
  // NaN compares false either way: such a particle is never released.
  const bool passed = axis > 0 ? *coordinate >= end : *coordinate <= end;
  if (passed) a.state[i] = sph_state_active;
  a.pos[i] = p;
  a.vel[i] = v;
}

// The integration kernel of the dimension (2 or 3; nothing for any other),
// then its ghost mirror when the model has a symmetry plane.
template <auto K2, auto K3, auto Ghost, typename... GhostArgs>
void sph_integrate(int32_t dimension, int32_t symmetry_plane, const SphKernelArrays& a, const SphStepClock& clock,
                   int32_t line, GhostArgs... ghost_args) {
  if (dimension == 2)
    sph_launch<K2>("kernel_sph_integration", 2, a.n_particles, __FILE__, line, a, clock);
  else if (dimension == 3)
    sph_launch<K3>("kernel_sph_integration", 3, a.n_particles, __FILE__, line, a, clock);
  else {
    sph_launch_skipped("kernel_sph_integration");
    return;
  }
  if (symmetry_plane > 0)
    sph_launch<Ghost>("kernel_sph_ghost_symmetry", 0, a.n_particles, __FILE__, line, a, ghost_args...);
}

}  // namespace

void launch_sph_integration_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane) {
  sph_integrate<kernel_sph_integration_step1<2>, kernel_sph_integration_step1<3>, kernel_sph_ghost_symmetry_step1>(
      dimension, symmetry_plane, a, clock, __LINE__, symmetry_plane);
}

void launch_sph_integration_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                  int32_t symmetry_plane) {
  sph_integrate<kernel_sph_integration_step2<2>, kernel_sph_integration_step2<3>, kernel_sph_ghost_symmetry_step2>(
      dimension, symmetry_plane, a, clock, __LINE__, symmetry_plane);
}

void launch_sph_integration_density(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                    int32_t symmetry_plane) {
  sph_integrate<kernel_sph_integration_density<2>, kernel_sph_integration_density<3>,
                kernel_sph_ghost_symmetry_density>(dimension, symmetry_plane, a, clock, __LINE__);
}

void launch_sph_integration_acc(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension,
                                int32_t symmetry_plane) {
  sph_integrate<kernel_sph_integration_acc<2>, kernel_sph_integration_acc<3>, kernel_sph_ghost_symmetry_step2>(
      dimension, symmetry_plane, a, clock, __LINE__, symmetry_plane);
}

void launch_sph_emitter(const SphKernelArrays& a, const SphStepClock& clock) {
  sph_launch<kernel_sph_emitter>("kernel_sph_emitter", 0, a.n_particles, __FILE__, __LINE__, a, clock);
}
