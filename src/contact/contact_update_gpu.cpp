#include "contact/contact_update_gpu.h"

#include <algorithm>
#include <cmath>

#include "contact/contact_candidates.h"
#include "contact/contact_face_geometry.h"
#include "contact/contact_pair_evaluation.h"
#include "contact/contact_search_thread.h"
#include "contact/contact_update.h"
#include "database/model_counts.h"
#include "gpu/gpu_solver.h"
#include "state/contact_state.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/timers.h"

void contact_face_areas() {
  for (int32_t j = 1; j <= n_contact_faces; ++j) {
    if (ia[ip_face_ext + ia[ip_csup_face + j - 1] - 1] == 0) continue;
    const int32_t* conn = &ia[ip_csup_conn + 3 * int64_t{j - 1}];
    const double* x1 = &ra[ip_node_coord + 3 * int64_t{conn[0] - 1}];
    const double* x2 = &ra[ip_node_coord + 3 * int64_t{conn[1] - 1}];
    const double* x3 = &ra[ip_node_coord + 3 * int64_t{conn[2] - 1}];
    const double a[3] = {x1[0] - x3[0], x1[1] - x3[1], x1[2] - x3[2]};
    const double b[3] = {x2[0] - x3[0], x2[1] - x3[1], x2[2] - x3[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    sa[ip_csup_area + j - 1] = static_cast<float>(0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
  }
}

int32_t contact_master_face(int32_t p) {
  const int32_t master = ia[ip_csup_master + p - 1];
  if (contact_on_gpu != 1 || master == 0) return master;
  return ia[ip_csup_gpu_coll + int64_t{master - 1} * n_contact_points + p - 1];
}

double contact_largest_speed() {
  double largest = 0.0;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (ia[ip_node_free + n - 1] != 0 || ia[ip_node_ext + n - 1] == 0) continue;
    const double* v = &ra[ip_node_velo + 3 * int64_t{n - 1}];
    largest = std::max(largest, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
  if (max_nodal_velocity != 0.0) largest = std::min(largest, max_nodal_velocity);
  return largest;
}

void contact_step_gpu() {
  std::fill(&sa[ip_face_pressure], &sa[ip_face_pressure] + n_faces, 0.0f);
  if (contact_count == 0) return;
  timer_start(timer_contact_setup);
  const double speed = contact_largest_speed();

  // The node displacements and the motion bound of the step, as on the
  // host: the search thread's budgets, face travel and reach read them on
  // both paths (the device keeps its own travel for its search); and the
  // face node buffers.
  const double host_moved = contact_node_motion_and_face_nodes();
  // The device recomputes the points, normals and heights and spends its
  // search budget; it asks for a rebuild of its candidates through
  // `rebuild`.
  double moved = 0.0;
  int32_t rebuild = 0;
  void* const prepare[13] = {&ia[ip_csup_gpu_ncoll], &sa[ip_csup_force],        &sa[ip_csup_gpu_dist],
                             &sa[ip_csup_norm],      &sa[ip_csup_slide],        &sa[ip_csup_h1],
                             &sa[ip_csup_h2],        &sa[ip_csup_h3],           &ra[ip_node_velo],
                             &ra[current_point_buffer()], &ra[previous_point_buffer()], &ra[ip_csup_rdat],
                             &moved};
  gpu_contact_prepare(prepare, contact_topology_changed, &rebuild, speed, time_step, sim_time);
  contact_faces_of_step();

  // The search margin runs down by the host's largest node displacement and
  // is renewed when spent or when faces changed, by the host's rule, apart
  // from the device's own rebuilds (its travel bound and velocity factor
  // time those): the points' search budgets are cleared at the steps a host
  // run clears them, so that both paths examine the same points in a step.
  // Between these renewals a point keeps its budget, and one passed over
  // adds only its own face's share to the critical contact step.
  contact_search_margin -= host_moved;
  if (activation_time_passed()) contact_search_margin = 0.0;
  const bool renewed = contact_search_margin <= 0.0 || contact_topology_changed == 1;
  if (renewed || rebuild == 1) {
    // The device keeps the normals; the areas that size the search come
    // from here (nothing else fills them on this path, and without them the
    // search thickness of time 0 stayed 0, so initial penetrations deeper
    // than the tolerance were never found). The device reads the sizes at
    // its rebuilds, the margin takes the length at the renewals.
    contact_face_areas();
    face_bulge_heights();
    const double length = contact_face_search_sizes();
    if (renewed) {
      const float fill =
          1.0f - static_cast<float>(contact_longest_list()) / static_cast<float>(std::max(100, max_contact_candidates));
      double margin = contact_topology_changed == 1 ? fill * std::min(0.05 * length, 5.0 * host_moved)
                                                    : fill * std::min(0.4 * length, 40.0 * host_moved);
      if (contact_last_margin() != 0.0) margin = std::min(margin, 1.1 * contact_last_margin());
      contact_search_margin = std::max(margin, 1.1 * host_moved + 0.01 * length);
      contact_last_margin() = contact_search_margin;
      for (int32_t p = 1; p <= n_contact_points; ++p) sa[ip_csup_dmin + 2 * int64_t{p - 1}] = 0.0f;
      gpu_contact_forget_gaps();
    }
  }

  int32_t slots = contact_longest_list();
  int32_t exterior = n_exterior_contact_faces;
  void* const search[14] = {&ia[ip_csup_gpu_coll], &sa[ip_csup_gpu_gauss], &ia[ip_csup_active], &ia[ip_csup_conn],
                            &ia[ip_csup_gpu_nactive], &ra[ip_node_velo], &ra[ip_node_coord], &sa[ip_csup_gpu_crv],
                            &sa[ip_csup_gpu_pene], &sa[ip_csup_norm], &sa[ip_csup_h1], &sa[ip_csup_h2],
                            &sa[ip_csup_h3], &ia[ip_csup_element]};
  gpu_contact_search(search, contact_search_margin, &slots, &exterior, contact_topology_changed, time_step, sim_time);
  contact_longest_list() = slots;
  if (sim_time == 0.0) {
    // The first step's report of points too deep to catch, from the host's
    // geometry of this step: the device's copies are waited for first, so
    // that the host writes nothing they still write.
    gpu_contact_sync();
    contact_face_geometry();
    find_initial_penetrations(2.0 * contact_search_margin);
  }
  contact_steps_since_rebuild() = 0;
  contact_topology_changed = 0;
  hold_contact_element_steps();
  seed_contact_search_context();
  timer_stop(timer_contact_setup);
}
