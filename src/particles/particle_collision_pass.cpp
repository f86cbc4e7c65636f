// Gas particle collisions: each searching particle, in ascending order,
// finds the first partner above it that it meets within the step, and the
// pair collides in the frame of the flow.
//
// The result depends on that order: a searcher sees the positions and
// velocities that earlier searchers gave their partners. Two things make
// the pass fast without changing a bit of its result:
// - The candidates' positions, velocities, radii and numbers are copied in
//   the order of the bucket lists when the pass starts, so that a search
//   reads each bucket's candidates from consecutive memory; a collision
//   updates the particle arrays and the copy alike.
// - On a team, where the timings of earlier passes find it faster
//   (GasSpeculationChooser), the pass runs in rounds over windows of the
//   searchers (collisions_in_rounds): the searches of a window on all
//   cores, on the state the windows before left, then their checks and
//   collisions in ascending order on one thread, an answer that a
//   collision of the window made stale searched again on the state then;
//   or in windows worked to a fixed point (collisions_to_fixed_point),
//   where the repeat searches run on all cores as well.
// Every way finds, for every searcher, what the one-by-one pass finds.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "particles/particle_collision_pass.h"
#include "particles/particle_step.h"
#include "platform/thread_teams.h"

using particle_grid::clamped_index;
using particle_grid::truncated_index;

namespace {

// A candidate partner as the search reads it.
struct alignas(32) CollisionCandidate {
  float x[3];
  float r;
  float v[3];
  int32_t id;
};

// The buckets the search of a particle walks: those its reach and its
// speed relative to the extremes span.
struct BucketWalk {
  int32_t lo[3], hi[3];
};

// What an earlier search of a particle found: the contact time and the
// partner (0: none) with its bucket.
struct KnownAnswer {
  double contact;
  int32_t partner;
  int32_t partner_bucket;
};

// A bucket's candidates changed in a round: the round, and the first place
// changed. A search tests a run of a bucket's list from its start (the
// candidates above the searcher, up to its partner), so it tested a
// changed candidate exactly when it tested the first one changed.
struct BucketChange {
  int64_t round = 0;
  int32_t first = 0;
};

// Scratch of the pass, kept between updates (it grows, never shrinks).
struct CollisionScratch {
  std::vector<CollisionCandidate> candidates;  // in bucket-list order
  std::vector<int32_t> position;               // particle p at p - 1: its place in candidates
  std::vector<int32_t> bucket;                 // particle p at p - 1: its bucket, 0 unsorted
};
CollisionScratch scratch;
GasSpeculationChooser speculation_chooser;

template <class T>
void grow(std::vector<T>& v, int64_t n) {
  if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n));
}

struct CollisionSearch {
  const ParticleBuckets* b = nullptr;
  const CollisionCandidate* candidates = nullptr;
  double ahigh[3] = {}, alow[3] = {};
  double half_radius = 0.0;
  double dt = 0.0;
  int32_t he_first = 0, he_last = 0, soil_first = 0, soil_last = 0;
};

BucketWalk walk_of(const CollisionSearch& s, const float* xi, const float* vi, double ri) {
  const ParticleBuckets& b = *s.b;
  const double reach = ri + s.half_radius;
  BucketWalk w;
  for (int c = 0; c < 3; ++c) {
    w.lo[c] = std::max(
        truncated_index((xi[c] - reach - b.origin[c] + (vi[c] - s.ahigh[c]) * s.dt) / b.size[c]), 1);
    w.hi[c] = std::min(
        truncated_index((xi[c] + reach - b.origin[c] + (vi[c] - s.alow[c]) * s.dt) / b.size[c]),
        b.count[c]);
  }
  return w;
}

// Walks at most `limit` buckets of particle i's walk w in the order of its
// search: x outermost, then y, then z, each axis downward or upward by the
// parity of i. visit(bucket) returns true to stop there. Returns the number
// of buckets walked, the stopping one included.
template <class Visit>
int32_t walk_buckets(const ParticleBuckets& b, int32_t i, const BucketWalk& w, int32_t limit, Visit&& visit) {
  const bool down[3] = {i % 2 == 0, (i / 2) % 2 == 0, (i / 4) % 2 == 0};
  int32_t walked = 0;
  for (int32_t sx = 0; sx <= w.hi[0] - w.lo[0]; ++sx) {
    const int32_t kx = down[0] ? w.hi[0] - sx : w.lo[0] + sx;
    for (int32_t sy = 0; sy <= w.hi[1] - w.lo[1]; ++sy) {
      const int32_t ky = down[1] ? w.hi[1] - sy : w.lo[1] + sy;
      for (int32_t sz = 0; sz <= w.hi[2] - w.lo[2]; ++sz) {
        if (walked >= limit) return walked;
        const int32_t kz = down[2] ? w.hi[2] - sz : w.lo[2] + sz;
        ++walked;
        if (visit(kx + int64_t{ky - 1} * b.count[0] + int64_t{kz - 1} * b.count[0] * b.count[1]))
          return walked;
      }
    }
  }
  return walked;
}

// Whether particle i (state xi, vi, radius ri) meets candidate c within the
// step; contact gets the time of contact. A high-explosive particle paired
// with another kind counts with min(3 its radius, half the other's).
inline bool meets(const CollisionSearch& s, const float* xi, const float* vi, double ri, bool i_he,
                  const CollisionCandidate& c, double& contact) {
  double d[3], w[3];
  for (int k = 0; k < 3; ++k) {
    d[k] = double{xi[k]} - c.x[k];
    w[k] = double{vi[k]} - c.v[k];
  }
  const double dt = s.dt;
  double rho_i = ri, rho_j = c.r;
  const bool j_he = c.id >= s.he_first && c.id <= s.he_last;
  if (i_he && !j_he) rho_i = std::min(3.0 * rho_i, 0.5 * rho_j);
  if (j_he && !i_he) rho_j = std::min(3.0 * rho_j, 0.5 * rho_i);
  const double gap_box = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])}) - rho_i - rho_j;
  if (gap_box > 1.73 * dt * std::max({std::fabs(w[0]), std::fabs(w[1]), std::fabs(w[2])})) return false;
  const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double sw = d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
  const double closing = -sw / distance;
  if (dt * closing < distance - rho_i - rho_j) return false;
  const double q = distance * distance - (rho_i + rho_j) * (rho_i + rho_j);
  if (q < 0.0 && closing > 0.0) {
    contact = 0.0;
    return true;
  }
  const double w2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  if (w2 == 0.0) return false;
  const double bb = sw / w2, aa = q / w2;
  if (!(aa < bb * bb)) return false;
  const double t = -bb - std::sqrt(bb * bb - aa);
  if (t > 0.0 && t <= dt) {
    contact = t;
    return true;
  }
  return false;
}

