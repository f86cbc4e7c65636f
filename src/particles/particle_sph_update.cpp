// The step of the SPH-type particles of the particle domain.
#include "particles/particle_sph_update.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/work_arrays.h"
#include "gpu/kernels/particle_sph.h"
#include "materials/principal_directions.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_support.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "platform/thread_teams.h"

namespace {

constexpr int32_t type_fluid = 8;
constexpr int32_t energy_width = 10;

// Cell lists of the current step (local particle numbers), grown once and
// reused: the passes allocate nothing.
struct Cells {
  SphGrid grid;
  std::vector<int32_t> start;  // cells + 1, 0-based positions into list
  std::vector<int32_t> list;   // in-use particles, descending within a cell
  std::vector<int32_t> cell;   // per particle: its (i, j, k) cell, or -1 when not in use
  std::vector<int32_t> axis;   // per particle: 3 cell indices (0-based)
  std::vector<int32_t> subdomain;  // per particle: index of its sub-domain record, -1 none
  std::vector<double> energy;      // per particle: e1 and the forces by kind, then their works
  std::vector<char> fluid;         // per particle: 1 when its sub-domain is a fluid (it sees images)
  std::vector<int32_t> next;       // per cell: the next free position while filling
} cells;

template <class T>
void grow(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

double distance(const float* a, const float* b) {
  const double d[3] = {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Calls visit(k) for every particle k in use in the 27 cells around
// particle j's cell (j itself included), in the fixed order.
template <class Visit>
void for_each_neighbour(int32_t j, const Visit& visit) {
  const SphGrid& g = cells.grid;
  const int32_t* at = cells.axis.data() + 3 * int64_t{j - 1};
  const int32_t lo[3] = {std::max(at[0] - 1, 0), std::max(at[1] - 1, 0), std::max(at[2] - 1, 0)};
  const int32_t hi[3] = {std::min(at[0] + 1, g.count[0] - 1), std::min(at[1] + 1, g.count[1] - 1),
                         std::min(at[2] + 1, g.count[2] - 1)};
  for (int32_t x = lo[0]; x <= hi[0]; ++x)
    for (int32_t y = lo[1]; y <= hi[1]; ++y)
      for (int32_t z = lo[2]; z <= hi[2]; ++z) {
        const int64_t c = x + int64_t{g.count[0]} * (y + int64_t{g.count[1]} * z);
        for (int32_t q = cells.start[c]; q < cells.start[c + 1]; ++q) visit(cells.list[q]);
      }
}

using ImageMap = particles::SphImage;

int32_t image_maps(const SphParticles& a, const float* x, double h, ImageMap maps[26]) {
  return particles::sph_images(a.box, a.mirror, x, h, maps);
}

// A bound on the squared distance below which r = sqrt(r^2) may be
// within the support h: a distance past it is beyond h whatever the
// rounding, so its root need not be taken.
inline double within_support_squared(double h) { return h * h * (1.0 + 1e-12); }

inline double kernel(double r, double h) { return particles::sph_w(r, h); }

inline double kernel_slope(double r, double h) { return particles::sph_w_slope(r, h); }

}  // namespace

double sph_kernel(double r, double h) { return kernel(r, h); }

double sph_kernel_slope(double r, double h) { return kernel_slope(r, h); }

SphGrid sph_bin_particles(const SphParticles& a, const double box[6], int32_t particles) {
  const int32_t n = a.count;
  grow(cells.cell, static_cast<size_t>(n));
  grow(cells.axis, 3 * static_cast<size_t>(n));
  grow(cells.list, static_cast<size_t>(n));
  grow(cells.subdomain, static_cast<size_t>(n));
  grow(cells.energy, energy_width * static_cast<size_t>(n));
  grow(cells.fluid, static_cast<size_t>(n));
  std::fill(cells.subdomain.begin(), cells.subdomain.begin() + n, -1);
  std::fill(cells.fluid.begin(), cells.fluid.begin() + n, 0);
  for (int32_t d = 0; d < a.subdomains; ++d) {
    const int32_t* record = a.isph + 100 * int64_t{d};
    for (int32_t j = std::max(record[2], 1); j <= std::min(record[3], n); ++j) {
      cells.subdomain[j - 1] = d;
      cells.fluid[j - 1] = record[1] == type_fluid ? 1 : 0;
    }
  }
  SphGrid g;
  double h_max = 0.0, lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  int32_t used = 0;
  for (int32_t j = 1; j <= n; ++j) {
    h_max = std::max(h_max, a.h(j));
    if (!a.in_use(j)) continue;
    ++used;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], double{a.x(j)[c]});
      hi[c] = std::max(hi[c], double{a.x(j)[c]});
    }
  }
  if (used == 0) {
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = box[c];
  }
  for (int c = 0; c < 3; ++c) {
    g.lower[c] = std::max(lo[c], box[c]);
    g.upper[c] = std::min(hi[c], box[3 + c]);
    const double extent = std::max(g.upper[c] - g.lower[c], 0.0);
    const double cells_along = h_max > 0.0 ? extent / h_max : 1.0;
    g.count[c] = static_cast<int32_t>(std::clamp(std::trunc(cells_along), 1.0, 1e6));
  }
  while (int64_t{g.count[0]} * g.count[1] * g.count[2] >= 5 * int64_t{std::max(particles, 1)} &&
         std::max({g.count[0], g.count[1], g.count[2]}) > 1) {
    const int32_t m = std::max({g.count[0], g.count[1], g.count[2]});
    for (int32_t& c : g.count)
      if (c == m) --c;
  }
  for (int c = 0; c < 3; ++c) g.size[c] = std::max(g.upper[c] - g.lower[c], 0.0) / g.count[c];
  const int64_t total = int64_t{g.count[0]} * g.count[1] * g.count[2];
  grow(cells.start, static_cast<size_t>(total + 1));
  std::fill(cells.start.begin(), cells.start.begin() + total + 1, 0);
  for (int32_t j = 1; j <= n; ++j) {
    cells.cell[j - 1] = -1;
    if (!a.in_use(j)) continue;
    int32_t* at = cells.axis.data() + 3 * int64_t{j - 1};
    for (int c = 0; c < 3; ++c) {
      const double t = g.size[c] > 0.0 ? (a.x(j)[c] - g.lower[c]) / g.size[c] : 0.0;
      at[c] = static_cast<int32_t>(std::clamp(std::trunc(t), 0.0, static_cast<double>(g.count[c] - 1)));
    }
    const int64_t c = at[0] + int64_t{g.count[0]} * (at[1] + int64_t{g.count[1]} * at[2]);
    cells.cell[j - 1] = static_cast<int32_t>(c);
    ++cells.start[c + 1];
  }
  for (int64_t c = 0; c < total; ++c) cells.start[c + 1] += cells.start[c];
  // Filled from the highest particle down: each cell lists its particles
  // in descending order.
  grow(cells.next, static_cast<size_t>(total));
  std::copy(cells.start.begin(), cells.start.begin() + total, cells.next.begin());
  for (int32_t j = n; j >= 1; --j) {
    const int32_t c = cells.cell[j - 1];
    if (c >= 0) cells.list[cells.next[c]++] = j;
  }
  cells.grid = g;
  return g;
}

