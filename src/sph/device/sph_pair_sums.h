// The pair sums of the SPH fluid kernels, shared by every unit of device
// code that sums over neighbours: the cubic B-spline, the pair record and
// the 27-cell neighbour loop over the cell-sorted arrays. Device code files
// only; each unit passes its own copy of the step's grid block.
#pragma once

#include <cstdint>

#include "sph/device/sph_fluid_kernels.h"

// The cubic B-spline with support 2 h: its value and gradient coefficients
// by dimension (3/(2 pi), 15/(7 pi), 1 over h^D).
template <uint32_t D>
struct SphSpline;
template <>
struct SphSpline<3> {
  static constexpr float w = 0.47746482f, grad = 0.47746482f;
};
template <>
struct SphSpline<2> {
  static constexpr float w = 0.68209261f, grad = 0.68208998f;
};
template <>
struct SphSpline<1> {
  static constexpr float w = 1.0f, grad = 1.0f;
};

template <uint32_t D>
__device__ inline float sph_power(float h) {
  return D == 3 ? h * h * h : (D == 2 ? h * h : h);
}

// The pair of particles i (the thread's) and j.
struct SphPair {
  float dx, dy, dz;  // x_i - x_j
  float r;
  float h;           // mean smoothing length
  float w;           // kernel value
  float gx, gy, gz;  // kernel gradient with respect to x_i
};

// Kernel value and gradient of a pair at distance r < 2h.
template <uint32_t D>
__device__ inline void sph_spline(SphPair& pair) {
  const float q = pair.r / pair.h;
  const float hd = sph_power<D>(pair.h);
  const float sw = SphSpline<D>::w / hd, sg = SphSpline<D>::grad / hd;
  float factor = 0.0f;
  if (q <= 1.0f) {
    pair.w = sw * (2.0f / 3.0f - q * q + 0.5f * q * q * q);
    factor = sg * (1.5f * q - 2.0f) / (pair.h * pair.h);
  } else {
    const float t = 2.0f - q;
    pair.w = sw * t * t * t / 6.0f;
    factor = -sg * t * t / (2.0f * pair.h) / pair.r;
  }
  pair.gx = factor * pair.dx;
  pair.gy = factor * pair.dy;
  pair.gz = factor * pair.dz;
}

// The three coordinates of a home coordinate and its two neighbours on an
// axis, reduced modulo the axis count; an axis of one or two cells would
// name a cell twice, and the repeats are marked so that no neighbour is
// counted twice.
__device__ inline void sph_axis_cells(int32_t home, uint32_t count, uint32_t cells[3], bool repeat[3]) {
  for (int32_t d = 0; d < 3; ++d) {
    cells[d] = (static_cast<uint32_t>(home) + static_cast<uint32_t>(d - 1)) % count;
    repeat[d] = false;
    for (int32_t e = 0; e < d; ++e)
      if (cells[e] == cells[d]) repeat[d] = true;
  }
}

// Which neighbours a sum takes: its reach in mean smoothing lengths (2, the
// spline's support, or 4 for the cohesion of the surface-tension sums,
// whose grid cells are twice as wide), and whether only active particles
// count (else every particle not removed).
struct SphNeighbourRule {
  float reach = 2.0f;
  bool active_only = false;
  bool spline = true;  // false: the sum forms its own kernel
  bool coincident = false;  // true: pairs closer than 1e-15 count too
  // true: the x-y plane only: the home cell's layer of 9 cells, distances
  // without their z part.
  bool planar = false;
};

