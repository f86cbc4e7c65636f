// The particle velocity kernels (particle_velocity.h).
#include <type_traits>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/particle_velocity.h"

namespace particles {

inline constexpr uint32_t velocity_block = 288;

__device__ inline bool gas_particle(const ParticleGridParams& g, uint64_t k) {
  return particle_class_of(g, k) <= 1u;
}
__device__ inline bool soil_particle(const ParticleGridParams& g, uint64_t k) {
  return particle_class_of(g, k) == 2u;
}

// The four grain constants of grain s (soil index): k, mu, c, kappa.
__device__ inline void grain_constants(const ParticleGridParams& g, const SoilArrays& soil,
                                       bool uniform, uint64_t s, float out[4]) {
  if (uniform) {
    for (int32_t c = 0; c < 4; ++c) out[c] = g.soil_extra[c];
    return;
  }
  out[0] = soil.stiffness[s];
  out[1] = soil.friction[s];
  out[2] = soil.damping[s];
  out[3] = soil.friction_cap[s];
}

// K: bit 1 gas present, bit 2 soil present. F: the grains share one set of
// constants. The forces of the step on every active particle: its velocity
// after them (`accelerated`, and the output velocity while no collision
// changes it), a grain's spring energy, dissipative works, step-centred
// kinetic energy and step bound.
template <int32_t K, bool F>
__global__ void kernel_vel_mix(VelArrays a, SoilArrays soil, EnergyArrays e, const Vec4* positions,
                               const Vec4* velocities, ParticleGridParams g, double mid_step,
                               double previous_step, double time_step, uint64_t slots, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  if (a.inactive[i] != 0) {
    e.eint_out[i] = e.eint_in[i];
    a.accelerated[i] = velocities[i];
    return;
  }
  const Vec4 p = positions[i];
  const Vec4 v = velocities[i];
  const float m = v.w;
  const uint32_t own_class = particle_class_of(g, i);
  const bool moving = a.moving[i] != 0 && m > 0.0f;
  double sum[3] = {a.force[4 * i], a.force[4 * i + 1], a.force[4 * i + 2]};
  double damping[3] = {0.0, 0.0, 0.0}, friction[3] = {0.0, 0.0, 0.0};
  double elastic = 0.0, stiffness = 0.0;
  const bool grain = (K & 2) != 0 && own_class == 2u;
  if (grain && moving) {
    const uint64_t s_i = i - g.class_start[2];
    float own[4];
    grain_constants(g, soil, F, s_i, own);
    for (uint64_t slot = 0; slot < slots; ++slot) {
      const int32_t j = a.pair_list[slot * n + i];
      if (j == -1) break;
      if (!soil_particle(g, static_cast<uint64_t>(j))) continue;
      const Vec4 pj = positions[j];
      const float d[3] = {pj.x - p.x, pj.y - p.y, pj.z - p.z};
      const float dist = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (!(dist > 0.0f)) continue;
      float c_pair[4];
      if (F) {
        for (int32_t c = 0; c < 4; ++c) c_pair[c] = own[c];
      } else {
        float other[4];
        grain_constants(g, soil, false, static_cast<uint64_t>(j) - g.class_start[2], other);
        for (int32_t c = 0; c < 4; ++c) c_pair[c] = fminf(own[c], other[c]);
      }
      const float k = c_pair[0], mu = c_pair[1], cd = c_pair[2], kappa = c_pair[3];
      const Vec4 vj = velocities[j];
      const float nrm[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
      const float dv[3] = {vj.x - v.x, vj.y - v.y, vj.z - v.z};
      const float vn = dv[0] * nrm[0] + dv[1] * nrm[1] + dv[2] * nrm[2];
      const float overlap = p.w + pj.w - dist;
      const float ke = overlap >= 0.0f ? k : 0.0f;
      float vt[3] = {dv[0] - vn * nrm[0], dv[1] - vn * nrm[1], dv[2] - vn * nrm[2]};
      const float vt_length = sqrtf(vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]);
      float ft = 0.0f;
      if (mu > 0.0f && vt_length > 0.0f) {
        for (int32_t c = 0; c < 3; ++c) vt[c] /= vt_length;
        ft = mu * fminf(ke * overlap, kappa * ke * (p.w + pj.w));
        if (ft > 0.0f)
          ft *= fminf(1.0f, 0.2f * vt_length /
                                (2.0f * ft * static_cast<float>(time_step) / fminf(m, vj.w)));
      }
      for (int32_t c = 0; c < 3; ++c) {
        sum[c] += -ke * overlap * nrm[c];
        damping[c] += cd * vn * nrm[c];
        friction[c] += ft * vt[c];
      }
      elastic += 0.25 * double{overlap} * ke * overlap;
      stiffness += ke;
    }
    // The springs of the reflecting faces on a grain less than its radius
    // beyond one: its own stiffness times the depth, pushing it back.
    const float x[3] = {p.x, p.y, p.z};
    for (int32_t face = 0; face < 6; ++face) {
      const int32_t c = face % 3;
      const double inward = face < 3 ? 1.0 : -1.0;
      const double depth = inward * (double{face < 3 ? g.box_lo[c] : g.box_hi[c]} - x[c]);
      if (g.wall_code[face] != 1 || !(depth > 0.0) || depth > p.w) continue;
      sum[c] += own[0] * depth * inward;
      elastic += 0.5 * own[0] * depth * depth;
      stiffness += own[0];
    }
    for (int32_t c = 0; c < 3; ++c) sum[c] += damping[c] + friction[c];
  }
  float vn[3] = {v.x, v.y, v.z};
  if (moving)
    for (int32_t c = 0; c < 3; ++c) vn[c] = static_cast<float>(vn[c] + mid_step * sum[c] / m);
  a.accelerated[i] = Vec4{vn[0], vn[1], vn[2], m};
  a.vel_out[i] = Vec4{vn[0], vn[1], vn[2], m};
  const float kinetic = 0.5f * m * (vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]);
  e.eint_out[i] = e.eint_in[i];
  if (own_class <= 1u) {
    e.gas_kinetic[i] = kinetic;
    return;
  }
  const uint64_t s = i - g.class_start[2];
  e.kinetic_soil_sph[s] = kinetic;
  if (!grain) return;
  // A moving grain's kinetic energy is taken step-centred, as the host
  // takes it: less half the work of its forces over the velocity update,
  // with the velocity after that update (a collision's impulse changes it
  // later, the centring stays).
  const float v0[3] = {v.x, v.y, v.z};
  if (moving) {
    double centring = 0.0;
    for (int32_t c = 0; c < 3; ++c) centring += sum[c] * vn[c];
    e.kinetic_soil_sph[s] = static_cast<float>(kinetic - 0.5 * mid_step * centring);
  }
  // The dissipative works as the host books them: the forces with the
  // velocities before the update over dt_prev / 2 and after it over dt / 2.
  double before_d = 0.0, after_d = 0.0, before_f = 0.0, after_f = 0.0;
  for (int32_t c = 0; c < 3; ++c) {
    before_d += damping[c] * v0[c];
    after_d += damping[c] * vn[c];
    before_f += friction[c] * v0[c];
    after_f += friction[c] * vn[c];
  }
  e.energy_a[s] = static_cast<float>(elastic);
  e.energy_b[s] = static_cast<float>(-0.5 * previous_step * before_d - 0.5 * time_step * after_d);
  e.energy_soil_c[s] =
      static_cast<float>(-0.5 * previous_step * before_f - 0.5 * time_step * after_f);
  e.step_limit[s] = stiffness > 0.0 ? static_cast<float>(0.5 * sqrt(m / stiffness)) : 1e20f;
}

