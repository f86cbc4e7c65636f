// Pressure and sound speed of an SPH particle from its density and specific
// internal energy, by the equation-of-state type of its property set:
// 0 linear, 2 polynomial, 3 Tait, 4 JWL with programmed burn; the fluid
// kernels take type 1 and any other value as the linear law in the form
// p = rho0 c0^2 mu. The Gruneisen law proper (type 1 of the solid scheme)
// clamps the compression and fails a particle in tension.
//
// Single precision throughout, as the kernels that call it. Shorthands:
// eta = rho / rho0, mu = eta - 1, c0 = sqrt(bulk modulus / rho0).
#pragma once

#include "sph/device/sph_device_types.h"

struct SphPressure {
  float p;
  float c;
};

// What the JWL law needs beyond density and energy: the particle's lighting
// time, the burn length base, the time and the step size.
struct SphBurn {
  float lighting_time;
  float length_base;
  float time;
  float dt;
};

__host__ __device__ inline float sph_reference_sound_speed(const float* set) {
  return sqrtf(set[sph_prop_bulk_modulus] / set[sph_prop_rho0]);
}

// The linear law in its form for types other than 0: p = max(p_min, rho0 c0^2 mu).
__host__ __device__ inline SphPressure sph_eos_compression(const float* set, float rho) {
  const float rho0 = set[sph_prop_rho0];
  const float c0 = sph_reference_sound_speed(set);
  const float mu = rho / rho0 - 1.0f;
  return {fmaxf(set[sph_prop_pressure_cutoff], rho0 * c0 * c0 * mu), c0};
}

__host__ __device__ inline SphPressure sph_equation_of_state(const float* set, float rho, float e,
                                                             const SphBurn& burn) {
  const float rho0 = set[sph_prop_rho0];
  const float c0 = sph_reference_sound_speed(set);
  const float p_min = set[sph_prop_pressure_cutoff];
  const float* q = set + sph_prop_eos_param;
  const int32_t type = static_cast<int32_t>(floorf(set[sph_prop_eos_type]));
  switch (type) {
    case 0:
      return {fmaxf(p_min, c0 * c0 * (rho - rho0)), c0};
    case 2: {
      const float mu = rho / rho0 - 1.0f;
      const float a = q[0], b = q[1], cc = q[2];
      const float p = rho0 * c0 * c0 * mu + a * mu * mu + (b + cc * mu) * rho * e / (1.0f + mu);
      return {fmaxf(p_min, p), sqrtf(c0 * c0 + a * (2.0f * rho / (rho0 * rho0) - 1.0f / rho0) + cc)};
    }
    case 3: {
      // gamma = 0 has no pressure term (its factor 1/gamma would make
      // 0 times infinity): the pressure is the cut-off or 0.
      const float gamma = q[0];
      const float eta = rho / rho0;
      const float term = (gamma == 0.0f || eta == 1.0f) ? 0.0f : powf(eta, gamma) - 1.0f;
      const float p = gamma == 0.0f ? 0.0f : rho0 * c0 * c0 / gamma * term;
      const float factor = (gamma == 1.0f || eta == 1.0f) ? 1.0f : powf(eta, gamma - 1.0f);
      return {fmaxf(p_min, p), sqrtf(c0 * c0 * factor)};
    }
    case 4: {
      if (!(burn.time + burn.dt > burn.lighting_time)) return sph_eos_compression(set, rho);
      const float detonation_velocity = set[sph_prop_detonation_velocity];
      float fraction = fminf(1.0f, (burn.time + burn.dt - burn.lighting_time) * detonation_velocity /
                                       (1.5f * burn.length_base));
      if (fraction < 0.001f) fraction = 0.0f;
      const float a = q[0], b = q[1], r1 = q[2], r2 = q[3], omega = q[4];
      const float v = rho0 / rho;
      const float e1 = expf(-r1 * v), e2 = expf(-r2 * v);
      const float p_j = a * (1.0f - omega / (r1 * v)) * e1 + b * (1.0f - omega / (r2 * v)) * e2 + omega * rho0 * e / v;
      const float dp_dv = a * e1 * (omega / (r1 * v * v) - r1 * (1.0f - omega / (r1 * v))) +
                          b * e2 * (omega / (r2 * v * v) - r2 * (1.0f - omega / (r2 * v))) - omega * rho0 * e / (v * v);
      return {fraction * p_j, fmaxf(1e-9f, fraction * sqrtf(-(rho0 / (rho * rho)) * dp_dv))};
    }
    default:
      return sph_eos_compression(set, rho);
  }
}

// The Gruneisen law of the solid scheme. rho is clamped to [0.5, 1.5] rho0
// and written back; a particle whose pressure falls below the cut-off fails
// once for good (fail_flag 2): its density returns to rho0, its energy to 0
// and the caller zeroes its stresses (stresses_zeroed); a failed particle
// carries no tension.
struct SphGruneisen {
  float p;
  float c;
  bool stresses_zeroed;
};
__host__ __device__ inline SphGruneisen sph_eos_gruneisen(const float* set, float& rho, float& e, uint32_t& fail_flag) {
  const float rho0 = set[sph_prop_rho0];
  const float c0 = sph_reference_sound_speed(set);
  const float s = set[sph_prop_eos_param], gamma0 = set[sph_prop_eos_param + 1];
  const double eta_raw = static_cast<double>(rho) / static_cast<double>(rho0);
  const float eta = static_cast<float>(eta_raw < 0.5 ? 0.5 : (eta_raw > 1.5 ? 1.5 : eta_raw));
  rho = rho0 * eta;
  const float mu = eta - 1.0f;
  const float e_plus = fmaxf(0.0f, e);
  float p = 0.0f, f = 1.0f;
  if (mu <= 0.0f || e < 0.0f) {
    p = rho0 * c0 * c0 * mu + gamma0 * rho0 * e_plus;
  } else {
    const float dn = 1.0f - (s - 1.0f) * mu;
    const float q = dn / (dn * dn + 1e-15f);
    const float g = 1.0f + (1.0f - 0.5f * gamma0) * mu;
    p = rho0 * c0 * c0 * mu * g * q * q + gamma0 * rho0 * e_plus;
    f = fmaxf(0.0f, ((1.0f + (2.0f - gamma0) * mu) * dn + 2.0f * (s - 1.0f) * mu * g) * q * q * q);
  }
  if (eta < 0.50001f) p = 0.0f;
  float c = c0 * sqrtf(f);
  bool zeroed = false;
  if (p < set[sph_prop_pressure_cutoff] && fail_flag != 2u) {
    p = 0.0f;
    c = c0;
    e = 0.0f;
    rho = rho0;
    fail_flag = 2u;
  }
  if (fail_flag == 2u) {
    p = fmaxf(0.0f, p);
    zeroed = true;
  }
  return {p, c, zeroed};
}
