#include "elements/force_gather.h"

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"

void invalidate_force_gather_lists() { force_gather_lists.valid = false; }

namespace {

bool lists_current() {
  const ForceGatherLists& g = force_gather_lists;
  if (!g.valid || g.nodes != n_nodes) return false;
  for (int32_t f = 1; f <= 9; ++f)
    if (g.counts[f] != element_count[f]) return false;
  return true;
}

// Calls visit(node index 0-based, row) for every valid element node, in the
// gather order.
template <class Visit>
void for_each_incidence(Visit visit) {
  const ForceGatherLists& g = force_gather_lists;
  for (int32_t f : element_phase_order) {
    const int64_t node = *family_segments[f].node;
    const int32_t per = nodes_per_element[f];
    const int64_t entries = static_cast<int64_t>(g.counts[f]) * per;
    for (int64_t i = 0; i < entries; ++i) {
      const int32_t n = ia[node + i];
      if (n >= 1 && n <= g.nodes) visit(n - 1, g.first_row[f] + i);
    }
  }
}

}  // namespace

void ensure_force_gather_lists() {
  if (lists_current()) return;
  ForceGatherLists& g = force_gather_lists;
  g.nodes = n_nodes;
  int64_t rows = 0;
  for (int32_t f : element_phase_order) {
    g.counts[f] = element_count[f];
    g.first_row[f] = rows;
    rows += static_cast<int64_t>(element_count[f]) * nodes_per_element[f];
  }
  element_force_rows.assign(3 * rows, 0.0);
  g.first.assign(static_cast<size_t>(n_nodes) + 1, 0);
  for_each_incidence([&](int32_t n, int64_t) { ++g.first[n + 1]; });
  for (int32_t n = 0; n < n_nodes; ++n) g.first[n + 1] += g.first[n];
  g.rows.assign(g.first[n_nodes], 0);
  std::vector<int64_t> next(g.first.begin(), g.first.end() - 1);
  for_each_incidence([&](int32_t n, int64_t row) { g.rows[next[n]++] = row; });
  g.valid = true;
}

void gather_element_forces(bool from_zero) {
  const ForceGatherLists& g = force_gather_lists;
  const int64_t* first = g.first.data();
  const int64_t* rows = g.rows.data();
  const double* values = element_force_rows.data();
  double* force = ra + ip_node_force;
  const int32_t nodes = g.nodes;
#pragma omp parallel for schedule(dynamic, 512) if (nodes > 8 * element_kernels::parallel_threshold)
  for (int32_t n = 0; n < nodes; ++n) {
    double fx = 0.0, fy = 0.0, fz = 0.0;
    if (!from_zero) {
      fx = force[3 * n];
      fy = force[3 * n + 1];
      fz = force[3 * n + 2];
    }
    for (int64_t i = first[n]; i < first[n + 1]; ++i) {
      const double* r = values + 3 * rows[i];
      fx -= r[0];
      fy -= r[1];
      fz -= r[2];
    }
    force[3 * n] = fx;
    force[3 * n + 1] = fy;
    force[3 * n + 2] = fz;
  }
}
