// Node bucket grid: a uniform grid of box-shaped buckets laid over the nodes
// of one contact side, each bucket listing the faces of that side whose
// swept and enlarged bounding box touches it, with a search margin per
// bucket from the speed of its faces' nodes. Used by the legacy contact
// interfaces, rebar contact, the merge tie search, particles and SPH.
//
// Arrays are the caller's (nothing is allocated); element [0] holds entry 1.
// Node and face numbers and list positions stored in them are 1-based.
//
//   box       six doubles: minimum x, y, z, maximum x, y, z
//   cells     three doubles: bucket extent along x, y, z
//   counts    nx, ny, nz; bucket (i, j, k) is number i + (j-1)nx + (k-1)nx ny
//   start     at least max(m, N) + 1 entries (N = nx ny nz): after a sort the
//             members of bucket b are member entries start[b-1] .. start[b]-1
//   members   capacity 40 m: positions of faces in the caller's whole face
//             list, within a bucket in descending order
//   ranges    six integers per face position: i0, j0, k0, i1, j1, k1
#pragma once

#include <cstdint>

// Most buckets a face may enter on average before the grid is coarsened.
inline constexpr int32_t bucket_members_per_face = 40;

// Buckets per axis and cell sizes for a box and a largest bucket count n.
// An axis without extent is given 1e-3 of the largest extent; a box without
// any extent (or an empty box) gives a single bucket of unit cell size.
void bucket_grid_size(int32_t n, const double box[6], double cells[3], int32_t counts[3]);

// Counting sort of the active faces of faces[0 .. m-1] into the buckets.
// face_table: six integers per face (ip_face_1); extra_start (ip_face_4) and
// extra_nodes (ip_face_5): the face's extra nodes; face_active: per face, 0
// = inactive. overflow becomes 1 (and reduction the factor for the next
// target) when the members would exceed their capacity.
void sort_nodes_into_buckets(const int32_t* face_table, const int32_t* extra_start,
                             const int32_t* extra_nodes, const int32_t* face_active,
                             const double* coords, const double* velocities, const int32_t* faces,
                             int32_t m, int32_t* start, int32_t* members, int32_t* ranges,
                             const int32_t counts[3], const double box[6], const double cells[3],
                             int32_t list_offset, double look_ahead, int32_t& overflow,
                             double& reduction);

// The whole build over the nodes of node_list and the m faces of the side
// (whole_faces[first_position-1 ...]): box of the qualifying nodes (every
// listed node when node_ext[0] is -10, else exterior nodes that are not
// free) grown by 1e-3 of its largest extent, grid sized and coarsened until
// the members fit, and per bucket the margin 1.5 x the largest node_margin
// of its faces' nodes (first of the two doubles per bucket of margins).
// Without a qualifying node, or with all of them at one point, the grid is
// one empty bucket.
void build_node_buckets(const double* coords, const double* velocities, const int32_t* face_table,
                        const int32_t* extra_start, const int32_t* extra_nodes,
                        const int32_t* face_active, const int32_t* node_ext,
                        const int32_t* node_free, const double* node_margin, double cells[3],
                        double box[6], const int32_t* node_list, const int32_t* whole_faces,
                        int32_t* ranges, int32_t* members, int32_t* start, int32_t m,
                        int32_t node_count, double* margins, int32_t first_position,
                        int32_t& nx, int32_t& ny, int32_t& nz, double& cell_x, double& cell_y,
                        double& cell_z, double& box_x, double& box_y, double& box_z);