// The first candidate j > i of the walk that particle i meets (0: none),
// on the state the candidates hold now; walked gets the buckets walked.
// Given an earlier search (known) and the candidates changed since
// (changed, by place; and by bucket, the changes of round `round` in
// `buckets`), the candidates that search rejected and that nothing changed
// are passed over untested: they would be rejected again; a bucket where
// nothing changed is passed over whole (or ends the search at the earlier
// partner, when that is where it was). tested(place) is told of every
// candidate tested, by its place in the copy.
struct NoHook {
  void operator()(int64_t) const {}
};

// The states a window's collisions wrote, as a later searcher of the window
// sees them (the windows worked to a fixed point, below): for each place of
// the copy that some searcher's answer writes, a list of those writes, the
// latest searcher first.
struct WindowWrite {
  int32_t entry;  // the searcher's place in its window
  int32_t next;   // the next earlier write to the same place (-1: none)
  float x[3], v[3], e;
};
struct WindowVersions {
  const int32_t* head = nullptr;  // per place of the copy: its latest write (-1: none)
  const WindowWrite* writes = nullptr;
  // The write to `place` of the latest searcher before window entry `k`
  // (nullptr: none, the state the window started from).
  const WindowWrite* before(int64_t place, int32_t k) const {
    for (int32_t w = head[place]; w >= 0; w = writes[w].next)
      if (writes[w].entry < k) return writes + w;
    return nullptr;
  }
};
// The changes since an earlier search as the rounds mark them: candidates
// changed in round `round` by place, and per bucket.
struct RoundMarks {
  const uint8_t* changed = nullptr;
  const BucketChange* buckets = nullptr;
  int64_t round = 0;
  bool bucket_kept(int64_t bucket) const { return buckets[bucket - 1].round != round; }
  bool moved(int64_t place) const { return changed[place] != 0; }
};
template <class Tested = NoHook, class Marks = RoundMarks>
int32_t first_partner(const CollisionSearch& s, int32_t i, const float* xi, const float* vi, double ri,
                      const BucketWalk& w, double& contact, int32_t& walked,
                      const KnownAnswer* start = nullptr, const Marks* marks = nullptr, Tested&& tested = NoHook{},
                      const WindowVersions* versions = nullptr, int32_t entry = 0) {
  const ParticleBuckets& b = *s.b;
  const bool i_he = i >= s.he_first && i <= s.he_last;
  // Candidates above i only, and a soil grain meets no other grain: a
  // bucket's list descends, so its first candidate at or below the floor
  // ends that bucket.
  const int32_t floor = i >= s.soil_first ? std::max(i, s.soil_last) : i;
  bool known = start != nullptr;  // still before the earlier search's partner
  int32_t partner = 0;
  walked = walk_buckets(b, i, w, INT32_MAX, [&](int64_t bucket) {
    if (known && marks->bucket_kept(bucket)) {
      if (bucket != start->partner_bucket) return false;
      partner = start->partner;
      contact = start->contact;
      return true;
    }
    const CollisionCandidate* c = s.candidates + (b.start[bucket - 1] - 1);
    const CollisionCandidate* end = s.candidates + (b.start[bucket] - 1);
    for (; c < end && c->id > floor; ++c) {
      if (known) {
        const bool moved = marks->moved(c - s.candidates);
        if (c->id == start->partner) {
          if (!moved) {
            partner = c->id;
            contact = start->contact;
            return true;
          }
          known = false;  // the earlier search tested nothing past it
        } else if (!moved) {
          continue;
        }
      }
      tested(c - s.candidates);
      const CollisionCandidate* seen = c;
      CollisionCandidate written;
      if (versions != nullptr) {
        if (const WindowWrite* w = versions->before(c - s.candidates, entry)) {
          written = *c;
          for (int k = 0; k < 3; ++k) {
            written.x[k] = w->x[k];
            written.v[k] = w->v[k];
          }
          seen = &written;
        }
      }
      if (meets(s, xi, vi, ri, i_he, *seen, contact)) {
        partner = c->id;
        return true;
      }
    }
    return false;
  });
  return partner;
}

// The value rounded to single precision. The contact points must be
// rounded as they are stored: GCC 12's vectorizer, pairing the rounding with
// the widening back to double that follows, dropped it in two of the three
// components, and the collisions changed in their last bits.
inline float single(double v) {
  volatile float rounded = static_cast<float>(v);
  return rounded;
}

// What a collision leaves on its pair: their new positions, velocities and
// internal energies, and whether it was a gas particle meeting a grain or
// SPH-type particle.
struct PairOutcome {
  float x_i[3], v_i[3], x_j[3], v_j[3];
  float e_i, e_j;
  bool with_grain;
};

