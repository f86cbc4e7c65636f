#include "particles/particle_binning.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "contact/node_bucket_grid.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "particles/contact_face_buckets.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "particles/particle_support.h"
#include "particles/particle_nodal_loads.h"
#include "platform/thread_teams.h"
#include "state/energy_terms.h"
#include "state/mesh_counts.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

namespace {

constexpr int32_t near_slots = particle_near_face_slots;
constexpr int32_t part_words = 20;
constexpr int32_t blast_words = 10;
constexpr int32_t neighbour_limit = 200;

// The per-thread work of the particle loop, kept from pass to pass so that
// the loop allocates nothing once the buffers have grown.
struct ThreadWork {
  std::vector<int32_t> markers;  // face marker per position of the face list
  std::vector<GasImpact> impacts;
};
std::vector<ThreadWork> thread_work;
std::vector<GasImpact> all_impacts;
// The gas impacts' own face impulses of a pass, where soil or SPH-type
// particles load the faces as well (6 per face).
std::vector<double> gas_face_share;

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Everything the particle loop shares, fixed before it.
struct PassFrame {
  int32_t n_air = 0, n_gas = 0, n_all = 0;
  bool first = false;  // no binning pass ran before this one
  double dt = 0.0, speed_nodes = 0.0;
  double reach = 0.0, approach = 0.0;
  // Face bucket grid.
  double fbox[6] = {};
  double fcell[3] = {1, 1, 1};
  int32_t fcount[3] = {0, 0, 0};
  // Particle cell grid (box widened by e).
  double cbox[3] = {};
  double ccell[3] = {1, 1, 1};
  int32_t ccount[3] = {0, 0, 0};
  double widen = 0.0;
  double neighbour_range = 0.0;  // D, the largest cell edge
};

// Speed limit of one particle: v scaled to sqrt(limit), the kinetic energy
// above it kept as internal energy. Returns |v|^2 after it.
double limit_speed(const ParticleArrays& a, int32_t p, double limit) {
  float* v = a.v(p);
  const double s2 = double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
  if (s2 <= limit) return s2;
  const double f = std::sqrt(limit / s2);
  for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(v[c] * f);
  a.eint[p - 1] = static_cast<float>(a.eint[p - 1] + 0.5 * a.mass[p - 1] * (s2 - limit));
  return limit;
}

// An index from a real, truncated toward zero; far outside any grid (or
// not a number) it stays at +-1e9 rather than overflow the integer.
int64_t index_of(double q) {
  if (!(q > -1e9)) return -1000000000;
  return static_cast<int64_t>(std::min(q, 1e9));
}

// Cell index (0-based) of coordinate x on axis c, truncated toward zero.
int64_t cell_index(const PassFrame& fr, int c, double x) {
  return index_of((x - fr.cbox[c] + fr.widen) / fr.ccell[c]);
}

// Cell (0-based) of each gas particle, -1 outside the grid or not in use;
// kept from pass to pass.
std::vector<int64_t> particle_cells;

// The timed choice of each loop of the pass between the calling thread and
// the team (platform/thread_teams.h).
TimedTeam cell_grid_team, copy_team_choice, particle_loop_team, close_team_choice;

// Counting sort of the gas particles into the cell grid; each cell lists
// its particles in descending order. The cells of the particles are found
// on all cores, the sort runs in particle order.
void build_cell_grid(const GasBinningView& b, const PassFrame& fr) {
  const ParticleArrays& a = b.particles;
  const int64_t cells = int64_t{fr.ccount[0]} * fr.ccount[1] * fr.ccount[2];
  int32_t* start = b.cell_start;
  std::fill(start, start + cells + 1, 0);
  if (particle_cells.size() < static_cast<size_t>(fr.n_gas)) particle_cells.resize(static_cast<size_t>(fr.n_gas));
  int64_t* cell = particle_cells.data();
  // The cell of every gas particle (1-based, 0 outside the grid), then the
  // counting sort on the same team: every cell lists its particles in
  // descending order; cell c (0-based) holds positions start[c] to
  // start[c + 1] - 1.
  const TimedTeamRun run(cell_grid_team, fr.n_gas, 10);
  const int32_t team = run.team;
  reserve_counting_sort(team, fr.n_gas);
#pragma omp parallel num_threads(team) if (team > 1)
  {
#pragma omp for schedule(static)
    for (int32_t p = 1; p <= fr.n_gas; ++p) {
      int64_t& c = cell[p - 1];
      c = 0;
      if (!a.in_use(p)) continue;
      const float* x = a.x(p);
      int64_t idx[3];
      bool inside = true;
      for (int k = 0; k < 3; ++k) {
        idx[k] = cell_index(fr, k, x[k]);
        inside = inside && x[k] - fr.cbox[k] + fr.widen >= 0.0 && idx[k] < fr.ccount[k];
      }
      if (inside) c = idx[0] + fr.ccount[0] * (idx[1] + int64_t{fr.ccount[1]} * idx[2]) + 1;
    }
    team_counting_sort(cell, fr.n_gas, 1, cells, start, b.cell_list);
  }
}

// Mean velocity of the gas behind a particle at x (on the side the normal
// points to, within D), its own velocity v counted first; at most 200
// neighbours, in a radius that shrinks with the crowding of its own cell.
void neighbour_velocity(const GasBinningView& b, const PassFrame& fr, int32_t p, const double x[3],
                        const double v[3], const double n[3], double u[3]) {
  const ParticleArrays& a = b.particles;
  const int32_t* start = b.cell_start;
  double radius = 0.5 * fr.neighbour_range;
  int64_t own[3];
  for (int c = 0; c < 3; ++c) own[c] = std::clamp<int64_t>(cell_index(fr, c, x[c]), 0, fr.ccount[c] - 1);
  const int64_t own_cell = own[0] + fr.ccount[0] * (own[1] + int64_t{fr.ccount[1]} * own[2]);
  const int64_t crowd = int64_t{start[own_cell + 1]} - start[own_cell];
  if (crowd - 1 > neighbour_limit - 1)
    radius *= std::cbrt(static_cast<double>(neighbour_limit) / static_cast<double>(crowd));
  int64_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) {
    lo[c] = std::clamp<int64_t>(cell_index(fr, c, x[c] - radius) + 1, 1, fr.ccount[c]);
    hi[c] = std::clamp<int64_t>(cell_index(fr, c, x[c] + radius) + 1, 1, fr.ccount[c]);
  }
  double sum[3] = {v[0], v[1], v[2]};
  int32_t count = 1;
  const double range2 = fr.neighbour_range * fr.neighbour_range;
  for (int64_t i = lo[0]; i <= hi[0] && count <= neighbour_limit; ++i)
    for (int64_t j = lo[1]; j <= hi[1] && count <= neighbour_limit; ++j)
      for (int64_t k = lo[2]; k <= hi[2] && count <= neighbour_limit; ++k) {
        const int64_t c = (i - 1) + fr.ccount[0] * ((j - 1) + int64_t{fr.ccount[1]} * (k - 1));
        for (int32_t at = start[c]; at < start[c + 1] && count <= neighbour_limit; ++at) {
          const int32_t q = b.cell_list[at - 1];
          if (q == p) continue;
          const float* xq = a.x(q);
          const double d[3] = {xq[0] - x[0], xq[1] - x[1], xq[2] - x[2]};
          if (dot3(d, d) > range2 || dot3(d, n) <= 0.0) continue;
          const float* vq = a.v(q);
          for (int e = 0; e < 3; ++e) sum[e] += vq[e];
          ++count;
        }
      }
  for (int e = 0; e < 3; ++e) u[e] = sum[e] / count;
}

