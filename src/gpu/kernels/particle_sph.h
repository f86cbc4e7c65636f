// The SPH-type particles of the particle domain on a device: densities and
// volumetric strain increments, velocity gradients, the stress update of
// their materials (fluid, metal, ceramic, concrete), the artificial stress
// against tensile instability, and the pair forces with their works. They
// compute what the host's update computes (particles/particle_sph_update.h):
// the same kernel, least-squares fit of the fluid's gradient, mirror images
// at reflecting faces, pair rule and energy booking; the sums are taken in
// double over single-precision arrays, so the two agree within rounding.
// The kernel, mirror-image and stress-point functions of this header
// (W and its slope, images, rotation, fluid, concrete) are the host
// update's own.
//
// One thread per SPH-type particle, writing that particle's values only.
// Neighbours come from a contact list (storage indices, `slots` entries a
// particle at list[slot * stride + k], -1 ending it) that holds, for each
// SPH-type particle, every other SPH-type particle within the larger of the
// two smoothing lengths; entries of other classes are ignored. A pair's
// force is evaluated from its higher particle with that particle's group,
// so the two particles of a pair feel exact opposites.
#pragma once

#include <algorithm>
#include <cmath>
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

inline constexpr double sph_pi = 3.14159265358979323846;

// Cubic spline of support h (0 from h on) and its slope along r.
__host__ __device__ inline double sph_w(double r, double h) {
  if (r >= h) return 0.0;
  const double q = r / h, h3 = h * h * h;
  if (r < 0.5 * h) return 8.0 / (sph_pi * h3) * (1.0 - 6.0 * q * q + 6.0 * q * q * q);
  const double u = 1.0 - q;
  return 16.0 / (sph_pi * h3) * u * u * u;
}

__host__ __device__ inline double sph_w_slope(double r, double h) {
  if (r >= h) return 0.0;
  const double h2 = h * h, h4 = h2 * h2;
  if (r < 0.5 * h) return -(96.0 / sph_pi) * (r / (h4 * h) - 1.5 * r * r / (h4 * h2));
  const double u = 1.0 - r / h;
  return -(48.0 / sph_pi) * u * u / h4;
}

// A mirror across reflecting faces: coordinate c of the image of x is
// offset[c] + sign[c] x[c].
struct SphImage {
  double offset[3], sign[3];
};

// The mirrors across the reflecting faces (mirror[f] not 0) of the box
// (x0, y0, z0, x1, y1, z1) that lie within h of x, alone and combined (an
// edge or a corner of the box mirrors twice or three times), at most 26;
// returns their count. Only there can an image of a neighbour come within
// h: its distance along the axis is at least x's distance from the face.
template <class Flag, class Coordinate>
__host__ __device__ inline int32_t sph_images(const double box[6], const Flag mirror[6], const Coordinate x[3],
                                              double h, SphImage maps[26]) {
  double offset[3][3], sign[3][3];
  int32_t options[3];
  bool any = false;
  for (int32_t c = 0; c < 3; ++c) {
    offset[c][0] = 0.0;
    sign[c][0] = 1.0;
    options[c] = 1;
    for (int32_t side = 0; side < 2; ++side) {
      const double face = box[3 * side + c];
      const double depth = side == 0 ? x[c] - face : face - x[c];
      if (!mirror[3 * side + c] || !(depth < h)) continue;
      offset[c][options[c]] = 2.0 * face;
      sign[c][options[c]] = -1.0;
      ++options[c];
    }
    any = any || options[c] > 1;
  }
  if (!any) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < options[0]; ++i)
    for (int32_t j = 0; j < options[1]; ++j)
      for (int32_t k = 0; k < options[2]; ++k) {
        if (i + j + k == 0) continue;
        const int32_t pick[3] = {i, j, k};
        for (int32_t c = 0; c < 3; ++c) {
          maps[n].offset[c] = offset[c][pick[c]];
          maps[n].sign[c] = sign[c][pick[c]];
        }
        ++n;
      }
  return n;
}

