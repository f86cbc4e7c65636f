// The set-up's calls of the mesh-editing, face-geometry, symmetry-plane and
// result-output routines that the surface phases (33 and 34) need. Each call
// goes through one small function here, so that the phase code keeps its
// call order while these routines land one by one. A function whose routine
// is in this build calls it; one whose routine is not does what a model that
// gives the routine nothing to do needs (an empty list, flags left 0) and
// stops the run with " Error: ... is not available in this build" when the
// model has work for it.
#pragma once

#include <cstdint>

// Places the open higher-order nodes (numbered after base_node_count) and
// copies the coordinates of every node to the initial coordinates.
void call_generate_higher_order_nodes();
// Node role codes of ip_node_type and ip_node_type2 (1 for every node of a
// model without quadratic or cubic elements).
void call_set_node_types();
// Boundary-face corners at each node into ip_cnorm_ptr; returns the total.
int64_t call_count_node_faces();
// Mesh smoothing, surface normals and areas, curving of higher-order
// surface nodes (every model passes through it).
void call_smooth_mesh();
// Re-centring of generated interior nodes of hexq, hexc and pric elements.
void call_straighten_element_edges();
// Node-to-face lists: pass 1 returns the list length, pass 2 fills.
void call_build_node_face_list(int32_t& length, int32_t pass);
// Exterior flags of faces, elements and nodes; free nodes.
void call_rebuild_exterior_surface();
// Face areas, normals, centres and sizes of the face table.
void call_update_face_geometry();
// Nodal normals and tributary areas after a change of the surface.
void call_periodic_geometry_update();
// Nodal normals and areas from the exterior faces.
void call_update_node_normals();
// The symmetry plane of the one *BC_SYMMETRY command.
void call_init_bc_symmetry();
// The result output of the mesh that a pre-processing stop writes first.
void call_mesh_result_output();