void sph_densities(const SphParticles& a, double last_step, double time) {
  const int32_t n = a.count;
  const int32_t team = team_size(n, 2000);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t j = 1; j <= n; ++j) {
    if (cells.cell[j - 1] < 0) continue;
    const float* xj = a.x(j);
    const float* vj = a.v(j);
    const double hj = a.h(j);
    double rho = a.m(j) * kernel(0.0, hj), old = rho;
    // Where the particles stood before their last move: the velocity
    // they have now is the one that move took, over last_step (the step
    // being taken now may differ, and the strain would scale with the
    // ratio of the two: the pressure would leave the density behind).
    const double dt = last_step;
    const double oj[3] = {xj[0] - vj[0] * dt, xj[1] - vj[1] * dt, xj[2] - vj[2] * dt};
    ImageMap maps[26];
    const int32_t images = cells.fluid[j - 1] != 0 ? image_maps(a, xj, hj, maps) : 0;
    for_each_neighbour(j, [&](int32_t k) {
      if (images > 0 && cells.fluid[k - 1] != 0) {
        // The images of k (of j itself too) across the reflecting faces
        // near j, at both positions.
        const double h = k > j ? a.h(k) : hj, reach2 = within_support_squared(h);
        const float* xk = a.x(k);
        const float* vk = a.v(k);
        for (int32_t m = 0; m < images; ++m) {
          const ImageMap& g = maps[m];
          double r2 = 0.0, o2 = 0.0;
          for (int c = 0; c < 3; ++c) {
            const double d = xj[c] - (g.offset[c] + g.sign[c] * xk[c]);
            const double o = oj[c] - (g.offset[c] + g.sign[c] * (xk[c] - vk[c] * dt));
            r2 += d * d;
            o2 += o * o;
          }
          // Most images lie beyond the support: no root for them.
          if (r2 < reach2) {
            const double r = std::sqrt(r2);
            if (r < h) rho += a.m(k) * kernel(r, h);
          }
          if (o2 < reach2) {
            const double r_old = std::sqrt(o2);
            if (r_old < h) old += a.m(k) * kernel(r_old, h);
          }
        }
      }
      if (k == j) return;
      const double h = k > j ? a.h(k) : hj;  // of the later particle
      const float* xk = a.x(k);
      const double r = distance(xj, xk);
      if (r < h) rho += a.m(k) * kernel(r, h);
      const float* vk = a.v(k);
      const double d[3] = {oj[0] - (xk[0] - vk[0] * dt), oj[1] - (xk[1] - vk[1] * dt), oj[2] - (xk[2] - vk[2] * dt)};
      const double r_old = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (r_old < h) old += a.m(k) * kernel(r_old, h);
    });
    a.density[j - 1] = static_cast<float>(rho);
    // The first update has no earlier positions: the particles stand where
    // the run starts them, unstrained. Positions one step back along the
    // initial velocities would strain bodies that meet or stretch at the
    // start (pressure from nothing).
    a.strain_rate[j - 1] = static_cast<float>(rho != 0.0 && time != 0.0 ? old / rho - 1.0 : 0.0);
    if (time == 0.0) a.density0[j - 1] = static_cast<float>(rho);
  }
}

