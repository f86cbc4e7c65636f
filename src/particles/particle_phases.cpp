// The host phases of the particle update: bucket grid, gas flow cells,
// speed extremes, soil grain springs and the integration with the faces of
// the domain box (the gas collisions: particle_collision_pass.cpp).
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "particles/particle_collision_pass.h"
#include "particles/particle_step.h"
#include "particles/particle_step_gpu.h"
#include "platform/thread_teams.h"

namespace {

using particle_grid::clamped_index;
using particle_grid::truncated_index;

double dot_single(const float* a, const float* b) {
  return static_cast<double>(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

// Scratch of the bucket grid and the flow-cell binning, kept between
// updates.
std::vector<int64_t> bucket_of;           // particle p + k of the range at k: its bucket, 0 not sorted
std::vector<int64_t> bucket_share_total;  // per member of a team: its buckets' items
std::vector<int64_t> routed_count;        // per share and owner: the share's items in the owner's buckets
std::vector<int64_t> routed_cursor;       // per share and owner: where its next item goes
std::vector<int32_t> routed_items;        // items by owner, each owner's in ascending order
std::vector<int64_t> flow_cell_of;        // gas particle i at i - 1: its cell + 1, 0 not binned
std::vector<double> flow_cell_energy;     // per cell: 0.5 M_air |u|^2, 0.5 M_he |u|^2

// The timed choice of each small phase between the calling thread and the
// team (platform/thread_teams.h).
TimedTeam all_buckets_team, range_buckets_team, flow_cells_team, extremes_team, springs_team,
    integration_team, motion_team, leaving_team, settling_team;

// The part [first, end) of 0..count that member `part` of a team of
// `parts` takes.
void share_of(int64_t count, int32_t part, int32_t parts, int64_t& first, int64_t& end) {
  first = count * part / parts;
  end = count * (part + 1) / parts;
}

}  // namespace

void reserve_counting_sort(int32_t team, int64_t n) {
  if (bucket_share_total.size() < static_cast<size_t>(team)) bucket_share_total.resize(static_cast<size_t>(team));
  if (routed_count.size() < static_cast<size_t>(team) * team) {
    routed_count.resize(static_cast<size_t>(team) * static_cast<size_t>(team));
    routed_cursor.resize(static_cast<size_t>(team) * static_cast<size_t>(team));
  }
  if (team > 1 && routed_items.size() < static_cast<size_t>(n)) routed_items.resize(static_cast<size_t>(n));
}

void team_route_items(const int64_t* key, int64_t n, int64_t buckets, const int32_t*& own, int64_t& own_items) {
  const int32_t part = omp_get_thread_num(), parts = omp_get_num_threads();
  own = nullptr;
  own_items = n;
  if (parts < 2) return;
  // The member whose run of buckets holds bucket k (1 to buckets).
  const auto owner = [&](int64_t k) {
    int32_t o = static_cast<int32_t>((k - 1) * parts / buckets);
    int64_t first = 0, end = 0;
    for (;;) {
      share_of(buckets, o, parts, first, end);
      if (k <= first) o -= 1;
      else if (k > end) o += 1;
      else return o;
    }
  };
  // Each member takes its share of the items, counts them by owner and
  // hands each its items (a share's in ascending order, the shares in
  // order), so that every member reads its own items only: every member
  // reading all n keys cost the team n keys a member, and more time on 8
  // threads than on 4 where the keys fill more than the caches.
  int64_t* count = routed_count.data() + static_cast<size_t>(part) * parts;  // row of this share
  for (int32_t o = 0; o < parts; ++o) count[o] = 0;
  int64_t share_first = 0, share_end = 0;
  share_of(n, part, parts, share_first, share_end);
  for (int64_t k = share_first; k < share_end; ++k)
    if (key[k] > 0) count[owner(key[k])] += 1;
#pragma omp barrier
  // Where this share's items of each owner go: after the owners before
  // it, and after the shares before this one of the same owner.
  int64_t* at = routed_cursor.data() + static_cast<size_t>(part) * parts;
  int64_t base = 0;
  for (int32_t o = 0; o < parts; ++o) {
    int64_t before = 0, total = 0;
    for (int32_t t = 0; t < parts; ++t) {
      const int64_t c = routed_count[static_cast<size_t>(t) * parts + o];
      total += c;
      if (t < part) before += c;
    }
    at[o] = base + before;
    if (o == part) {
      own = routed_items.data() + base;
      own_items = total;
    }
    base += total;
  }
  for (int64_t k = share_first; k < share_end; ++k)
    if (key[k] > 0) routed_items[static_cast<size_t>(at[owner(key[k])]++)] = static_cast<int32_t>(k);
#pragma omp barrier
}

void team_counting_sort(const int64_t* key, int64_t n, int32_t first_item, int64_t buckets, int32_t* start,
                        int32_t* list) {
  const int32_t part = omp_get_thread_num(), parts = omp_get_num_threads();
  int64_t own_first = 0, own_end = 0;  // buckets own_first + 1 .. own_end
  share_of(buckets, part, parts, own_first, own_end);
  // The items of the member's own buckets, in ascending order.
  const int32_t* own = nullptr;
  int64_t own_items = n;
  team_route_items(key, n, buckets, own, own_items);
  const auto item = [&](int64_t j) { return own != nullptr ? int64_t{own[j]} : j; };
  for (int64_t j = 0; j < own_items; ++j) {
    const int64_t bucket = key[item(j)];
    if (bucket > own_first && bucket <= own_end) start[bucket - 1] += 1;
  }
  // Running sums over the team's runs: each run's own, then the runs
  // before it.
  int64_t own_total = 0;
  for (int64_t k = own_first; k < own_end; ++k) {
    own_total += start[k];
    start[k] = static_cast<int32_t>(own_total);
  }
  bucket_share_total[static_cast<size_t>(part)] = own_total;
#pragma omp barrier
  int64_t before = 0;
  for (int32_t t = 0; t < part; ++t) before += bucket_share_total[static_cast<size_t>(t)];
  for (int64_t k = own_first; k < own_end; ++k) start[k] = static_cast<int32_t>(start[k] + before);
  for (int64_t j = 0; j < own_items; ++j) {
    const int64_t k = item(j);
    const int64_t bucket = key[k];
    if (bucket <= own_first || bucket > own_end) continue;
    int32_t& end = start[bucket - 1];
    list[end - 1] = static_cast<int32_t>(first_item + k);
    end -= 1;
  }
  for (int64_t k = own_first; k < own_end; ++k) start[k] += 1;
  if (part == parts - 1) start[buckets] = static_cast<int32_t>(before + own_total + 1);
}

void build_particle_buckets(const ParticleArrays& a, int32_t p, int32_t q, ParticleBuckets& b) {
  const int64_t n = int64_t{q} - p + 1;
  // Bounding box of the sorted particles (minima and maxima: the same for
  // any team).
  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  double lx = 1e10, ly = 1e10, lz = 1e10, hx = -1e10, hy = -1e10, hz = -1e10;
  int32_t any = 0;
  // Both regions (the bounding box, then the sort) on the team chosen for
  // the grid.
  const TimedTeamRun run(p == 1 && q == a.total() ? all_buckets_team : range_buckets_team, n, 20);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static) \
    reduction(min : lx, ly, lz) reduction(max : hx, hy, hz, any)
  for (int32_t i = p; i <= q; ++i) {
    if (a.active[i - 1] == 0 || !a.in_use(i)) continue;
    any = 1;
    const float* x = a.x(i);
    lx = std::min(lx, double{x[0]});
    ly = std::min(ly, double{x[1]});
    lz = std::min(lz, double{x[2]});
    hx = std::max(hx, double{x[0]});
    hy = std::max(hy, double{x[1]});
    hz = std::max(hz, double{x[2]});
  }
  lo[0] = lx, lo[1] = ly, lo[2] = lz;
  hi[0] = hx, hi[1] = hy, hi[2] = hz;
  b.start[0] = 1;
  if (!any || n < 1) {
    // Nothing to sort: a grid of zero buckets, searched by no one.
    b.count[0] = b.count[1] = b.count[2] = 0;
    for (int c = 0; c < 3; ++c) b.origin[c] = b.upper[c] = b.size[c] = 0.0;
    return;
  }
  double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // All particles on one point: a small box about it.
  const double margin = extent > 0.0 ? 0.001 * extent : 1e-3 * std::max(1.0, std::fabs(lo[0]) + std::fabs(lo[1]) + std::fabs(lo[2]));
  double length[3];
  for (int c = 0; c < 3; ++c) {
    b.origin[c] = lo[c] - margin;
    b.upper[c] = hi[c] + margin;
    length[c] = b.upper[c] - b.origin[c];
  }
  const double h = std::cbrt(length[0] * length[1] * length[2] / static_cast<float>(n));
  int64_t m[3];
  for (int c = 0; c < 3; ++c) m[c] = std::min<int64_t>(truncated_index(length[c] / h), n);
  while (m[0] * m[1] * m[2] > n) {
    const int64_t largest = std::max({m[0], m[1], m[2]});
    for (int c = 0; c < 3; ++c)
      if (m[c] == largest) m[c] -= 1;
  }
  for (int c = 0; c < 3; ++c) {
    b.count[c] = static_cast<int32_t>(m[c]);
    b.size[c] = length[c] / static_cast<float>(m[c]);
  }
  const int64_t buckets = b.buckets();
  int32_t* start = b.start;  // start[k - 1] is entry k of the list
  std::fill(start, start + buckets + 1, 0);
  // The bucket of every particle on all cores (0: not sorted), then the
  // counting sort: each member of the team counts, sums and fills its own
  // run of buckets, taking the particles in ascending order as one thread
  // would, so the lists are the same for any team.
  if (bucket_of.size() < static_cast<size_t>(n)) bucket_of.resize(static_cast<size_t>(n));
  reserve_counting_sort(team, n);
#pragma omp parallel num_threads(team) if (team > 1)
  {
#pragma omp for schedule(static)
    for (int32_t i = p; i <= q; ++i) {
      int64_t& bucket = bucket_of[static_cast<size_t>(i - p)];
      bucket = 0;
      if (a.active[i - 1] == 0 || !a.in_use(i)) continue;
      const float* x = a.x(i);
      int64_t k[3];
      for (int c = 0; c < 3; ++c) k[c] = clamped_index((x[c] - b.origin[c]) / b.size[c], b.count[c]);
      bucket = k[0] + (k[1] - 1) * m[0] + (k[2] - 1) * m[0] * m[1];
    }
    team_counting_sort(bucket_of.data(), n, p, buckets, start, b.list);
  }
}

void bin_flow_cells(const ParticleArrays& a, const FlowBox& box, ParticleTotals& t) {
  const int32_t nx = a.cells[0], ny = a.cells[1], nz = a.cells[2];
  const int32_t gas = a.count[1] + a.count[2];
  t.flow_air = t.flow_he = 0.0;
  if (int64_t{nx} * ny * nz < 1) return;
  const int64_t cells = int64_t{nx} * ny * nz;
  if (flow_cell_of.size() < static_cast<size_t>(gas)) flow_cell_of.resize(static_cast<size_t>(gas));
  if (flow_cell_energy.size() < static_cast<size_t>(2 * cells)) flow_cell_energy.resize(static_cast<size_t>(2 * cells));
  const double volume = box.cell[0] * box.cell[1] * box.cell[2];
  // Each member of the team sums the particles of its own cells, in
  // ascending particle order as one thread would: every cell's sums are
  // the same for any team.
  const TimedTeamRun run(flow_cells_team, gas + cells, 20);
  const int32_t team = run.team;
  reserve_counting_sort(team, gas);
#pragma omp parallel num_threads(team) if (team > 1)
  {
#pragma omp for schedule(static)
    for (int32_t i = 1; i <= gas; ++i) {
      int64_t& cell = flow_cell_of[static_cast<size_t>(i - 1)];
      cell = 0;
      if (!a.in_use(i)) continue;
      const float* x = a.x(i);
      int32_t k[3];
      bool inside = true;
      for (int c = 0; c < 3; ++c) {
        k[c] = truncated_index((x[c] - box.lo[c]) / box.cell[c]);
        inside = inside && k[c] >= 1 && k[c] <= a.cells[c];
      }
      if (inside) cell = k[0] + int64_t{k[1] - 1} * nx + int64_t{k[2] - 1} * nx * ny;
    }
    int64_t own_first = 0, own_end = cells;
    share_of(cells, omp_get_thread_num(), omp_get_num_threads(), own_first, own_end);
    // The member's own particles (those of its cells) in ascending order.
    const int32_t* own = nullptr;
    int64_t own_items = gas;
    team_route_items(flow_cell_of.data(), gas, cells, own, own_items);
    for (int64_t j = 0; j < own_items; ++j) {
      const int32_t i = static_cast<int32_t>((own != nullptr ? int64_t{own[j]} : j) + 1);
      const int64_t cell = flow_cell_of[static_cast<size_t>(i - 1)] - 1;
      if (cell < own_first || cell >= own_end) continue;
      const float xi = a.xi[i - 1];
      if (xi != 0.0f) a.cell_pressure[cell] += static_cast<float>(2.0 * a.eint[i - 1] / xi);
      const float m = a.mass[i - 1];
      const float* v = a.v(i);
      for (int c = 0; c < 3; ++c) a.cell_velocity[4 * cell + c] += static_cast<float>(double{m} * v[c]);
      a.cell_mass[2 * cell + (i <= a.count[1] ? 0 : 1)] += m;
    }
    for (int64_t c = own_first; c < own_end; ++c) {
      float* u = a.cell_velocity + 4 * c;
      const double mass = double{a.cell_mass[2 * c]} + a.cell_mass[2 * c + 1];
      if (mass > 0.0) {
        a.cell_pressure[c] = static_cast<float>(a.cell_pressure[c] / 3.0 / volume);
        for (int k = 0; k < 3; ++k) u[k] = static_cast<float>(u[k] / mass);
        const double u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        flow_cell_energy[static_cast<size_t>(2 * c)] = 0.5 * a.cell_mass[2 * c] * u2;
        flow_cell_energy[static_cast<size_t>(2 * c + 1)] = 0.5 * a.cell_mass[2 * c + 1] * u2;
      } else {
        a.cell_pressure[c] = 0.0f;
        for (int k = 0; k < 4; ++k) u[k] = 0.0f;
        flow_cell_energy[static_cast<size_t>(2 * c)] = flow_cell_energy[static_cast<size_t>(2 * c + 1)] = 0.0;
      }
    }
  }
  // The flow energies summed in cell order (an empty cell adds 0).
  for (int64_t c = 0; c < cells; ++c) {
    t.flow_air += flow_cell_energy[static_cast<size_t>(2 * c)];
    t.flow_he += flow_cell_energy[static_cast<size_t>(2 * c + 1)];
  }
}

ParticleExtremes particle_extremes(const ParticleArrays& a) {
  ParticleExtremes e;
  // One pass over every kind on one team (not a team per kind: each
  // costs a wake-up of the threads). Maxima and minima only: the same for
  // any team.
  const int32_t n = a.total(), soil_first = a.first(3), soil_last = a.last(3);
  const int32_t air_last = a.last(1);
  double hx = e.high[0], hy = e.high[1], hz = e.high[2], lx = e.low[0], ly = e.low[1], lz = e.low[2];
  double radius = 0.0, soil_radius = 0.0, soil_speed2 = e.soil_speed2;
  const TimedTeamRun run(extremes_team, n, 3);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static) \
    reduction(max : hx, hy, hz, radius, soil_radius, soil_speed2) reduction(min : lx, ly, lz)
  for (int32_t p = 1; p <= n; ++p) {
    if (!a.in_use(p)) continue;
    const bool soil = p >= soil_first && p <= soil_last;
    if ((p <= air_last || soil) && a.active[p - 1] == 0) continue;
    const float* v = a.v(p);
    hx = std::max(hx, double{v[0]});
    hy = std::max(hy, double{v[1]});
    hz = std::max(hz, double{v[2]});
    lx = std::min(lx, double{v[0]});
    ly = std::min(ly, double{v[1]});
    lz = std::min(lz, double{v[2]});
    radius = std::max(radius, double{a.rad[p - 1]});
    if (soil) {
      soil_radius = std::max(soil_radius, double{a.rad[p - 1]});
      soil_speed2 = std::max(soil_speed2, double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    }
  }
  e.high[0] = hx, e.high[1] = hy, e.high[2] = hz;
  e.low[0] = lx, e.low[1] = ly, e.low[2] = lz;
  e.soil_speed2 = soil_speed2;
  e.soil_radius = soil_radius;
  e.half_radius = 0.5 * radius;
  return e;
}

namespace {

// The contact lists that the grains of a block of the grain pass leave,
// kept until every grain has read the lists as the update found them. Each
// block's record fills whole cache lines of its own: threads filling
// neighbouring blocks would otherwise fight over one line.
struct alignas(64) GrainBlockLists {
  std::vector<int32_t> count;  // per grain of the block: its filled slots
  std::vector<int32_t> partner;
  std::vector<float> triples;  // elongation, then the second triple: 6 per slot
  double elastic = 0.0;        // Wes of the block, summed in grain order
};
std::vector<GrainBlockLists> grain_block_lists;

// A pair force found by a grain: its partner, and the spring, friction and
// damping parts of the force on the lower-numbered grain's partner.
struct GrainPairForce {
  int32_t partner = 0;
  double total[3] = {}, friction[3] = {}, damping[3] = {};
  float elongation[3] = {}, second[3] = {};
};

// Each thread's pairs of the grain in hand (room kept between updates).
thread_local std::vector<GrainPairForce> grain_pairs_own, grain_pairs_met;

// The contact of soil grains i < q, from the state the update found: the
// lower-numbered grain keeps the contact (its tangential elongation in its
// list as it was). Both grains of a pair evaluate it with this one routine,
// so both find the same bits. Returns false when they do not overlap;
// stiffness gets the pair's k, elastic 0.5 k delta^2.
bool grain_pair_force(const ParticleArrays& a, int32_t i, int32_t q, double previous_step,
                      GrainPairForce& out, double& stiffness, double& elastic) {
  const int32_t first = a.first(3);
  const float* xi = a.x(i);
  const float* xq = a.x(q);
  const double d[3] = {double{xq[0]} - xi[0], double{xq[1]} - xi[1], double{xq[2]} - xi[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double ri = a.rad[i - 1], rq = a.rad[q - 1];
  if (!(r > 0.0 && r < ri + rq)) return false;
  const double n[3] = {d[0] / r, d[1] / r, d[2] / r};
  const double overlap = ri + rq - r;
  double ut[3] = {0, 0, 0}, second[3] = {0, 0, 0};
  const int32_t* list = a.clist + int64_t{a.slots} * (i - 1);
  for (int32_t s = 0; s < a.slots && list[s] != 0; ++s) {
    if (list[s] != q) continue;
    const float* cdisp = a.cdisp + 3 * (int64_t{a.slots} * (i - 1) + s);
    const float* mdisp = a.mdisp + 3 * (int64_t{a.slots} * (i - 1) + s);
    for (int c = 0; c < 3; ++c) {
      ut[c] = cdisp[c];
      second[c] = mdisp[c];
    }
    break;
  }
  const auto column = [&](int32_t k, int32_t p) {
    return double{a.cmat_soil[int64_t{k - 1} * a.soil_rows + (p - first)]};
  };
  const double k = std::min(column(1, i), column(1, q)), mu = std::min(column(2, i), column(2, q));
  const double damping = std::min(column(3, i), column(3, q)),
               cap = std::min(column(4, i), column(4, q));
  const float* vi = a.v(i);
  const float* vq = a.v(q);
  const double vr[3] = {double{vq[0]} - vi[0], double{vq[1]} - vi[1], double{vq[2]} - vi[2]};
  const double vn = vr[0] * n[0] + vr[1] * n[1] + vr[2] * n[2];
  double fn[3], fd[3], ft[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    fn[c] = k * overlap * n[c];
    fd[c] = -damping * vn * n[c];
  }
  if (mu != 0.0) {
    for (int c = 0; c < 3; ++c) ut[c] += (vr[c] - vn * n[c]) * previous_step;
    const double length = std::sqrt(ut[0] * ut[0] + ut[1] * ut[1] + ut[2] * ut[2]);
    if (length > 0.0) {
      const double kept = std::min({length, mu * overlap, cap * mu * (ri + rq)});
      for (int c = 0; c < 3; ++c) ut[c] = ut[c] / length * kept;
    }
    for (int c = 0; c < 3; ++c) ft[c] = -k * ut[c];
  }
  for (int c = 0; c < 3; ++c) {
    out.total[c] = fn[c] + fd[c] + ft[c];
    out.friction[c] = ft[c];
    out.damping[c] = fd[c];
    out.elongation[c] = static_cast<float>(ut[c]);
    out.second[c] = static_cast<float>(second[c]);
  }
  stiffness = k;
  elastic = 0.5 * k * overlap * overlap;
  return true;
}

// The springs of the reflecting faces (code 1) on grain i: a grain whose
// centre lies beyond such a face by less than its radius is pushed back by
// its grain stiffness k times that depth (into f); returns the springs'
// elastic energy 0.5 k depth^2 and adds their stiffness. The integration
// leaves such a grain to this spring instead of mirroring it.
double face_springs_of_grain(const ParticleArrays& a, int32_t i, const double box[6],
                             const int32_t codes[6], float* f, double& stiffness) {
  const float* x = a.x(i);
  const double k = a.cmat_soil[i - a.first(3)];
  double elastic = 0.0;
  for (int32_t face = 0; face < 6; ++face) {
    const int c = face % 3;
    const double inward = face < 3 ? 1.0 : -1.0;
    const double depth = inward * (box[face] - x[c]);
    if (codes[face] != 1 || !(depth > 0.0) || depth > a.rad[i - 1]) continue;
    f[c] = static_cast<float>(f[c] + k * depth * inward);
    elastic += 0.5 * k * depth * depth;
    stiffness += k;
  }
  return elastic;
}

}  // namespace

SoilGrainSprings soil_grain_springs(const ParticleArrays& a, const ParticleExtremes& e,
                                    ParticleBuckets& b, double previous_step, const double box[6],
                                    const int32_t codes[6], double step_fraction) {
  SoilGrainSprings result;
  const int32_t first = a.first(3), grains = a.count[3];
  if (grains == 0) return result;
  build_particle_buckets(a, first, a.last(3), b);
  if (b.buckets() == 0) return result;
  const int32_t slots = a.slots;
  // A grain of radius r overlaps grains within r + the largest radius: the
  // search reaches that far (and a little more, far above the rounding of
  // the bucket numbers). It finds every pair that a search half-width of
  // 2 (V dt + largest radius) finds, in the same order, among fewer
  // candidates.
  const double largest = e.soil_radius;
  // About 0.5 us a grain on one core (the search of its neighbours).
  const TimedTeamRun run(springs_team, grains, 500);
  const int32_t team = run.team;
  // Blocks of grains, each block's sums formed in grain order and added in
  // block order: the same result for any number of threads. A grain writes
  // only its own forces; the contact lists are weighed as the update found
  // them, and every block's new lists are written once all are weighed.
  constexpr int32_t block = 64;
  const int32_t blocks = (grains + block - 1) / block;
  if (grain_block_lists.size() < static_cast<size_t>(blocks))
    grain_block_lists.resize(static_cast<size_t>(blocks));
  double step_limit = 1e20;
#pragma omp parallel num_threads(team) if (team > 1) reduction(min : step_limit)
  {
#pragma omp for schedule(dynamic, 1)
    for (int32_t blk = 0; blk < blocks; ++blk) {
      std::vector<GrainPairForce>& own = grain_pairs_own;
      std::vector<GrainPairForce>& met = grain_pairs_met;
      GrainBlockLists& kept = grain_block_lists[static_cast<size_t>(blk)];
      kept.count.clear();
      kept.partner.clear();
      kept.triples.clear();
      kept.elastic = 0.0;
      const int32_t end = std::min(first + (blk + 1) * block, first + grains);
      for (int32_t p = first + blk * block; p < end; ++p) {
        if (a.active[p - 1] == 0 || !a.in_use(p)) {
          kept.count.push_back(-1);  // its list stays as it is
          continue;
        }
        own.clear();
        met.clear();
        double elastic = 0.0, stiffness = 0.0;
        const float* xp = a.x(p);
        const double w = (double{a.rad[p - 1]} + largest) * (1.0 + 1e-6);
        int32_t lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
          lo[c] = std::max(truncated_index((xp[c] - w - b.origin[c]) / b.size[c]), 1);
          hi[c] = std::min(truncated_index((xp[c] + w - b.origin[c]) / b.size[c]), b.count[c]);
        }
        // Every neighbour: the pairs this grain keeps (partner above it) in
        // the order of the search, those its lower-numbered partners keep.
        for (int32_t kx = lo[0]; kx <= hi[0]; ++kx)
          for (int32_t ky = lo[1]; ky <= hi[1]; ++ky)
            for (int32_t kz = lo[2]; kz <= hi[2]; ++kz) {
              const int64_t bucket =
                  kx + int64_t{ky - 1} * b.count[0] + int64_t{kz - 1} * b.count[0] * b.count[1];
              for (int32_t at = b.start[bucket - 1]; at < b.start[bucket]; ++at) {
                const int32_t q = b.list[at - 1];
                if (q == p) continue;
                // Far apart (with a margin far above the rounding of the
                // distance): no need to weigh the pair.
                const float* xq = a.x(q);
                const double dx = double{xq[0]} - xp[0], dy = double{xq[1]} - xp[1],
                             dz = double{xq[2]} - xp[2];
                const double reach = double{a.rad[p - 1]} + a.rad[q - 1];
                if (dx * dx + dy * dy + dz * dz > reach * reach * (1.0 + 1e-9) || !a.in_use(q))
                  continue;
                GrainPairForce pair;
                double k = 0.0, energy = 0.0;
                if (!grain_pair_force(a, std::min(p, q), std::max(p, q), previous_step, pair, k,
                                      energy))
                  continue;
                pair.partner = q;
                stiffness += k;
                if (q > p) {
                  own.push_back(pair);
                  elastic += energy;
                } else {
                  met.push_back(pair);
                }
              }
            }
        // The forces in the order one grain after the other would add them:
        // first those of the lower-numbered partners, in their order, then
        // the grain's own pairs, then the reflecting faces.
        std::sort(met.begin(), met.end(), [](const GrainPairForce& x, const GrainPairForce& y) {
          return x.partner < y.partner;
        });
        float* fp = a.f(p);
        float* ffp = a.fforce + 4 * int64_t{p - 1};
        float* dfp = a.dforce + 4 * int64_t{p - 1};
        for (const GrainPairForce& pair : met)
          for (int c = 0; c < 3; ++c) {
            fp[c] = static_cast<float>(fp[c] + pair.total[c]);
            ffp[c] = static_cast<float>(ffp[c] + pair.friction[c]);
            dfp[c] = static_cast<float>(dfp[c] + pair.damping[c]);
          }
        const size_t at = kept.partner.size();
        int32_t filled = 0;
        for (const GrainPairForce& pair : own) {
          for (int c = 0; c < 3; ++c) {
            fp[c] = static_cast<float>(fp[c] - pair.total[c]);
            ffp[c] = static_cast<float>(ffp[c] - pair.friction[c]);
            dfp[c] = static_cast<float>(dfp[c] - pair.damping[c]);
          }
          // With more contacts than slots the last slot takes each further one.
          if (slots < 1) continue;
          if (filled < slots) {
            filled += 1;
            kept.partner.push_back(0);
            kept.triples.resize(kept.triples.size() + 6);
          }
          const size_t slot = at + static_cast<size_t>(filled - 1);
          kept.partner[slot] = pair.partner;
          for (int c = 0; c < 3; ++c) {
            kept.triples[6 * slot + c] = pair.elongation[c];
            kept.triples[6 * slot + 3 + c] = pair.second[c];
          }
        }
        kept.count.push_back(filled);
        elastic += face_springs_of_grain(a, p, box, codes, fp, stiffness);
        kept.elastic += elastic;
        // The fastest vibration of the grain in its contacts bounds the step
        // (a grain without mass is not moved).
        if (stiffness > 0.0 && a.mass[p - 1] > 0.0f)
          step_limit = std::min(step_limit,
                                step_fraction * std::sqrt(double{a.mass[p - 1]} / stiffness));
      }
    }
    // Every list weighed: each grain's list becomes what its block kept. A
    // list is filled from its first slot, so its filled slots end at the
    // first empty one.
#pragma omp for schedule(static)
    for (int32_t blk = 0; blk < blocks; ++blk) {
      const GrainBlockLists& kept = grain_block_lists[static_cast<size_t>(blk)];
      size_t at = 0;
      for (int32_t g = 0; g < static_cast<int32_t>(kept.count.size()); ++g) {
        const int32_t filled = kept.count[static_cast<size_t>(g)];
        if (filled < 0) continue;
        const int32_t p = first + blk * block + g;
        int32_t* list = a.clist + int64_t{slots} * (p - 1);
        float* cdisp = a.cdisp + 3 * int64_t{slots} * (p - 1);
        float* mdisp = a.mdisp + 3 * int64_t{slots} * (p - 1);
        for (int32_t s = 0; s < slots && list[s] != 0; ++s) {
          list[s] = 0;
          for (int c = 0; c < 3; ++c) cdisp[3 * s + c] = 0.0f;
        }
        for (int32_t s = 0; s < filled; ++s, ++at) {
          list[s] = kept.partner[at];
          for (int c = 0; c < 3; ++c) {
            cdisp[3 * s + c] = kept.triples[6 * at + c];
            mdisp[3 * s + c] = kept.triples[6 * at + 3 + c];
          }
        }
      }
    }
  }
  for (int32_t blk = 0; blk < blocks; ++blk)
    result.elastic += grain_block_lists[static_cast<size_t>(blk)].elastic;
  result.step_limit = step_limit;
  return result;
}


void ignition_buckets(const ParticleBuckets& b, const float* x, double r, int32_t lo[3], int32_t hi[3]) {
  const double reach = 5.0 * r;
  for (int c = 0; c < 3; ++c) {
    lo[c] = std::max(truncated_index((x[c] - reach - b.origin[c]) / b.size[c]), 1);
    hi[c] = std::min(truncated_index((x[c] + reach - b.origin[c]) / b.size[c]), b.count[c]);
  }
}

int32_t ignition_temperature_reached(const ParticleArrays& a, const ParticleBuckets& b, int32_t k,
                                     const PairInFlight* pair) {
  if (b.buckets() == 0) return 0;
  // Particle q's position and velocity: the pair's from the pair.
  const auto state = [&](int32_t q, const float*& x, const float*& v) {
    x = a.x(q);
    v = a.v(q);
    if (pair == nullptr) return;
    for (int p = 0; p < 2; ++p)
      if (q == pair->id[p]) {
        x = pair->x[p];
        v = pair->v[p];
      }
  };
  const float* xk = nullptr;
  const float* vk = nullptr;
  state(k, xk, vk);
  const double reach = 5.0 * a.rad[k - 1];
  int32_t lo[3], hi[3];
  ignition_buckets(b, xk, a.rad[k - 1], lo, hi);
  double mass = 0.0, momentum[3] = {0, 0, 0}, spread = 0.0;
  for (int pass = 1; pass <= 2; ++pass) {
    for (int32_t kx = lo[0]; kx <= hi[0]; ++kx)
      for (int32_t ky = lo[1]; ky <= hi[1]; ++ky)
        for (int32_t kz = lo[2]; kz <= hi[2]; ++kz) {
          const int64_t bucket = kx + int64_t{ky - 1} * b.count[0] + int64_t{kz - 1} * b.count[0] * b.count[1];
          for (int32_t at = b.start[bucket - 1]; at < b.start[bucket]; ++at) {
            const int32_t q = b.list[at - 1];
            const float* xq = nullptr;
            const float* v = nullptr;
            state(q, xq, v);
            const double d[3] = {double{xq[0]} - xk[0], double{xq[1]} - xk[1], double{xq[2]} - xk[2]};
            if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < reach)) continue;
            const double m = a.mass[q - 1];
            if (pass == 1) {
              mass += m;
              for (int c = 0; c < 3; ++c) momentum[c] += m * v[c];
            } else {
              double s = 0.0;
              for (int c = 0; c < 3; ++c) {
                const double u = v[c] - momentum[c] / mass;
                s += u * u;
              }
              spread += m * s;
            }
          }
        }
    if (!(mass > 0.0)) return 0;
  }
  // The spread is in the run's velocity units squared: the temperature in
  // kelvin takes the metres per second of one unit (1 in SI: the same bits).
  return gas_temperature(spread / mass, metres_per_second_per_velocity_unit()) > a.cinit[5 * int64_t{k - 1}] ? 1
                                                                                                           : 0;
}