// The collision of searcher i with partner j at time t of the step, in the
// frame of the flow velocity of i's cell: momentum and the energy relative
// to the flow kept, the internal energy shared by the energy ratios.
// Returns false when the pair separates, or the rule leaves it as it was;
// else the pair's new state in out. Reads the arrays only.
// With `written`, partner j's position, velocity and internal energy are
// those of that write instead of the arrays'.
bool collision_of(const ParticleArrays& a, const FlowBox& box, int32_t i, int32_t j, double contact, double step,
                  PairOutcome& out, const WindowWrite* written = nullptr) {
  const float* x_i = a.x(i);
  const float* x_j = written != nullptr ? written->x : a.x(j);
  const float* v_i = a.v(i);
  const float* v_j = written != nullptr ? written->v : a.v(j);
  {
    const float approach = (x_j[0] - x_i[0]) * (v_j[0] - v_i[0]) + (x_j[1] - x_i[1]) * (v_j[1] - v_i[1]) +
                           (x_j[2] - x_i[2]) * (v_j[2] - v_i[2]);
    if (approach >= 0.0f) return false;
  }
  // The flow velocity of the searching particle's cell.
  int64_t cell[3];
  for (int c = 0; c < 3; ++c)
    cell[c] = clamped_index((x_i[c] - box.lo[c]) / box.cell[c], std::max(a.cells[c], 1)) - 1;
  const float* flow =
      a.cell_velocity + 4 * (cell[0] + cell[1] * a.cells[0] + cell[2] * int64_t{a.cells[0]} * a.cells[1]);
  const double u[3] = {flow[0], flow[1], flow[2]};
  float pi[3], pj[3];
  for (int c = 0; c < 3; ++c) {
    pi[c] = single(x_i[c] + contact * v_i[c]);
    pj[c] = single(x_j[c] + contact * v_j[c]);
  }
  double n[3] = {double{pi[0]} - pj[0], double{pi[1]} - pj[1], double{pi[2]} - pj[2]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0.0)) return false;
  for (double& c : n) c /= length;
  double wi[3], wj[3];
  for (int c = 0; c < 3; ++c) {
    wi[c] = v_i[c] - u[c];
    wj[c] = v_j[c] - u[c];
  }
  const double mi = a.mass[i - 1], mj = a.mass[j - 1];
  const double xii = a.xi[i - 1], xij = a.xi[j - 1];
  const double ei = a.eint[i - 1], ej = written != nullptr ? written->e : a.eint[j - 1];
  const double wi2 = wi[0] * wi[0] + wi[1] * wi[1] + wi[2] * wi[2];
  const double wj2 = wj[0] * wj[0] + wj[1] * wj[1] + wj[2] * wj[2];
  const double B = ((1.0 + xii) / mi + (1.0 + xij) / mj) / 2.0;
  const double C = (0.5 * (xii * mi * wi2 + xij * mj * wj2) - ei - ej) / B;
  const double M = ((1.0 + xij) * (n[0] * wj[0] + n[1] * wj[1] + n[2] * wj[2]) -
                    (1.0 + xii) * (n[0] * wi[0] + n[1] * wi[1] + n[2] * wi[2])) /
                   B;
  const double N = M * M / 4.0 - C;
  double O = 0.0, P = 0.0;
  if (C == 0.0) {
    P = -M;
  } else if (N >= 0.0) {
    P = -M / 2.0 - std::sqrt(N);
  } else {
    O = 0.5 * B * N;
    P = -M / 2.0;
  }
  if (P > 0.0) return false;
  double wi_new[3], wj_new[3];
  for (int c = 0; c < 3; ++c) {
    wi_new[c] = wi[c] - P / mi * n[c];
    wj_new[c] = wj[c] + P / mj * n[c];
  }
  // Soil grains and SPH-type particles hold no internal energy: no energy
  // column counts one for them. The share O that the rule gives each of the
  // pair goes to the gas particle instead, so that the energy the columns
  // count is kept (a gas particle always searches below such a partner).
  // Left on the grain, a negative O made energy from nothing wherever gas
  // met soil.
  const bool grain_j = j > a.last(2), grain_i = i > a.last(2);
  out.with_grain = grain_j != grain_i;
  const double oi = grain_i ? 0.0 : grain_j ? 2.0 * O : O, oj = grain_j ? 0.0 : grain_i ? 2.0 * O : O;
  out.e_i = static_cast<float>(
      oi + 0.5 * xii * mi * (wi_new[0] * wi_new[0] + wi_new[1] * wi_new[1] + wi_new[2] * wi_new[2]));
  out.e_j = static_cast<float>(
      oj + 0.5 * xij * mj * (wj_new[0] * wj_new[0] + wj_new[1] * wj_new[1] + wj_new[2] * wj_new[2]));
  // A gas particle goes on from the point of contact; a grain or SPH-type
  // particle as if the collision came at mid-step (see gas_collisions).
  for (int c = 0; c < 3; ++c) {
    out.v_i[c] = static_cast<float>(wi_new[c] + u[c]);
    out.v_j[c] = static_cast<float>(wj_new[c] + u[c]);
    out.x_i[c] = static_cast<float>(grain_i ? x_i[c] + 0.5 * step * (v_i[c] - out.v_i[c])
                                            : pi[c] - contact * out.v_i[c]);
    out.x_j[c] = static_cast<float>(grain_j ? x_j[c] + 0.5 * step * (v_j[c] - out.v_j[c])
                                            : pj[c] - contact * out.v_j[c]);
  }
  return true;
}

// Whether particle k may ignite when it collides: an unlit charge particle
// with an ignition temperature.
inline bool may_ignite(const ParticleArrays& a, int32_t k) {
  return a.active[k - 1] == 0 && a.cinit[5 * int64_t{k - 1}] != 0.0f;
}

// Writes a collision's outcome into the arrays, then tests the ignition of
// an unlit charge particle of the pair on the state with the pair moved
// (or takes the test's result worked out before on that same state:
// `known` for i and j, -1 where not), and marks the pair collided.
void apply_collision(const ParticleArrays& a, const ParticleBuckets& b, int32_t i, int32_t j,
                     const PairOutcome& out, double time, const int8_t* known = nullptr) {
  float* x_i = a.x(i);
  float* x_j = a.x(j);
  float* v_i = a.v(i);
  float* v_j = a.v(j);
  for (int c = 0; c < 3; ++c) {
    x_i[c] = out.x_i[c];
    x_j[c] = out.x_j[c];
    v_i[c] = out.v_i[c];
    v_j[c] = out.v_j[c];
  }
  a.eint[i - 1] = out.e_i;
  a.eint[j - 1] = out.e_j;
  for (int p = 0; p < 2; ++p) {
    const int32_t k = p == 0 ? i : j;
    if (!may_ignite(a, k)) continue;
    const int32_t lit = known != nullptr && known[p] >= 0 ? known[p] : ignition_temperature_reached(a, b, k);
    if (lit == 1) a.tdet[k - 1] = static_cast<float>(a.cinit[5 * int64_t{k - 1} + 1] + time);
  }
  a.collide[i - 1] = a.collide[j - 1] = 2;
}