void sph_velocity_gradient(const SphParticles& a) {
  const int32_t n = a.count;
  const int32_t team = team_size(n, 2000);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t j = 1; j <= n; ++j) {
    float* out = a.L(j);
    const int32_t d = cells.subdomain[j - 1];
    if (cells.cell[j - 1] < 0 || d < 0) continue;
    const int32_t type = a.isph[100 * int64_t{d} + 1];
    const float* xj = a.x(j);
    const float* vj = a.v(j);
    const double hj = a.h(j);
    double L[9] = {};
    if (type == type_fluid) {
      // Least squares: the gradient that best fits the neighbours'
      // velocity differences, weighted by W^2. Near a reflecting face the
      // images of the fluid neighbours (j's own included) count too, at
      // their mirrored positions with their mirrored velocities, as in the
      // density and the pair forces: the fit then sees the water on both
      // sides, not one side only.
      double M[9] = {}, B[9] = {};
      int32_t counted = 0;
      const double reach2 = within_support_squared(hj);
      auto add = [&](const double xk[3], const double vk[3]) __attribute__((always_inline)) {
        const double dx[3] = {xk[0] - xj[0], xk[1] - xj[1], xk[2] - xj[2]};
        const double r2 = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
        // Most images lie beyond the support: no root for them.
        if (!(r2 < reach2)) return;
        const double r = std::sqrt(r2);
        if (r >= hj) return;
        ++counted;
        const double wk = kernel(r, hj), w = wk * wk;
        const double wx[3] = {w * dx[0], w * dx[1], w * dx[2]};
        const double wv[3] = {w * (vk[0] - vj[0]), w * (vk[1] - vj[1]), w * (vk[2] - vj[2])};
        for (int col = 0; col < 3; ++col)
          for (int row = 0; row < 3; ++row) {
            M[3 * col + row] += wx[row] * dx[col];
            B[3 * col + row] += wv[row] * dx[col];
          }
      };
      ImageMap maps[26];
      const int32_t images = image_maps(a, xj, hj, maps);
      for_each_neighbour(j, [&](int32_t k) {
        const float* xk = a.x(k);
        const float* vk = a.v(k);
        if (images > 0 && cells.fluid[k - 1] != 0)
          for (int32_t m = 0; m < images; ++m) {
            const ImageMap& g = maps[m];
            double xi[3], across = 0.0;
            for (int c = 0; c < 3; ++c) {
              xi[c] = g.offset[c] + g.sign[c] * xk[c];
              if (g.sign[c] < 0.0) across += (xi[c] - xj[c]) * (xi[c] - xj[c]);
            }
            // An image beyond the support across the faces alone is out.
            if (!(across < reach2)) continue;
            const double vi[3] = {g.sign[0] * vk[0], g.sign[1] * vk[1], g.sign[2] * vk[2]};
            add(xi, vi);
          }
        const double xr[3] = {xk[0], xk[1], xk[2]}, vr[3] = {vk[0], vk[1], vk[2]};
        add(xr, vr);
      });
      double inverse[9], det = 0.0;
      const double trace = M[0] + M[4] + M[8];
      const double m_det = M[0] * (M[4] * M[8] - M[7] * M[5]) - M[3] * (M[1] * M[8] - M[7] * M[2]) +
                           M[6] * (M[1] * M[5] - M[4] * M[2]);
      if (counted > 4 && m_det > 0.0 && std::cbrt(m_det) > 0.01 * trace) {
        INV_3X3(M, inverse, &det);
        for (int col = 0; col < 3; ++col)
          for (int row = 0; row < 3; ++row) {
            double sum = 0.0;
            for (int c = 0; c < 3; ++c) sum += B[3 * c + row] * inverse[3 * col + c];
            L[3 * col + row] = sum;
          }
      }
    } else {
      for_each_neighbour(j, [&](int32_t k) {
        if (k == j) return;
        const float* xk = a.x(k);
        const double r = distance(xj, xk);
        const double rho = a.density[k - 1];
        if (r >= hj || rho == 0.0) return;
        const double slope = kernel_slope(r, hj) * a.m(k) / rho / std::max(r, 1e-20);
        const float* vk = a.v(k);
        const double e[3] = {double{xj[0]} - xk[0], double{xj[1]} - xk[1], double{xj[2]} - xk[2]};
        const double dv[3] = {double{vk[0]} - vj[0], double{vk[1]} - vj[1], double{vk[2]} - vj[2]};
        for (int col = 0; col < 3; ++col)
          for (int row = 0; row < 3; ++row) L[3 * col + row] += dv[row] * slope * e[col];
      });
    }
    for (int c = 0; c < 9; ++c) out[c] = static_cast<float>(L[c]);
  }
}