// A collision of an active particle with a particle of another class (a
// mutual choice), both with their velocities after the step's forces.
__global__ void kernel_vel_meet(VelArrays a, EnergyArrays e, const Vec4* positions,
                                ParticleGridParams g, double time_step, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n || a.inactive[i] != 0) return;
  const int32_t j = a.partner[i];
  const uint32_t own_class = particle_class_of(g, i);
  if (j == -1 || particle_class_of(g, static_cast<uint64_t>(j)) == own_class ||
      a.partner[j] != static_cast<int32_t>(i))
    return;
  const bool gas_i = gas_particle(g, i), gas_j = gas_particle(g, static_cast<uint64_t>(j));
  const Vec4 p = positions[i], pj = positions[j];
  const Vec4 v = a.accelerated[i];
  const float r = gas_i && !gas_j   ? pj.w + fminf(0.5f * pj.w, 3.0f * p.w)
                  : !gas_i && gas_j ? p.w + fminf(0.5f * p.w, 3.0f * pj.w)
                                    : p.w + pj.w;
  float u[3] = {0.0f, 0.0f, 0.0f};
  if (gas_i || gas_j) {
    const Vec4 flow = a.flow_vel[i < static_cast<uint64_t>(j) ? i : static_cast<uint64_t>(j)];
    u[0] = flow.x;
    u[1] = flow.y;
    u[2] = flow.z;
  }
  // A gas particle meeting a grain or an SPH-type particle takes the
  // whole of a negative surplus.
  const float share = gas_i == gas_j ? 1.0f : gas_i ? 2.0f : 0.0f;
  CollisionResponse response{0.0f, {0.0f, 0.0f, 0.0f}, 0.0f};
  if (!particle_collision_response(p, v, e.energy_ratio[i], e.eint_in[i], pj, a.accelerated[j],
                                   e.energy_ratio[j], e.eint_in[j], r, u, share, response))
    return;
  const float m = v.w;
  float vn[3] = {v.x, v.y, v.z};
  for (int32_t c = 0; c < 3; ++c) vn[c] -= response.impulse[c] / m;
  a.vel_out[i] = Vec4{vn[0], vn[1], vn[2], m};
  if (gas_i) {
    const float t = response.t;
    a.pos_out[i] =
        Vec4{p.x + t * v.x - t * vn[0], p.y + t * v.y - t * vn[1], p.z + t * v.z - t * vn[2], p.w};
  } else {
    const double half = 0.5 * time_step / m;
    a.pos_out[i] = Vec4{static_cast<float>(p.x + half * response.impulse[0]),
                        static_cast<float>(p.y + half * response.impulse[1]),
                        static_cast<float>(p.z + half * response.impulse[2]), p.w};
  }
  a.collision_mark[i] = 1;
  a.collided[i] = 1;
  e.eint_out[i] = response.stored;
  const float kinetic = 0.5f * m * (vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]);
  if (own_class <= 1u) {
    e.gas_kinetic[i] = kinetic;
    return;
  }
  // A grain keeps the centring of its forces' work (the force kernel's
  // value less the kinetic energy it took with the same velocity).
  const uint64_t s = i - g.class_start[2];
  const float before = 0.5f * m * (v.x * v.x + v.y * v.y + v.z * v.z);
  e.kinetic_soil_sph[s] =
      static_cast<float>(double{kinetic} + (double{e.kinetic_soil_sph[s]} - double{before}));
}