double reflect_at_domain_face(int32_t axis, int32_t code, double face, double x[3], double v[3], int32_t& leak,
                              double eps, double m) {
  if (code != 1) {
    leak = 1;
    return 0.0;
  }
  const double work = 0.5 * m * (1.0 - eps * eps) * v[axis] * v[axis];
  x[axis] = (1.0 + eps) * face - eps * x[axis];
  v[axis] = -eps * v[axis];
  return work;
}

double unreleased_energy(const ParticleArrays& a, int32_t p) {
  const float* e = a.edet + 5 * int64_t{p - 1};
  return e[3] + 0.5 * a.mass[p - 1] * (double{e[0]} * e[0] + double{e[1]} * e[1] + double{e[2]} * e[2]);
}

double unburned_energy(const ParticleArrays& a, int32_t p) {
  const double whole = unreleased_energy(a, p);
  if (p < a.first(2) || p > a.last(2)) return whole;
  return double{a.cinit[5 * int64_t{p - 1} + 2]} * whole;
}

// Runs body(p, sums) for the particles 1..n in fixed blocks of 4,096 on the
// team `choice` takes for the work and returns the blocks' sums added in block
// order: the same result for any number of threads.
template <size_t Sums, class Body>
std::array<double, Sums> particle_block_sums(TimedTeam& choice, int32_t n, int64_t ns_per_particle, Body&& body) {
  constexpr int32_t block = 4096;
  const int32_t blocks = (n + block - 1) / block;
  static std::vector<std::array<double, Sums>> partial;
  if (partial.size() < static_cast<size_t>(blocks)) partial.resize(static_cast<size_t>(blocks));
  const TimedTeamRun run(choice, n, ns_per_particle);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t k = 0; k < blocks; ++k) {
    std::array<double, Sums> s{};
    const int32_t last = std::min(n, (k + 1) * block);
    for (int32_t p = k * block + 1; p <= last; ++p) body(p, s);
    partial[static_cast<size_t>(k)] = s;
  }
  std::array<double, Sums> s{};
  for (int32_t k = 0; k < blocks; ++k)
    for (size_t j = 0; j < Sums; ++j) s[j] += partial[static_cast<size_t>(k)][j];
  return s;
}

