#include "particles/particle_result_fields.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/work_arrays.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_sph_update.h"
#include "state/run_control.h"

namespace {

constexpr double box_margin = 0.001;       // of the longest box side
constexpr double particles_per_cell = 50.0;
constexpr double four_pi_over_three = 4.1887902047863905;

double longest_side(const double box[6]) {
  return std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
}

// Round half away from zero, as a grid count.
int32_t nearest_count(double v) { return static_cast<int32_t>(std::lround(v)); }

// Per axis: the two buckets (1-based) and the weight of the first for a
// particle at fraction f of a grid of n buckets; interpolation between
// bucket centres, clamped to the grid.
struct AxisPair {
  int32_t first = 1, second = 1;
  double w_first = 1.0;
};

AxisPair bucket_pair(double f, int32_t i, int32_t n) {
  AxisPair p;
  const double w = i - f;  // the part of the bucket above the particle
  if (w > 0.5) {
    p.first = i - 1;
    p.second = i;
    p.w_first = w - 0.5;
  } else {
    p.first = i;
    p.second = i + 1;
    p.w_first = w + 0.5;
  }
  p.first = std::max(p.first, 1);
  p.second = std::min(p.second, n);
  if (p.first == p.second) p.w_first = 1.0;
  return p;
}

}  // namespace

double dense_gas_factor(double eta) { return 1.0 + 2.4 * eta + 18.0 * eta * eta + 15.0 * eta * eta * eta; }

ParticleCellGrid particle_cell_grid(const double box[6], int32_t n) {
  ParticleCellGrid g;
  const double e = box_margin * longest_side(box);
  double side[3];
  for (int c = 0; c < 3; ++c) {
    g.lo[c] = box[c] - e;
    side[c] = box[3 + c] - box[c] + 2.0 * e;
  }
  const double volume = side[0] * side[1] * side[2];
  // At least one cell: fewer than 25 particles would round to none, and a
  // side much shorter than the others to no cell along it (an infinite
  // cell size).
  const double cells = std::max(1, nearest_count(static_cast<float>(n) / particles_per_cell));
  const double s = volume > 0.0 ? std::cbrt(cells / volume) : 0.0;
  for (int c = 0; c < 3; ++c) {
    g.count[c] = std::max(1, nearest_count(side[c] * s));
    g.size[c] = side[c] / static_cast<float>(g.count[c]);
  }
  return g;
}

void particle_output_velocities(const ParticleFieldArrays& a) {
  const int32_t n = a.total();
  const int32_t gas = a.count[1] + a.count[2];
  int32_t nb[3];
  for (int c = 0; c < 3; ++c) nb[c] = std::max(a.buckets[c] / 2, 1);
  const double e = box_margin * longest_side(a.box);
  double lo[3], size[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = a.box[c] - e;
    size[c] = (a.box[3 + c] - a.box[c] + 2.0 * e) / static_cast<float>(nb[c]);
  }
  const int64_t buckets = int64_t{nb[0]} * nb[1] * nb[2];
  // Working sums of the pass: the update's flow cells are left alone, so
  // a result output changes nothing the next step reads.
  std::vector<double> momentum(3 * static_cast<size_t>(buckets), 0.0), mass(static_cast<size_t>(buckets), 0.0);
  // The bucket of a gas particle, 1-based per axis; false outside the grid
  // (a position that is not finite lies in no bucket).
  auto locate = [&](int32_t k, double f[3], int32_t ijk[3]) {
    const float* x = a.coord + 4 * int64_t{k - 1};
    for (int c = 0; c < 3; ++c) {
      f[c] = (x[c] - lo[c]) / size[c];
      if (!(f[c] > -1.0 && f[c] < nb[c])) return false;
      ijk[c] = static_cast<int32_t>(std::trunc(f[c])) + 1;
    }
    return true;
  };
  auto bucket = [&](int32_t i, int32_t j, int32_t l) {
    return static_cast<size_t>(i - 1 + int64_t{nb[0]} * (j - 1) + int64_t{nb[0]} * nb[1] * (l - 1));
  };
  for (int32_t k = 1; k <= gas; ++k) {
    if (a.leak[k - 1] == 1) continue;
    double f[3];
    int32_t ijk[3];
    if (!locate(k, f, ijk)) continue;
    const size_t b = bucket(ijk[0], ijk[1], ijk[2]);
    const double m = a.mass[k - 1];
    for (int c = 0; c < 3; ++c) momentum[3 * b + c] += m * a.velo[4 * int64_t{k - 1} + c];
    mass[b] += m;
  }
  for (size_t b = 0; b < mass.size(); ++b)
    if (mass[b] > 0.0)
      for (int c = 0; c < 3; ++c) momentum[3 * b + c] /= mass[b];
  for (int32_t k = 1; k <= gas; ++k) {
    if (a.leak[k - 1] == 1) continue;
    double f[3];
    int32_t ijk[3];
    // A gas particle outside the grid keeps its previous output velocity.
    if (!locate(k, f, ijk)) continue;
    AxisPair p[3];
    for (int c = 0; c < 3; ++c) p[c] = bucket_pair(f[c], ijk[c], nb[c]);
    double v[3] = {0.0, 0.0, 0.0};
    for (int dl = 0; dl < 2; ++dl) {
      const int32_t l = dl == 0 ? p[2].first : p[2].second;
      const double wl = dl == 0 ? p[2].w_first : 1.0 - p[2].w_first;
      for (int dj = 0; dj < 2; ++dj) {
        const int32_t j = dj == 0 ? p[1].first : p[1].second;
        const double wj = dj == 0 ? p[1].w_first : 1.0 - p[1].w_first;
        for (int di = 0; di < 2; ++di) {
          const int32_t i = di == 0 ? p[0].first : p[0].second;
          const double wi = di == 0 ? p[0].w_first : 1.0 - p[0].w_first;
          const double w = wi * wj * wl;
          if (w == 0.0) continue;
          const size_t b = bucket(i, j, l);
          for (int c = 0; c < 3; ++c) v[c] += w * momentum[3 * b + c];
        }
      }
    }
    for (int c = 0; c < 3; ++c) a.vout[4 * int64_t{k - 1} + c] = static_cast<float>(v[c]);
  }
  // Soil and SPH-type particles report their own velocity, in use or not.
  for (int32_t k = gas + 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) a.vout[4 * int64_t{k - 1} + c] = a.velo[4 * int64_t{k - 1} + c];
}

