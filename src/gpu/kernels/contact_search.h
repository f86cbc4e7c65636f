// The broad and fine phases of the contact search on the device.
//
// Broad phase, per size group: the polygon boxes hashed into a uniform grid
// (the group's grid record is the device constant of this unit), the start
// and end tables of the sorted cell keys, the boxes gathered into group
// order, and for every contact point the facing polygons whose band lies
// within the tolerance of the point (candidates, slot-major: slot k of
// point i at k * point count + i). Lists grow across the groups of one
// broad search.
//
// Fine phase: each point projected onto each candidate's curved face; the
// three penetrating slots of smallest gap and the closest non-penetrating
// one are kept (ξ, η, gap, exit-edge distance per slot). A candidate in
// front is kept at any distance until the next broad search, as the host's
// lists keep theirs until their margin is spent; the tolerance decides only
// behind a face, past the penetration allowance.
#pragma once

#include <cstdint>

#include "gpu/kernels/contact_geometry.h"
#include "platform/device_api.h"

// Hash keys of the group's box centres into the grid (uploaded to the
// unit's constant first, on the stream); index[i] = i. Inactive polygons
// and polygons without a box take the key past every cell.
void launch_contact_calculate_hash(uint32_t* hash, uint32_t* index, const contact::Vec4* boxes,
                                   const int32_t* active, const contact::ContactGridParams* grid, uint32_t n,
                                   cudaStream_t stream);

// Start and end tables of the sorted keys; both are cleared over the
// total cells and the two keys past them.
void launch_contact_find_cell_start(uint32_t* start, uint32_t* end, const uint32_t* sorted_keys, uint32_t n,
                                    uint32_t total_cells, cudaStream_t stream);

// Start and end tables of the group keys (groups entries, cleared first),
// and the boxes and active flags gathered into sorted order. Default
// stream, synchronised.
void launch_contact_reorder_data(uint32_t* start, uint32_t* end, const uint32_t* keys, const uint32_t* index,
                                 contact::Vec4* boxes_out, int32_t* flags_out, const contact::Vec4* boxes,
                                 const int32_t* flags, uint32_t n, uint32_t groups);

// Candidate collection of one group's grid for every point.
void launch_contact_collision(int32_t* candidates, int32_t* counts, const int32_t* point_polygon,
                              const uint32_t* cell_start, const uint32_t* cell_end, const int32_t* polygon_active,
                              const int32_t* polygon_surface, const contact::Int2* polygon_element,
                              const contact::Int4* corners, const float* thickness,
                              const contact::Vec2* curvature, const contact::Vec4* normal_area,
                              const contact::Vec4* polygon_box, const contact::Vec4* node_position,
                              const contact::Vec4* point_position, const uint32_t* cell_index, uint32_t point_count,
                              uint32_t capacity, float half_tolerance, cudaStream_t stream);

// The fine search arrays, in the kernel's order.
struct FineSearchArrays {
  const int32_t* candidates;
  int32_t* polygon_out;
  contact::Vec4* result_out;
  const int32_t* broad_count;
  int32_t* slot_count_out;
  const int32_t* point_polygon;
  const int32_t* face_nodes;
  const int32_t* face_first;
  const contact::Int4* polygon_nodes;
  const uint32_t* face_type;
  const float* polygon_height;
  const float* polygon_thickness;
  const contact::Vec2* face_coords;
  const contact::Vec4* normal_area;
  const contact::Vec4* node_position;
  const contact::Vec4* node_position_prev;
  const contact::Vec4* point_position;
  const contact::Vec4* point_position_prev;
};

// Largest candidate count that a fine search instance holds; a broad
// maximum of 0 or above it launches nothing.
inline constexpr int32_t fine_search_max_candidates = 50;

// Launches the instance that holds broad_max candidates per point and keeps
// fine_slots slots (2, 4, 6, else 10); returns false when none ran.
bool launch_contact_fine_search(const FineSearchArrays& a, float tolerance, uint32_t point_count,
                                int32_t broad_max, int32_t fine_slots, cudaStream_t stream);
