/*
 * Thin forwarders between the set-up phases and the mesh-editing, geometry and output routines. No
 * state is kept here: the routines work on the model database, and the three that treat nodes by
 * order receive base_node_count at the moment of the call. That count must therefore be final
 * before a phase calls them.
 */
#include "model/setup/mesh_edit_calls.h"

#include "boundary/symmetry_planes.h"
#include "database/model_counts.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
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

void call_generate_higher_order_nodes() { generate_higher_order_nodes(base_node_count); }

void call_set_node_types() { set_node_types(); }

int64_t call_count_node_faces() { return count_node_faces(); }

void call_smooth_mesh() { smooth_mesh(base_node_count); }

void call_straighten_element_edges() { recenter_interior_nodes(base_node_count); }

// length is assigned on both passes, so after pass 2 it holds what that pass returned.
void call_build_node_face_list(int32_t& length, int32_t pass) { length = build_node_face_list(pass); }

void call_rebuild_exterior_surface() { rebuild_exterior_surface(); }

void call_update_face_geometry() { update_face_geometry(); }

void call_periodic_geometry_update() { periodic_geometry_update(); }

void call_update_node_normals() { update_node_normals(); }

void call_init_bc_symmetry() { setup_bc_symmetry(); }

void call_mesh_result_output() {
  write_result_mesh_only(output_file_names.folder, 0);
}
