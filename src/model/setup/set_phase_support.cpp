/*
 * Ends the run with a printed error when the deck asks for something this build cannot do. The
 * second routine finds such a case from the node count and the stored mesh commands, and leaves
 * the printing and exit to the first.
 */
#include "model/setup/set_phase_support.h"

#include <cstdio>
#include <string>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "run/run_control.h"
#include "run/timers.h"

namespace {

// Commands that store nodes or elements.
constexpr int32_t mesh_commands[] = {1, 2, 3, 4, 5, 6, 7, 26, 34, 50, 53};

}  // namespace

void stop_unavailable(std::string_view what) {
  if (progress_display == 1) clear_progress_line();
  std::printf(" Error: %s is not available in this build\n", std::string(what).c_str());
  exit_program(1);
}

void stop_without_mesh_storage(std::string_view command) {
  // Once the model has nodes, the mesh commands no longer matter.
  if (n_nodes > 0) return;
  for (const int32_t code : mesh_commands) {
    if (command_count[code] > 0) {
      stop_unavailable(std::string(command) +
                       " over the node and element tables of the mesh build");
    }
  }
}
