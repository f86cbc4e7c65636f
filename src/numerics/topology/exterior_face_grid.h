// The grid of exterior faces over the box of all nodes, for the nearest-
// surface query: about one exterior face per bucket, never more buckets
// than exterior faces. Buckets are numbered from 1, x fastest; the faces of
// bucket b are ip_face_ext_buk(ip_face_ext_ptr(b) .. ip_face_ext_ptr(b+1)-1),
// in decreasing face index. ip_face_ext_nbuk holds the bucket counts,
// ip_face_ext_bound the box (lower x, y, z, upper x, y, z).
//
// Pass 1 counts the entries (returned in entry_count) into ip_face_ext_ptr
// (sized n_faces + 1, cleared); the caller grows ip_face_ext_buk by that
// count; pass 2 fills it (entry_count 0).
#pragma once

#include <cstdint>

void build_exterior_face_grid(int32_t& entry_count, int32_t pass);
