#include "model/setup/mesh_edit_calls.h"

#include <cmath>

#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/interior_recentring.h"
#include "mesh_edit/mesh_smoothing.h"
#include "mesh_edit/node_face_lists.h"
#include "mesh_edit/node_types.h"
#include "model/setup/set_phase_support.h"
#include "model/setup/setup_support.h"
#include "model/setup_counts.h"
#include "numerics/mesh_counts.h"
#include "output/output_file_names.h"
#include "output/result_database.h"

namespace {

constexpr int32_t command_smooth_mesh = 31;

}  // namespace

void call_generate_higher_order_nodes() { generate_higher_order_nodes(base_node_count); }

void call_set_node_types() { set_node_types(); }

int64_t call_count_node_faces() { return count_node_faces(); }

void call_smooth_mesh() {
  // The smoothing settings of *SMOOTH_MESH entries select surface nodes by
  // the exterior flags, which the surface rebuild has not set in this build.
  if (entries_of(command_smooth_mesh) > 0) stop_unavailable("*SMOOTH_MESH (mesh smoothing)");
  smooth_mesh(base_node_count);
}

void call_straighten_element_edges() { recenter_interior_nodes(base_node_count); }

void call_build_node_face_list(int32_t& length, int32_t pass) { length = build_node_face_list(pass); }

void call_rebuild_exterior_surface() {
  // The exterior flags stay 0 until the surface rebuild is wired in; the
  // time loop's own stand-ins stop a run before a step would read them.
}

void call_update_face_geometry() {
  // Until the face geometry update is wired in, the set-up takes the flat
  // area of each face from its corners (half the cross product of the
  // diagonals, the third corner standing in for a triangle's fourth), so
  // that the element quality check measures real faces.
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int64_t record = ip_face_1 + 6 * int64_t{f - 1};
    int32_t corner[4];
    for (int32_t k = 0; k < 4; ++k) corner[k] = ia[record + k];
    if (corner[3] == 0) corner[3] = corner[2];
    double d13[3], d24[3];
    for (int32_t c = 0; c < 3; ++c) {
      d13[c] = ra[ip_node_coord + 3 * int64_t{corner[2] - 1} + c] - ra[ip_node_coord + 3 * int64_t{corner[0] - 1} + c];
      d24[c] = ra[ip_node_coord + 3 * int64_t{corner[3] - 1} + c] - ra[ip_node_coord + 3 * int64_t{corner[1] - 1} + c];
    }
    const double n[3] = {d13[1] * d24[2] - d13[2] * d24[1], d13[2] * d24[0] - d13[0] * d24[2],
                         d13[0] * d24[1] - d13[1] * d24[0]};
    ra[ip_face_area + f - 1] = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
}

void call_periodic_geometry_update() {}

void call_update_node_normals() {
  // Nodal normals and areas stay 0 until the update is wired in; nothing
  // of the set-up reads them.
}

void call_init_bc_symmetry() {
  stop_unavailable("*BC_SYMMETRY (symmetry planes)");
}

void call_mesh_result_output() {
  write_result_mesh_only(output_file_names.folder, 0);
}
