#include "contact/contact_update.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contact/contact_candidates.h"
#include "contact/contact_face_activation.h"
#include "contact/contact_face_geometry.h"
#include "contact/contact_pair_evaluation.h"
#include "contact/contact_search_thread.h"
#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "maths/face_shape.h"
#include "model/parts/part_tables.h"
#include "platform/thread_teams.h"
#include "state/contact_state.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

inline const double* node_xyz(int64_t segment, int32_t node) { return &ra[segment + 3 * int64_t{node - 1}]; }

}  // namespace

// Smallest 2 sqrt(m / (A k)) over the active faces, each with the penalty
// stiffness it can act with: the largest stiffness given by a definition,
// or the automatic stiffness of the face's part (which holds the speed
// factor of the set-up) when that is larger; each combined with the step of
// the element that owns the face. 1e20 when no face has a stiffness.
double contact_time_step_bound() {
  double given = 0.0;
  for (int32_t i = 1; i <= contact_count; ++i) given = std::max(given, contact_rdat(i, contact_rword::stiffness));
  double bound = 1e20;
  for (int32_t j = 1; j <= n_contact_faces; ++j) {
    if (ia[ip_csup_active + j - 1] != 1) continue;
    const int32_t part = ia[ip_csup_part + j - 1];
    const double automatic = part > 0 ? static_cast<double>(sa[ip_csup_pstiff + part - 1]) : 0.0;
    const double k = std::max(given, automatic);
    if (k == 0.0) continue;
    const int32_t* conn = &ia[ip_csup_conn + 3 * int64_t{j - 1}];
    const double* x1 = node_xyz(ip_node_coord, conn[0]);
    const double* x2 = node_xyz(ip_node_coord, conn[1]);
    const double* x3 = node_xyz(ip_node_coord, conn[2]);
    const double a[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
    const double b[3] = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double area = 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // A degenerate face has no step of its own.
    if (area <= 0.0) continue;
    const double step = 2.0 * std::sqrt(sa[ip_csup_dens + j - 1] / (area * k));
    bound = std::min(bound, with_element_step(j, step));
  }
  return bound;
}

bool activation_time_passed() {
  for (int32_t i = 1; i <= contact_count; ++i) {
    const double t = contact_rdat(i, contact_rword::activation);
    if (t > sim_time - time_step && t <= sim_time) return true;
  }
  return false;
}

namespace {

void fill_face_slots(int64_t buffer, int64_t coordinates, int32_t f) {
  int32_t nodes[max_face_nodes];
  face_nodes(f, nodes);
  const int32_t count = face_type_node_count(face_type(f));
  double* slots = &ra[buffer + 48 * int64_t{f - 1}];
  for (int32_t k = 0; k < count; ++k) {
    if (nodes[k] == 0) continue;
    const double* x = node_xyz(coordinates, nodes[k]);
    for (int d = 0; d < 3; ++d) slots[3 * k + d] = x[d];
  }
}

// Shape values of the face type at a contact point's parent-face
// coordinates (area coordinates on a triangle, (s, t) on a quadrilateral).
void point_shape_values(int32_t type, const double* xi, double values[16]) {
  if (type % 2 == 1) {
    face_shape_values_tri(values, xi, type);
  } else {
    face_shape_values_quad(values, xi, type);
  }
}

// Whether the previous point buffer holds the contact points of the previous
// face buffer, as the last call left them (then only the current points
// are formed), and the segments and counts it holds them for.
struct PreviousPoints {
  bool held = false;
  int64_t xf = 0, xf0 = 0, xc = 0, xc0 = 0;
  int32_t faces = 0, points = 0;
  bool same_layout() const {
    return xf == ip_csup_xf && xf0 == ip_csup_xf0 && xc == ip_csup_xc && xc0 == ip_csup_xc0 &&
           faces == n_contact_faces && points == n_contact_points;
  }
};
PreviousPoints previous_points;

// The box of the step's node displacements and its largest length.
struct NodeMotion {
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  double largest = 0.0;
  bool any = false;
};

// One thread's share of the displacements of the contact nodes, merged into
// `total` (minima and maxima only: the same on any team); no barrier.
void node_displacements_shared(NodeMotion& total) {
  NodeMotion mine;
  const int32_t nodes = n_contact_nodes;
#pragma omp for schedule(static) nowait
  for (int32_t k = 1; k <= nodes; ++k) {
    const int32_t n = ia[ip_csup_node + k - 1];
    if (ia[ip_node_free + n - 1] != 0 || ia[ip_node_ext + n - 1] == 0) continue;
    float d[3];
    for (int c = 0; c < 3; ++c) {
      const int64_t at = 3 * int64_t{n - 1} + c;
      d[c] = static_cast<float>(sim_time == 0.0 ? ra[ip_node_velo + at] * time_step
                                                : ra[ip_node_coord + at] - ra[ip_node_old_coord + at]);
      mine.lo[c] = std::min(mine.lo[c], d[c]);
      mine.hi[c] = std::max(mine.hi[c], d[c]);
    }
    const double length = std::sqrt(double{d[0]} * d[0] + double{d[1]} * d[1] + double{d[2]} * d[2]);
    float* out = &sa[ip_csup_ndisp + 4 * int64_t{n - 1}];
    for (int c = 0; c < 3; ++c) out[c] = d[c];
    out[3] = static_cast<float>(length);
    mine.largest = std::max(mine.largest, length);
    mine.any = true;
  }
#pragma omp critical(contact_node_motion)
  {
    for (int c = 0; c < 3; ++c) {
      total.lo[c] = std::min(total.lo[c], mine.lo[c]);
      total.hi[c] = std::max(total.hi[c], mine.hi[c]);
    }
    total.largest = std::max(total.largest, mine.largest);
    total.any = total.any || mine.any;
  }
}

}  // namespace

namespace {

// The shape values of every contact point at its coordinates in its parent
// face, kept from step to step: those coordinates and the face types are
// fixed from the set-up on, so a point's position is the same weighted sum
// of its face's node slots in every step. Formed again whenever the
// previous positions are (the surface changed, time 0, the segments
// moved); a face whose type no longer matches has its values formed at
// each point, as before they were kept.
struct PointShapeValues {
  std::vector<double> values;  // per point, the values of its face's nodes
  std::vector<int64_t> first;  // per contact face, where its points' values start
  std::vector<int32_t> type;   // per contact face, the face type they are for
  // The contact faces of each face of the face table, in ascending order:
  // those of face f are contact[start[f - 1]] .. contact[start[f] - 1].
  std::vector<int32_t> start, contact;
  int32_t parents = 0;  // the faces of the face table they were sorted for
  bool held = false;
  bool fits() const {
    return held && parents == n_faces && type.size() == static_cast<size_t>(n_contact_faces) &&
           first.back() == static_cast<int64_t>(values.size());
  }
};
PointShapeValues point_shape;

// Single-core cost of one contact point's shape values, for the team.
constexpr int64_t shape_ns_per_point = 40;

void form_point_shape_values() {
  PointShapeValues& w = point_shape;
  const int32_t faces = n_contact_faces;
  w.first.resize(static_cast<size_t>(faces) + 1);
  w.type.resize(static_cast<size_t>(faces));
  int64_t total = 0;
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t type = face_type(ia[ip_csup_face + j - 1]);
    w.type[j - 1] = type;
    w.first[j - 1] = total;
    total += int64_t{face_type_node_count(type)} * (ia[ip_csup_ptr_pene + j] - ia[ip_csup_ptr_pene + j - 1]);
  }
  w.first[faces] = total;
  // The contact faces by their parent face, a counting sort.
  const int32_t parents = n_faces;
  w.start.assign(static_cast<size_t>(parents) + 1, 0);
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t f = ia[ip_csup_face + j - 1];
    if (f >= 1 && f <= parents) ++w.start[f];
  }
  for (int32_t f = 1; f <= parents; ++f) w.start[f] += w.start[f - 1];
  w.contact.resize(static_cast<size_t>(w.start[parents]));
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t f = ia[ip_csup_face + j - 1];
    if (f >= 1 && f <= parents) w.contact[w.start[f - 1]++] = j;
  }
  for (int32_t f = parents; f >= 1; --f) w.start[f] = w.start[f - 1];
  w.start[0] = 0;
  w.parents = parents;
  w.values.resize(static_cast<size_t>(total));
  double* out = w.values.data();
  const int64_t* first = w.first.data();
  const int32_t* types = w.type.data();
  const int32_t team = team_size(n_contact_points, shape_ns_per_point);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t count = face_type_node_count(types[j - 1]);
    const int32_t p0 = ia[ip_csup_ptr_pene + j - 1];
    for (int32_t p = p0; p < ia[ip_csup_ptr_pene + j]; ++p) {
      double values[16] = {};
      point_shape_values(types[j - 1], &ra[ip_csup_xi + 3 * int64_t{p - 1}], values);
      std::copy(values, values + count, out + first[j - 1] + int64_t{p - p0} * count);
    }
  }
  w.held = true;
}

