// Solid SPH: particles that carry a deviatoric stress besides their
// pressure. The leapfrog halves of the solid scheme; the artificial stress
// against the tensile instability (the tensile principal stresses,
// reversed, in cell order); the flux sums with the stresses, pressure,
// artificial viscosity and artificial stress (Wendland C4 kernel), which
// give the rates of velocity, density and energy, the strain rate and the
// rotation rate; the co-rotational (Jaumann) turn of the stress; the
// material update (elastic, elastic perfectly plastic Johnson-Cook, fluid,
// JH ceramic) with pressure and sound speed; the step estimates; and the
// total stress in six blocks for the host. This unit keeps its own copy of
// the step's grid block, uploaded by the flux launch.
#include <cmath>
#include <cstdint>

#include "gpu/cuda_checks.h"
#include "gpu/kernels/vector_operations.h"
#include "sph/device/sph_equation_of_state.h"
#include "sph/device/sph_fluid_kernels.h"
#include "sph/device/sph_kernel_launch.h"
#include "sph/device/sph_pair_sums.h"
#include "sph/device/sph_solid.h"

namespace {

KESTOVA_DEVICE_CONSTANT(SphGridParams, dp_params);

// The equation of state of the solid scheme: the Gruneisen law proper for
// type 1 (density clamped and written back; its tensile failure zeroes the
// stresses), the fluid laws for types 0, 2, 3 and 4; any other type leaves
// pressure and sound speed as they are (false).
__device__ inline bool sph_solid_pressure(const SphKernelArrays& a, uint32_t i, const float* set, float& rho, float& e,
                                          const SphStepClock& clock, float& p, float& c) {
  const int32_t type = static_cast<int32_t>(floorf(set[sph_prop_eos_type]));
  if (type == 1) {
    uint32_t flag = a.solid_fail[i];
    const SphGruneisen g = sph_eos_gruneisen(set, rho, e, flag);
    a.solid_fail[i] = flag;
    if (g.stresses_zeroed) {
      a.stress_a[i] = {0.0f, 0.0f, 0.0f, 0.0f};
      a.stress_b[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    p = g.p;
    c = g.c;
    return true;
  }
  if (type < 0 || type > 4) return false;
  const SphPressure pc = sph_equation_of_state(set, rho, e, {a.lighting_time[i], a.pos[i].w, clock.time, clock.dt});
  p = pc.p;
  c = pc.c;
  return true;
}

template <uint32_t D>
__global__ void kernel_sph_step1(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || sph_is_removed(a.state[i])) return;
  const SphVec4 v = a.vel[i];
  const SphVec4 f = a.force[i];  // the previous step's total force
  const float half = 0.5f * clock.dt_prev;
  a.vel_old[i] = v;
  a.vel[i] = {v.x + half * f.x / v.w, v.y + half * f.y / v.w, D == 2 ? 0.0f : v.z + half * f.z / v.w, v.w};
  if (D == 2) {
    SphVec4 b = a.stress_b[i];
    b.y = b.z = 0.0f;
    a.stress_b[i] = b;
  }
  float rho = a.rho[i];
  float e = a.energy[i];
  a.rho_old[i] = rho;
  a.energy_old[i] = e;
  rho += half * a.density_rate[i];
  e = fmaxf(0.0f, e + half * a.energy_rate[i]);
  a.stress_a_old[i] = a.stress_a[i];
  a.stress_b_old[i] = a.stress_b[i];
  float p = 0.0f, c = 0.0f;
  if (sph_solid_pressure(a, i, sph_set_row(a.property_table, a.material_index[i]), rho, e, clock, p, c)) {
    a.pressure[i] = p;
    a.sound_speed[i] = c;
  }
  a.rho[i] = rho;
  a.energy[i] = e;
}

template <uint32_t D>
__global__ void kernel_sph_step2(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const uint32_t state = a.state[i];
  const auto clear = [&]() {
    a.vel[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    a.rho[i] = 0.0f;
    a.energy[i] = 0.0f;
    a.force[i] = {0.0f, 0.0f, 0.0f, 0.0f};
  };
  if (sph_is_removed(state)) {
    clear();
    return;
  }
  if (state == sph_state_emitter_held) return;
  const SphVec4 fi = a.force[i];
  const SphVec4 fe = a.external_force[i];
  const float fx = fi.x + fe.x, fy = fi.y + fe.y, fz = D == 2 ? 0.0f : fi.z + fe.z;
  const float delta = 0.5f * (clock.dt_prev + clock.dt);
  const SphVec4 base = a.vel_old[i];
  const float m = a.vel[i].w;
  const float vx = base.x + delta * fx / m, vy = base.y + delta * fy / m, vz = D == 2 ? 0.0f : base.z + delta * fz / m;
  const float speed = sqrtf(vx * vx + vy * vy + vz * vz);
  if (sph_is_nan(speed)) __trap();
  if (speed >= a.property_table[sph_prop_set_limit]) {
    clear();
    a.state[i] = sph_state_removed_by_module;
    return;
  }
  const SphVec4 p = a.pos[i];
  const SphVec4 s = a.xsph_sum[i];
  a.pos[i] = {p.x + clock.dt * (vx + 0.3f * s.x), p.y + clock.dt * (vy + 0.3f * s.y),
              D == 2 ? p.z : p.z + clock.dt * (vz + 0.3f * s.z), p.w};
  a.vel[i] = {vx, vy, vz, m};
  const float rho = a.rho_old[i] + delta * a.density_rate[i];
  const float e = fmaxf(0.0f, a.energy_old[i] + delta * a.energy_rate[i]);
  if (!(rho >= 0.0f) || sph_is_nan(e)) __trap();
  a.rho[i] = rho;
  a.energy[i] = e;
  a.force[i] = {fx, fy, fz, fi.w + fe.w};
}

template <uint32_t D>
__global__ void kernel_sph_artificial_stress(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  SphSymmetric r;
  sph_artificial_stress(a.sorted_stress_a[i], a.sorted_stress_b[i], a.sorted_pressure[i], r);
  a.art_stress_a[i] = {r.xx, r.yy, r.zz, 0.0f};
  a.art_stress_b[i] = {r.xy, r.yz, r.xz, 0.0f};
}

template <uint32_t D>
__global__ void kernel_sph_flux(SphKernelArrays a, float dt) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphGridParams& g = dp_params;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  const float p_i = a.sorted_pressure[i];
  const float c_i = a.sorted_sound_speed[i];
  const float* set_i = sph_set_row(a.property_table, a.sorted_material[i]);
  const float rho0_i = set_i[sph_prop_rho0], coeff_i = set_i[sph_prop_artificial_stress];
  const SphSymmetric s_i = sph_symmetric(a.sorted_stress_a[i], a.sorted_stress_b[i]);
  const SphSymmetric r_i = sph_symmetric(a.art_stress_a[i], a.art_stress_b[i]);
  float ax = 0.0f, ay = 0.0f, az = 0.0f, rho_rate = 0.0f, e_rate = 0.0f, dissipation = 0.0f;
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  SphSymmetric strain{};
  float artificial_work = 0.0f;
  float wxy = 0.0f, wyz = 0.0f, wxz = 0.0f;
  SphNeighbourRule rule;
  rule.spline = false;
  sph_for_each_neighbour<D>(
      a, g, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        const SphWendland w = sph_wendland_c4<D>(pair.r, pair.h);
        const SphVec4 vj = a.sorted_vel[j];
        const float rho_j = a.sorted_rho[j];
        const float p_j = a.sorted_pressure[j];
        const float vol = vj.w / rho_j;
        const float gx = vol * w.gradient * pair.dx, gy = vol * w.gradient * pair.dy, gz = vol * w.gradient * pair.dz;
        const float vx = vi.x - vj.x, vy = vi.y - vj.y, vz = vi.z - vj.z;
        const float eps = pair.r * pair.r + 0.0001f * pair.h * pair.h;
        const float xv = pair.dx * vx + pair.dy * vy + pair.dz * vz;
        const float mu_ij = pair.h * fminf(0.0f, xv) / eps;
        const float c_bar = 0.5f * (c_i + a.sorted_sound_speed[j]);
        const float pi_ij =
            (g.visc_beta * mu_ij * mu_ij - g.visc_alpha * c_bar * mu_ij) * 2.0f / (rho_i + rho_j);
        const float* set_j = sph_set_row(a.property_table, a.sorted_material[j]);
        const bool same_solid = set_j[sph_prop_rho0] == rho0_i;
        // The pair's artificial-stress factor takes the mean of the two
        // sets' coefficients, so that both particles see one pair stress.
        float f = 0.0f;
        if (same_solid) {
          const float ratio = w.value / w.reference;
          f = 0.5f * (coeff_i + set_j[sph_prop_artificial_stress]) * ratio * ratio * ratio * ratio;
        }
        const SphSymmetric s_j = sph_symmetric(a.sorted_stress_a[j], a.sorted_stress_b[j]);
        const SphSymmetric r_j = sph_symmetric(a.art_stress_a[j], a.art_stress_b[j]);
        const SphSymmetric pair_stress = {s_i.xx + f * r_i.xx + s_j.xx + f * r_j.xx,
                                          s_i.yy + f * r_i.yy + s_j.yy + f * r_j.yy,
                                          s_i.zz + f * r_i.zz + s_j.zz + f * r_j.zz,
                                          s_i.xy + f * r_i.xy + s_j.xy + f * r_j.xy,
                                          s_i.yz + f * r_i.yz + s_j.yz + f * r_j.yz,
                                          s_i.xz + f * r_i.xz + s_j.xz + f * r_j.xz};
        const float vg = vx * gx + vy * gy + vz * gz;
        rho_rate += rho_i * vg;
        const float pressure_term = (p_i + p_j) / rho_i, viscous_term = rho_j * pi_ij;
        ax += (pair_stress.xx * gx + pair_stress.xy * gy + pair_stress.xz * gz) / rho_i - pressure_term * gx -
              viscous_term * gx;
        ay += (pair_stress.xy * gx + pair_stress.yy * gy + pair_stress.yz * gz) / rho_i - pressure_term * gy -
              viscous_term * gy;
        az += (pair_stress.xz * gx + pair_stress.yz * gy + pair_stress.zz * gz) / rho_i - pressure_term * gz -
              viscous_term * gz;
        // The pair's share of the strain rate, and what the artificial
        // stress's force does with it.
        const SphSymmetric d = {-vx * gx,
                                -vy * gy,
                                -vz * gz,
                                -0.5f * (vx * gy + vy * gx),
                                -0.5f * (vy * gz + vz * gy),
                                -0.5f * (vx * gz + vz * gx)};
        strain.xx += d.xx;
        strain.yy += d.yy;
        strain.zz += d.zz;
        strain.xy += d.xy;
        strain.yz += d.yz;
        strain.xz += d.xz;
        artificial_work += f * sph_power_density<D>(r_i, d);
        wxy += 0.5f * (vy * gx - vx * gy);
        wyz += 0.5f * (vz * gy - vy * gz);
        wxz += 0.5f * (vz * gx - vx * gz);
        e_rate += (p_i / rho_i) * vg + 0.5f * rho_j * pi_ij * vg;
        dissipation += 0.5f * rho_j * pi_ij * vg;
        if (same_solid) {
          const float xsph = -2.0f * vj.w * w.value / (rho_i + rho_j);
          sx += xsph * vx;
          sy += xsph * vy;
          sz += xsph * vz;
        }
      },
      rule);
  if (D == 2) strain.zz = strain.yz = strain.xz = wyz = wxz = 0.0f;
  const uint32_t k = a.particle_index[i];
  const float m = vi.w;
  a.strain_rate_a[k] = {strain.xx, strain.yy, strain.zz, (strain.xx + strain.yy + strain.zz) / 3.0f};
  a.strain_rate_b[k] = {strain.xy, strain.yz, strain.xz, 0.0f};
  a.rotation_rate[k] = {wxy, wyz, wxz, 0.0f};
  a.density_rate[k] = rho_rate;
  a.force[k] = {m * ax, m * ay, m * az, m * rho_rate};
  // The stress power of the particle's own stress, and the work of the
  // artificial stress's forces, which would otherwise move the particles
  // with energy from nothing.
  a.energy_rate[k] = e_rate + (sph_power_density<D>(s_i, strain) + artificial_work) / rho_i;
  if (a.ghost[k] == 0) a.reduce_buffer[k] = m * dissipation * dt;
  a.xsph_sum[k] = {sx, sy, sz, 0.0f};
}

template <uint32_t D>
__global__ void kernel_sph_jaumann(SphKernelArrays a, float dt) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.state[i] != sph_state_active) return;
  sph_jaumann_turn(a.stress_a[i], a.stress_b[i], a.rotation_rate[i], dt);
}