__global__ void kernel_vel_gas(VelArrays a, EnergyArrays e, const Vec4* positions,
                               ParticleGridParams g, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n) return;
  if (a.inactive[i] != 0) {
    e.eint_out[i] = e.eint_in[i];
    return;
  }
  if (a.collided[i] != 0 || !gas_particle(g, i)) return;
  const int32_t j = a.partner[i];
  if (j == -1 || !gas_particle(g, static_cast<uint64_t>(j)) || a.collided[j] != 0 ||
      a.partner[j] != static_cast<int32_t>(i))
    return;
  const Vec4 p = positions[i], v = a.accelerated[i], pj = positions[j];
  const Vec4 flow = a.flow_vel[i < static_cast<uint64_t>(j) ? i : static_cast<uint64_t>(j)];
  const float u[3] = {flow.x, flow.y, flow.z};
  CollisionResponse r;
  if (!particle_collision_response(p, v, e.energy_ratio[i], e.eint_in[i], pj, a.accelerated[j],
                                   e.energy_ratio[j], e.eint_in[j], p.w + pj.w, u, 1.0f, r))
    return;
  const float m = v.w;
  float vn[3] = {v.x, v.y, v.z};
  for (int32_t c = 0; c < 3; ++c) vn[c] -= r.impulse[c] / m;
  a.vel_out[i] = Vec4{vn[0], vn[1], vn[2], m};
  a.pos_out[i] = Vec4{p.x + r.t * v.x - r.t * vn[0], p.y + r.t * v.y - r.t * vn[1],
                      p.z + r.t * v.z - r.t * vn[2], p.w};
  a.collision_mark[i] = 1;
  e.gas_kinetic[i] = 0.5f * m * (vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]);
  e.eint_out[i] = r.stored;
}

}  // namespace particles

void launch_vel_mix(const VelArrays& v, const SoilArrays& soil, const EnergyArrays& e,
                    const particles::Vec4* positions, const particles::Vec4* velocities,
                    const particles::ParticleGridParams& grid, double previous_step,
                    double time_step, uint64_t pair_slots, uint64_t n, cudaStream_t stream) {
  if (n == 0) return;
  using particles::velocity_block;
  const bool gas = grid.class_count[0] + grid.class_count[1] > 0, grains = grid.class_count[2] > 0;
  const bool uniform = (grid.vel_mix_flag & 0xffu) != 0;
  const double mid = 0.5 * (previous_step + time_step), prev = previous_step, dt = time_step;
  const uint64_t blocks = blocks_for(n, velocity_block);
  const auto launch = [&](auto classes, auto shared) {
    launch_checked<particles::kernel_vel_mix<decltype(classes)::value, decltype(shared)::value>>(
        "kernel_vel_mix", __FILE__, __LINE__, blocks, velocity_block, stream, v, soil, e, positions,
        velocities, grid, mid, prev, dt, pair_slots, n);
  };
  using gas_only = std::integral_constant<int32_t, 1>;
  using soil_only = std::integral_constant<int32_t, 2>;
  using both = std::integral_constant<int32_t, 3>;
  using neither = std::integral_constant<int32_t, 0>;
  if (grains && uniform)
    gas ? launch(both{}, std::true_type{}) : launch(soil_only{}, std::true_type{});
  else if (grains)
    gas ? launch(both{}, std::false_type{}) : launch(soil_only{}, std::false_type{});
  else
    gas ? launch(gas_only{}, std::false_type{}) : launch(neither{}, std::false_type{});
  if (gas && grains)
    launch_checked<particles::kernel_vel_meet>("kernel_vel_meet", __FILE__, __LINE__, blocks,
                                               velocity_block, stream, v, e, positions, grid, dt,
                                               n);
  if (gas)
    launch_checked<particles::kernel_vel_gas>("kernel_vel_gas", __FILE__, __LINE__, blocks,
                                              velocity_block, stream, v, e, positions, grid, n);
}