void sph_artificial_stress(const SphParticles& a) {
  const int32_t n = a.count;
  const int32_t team = team_size(n, 2000);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t j = 1; j <= n; ++j) {
    if (cells.cell[j - 1] < 0) continue;
    const float* s = a.s(j);
    const double p = a.p(j);
    const double total[6] = {s[0] - p, s[1] - p, s[2] - p, s[3], s[4], s[5]};
    double values[3], directions[9], R[6] = {};
    principal_directions(total, values, directions);
    for (double& v : values) v = -std::max(v, 0.0);
    add_principal(values, directions, R);
    for (int c = 0; c < 6; ++c) a.R(j)[c] = static_cast<float>(R[c]);
  }
}

namespace {

// The viscous term and the whole radial force (viscous and pressure) of
// the pair of particle i and particle k, or of i and the image of k
// across the faces whose signs are given (all 1 for a real pair): r their
// distance, x_ik and e the difference of their positions and its
// direction, dv the difference of their velocities. A fluid's viscous
// term takes the part of the relative velocity that the mean of the two
// velocity gradients (the image's mirrored) does not explain, when that
// is the smaller.
struct PairRadial {
  double viscous, radial;
};

PairRadial pair_radial(const SphParticles& a, int32_t i, int32_t k, const double sign[3], bool fluid, double r,
                       double h, const double x_ik[3], const double e[3], const double dv[3]) {
  const double rho_i = a.density[i - 1], rho_k = a.density[k - 1];
  const double slope = kernel_slope(r, h), mm = a.m(i) * a.m(k);
  const double v_r = dv[0] * e[0] + dv[1] * e[1] + dv[2] * e[2];
  double v_c = v_r;
  if (fluid) {
    const float* Li = a.L(i);
    const float* Lk = a.L(k);
    double c = 0.0;
    for (int row = 0; row < 3; ++row) {
      double u = dv[row];
      for (int col = 0; col < 3; ++col)
        u -= 0.5 * (double{Li[3 * col + row]} + sign[row] * sign[col] * Lk[3 * col + row]) * x_ik[col];
      c += u * e[row];
    }
    v_c = std::fabs(v_r) < std::fabs(c) ? v_r : c;
  }
  const double viscous = double{0.1f} * v_c * (2.0 * std::min(a.c(i), a.c(k)) - 3.0 * v_c) / (rho_i + rho_k) * slope * mm;
  return {viscous, viscous - slope * mm * (double{a.p(i)} / (rho_i * rho_i) + double{a.p(k)} / (rho_k * rho_k))};
}

// The pair force on fluid particle p from the image of fluid particle q
// (q may be p) across the faces of map g: the pair rule with the image's
// position, velocity and velocity gradient mirrored, so that a wall holds
// the fluid as the fluid's mirror image beyond it would. It is added to
// p's force and to p's viscous and pressure parts; the wall takes the
// reaction.
void add_image_force(const SphParticles& a, int32_t p, int32_t q, const ImageMap& g, double force[3],
                     double* split) {
  if (a.density[p - 1] == 0.0f || a.density[q - 1] == 0.0f) return;
  const float* xp = a.x(p);
  const float* xq = a.x(q);
  double x_pq[3], r2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    x_pq[c] = xp[c] - (g.offset[c] + g.sign[c] * xq[c]);
    r2 += x_pq[c] * x_pq[c];
  }
  const double r = std::sqrt(r2), h = (a.h(p) + a.h(q)) / 2.0;
  // A particle on the face is its own image: no direction, no force.
  if (!(r < h) || r == 0.0) return;
  const double e[3] = {x_pq[0] / r, x_pq[1] / r, x_pq[2] / r};
  const float* vp = a.v(p);
  const float* vq = a.v(q);
  const double dv[3] = {vp[0] - g.sign[0] * vq[0], vp[1] - g.sign[1] * vq[1], vp[2] - g.sign[2] * vq[2]};
  const PairRadial f = pair_radial(a, p, q, g.sign, true, r, h, x_pq, e, dv);
  for (int c = 0; c < 3; ++c) {
    force[c] += f.radial * e[c];
    split[1 + c] += f.viscous * e[c];
    split[7 + c] += (f.radial - f.viscous) * e[c];
  }
}

}  // namespace

