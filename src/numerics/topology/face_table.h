// The face table and the edge table of the whole mesh, built once at model
// set-up: every distinct element face once with its owners (a face shared by
// two elements is one entry with two owners), then one face per shell; and
// every distinct edge once, shells included.
//
// Faces come in the family order tetl, hexl, pril, tetq, hexq, priq, tetc,
// hexc, pric, by element index, by local face; each at the element that
// creates it, the first of its owners in (family code, element index) order.
// Edges come in family code order 1 to 9, then the shells.
//
// The builders read the node-to-element lists (ip_node_ccon1/2) and the
// element node lists, and write ip_face_1..3 and ip_edge_1..3, which the
// caller has grown to their upper bounds beforehand.
#pragma once

#include <cstdint>

// Builds the face table and then the edge table; resets n_faces and n_edges.
// Returns the number of non-corner face nodes that the completion step will
// store (3, 5, 7 or 12 per face of highest type 3, 4, 5 or 6).
int32_t build_face_and_edge_tables();

// Adds the faces that the elements of one solid family create. owner_count
// is the number of owner entries written so far by this build.
void add_family_faces(int32_t family, int32_t& owner_count);

// Adds the edges that the elements of one family (1 to 9, or 100 for the
// shells) create. owner_count as for the faces, counted separately.
void add_family_edges(int32_t family, int32_t& owner_count);

// Lengths of the pieces of every edge between its end and inner nodes, from
// the current coordinates, into ip_edge_size (three reals per edge).
void edge_segment_lengths();