// The particle's state during its turn.
struct Turn {
  double x[3] = {}, v[3] = {};
  double m = 0.0;
  float eint = 0.0f;
};

// Applies the contact as an impact: pushes the particle onto the face,
// reflects its normal velocity, keeps the lost kinetic energy (relative to
// the face) as internal energy, and records the impulse.
void apply_impact(const GasBinningView& b, const PassFrame& fr, int32_t p, const ParticleFaceContact& k,
                  int32_t order, Turn& s, std::vector<GasImpact>& impacts) {
  const double* n = k.normal;
  double u[3] = {0.0, 0.0, 0.0};
  if (!(double{b.particles.tdet[p - 1]} > b.sim_time)) neighbour_velocity(b, fr, p, s.x, s.v, n, u);
  const double w = k.normal_velocity;
  // A particle that crossed the face but moves away from it again is only
  // put back onto the face: no velocity change, no impulse.
  const double t = w < 0.0 ? gas_impact_coefficient(w, dot3(u, n)) : 0.0;
  // Heat of the impact in the face's frame: 2 m t (w - t) >= 0 for w <= t
  // <= w / 2 (0 when elastic). The face takes the work J (v_face . n). The
  // internal energy only grows, so it is not floored: a particle that
  // arrives with a negative value keeps what it has.
  const double heat = 2.0 * s.m * t * (w - t);
  s.eint = static_cast<float>(s.eint + heat);
  const double kinetic0 = 0.5 * s.m * dot3(s.v, s.v);
  for (int c = 0; c < 3; ++c) {
    s.x[c] -= k.penetration * n[c];
    s.v[c] -= 2.0 * t * n[c];
  }
  if (t == 0.0) return;
  GasImpact r;
  r.particle = p;
  r.order = order;
  r.face = k.face;
  r.part = k.part;
  r.kind = p <= fr.n_air ? 1 : 2;
  r.impulse = 2.0 * s.m * t;
  r.energy = heat + 0.5 * s.m * dot3(s.v, s.v) - kinetic0;
  for (int c = 0; c < 3; ++c) r.normal[c] = n[c];
  impacts.push_back(r);
}