// The point at `values` times the node slots of its face: each coordinate
// summed over the nodes in their order, in three scalars (summed in an
// array, or in the buffers themselves, every term is stored and read back
// before the next is added), with the node count known to the compiler for
// three- and four-node faces.
template <int Count>
inline void weighted_point(const double* values, const double* slots, int32_t count, double* out) {
  const int32_t n = Count > 0 ? Count : count;
  double x = 0.0, y = 0.0, z = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    const double v = values[k];
    x += v * slots[3 * k];
    y += v * slots[3 * k + 1];
    z += v * slots[3 * k + 2];
  }
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

inline void weighted_point_of(const double* values, const double* slots, int32_t count, double* out) {
  if (count == 4) {
    weighted_point<4>(values, slots, count, out);
  } else if (count == 3) {
    weighted_point<3>(values, slots, count, out);
  } else {
    weighted_point<0>(values, slots, count, out);
  }
}

// The points of contact face j whose parent face's slots are at `now` (and,
// with `before`, at `before` for the previous points).
void form_face_points(int32_t j, int32_t type, const double* now, const double* before, int64_t xc, int64_t xc0) {
  const PointShapeValues& w = point_shape;
  const int32_t count = face_type_node_count(type);
  const bool same_type = w.type[j - 1] == type;
  const int32_t p0 = ia[ip_csup_ptr_pene + j - 1];
  for (int32_t p = p0; p < ia[ip_csup_ptr_pene + j]; ++p) {
    double formed[16];
    const double* values = w.values.data() + w.first[j - 1] + int64_t{p - p0} * count;
    if (!same_type) {
      std::fill(formed, formed + 16, 0.0);
      point_shape_values(type, &ra[ip_csup_xi + 3 * int64_t{p - 1}], formed);
      values = formed;
    }
    weighted_point_of(values, now, count, &ra[xc + 3 * int64_t{p - 1}]);
    if (before != nullptr) weighted_point_of(values, before, count, &ra[xc0 + 3 * int64_t{p - 1}]);
  }
}

}  // namespace

