/*
 * Switches contact faces on and off as the outer surface of the model changes.
 * update_contact_face_activity runs face_step on every contact face, which tests for merged nodes,
 * an interior position and the face's geometry, and passes a face that joins to activate for its
 * corner order, owner element and contact mass. The mass in ip_csup_dens also serves as memory:
 * zero marks a face that still has to be set up. Changes are passed to the device afterwards if
 * contact runs there.
 */
#include "contact/contact_face_activation.h"

#include <algorithm>
#include <utility>

#include "state/contact_state.h"
#include "database/element_relations.h"
#include "database/work_arrays.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "state/run_control.h"
#include "database/model_counts.h"
#include "gpu/gpu_solver.h"
#include "platform/thread_teams.h"

namespace {

// Contact mass of a face as a share of its owner element's mass, by face
// type code 1..6.
constexpr double mass_factor[7] = {0.0, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};

inline int32_t& conn(int32_t face, int k) { return ia[ip_csup_conn + 3 * int64_t{face - 1} + k]; }

bool node_merged(int32_t node) {
  return ia[ip_node_merge + node - 1] != 0 && ia[ip_merge_n2f + node - 1] >= 0;
}

void switch_off(int32_t j) {
  ia[ip_csup_active + j - 1] = 0;
  // Clearing the mass makes face_step run activate again when the face returns.
  sa[ip_csup_dens + j - 1] = 0.0f;
}

// Corners (N1, N2, N3) become (N3, N2, N1), with their coordinate pairs.
void reverse_corners(int32_t j) {
  // Turns the normal round: corners 4, 5, 6 become 6, 5, 4. The middle corner and its coordinate
  // pair stay in place.
  std::swap(conn(j, 0), conn(j, 2));
  float* loc = &sa[ip_csup_parloc + 6 * int64_t{j - 1}];
  std::swap(loc[0], loc[4]);
  std::swap(loc[1], loc[5]);
}

bool centre_inside_geometry(int32_t j, int32_t geometry_id) {
  int32_t id = geometry_id, type = 0;
  double params[16] = {};
  geometry_find(id, type, params, 0);
  // An unknown geometry counts as outside, so its faces stay off.
  if (id == -1) return false;
  double centre[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) centre[d] += ra[ip_node_coord + 3 * int64_t{conn(j, k) - 1} + d] / 3.0;
  int32_t inside = 0;
  point_in_geometry(centre, params, type, inside, 0.0);
  return inside != 0;
}

void activate(int32_t j, int32_t f, int32_t ext) {
  ia[ip_csup_active + j - 1] = 1;
  const int8_t reversed = ext == -1 ? 1 : 0;
  // The stored flag tells how the corners stand now, so a face that is switched on again with the
  // same orientation is not turned a second time.
  if (contact_face_reversed[j - 1] != reversed) {
    reverse_corners(j);
    contact_face_reversed[j - 1] = reversed;
  }
  const int32_t first = ia[ip_face_2 + f - 1], after = ia[ip_face_2 + f];
  // With owner entries 5 and 6 (first = 5, after = 7), ext = -1 takes entry 5 and any other value
  // entry 6. A single owner is taken in either case.
  const int32_t entry = (after - first == 1 || ext == -1) ? first : after - 1;
  const int32_t element = ia[ip_face_3 + 2 * int64_t{entry - 1}];
  const int32_t family = ia[ip_face_3 + 2 * int64_t{entry - 1} + 1];
  const int32_t type = std::clamp(ia[ip_face_1 + 6 * int64_t{f - 1} + 4], 1, 6);
  sa[ip_csup_dens + j - 1] = static_cast<float>(mass_factor[type] * element_mass(element, family));
  ia[ip_csup_element + 2 * int64_t{j - 1}] = element;
  ia[ip_csup_element + 2 * int64_t{j - 1} + 1] = family;
}

// One face's step of the activation; true when it was activated.
bool face_step(int32_t j, int32_t merged_allowed, bool geometry_test) {
  const int32_t f = ia[ip_csup_face + j - 1];
  if (merged_allowed == 0 && node_merged(conn(j, 0)) && node_merged(conn(j, 1)) && node_merged(conn(j, 2))) {
    switch_off(j);
    return false;
  }
  const int32_t ext = ia[ip_face_ext + f - 1];
  if (ext == 0) {
    switch_off(j);
    return false;
  }
  const int32_t geometry_id = ia[ip_csup_idgeo + j - 1];
  if (geometry_id != 0 && geometry_test) {
    if (!centre_inside_geometry(j, geometry_id)) {
      // The state -1 parks the face but keeps its mass, so on re-entry the flag alone goes back to
      // 1 without another activate. Between two geometry tests a parked face stays parked.
      ia[ip_csup_active + j - 1] = -1;
      return false;
    }
    ia[ip_csup_active + j - 1] = 1;
  } else if (ia[ip_csup_active + j - 1] == -1) {
    return false;
  }
  if (sa[ip_csup_dens + j - 1] != 0.0f) return false;
  activate(j, f, ext);
  return true;
}

}  // namespace

void update_contact_face_activity() {
  if (contact_face_reversed.size() != static_cast<size_t>(n_contact_faces))
    contact_face_reversed.assign(n_contact_faces, 0);
  // The counter runs from 0 to 100, so the geometry test comes in every 101st call.
  contact_geometry_check_counter = contact_geometry_check_counter >= 100 ? 0 : contact_geometry_check_counter + 1;
  const bool geometry_test = contact_geometry_check_counter == 0;
  int32_t merged_allowed = 0;
  // One definition that allows merged faces allows them for all contact faces.
  for (int32_t i = 0; i < contact_count; ++i)
    merged_allowed = std::max(merged_allowed,
                              ia[ip_csup_idat + int64_t{contact_record_words} * i + contact_iword::merged_faces - 1]);

  // Each face changes only its own words; the team stays at one thread in
  // the steps that test faces against geometry objects.
  const int32_t faces = n_contact_faces;
  const int32_t team = geometry_test ? 1 : team_size(faces, 10);
  bool activated = false;
  // Any face whose flag changed (on, off, outside its geometry and back):
  // the device hears of each, also of a face that re-enters its geometry
  // without a change of topology.
  bool flags_changed = false;
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1) reduction(|| : activated, flags_changed)
  for (int32_t j = 1; j <= faces; ++j) {
    const int32_t before = ia[ip_csup_active + j - 1];
    if (face_step(j, merged_allowed, geometry_test)) activated = true;
    if (ia[ip_csup_active + j - 1] != before) flags_changed = true;
  }
  if (activated) contact_topology_changed = 1;
  if (contact_on_gpu != 1) return;
  if (contact_topology_changed == 1 || flags_changed)
    gpu_contact_forces(&ia[ip_csup_active], &ia[ip_csup_conn], &ia[ip_csup_edge], &sa[ip_csup_parloc]);
  if (activated || flags_changed) {
    // The node marks are rebuilt from all active faces, since a node of a face that went off may
    // still belong to another active one.
    std::fill(&ia[ip_csup_gpu_nactive], &ia[ip_csup_gpu_nactive] + n_nodes, 0);
    for (int32_t j = 1; j <= faces; ++j)
      if (ia[ip_csup_active + j - 1] == 1)
        for (int k = 0; k < 3; ++k) ia[ip_csup_gpu_nactive + conn(j, k) - 1] = 1;
  }
}