template <uint32_t D>
__global__ void kernel_sph_material(SphKernelArrays a, SphStepClock clock) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  const uint32_t state = a.state[i];
  if (sph_is_removed(state)) {
    a.pressure[i] = 0.0f;
    a.sound_speed[i] = 0.0f;
    a.stress_a[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    a.stress_b[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  if (state == sph_state_emitter_held) return;
  const float* set = sph_set_row(a.property_table, a.material_index[i]);
  SphSolidPoint point;
  point.stress_a = a.stress_a[i];
  point.stress_b = a.stress_b[i];
  point.rho = a.rho[i];
  point.pressure = a.pressure[i];
  point.sound_speed = a.sound_speed[i];
  point.jh = a.jh_state[i];
  point.fail = a.solid_fail[i];
  sph_solid_material<D>(set, a.strain_rate_a[i], a.strain_rate_b[i], clock.dt, clock.dt_prev, point);
  a.stress_a[i] = point.stress_a;
  a.stress_b[i] = point.stress_b;
  a.jh_state[i] = point.jh;
  a.solid_fail[i] = point.fail;
  a.plastic_strain[i] += point.plastic_increment;
  a.effective_stress[i] = point.effective_stress;
  a.pressure[i] = point.pressure;
  a.sound_speed[i] = point.sound_speed;
  float rho = point.rho, e = a.energy[i], p = 0.0f, c = 0.0f;
  if (static_cast<int32_t>(floorf(set[sph_prop_eos_type])) != sph_eos_type_jh_ceramic &&
      sph_solid_pressure(a, i, set, rho, e, clock, p, c)) {
    a.pressure[i] = p;
    a.sound_speed[i] = c;
    a.rho[i] = rho;
    a.energy[i] = e;
  }
  const float c_end = a.sound_speed[i];
  if (!(c_end >= 0.0f)) __trap();
}

__global__ void kernel_sph_time_step(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles) return;
  if (sph_is_removed(a.state[i])) {
    a.reduce_buffer[i] = sph_no_step_limit;
    return;
  }
  const SphVec4 v = a.vel[i];
  float dt = 0.2f * a.pos[i].w / (sqrtf(v.x * v.x + v.y * v.y + v.z * v.z) + a.sound_speed[i]);
  if (sph_is_nan(dt) || dt < sph_smallest_step || dt > sph_no_step_limit) dt = sph_no_step_limit;
  a.reduce_buffer[i] = dt;
}

__global__ void kernel_pack_stress(SphKernelArrays a) {
  const uint32_t i = sph_thread_index();
  const uint32_t n = a.n_particles;
  if (i >= n) return;
  const SphVec4 s = a.stress_a[i], t = a.stress_b[i];
  const float p = a.pressure[i];
  a.packed_stress[i] = s.x - p;
  a.packed_stress[n + i] = s.y - p;
  a.packed_stress[2 * n + i] = s.z - p;
  a.packed_stress[3 * n + i] = t.x;
  a.packed_stress[4 * n + i] = t.y;
  a.packed_stress[5 * n + i] = t.z;
}

// Instances for dimensions 2 and 3 only; nothing starts for any other.
template <auto K2, auto K3, typename... Args>
void launch_two_or_three(const char* label, int32_t dimension, uint32_t n, int32_t line, Args... args) {
  if (dimension == 2)
    sph_launch<K2>(label, 2, n, __FILE__, line, args...);
  else if (dimension == 3)
    sph_launch<K3>(label, 3, n, __FILE__, line, args...);
  else
    sph_launch_skipped(label);
}

// Instance 2 for dimension 2, 3 for any other.
template <auto K2, auto K3, typename... Args>
void launch_two_else_three(const char* label, int32_t dimension, uint32_t n, int32_t line, Args... args) {
  if (dimension == 2)
    sph_launch<K2>(label, 2, n, __FILE__, line, args...);
  else
    sph_launch<K3>(label, 3, n, __FILE__, line, args...);
}

}  // namespace

