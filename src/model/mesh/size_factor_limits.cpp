#include "model/mesh/size_factor_limits.h"

#include <algorithm>
#include <vector>

#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "model/mesh/element_layout.h"
#include "database/element_topology.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/split_counts.h"

namespace {

using element_kernels::phase_segments;

// An element whose corners mostly belong to no other element has no
// neighbours to share its highest mode with: its own critical step (the
// largest eigenvalue of its stiffness over its lumped masses) is the step.
// A lone cube holds 0.734 of its face-area size, a lone linear tetrahedron
// of its worst shapes 0.73; 0.7 keeps every family below its own critical
// step at a step scale of 1.
constexpr double free_element_factor = 0.7;

// A hexahedron none of whose corners belongs to more than four elements
// lies in a layer one element thick (a plate of one layer, a bar one element
// across). The face-area size overestimates the stable step of such a layer:
// with the default step scale of 0.9 a one-layer plate sits at the limit and
// a bar one element across beyond it, so their elements take this factor.
constexpr double thin_layer_factor = 0.85;
constexpr int32_t thin_layer_max_sharing = 4;

bool is_hexahedron_family(int32_t family) { return family == family_hexl || family == family_hexq || family == family_hexc; }

// Elements around each node (index node - 1) of a model with split groups
// (empty without: the node-to-element lists serve). The copies of a split group
// are glued together until a crack opens, so each of them counts the
// elements of the whole group: a split mesh gets the factors of the mesh
// it was cut from.
// During the run (by_copy) only the copies that are still glued together
// count together: an element that a crack has cut loose counts alone.
std::vector<int32_t> elements_around_nodes(bool by_copy = false) {
  std::vector<int32_t> around;
  if (n_split_groups == 0) return around;
  around.resize(static_cast<size_t>(n_nodes));
  for (int32_t node = 1; node <= n_nodes; ++node)
    around[static_cast<size_t>(node - 1)] = ia[ip_node_ccon1 + node] - ia[ip_node_ccon1 + node - 1];
  // Before the split records are completed their field 1 is the user node ID.
  const auto node_of = [by_copy](int64_t r) {
    const int32_t n = ia[ip_split_list + 12 * (r - 1)];
    return static_cast<size_t>((by_copy ? n : node_u2i(n, 107)) - 1);
  };
  const auto copy_of = [by_copy](int64_t r) { return by_copy ? ia[ip_split_list + 12 * (r - 1) + 1] : 1; };
  for (int32_t g = 1; g <= n_split_groups; ++g) {
    const int64_t first = ia[ip_split_ptr + g - 1], last = int64_t{ia[ip_split_ptr + g]} - 1;
    const int32_t copies = by_copy ? ia[ip_split_idata + 10 * int64_t{g - 1}] : 1;
    for (int32_t k = 1; k <= copies; ++k) {
      int32_t total = 0;
      for (int64_t r = first; r <= last; ++r)
        if (copy_of(r) == k) total += around[node_of(r)];
      for (int64_t r = first; r <= last; ++r)
        if (copy_of(r) == k) around[node_of(r)] = total;
    }
  }
  return around;
}

// Elements around the node: from the node-to-element list, or (with split
// groups) the table above; 0 for a node index outside the model.
int32_t elements_around(int32_t node, const std::vector<int32_t>& around) {
  if (node < 1 || node > n_nodes) return 0;
  if (n_split_groups == 0) return ia[ip_node_ccon1 + node] - ia[ip_node_ccon1 + node - 1];
  return around[static_cast<size_t>(node - 1)];
}

// The most elements any corner of the element belongs to.
int32_t corner_sharing(int32_t element, int32_t family, const std::vector<int32_t>& around) {
  int32_t most = 0;
  for (int32_t k = 1; k <= element_corner_count(family); ++k)
    most = std::max(most, elements_around(element_node(element, family, k), around));
  return most;
}

// Corner nodes of the element that belong to no other element.
int32_t unshared_corners(int32_t element, int32_t family, const std::vector<int32_t>& around) {
  if (n_split_groups == 0) return element_unshared_node_count(element, family);
  int32_t count = 0;
  for (int32_t k = 1; k <= element_corner_count(family); ++k) {
    const int32_t node = element_node(element, family, k);
    bool repeated = false;  // a degenerate element's node counts once
    for (int32_t i = 1; i < k; ++i) repeated = repeated || element_node(element, family, i) == node;
    if (!repeated && elements_around(node, around) == 1) ++count;
  }
  return count;
}

// Corner nodes of no other element from which a family's elements count as
// free: tetrahedra 3, hexahedra 5, prisms 4.
constexpr int32_t free_corner_threshold[10] = {0, 3, 5, 3, 5, 3, 5, 4, 4, 4};

void limit_element_size_factors(bool by_copy);

}  // namespace

void limit_element_size_factor(int32_t element, int32_t family, double factor) {
  const int32_t width = size_factor_width[family];
  double& stored = ra[*phase_segments[family].size_sf + int64_t{width} * element - 1];
  const double current = stored == 0.0 ? 1.0 : stored;
  stored = std::min(current, factor);
}

void limit_free_element_size_factors() { limit_element_size_factors(false); }

void limit_split_element_size_factors() { limit_element_size_factors(true); }

namespace {

void limit_element_size_factors(bool by_copy) {
  const std::vector<int32_t> around = elements_around_nodes(by_copy);
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t k = 1; k <= element_count[f]; ++k) {
      const bool free = unshared_corners(k, f, around) >= free_corner_threshold[f];
      double factor = free ? free_element_factor : 1.0;
      if (!free && is_hexahedron_family(f) && corner_sharing(k, f, around) <= thin_layer_max_sharing)
        factor = thin_layer_factor;
      limit_element_size_factor(k, f, factor);
    }
  }
}

}  // namespace