void sph_particle_forces(const SphParticles& a, double mid_step, SphEnergies& e) {
  const int32_t n = a.count;
  const double w_spacing_ratio = a.kernel_ratio;
  const int32_t team = team_size(n, 2000);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = 1; p <= n; ++p) {
    // e1, then the particle's net viscous, stress and pressure forces.
    double* split = cells.energy.data() + energy_width * int64_t{p - 1};
    for (int c = 0; c < energy_width; ++c) split[c] = 0.0;
    const int32_t dp = cells.subdomain[p - 1];
    if (cells.cell[p - 1] < 0 || dp < 0) continue;
    {
      // The particle's own elastic energy of its deviatoric stress.
      const int32_t* record = a.isph + 100 * int64_t{dp};
      const double rho = a.density[p - 1];
      const double rho0 = a.parameter(record[0], 1), g = a.parameter(record[0], 43);
      if (rho != 0.0 && rho0 > 0.0 && record[1] != type_fluid && g != 0.0) {
        double s[6];
        for (int c = 0; c < 6; ++c) s[c] = a.s(p)[c];
        const double vm = vonmises_norm(s);
        split[0] = 0.5 * a.m(p) / rho0 * vm * vm / g;
      }
    }
    double force[3] = {};
    ImageMap maps[26];
    const int32_t images = cells.fluid[p - 1] != 0 ? image_maps(a, a.x(p), a.h(p), maps) : 0;
    for_each_neighbour(p, [&](int32_t q) {
      if (images > 0 && cells.fluid[q - 1] != 0)
        for (int32_t m = 0; m < images; ++m) add_image_force(a, p, q, maps[m], force, split);
      if (q == p) return;
      // The pair is evaluated from its later particle i, with i's material.
      const int32_t i = std::max(p, q), k = std::min(p, q);
      const int32_t d = cells.subdomain[i - 1];
      const double rho_i = a.density[i - 1], rho_k = a.density[k - 1];
      if (d < 0 || rho_i == 0.0 || rho_k == 0.0) return;
      const float* xi = a.x(i);
      const float* xk = a.x(k);
      const double h = (a.h(i) + a.h(k)) / 2.0;
      const double r = distance(xi, xk);
      if (!(r < h)) return;
      const int32_t* record = a.isph + 100 * int64_t{d};
      const double g = a.parameter(record[0], 43);
      const double x_ik[3] = {double{xi[0]} - xk[0], double{xi[1]} - xk[1], double{xi[2]} - xk[2]};
      const double e_ik[3] = {x_ik[0] / std::max(r, 1e-20), x_ik[1] / std::max(r, 1e-20), x_ik[2] / std::max(r, 1e-20)};
      const float* vi = a.v(i);
      const float* vk = a.v(k);
      const double dv[3] = {double{vi[0]} - vk[0], double{vi[1]} - vk[1], double{vi[2]} - vk[2]};
      static constexpr double unmirrored[3] = {1.0, 1.0, 1.0};
      const PairRadial pair = pair_radial(a, i, k, unmirrored, g == 0.0, r, h, x_ik, e_ik, dv);
      const double viscous = pair.viscous, radial = pair.radial;
      double F[3] = {radial * e_ik[0], radial * e_ik[1], radial * e_ik[2]};
      const double sign = p == i ? 1.0 : -1.0;
      for (int c = 0; c < 3; ++c) {
        split[1 + c] += sign * viscous * e_ik[c];
        split[7 + c] += sign * (radial - viscous) * e_ik[c];
      }
      if (g != 0.0) {
        const double slope = kernel_slope(r, h);
        const double mm = a.m(i) * a.m(k);
        const double f = kernel(r, h) / kernel(h / w_spacing_ratio, h);
        const double weight = std::min(1.0, 0.1 * f * f * f * f);
        const float* si = a.s(i);
        const float* sk = a.s(k);
        const float* Ri = a.R(i);
        const float* Rk = a.R(k);
        double S[6];
        for (int c = 0; c < 6; ++c)
          S[c] = ((double{si[c]} + sk[c]) + weight * (double{Ri[c]} + Rk[c])) / 2.0;
        const double scale = mm * (1.0 / (rho_i * rho_i) + 1.0 / (rho_k * rho_k)) * slope;
        const double Fs[3] = {scale * (S[0] * e_ik[0] + S[3] * e_ik[1] + S[5] * e_ik[2]),
                              scale * (S[3] * e_ik[0] + S[1] * e_ik[1] + S[4] * e_ik[2]),
                              scale * (S[5] * e_ik[0] + S[4] * e_ik[1] + S[2] * e_ik[2])};
        for (int c = 0; c < 3; ++c) {
          F[c] += Fs[c];
          split[4 + c] += sign * Fs[c];
        }
      }
      for (int c = 0; c < 3; ++c) force[c] += sign * F[c];
    });
    float* f = a.force + 4 * int64_t{a.global(p) - 1};
    for (int c = 0; c < 3; ++c) f[c] = static_cast<float>(f[c] + force[c]);
  }
  // The work of each kind of pair force over the step's velocity update
  // (mid_step, half a step at the first update), with the mean of the
  // velocities before and after it (as the integration will make it from
  // the particle's whole force): the kinetic energy the forces give is
  // what their work takes from the particles' store, in the same step. A clamped particle stays where it
  // is (the update puts it back at rest): the forces on it do no work.
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = 1; p <= n; ++p) {
    double* split = cells.energy.data() + energy_width * int64_t{p - 1};
    const double m = a.m(p);
    if (cells.cell[p - 1] < 0 || m <= 0.0) continue;
    const float* v = a.v(p);
    const float* f = a.force + 4 * int64_t{a.global(p) - 1};
    double mean[3] = {};
    for (int c = 0; c < 3 && !a.clamped(p); ++c) {
      const float after = static_cast<float>(v[c] + mid_step * f[c] / m);
      mean[c] = 0.5 * (double{v[c]} + after);
    }
    for (int kind = 0; kind < 3; ++kind)
      split[1 + kind] = -mid_step * (split[1 + 3 * kind] * mean[0] + split[2 + 3 * kind] * mean[1] +
                                     split[3 + 3 * kind] * mean[2]);
  }
  double e1 = 0.0;
  for (int32_t p = 1; p <= n; ++p) {
    if (cells.cell[p - 1] < 0 || a.m(p) <= 0.0) continue;
    const double* split = cells.energy.data() + energy_width * int64_t{p - 1};
    e1 += split[0];
    e.visc += split[1];
    e.work += split[2];
    e.pressure += split[3];
  }
  e.e1 += e1;
}

