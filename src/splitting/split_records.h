// Access to the split records and groups for the run-time crack growth
// (damage, decisions, planes). Records and groups are numbered from 1:
// record r holds 12 integers in ip_split_list (1 node, 2 copy number, 3 split
// level, 4 element, 5 family, 6 integration point, 7 to 9 faces holding the
// node, 10 interface flag, 11 second point), group g owns records
// ip_split_ptr(g) .. ip_split_ptr(g + 1) - 1 and 10 integers of state in
// ip_split_idata (1 copy count, 2 signed failure type, 8 damage reached 1).
// ip_split_dmg keeps two reals per record: the accumulated damage D and the
// point damage seen at the last update.
#pragma once

#include <cstdint>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"

namespace split_records {

inline int32_t& field(int64_t r, int32_t k) { return ia[ip_split_list + 12 * (r - 1) + k - 1]; }
inline int64_t first(int32_t g) { return ia[ip_split_ptr + g - 1]; }
inline int64_t last(int32_t g) { return int64_t{ia[ip_split_ptr + g]} - 1; }
inline int32_t& group_field(int32_t g, int32_t k) { return ia[ip_split_idata + 10 * int64_t{g - 1} + k - 1]; }
inline double& damage(int64_t r) { return ra[ip_split_dmg + 2 * (r - 1)]; }
inline double& seen_damage(int64_t r) { return ra[ip_split_dmg + 2 * (r - 1) + 1]; }
// Record and group of a node; 0 when the node is in no group.
inline int32_t record_of(int32_t node) { return node > 0 ? ia[ip_split_n2g + 2 * int64_t{node - 1}] : 0; }
inline int32_t group_of(int32_t node) { return node > 0 ? ia[ip_split_n2g + 2 * int64_t{node - 1} + 1] : 0; }
inline int32_t representative(int32_t node) { return ia[ip_split_n2m + node - 1]; }
inline const double* coord(int32_t node) { return ra + ip_node_coord + 3 * int64_t{node - 1}; }
inline int32_t face_corner(int32_t face, int32_t k) { return ia[face_record(face) + k - 1]; }
inline int32_t& face_open(int32_t face) { return ia[ip_face_ext + face - 1]; }
inline int32_t face_pair(int32_t face) { return ia[ip_split_face_neigh + face - 1]; }
inline bool is_free(int32_t node) { return ia[ip_node_free + node - 1] == 1; }
inline void mark_external(int32_t node) { ia[ip_node_ext + node - 1] = 1; }
// Crack-front direction entry of a node: x, y, z and the number of
// contributions, single precision.
inline float* crack_direction(int32_t node) { return sa + ip_node_cdir + 4 * int64_t{node - 1}; }
inline bool is_hexahedron(int32_t family) { return family == family_hexl || family == family_hexq || family == family_hexc; }
inline bool is_tetrahedron(int32_t family) { return family == family_tetl || family == family_tetq || family == family_tetc; }

// Unit normal of a face from its diagonals (corner 3 - corner 1) x (corner 4
// - corner 2), corner 4 taken as corner 3 for a triangle; zero when
// degenerate.
void face_diagonal_normal(int32_t face, double normal[3]);

}  // namespace split_records