double contact_node_motion_and_face_nodes(bool with_points) {
  const int64_t current = current_face_buffer(), previous = previous_face_buffer();
  const int64_t xc = current_point_buffer(), xc0 = previous_point_buffer();
  const bool refill_previous = contact_topology_changed != 0 || sim_time <= 0.0;
  if (refill_previous) previous_points.held = false;
  // The previous points too when the previous face buffer is refilled or
  // the segments moved (see contact_point_positions).
  const bool both = !(previous_points.held && previous_points.same_layout());
  if (with_points && (both || !point_shape.fits())) form_point_shape_values();
  // At time 0 the previous slots become copies of the current ones.
  const bool start = sim_time == 0.0;
  const int64_t forces = 3 * int64_t{n_nodes};
  const int32_t faces = n_faces;
  NodeMotion motion;
  const int64_t point_work = with_points ? int64_t{n_contact_points} * (both ? 20 : 10) : 0;
  const int32_t team = team_size(int64_t{n_contact_nodes} * 10 + int64_t{faces} * 40 + point_work, 1);
#pragma omp parallel num_threads(team) if (team > 1)
  {
#pragma omp for schedule(static) nowait
    for (int64_t i = 0; i < forces; ++i) sa[ip_csup_force + i] = 0.0f;
    node_displacements_shared(motion);
    // Each face's contact points are formed while its slots are at hand.
#pragma omp for schedule(static) nowait
    for (int32_t f = 1; f <= faces; ++f) {
      if (ia[ip_face_ext + f - 1] == 0) continue;
      fill_face_slots(current, ip_node_coord, f);
      if (refill_previous) fill_face_slots(previous, ip_node_old_coord, f);
      if (!with_points) continue;
      const int32_t type = face_type(f);
      const double* now = &ra[current + 48 * int64_t{f - 1}];
      const double* before = both ? (start ? now : &ra[previous + 48 * int64_t{f - 1}]) : nullptr;
      for (int32_t at = point_shape.start[f - 1]; at < point_shape.start[f]; ++at)
        form_face_points(point_shape.contact[at], type, now, before, xc, xc0);
    }
  }
  if (start) std::copy(&ra[current], &ra[current] + 48 * int64_t{n_faces}, &ra[previous]);
  if (with_points)
    previous_points = {true, ip_csup_xf, ip_csup_xf0, ip_csup_xc, ip_csup_xc0, n_contact_faces, n_contact_points};
  // Without a qualifying node the box is empty and bounds no motion.
  float diagonal = 0.0f;
  if (motion.any) {
    const float dx = motion.hi[0] - motion.lo[0], dy = motion.hi[1] - motion.lo[1],
                dz = motion.hi[2] - motion.lo[2];
    diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  contact_motion_bound = 1.1 * diagonal;
  contact_rdat(1, contact_rword::motion_bound_copy) = contact_motion_bound;
  return motion.largest;
}

void contact_point_positions() {
  const int64_t xf = current_face_buffer(), xf0 = previous_face_buffer();
  const int64_t xc = current_point_buffer(), xc0 = previous_point_buffer();
  // The buffers swap roles with the face buffers, and a face's slots in
  // both are written only here (and its node slots only by the gather):
  // the previous points are the current points of the last call, formed
  // from the same node slots, unless the previous face buffer was refilled
  // or the segments changed.
  const bool both = !(previous_points.held && previous_points.same_layout());
  if (both || !point_shape.fits()) form_point_shape_values();
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(n_contact_points, both ? 20 : 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t f = ia[ip_csup_face + j - 1];
    if (ia[ip_face_ext + f - 1] == 0) continue;
    const double* now = &ra[xf + 48 * int64_t{f - 1}];
    form_face_points(j, face_type(f), now, both ? &ra[xf0 + 48 * int64_t{f - 1}] : nullptr, xc, xc0);
  }
  previous_points = {true, ip_csup_xf, ip_csup_xf0, ip_csup_xc, ip_csup_xc0, n_contact_faces, n_contact_points};
}

void contact_faces_of_step() {
  for (int32_t part = 1; part <= n_parts; ++part)
    ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + part_slot_in_contact - 1] = 0.0;
  update_contact_face_activity();
  if (sim_time == 0.0) {
    contact_start_step_bound = contact_time_step_bound();
    contact_rdat(1, contact_rword::start_step_bound_copy) = contact_start_step_bound;
    initial_contact_penetrations.clear();
  }
}