SphGrid sph_particle_step(const SphParticles& a, const double box[6], int32_t particles, double dt, double last_step,
                          double mid_step, double time, SphEnergies& e) {
  const SphGrid g = sph_bin_particles(a, box, particles);
  sph_densities(a, last_step, time);
  sph_velocity_gradient(a);
  sph_particle_stress(a, dt, last_step);
  sph_artificial_stress(a);
  sph_particle_forces(a, mid_step, e);
  return g;
}

void sph_densities_before_first_step() {
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  if (idata[domain_iword::sph_count] <= 0) return;
  const float* rdata = sa + ip_pdomain_rdata - 1;
  const double box[6] = {rdata[domain_rword::box_lo], rdata[domain_rword::box_lo + 1], rdata[domain_rword::box_lo + 2],
                         rdata[domain_rword::box_hi], rdata[domain_rword::box_hi + 1], rdata[domain_rword::box_hi + 2]};
  const SphParticles a = sph_particle_segments();
  sph_bin_particles(a, box,
                    idata[domain_iword::air_count] + idata[domain_iword::he_count] + idata[domain_iword::soil_count] +
                        idata[domain_iword::sph_count]);
  sph_densities(a, 0.0, 0.0);
}

void write_pending_sph_sensor_rows() {
  void (*write)() = pending_sph_sensor_rows;
  pending_sph_sensor_rows = nullptr;
  if (write != nullptr) write();
}