// Visits every neighbour j of sorted position i in the 27 cells around its
// home cell (z outermost, x innermost; ascending sorted positions within a
// cell) that is not i, passes the rule's state test, is closer than reach
// times h and farther than 1e-15. Pairs beyond the spline's support 2 h
// arrive with zero kernel value and gradient.
template <uint32_t D, typename Visit>
__device__ inline void sph_for_each_neighbour(const SphKernelArrays& a, const SphGridParams& g, uint32_t i,
                                              const SphVec4& pi, Visit visit, SphNeighbourRule rule = {}) {
  uint32_t cx[3], cy[3], cz[3];
  bool rx[3], ry[3], rz[3];
  sph_axis_cells(sph_cell_coordinate(pi.x, g.grid_origin[0], g.cell_size[0]), g.grid_cells[0], cx, rx);
  sph_axis_cells(sph_cell_coordinate(pi.y, g.grid_origin[1], g.cell_size[1]), g.grid_cells[1], cy, ry);
  sph_axis_cells(sph_cell_coordinate(pi.z, g.grid_origin[2], g.cell_size[2]), g.grid_cells[2], cz, rz);
  for (int32_t oz = 0; oz < 3; ++oz) {
    if (rule.planar ? oz != 1 : rz[oz]) continue;
    for (int32_t oy = 0; oy < 3; ++oy) {
      if (ry[oy]) continue;
      for (int32_t ox = 0; ox < 3; ++ox) {
        if (rx[ox]) continue;
        const uint32_t cell = (cz[oz] * g.grid_cells[1] + cy[oy]) * g.grid_cells[0] + cx[ox];
        const uint32_t start = a.cell_start[cell];
        if (start == 0xffffffffu) continue;
        const uint32_t end = a.cell_end[cell];
        if (start >= end) continue;
        for (uint32_t j = start; j < end; ++j) {
          const uint32_t state_j = a.sorted_state[j];
          if (j == i || (rule.active_only ? state_j != sph_state_active : sph_is_removed(state_j))) continue;
          const SphVec4 pj = a.sorted_pos[j];
          SphPair pair;
          pair.dx = pi.x - pj.x;
          pair.dy = pi.y - pj.y;
          pair.dz = rule.planar ? 0.0f : pi.z - pj.z;
          pair.r = sqrtf(pair.dx * pair.dx + pair.dy * pair.dy + pair.dz * pair.dz);
          pair.h = 0.5f * (pi.w + pj.w);
          if (!(pair.r < rule.reach * pair.h) || (!rule.coincident && !(pair.r > 1e-15f))) continue;
          if (!rule.spline) {
            pair.w = pair.gx = pair.gy = pair.gz = 0.0f;
          } else if (pair.r < 2.0f * pair.h) {
            sph_spline<D>(pair);
          } else {
            pair.w = pair.gx = pair.gy = pair.gz = 0.0f;
          }
          visit(j, pair);
        }
      }
    }
  }
}


// The variants of the momentum sums: classic (artificial and laminar
// viscosity, density rate); switched (the symplectic acceleration: the
// artificial viscosity scaled by the pair's mean switch, neither laminar
// viscosity nor density rate); surface tension (no laminar viscosity, a
// cohesion pull out to 4 h among active particles only, its work drawn
// from the internal energy); multifluid (no
// laminar viscosity, a repulsion across fluids of different reference
// density, XSPH within one fluid only); ALE (no laminar viscosity, a
// density diffusion 0.02 h c (rho_i - rho_j)(x_ij . g) / eps in the density
// rate, coincident pairs counted, the acceleration written in place of the
// force); planar (the classic sums in the x-y plane with a density
// diffusion 0.2 h c (rho_i - rho_j)(x_ij . g) / eps, of the two-dimensional
// module).
enum class SphMomentumKind { classic, switched, surface_tension, multifluid, ale, planar };

// The cubic spline at smoothing length 2 h (the cohesion kernel of the
// surface-tension sums), for 0 <= r < 4 h.
template <uint32_t D>
__device__ inline float sph_cohesion_kernel(float r, float h) {
  const float h2 = 2.0f * h;
  const float q = r / h2;
  const float sigma = SphSpline<D>::w / sph_power<D>(h2);
  if (q <= 1.0f) return sigma * (2.0f / 3.0f - q * q + 0.5f * q * q * q);
  const float t = 2.0f - q;
  return sigma * t * t * t / 6.0f;
}