// The collision of searcher i with partner j, one after the other.
bool collide_pair(const ParticleArrays& a, const ParticleBuckets& b, const FlowBox& box, int32_t i,
                  int32_t j, double contact, double step, double time) {
  PairOutcome out;
  if (!collision_of(a, box, i, j, contact, step, out)) return false;
  if (out.with_grain) gas_collision_record.with_grains += 1;
  apply_collision(a, b, i, j, out, time);
  return true;
}

// Particle p's entry of the copy, from the particle arrays.
void copy_candidate(const ParticleArrays& a, int32_t p, CollisionCandidate& c) {
  const float* x = a.x(p);
  const float* v = a.v(p);
  for (int k = 0; k < 3; ++k) {
    c.x[k] = x[k];
    c.v[k] = v[k];
  }
  c.r = a.rad[p - 1];
  c.id = p;
}

// ---------------------------------------------------------------------
// The pass in rounds on all cores (the way of a team).
//
// Each round takes a window of the next searchers in ascending order. All
// of them search at once on the state the rounds before left, and work out
// their collisions without writing them. Then one thread takes the window
// in ascending order, as the pass one after the other does: a searcher that
// collided meanwhile as a partner searches no more; an answer stands when
// no collision of the window before it changed a candidate it tested
// (those above it in the buckets it walked, up to its partner: the only
// particles its search and its collision read besides its own, unchanged,
// state), and is then written as it was worked out; otherwise it searches
// again on the state now. The ignition test of a collision is made as it is
// written, on the state then. Each searcher so finds and does what it finds
// and does one after the other, on any team. The window grows while few
// answers go stale and shrinks when many do; its size changes the work, not
// the result.
//
// The marks of the changed candidates carry the round's number, so that
// those of earlier rounds count as absent without clearing them.

// One searcher of a round.
struct RoundEntry {
  PairOutcome out;
  BucketWalk walk;
  double contact;
  int32_t partner;  // 0: none
  int32_t walked;   // buckets its search walked, the stopping one included
  uint8_t collides;
  int8_t ignites[2];  // the ignition tests of i and its partner worked out with the search (-1: none)
};

struct RoundScratch {
  std::vector<BucketChange> changes;    // per bucket
  std::vector<uint8_t> changed;         // per place in the copy: changed in the round
  std::vector<int32_t> changed_places;  // where changed is set, to clear it
  std::vector<int32_t> window;
  std::vector<RoundEntry> entries;
  int64_t round = 0;
  int32_t size = 0;  // window size, kept from pass to pass
};
RoundScratch rounds;

// Window sizes: at least this many searchers a thread, at most the cap.
constexpr int32_t smallest_window_per_thread = 32;
constexpr int32_t largest_window = 1 << 15;
static_assert(largest_window < 1 << 16, "a window's size and position fit the 16 bits the gate gives them");

// The next window: at most `size` of the searchers from `cursor` on, in
// ascending order, that are in use and have not collided; returns their
// count and moves the cursor past them.
int32_t next_window(const ParticleArrays& a, int32_t last, int32_t size, int32_t& cursor, int32_t* window) {
  int32_t count = 0;
  for (; cursor <= last && count < size; ++cursor)
    if (a.in_use(cursor) && a.collide[cursor - 1] != 2) window[count++] = cursor;
  return count;
}