namespace {

// Swaps the SPH-type particles' positions and velocities with the kept
// ones (positions first, then velocities, 4 floats a particle each).
void swap_sph_motion(const SphParticles& a, std::vector<float>& kept) {
  const int64_t n = 4 * int64_t{a.count};
  float* coord = a.coord + 4 * int64_t{a.first - 1};
  float* velo = a.velo + 4 * int64_t{a.first - 1};
  std::swap_ranges(coord, coord + n, kept.begin());
  std::swap_ranges(velo, velo + n, kept.begin() + n);
}

}  // namespace

bool keep_sph_sensor_motion(const SphParticles& a, std::vector<float>& kept) {
  if (pending_sph_sensor_rows == nullptr || a.count <= 0) {
    write_pending_sph_sensor_rows();
    return false;
  }
  const int64_t n = 4 * int64_t{a.count};
  const float* coord = a.coord + 4 * int64_t{a.first - 1};
  const float* velo = a.velo + 4 * int64_t{a.first - 1};
  kept.resize(2 * n);
  std::copy(coord, coord + n, kept.begin());
  std::copy(velo, velo + n, kept.begin() + n);
  return true;
}

void write_sph_sensor_rows_before_motion(const SphParticles& a, std::vector<float>& kept) {
  swap_sph_motion(a, kept);
  write_pending_sph_sensor_rows();
  swap_sph_motion(a, kept);
}