void particle_output_cell_fields(const ParticleFieldArrays& a) {
  const int32_t n = a.total();
  const int32_t gas = a.count[1] + a.count[2];
  const int32_t not_sph = gas + a.count[3];
  const ParticleCellGrid g = particle_cell_grid(a.box, n);
  const int32_t* nc = g.count;
  // Working arrays sized by the grid's cells and nodes, not by N: a grid of
  // at least one cell each way can hold more nodes than there are particles.
  const size_t cells = static_cast<size_t>(g.cells()), nodes = static_cast<size_t>(g.nodes());
  std::vector<double> gas_volume(cells, 0.0), solid_volume(cells, 0.0), kinetic(cells, 0.0), gas_mass(cells, 0.0),
      solid_mass(cells, 0.0), momentum(3 * cells, 0.0), pressure(cells, 0.0);
  std::vector<double> node_pressure(nodes, 0.0);
  std::vector<int32_t> node_count(nodes, 0);

  // Cell of a particle, 1-based per axis, moved into the nearest border
  // cell from outside the box; f the fraction along each axis. False for a
  // position that is not finite: such a particle belongs to no cell (its
  // index would address memory far outside the grid).
  auto locate = [&](int32_t k, double f[3], int32_t ijk[3]) {
    const float* x = a.coord + 4 * int64_t{k - 1};
    for (int c = 0; c < 3; ++c) {
      f[c] = (x[c] - g.lo[c]) / g.size[c];
      if (!std::isfinite(f[c])) return false;
      const double i = std::trunc(f[c]) + 1.0;
      ijk[c] = static_cast<int32_t>(std::clamp(i, 1.0, static_cast<double>(nc[c])));
    }
    return true;
  };
  auto cell = [&](const int32_t ijk[3]) {
    return static_cast<size_t>(ijk[0] - 1 + int64_t{nc[0]} * (ijk[1] - 1) + int64_t{nc[0]} * nc[1] * (ijk[2] - 1));
  };
  auto node = [&](int32_t i, int32_t j, int32_t l) {  // 0-based corner indices
    return static_cast<size_t>(i + int64_t{nc[0] + 1} * j + int64_t{nc[0] + 1} * (nc[1] + 1) * l);
  };

  for (int32_t k = 1; k <= n; ++k) {
    if (a.leak[k - 1] == 1) continue;
    double f[3];
    int32_t ijk[3];
    if (!locate(k, f, ijk)) continue;
    const size_t c = cell(ijk);
    const double r = a.coord[4 * int64_t{k - 1} + 3];
    const double m = a.mass[k - 1];
    const float* v = a.velo + 4 * int64_t{k - 1};
    if (k <= gas) {
      gas_volume[c] += r * r * r;
      kinetic[c] += 0.5 * m * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
      gas_mass[c] += m;
    } else {
      solid_volume[c] += r * r * r;
      solid_mass[c] += m;
    }
    for (int d = 0; d < 3; ++d) momentum[3 * c + d] += m * v[d];
  }

  const double cell_volume = g.size[0] * g.size[1] * g.size[2];
  for (size_t c = 0; c < cells; ++c) {
    const double total = std::max(gas_mass[c] + solid_mass[c], 1e-40);
    const double u[3] = {momentum[3 * c] / total, momentum[3 * c + 1] / total, momentum[3 * c + 2] / total};
    const double free_volume = cell_volume - four_pi_over_three * solid_volume[c];
    // A cell that solid particles fill has no gas room: pressure 0 rather
    // than a division by zero or a sign flip.
    if (!(free_volume > 0.0)) continue;
    const double thermal = kinetic[c] - 0.5 * gas_mass[c] * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The dense-gas factor takes the gas volume fraction of the cell, so
    // the pressure does not depend on the unit system.
    const double eta = four_pi_over_three * gas_volume[c] / cell_volume;
    pressure[c] = (2.0 / 3.0) * thermal / free_volume * dense_gas_factor(eta);
  }

  // Corner nodes: the mean of the cells that touch them.
  for (int32_t l = 1; l <= nc[2]; ++l)
    for (int32_t j = 1; j <= nc[1]; ++j)
      for (int32_t i = 1; i <= nc[0]; ++i) {
        const int32_t ijk[3] = {i, j, l};
        const double p = pressure[cell(ijk)];
        for (int32_t corner = 0; corner < 8; ++corner) {
          const size_t at = node(i - 1 + (corner & 1), j - 1 + ((corner >> 1) & 1), l - 1 + ((corner >> 2) & 1));
          node_pressure[at] += p;
          node_count[at] += 1;
        }
      }
  for (size_t q = 0; q < nodes; ++q) node_pressure[q] /= std::max(node_count[q], 1);

  // Pressure at the air, high-explosive and soil particles; the SPH-type
  // particles' own pressures (stored after them) are left as they are.
  // The output velocity of the bucket pass stands.
  for (int32_t k = 1; k <= not_sph; ++k) {
    if (a.leak[k - 1] == 1) continue;
    double f[3];
    int32_t ijk[3];
    if (!locate(k, f, ijk)) continue;
    double w[3];  // weight of the cell's lower corner node per axis
    for (int c = 0; c < 3; ++c) w[c] = ijk[c] - f[c];
    double p = 0.0;
    for (int32_t corner = 0; corner < 8; ++corner) {
      const int bits[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
      double weight = 1.0;
      for (int c = 0; c < 3; ++c) weight *= bits[c] == 0 ? w[c] : 1.0 - w[c];
      p += weight * node_pressure[node(ijk[0] - 1 + bits[0], ijk[1] - 1 + bits[1], ijk[2] - 1 + bits[2])];
    }
    a.pres[k - 1] = static_cast<float>(p);
  }

  // Burned fraction: one minus the unburned fraction of each
  // high-explosive particle, 0 for every other particle.
  std::fill(a.bout, a.bout + n, 0.0f);
  for (int32_t k = a.count[1] + 1; k <= gas; ++k)
    a.bout[k - 1] = static_cast<float>(1.0 - a.cinit[5 * int64_t{k - 1} + 2]);
}

ParticleFieldArrays particle_field_segments() {
  const int32_t* idata = ia + ip_pdomain_idata - 1;  // words 1..50
  const float* rdata = sa + ip_pdomain_rdata - 1;    // words 1..100
  ParticleFieldArrays a;
  for (int32_t k = 1; k <= 4; ++k) a.count[k] = idata[domain_iword::kind_count(k)];
  for (int c = 0; c < 3; ++c) a.buckets[c] = idata[domain_iword::cells + c];
  for (int k = 0; k < 6; ++k) a.box[k] = rdata[domain_rword::box_lo + k];
  a.coord = sa + ip_pdomain_coord;
  a.velo = sa + ip_pdomain_velo;
  a.mass = sa + ip_pdomain_mass;
  a.leak = ia + ip_pdomain_leak;
  a.cinit = sa + ip_pdomain_cinit;
  a.vout = sa + ip_pdomain_vout;
  a.pres = sa + ip_pdomain_pres;
  a.bout = sa + ip_pdomain_bout;
  return a;
}

void particle_result_fields() {
  ParticleFieldArrays a = particle_field_segments();
  if (a.total() <= 0) return;
  // The bucket pass on the domain box, the cell pass on its second copy.
  particle_output_velocities(a);
  const float* rdata = sa + ip_pdomain_rdata - 1;  // words 1..100
  for (int k = 0; k < 6; ++k) a.box[k] = rdata[domain_rword::cell_lo + k];
  particle_output_cell_fields(a);
  // The state of time 0 comes before the first step, which computes the
  // SPH-type densities: they would read 0.
  if (sim_time == 0.0) sph_densities_before_first_step();
}
