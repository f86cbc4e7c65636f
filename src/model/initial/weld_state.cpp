/*
 * Carries nodal stresses and state values of a welding run to the integration points of solid
 * elements. Both commands work in two passes: every entry is first gathered into one array of six
 * values and a mark per node, and only then does map_to_points interpolate from the corners and
 * hand each point to a callback that writes it. As the entries share that array, a node named
 * again takes the values and mark of the last card stored for it.
 */
#include "model/initial/weld_state.h"

#include <algorithm>
#include <vector>

#include "database/point_accessors.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "model/initial/corner_interpolation.h"
#include "model/setup_support.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace {

constexpr int32_t metal_volumetric_strain = 6;

// Nodal values and marks of one call.
struct NodalValues {
  std::vector<double> values;  // six per node
  std::vector<int32_t> marks;
};

NodalValues fresh_nodal_values() {
  NodalValues v;
  v.values.assign(6 * static_cast<size_t>(std::max(n_nodes, 0)), 0.0);
  v.marks.assign(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  return v;
}

// Number of node cards of entry k: the integers up to the list end, less
// the leading ones.
int32_t node_cards(int32_t code, int32_t k, int32_t leading) {
  // The count runs until weld_list_end, so the list must be closed. For the integers mark, node,
  // node, end with one leading integer, n stops at 4 and the result is 4 - 1 - 1 = 2.
  int32_t n = leading + 1;
  while (entry_int(code, k, n) != weld_list_end) ++n;
  return n - 1 - leading;
}

// Calls map(element, family, point, values) for every point of every solid
// element whose corner nodes are all marked 1.
template <class Map>
void map_to_points(const NodalValues& v, Map map) {
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t corners = corner_node_count[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      int32_t nodes[max_element_nodes] = {};
      ELEMENT_NODES(&e, &f, nodes);
      double corner_values[8][6] = {};
      bool all = true;
      for (int32_t c = 0; c < corners && all; ++c) {
        const int32_t node = nodes[c];
        // Mark 0 (no value) and a mark of 2 or more both rule the element out, and its points keep
        // what they had. The node < 1 test comes first because it guards the index.
        if (node < 1 || v.marks[static_cast<size_t>(node - 1)] != 1) {
          all = false;
          break;
        }
        for (int32_t q = 0; q < 6; ++q) corner_values[c][q] = v.values[6 * static_cast<size_t>(node - 1) + q];
      }
      if (!all) continue;
      for (int32_t p = 1; p <= points_per_element[f]; ++p) {
        double out[6] = {};
        interpolate_corners(f, p, corner_values, out);
        map(e, f, p, out);
      }
    }
  }
}

}  // namespace

void init_stress_weldsim() {
  const int32_t entries = entries_of(command_initial_stress_weldsim);
  if (entries == 0) return;
  NodalValues v = fresh_nodal_values();
  for (int32_t k = 1; k <= entries; ++k) {
    double scale = entry_real(command_initial_stress_weldsim, k, 1);
    if (scale == 0.0) scale = 1.0;
    const int32_t cards = node_cards(command_initial_stress_weldsim, k, 0);
    for (int32_t c = 1; c <= cards; ++c) {
      const int32_t node = node_u2i(entry_int(command_initial_stress_weldsim, k, c), command_initial_stress_weldsim);
      if (node == 0) continue;
      // A card of zero stresses still marks its node here, unlike in init_state_weldsim, so a
      // stress-free corner does not keep its elements unmapped.
      v.marks[static_cast<size_t>(node - 1)] = 1;
      // Real 1 is the scale, so card c starts at real 2 + 6 (c - 1): card 3 holds reals 14 to 19.
      for (int32_t q = 0; q < 6; ++q)
        v.values[6 * static_cast<size_t>(node - 1) + q] =
            scale * entry_real(command_initial_stress_weldsim, k, 2 + 6 * (c - 1) + q);
    }
  }
  map_to_points(v, [](int32_t e, int32_t f, int32_t p, const double s[6]) {
    if (element_material_type(e, f) != material_type_metal) return;
    element_ip_stress_set(e, f, p, s);
    // With K = 1000 and normal stresses 30, 60 and 90 the strain is 180 / 3000 = 0.06; a bulk
    // modulus of 0 leaves the history value as it was.
    const double bulk = material_parameter(element_material(e, f), slot_bulk_modulus);
    // The metal's volumetric strain, which its pressure update reads.
    if (bulk != 0.0) element_ip_history_set(e, f, p, metal_volumetric_strain, (s[0] + s[1] + s[2]) / (3.0 * bulk));
  });
}

void init_state_weldsim() {
  const int32_t entries = entries_of(command_initial_state_weldsim);
  if (entries == 0) return;
  NodalValues v = fresh_nodal_values();
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t mark = entry_int(command_initial_state_weldsim, k, 1);
    double scales[6];
    for (int32_t q = 0; q < 6; ++q) {
      scales[q] = entry_real(command_initial_state_weldsim, k, 1 + q);
      if (scales[q] == 0.0) scales[q] = 1.0;
    }
    const int32_t cards = node_cards(command_initial_state_weldsim, k, 1);
    for (int32_t c = 1; c <= cards; ++c) {
      double values[6];
      bool any = false;
      for (int32_t q = 0; q < 6; ++q) {
        values[q] = scales[q] * entry_real(command_initial_state_weldsim, k, 7 + 6 * (c - 1) + q);
        any = any || values[q] != 0.0;
      }
      // Skipped before the node is looked up, so a zero card neither marks its node nor wipes the
      // values of an earlier entry.
      if (!any) continue;
      const int32_t node = node_u2i(entry_int(command_initial_state_weldsim, k, 1 + c), command_initial_state_weldsim);
      if (node == 0) continue;
      v.marks[static_cast<size_t>(node - 1)] = mark < 2 ? 1 : mark;
      for (int32_t q = 0; q < 6; ++q) v.values[6 * static_cast<size_t>(node - 1) + q] = values[q];
    }
  }
  // Only the first two interpolated values reach the history; the other four matter just for the
  // all-zero test of a card.
  map_to_points(v, [](int32_t e, int32_t f, int32_t p, const double q[6]) {
    update_mapped_history(e, f, p, q[0], q[1]);
  });
}

void update_mapped_history(int32_t element, int32_t family, int32_t point, double q1, double q2) {
  // History positions (counted from 1) of the raised and the lowered value.
  int32_t raised = 0, lowered = 0;
  switch (element_material_type(element, family)) {
    case 2: raised = 4; lowered = 6; break;
    case 3: raised = 3; lowered = 25; break;
    case 33: raised = 3; lowered = 2; break;
    default: return;
  }
  double d = 0.0, w = 0.0;
  element_ip_history_get(element, family, point, raised, d);
  // Closes the fraction q2 of the gap to 1: 0.2 with q2 = 0.5 becomes 0.2 + 0.8 x 0.5 = 0.6. A
  // second call would raise it again.
  element_ip_history_set(element, family, point, raised, d + (1.0 - d) * q2);
  element_ip_history_get(element, family, point, lowered, w);
  // A stored 0 is no value yet.
  element_ip_history_set(element, family, point, lowered, w == 0.0 ? q1 : std::min(q1, w));
}
