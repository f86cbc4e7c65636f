// The crack decisions of node splitting: once a step, after the damage
// update, every split group whose damage reached 1 is examined record by
// record; a candidate record divides the records of its copy along a crack
// plane (from the strains, the stresses, or a damage-weighted fit through
// the node), the two sides are made face-connected, hexahedral splits snap
// to the mesh planes, and the faces between the sides open. Decisions run
// group by group in order on the main thread: a split changes the copies
// and faces that later groups see.
#pragma once

#include <cstdint>

// Run flags of the decisions (cleared or set by each call).
inline int32_t split_happened = 0;

// The damage update and the decisions, then the copy tie (mass: the nodal
// mass of the nodal accelerations) and, after a split, the connectivity
// check of every copy and the renumbering of the copies. Installed as the
// crack-growth step of node_splitting_step mode 1.
void split_damage_and_cracks(const double* mass);

// The decisions and splits alone (no damage update, no copy tie).
void split_cracked_nodes();

// Flood fill over the records list[0 .. count - 1] across their closed
// paired faces (fields 7 to 9: not open, with a paired face held by another
// listed record), from the listed record equal to start_a, else start_b,
// else the first entry. reached[i] is set for every record reached.
void connect_records_by_faces(const int64_t* list, int32_t count, int64_t start_a, int64_t start_b,
                              uint8_t* reached);

// Unit normal of the plane best fitting the damaged neighbours of copy c of
// group g at node: the eigenvector of the largest eigenvalue of
// sum w (|u|^2 I - u u^T) over the representatives of the copy's elements'
// corner nodes (w the square of their mean damage, u the unit vector from
// the node). visited: one mark per node, holding the node for visited ones.
void damage_plane_normal(int32_t g, int32_t c, int32_t node, int32_t* visited, double n[3]);

// Records of the corner nodes of hexahedra open on exactly two full pairs
// of opposite faces (groups of failure type 4) and of tetrahedra with three
// open faces (any group) get D 12345 when their copy holds another record.
void mark_nearly_detached_elements();
