/*
 * Averages integration point damage to the nodes and writes the damaged nodes to a text file for
 * the current result state. One pass over the elements gathers sums and counts per node, a second
 * forms the means and the largest value, and a third writes the rows.
 */
#include "output/damage_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/history_access.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "output/result_output.h"
#include "state/run_control.h"

std::string damage_list_path(int32_t state) {
  return output_file_names.folder + "damage_list" + std::to_string(state) + ".txt";
}

void write_damage_list() {
  // Index 0 stays unused so that node numbers index the arrays directly.
  std::vector<double> sum(static_cast<size_t>(n_nodes) + 1, 0.0);
  std::vector<double> count(static_cast<size_t>(n_nodes) + 1, 0.0);
  int32_t nodes[max_element_nodes];
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      ELEMENT_NODES(&e, &f, nodes);
      for (int32_t j = 1; j <= corner_node_count[f]; ++j) {
        // Corner j takes point j; the one-point tetrahedron has one point
        // for its four corners.
        const int32_t point = points_per_element[f] == 1 ? 1 : j;
        const int32_t node = nodes[j - 1];
        if (node < 1 || node > n_nodes) continue;
        // Undamaged corners count as well: damages of 0.4 and 0 at a node give 0.2.
        sum[node] += element_ip_damage_get(e, f, point);
        count[node] += 1.0;
      }
    }
  }
  double largest = 0.0;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    // A node that is no element's corner has count 0; dividing by 1 instead leaves its damage at
    // 0, so it is not listed.
    sum[n] /= std::max(count[n], 1.0);
    largest = std::max(largest, sum[n]);
  }

  const std::string path = damage_list_path(result_output_count);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::printf(" Error: cannot write the damage list %s\n", path.c_str());
    exit_program(1);
  }
  std::fprintf(file, "# time = %s  damage =%s\n#\n#  X            Y            Z            D\n",
               exponent_field(sim_time, 10, 3).c_str(), exponent_field(largest, 10, 3).c_str());
  for (int32_t n = 1; n <= n_nodes; ++n) {
    // Written as a negation so that a NaN is skipped too.
    if (!(sum[n] > 0.0)) continue;
    const int64_t at = ip_node_ini_coord + 3 * static_cast<int64_t>(n - 1);
    std::fprintf(file, "%s%s%s%s\n", exponent_field(ra[at], 13, 4).c_str(),
                 exponent_field(ra[at + 1], 13, 4).c_str(), exponent_field(ra[at + 2], 13, 4).c_str(),
                 exponent_field(sum[n], 13, 4).c_str());
  }
  // Buffered rows may reach the disk only on closing, so a full disk can first show up here.
  if (std::fclose(file) != 0) {
    std::printf(" Error: cannot write the damage list %s\n", path.c_str());
    exit_program(1);
  }
}