int64_t collisions_in_rounds(const ParticleArrays& a, const ParticleBuckets& b, const FlowBox& box,
                             const CollisionSearch& s, CollisionScratch& m, int32_t last, int32_t team,
                             int32_t members, double dt, double time, GasCollisionRecord& record) {
  RoundScratch& r = rounds;
  const int32_t sorted = b.start[b.buckets()] - 1;
  grow(r.changes, b.buckets());
  grow(r.changed, sorted);
  const int32_t smallest = smallest_window_per_thread * members;
  r.size = std::clamp(r.size, smallest, largest_window);
  grow(r.window, largest_window);
  grow(r.entries, largest_window);
  const auto place_of = [&](int32_t p) { return static_cast<size_t>(m.position[static_cast<size_t>(p - 1)]); };
  const auto bucket_of = [&](int32_t p) { return m.bucket[static_cast<size_t>(p - 1)]; };
  int32_t cursor = 1, count = 0;
  const auto fill = [&]() { count = next_window(a, last, r.size, cursor, r.window.data()); };
  fill();
  int64_t collisions = 0, passes = 0;
  TeamGate gate;
  gate.open_round(count);
  // The search of window entry k on the state the rounds before left.
  const auto search_entry = [&](int32_t k) {
    RoundEntry& e = r.entries[static_cast<size_t>(k)];
    const int32_t i = r.window[static_cast<size_t>(k)];
    const float* xi = a.x(i);
    const float* vi = a.v(i);
    const double ri = a.rad[i - 1];
    e.walk = walk_of(s, xi, vi, ri);
    e.partner = first_partner(s, i, xi, vi, ri, e.walk, e.contact, e.walked);
    e.collides = e.partner != 0 && collision_of(a, box, i, e.partner, e.contact, dt, e.out) ? 1 : 0;
    e.ignites[0] = e.ignites[1] = -1;
    if (e.collides == 0) return;
    // The ignition tests of an unlit charge particle of the pair, on the
    // state with the pair moved (it stands when the collision is written as
    // worked out and no collision before it in the window changed a bucket
    // the test reads).
    const PairInFlight pair{{i, e.partner}, {e.out.x_i, e.out.x_j}, {e.out.v_i, e.out.v_j}};
    for (int p = 0; p < 2; ++p)
      if (may_ignite(a, pair.id[p]))
        e.ignites[p] = static_cast<int8_t>(ignition_temperature_reached(a, b, pair.id[p], &pair));
  };
  // The region keeps the team's size (see platform/thread_teams.h); the
  // members beyond the rounds' go straight to its end.
#pragma omp parallel num_threads(team) if (team > 1)
  if (omp_get_thread_num() < members) {
    const bool master = omp_get_thread_num() == 0;
    const int32_t helpers = std::min(members, omp_get_num_threads()) - 1;
    uint64_t seen = master ? 1 : 0;
    for (;;) {
      int32_t open = count;
      if (!master) seen = gate.wait_for_round(seen, open);
      if (open == 0) break;
      // Searches in runs taken by whichever member is free. Neighbouring
      // searchers walk the same buckets (the particles are numbered in
      // space): runs of a fair share of the window keep those buckets in
      // one core's cache, and cost a third of the searches' time less than
      // runs of 8.
      const int32_t piece = std::max(16, open / (2 * (helpers + 1)));
      int32_t first = 0, end = 0;
      while (gate.take(seen, piece, first, end)) {
        for (int32_t k = first; k < end; ++k) search_entry(k);
        gate.searched(end - first);
      }
      if (!master) continue;
      gate.wait_for_searches(open);
      // The window in ascending order, on one thread.
      const int64_t mark = ++r.round;
      int32_t stale = 0;
      for (int32_t k = 0; k < count; ++k) {
        RoundEntry& e = r.entries[static_cast<size_t>(k)];
        const int32_t i = r.window[static_cast<size_t>(k)];
        if (a.collide[i - 1] == 2) continue;
        record.searches += 1;
        const float* xi = a.x(i);
        const float* vi = a.v(i);
        const double ri = a.rad[i - 1];
        bool changed = false;
        if (!r.changed_places.empty()) {
          const int32_t floor = i >= s.soil_first ? std::max(i, s.soil_last) : i;
          const int32_t stop = e.partner != 0 ? static_cast<int32_t>(place_of(e.partner)) : -1;
          int32_t walked = 0;
          walk_buckets(b, i, e.walk, e.walked, [&](int64_t bucket) {
            const BucketChange& c = r.changes[static_cast<size_t>(bucket - 1)];
            ++walked;
            if (c.round != mark) return false;
            // Tested: above the floor, and in the partner's bucket (the
            // last walked) not past the partner.
            changed = m.candidates[static_cast<size_t>(c.first)].id > floor &&
                      (walked < e.walked || stop < 0 || c.first <= stop);
            return changed;
          });
        }
        if (changed) {
          // Searched again; the candidates the first search rejected and
          // that did not change before its partner are passed over.
          stale += 1;
          KnownAnswer known{e.contact, e.partner, e.partner != 0 ? bucket_of(e.partner) : 0};
          const RoundMarks marks{r.changed.data(), r.changes.data(), mark};
          e.partner = first_partner(s, i, xi, vi, ri, e.walk, e.contact, e.walked, &known, &marks);
          e.collides = e.partner != 0 && collision_of(a, box, i, e.partner, e.contact, dt, e.out) ? 1 : 0;
          e.ignites[0] = e.ignites[1] = -1;
        }
        if (e.collides == 0) continue;
        // An ignition test worked out with the search reads the buckets
        // about the particle: one a collision of the window changed sends it
        // to be made again.
        for (int p = 0; p < 2; ++p) {
          if (e.ignites[p] < 0) continue;
          int32_t lo[3], hi[3];
          const int32_t k = p == 0 ? i : e.partner;
          ignition_buckets(b, p == 0 ? e.out.x_i : e.out.x_j, a.rad[k - 1], lo, hi);
          for (int32_t kx = lo[0]; kx <= hi[0] && e.ignites[p] >= 0; ++kx)
            for (int32_t ky = lo[1]; ky <= hi[1] && e.ignites[p] >= 0; ++ky)
              for (int32_t kz = lo[2]; kz <= hi[2]; ++kz) {
                const int64_t bucket = kx + int64_t{ky - 1} * b.count[0] + int64_t{kz - 1} * b.count[0] * b.count[1];
                if (r.changes[static_cast<size_t>(bucket - 1)].round == mark) {
                  e.ignites[p] = -1;
                  break;
                }
              }
          record.ignition_tests_ahead += e.ignites[p] >= 0 ? 1 : 0;
        }
        apply_collision(a, b, i, e.partner, e.out, time, e.ignites);
        collisions += 1;
        record.with_grains += e.out.with_grain ? 1 : 0;
        for (const int32_t p : {i, e.partner}) {
          if (bucket_of(p) == 0) continue;
          const size_t place = place_of(p);
          copy_candidate(a, p, m.candidates[place]);
          BucketChange& c = r.changes[static_cast<size_t>(bucket_of(p) - 1)];
          if (c.round != mark || c.first > static_cast<int32_t>(place)) c.first = static_cast<int32_t>(place);
          c.round = mark;
          if (r.changed[place] == 0) r.changed_places.push_back(static_cast<int32_t>(place));
          r.changed[place] = 1;
        }
      }
      for (const int32_t place : r.changed_places) r.changed[static_cast<size_t>(place)] = 0;
      r.changed_places.clear();
      record.searched_again += stale;
      // Many answers gone stale: smaller windows; few: larger ones.
      if (8 * stale > count) r.size = std::max(smallest, r.size / 2);
      else if (32 * stale < count && count == r.size) r.size = std::min(largest_window, 2 * r.size);
      passes += 1;
      fill();
      gate.open_round(count);
      seen += 1;
    }
  }
  record.rounds += passes;
  return collisions;
}