// One gas particle's turn of the particle loop.
void particle_turn(const GasBinningView& b, const PassFrame& fr, int32_t p, int32_t* markers,
                   std::vector<GasImpact>& impacts) {
  const ParticleArrays& a = b.particles;
  // The near-face list is copied aside and cleared. It fills from its
  // first entry, so a list whose first entry is 0 is empty (most particles:
  // those that did not search last time) and stays as it is.
  int32_t* list = b.near_faces + int64_t{near_slots} * (p - 1);
  int32_t previous[near_slots];
  if (list[0] != 0) {
    std::copy(list, list + near_slots, previous);
    std::fill(list, list + near_slots, 0);
  } else {
    std::fill(previous, previous + near_slots, 0);
  }
  Turn s;
  const float* xs = a.x(p);
  float* old = b.old_coord + 3 * int64_t{p - 1};
  double moved2 = 0.0;
  double before[3];
  for (int c = 0; c < 3; ++c) {
    s.x[c] = xs[c];
    before[c] = old[c];
    const double d = s.x[c] - old[c];
    moved2 += d * d;
    old[c] = xs[c];
  }
  const double travel = fr.dt * fr.speed_nodes + 1.2 * std::sqrt(moved2);
  float& budget = b.search[p - 1];
  if (fr.approach < budget) {
    budget = static_cast<float>(budget - travel);
    return;
  }
  ParticleNearFaces near;
  near.list = list;
  near.previous = previous;
  near.history = !fr.first;
  near.previous_position = before;
  const float* vs = a.v(p);
  for (int c = 0; c < 3; ++c) s.v[c] = vs[c];
  s.m = a.mass[p - 1];
  s.eint = a.eint[p - 1];
  double gap = -1e30;
  for (int c = 0; c < 3; ++c) gap = std::max({gap, fr.fbox[c] - s.x[c], s.x[c] - fr.fbox[c + 3]});
  gap = std::max(0.0, gap - fr.approach);
  if (gap > 0.0) {
    budget = static_cast<float>(gap - travel);
    return;
  }
  // The buckets the particle sweeps in a step; unclamped indices give the
  // distances to the faces of the swept block.
  int64_t lo[3], hi[3], first[3], last[3];
  double block = 1e30;
  for (int c = 0; c < 3; ++c) {
    const double rel = s.x[c] - fr.fbox[c];
    lo[c] = index_of(std::floor((rel + std::min(0.0, s.v[c]) * fr.dt) / fr.fcell[c]));
    hi[c] = index_of(std::floor((rel + std::max(0.0, s.v[c]) * fr.dt) / fr.fcell[c])) + 1;
    first[c] = std::max<int64_t>(1, std::min<int64_t>(fr.fcount[c], lo[c] + 1));
    last[c] = std::max<int64_t>(1, std::min<int64_t>(fr.fcount[c], hi[c]));
    block = std::min({block, rel - lo[c] * fr.fcell[c], -rel + hi[c] * fr.fcell[c]});
  }
  double clearance = 1e10, deepest = 0.0;
  ParticleFaceTest test;
  ParticleFaceContact contact;
  for (int64_t i = first[0]; i <= last[0]; ++i)
    for (int64_t j = first[1]; j <= last[1]; ++j)
      for (int64_t k = first[2]; k <= last[2]; ++k) {
        const int64_t m = i + fr.fcount[0] * ((j - 1) + int64_t{fr.fcount[1]} * (k - 1));
        for (int32_t at = b.bucket_start[m - 1]; at < b.bucket_start[m]; ++at) {
          const int32_t q = b.bucket_list[at - 1];
          int32_t& mark = markers[q - b.first_face];
          if (mark == p) continue;
          mark = p;
          const int32_t f = b.face_list[q - 1];
          const double* cf = b.face_center + 3 * int64_t{f - 1};
          const double* nf = b.model.face_norm + 3 * int64_t{f - 1};
          const double rel[3] = {s.x[0] - cf[0], s.x[1] - cf[1], s.x[2] - cf[2]};
          const double d = std::fabs(dot3(rel, nf));
          const double padding = b.face_padding[f - 1];
          if (fr.reach - d + padding > 0.0) {
            particle_face_candidate(b.model, f, s.x, s.v, fr.reach, travel, near, deepest, clearance, test, contact);
            // The distance a projection along the node normals measures can
            // exceed the true one many times where they fan out (the side of
            // a plate one element thick), or the projection fails there; the
            // particle would then skip the search in the step it crosses the
            // face. The face's plane and edges bound it from below.
            clearance = std::min(clearance, particle_face_distance_bound(b.model, f, d, padding, s.x));
          } else {
            clearance = std::min(clearance, d - padding);
          }
        }
      }
  bool second = false;
  if (contact.found == 1) {
    apply_impact(b, fr, p, contact, 0, s, impacts);
    budget = 0.0f;
    // A second face on or behind which the particle now lies, unless its
    // normal is nearly that of the first.
    const ParticleFaceContact first_contact = contact;
    int32_t behind[near_slots];
    int32_t count = 0;
    for (int32_t e = 0; e < near.count; ++e)
      if (list[e] < 0 && -list[e] != first_contact.face) behind[count++] = -list[e];
    contact.found = 0;
    deepest = 0.0;
    const double depth = std::fabs(first_contact.penetration);
    near.crossed_only = true;
    for (int32_t e = 0; e < count; ++e)
      particle_face_candidate(b.model, behind[e], s.x, s.v, fr.reach, depth, near, deepest, clearance, test,
                              contact);
    if (contact.found == 1 && dot3(contact.normal, first_contact.normal) <= 0.9) {
      apply_impact(b, fr, p, contact, 1, s, impacts);
      second = true;
    }
    // The particle goes on from where the impacts left it.
    float* xb = a.x(fr.n_all + p);
    float* vb = a.v(fr.n_all + p);
    for (int c = 0; c < 3; ++c) {
      xb[c] = static_cast<float>(s.x[c]);
      vb[c] = static_cast<float>(s.v[c]);
      old[c] = xb[c];
    }
    a.eint[p - 1] = s.eint;
  }
  if (!second) budget = static_cast<float>(std::min(clearance, block) - travel);
}

}  // namespace

