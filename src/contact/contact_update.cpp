#include "contact/contact_update.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

double contact_node_displacements() {
  float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
  double largest = 0.0;
  bool any = false;
  // Minima and maxima only: the same on any team.
  const int32_t nodes = n_contact_nodes;
  const int32_t team = team_size(nodes, 10);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1) reduction(min : lo[:3]) \
    reduction(max : hi[:3], largest) reduction(|| : any)
  for (int32_t k = 1; k <= nodes; ++k) {
    const int32_t n = ia[ip_csup_node + k - 1];
    if (ia[ip_node_free + n - 1] != 0 || ia[ip_node_ext + n - 1] == 0) continue;
    float d[3];
    for (int c = 0; c < 3; ++c) {
      const int64_t at = 3 * int64_t{n - 1} + c;
      d[c] = static_cast<float>(sim_time == 0.0 ? ra[ip_node_velo + at] * time_step
                                                : ra[ip_node_coord + at] - ra[ip_node_old_coord + at]);
      lo[c] = std::min(lo[c], d[c]);
      hi[c] = std::max(hi[c], d[c]);
    }
    const double length = std::sqrt(double{d[0]} * d[0] + double{d[1]} * d[1] + double{d[2]} * d[2]);
    float* out = &sa[ip_csup_ndisp + 4 * int64_t{n - 1}];
    for (int c = 0; c < 3; ++c) out[c] = d[c];
    out[3] = static_cast<float>(length);
    largest = std::max(largest, length);
    any = true;
  }
  // Without a qualifying node the box is empty and bounds no motion.
  float diagonal = 0.0f;
  if (any) {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  contact_motion_bound = 1.1 * diagonal;
  contact_rdat(1, contact_rword::motion_bound_copy) = contact_motion_bound;
  return largest;
}

void gather_face_node_positions() {
  const int64_t current = current_face_buffer(), previous = previous_face_buffer();
  const bool refill_previous = contact_topology_changed != 0 || sim_time <= 0.0;
  const int32_t faces = n_faces;
  const int32_t team = team_size(faces, 40);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t f = 1; f <= faces; ++f) {
    if (ia[ip_face_ext + f - 1] == 0) continue;
    fill_face_slots(current, ip_node_coord, f);
    if (refill_previous) fill_face_slots(previous, ip_node_old_coord, f);
  }
  if (sim_time == 0.0) std::copy(&ra[current], &ra[current] + 48 * int64_t{n_faces}, &ra[previous]);
}

void contact_point_positions() {
  const int64_t xf = current_face_buffer(), xf0 = previous_face_buffer();
  const int64_t xc = current_point_buffer(), xc0 = previous_point_buffer();
  const int32_t faces = n_contact_faces;
  const int32_t team = team_size(faces, 60);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t f = ia[ip_csup_face + j - 1];
    if (ia[ip_face_ext + f - 1] == 0) continue;
    const int32_t type = face_type(f);
    const int32_t count = face_type_node_count(type);
    const double* now = &ra[xf + 48 * int64_t{f - 1}];
    const double* before = &ra[xf0 + 48 * int64_t{f - 1}];
    for (int32_t p = ia[ip_csup_ptr_pene + j - 1]; p < ia[ip_csup_ptr_pene + j]; ++p) {
      double values[16] = {};
      point_shape_values(type, &ra[ip_csup_xi + 3 * int64_t{p - 1}], values);
      // Summed in locals: the sums in the buffers themselves would be
      // stored and read back at every term (the buffers may alias).
      double x[3] = {0.0, 0.0, 0.0}, x0[3] = {0.0, 0.0, 0.0};
      for (int32_t k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d) {
          x[d] += values[k] * now[3 * k + d];
          x0[d] += values[k] * before[3 * k + d];
        }
      for (int d = 0; d < 3; ++d) {
        ra[xc + 3 * int64_t{p - 1} + d] = x[d];
        ra[xc0 + 3 * int64_t{p - 1} + d] = x0[d];
      }
    }
  }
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
  std::fill(&sa[ip_csup_force], &sa[ip_csup_force] + 3 * int64_t{n_nodes}, 0.0f);
  contact_faces_of_step();

  const double moved = contact_node_displacements();
  contact_search_margin -= moved;
  if (activation_time_passed()) contact_search_margin = 0.0;
  gather_face_node_positions();

  int32_t steps_since_rebuild = 0;
  if (contact_search_margin <= 0.0 || contact_topology_changed == 1) {
    const float fill =
        1.0f - static_cast<float>(contact_longest_list()) / static_cast<float>(std::max(100, max_contact_candidates));
    contact_face_geometry();
    contact_point_positions();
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
    contact_point_positions();
    steps_since_rebuild = contact_steps_since_rebuild() + 1;
  }
  contact_topology_changed = 0;
  contact_steps_since_rebuild() = steps_since_rebuild;
  seed_contact_search_context();
  timer_stop(timer_contact_setup);
}
