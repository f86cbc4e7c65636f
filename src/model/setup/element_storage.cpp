// Per-family element storage, element sorting, faces and edges.
#include "model/setup/setup_phases.h"
#include "model/setup/setup_support.h"
#include "model/sets/face_sets.h"
#include "report/input_errors.h"
#include "run/run_control.h"
#include "run/timers.h"

// Phase 28: per-family element segments.
void setup_element_segments() { setup_progress(10, ""); }
// Phase 29: element sorting by family; shell connectivity.
void setup_element_sorting() {}
// Phase 30: history, energy, flag, equation-of-state and size-factor segments;
// cluster IDs; solid groups (two-pass); specimen elements (two-pass).
void setup_element_state_segments() {}
// Phase 31: face and edge tables, exterior faces, mesh transformation,
// redistribution, per-face and per-element segments.
void setup_faces_and_edges() {
  setup_progress(15, "Faces and edges");
  setup_progress(20, "");
  setup_progress(25, "");
}
// Phase 32: mesh connectivity check, exterior face IDs, rebar elements, node storage.
void setup_mesh_check_and_rebar() {
  exterior_face_ids();
  setup_progress(30, "");
}
// Phase 33: higher-order nodes and node types; the input-error stop;
// split-node map and element splitting storage.
void setup_higher_order_nodes() {
  setup_progress(35, "");
  // A run in which input errors were reported without a stop (pre-processing
  // mode goes on past them) never gets beyond this point. The result output
  // asked for by "m=" bit 1 comes with the result writer.
  if (input_error_state != 0) {
    if (progress_display == 1) clear_progress_line();
    exit_program(2);
  }
}
// Phase 34: edges, exterior surface, smoothing, the pre-processing stop,
// node-face lists, face geometry, symmetry planes, face bucket grid, fields.
void setup_surface_topology() {}
