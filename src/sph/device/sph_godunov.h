// The pair solution of the Godunov SPH scheme, shared by its kernels and
// their tests: the limited reconstruction of a field at the midpoint of a
// pair and the acoustic Riemann solver sampled at the pair's mean speed.
// Compiles as device code and as host code alike.
#pragma once

#include <cmath>

#include "platform/device_code.h"

// The left and right states of one field at the pair's midpoint: a and b
// are the field's gradient at i and at j times the half distance towards
// the midpoint, delta the jump phi_j - phi_i. A limited slope s is kept on
// both sides unless it overshoots the jump; then half the jump goes to the
// side of the steeper increment (nothing when s is 0, the first-order
// scheme). The choice by magnitude, for rising and falling fields alike,
// makes the two particles of a pair, each solving the pair's problem from
// its own side, put the half jump on the same particle: their interface
// states, and so their pair forces, agree.
struct SphReconstruction {
  float left = 0.0f;   // increment added to phi_i
  float right = 0.0f;  // increment taken from phi_j
};
__host__ __device__ inline SphReconstruction sph_reconstruct(float a, float b, float delta) {
  SphReconstruction r;
  float s = 0.0f;
  bool keep = false;
  if (b > 0.0f) {
    s = fmaxf(fmaxf(0.0f, fminf(1.3f * a, b)), fminf(a, 1.3f * b));
    keep = !(s > delta);
  } else {
    s = fminf(fminf(0.0f, fmaxf(1.3f * a, b)), fmaxf(a, 1.3f * b));
    keep = !(s < delta);
  }
  if (keep) {
    r.left = r.right = s;
  } else if (s != 0.0f) {
    if (fabsf(a) > fabsf(b))
      r.left = 0.5f * delta;
    else
      r.right = 0.5f * delta;
  }
  return r;
}

// One side of the pair's Riemann problem: density, normal velocity, sound
// speed and reference density (pressure by the linear law c^2 (rho - rho0)).
struct SphRiemannSide {
  float rho, u, c, rho0;
};
// The sampled interface: density, normal velocity and which side's
// tangential velocity it carries.
struct SphRiemannSample {
  float rho = 0.0f;
  float u = 0.0f;
  bool left = true;
};

// The linearised (acoustic) solver: star velocity and pressure from the
// impedances, shock-corrected wave speeds, the state sampled at speed w.
__host__ __device__ inline SphRiemannSample sph_riemann_sample(const SphRiemannSide& l, const SphRiemannSide& r,
                                                              float w) {
  const float p_l = l.c * l.c * (l.rho - l.rho0);
  const float p_r = r.c * r.c * (r.rho - r.rho0);
  const float z_l = l.c * l.rho, z_r = r.c * r.rho;
  const float u_star = (z_l * l.u + z_r * r.u + p_l - p_r) / (z_l + z_r);
  const float p_star = (z_r * p_l + z_l * p_r - z_l * z_r * (r.u - l.u)) / (z_l + z_r);
  const float rho_star = l.rho0 + p_star / (l.c * l.c);
  float theta_l = 1.0f, theta_r = 1.0f;
  if (p_star > p_l && l.rho - rho_star > 0.0f)
    theta_l = sqrtf((rho_star / l.rho) * (p_star - p_l) / (l.rho - rho_star)) / l.c;
  if (p_star > p_r && r.rho - rho_star > 0.0f)
    theta_r = sqrtf((rho_star / r.rho) * (p_star - p_r) / (r.rho - rho_star)) / r.c;
  const float s_l = l.u - theta_l * l.c;
  const float s_r = r.u + theta_r * r.c;
  SphRiemannSample out;
  if (s_l > w) {
    out = {l.rho, l.u, true};
  } else if (u_star >= w) {
    out = {l.rho * (s_l - l.u) / (s_l - u_star), u_star, true};
  } else if (s_r < w) {
    out = {r.rho, r.u, false};
  } else {
    out = {r.rho * (s_r - r.u) / (s_r - u_star), u_star, false};
  }
  return out;
}