void accelerate_particles(const ParticleArrays& a, double time_step, double mid_step, double previous_step,
                          ParticleTotals& t) {
  const int32_t soil_first = a.first(3), soil_last = a.last(3);
  enum { friction, damping, gravity, centre_soil, sums };
  const double* ag = particle_gravity_acceleration;
  const auto s = particle_block_sums<sums>(integration_team, a.total(), 20, [&](int32_t p, std::array<double, sums>& sum) {
    float* f = a.f(p);
    const bool dissipative = p >= soil_first;  // soil and SPH-type particles
    float* ff = a.fforce + 4 * int64_t{p - 1};
    float* df = a.dforce + 4 * int64_t{p - 1};
    if (!a.in_use(p)) {
      // A particle out of the step keeps no force for later.
      for (int c = 0; c < 3; ++c) f[c] = 0.0f;
      if (dissipative)
        for (int c = 0; c < 3; ++c) ff[c] = df[c] = 0.0f;
      return;
    }
    float* v = a.v(p);
    const bool soil = p >= soil_first && p <= soil_last;
    if (soil) {
      sum[damping] -= static_cast<float>(0.5 * previous_step * dot_single(df, v));
      sum[friction] -= static_cast<float>(0.5 * previous_step * dot_single(ff, v));
    }
    const double m = a.mass[p - 1];
    const bool weighed = dissipative && a.element[2 * int64_t{p - 1}] == 0;
    if (a.active[p - 1] != 0 && m > 0.0) {
      // Gravity's work over the velocity update (mid_step, half a step
      // at the first update), with the mean of the velocities before and
      // after it: the work matches the kinetic energy it adds, in the
      // update that adds it. A clamped particle ends the update back at
      // rest, so gravity does no work on it.
      if (weighed && a.clamp[p - 1] != 1)
        sum[gravity] += mid_step * (m * (ag[0] * v[0] + ag[1] * v[1] + ag[2] * v[2]) +
                                  0.5 * mid_step * (ag[0] * f[0] + ag[1] * f[1] + ag[2] * f[2]));
      for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] + mid_step * f[c] / m);
      // Half the work of the force over the velocity update, with the
      // velocity after it: the grain's kinetic energy less it is its
      // step-centred kinetic energy (see ParticleTotals::soil_centring).
      if (soil && a.clamp[p - 1] != 1)
        sum[centre_soil] += 0.5 * mid_step * (double{f[0]} * v[0] + double{f[1]} * v[1] + double{f[2]} * v[2]);
    }
    for (int c = 0; c < 3; ++c) f[c] = 0.0f;
    if (soil) {
      sum[damping] -= static_cast<float>(0.5 * time_step * dot_single(df, v));
      sum[friction] -= static_cast<float>(0.5 * time_step * dot_single(ff, v));
    }
    if (dissipative)
      for (int c = 0; c < 3; ++c) ff[c] = df[c] = 0.0f;
  });
  t.soil_friction += s[friction];
  t.soil_damping += s[damping];
  t.gravity_work += s[gravity];
  t.soil_centring = s[centre_soil];
}