double gas_impact_coefficient(double w, double un) { return std::min(0.5 * w, w - 0.5 * std::min(0.0, un)); }

GasBinningResult gas_binning_pass(const GasBinningView& b) {
  const ParticleArrays& a = b.particles;
  int32_t* id = b.idata;
  const float* rd = b.rdata;
  GasBinningResult result;
  if (b.sim_time > rd[domain_rword::end_time]) return result;
  const double limit = rd[domain_rword::speed_limit] == 0.0f ? 1e20 : double{rd[domain_rword::speed_limit]};
  PassFrame fr;
  fr.n_air = a.count[1];
  fr.n_gas = a.count[1] + a.count[2];
  fr.n_all = a.total();
  if (b.on_gpu && b.face_count == 0) {
    for (int32_t p = 1; p <= fr.n_gas; ++p)
      if (a.in_use(p)) limit_speed(a, p, limit);
    return result;
  }
  // Speed limit, the largest gas speed (a maximum: the same on any team),
  // and the update buffer; every particle on its own.
  double speed2 = 0.0;
  {
    const TimedTeamRun run(copy_team_choice, fr.n_gas, 10);
    const int32_t copy_team = run.team;
#pragma omp parallel for num_threads(copy_team) if (copy_team > 1) schedule(static) reduction(max : speed2)
    for (int32_t p = 1; p <= fr.n_gas; ++p) {
      if (a.in_use(p)) speed2 = std::max(speed2, limit_speed(a, p, limit));
      const float* x = a.x(p);
      const float* v = a.v(p);
      float* xb = a.x(fr.n_all + p);
      float* vb = a.v(fr.n_all + p);
      for (int c = 0; c < 3; ++c) {
        xb[c] = x[c];
        vb[c] = v[c];
      }
    }
  }
  // Particle cell grid.
  double largest = 0.0;
  for (int c = 0; c < 3; ++c)
    largest = std::max(largest, double{rd[domain_rword::cell_hi + c]} - rd[domain_rword::cell_lo + c]);
  fr.widen = 0.001 * largest;
  for (int c = 0; c < 3; ++c) {
    fr.ccount[c] = std::max(1, id[domain_iword::cells + c]);
    fr.cbox[c] = rd[domain_rword::cell_lo + c];
    fr.ccell[c] =
        (double{rd[domain_rword::cell_hi + c]} - rd[domain_rword::cell_lo + c] + 2.0 * fr.widen) / fr.ccount[c];
    if (!(fr.ccell[c] > 0.0)) fr.ccell[c] = 1.0;
  }
  fr.neighbour_range = std::max({fr.ccell[0], fr.ccell[1], fr.ccell[2]});
  // Nothing to contact: the particles only keep their positions (and the
  // cell grid, which only the impacts' neighbour average reads, is not
  // needed).
  int64_t buckets = 1;
  for (int c = 0; c < 3; ++c) {
    fr.fcount[c] = id[domain_iword::face_buckets + c];
    buckets *= fr.fcount[c];
  }
  if (b.face_count > 0 && buckets > 0) {
    build_cell_grid(b, fr);
    double node_speed2 = 0.0;
    for (int32_t k = 0; k < b.node_count; ++k) {
      const int32_t node = b.node_list[b.first_node + k - 1];
      if (b.node_ext[node - 1] != 1 || b.node_free[node - 1] != 0) continue;
      const double* v = b.model.node_velo + 3 * int64_t{node - 1};
      node_speed2 = std::max(node_speed2, dot3(v, v));
    }
    // The step before the one the particles just made; the first pass
    // has none (the run's placeholder is 1e-20, which would leave the
    // particles no reach at all, and those that crossed a face in the
    // first step would pass through it): it takes the step just made.
    fr.first = id[domain_iword::binning_passes] == 0;
    fr.dt = fr.first ? b.time_step : b.previous_time_step;
    fr.speed_nodes = std::sqrt(node_speed2);
    const double speeds = std::sqrt(speed2) + fr.speed_nodes;
    fr.reach = 1.1 * speeds * fr.dt;
    fr.approach = speeds * fr.dt;
    for (int c = 0; c < 6; ++c) fr.fbox[c] = rd[domain_rword::bucket_box + c];
    for (int c = 0; c < 3; ++c) fr.fcell[c] = (fr.fbox[c + 3] - fr.fbox[c]) / fr.fcount[c];
    // The particle loop, on all cores: every particle writes only its own
    // entries; face markers and impacts are kept per thread.
    const TimedTeamRun run(particle_loop_team, fr.n_gas, 60);
    const int32_t team = run.team;
    if (thread_work.size() < static_cast<size_t>(team)) thread_work.resize(static_cast<size_t>(team));
    for (int32_t t = 0; t < team; ++t) {
      ThreadWork& w = thread_work[static_cast<size_t>(t)];
      w.markers.assign(static_cast<size_t>(b.face_count), 0);
      w.impacts.clear();
    }
#pragma omp parallel num_threads(team) if (team > 1)
    {
      ThreadWork& w = thread_work[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 512)
      for (int32_t p = 1; p <= fr.n_gas; ++p) {
        if (!a.in_use(p)) continue;
        particle_turn(b, fr, p, w.markers.data(), w.impacts);
      }
    }
    // Book the impacts in particle order.
    all_impacts.clear();
    for (int32_t t = 0; t < team; ++t) {
      const auto& list = thread_work[static_cast<size_t>(t)].impacts;
      all_impacts.insert(all_impacts.end(), list.begin(), list.end());
    }
    std::sort(all_impacts.begin(), all_impacts.end(), [](const GasImpact& l, const GasImpact& r) {
      return l.particle != r.particle ? l.particle < r.particle : l.order < r.order;
    });
    for (const GasImpact& r : all_impacts) {
      double* face = b.face_imp + 6 * int64_t{r.face - 1};
      double* part = b.part_sums + part_words * int64_t{r.part - 1};
      const int32_t base = r.kind == 1 ? 0 : 3;
      for (int c = 0; c < 3; ++c) {
        face[2 * c] += r.impulse * r.normal[c];
        part[base + c] += r.impulse * r.normal[c];
      }
      if (b.gas_face_imp != nullptr)
        for (int c = 0; c < 3; ++c) b.gas_face_imp[6 * int64_t{r.face - 1} + 2 * c] += r.impulse * r.normal[c];
      part[12] += 1.0;
      result.energy += r.energy;
      if (b.blast_iface != nullptr && b.blast_iface[r.face - 1] == 1)
        b.blast_rface[blast_words * int64_t{r.face - 1} + 1] -= r.impulse;
    }
    result.impacts = static_cast<int64_t>(all_impacts.size());
  }
  // Closing: the update buffer back, every particle's previous position.
  {
    const TimedTeamRun run(close_team_choice, fr.n_all, 10);
    const int32_t close_team = run.team;
#pragma omp parallel for num_threads(close_team) if (close_team > 1) schedule(static)
    for (int32_t p = 1; p <= fr.n_all; ++p) {
      float* x = a.x(p);
      if (p <= fr.n_gas) {
        float* v = a.v(p);
        const float* xb = a.x(fr.n_all + p);
        const float* vb = a.v(fr.n_all + p);
        for (int c = 0; c < 3; ++c) {
          x[c] = xb[c];
          v[c] = vb[c];
        }
      }
      for (int c = 0; c < 3; ++c) b.old_coord[3 * int64_t{p - 1} + c] = x[c];
    }
  }
  id[domain_iword::binning_passes] += 1;
  return result;
}

