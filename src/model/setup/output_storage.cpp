// Output lists, sensors, user output files, weld generation and the GPU solver.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"

#include "model/run_controls.h"
#include "model/sets/output_lists.h"
#include "model/setup/set_phase_support.h"

// Phase 42: output element and node lists, sensors, user output files, face
// geometry; weld generation (ends the run).
void setup_output_lists() {
  if (entries_of(code_output_element) > 0) {
    stop_without_mesh_storage("*OUTPUT_ELEMENT (element output)");
    run_two_pass([](int32_t pass) { build_output_element_list(pass); },
                 [] { create_segment("ip_output_element", "i", 2 * int64_t{output_element_count}); });
  }
  if (entries_of(code_output_node) > 0) {
    stop_without_mesh_storage("*OUTPUT_NODE (node output)");
    run_two_pass([](int32_t pass) { build_output_node_list(pass); },
                 [] { create_segment("ip_output_inode", "i", output_node_count); });
  }
}
// Phase 43: creation of the GPU solver when the deck asks for GPU use.
void setup_gpu_solver() {
  if (gpu_use_requested()) setup_progress(85, "Initializing GPU");
}