// The stress point of a particle: deviatoric stress, deviatoric strain
// increment (tensor shears), pressure (compression positive) and
// volumetric strain increment (negative in compression). The functions
// below serve the host's update and the device's kernels alike.
struct SphPoint {
  double s[6], de[6], p, dv;
};

// Half the spin of the step about z, y and x: (dvy/dx - dvx/dy) dt/4 and
// its cyclic companions, so that the two half rotations turn the stress
// with the body.
__host__ __device__ inline void sph_rotation(const double L[9], double dt, double abc[3]) {
  abc[0] = (L[1] - L[3]) * dt / 4.0;
  abc[1] = (L[6] - L[2]) * dt / 4.0;
  abc[2] = (L[5] - L[7]) * dt / 4.0;
}

__host__ __device__ inline void sph_half_turn(double s[6], const double abc[3]) {
  const double a = abc[0], b = abc[1], c = abc[2];
  const double o[6] = {s[0], s[1], s[2], s[3], s[4], s[5]};
  s[0] = o[0] + 2.0 * (-o[3] * a + o[5] * b);
  s[1] = o[1] + 2.0 * (o[3] * a - o[4] * c);
  s[2] = o[2] + 2.0 * (-o[5] * b + o[4] * c);
  s[3] = o[3] + (o[0] - o[1]) * a + o[4] * b - o[5] * c;
  s[4] = o[4] + (o[1] - o[2]) * c + o[5] * a - o[3] * b;
  s[5] = o[5] + (o[2] - o[0]) * b + o[3] * c - o[4] * a;
}

__host__ __device__ inline double sph_norm(const double s[6]) {
  return std::sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) +
                   3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

// The deviatoric part of the velocity gradient L over dt.
__host__ __device__ inline void sph_deviatoric_increment(const double L[9], double dt, double de[6]) {
  const double trace = (L[0] + L[4] + L[8]) / 3.0;
  de[0] = (L[0] - trace) * dt;
  de[1] = (L[4] - trace) * dt;
  de[2] = (L[8] - trace) * dt;
  de[3] = (L[3] + L[1]) * dt / 2.0;
  de[4] = (L[7] + L[5]) * dt / 2.0;
  de[5] = (L[6] + L[2]) * dt / 2.0;
}

// Fluid: pressure from the volume change, floored at the lowest pressure;
// a Newtonian viscous stress in place of the deviatoric stress.
__host__ __device__ inline void sph_fluid_update(double bulk, double viscosity, double lowest, double dt,
                                                 SphPoint& q) {
  q.p = std::max(q.p - bulk * q.dv, lowest);
  for (int k = 0; k < 6; ++k) q.s[k] = dt > 0.0 ? 2.0 * viscosity * q.de[k] / dt : 0.0;
}

