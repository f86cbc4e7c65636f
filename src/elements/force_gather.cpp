/*
 * Sums per-element force rows into the nodal force array through a node-to-row index held in the
 * global force_gather_lists. ensure_force_gather_lists numbers the rows family by family, then
 * sorts them by node; it has to run before kernels write rows, because a rebuild resizes and
 * clears them. gather_element_forces then reads the rows through that index, and invalidation
 * merely makes the next ensure call rebuild.
 */
#include "elements/force_gather.h"

#include <limits>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "elements/element_phases.h"
#include "platform/thread_teams.h"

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
      // An entry outside 1..nodes is skipped in both sorting passes, so its row keeps its number
      // but is never gathered.
      if (n >= 1 && n <= g.nodes) visit(n - 1, g.first_row[f] + i);
    }
  }
}

}  // namespace

namespace {

// Counting sort of the incidences by node, in the gather order.
template <class Index>
void build_lists(std::vector<Index>& first, std::vector<Index>& rows) {
  const ForceGatherLists& g = force_gather_lists;
  first.assign(static_cast<size_t>(g.nodes) + 1, 0);
  for_each_incidence([&](int32_t n, int64_t) { ++first[n + 1]; });
  // Turns counts, stored one slot up, into range starts: counts 2, 0, 3 give first = 0, 2, 2, 5,
  // and the middle node gets an empty range.
  for (int32_t n = 0; n < g.nodes; ++n) first[n + 1] += first[n];
  rows.assign(static_cast<size_t>(first[g.nodes]), 0);
  // A separate cursor per node leaves first intact while rows fill in visiting order, which fixes
  // the order of subtraction.
  std::vector<Index> next(first.begin(), first.end() - 1);
  for_each_incidence([&](int32_t n, int64_t row) { rows[next[n]++] = static_cast<Index>(row); });
}

// Single-core nanoseconds per incidence of the gather, for its team: the
// rows of an element lie far apart in memory, so most incidences miss the
// cache (about 5.7 ns measured on 200,704 incidences, 1.15 ms a step).
constexpr int64_t gather_ns_per_incidence = 6;

template <class Index>
void gather(const Index* first, const Index* rows, bool from_zero) {
  const double* values = element_force_rows.data();
  double* force = ra + ip_node_force;
  const int32_t nodes = force_gather_lists.nodes;
  const int32_t team = team_size(force_gather_lists.incidences(), gather_ns_per_incidence);
#pragma omp parallel for schedule(dynamic, 512) num_threads(team) if (team > 1)
  // Each iteration writes its own node's three doubles, so threads need no locking. With
  // from_zero, a node without incidences ends at zero; otherwise it keeps its force.
  for (int32_t n = 0; n < nodes; ++n) {
    double fx = 0.0, fy = 0.0, fz = 0.0;
    if (!from_zero) {
      fx = force[3 * int64_t{n}];
      fy = force[3 * int64_t{n} + 1];
      fz = force[3 * int64_t{n} + 2];
    }
    for (Index i = first[n]; i < first[n + 1]; ++i) {
      const double* r = values + 3 * static_cast<int64_t>(rows[i]);
      fx -= r[0];
      fy -= r[1];
      fz -= r[2];
    }
    force[3 * int64_t{n}] = fx;
    force[3 * int64_t{n} + 1] = fy;
    force[3 * int64_t{n} + 2] = fz;
  }
}

}  // namespace

void ensure_force_gather_lists() {
  if (lists_current()) return;
  ForceGatherLists& g = force_gather_lists;
  // The node count, counts and first_row must be set before build_lists, whose traversal reads
  // them.
  g.nodes = n_nodes;
  int64_t rows = 0;
  for (int32_t f : element_phase_order) {
    g.counts[f] = element_count[f];
    g.first_row[f] = rows;
    rows += static_cast<int64_t>(element_count[f]) * nodes_per_element[f];
  }
  element_force_rows.assign(3 * rows, 0.0);
  // Exactly 2^31 - 1 rows still fit 32 bits, since offsets reach at most rows and indices rows -
  // 1.
  g.wide = rows > std::numeric_limits<int32_t>::max();
  if (g.wide) {
    std::vector<int32_t>().swap(g.first32);
    std::vector<int32_t>().swap(g.rows32);
    build_lists(g.first, g.rows);
  } else {
    std::vector<int64_t>().swap(g.first);
    std::vector<int64_t>().swap(g.rows);
    build_lists(g.first32, g.rows32);
  }
  g.valid = true;
}

void gather_element_forces(bool from_zero) {
  const ForceGatherLists& g = force_gather_lists;
  if (g.wide)
    gather(g.first.data(), g.rows.data(), from_zero);
  else
    gather(g.first32.data(), g.rows32.data(), from_zero);
}
