// The small kernels that prepare the contact geometry and the size groups
// of the broad search: node coordinates in single precision, triangle
// normals and areas, polygon boxes, width bins and groups, and the start
// and end tables of sorted keys. One launch wrapper per kernel; wrappers
// that run on the default stream end with a device synchronisation.
#pragma once

#include <cstdint>

#include "gpu/kernels/contact_geometry.h"
#include "platform/device_api.h"

// Width limits of the size groups that the group order reads (at most
// this many groups).
inline constexpr int32_t contact_width_limits = 1000;

// out[i] = (x, y, z, 0) of node i in single precision.
void launch_contact_convert_coord_to_float(const double* coords, contact::Vec4* out, int32_t n,
                                           cudaStream_t stream);

// Unit normal and area (normal_area) and the largest height of each
// triangle; a degenerate triangle (no area) gets zeros in both.
void launch_contact_normal_area(const contact::Int4* corners, const double* coords, contact::Vec4* normal_area,
                                float* height, int32_t n, cudaStream_t stream);

// Box centre and radius, and the box width (width; width_all holds
// default_width for inactive and degenerate polygons, whose width is 0 and
// whose box radius is written as -1: they hash to no cell).
void launch_contact_polygon_bounding_box(const int32_t* active, const float* thickness,
                                         const contact::Int4* corners, const contact::Vec4* nodes,
                                         contact::Vec4* box, float* width, float* width_all,
                                         const contact::Vec2* curvature, float default_width,
                                         float half_tolerance, int32_t n, cudaStream_t stream);

// key = width bin ceil(w / step) - 1 clamped to 0 .. bins - 1, index = i.
void launch_contact_set_box_size_order_even(const float* widths, uint32_t* index, uint32_t* key, float step,
                                            int32_t bins, int32_t n);

// key = the first group whose limit (host array, `groups` values) holds the
// width, else the last; index = i.
void launch_contact_set_box_size_order(const float* widths, uint32_t* index, uint32_t* key,
                                       const float* group_limits, int32_t groups, int32_t n);

// Start and end of every run of equal sorted keys; both tables (key_range
// entries) are cleared first, so absent keys read 0.
void launch_contact_find_start_end(uint32_t* start, uint32_t* end, const uint32_t* keys, uint32_t n,
                                   uint32_t key_range);

// count[i] = end[i] - start[i].
void launch_contact_calc_num_per_cell(int32_t* count, const uint32_t* start, const uint32_t* end, int32_t n,
                                      cudaStream_t stream);

// width[i] = (keys[positions[i]] + 1) * step.
void launch_contact_get_width(float* width, const uint32_t* keys, const uint32_t* positions, float step,
                              int32_t n);

// ids[i] = map[ids[i]].
void launch_contact_set_correct_index(uint32_t* ids, const uint32_t* map, int32_t n, cudaStream_t stream);
