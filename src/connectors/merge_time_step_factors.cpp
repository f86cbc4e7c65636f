/*
 * Turns the mass ratios of the listed constraint nodes into smaller size factors for the solid
 * elements around them. A first sweep over the constraint list gathers a deficit per node, and a
 * second over the solid families gives each element the factor of its worst node. Without any
 * deficit the second sweep is skipped. The constraint list, the node masses and, if used, the
 * cluster data must be filled before the call.
 */
#include "connectors/merge_time_step_factors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/mesh/size_factor_limits.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "database/element_topology.h"
#include "numerics/topology/node_constraints.h"
#include "report/report_writers.h"

void merge_time_step_factors() {
  const int32_t n = n_nodes;
  const int32_t levels = constraint_level_count;
  if (n <= 0 || levels <= 0 || db_segment_room("ip_jcon_ptr_node", db_kind_i) < levels + 1) return;
  const int32_t listed = ia[ip_jcon_ptr_node + levels] - 1;
  if (listed <= 0) return;
  const bool types = db_segment_room("ip_node_type", db_kind_i) >= n;
  const bool clusters = sms_cluster_count > 0 && db_segment_room("ip_sms_cluster_n2c", db_kind_i) >= n;
  std::vector<double> deficit(static_cast<size_t>(n), 0.0);
  bool any = false;
  for (int32_t p = 1; p <= listed; ++p) {
    const int32_t s = ia[ip_jcon_node + p - 1];
    if (!tie_work.constrained.empty() && tie_work.constrained[static_cast<size_t>(s - 1)] == 1) continue;
    const int32_t type = types ? ia[ip_node_type + s - 1] : 1;
    const double threshold = type == 2 ? 8.0 : (type == 3 ? 12.0 : 0.0);
    double mass = ra[ip_node_mass + s - 1];
    // In a cluster the node's own mass grows by 3 (1 + factor) while the masters' masses below
    // stay as stored, so the ratio falls and the deficit rises.
    if (clusters) {
      const int32_t c = ia[ip_sms_cluster_n2c + s - 1];
      if (c > 0) {
        const int32_t k = static_cast<int32_t>(ra[ip_sms_cluster_data + 20 * int64_t{c - 1}]);
        mass *= 3.0 * (1.0 + ra[ip_sms_cluster_sf + k - 1]);
      }
    }
    double masters = 0.0;
    for (int32_t l = ia[ip_jcon1 + 2 * int64_t{s - 1}]; l < ia[ip_jcon1 + 2 * int64_t{s}]; ++l) {
      const int32_t m = ia[ip_jcon2 + l - 1];
      if (m > 0) masters += ra[ip_scon2 + 3 * int64_t{l - 1} + 2] * ra[ip_node_mass + m - 1];
    }
    // A massless node is passed over, which also avoids the division. An edge node of mass 2 with
    // a master sum of 4 has ratio 2 and deficit 8 - 2 = 6.
    if (mass > 0.0 && threshold > masters / mass) {
      deficit[static_cast<size_t>(s - 1)] += threshold - masters / mass;
      any = true;
    }
  }
  if (!any) return;
  std::vector<int32_t> ids;
  std::vector<float> percents;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family)
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      double w = 1.0;
      for (int32_t k = 1; k <= nodes_per_element[family]; ++k) {
        const int32_t node = element_node(e, family, k);
        if (node <= 0) break;
        // Deficit 6 gives w = 1 / 2.8 = 0.357, reported as a reduction of 40.2 percent.
        w = std::min(w, 1.0 / (1.0 + 0.3 * deficit[static_cast<size_t>(node - 1)]));
      }
      if (w >= 1.0) continue;
      limit_element_size_factor(e, family, w);
      ids.push_back(ELEMENT_I2U(&e, &family));
      percents.push_back(static_cast<float>(100.0 * (1.0 - std::sqrt(w))));
    }
  if (ids.empty()) return;
  report_bin_ints(4003, 0, ids);
  report_bin_floats(4004, 0, percents);
}
