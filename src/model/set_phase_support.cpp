/*
 * Checks, before a command reads them, that the node and element tables are there, and stops the
 * run with a message naming the command if they are not. The check compares the room stored under
 * each table's name with the model counts.
 */
#include "model/set_phase_support.h"

#include <cstdio>
#include <string>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "numerics/expression/function_slots.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Commands that store nodes or elements.
constexpr int32_t mesh_commands[] = {1, 2, 3, 4, 5, 6, 7, 26, 34, 50, 53};

// Indexed by family number 1 to 9, with entry 0 unused; family 2 gives names such as ip_hexl_pid.
constexpr const char* family_stems[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                          "tetc", "hexc", "pril", "priq", "pric"};

// A table that needs no entries passes even if it was never allocated.
bool has_room(const std::string& name, int64_t entries) {
  return entries <= 0 || segment_room(name, db_kind_i) >= entries;
}

}  // namespace

void stop_unavailable(std::string_view what) { stop_not_available(std::string(what).c_str()); }

bool mesh_tables_built() {
  bool any = false;
  for (const int32_t code : mesh_commands) any = any || command_count[code] > 0;
  // Without any mesh command there is nothing to build, so the tables are not examined.
  if (!any) return true;
  // The node maps are made with ip_node_i2u (a direct map beside it).
  if (n_nodes == 0 || !has_room("ip_node_i2u", n_nodes)) return false;
  for (int32_t f = 1; f <= 9; ++f) {
    const std::string stem = std::string("ip_") + family_stems[f];
    if (!has_room(stem + "_pid", element_count[f]) ||
        !has_room(stem + "_node", int64_t{element_count[f]} * nodes_per_element[f])) {
      return false;
    }
  }
  return has_room("ip_shell_pid", n_shells) && (max_element_uid == 0 || element_map_slots() > 0);
}

void stop_without_mesh_storage(std::string_view command) {
  if (!mesh_tables_built()) {
    stop_unavailable(std::string(command) + " over the node and element tables of the mesh build");
  }
}
