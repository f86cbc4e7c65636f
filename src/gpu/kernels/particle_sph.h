// The SPH-type particles of the particle domain on a device: densities and
// volumetric strain increments, velocity gradients, the stress update of
// their materials (fluid, metal, ceramic, concrete), the artificial stress
// against tensile instability, and the pair forces with their works. They
// compute what the host's update computes (particles/particle_sph_update.h):
// the same kernel, least-squares fit of the fluid's gradient, mirror images
// at reflecting faces, pair rule and energy booking; the sums are taken in
// double over single-precision arrays, so the two agree within rounding.
//
// One thread per SPH-type particle, writing that particle's values only.
// Neighbours come from a contact list (storage indices, `slots` entries a
// particle at list[slot * stride + k], -1 ending it) that holds, for each
// SPH-type particle, every other SPH-type particle within the larger of the
// two smoothing lengths; entries of other classes are ignored. A pair's
// force is evaluated from its higher particle with that particle's group,
// so the two particles of a pair feel exact opposites.
#pragma once

#include <cstdint>

#include "gpu/kernels/particle_binning.h"
#include "platform/device_api.h"

namespace particles {

inline constexpr int32_t sph_type_metal = 3, sph_type_fluid = 8, sph_type_ceramic = 20,
                         sph_type_concrete = 21;
inline constexpr int32_t sph_group_limit = 10, sph_group_parameters = 100;

// The groups of SPH-type particles (one a sub-domain): material type, the
// group's particles first..last (0-based SPH-type numbers), its 100
// material parameters (parameter k at k - 1) and, for a metal, its
// hardening curve (curve_points pairs from curve_first in the curve
// arrays; 0 pairs: none).
struct SphGroupTable {
  int32_t groups = 0;
  int32_t type[sph_group_limit] = {};
  int32_t first[sph_group_limit] = {};
  int32_t last[sph_group_limit] = {};
  float parameter[sph_group_limit][sph_group_parameters] = {};
  int32_t curve_first[sph_group_limit] = {};
  int32_t curve_points[sph_group_limit] = {};
  double kernel_ratio = 2.0;  // smoothing length over lattice spacing
  // The domain box (x0, y0, z0, x1, y1, z1) and its reflecting faces.
  double box[6] = {};
  int32_t mirror[6] = {};
};

// Arrays of the SPH-type particles: each pointer addresses SPH-type
// particle 0 (the device step passes its storage arrays offset by the
// class start).
struct SphDeviceArrays {
  uint64_t count = 0;
  const Vec4* pos = nullptr;         // x, y, z, radius
  const Vec4* vel = nullptr;         // vx, vy, vz, mass
  const uint32_t* inactive = nullptr;  // 1: out of the step
  const uint32_t* clamped = nullptr;   // 1: held at its place (may be null)
  const float* sound_speed = nullptr;
  const float* smoothing = nullptr;
  float* density = nullptr;
  float* density0 = nullptr;
  float* strain = nullptr;    // volumetric strain increment of the step
  float* gradient = nullptr;  // 9 a particle, 3 (b - 1) + a is dv_a/dx_b
  float* stress = nullptr;    // 6 a particle, deviatoric
  float* astress = nullptr;   // 6 a particle
  float* history = nullptr;   // 10 columns of count
  float* pressure = nullptr;
  float* force = nullptr;     // 4 a particle; the pair forces are added
  double* energy = nullptr;   // 4 a particle: e1, viscous, stress and pressure works of the step
  const int32_t* list = nullptr;
  uint64_t list_stride = 0;   // particles of the whole list
  uint64_t list_offset = 0;   // storage index of SPH-type particle 0
  uint64_t slots = 0;
  const float* curve_x = nullptr;
  const float* curve_y = nullptr;
};

// The value of a hardening curve of `points` pairs at x: linear between
// the pairs, extended along the first and last segments, equal abscissae
// taking the later ordinate; one pair gives its ordinate, none 0. Never
// below 0.
__host__ __device__ inline double sph_curve_value(const float* xs, const float* ys, int32_t points,
                                                  double x) {
  if (points <= 0) return 0.0;
  if (points == 1) return ys[0] > 0.0f ? ys[0] : 0.0;
  int32_t i = 1;
  while (i < points && xs[i] < x) ++i;
  const int32_t r = i < points - 1 ? i : points - 1;
  const double x0 = xs[r - 1], x1 = xs[r], y0 = ys[r - 1], y1 = ys[r];
  const double w = x0 == x1 ? 1.0 : (x - x0) / (x1 - x0);
  const double value = (1.0 - w) * y0 + w * y1;
  return value > 0.0 ? value : 0.0;
}

}  // namespace particles

// The passes in order; each is one thread a particle. time is the time of
// the step (0 at the first update: no strain, density0 set); last_step the
// step of the last move, dt the step being taken, mid_step the velocity
// step of the works.
void launch_sph_densities(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                          double last_step, double time, cudaStream_t stream);
void launch_sph_gradient(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                         cudaStream_t stream);
void launch_sph_stress(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                       double dt, double last_step, cudaStream_t stream);
void launch_sph_artificial_stress(const particles::SphDeviceArrays& a,
                                  const particles::SphGroupTable& g, cudaStream_t stream);
// Adds the pair forces to the forces (the forces from elsewhere must be
// there already) and writes each particle's e1 and the works of its pair
// forces over mid_step into energy.
void launch_sph_forces(const particles::SphDeviceArrays& a, const particles::SphGroupTable& g,
                       double mid_step, cudaStream_t stream);