void contact_step_cpu() {
  std::fill(&sa[ip_face_pressure], &sa[ip_face_pressure] + n_faces, 0.0f);
  if (contact_count == 0) return;
  timer_start(timer_contact_setup);
  contact_faces_of_step();

  const double moved = contact_node_motion_and_face_nodes(true);
  contact_search_margin -= moved;
  if (activation_time_passed()) contact_search_margin = 0.0;

  int32_t steps_since_rebuild = 0;
  if (contact_search_margin <= 0.0 || contact_topology_changed == 1) {
    const float fill =
        1.0f - static_cast<float>(contact_longest_list()) / static_cast<float>(std::max(100, max_contact_candidates));
    contact_face_geometry();
    face_bulge_heights();
    const double length = contact_face_search_sizes();
    double margin = contact_topology_changed == 1 ? fill * std::min(0.05 * length, 5.0 * moved)
                                                  : fill * std::min(0.4 * length, 40.0 * moved);
    if (contact_last_margin() != 0.0) margin = std::min(margin, 1.1 * contact_last_margin());
    contact_search_margin = std::max(margin, 1.1 * moved + 0.01 * length);
    for (int32_t p = 1; p <= n_contact_points; ++p) sa[ip_csup_dmin + 2 * int64_t{p - 1}] = 0.0f;
    const int64_t cleared = int64_t{n_contact_points} * std::min(max_contact_candidates, contact_longest_list());
    std::fill(&sa[ip_csup_gpu_dist], &sa[ip_csup_gpu_dist] + std::max<int64_t>(0, cleared), 0.0f);
    int32_t longest = 0;
    search_contact_candidates(longest);
    contact_last_margin() = contact_search_margin;
    contact_longest_list() = longest;
  } else {
    contact_face_geometry();
    steps_since_rebuild = contact_steps_since_rebuild() + 1;
  }
  contact_topology_changed = 0;
  contact_steps_since_rebuild() = steps_since_rebuild;
  hold_contact_element_steps();
  seed_contact_search_context();
  timer_stop(timer_contact_setup);
}
