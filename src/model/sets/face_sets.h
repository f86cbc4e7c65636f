// The face sets (*SET_FACE, command 13): every listed face resolved to a
// face of the face table, and the face table itself in the binary report.
#pragma once

#include <cstdint>

// One pass over the face sets. Pass 1 counts the faces (face_total); pass 2
// resolves each face into ip_face_set_list, follows faces whose nodes
// element splitting duplicated (the set data then name the copy's nodes),
// stops the run on a face that does not exist, and writes "[ FACE SETS ]"
// with one binary record 2002 per set that has faces. The caller sizes
// ip_face_set_id and ip_face_set_ptr before pass 1 and ip_face_set_list
// between the passes.
void init_face_sets(int32_t& face_total, int32_t pass);

// Binary record 1001: the user IDs of the four corners of every face of the
// face table (the fourth 0 for a triangle).
void exterior_face_ids();