void move_particles(const ParticleArrays& a, const double box[6], const int32_t codes[6], double time_step,
                    ParticleTotals& t) {
  const int32_t soil_first = a.first(3), soil_last = a.last(3), sph_first = a.first(4);
  const int32_t he_first = a.first(2), he_last = a.last(2), air_last = a.last(1);
  enum { k_air, k_he, k_soil, k_sph, e_air, e_he, chem, work, sums };
  const auto s = particle_block_sums<sums>(motion_team, a.total(), 20, [&](int32_t p, std::array<double, sums>& sum) {
    if (!a.in_use(p)) return;
    const double m = a.mass[p - 1];
    const bool soil = p >= soil_first && p <= soil_last;
    float* v = a.v(p);
    float* x = a.x(p);
    double xd[3], vd[3];
    for (int c = 0; c < 3; ++c) {
      x[c] = static_cast<float>(x[c] + time_step * v[c]);
      xd[c] = x[c];
      vd[c] = v[c];
    }
    const double eps = p >= sph_first ? 0.0 : 1.0;
    // An active grain less than its radius beyond a reflecting face is
    // held by the face's spring (soil_grain_springs), not mirrored.
    const double sprung = soil && a.active[p - 1] != 0 ? a.rad[p - 1] : 0.0;
    bool held_by_face[3] = {false, false, false};
    for (int c = 0; c < 3; ++c) {
      if (xd[c] < box[c]) {
        held_by_face[c] = codes[c] == 1 && box[c] - xd[c] <= sprung;
        if (!held_by_face[c]) sum[work] += reflect_at_domain_face(c, codes[c], box[c], xd, vd, a.leak[p - 1], eps, m);
      } else if (xd[c] > box[3 + c]) {
        held_by_face[c] = codes[3 + c] == 1 && xd[c] - box[3 + c] <= sprung;
        if (!held_by_face[c])
          sum[work] += reflect_at_domain_face(c, codes[3 + c], box[3 + c], xd, vd, a.leak[p - 1], eps, m);
      }
    }
    for (int c = 0; c < 3; ++c)
      if (!held_by_face[c]) xd[c] = std::min(std::max(xd[c], box[c]), box[3 + c]);
    const double kinetic = 0.5 * m * (vd[0] * vd[0] + vd[1] * vd[1] + vd[2] * vd[2]);
    // A particle that left in this update carries its energy into the
    // flux of the same update, not into the sums as well.
    if (a.leak[p - 1] == 1) {
    } else if (p <= air_last) {
      sum[k_air] += kinetic;
      sum[e_air] += a.eint[p - 1];
    } else if (p >= he_first && p <= he_last) {
      sum[k_he] += kinetic;
      sum[e_he] += a.eint[p - 1];
      sum[chem] += unreleased_energy(a, p);
    } else if (a.active[p - 1] == 1 && a.clamp[p - 1] != 1) {
      // A clamped particle ends the update back at rest.
      sum[soil ? k_soil : k_sph] += kinetic;
    }
    for (int c = 0; c < 3; ++c) {
      x[c] = static_cast<float>(xd[c]);
      v[c] = static_cast<float>(vd[c]);
    }
  });
  t.kinetic[1] = s[k_air];
  t.kinetic[2] = s[k_he];
  t.kinetic[3] = s[k_soil];
  t.kinetic[4] = s[k_sph];
  t.internal_air = s[e_air];
  t.internal_he = s[e_he];
  t.chemical = s[chem];
  t.contact_work += s[work];
}