// Holmquist-Johnson-Cook concrete: pressure from a crush-and-compaction
// law, a pressure- and rate-dependent strength with damage. P(k) is
// material parameter k; H(k) history column k: 1 plastic strain, 2 von
// Mises stress after the strength cap, 3 damage, 4 plastic volumetric
// compaction, 5 total volumetric strain. dt is the step of the strain
// increment.
template <class Parameter, class History>
__host__ __device__ inline void sph_concrete_update(const Parameter& P, const History& H, double dt,
                                                    SphPoint& q) {
  const double A = P(7), B = P(8), N = P(9), C = P(10), fc = P(11), T = P(12);
  const double rate0 = P(13) > 0.0 ? P(13) : 1.0;
  const double ef_min = P(14), s_max = P(15), p_crush = P(16), mu_crush = P(17), p_lock = P(18),
               mu_lock = P(19);
  const double d1 = P(20), d2 = P(21), k1 = P(22), k2 = P(23), k3 = P(24), k_limit = P(26), g = P(43);
  const double k_elastic = p_crush / mu_crush;
  double damage = H(3), compaction = H(4);
  const double eps_v = H(5) + q.dv;
  const double mu = 1.0 - std::exp(eps_v);
  // Pressure (q.p is the pressure of the previous step).
  const double p_tension = -T * (1.0 - damage);
  const double phi = std::max(0.0, compaction / mu_lock);
  double k_c = (1.0 - phi) * k_elastic + phi * k1;
  if (mu > mu_crush && k_c < k_limit) {
    compaction += q.p / k_c - q.p / k_limit;
    k_c = k_limit;
  }
  double d_mu = 0.0, p = 0.0;
  bool crushed = false;
  if (phi >= 1.0) {
    const double m = mu - mu_lock;
    p = ((k3 * m + k2) * m + k1) * m;
  } else {
    p = (mu - compaction) * k_c;
    const double p_c = (1.0 - phi) * p_crush + phi * p_lock;
    if (p > p_c) {
      crushed = true;
      d_mu = (p - p_c) / k_c;
      const double gap = p_c - k_elastic * mu;
      p = p_c;
      if (gap >= 0.0) {
        compaction += d_mu;
      } else {
        const double a2 = (k1 - k_elastic) * mu_lock;
        const double b2 = (k_elastic * (mu + mu_lock) - k1 * mu) / a2;
        compaction = (std::sqrt(b2 * b2 / 4.0 - gap / a2) - b2 / 2.0) * mu_lock;
      }
    }
  }
  if (!crushed && p < p_tension) {
    d_mu = (p_tension - p) / k_elastic;
    compaction -= d_mu;
    p = p_tension;
  }
  // Deviatoric trial and strength.
  for (int k = 0; k < 6; ++k) q.s[k] += 2.0 * g * q.de[k];
  double equivalent = sph_norm(q.s);
  double estimate = equivalent / (3.0 * g);
  const double* de = q.de;
  const double rate = dt > 0.0 ? std::sqrt((2.0 / 3.0) * (de[0] * de[0] + de[1] * de[1] + de[2] * de[2] +
                                                          2.0 * (de[3] * de[3] + de[4] * de[4] + de[5] * de[5]))) /
                                     dt / rate0
                               : 0.0;
  const double r = 1.0 + C * std::log(std::max(1.0, rate));
  const double p_star = p / fc;
  double a_s = A * r, b_s = 0.0;
  if (p_star <= 0.0)
    a_s = (p / T + 1.0) * A * r;
  else
    b_s = B * r * std::pow(p_star, N);
  const double ef = std::max(ef_min, d1 * std::pow(std::max(1e-20, p_star + T / fc), d2));
  if (d_mu > 0.0) damage = std::min(1.0, damage + d_mu / ef);
  const double strength = (1.0 - damage) * a_s + b_s;
  double plastic = 0.0;
  // The strength cap comes first: the stress is cut to S_max fc, with the
  // plastic strain and damage of the cut, before the damaged strength.
  if (equivalent > s_max * fc) {
    const double k = s_max * fc / equivalent;
    plastic = (1.0 - k) * estimate;
    damage = std::min(1.0, damage + plastic / ef);
    for (double& c : q.s) c *= k;
    estimate *= k;
    equivalent *= k;
  }
  if (strength * fc < equivalent) {
    damage = std::min(1.0, damage + (equivalent - strength * fc) / (3.0 * g * ef - A * fc * r));
    const double k = fc * (b_s + (1.0 - damage) * a_s) / equivalent;
    plastic += estimate * (1.0 - k);
    for (double& c : q.s) c *= k;
  }
  H(1) = static_cast<float>(H(1) + plastic);
  H(2) = static_cast<float>(equivalent);
  H(3) = static_cast<float>(damage);
  H(4) = static_cast<float>(compaction);
  H(5) = static_cast<float>(eps_v);
  q.p = p;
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
