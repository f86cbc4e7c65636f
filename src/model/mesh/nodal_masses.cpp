/*
 * Spreads one element's stored mass over its node positions, by the weight table for solids and by
 * a fixed split for shells; the element masses must be set before the call.
 */
#include "model/mesh/nodal_masses.h"

#include <algorithm>

#include "database/element_families.h"
#include "database/work_arrays.h"
#include "model/mesh/lumping_weights.h"

void element_nodal_masses(int32_t element, int32_t family, double* nodal, double* added) {
  if (is_solid_family(family)) {
    const FamilySegments& seg = family_segments[family];
    const double mass = ra[*seg.mass + element - 1];
    // Each element has two scale values, of which the first is used. A factor of 1.5 adds half the
    // mass; 0.8 or 0 adds nothing.
    const double extra = std::max(ra[*seg.mscale + 2 * (static_cast<int64_t>(element) - 1)], 1.0) - 1.0;
    const FamilyWeights& w = lumping_weights(family);
    for (int32_t i = 0; i < nodes_per_element[family]; ++i) {
      nodal[i] = w[static_cast<size_t>(i)] * mass;
      added[i] = nodal[i] * extra;
    }
    return;
  }
  if (family != family_shell) return;
  const double mass = ra[ip_shell_mass + element - 1];
  const int64_t nodes = ip_shell_node + 4 * (static_cast<int64_t>(element) - 1);
  const bool triangle = ia[nodes + 2] == ia[nodes + 3];
  for (int32_t i = 0; i < 4; ++i) {
    nodal[i] = triangle ? (i < 3 ? mass / 3.0 : 0.0) : 0.25 * mass;
    added[i] = 0.0;
  }
}
