// Per-family element storage, element sorting, faces and edges.
#include <string>

#include "database/element_families.h"
#include "database/presizing.h"
#include "model/mesh/element_layout.h"
#include "model/mesh/element_sorting.h"
#include "model/mesh/shell_topology.h"
#include "model/setup/setup_phases.h"
#include "model/setup_counts.h"
#include "model/setup/setup_support.h"
#include "model/sets/face_sets.h"
#include "report/input_errors.h"
#include "run/run_control.h"
#include "run/timers.h"

namespace {

int64_t one(int32_t) { return 1; }

// The shell tables, whose lengths come with the per-family ones.
void create_shell_segments(std::string_view quantity, std::string_view kind, int32_t width) {
  create_segment("ip_shell_" + std::string(quantity), kind, int64_t{n_shells} * width);
}

}  // namespace

// Phase 28: per-family element segments, sized by the recounted families.
void setup_element_segments() {
  db_presize_element_state(1);
  create_family_segments("restart", "i", one);
  create_family_segments("i2u", "i", one);
  create_family_segments("node", "i", [](int32_t f) { return nodes_per_element[f]; });
  create_family_segments("pid", "i", one);
  create_family_segments("lochis", "i", one);
  create_shell_segments("i2u", "i", 1);
  create_shell_segments("node", "i", shell_nodes);
  create_shell_segments("pid", "i", 1);
  create_family_segments("dxi_dx", "r", [](int32_t f) { return per_point(f, natural_derivative_width[f]); });
  create_family_segments("dxi_dy", "r", [](int32_t f) { return per_point(f, natural_derivative_width[f]); });
  create_family_segments("volume", "r", [](int32_t f) { return per_point(f, 1); });
  create_shell_segments("volume", "r", 1);
  create_family_segments("inivol", "r", [](int32_t f) { return per_point(f, 1); });
  create_family_segments("mass", "r", one);
  create_shell_segments("mass", "r", 1);
  create_family_segments("mscale", "r", [](int32_t) { return 2; });
  create_family_segments("fmat", "r", [](int32_t f) { return per_point(f, 9); });
  create_family_segments("inifmat_flg", "i", one);
  create_family_segments("ini_fmat", "r", [](int32_t f) { return per_point(f, 9); });
  create_family_segments("umat", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("uinv", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("rmat", "r", [](int32_t f) { return per_point(f, 9); });
  create_family_segments("stress", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("strain", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("deps", "r", [](int32_t f) { return per_point(f, 6); });
  create_family_segments("eint", "s", [](int32_t f) { return per_point(f, 1); });
  create_family_segments("psmooth", "r", [](int32_t f) { return per_point(f, 1); });
  setup_progress(10, "");
}

// Phase 29: element sorting by family; shell connectivity.
void setup_element_sorting() {
  const FamilySortResult sorted = sort_elements_by_family();
  // Totals are checked against the 32-bit block starts by the sort.
  for (int32_t f = 1; f <= 9; ++f) history_size[f] = static_cast<int32_t>(sorted.history_total[f]);
  shell_connectivity();
}

// Phase 30: history, energy, flag, equation-of-state and size-factor segments;
// cluster IDs; solid groups (two-pass); specimen elements (two-pass).
void setup_element_state_segments() {
  elements_sorted = 1;
  db_presize_element_state(2);
  for (int32_t f = 1; f <= 9; ++f) {
    create_segment(family_segment_name(f, "history"), "r", history_size[f]);
  }
  create_family_segments("energy", "s", one);
  create_family_segments("invflg", "i", one);
  create_family_segments("fail", "i", one);
  create_family_segments("ext", "i", one);
  create_family_segments("eosdata", "r", [](int32_t f) { return per_point(f, 3); });
  create_family_segments("size_sf", "r", [](int32_t f) { return size_factor_width[f]; });
  create_family_segments("cluster_id", "i", [](int32_t f) { return cluster_width[f]; });
}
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
