// The velocity phase of the device particle step: every active particle's
// new velocity from its external force, its grain contacts (the contact
// list of the collision search, and the springs of the reflecting faces)
// and a collision with a particle of another class; then the collisions of
// pairs of gas particles. Stepping as the host's: v' = v + (dt + dt_prev)/2
// S / m for a particle that moves, less the collision impulse over m.
//
// The forces act first, as on the host: the velocity of the step's forces
// (`accelerated`) is formed for every particle before any collision, and
// the collisions meet with those velocities; a soil grain or SPH-type
// particle goes on from a collision as if it met its partner at mid-step
// (its position moves by dt/2 times the collision's change of velocity), a
// gas particle from the point of contact.
//
// Collision response of a particle with its partner (mutual choices only):
// contact time t (0 when they overlap, else the time of impact), normal
// between the contact positions, velocities a relative to the gas flow u,
// energy ratios g and stored energies e. The impulse J n keeps momentum
// and, when it can, the pair's kinetic energy relative to u plus their
// stored energies, leaving each a stored energy g times its new kinetic
// energy relative to u; otherwise it takes the least excess, which comes
// out of the stored energies (half each; a gas particle colliding with a
// grain or an SPH-type particle takes both halves). J > 0: no collision.
#pragma once

#include <cstdint>

#include "gpu/kernels/particle_binning.h"
#include "platform/device_api.h"

struct VelArrays {
  uint32_t* collided;
  const uint32_t* inactive;
  uint32_t* collision_mark;
  const int32_t* pair_list;
  const int32_t* partner;
  particles::Vec4* pos_out;
  particles::Vec4* vel_out;
  const float* force;  // four floats a particle
  const particles::Vec4* flow_vel;
  const uint32_t* moving;  // 1: the forces accelerate the particle
  particles::Vec4* accelerated;  // scratch: the velocity after the step's forces
};

// Per soil grain (index less class_start[2]); unused when the grains share
// one set of constants (the grid record's soil_extra: k, mu, c, kappa).
struct SoilArrays {
  const float* stiffness;
  const float* friction_cap;
  const float* friction;
  const float* damping;
};

struct EnergyArrays {
  float* energy_a;       // soil: spring energy (index less class_start[2])
  float* energy_b;       // soil: damping work
  float* energy_soil_c;  // friction work (soil index)
  float* energy_sph_a;
  float* energy_sph_b;
  const float* eint_in;     // stored energy at the start of the step
  float* eint_out;          // and after it
  float* gas_kinetic;       // m |v'|^2 / 2 per gas particle
  float* kinetic_soil_sph;  // the same per grain and SPH-type particle
  const float* energy_ratio;
  float* step_limit;  // per grain: 0.5 sqrt(m / K), K its contact stiffnesses
};

// The collision response of particle i with j (contact radius r, flow
// velocity u); false when there is none. gas_takes_surplus: i takes both
// halves of a negative surplus (and j none: other_takes_surplus on its side).
struct CollisionResponse {
  float t;
  float impulse[3];
  float stored;
};

__host__ __device__ inline bool particle_collision_response(
    const particles::Vec4& p_i, const particles::Vec4& v_i, float g_i, float e_i,
    const particles::Vec4& p_j, const particles::Vec4& v_j, float g_j, float e_j, float r,
    const float u[3], float surplus_share, CollisionResponse& out) {
  const float d[3] = {p_j.x - p_i.x, p_j.y - p_i.y, p_j.z - p_i.z};
  const float dv[3] = {v_j.x - v_i.x, v_j.y - v_i.y, v_j.z - v_i.z};
  const float dist = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float t = 0.0f;
  if (!(dist < r)) {
    const float a = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
    if (a == 0.0f) return false;
    const float c = (dist * dist - r * r) / a;
    const float b = (d[0] * dv[0] + d[1] * dv[1] + d[2] * dv[2]) / a;
    if (!(b * b > c)) return false;
    t = -b - sqrtf(b * b - c);
    if (t < 0.0f) return false;
  }
  const float vi[3] = {v_i.x, v_i.y, v_i.z}, vj[3] = {v_j.x, v_j.y, v_j.z};
  float nrm[3] = {-(d[0] + t * dv[0]), -(d[1] + t * dv[1]), -(d[2] + t * dv[2])};
  const float length = sqrtf(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  if (!(length > 0.0f)) return false;
  float ai[3], aj[3], ni = 0.0f, nj = 0.0f, ki = 0.0f, kj = 0.0f;
  for (int32_t c = 0; c < 3; ++c) {
    nrm[c] /= length;
    ai[c] = vi[c] - u[c];
    aj[c] = vj[c] - u[c];
    ni += nrm[c] * ai[c];
    nj += nrm[c] * aj[c];
    ki += ai[c] * ai[c];
    kj += aj[c] * aj[c];
  }
  const float m_i = v_i.w, m_j = v_j.w;
  const float e = 0.5f * (g_i * m_i * ki + g_j * m_j * kj) - e_i - e_j;
  const float b = (g_j + 1.0f) * nj - (g_i + 1.0f) * ni;
  const float m = 0.5f * ((g_i + 1.0f) / m_i + (g_j + 1.0f) / m_j);
  const float cc = e / m, dd = b / m, delta = 0.25f * dd * dd - cc;
  float j = 0.0f, surplus = 0.0f;
  if (cc == 0.0f) {
    j = -dd;
  } else if (delta < 0.0f) {
    j = -0.5f * dd;
    surplus = surplus_share * 0.5f * m * delta;
  } else {
    j = -0.5f * dd - sqrtf(delta);
  }
  if (j > 0.0f) return false;
  float k_new = 0.0f;
  for (int32_t c = 0; c < 3; ++c) {
    out.impulse[c] = j * nrm[c];
    const float a_new = ai[c] - out.impulse[c] / m_i;
    k_new += a_new * a_new;
  }
  out.t = t;
  out.stored = 0.5f * g_i * m_i * k_new + surplus;
  return true;
}

// The force kernel (grain contacts and the plain update of every class),
// the kernel of the collisions of different classes and, with gas, the gas
// pair kernel, the collisions with the velocities after the forces. The
// caller clears the energy outputs, the collided flags and the collision
// marks; pos_out holds the step's positions in storage order. SPH-type
// forces are not part of this build: SPH-type particles take the plain
// update only.
void launch_vel_mix(const VelArrays& v, const SoilArrays& soil, const EnergyArrays& e,
                    const particles::Vec4* positions, const particles::Vec4* velocities,
                    const particles::ParticleGridParams& grid, double previous_step,
                    double time_step, uint64_t pair_slots, uint64_t n, cudaStream_t stream);
