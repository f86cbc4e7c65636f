// Queries of the face and edge tables: the faces and edges of an element,
// the nodes, type and owners of a face, the faces and parts around a node,
// face geometry, and the per-element external-surface flags.
//
// Node and face lists are written into caller arrays with a separate count,
// without duplicates, in order of first appearance. Family codes without
// faces give 0 or an empty list; indices are not checked.
#pragma once

#include <cstdint>

#include "database/work_arrays.h"

// Position in ia of a face's record in ip_face_1 (six integers: corners 1
// to 4, the fourth 0 for a triangle, then the highest and the lowest face
// type of its owners) and of an edge's record in ip_edge_1 (end nodes, inner
// nodes, highest and lowest degree).
inline int64_t face_record(int32_t face) { return ip_face_1 + 6 * int64_t{face - 1}; }
inline int64_t edge_record(int32_t edge) { return ip_edge_1 + 6 * int64_t{edge - 1}; }

// Largest node count of a face (bicubic quadrilateral).
inline constexpr int32_t max_face_nodes = 16;

// Face index of local face k of the element (a shell's one face for any k).
int32_t element_face(int32_t k, int32_t element, int32_t family);
// Edge index of local edge k of the element.
int32_t element_edge(int32_t k, int32_t element, int32_t family);
// Face type code of the face (its highest type among the owners).
int32_t face_type(int32_t face);
// The face's corners followed by its non-corner nodes in slots 0 .. 15
// (extra nodes of a triangle start in slot 3); the rest 0.
void face_nodes(int32_t face, int32_t nodes[max_face_nodes]);
// The face's full node list as stored in ip_face_mnode.
void face_mnode_list(int32_t face, int32_t* nodes);
// The distinct faces that have the node as a corner, found through the
// elements around the node.
void node_faces(int32_t node, int32_t* faces, int32_t& count);
// The distinct faces of the element (by user ID) whose node list holds the
// node; none for an unknown ID.
void element_faces_with_node(int32_t node, int32_t user_id, int32_t* faces, int32_t& count);
// The distinct parts of the owners of the faces listed for the node.
void node_face_parts(int32_t node, int32_t& count, int32_t* parts);
// Corner nodes of the element that belong to no other element.
int32_t element_unshared_node_count(int32_t element, int32_t family);

void element_ext_clear();
void element_ext_mark(int32_t element, int32_t family);
// 0 or 1; -1 for family codes other than 1 to 9.
int32_t element_ext_flag(int32_t element, int32_t family);

// Unit normal of local face k of the element from the current coordinates,
// as the cross product of the face's diagonals (of two edges for a
// triangle); a degenerate face gives a zero vector.
void element_face_normal(int32_t element, int32_t family, int32_t k, double normal[3]);
// Local coordinates of a node within the face (area coordinates, or xi,
// eta, 0); zeros when the node is not on the face.
void face_node_local_coords(int32_t face, int32_t node, double local[3]);
// Mean initial position of the face's corners.
void face_initial_centre(int32_t face, double centre[3]);

// Unit normal of the face at the local point (two area coordinates of a
// triangle, or xi and eta), from the current coordinates and the face shape
// derivatives. Where the two tangents of a quadrilateral are nearly parallel
// (a corner of a face collapsed into a triangle) the point is drawn toward
// the centre, by factors of 0.95 up to 100 times; the moved point is handed
// back.
void face_normal_at_point(int32_t face, double local[2], double normal[3]);

// The external faces that integration point `point` of the element borders,
// with the share of each face's area that the point stands for; slots
// without a face hold face 0 and area 0. Over all points of an element the
// shares of every external face add up to its area. (A linear tetrahedron
// has one point for its four faces: its slots take its external faces in
// local face order, so a tetrahedron with all four faces external leaves
// out the fourth.)
void ip_external_face_area(int32_t element, int32_t family, int32_t point, int32_t faces[3],
                           double areas[3]);
