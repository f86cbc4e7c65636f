/*
 * Turns impulses gathered on faces into forces on nodes. release_face_impulses works in a fixed
 * order: face slices are summed, smoothed if asked, split over the nodes and added to what the
 * nodes still hold; a fraction of that store leaves as force and the rest waits for the next call.
 * The node store thus carries state between steps. Two entry points feed it, one with the model's
 * arrays and records, the other with a caller's single-slice arrays and no records.
 */
#include "particles/particle_nodal_loads.h"

#include <algorithm>
#include <cmath>

#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "loads/blast_export.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/unit_systems.h"
#include "particles/particle_domain.h"
#include "particles/particle_domain_record.h"
#include "platform/thread_teams.h"
#include "state/mesh_counts.h"
#include "state/nodal_state.h"
#include "state/particle_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"

namespace {

constexpr int32_t face_words = 6;
constexpr int32_t part_words = 20;
constexpr int32_t blast_words = 10;
constexpr int32_t quantity_velocity = 7;
// Part sums gathered here: values 1 to 6 and 13 of a part's record.
constexpr int32_t gathered_part_values[] = {1, 2, 3, 4, 5, 6, 13};

// A face's nodes, corners first, then its further nodes; returns the count.
int32_t face_node_list(const ImpulseLoadTables& t, int32_t f, int32_t nodes[16]) {
  // The node order must match that of the weights from face_type_weights. A triangle's zero corner
  // is left out, since node 0 would index before the start of the node arrays.
  const int32_t* r = t.face1 + face_words * static_cast<int64_t>(f - 1);
  int32_t count = r[3] != 0 ? 4 : 3;
  for (int32_t c = 0; c < count; ++c) nodes[c] = r[c];
  for (int32_t p = t.face4[f - 1]; p < t.face4[f] && count < 16; ++p) nodes[count++] = t.face5[p - 1];
  return count;
}

double* face_record(const ImpulseLoadTables& t, int32_t slice, int32_t f) {
  // With 100 faces, face 3 of slice 2 starts at 6 * (100 + 2) = 612.
  return t.face_imp + face_words * (static_cast<int64_t>(t.n_faces) * (slice - 1) + (f - 1));
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Step 1: the face impulses (and the blast export's accumulated impulse)
// of slices 2 and up into slice 1.
void gather_face_impulses(const ImpulseLoadTables& t) {
  for (int32_t f = 1; f <= t.n_faces; ++f) {
    if (t.blast_iface != nullptr && t.blast_iface[f - 1] == 1)
      for (int32_t s = 2; s <= t.blast_slices; ++s) {
        double& v = t.blast_rface[blast_words * (static_cast<int64_t>(t.n_faces) * (s - 1) + (f - 1)) + 1];
        t.blast_rface[blast_words * static_cast<int64_t>(f - 1) + 1] += v;
        v = 0.0;
      }
    double* one = face_record(t, 1, f);
    for (int32_t s = 2; s <= t.slices; ++s) {
      double* other = face_record(t, s, f);
      // Only words 0, 2 and 4 are summed; the words between them are scratch that smoothing_pass
      // clears itself. Zeroing the source keeps it from being counted again at the next call.
      for (int k = 0; k < face_words; k += 2) {
        one[k] += other[k];
        other[k] = 0.0;
      }
    }
  }
}

// Step 2: one pass of the spatial smoothing. Every face keeps its impulse
// and hands a tenth of its normal impulse, scaled by the square root of the
// area ratio, to each exterior neighbour whose normal is within about 25.8
// degrees, along that neighbour's normal.
void smoothing_pass(const ImpulseLoadTables& t) {
  const int64_t words = face_words * static_cast<int64_t>(t.n_faces);
  for (int32_t s = 1; s <= t.slices; ++s) {
    double* r = t.face_imp + words * (s - 1);
    for (int64_t k = 1; k < words; k += 2) r[k] = 0.0;
  }
  for (int32_t f = 1; f <= t.n_faces; ++f) {
    double* rf = face_record(t, 1, f);
    const double* nf = t.face_norm + 3 * static_cast<int64_t>(f - 1);
    // New values build up in the odd words while the even ones stay as they were, so each face
    // hands on its impulse from before the pass and the face order affects only rounding.
    for (int a = 0; a < 3; ++a) rf[2 * a + 1] += rf[2 * a];
    const double normal_impulse = rf[0] * nf[0] + rf[2] * nf[1] + rf[4] * nf[2];
    const double af = t.face_area[f - 1];
    for (int k = 0; k < 4; ++k) {
      const int32_t g = t.face_neigh[4 * static_cast<int64_t>(f - 1) + k];
      if (g == 0 || t.face_ext[g - 1] == 0) continue;
      const double* ng = t.face_norm + 3 * static_cast<int64_t>(g - 1);
      if (dot3(nf, ng) < 0.9) continue;
      // A normal impulse of 10, area 1 here and 4 next door give q = 10 * 0.1 * 2 = 2. The
      // neighbour gains 2 along its own normal and this face loses 2 along its own, so the vector
      // sum is kept where the normals agree.
      const double q = normal_impulse * 0.1 * std::sqrt(t.face_area[g - 1] / af);
      double* rg = face_record(t, 1, g);
      for (int a = 0; a < 3; ++a) {
        rg[2 * a + 1] += q * ng[a];
        rf[2 * a + 1] -= q * nf[a];
      }
    }
  }
  for (int32_t s = 2; s <= t.slices; ++s)
    for (int32_t f = 1; f <= t.n_faces; ++f) {
      double* one = face_record(t, 1, f);
      double* other = face_record(t, s, f);
      for (int k = 1; k < face_words; k += 2) {
        one[k] += other[k];
        other[k] = 0.0;
      }
    }
  for (int32_t s = 1; s <= t.slices; ++s) {
    double* r = t.face_imp + words * (s - 1);
    for (int64_t k = 0; k < words; k += 2) r[k] = 0.0;
  }
  for (int32_t f = 1; f <= t.n_faces; ++f) {
    double* rf = face_record(t, 1, f);
    for (int a = 0; a < 3; ++a) rf[2 * a] = rf[2 * a + 1];
  }
}

}  // namespace

// The weights of a known type add up to 1 within rounding: type 4 gives 4 * 0.027778 + 4 *
// 0.111111 + 0.444444. Type 3 loads only the three nodes after the corners.
void face_type_weights(int32_t face_type, double w[16]) {
  std::fill(w, w + 16, 0.0);
  auto set = [&](int32_t from, int32_t to, double value) { std::fill(w + from, w + to, value); };
  switch (face_type) {
    case 1: set(0, 3, 0.333333); break;
    case 2: set(0, 4, 0.25); break;
    case 3: set(3, 6, 1.0 / 3.0); break;
    case 4: set(0, 4, 0.027778), set(4, 8, 0.111111), set(8, 9, 0.444444); break;
    case 5: set(0, 3, 0.03333333), set(3, 9, 0.075), set(9, 10, 0.45); break;
    case 6: set(0, 4, 0.015625), set(4, 12, 0.046875), set(12, 16, 0.140625); break;
    default: break;
  }
}

double align_face_node_weights(double w[16], const int32_t* nodes, int32_t count, const double face_normal[3],
                               const double* node_norm, double velocity_factor) {
  const double floor_shift = 1000.0 * velocity_factor;
  if (count <= 0) return floor_shift;
  double b[16];
  double b_min = 1e300;
  for (int32_t i = 0; i < count; ++i) {
    b[i] = dot3(node_norm + 3 * static_cast<int64_t>(nodes[i] - 1), face_normal);
    b_min = std::min(b_min, b[i]);
  }
  // The shift is at least -b_min, so no factor turns negative. A large one evens the factors out:
  // at 1000, those of unit normals differ by about 0.2 percent at most. At 1, two nodes with
  // weight 0.5 and b of 1 and 0 get 2/3 and 1/3.
  const double shift = std::max(floor_shift, -b_min);
  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) sum += (b[i] + shift) * w[i];
  // A zero sum leaves the weights as they are; otherwise the new ones add up to 1.
  if (sum != 0.0)
    for (int32_t i = 0; i < count; ++i) w[i] = w[i] * (b[i] + shift) / sum;
  return shift;
}

void release_face_impulses(const ImpulseLoadTables& t, const ImpulseLoadSettings& s) {
  gather_face_impulses(t);
  // A value of 2.5 gives 3 passes. One of 0.4 gives none, yet being above zero it still switches
  // on the reweighting below.
  const double passes = std::round(s.smoothing);  // half away from zero
  for (int64_t k = 0; k < static_cast<int64_t>(passes); ++k) smoothing_pass(t);

  // Step 3: nodal shares, into slice 1 (the calling thread's).
  for (int32_t f = 1; f <= t.n_faces; ++f) {
    const double* rf = face_record(t, 1, f);
    if (rf[0] == 0.0 && rf[2] == 0.0 && rf[4] == 0.0) continue;
    double w[16];
    face_type_weights(t.face1[face_words * static_cast<int64_t>(f - 1) + 4], w);
    int32_t nodes[16];
    const int32_t count = face_node_list(t, f, nodes);
    if (s.smoothing > 0.0)
      align_face_node_weights(w, nodes, count, t.face_norm + 3 * static_cast<int64_t>(f - 1), t.node_norm,
                              s.velocity_factor);
    for (int32_t i = 0; i < count; ++i) {
      float* p = t.node_impulse + 3 * static_cast<int64_t>(nodes[i] - 1);
      for (int a = 0; a < 3; ++a) p[a] = static_cast<float>(p[a] + w[i] * rf[2 * a]);
    }
  }

  // Steps 4 to 6: the temporal factor, the slices of the nodal impulses,
  // the release. Nodes are independent, so the loop runs on all cores.
  const double beta = s.tau == 0.0 ? 1.0 : 1.0 - std::exp(-s.time_step / s.tau);
  const int64_t node_words = 3 * static_cast<int64_t>(t.n_nodes);
  // A team only for models whose nodes outweigh waking it (some 20 ns a node).
  static TimedTeam release_team;
  const TimedTeamRun run(release_team, t.n_nodes, 20);
  const int32_t team = run.team;
#pragma omp parallel for num_threads(team) if (team > 1) schedule(static)
  for (int32_t k = 1; k <= t.n_nodes; ++k) {
    float* p = t.node_impulse + 3 * static_cast<int64_t>(k - 1);
    for (int32_t sl = 2; sl <= t.slices; ++sl) {
      float* q = p + node_words * (sl - 1);
      for (int a = 0; a < 3; ++a) {
        p[a] += q[a];
        q[a] = 0.0f;
      }
    }
    // Impulse at a node that is not exterior is dropped, not kept for later; its other slices are
    // already zero by now.
    if (t.node_ext[k - 1] != 1) {
      p[0] = p[1] = p[2] = 0.0f;
      continue;
    }
    const double stored[3] = {p[0], p[1], p[2]};
    const double length = std::sqrt(dot3(stored, stored));
    if (length == 0.0) continue;
    const double released = beta * length;
    double q[3];
    for (int a = 0; a < 3; ++a) q[a] = released * stored[a] / length;
    double* force = t.node_force + 3 * static_cast<int64_t>(k - 1);
    // Dividing by the mid step makes force times that step equal the released impulse. Stored 2,
    // beta 0.25 and a mid step of 0.5 release 0.5 as a force of 1 and leave 1.5.
    for (int a = 0; a < 3; ++a) force[a] += q[a] / s.mid_time_step;
    if (t.released_force != nullptr)
      for (int a = 0; a < 3; ++a) t.released_force[3 * static_cast<int64_t>(k - 1) + a] += q[a] / s.mid_time_step;
    if (t.node_pforce != nullptr) {
      double* pforce = t.node_pforce + 3 * static_cast<int64_t>(k - 1);
      // The record takes the whole released length, not its normal part; the normal only sets the
      // sign, minus along it and plus otherwise.
      if (dot3(q, t.node_norm + 3 * static_cast<int64_t>(k - 1)) > 0.0)
        pforce[0] -= released;
      else
        pforce[0] += released;
      // Zero means that no time is set yet, so the first nonzero one stays.
      if (s.has_air && pforce[0] != 0.0 && pforce[1] == 0.0) pforce[1] = s.sim_time;
    }
    for (int a = 0; a < 3; ++a) p[a] = static_cast<float>(stored[a] - q[a]);
  }

  // Step 7: the per-part contact sums.
  if (t.part_sums != nullptr)
    for (int32_t part = 1; part <= t.n_parts; ++part) {
      double* one = t.part_sums + part_words * static_cast<int64_t>(part - 1);
      for (int32_t sl = 2; sl <= t.slices; ++sl) {
        double* other = one + part_words * static_cast<int64_t>(t.n_parts) * (sl - 1);
        for (const int32_t v : gathered_part_values) {
          one[v - 1] += other[v - 1];
          other[v - 1] = 0.0;
        }
      }
    }
}

void create_nodal_load_segments() {
  // The slice count must be worked out as in model_load_tables, since the release walks that many
  // slices of these segments.
  const int64_t slices = std::max(1, smp_thread_count);
  create_segment("ip_pdomain_face_imp", "r", face_words * slices * n_faces);
  create_segment("ip_pdomain_impulse", "s", 3 * slices * n_nodes);
  if (db_segment_room("ip_node_pforce", db_kind_r) < 3 * int64_t{n_nodes})
    create_segment("ip_node_pforce", "r", 3 * int64_t{n_nodes});
}

namespace {

// The model's face and node tables and the domain's smoothing settings.
ImpulseLoadTables model_load_tables() {
  // Offsets and counts are read anew on each call. Optional tables stay null here, and the release
  // skips what they feed.
  ImpulseLoadTables t;
  t.n_faces = n_faces;
  t.n_nodes = n_nodes;
  t.n_parts = n_parts;
  t.slices = std::max(1, smp_thread_count);
  t.face1 = ia + ip_face_1;
  t.face4 = ia + ip_face_4;
  t.face5 = ia + ip_face_5;
  t.face_ext = ia + ip_face_ext;
  t.face_neigh = ia + ip_face_neigh;
  t.face_norm = ra + ip_face_norm;
  t.face_area = ra + ip_face_area;
  t.node_ext = ia + ip_node_ext;
  t.node_norm = ra + ip_node_norm;
  return t;
}

ImpulseLoadSettings model_load_settings() {
  ImpulseLoadSettings s;
  s.tau = sa[ip_pdomain_rdata + domain_rword::impulse_tau - 1];
  s.smoothing = sa[ip_pdomain_rdata + domain_rword::impulse_smoothing - 1];
  s.time_step = time_step;
  s.mid_time_step = 0.5 * (time_step + previous_time_step);
  s.sim_time = sim_time;
  s.velocity_factor = current_unit_factors[quantity_velocity];
  s.has_air = ia[ip_pdomain_idata + domain_iword::air_count - 1] > 0;
  return s;
}

}  // namespace

void particle_nodal_loads(double* released_force) {
  ImpulseLoadTables t = model_load_tables();
  t.released_force = released_force;
  t.face_imp = ra + ip_pdomain_face_imp;
  t.node_impulse = sa + ip_pdomain_impulse;
  t.node_force = ra + ip_node_force;
  t.node_pforce = ra + ip_node_pforce;
  t.part_sums = ra + ip_pdomain_ascii;
  if (blast_export_active == 1) {
    t.blast_iface = ia + ip_blastexp_iface;
    t.blast_rface = ra + ip_blastexp_rface;
  }
  release_face_impulses(t, model_load_settings());
  if (blast_export_active == 1) face_rate_track();
}

void particle_nodal_share(double* face_imp, float* node_impulse, double* released_force) {
  ImpulseLoadTables t = model_load_tables();
  t.slices = 1;
  t.face_imp = face_imp;
  t.node_impulse = node_impulse;
  // The share's force goes through node_force while released_force stays null, or each force would
  // be added twice. With node_pforce, part_sums and blast_iface null too, the model's records stay
  // untouched.
  t.node_force = released_force;
  release_face_impulses(t, model_load_settings());
}