SphParticles sph_particle_segments() {
  const int32_t* idata = ia + ip_pdomain_idata - 1;
  SphParticles a;
  a.first = idata[domain_iword::air_count] + idata[domain_iword::he_count] + idata[domain_iword::soil_count] + 1;
  a.count = idata[domain_iword::sph_count];
  a.coord = sa + ip_pdomain_coord;
  a.velo = sa + ip_pdomain_velo;
  a.mass = sa + ip_pdomain_mass;
  a.leak = ia + ip_pdomain_leak;
  a.force = sa + ip_pdomain_force;
  a.pressure = sa + ip_pdomain_pres;
  a.clamp = ia + ip_pdomain_clamp;
  a.cmat = sa + ip_pdomain_cmat_sph;
  a.density = sa + ip_pdomain_dens;
  a.density0 = sa + ip_pdomain_dens0;
  a.strain_rate = sa + ip_pdomain_depsv;
  a.gradient = sa + ip_pdomain_vgrad;
  a.stress = sa + ip_pdomain_stress;
  a.astress = sa + ip_pdomain_astress;
  a.hist = sa + ip_pdomain_hist;
  a.isph = ia + ip_pdomain_isph;
  a.subdomains = idata[domain_iword::sph_subdomains];
  a.params = ra + ip_mat_parm;
  a.param_width = mat_parm_width;
  a.curve = [](int32_t index, double x) { return std::max(0.0, load_curve_value(index, x)); };
  a.kernel_ratio = sph_kernel_ratio;
  const float* rdata = sa + ip_pdomain_rdata - 1;
  for (int f = 0; f < 6; ++f) {
    a.box[f] = rdata[domain_rword::box_lo + f];
    a.mirror[f] = idata[domain_iword::face_codes + f] == 1;
  }
  return a;
}

void create_sph_segments(int64_t n, int64_t sph) {
  create_segment("ip_pdomain_hist", "s", 10 * sph);
  create_segment("ip_pdomain_vgrad", "s", 9 * sph);
  create_segment("ip_pdomain_stress", "s", 6 * sph);
  create_segment("ip_pdomain_depsv", "s", sph);
  create_segment("ip_pdomain_pres0", "s", n);
  create_segment("ip_pdomain_dens", "s", n);
  create_segment("ip_pdomain_dens0", "s", n);
  create_segment("ip_pdomain_astress", "s", 6 * n);
}