void integrate_particles(const ParticleArrays& a, const double box[6], const int32_t codes[6], double time_step,
                         double mid_step, double previous_step, ParticleTotals& t) {
  accelerate_particles(a, time_step, mid_step, previous_step, t);
  move_particles(a, box, codes, time_step, t);
}

namespace {

// What activate_detonated_particles does to one high-explosive particle;
// true when it activated it.
bool activate_if_detonated(const ParticleArrays& a, int32_t i, double time) {
  float* burn = a.cinit + 5 * int64_t{i - 1};
  if (a.active[i - 1] != 0 || a.fdet[i - 1] != 0 || !(time >= a.tdet[i - 1]) || std::lround(burn[1]) != 0)
    return false;
  a.rad[i - 1] = burn[4];
  a.x(i)[3] = burn[4];
  float* e = a.edet + 5 * int64_t{i - 1};
  float* v = a.v(i);
  const double m = a.mass[i - 1];
  double before = 0.0, released = 0.0, after = 0.0;
  for (int c = 0; c < 3; ++c) {
    before += double{v[c]} * v[c];
    released += double{e[c]} * e[c];
    v[c] = static_cast<float>(v[c] + 0.5 * e[c]);
    after += double{v[c]} * v[c];
  }
  a.eint[i - 1] = static_cast<float>(a.eint[i - 1] + e[3] + 0.5 * m * (before + released) - 0.5 * m * after);
  for (int c = 0; c < 5; ++c) e[c] = 0.0f;
  burn[2] = 0.0f;
  a.active[i - 1] = 1;
  return true;
}

// The energy particle p carried out of the domain when it left in this
// update (0 otherwise); marks it counted.
double leaving_energy(const ParticleArrays& a, int32_t p) {
  if (a.element[2 * int64_t{p - 1}] != 0 || a.leak[p - 1] != 1 || a.eint[p - 1] == -1.0f) return 0.0;
  const float* v = a.v(p);
  double e = double{a.eint[p - 1]} +
             0.5 * a.mass[p - 1] * (double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  if (p >= a.first(2) && p <= a.last(2)) e += unburned_energy(a, p);
  a.eint[p - 1] = -1.0f;
  return e;
}

void cap_soil_speed(const ParticleArrays& a, int32_t p, double cap) {
  float* v = a.v(p);
  const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (speed > cap)
    for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] * (cap / speed));
}