// ---------------------------------------------------------------------
// The windows worked to a fixed point on all cores (the way of a team).
//
// A searcher's answer is a function of the answers of the searchers before
// it: it is skipped when one of them took it as a partner, and otherwise it
// reads, for each candidate it tests, the state the latest of them that
// collided with that candidate wrote (or the state the window started
// from). Each window of the next searchers is therefore worked in passes on
// all cores: the first searches every searcher on the state the windows
// before left; each later pass searches again, on the states the answers
// of the pass before write (WindowVersions), only the searchers that read
// a particle whose writes changed in that pass (before them in the window).
// The answers before a searcher are final once the pass before changed none
// of them, so at the latest after as many passes as the window is long, and
// in practice after a few, no answer changes: each is then the answer the
// one-by-one pass gives. One thread then writes the collisions in ascending
// order, with the ignition tests on the state then, as that pass does. The
// checks and the searches made again run on all cores; only the passes'
// bookkeeping of the collisions and their writing stay on one thread.

namespace fixed_point {

enum : uint8_t { none = 0, collides = 1, skipped = 2 };

// One searcher of a window: its answer, and the answer of the pass before.
struct Entry {
  PairOutcome out;
  BucketWalk walk;
  double contact;
  int32_t partner;
  int32_t walked;  // buckets its last search walked, the stopping one included
  int32_t before_partner;
  uint8_t state, before_state, changed;
  uint8_t again;  // searched again in the last pass
};

// A particle (by its place in the copy) or a bucket whose writes changed in
// the last pass: the pass's stamp, the first searcher of the window whose
// answer changed them, and the first place changed (a bucket's list
// descends, so a search that tested any candidate changed tested that one).
struct Change {
  int64_t stamp = 0;
  int32_t first = 0;
  int32_t place = 0;
};

struct Scratch {
  std::vector<int32_t> window;
  std::vector<Entry> entries;
  std::vector<int32_t> head;  // per place: WindowVersions::head
  std::vector<WindowWrite> writes;
  std::vector<int32_t> written_places;
  std::vector<Change> places, buckets;
  int64_t stamp = 0;
  int32_t size = 0;  // window size, kept from pass to pass
};
Scratch fixed;

// The changes of the last pass that reach window entry k (made by a
// searcher before it), as the search again with an earlier answer reads
// them.
struct PassMarks {
  const Change* places = nullptr;
  const Change* buckets = nullptr;
  int64_t stamp = 0;
  int32_t k = 0;
  bool reaches(const Change& c) const { return c.stamp == stamp && c.first < k; }
  bool bucket_kept(int64_t bucket) const { return !reaches(buckets[bucket - 1]); }
  bool moved(int64_t place) const { return reaches(places[place]); }
};

// Whether entry e's answer is that of the pass before (`before`: the
// outcome it had then): the same state and, for a collision, the same
// partner and the same new positions, velocities and energies.
bool same_answer(const Entry& e, const PairOutcome& before) {
  static_assert(offsetof(PairOutcome, e_j) == 13 * sizeof(float), "the outcome's values lead it, unpadded");
  if (e.state != e.before_state) return false;
  if (e.state != collides) return true;
  return e.partner == e.before_partner && std::memcmp(&before, &e.out, 14 * sizeof(float)) == 0;
}

}  // namespace fixed_point