namespace {

// Half the work of the forces released in the last step: the time step
// times the force times half the nodes' velocity. The forces act over the
// step from the velocity before it to the one after (the step-centred
// kinetic energy of energy.out changes by F dt (v_before + v_after) / 2):
// one half is taken at the release, the other at the next pass.
double half_released_work(double step) {
  if (gas_released_force.size() != 3 * static_cast<size_t>(n_nodes)) return 0.0;
  const double* v = ra + ip_node_velo;
  double work = 0.0;
  for (size_t k = 0; k < gas_released_force.size(); ++k) work += gas_released_force[k] * v[k];
  return 0.5 * step * work;
}

}  // namespace

void particle_binning_step() {
  GasBinningView b;
  b.particles = particle_segments();
  b.old_coord = sa + ip_pdomain_old_coord;
  b.search = sa + ip_pdomain_tsearch;
  b.near_faces = ia + ip_pdomain_nearface;
  b.cell_start = ia + ip_pdomain_ptr_cell;
  b.cell_list = ia + ip_pdomain_cell;
  b.idata = ia + ip_pdomain_idata - 1;
  b.rdata = sa + ip_pdomain_rdata - 1;
  b.face_list = ia + ip_pdomain_face;
  b.first_face = ia[ip_pdomain_ptr_face];
  b.face_count = ia[ip_pdomain_ptr_face + 1] - ia[ip_pdomain_ptr_face];
  b.node_list = ia + ip_pdomain_node;
  b.first_node = ia[ip_pdomain_ptr_node];
  b.node_count = ia[ip_pdomain_ptr_node + 1] - ia[ip_pdomain_ptr_node];
  b.bucket_start = ia + ip_pdomain_ptr_fbuk;
  b.bucket_list = ia + ip_pdomain_fbuk;
  fill_particle_face_model(b.model);
  b.face_center = ra + ip_face_center;
  b.face_padding = ra + ip_face_padding;
  b.node_ext = ia + ip_node_ext;
  b.node_free = ia + ip_node_free;
  b.face_imp = ra + ip_pdomain_face_imp;
  b.part_sums = ra + ip_pdomain_ascii;
  if (blast_export_active == 1) {
    b.blast_iface = ia + ip_blastexp_iface;
    b.blast_rface = ra + ip_blastexp_rface;
  }
  b.sim_time = sim_time;
  b.previous_time_step = previous_time_step;
  b.time_step = time_step;
  b.on_gpu = particles_on_gpu == 1;
  // The exchange with the structure in the last step: the energy the gas
  // gave against the work the nodes took; the difference (the error of the
  // discrete exchange) is contact work, so the balance holds.
  if (!gas_released_force.empty()) {
    energy_terms.particle_contact_damping_energy += gas_exchange_energy - half_released_work(previous_time_step);
    gas_exchange_energy = 0.0;
    gas_released_force.clear();
  }
  if (sim_time > b.rdata[domain_rword::end_time]) return;
  // Soil or SPH-type particles in the domain: their contact books its own
  // work on the faces, so the gas impacts' face impulses are kept apart too.
  const int32_t gas = b.idata[domain_iword::air_count] + b.idata[domain_iword::he_count];
  const bool mixed = gas > 0 && b.idata[domain_iword::soil_count] + b.idata[domain_iword::sph_count] != 0 &&
                     b.face_count > 0;
  if (mixed) {
    gas_face_share.assign(6 * static_cast<size_t>(n_faces), 0.0);
    b.gas_face_imp = gas_face_share.data();
  }
  const GasBinningResult r = gas_binning_pass(b);
  gas_impact_count += r.impacts;
  // The gas's side of the exchange leaves its totals in this step.
  energy_terms.particle_internal_energy += r.energy;
  // The gas impulse reaches the structure whichever side stepped the
  // particles.
  if (b.face_count == 0) return;
  if (gas == 0) {
    particle_nodal_loads();
    return;
  }
  // The structure's side of the gas's exchange: the work of the forces the
  // gas impacts release, all of them where gas alone loads the faces, else
  // the gas's own share (the soil and SPH-type contact books the work of
  // its share itself).
  gas_released_force.assign(3 * static_cast<size_t>(n_nodes), 0.0);
  if (!mixed) {
    particle_nodal_loads(gas_released_force.data());
  } else {
    particle_nodal_loads();
    if (gas_stored_impulse.size() != 3 * static_cast<size_t>(n_nodes))
      gas_stored_impulse.assign(3 * static_cast<size_t>(n_nodes), 0.0F);
    particle_nodal_share(gas_face_share.data(), gas_stored_impulse.data(), gas_released_force.data());
  }
  gas_exchange_energy = -r.energy - half_released_work(time_step);
}

void create_binning_segments(int64_t particles, int64_t cells) {
  if (db_segment_room("ip_pdomain_tsearch", db_kind_s) < particles)
    create_segment("ip_pdomain_tsearch", "s", particles);
  create_segment("ip_pdomain_nearface", "i", int64_t{near_slots} * particles);
  create_segment("ip_pdomain_ptr_cell", "i", cells + 1);
  create_segment("ip_pdomain_cell", "i", particles);
}