// The momentum sums of the thread's sorted particle i, written to its
// unsorted index: force (m a and m times the density rate), density rate,
// energy rate, dissipated energy (m d dt, ghosts none) and the XSPH sum.
template <uint32_t D, SphMomentumKind Kind>
__device__ inline void sph_momentum_sums(const SphKernelArrays& a, const SphGridParams& g, float dt) {
  constexpr bool switched = Kind == SphMomentumKind::switched;
  constexpr bool planar = Kind == SphMomentumKind::planar;
  constexpr bool laminar = Kind == SphMomentumKind::classic || planar;
  constexpr bool tension = Kind == SphMomentumKind::surface_tension;
  constexpr bool multifluid = Kind == SphMomentumKind::multifluid;
  constexpr bool ale = Kind == SphMomentumKind::ale;
  const uint32_t i = sph_thread_index();
  if (i >= a.n_particles || a.sorted_state[i] != sph_state_active) return;
  const SphVec4 pi = a.sorted_pos[i];
  const SphVec4 vi = a.sorted_vel[i];
  const float rho_i = a.sorted_rho[i];
  const float p_i = a.sorted_pressure[i];
  const float c_i = a.sorted_sound_speed[i];
  const float f_i = switched ? a.viscosity_switch[i] : 0.0f;
  const float rho0_i = multifluid ? sph_set_row(a.property_table, a.sorted_material[i])[sph_prop_rho0] : 0.0f;
  // The surface-tension coefficient is the first set's viscosity.
  const float tension_s = tension ? g.viscosity : 0.0f;
  float ax = 0.0f, ay = 0.0f, az = 0.0f, rho_rate = 0.0f, e_rate = 0.0f, dissipation = 0.0f;
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  SphNeighbourRule rule;
  if (tension) {
    rule.reach = 4.0f;
    rule.active_only = true;
  }
  if (ale) rule.coincident = true;
  rule.planar = planar;
  sph_for_each_neighbour<D>(
      a, g, i, pi,
      [&](uint32_t j, const SphPair& pair) {
        if (tension) {
          // The pair's cohesion force is s W2 x_ij times the pair's reduced
          // mass 2 m_i m_j / (m_i + m_j): equal and opposite whatever the
          // masses (for equal masses each is pulled with s W2 r). Its work
          // on the pair's motion is taken from the pair's internal energy,
          // half from each, so that the cohesion creates no energy.
          const SphVec4 vj = a.sorted_vel[j];
          const float pull = tension_s * sph_cohesion_kernel<D>(pair.r, pair.h) * (2.0f * vj.w / (vi.w + vj.w));
          ax -= pull * pair.dx;
          ay -= pull * pair.dy;
          az -= pull * pair.dz;
          e_rate += 0.5f * pull * (pair.dx * (vi.x - vj.x) + pair.dy * (vi.y - vj.y) + pair.dz * (vi.z - vj.z));
          // Beyond the spline's support only the cohesion acts.
          if (!(pair.r < 2.0f * pair.h)) return;
        }
        const SphVec4 vj = a.sorted_vel[j];
        const float rho_j = a.sorted_rho[j];
        const float p_j = a.sorted_pressure[j];
        const float vx = vi.x - vj.x, vy = vi.y - vj.y, vz = planar ? 0.0f : vi.z - vj.z;
        const float vol = vj.w / rho_j;
        const float gx = vol * pair.gx, gy = vol * pair.gy, gz = vol * pair.gz;
        const float eps = pair.r * pair.r + 0.01f * pair.h * pair.h;
        const float xv = pair.dx * vx + pair.dy * vy + pair.dz * vz;
        const float mu_ij = pair.h * fminf(0.0f, xv) / eps;
        const float c_bar = 0.5f * (c_i + a.sorted_sound_speed[j]);
        float pi_ij = (g.visc_beta * mu_ij * mu_ij - g.visc_alpha * c_bar * mu_ij) * 2.0f / (rho_i + rho_j);
        if (switched) pi_ij *= 0.5f * (f_i + a.viscosity_switch[j]);
        const float vg = vx * gx + vy * gy + vz * gz;
        const float pressure_term = (p_i + p_j) / rho_i;
        float viscous_term = rho_j * pi_ij;
        bool same_fluid = true;
        float interface_term = 0.0f;
        if (multifluid) {
          const float rho0_j = sph_set_row(a.property_table, a.sorted_material[j])[sph_prop_rho0];
          same_fluid = rho0_i == rho0_j;
          interface_term =
              rho_j * fabsf(0.08f * (p_i + p_j) * (rho0_i - rho0_j) / (rho_i * rho_j * (rho0_i + rho0_j)));
          viscous_term += interface_term;
        }
        ax += -pressure_term * gx - viscous_term * gx;
        ay += -pressure_term * gy - viscous_term * gy;
        az += -pressure_term * gz - viscous_term * gz;
        e_rate += (p_i / rho_i) * vg + 0.5f * rho_j * pi_ij * vg;
        // The interface term's work; not dissipation.
        if (multifluid) e_rate += 0.5f * interface_term * vg;
        dissipation += 0.5f * rho_j * pi_ij * vg;
        if (laminar) {
          const float kappa = 2.0f * g.viscosity * (pair.dx * gx + pair.dy * gy + pair.dz * gz) / (rho_i * eps);
          ax += kappa * vx;
          ay += kappa * vy;
          az += kappa * vz;
          e_rate -= 0.5f * kappa * (vx * vx + vy * vy + vz * vz);
        }
        if (!switched) rho_rate += rho_i * vg;
        if (planar) rho_rate += 0.2f * pair.h * c_bar * (rho_i - rho_j) * (pair.dx * gx + pair.dy * gy) / eps;
        if (ale) rho_rate += 0.02f * pair.h * c_bar * (rho_i - rho_j) * (pair.dx * gx + pair.dy * gy + pair.dz * gz) / eps;
        if (same_fluid) {
          const float xsph = -2.0f * vj.w * pair.w / (rho_i + rho_j);
          sx += xsph * vx;
          sy += xsph * vy;
          sz += xsph * vz;
        }
      },
      rule);
  const uint32_t k = a.particle_index[i];
  const float m = vi.w;
  if (!switched) a.density_rate[k] = rho_rate;
  if (ale)
    a.force[k] = {ax, ay, az, rho_rate};
  else if (planar)
    a.force[k] = {m * ax, m * ay, 0.0f, m * rho_rate};
  else
    a.force[k] = {m * ax, m * ay, m * az, switched ? 0.0f : m * rho_rate};
  a.energy_rate[k] = e_rate;
  if (a.ghost[k] == 0) a.reduce_buffer[k] = m * dissipation * dt;
  a.xsph_sum[k] = {sx, sy, planar ? 0.0f : sz, 0.0f};
}