int64_t collisions_to_fixed_point(const ParticleArrays& a, const ParticleBuckets& b, const FlowBox& box,
                                  const CollisionSearch& s, CollisionScratch& m, int32_t last, int32_t team,
                                  int32_t members, double dt, double time, GasCollisionRecord& record) {
  using namespace fixed_point;
  Scratch& r = fixed;
  const int32_t sorted = b.start[b.buckets()] - 1;
  if (r.head.size() < static_cast<size_t>(sorted)) r.head.resize(static_cast<size_t>(sorted), -1);
  grow(r.places, sorted);
  grow(r.buckets, b.buckets());
  const int32_t smallest = smallest_window_per_thread * members;
  r.size = std::clamp(r.size, smallest, largest_window);
  grow(r.window, largest_window);
  grow(r.entries, largest_window);
  const auto bucket_of = [&](int32_t p) { return m.bucket[static_cast<size_t>(p - 1)]; };
  const auto place_of = [&](int32_t p) { return m.position[static_cast<size_t>(p - 1)]; };
  int32_t cursor = 1, count = 0;
  const auto fill = [&]() { count = next_window(a, last, r.size, cursor, r.window.data()); };
  // Whether a change of the last pass, made by a searcher before entry k,
  // reaches what entry k read.
  const auto reaches = [&](const Change& c, int32_t k) { return c.stamp == r.stamp && c.first < k; };
  int64_t collisions = 0, windows = 0, passes = 0, again = 0;
  int32_t pass = 0;  // of the window
  // The entries of the pass: those after the first whose answer the pass
  // before changed (the answers up to it read only answers that pass kept,
  // so they are final).
  int32_t from = 0;
  int64_t window_again = 0;
  // Entry k's answer in pass `pass` (0: every entry, on the window's state).
  const auto answer = [&](int32_t k, const WindowVersions& v) {
    Entry& e = r.entries[static_cast<size_t>(k)];
    const int32_t i = r.window[static_cast<size_t>(k)];
    if (pass == 0) {
      e.state = none;
      e.again = 0;
    } else {
      bool dirty = bucket_of(i) != 0 && reaches(r.places[static_cast<size_t>(place_of(i))], k);
      if (!dirty && e.state != skipped) {
        // Tested: above the floor, and in the partner's bucket (the last
        // walked) not past the partner.
        const int32_t floor = i >= s.soil_first ? std::max(i, s.soil_last) : i;
        const int32_t stop = e.partner != 0 ? place_of(e.partner) : -1;
        int32_t walked = 0;
        walk_buckets(b, i, e.walk, e.walked, [&](int64_t bucket) {
          const Change& c = r.buckets[static_cast<size_t>(bucket - 1)];
          ++walked;
          if (!reaches(c, k)) return false;
          dirty = m.candidates[static_cast<size_t>(c.place)].id > floor &&
                  (walked < e.walked || stop < 0 || c.place <= stop);
          return dirty;
        });
      }
      e.changed = e.again = 0;
      if (!dirty) return;
      e.again = 1;
    }
    e.before_state = e.state;
    e.before_partner = e.partner;
    const PairOutcome before = e.out;
    if (bucket_of(i) != 0 && v.before(place_of(i), k) != nullptr) {
      e.state = skipped;
    } else {
      const float* xi = a.x(i);
      const float* vi = a.v(i);
      const double ri = a.rad[i - 1];
      if (pass == 0) e.walk = walk_of(s, xi, vi, ri);
      if (pass == 0 || e.before_state == skipped) {
        e.partner = first_partner<NoHook, PassMarks>(s, i, xi, vi, ri, e.walk, e.contact, e.walked, nullptr, nullptr,
                                                     NoHook{}, pass == 0 ? nullptr : &v, k);
      } else {
        // Again, from the last answer: the candidates it rejected that no
        // change of the last pass reached are rejected again.
        const KnownAnswer known{e.contact, e.partner, e.partner != 0 ? bucket_of(e.partner) : 0};
        const PassMarks marks{r.places.data(), r.buckets.data(), r.stamp, k};
        e.partner = first_partner(s, i, xi, vi, ri, e.walk, e.contact, e.walked, &known, &marks, NoHook{}, &v, k);
      }
      const WindowWrite* written = e.partner != 0 && pass > 0 ? v.before(place_of(e.partner), k) : nullptr;
      e.state = e.partner != 0 && collision_of(a, box, i, e.partner, e.contact, dt, e.out, written) ? collides : none;
    }
    e.changed = pass == 0 ? e.state == collides : !same_answer(e, before);
  };
  fill();
  TeamGate gate;
  gate.open_round(count);
#pragma omp parallel num_threads(team) if (team > 1)
  if (omp_get_thread_num() < members) {
    const bool master = omp_get_thread_num() == 0;
    const int32_t helpers = std::min(members, omp_get_num_threads()) - 1;
    uint64_t seen = master ? 1 : 0;
    for (;;) {
      int32_t open = count - from;
      if (!master) seen = gate.wait_for_round(seen, open);
      if (open == 0) break;
      const WindowVersions v{r.head.data(), r.writes.data()};
      const int32_t piece = std::max(16, open / (2 * (helpers + 1)));
      int32_t first = 0, end = 0;
      while (gate.take(seen, piece, first, end)) {
        for (int32_t k = first; k < end; ++k) answer(from + k, v);
        gate.searched(end - first);
      }
      if (!master) continue;
      gate.wait_for_searches(open);
      passes += 1;
      // The changes of this pass: the particles whose writes they change,
      // and their buckets, with the first searcher that changed them.
      const int64_t stamp = ++r.stamp;
      int32_t changed = -1;  // the first entry whose answer changed
      const auto touch = [&](int32_t p, int32_t k) {
        if (bucket_of(p) == 0) return;
        const int32_t place = place_of(p);
        for (Change* c : {&r.places[static_cast<size_t>(place)], &r.buckets[static_cast<size_t>(bucket_of(p) - 1)]}) {
          if (c->stamp != stamp) *c = Change{stamp, k, place};
          c->place = std::min(c->place, place);
        }
      };
      for (int32_t k = from; k < count; ++k) {
        const Entry& e = r.entries[static_cast<size_t>(k)];
        if (pass > 0) window_again += e.again;
        if (!e.changed) continue;
        if (changed < 0) changed = k;
        touch(r.window[static_cast<size_t>(k)], k);
        if (e.before_state == collides) touch(e.before_partner, k);
        if (e.state == collides) touch(e.partner, k);
      }
      if (changed >= 0 && changed + 1 < count) {
        // The writes of the answers as they stand, each place's latest first.
        for (const int32_t place : r.written_places) r.head[static_cast<size_t>(place)] = -1;
        r.written_places.clear();
        r.writes.clear();
        for (int32_t k = 0; k < count; ++k) {
          const Entry& e = r.entries[static_cast<size_t>(k)];
          if (e.state != collides) continue;
          const int32_t i = r.window[static_cast<size_t>(k)];
          for (int p = 0; p < 2; ++p) {
            const int32_t q = p == 0 ? i : e.partner;
            if (bucket_of(q) == 0) continue;
            const int32_t place = place_of(q);
            WindowWrite w;
            w.entry = k;
            w.next = r.head[static_cast<size_t>(place)];
            for (int c = 0; c < 3; ++c) {
              w.x[c] = p == 0 ? e.out.x_i[c] : e.out.x_j[c];
              w.v[c] = p == 0 ? e.out.v_i[c] : e.out.v_j[c];
            }
            w.e = p == 0 ? e.out.e_i : e.out.e_j;
            if (w.next < 0) r.written_places.push_back(place);
            r.head[static_cast<size_t>(place)] = static_cast<int32_t>(r.writes.size());
            r.writes.push_back(w);
          }
        }
        pass += 1;
        from = changed + 1;
        gate.open_round(count - from);
        seen += 1;
        continue;
      }
      // No answer changed: the window's collisions in ascending order.
      for (int32_t k = 0; k < count; ++k) {
        const Entry& e = r.entries[static_cast<size_t>(k)];
        if (e.state == skipped) continue;
        record.searches += 1;
        if (e.state != collides) continue;
        const int32_t i = r.window[static_cast<size_t>(k)];
        apply_collision(a, b, i, e.partner, e.out, time);
        collisions += 1;
        record.with_grains += e.out.with_grain ? 1 : 0;
        for (const int32_t p : {i, e.partner})
          if (bucket_of(p) != 0) copy_candidate(a, p, m.candidates[static_cast<size_t>(place_of(p))]);
      }
      for (const int32_t place : r.written_places) r.head[static_cast<size_t>(place)] = -1;
      r.written_places.clear();
      r.writes.clear();
      // Many answers searched again: smaller windows (fewer collisions
      // before each searcher of a window); few: larger ones.
      again += window_again;
      if (pass > 4 || 8 * window_again > count) r.size = std::max(smallest, r.size / 2);
      else if (32 * window_again < count && count == r.size) r.size = std::min(largest_window, 2 * r.size);
      windows += 1;
      pass = from = 0;
      window_again = 0;
      fill();
      gate.open_round(count);
      seen += 1;
    }
  }
  record.rounds += windows;
  record.searched_again += again;
  return collisions;
}

}  // namespace