void reset_clamped_particle(const ParticleArrays& a, int32_t p) {
  a.collide[p - 1] = 0;
  if (a.clamp[p - 1] != 1) return;
  for (int c = 0; c < 3; ++c) {
    a.x(p)[c] = a.ini_coord[3 * int64_t{p - 1} + c];
    a.v(p)[c] = 0.0f;
  }
}

}  // namespace

int32_t activate_detonated_particles(const ParticleArrays& a, double time) {
  // Each particle changes only its own values: a team for many charges.
  const int32_t first = a.first(2), count = a.count[2];
  int32_t activated = 0;
  const int32_t team = team_size(count, 5);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static) reduction(max : activated)
  for (int32_t i = first; i < first + count; ++i)
    if (activate_if_detonated(a, i, time)) activated = 1;
  return activated;
}

double book_leaving_energy(const ParticleArrays& a) {
  return particle_block_sums<1>(leaving_team, a.total(), 5, [&](int32_t p, std::array<double, 1>& sum) {
    sum[0] += leaving_energy(a, p);
  })[0];
}

void cap_soil_speeds(const ParticleArrays& a, double cap) {
  if (!(cap > 0.0)) return;
  const int32_t first = a.first(3), count = a.count[3];
  const int32_t team = team_size(count, 5);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = first; p < first + count; ++p) cap_soil_speed(a, p, cap);
}