void launch_sph_step1(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension) {
  launch_two_or_three<kernel_sph_step1<2>, kernel_sph_step1<3>>("kernel_sph_step1", dimension, a.n_particles,
                                                                  __LINE__, a, clock);
}

void launch_sph_step2(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension) {
  launch_two_or_three<kernel_sph_step2<2>, kernel_sph_step2<3>>("kernel_sph_step2", dimension, a.n_particles,
                                                                  __LINE__, a, clock);
}

void launch_sph_artificial_stress(const SphKernelArrays& a, int32_t dimension) {
  launch_two_else_three<kernel_sph_artificial_stress<2>, kernel_sph_artificial_stress<3>>(
      "kernel_sph_articial_stress", dimension, a.n_particles, __LINE__, a);
}

void launch_sph_flux(const SphKernelArrays& a, const SphGridParams& grid_params, float dt, int32_t dimension) {
  check_cuda(cudaMemcpyToSymbol(dp_params, &grid_params, sizeof(SphGridParams)), __FILE__, __LINE__);
  // The dissipated energy of particles the kernel skips reads 0.
  launch_set_mem_float(a.reduce_buffer, 0.0f, a.n_particles);
  sph_launch_by_dimension<kernel_sph_flux<1>, kernel_sph_flux<2>, kernel_sph_flux<3>>(
      "kernel_sph_flux", dimension, a.n_particles, __FILE__, __LINE__, a, dt);
}

void launch_sph_jaumann(const SphKernelArrays& a, float dt, int32_t dimension) {
  launch_two_else_three<kernel_sph_jaumann<2>, kernel_sph_jaumann<3>>("kernel_sph_jaumann", dimension,
                                                                        a.n_particles, __LINE__, a, dt);
}

void launch_sph_material(const SphKernelArrays& a, const SphStepClock& clock, int32_t dimension) {
  launch_two_or_three<kernel_sph_material<2>, kernel_sph_material<3>>("kernel_sph_material", dimension,
                                                                        a.n_particles, __LINE__, a, clock);
}

void launch_sph_time_step(const SphKernelArrays& a) {
  sph_launch<kernel_sph_time_step>("kernel_sph_time_step", 0, a.n_particles, __FILE__, __LINE__, a);
}

void launch_pack_stress(const SphKernelArrays& a) {
  sph_launch<kernel_pack_stress>("kernel_pack_stress", 0, a.n_particles, __FILE__, __LINE__, a);
}
