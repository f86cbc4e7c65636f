// The SPH-type particles of the particle domain: their view of the
// particle segments and the stress update of their three materials (metal,
// fluid, Holmquist-Johnson-Cook concrete).
//
// SPH-type particle j (1..count) is global particle first + j - 1. The
// coordinates, velocities, masses, slot states, forces and pressures are
// addressed by the global number, everything else by j.
#pragma once

#include <cstdint>

// Hardening curve look-up of the metal: value of curve `index` at x.
using SphCurve = double (*)(int32_t index, double x);

struct SphParticles {
  int32_t first = 1;  // global number of SPH-type particle 1
  int32_t count = 0;  // n_sph
  // Global segments; pointers address global particle 1.
  float* coord = nullptr;  // 4 per particle
  float* velo = nullptr;   // 4 per particle
  float* mass = nullptr;
  int32_t* leak = nullptr;
  float* force = nullptr;     // 4 per particle
  float* pressure = nullptr;  // 1 per particle
  const int32_t* clamp = nullptr;  // 1 for a particle held at its place (none when null)
  // Local segments; pointers address SPH-type particle 1.
  float* cmat = nullptr;         // two columns of count: sound speed, smoothing length
  float* density = nullptr;
  float* density0 = nullptr;
  float* strain_rate = nullptr;  // volumetric strain increment of the step
  float* gradient = nullptr;     // 9 per particle, value 3 (b - 1) + a is dv_a/dx_b
  float* stress = nullptr;       // 6 per particle (deviatoric)
  float* astress = nullptr;      // 6 per particle (artificial stress)
  float* hist = nullptr;         // 10 columns of count
  // Sub-domain records: 100 integers each, words 1..4 material, type,
  // first and last SPH-type particle.
  const int32_t* isph = nullptr;
  int32_t subdomains = 0;
  // Material parameter k (1-based) of material m: params[(m - 1) width + k - 1].
  const double* params = nullptr;
  int32_t param_width = 100;
  SphCurve curve = nullptr;
  double kernel_ratio = 2.0;  // smoothing length over lattice spacing
  // The domain box (x0, y0, z0, x1, y1, z1) and which of its faces
  // reflect: a fluid particle within its smoothing length of a reflecting
  // face sees the mirror images of its fluid neighbours (itself included)
  // across it. None reflects by default.
  double box[6] = {};
  bool mirror[6] = {};

  int32_t global(int32_t j) const { return first + j - 1; }
  bool in_use(int32_t j) const { return leak[global(j) - 1] != 1; }
  bool clamped(int32_t j) const { return clamp != nullptr && clamp[global(j) - 1] == 1; }
  const float* x(int32_t j) const { return coord + 4 * static_cast<int64_t>(global(j) - 1); }
  const float* v(int32_t j) const { return velo + 4 * static_cast<int64_t>(global(j) - 1); }
  double m(int32_t j) const { return mass[global(j) - 1]; }
  float& p(int32_t j) const { return pressure[global(j) - 1]; }
  double h(int32_t j) const { return cmat[count + j - 1]; }
  double c(int32_t j) const { return cmat[j - 1]; }
  float* L(int32_t j) const { return gradient + 9 * static_cast<int64_t>(j - 1); }
  float* s(int32_t j) const { return stress + 6 * static_cast<int64_t>(j - 1); }
  float* R(int32_t j) const { return astress + 6 * static_cast<int64_t>(j - 1); }
  float& history(int32_t j, int32_t k) const { return hist[static_cast<int64_t>(k - 1) * count + j - 1]; }
  double parameter(int32_t material, int32_t k) const {
    return params[static_cast<int64_t>(material - 1) * param_width + k - 1];
  }
};

// The rotation increments a, b, c of a velocity gradient (dv_a/dx_b at
// 3 (b - 1) + a) over a step dt: half the spin of the step about z, y and
// x, so that two half rotations turn the stress with the material.
void sph_rotation_increments(const double L[9], double dt, double abc[3]);

// One half rotation of a deviatoric stress (11, 22, 33, 12, 23, 13).
void sph_half_rotation(double s[6], const double abc[3]);

// Advances the deviatoric stress, pressure and history of every SPH-type
// particle in use by one step from its velocity gradient and its
// volumetric strain increment, with the material of its sub-domain. The
// velocities are those of the last move, over last_step (0 before the
// first move): the metal's and the concrete's strain, spin and rates are
// taken over it, so that their stress follows the positions whatever the
// step to come, dt. The fluid's viscous stress is a rate, turned over dt.
void sph_particle_stress(const SphParticles& a, double dt, double last_step);