void reset_clamped_particles(const ParticleArrays& a) {
  const int32_t n = a.total();
  const int32_t team = team_size(n, 3);
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t p = 1; p <= n; ++p) reset_clamped_particle(a, p);
}

ParticleSettling settle_particles(const ParticleArrays& a, double cap, bool unreleased) {
  // One pass for what follows the integration, each particle in the order
  // of the separate phases: its leaving energy, the soil cap, the reset of
  // a clamped particle, then what it holds. Sums per fixed block of
  // particles, the blocks in order: the same on any number of threads.
  enum { flux, chemical, momentum, sums = momentum + 12 };
  const int32_t soil_first = a.first(3), soil_last = a.last(3);
  const bool capped = cap > 0.0;
  const auto s = particle_block_sums<sums>(settling_team, a.total(), 10, [&](int32_t p, std::array<double, sums>& sum) {
    sum[flux] += leaving_energy(a, p);
    if (capped && p >= soil_first && p <= soil_last) cap_soil_speed(a, p, cap);
    reset_clamped_particle(a, p);
    if (unreleased && a.element[2 * int64_t{p - 1}] != 0) sum[chemical] += unburned_energy(a, p);
    const int32_t kind = p <= a.last(1) ? 1 : p <= a.last(2) ? 2 : p <= soil_last ? 3 : 4;
    const float* v = a.v(p);
    for (int c = 0; c < 3; ++c) sum[momentum + 3 * (kind - 1) + c] += static_cast<double>(a.mass[p - 1] * v[c]);
  });
  ParticleSettling settled;
  settled.flux = s[flux];
  settled.chemical = s[chemical];
  for (int32_t kind = 1; kind <= 4; ++kind)
    for (int c = 0; c < 3; ++c) settled.momentum[kind][c] = s[momentum + 3 * (kind - 1) + c];
  return settled;
}

void check_trigger_curves(const ParticleArrays& a, const std::function<double(int32_t)>& value,
                          const std::function<void(int32_t)>& fire) {
  const int32_t first = a.first(2), last = a.last(2);
  for (int32_t i = first; i <= last; ++i) {
    const int32_t k = a.fdet[i - 1];
    if (k < 1) continue;
    if (value(k) > 0.0) {
      fire(k);
    } else {
      // The curve's other particles wait for the next update.
      for (int32_t j = i + 1; j <= last; ++j)
        if (a.fdet[j - 1] == k) a.fdet[j - 1] = -k;
    }
  }
  for (int32_t i = first; i <= last; ++i) a.fdet[i - 1] = std::abs(a.fdet[i - 1]);
}