namespace {

// The timed choice of the pass's small loops between the calling thread
// and the team (platform/thread_teams.h).
TimedTeam ignition_team, candidate_copy_team;

}  // namespace

int32_t ignite_charge_in_hot_gas(const ParticleArrays& a, const ParticleBuckets& b, double time) {
  if (b.buckets() == 0) return 0;
  const int32_t first = a.first(2), last = a.last(2);
  int32_t lit = 0;
  // Each test reads the gas and writes only its own particle's time.
  const TimedTeamRun run(ignition_team, last - first + 1, 20);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static) reduction(+ : lit)
  for (int32_t k = first; k <= last; ++k) {
    if (!a.in_use(k) || !may_ignite(a, k) || ignition_temperature_reached(a, b, k) != 1) continue;
    a.tdet[k - 1] = static_cast<float>(a.cinit[5 * int64_t{k - 1} + 1] + time);
    lit += 1;
  }
  return lit;
}

int64_t gas_collisions(const ParticleArrays& a, const ParticleBuckets& b, const FlowBox& box,
                       const ParticleExtremes& e, double dt, double time) {
  gas_collision_record = GasCollisionRecord{};
  if (b.buckets() == 0) return 0;
  const double started = omp_get_wtime();
  // A soil grain collides only with SPH-type particles (soil pairs are the
  // grain springs'): without them the grains need no search.
  const int32_t last = a.count[1] + a.count[2] + (a.count[4] > 0 ? a.count[3] : 0);
  // Nothing searches (soil alone): no copy of the candidates either.
  if (last == 0) return 0;
  const int32_t n = a.total();
  const int64_t buckets = b.buckets();
  const int32_t sorted = b.start[buckets] - 1;
  CollisionScratch& m = scratch;
  grow(m.candidates, sorted);
  grow(m.position, n);
  grow(m.bucket, n);
  // The copy in bucket order, each particle's place in it and its bucket.
  std::fill(m.bucket.begin(), m.bucket.begin() + n, 0);
  {
    const TimedTeamRun run(candidate_copy_team, sorted, 10);
    const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
    for (int64_t k = 1; k <= buckets; ++k)
      for (int32_t at = b.start[k - 1]; at < b.start[k]; ++at) {
        const int32_t p = b.list[at - 1];
        copy_candidate(a, p, m.candidates[static_cast<size_t>(at - 1)]);
        m.position[static_cast<size_t>(p - 1)] = at - 1;
        m.bucket[static_cast<size_t>(p - 1)] = static_cast<int32_t>(k);
      }
  }
  CollisionSearch s;
  s.b = &b;
  s.candidates = m.candidates.data();
  for (int c = 0; c < 3; ++c) {
    s.ahigh[c] = 0.25 * e.high[c];
    s.alow[c] = 0.25 * e.low[c];
  }
  s.half_radius = e.half_radius;
  s.dt = dt;
  s.he_first = a.first(2);
  s.he_last = a.last(2);
  s.soil_first = a.first(3);
  s.soil_last = a.last(3);

  // About 0.3 us a search on one core; a team of several threads takes
  // the way the timings of the passes before found fastest.
  const int32_t team = team_size(last, 300);
  const bool chosen = gas_collision_speculation < 0 && team > 1;
  int32_t way = 0, members = 0;  // members 0: one by one
  // On four threads and more, one way beyond the rounds': the windows
  // worked to a fixed point on the whole team.
  const int32_t rounds_ways = gas_collision_ways(team);
  bool fixed_point = gas_collision_speculation == 3;
  if (gas_collision_speculation == 2 || fixed_point) {
    members = team;
  } else if (chosen) {
    way = speculation_chooser.choose(rounds_ways + (team >= 4 ? 1 : 0));
    fixed_point = way == rounds_ways;
    members = fixed_point ? team : way > 0 ? gas_rounds_members(way, team) : 0;
  }
  if (members > 0) {
    GasCollisionRecord record;
    if (gas_rounds_member_limit > 0) members = std::min(members, gas_rounds_member_limit);
    const int64_t collisions =
        fixed_point ? collisions_to_fixed_point(a, b, box, s, m, last, team, members, dt, time, record)
                    : collisions_in_rounds(a, b, box, s, m, last, team, members, dt, time, record);
    if (chosen) speculation_chooser.record(way, omp_get_wtime() - started, record.searches);
    gas_collision_record = record;
    return collisions;
  }

  // One by one.
  GasCollisionRecord record;
  int64_t collisions = 0;
  for (int32_t i = 1; i <= last; ++i) {
    if (!a.in_use(i) || a.collide[i - 1] == 2) continue;
    record.searches += 1;
    double contact = 0.0;
    const float* xi = a.x(i);
    const float* vi = a.v(i);
    const double ri = a.rad[i - 1];
    int32_t walked = 0;
    const int32_t partner = first_partner(s, i, xi, vi, ri, walk_of(s, xi, vi, ri), contact, walked);
    if (partner == 0 || !collide_pair(a, b, box, i, partner, contact, dt, time)) continue;
    collisions += 1;
    // The copy follows the pair.
    for (const int32_t k : {i, partner}) {
      const int32_t bucket = m.bucket[static_cast<size_t>(k - 1)];
      if (bucket == 0) continue;
      copy_candidate(a, k, m.candidates[static_cast<size_t>(m.position[static_cast<size_t>(k - 1)])]);
    }
  }
  if (chosen) speculation_chooser.record(0, omp_get_wtime() - started, record.searches);
  record.with_grains = gas_collision_record.with_grains;
  gas_collision_record = record;
  return collisions;
}
