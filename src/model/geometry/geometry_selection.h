// Node selection, bounding boxes and volumes by geometry object. Node flags
// are one integer per internal node (node k at flags[k - 1]), set to 1 for a
// selected node; the routines only set flags (a removal clears them), so
// the caller clears the array before a fresh selection.
#pragma once

#include <cstdint>
#include <span>

// Flags the nodes inside the object: seed objects through their surface
// region, a combination by its members, any other object by its point test
// at the nodes' current coordinates (tolerance 0). The ID comes back -1,
// nothing flagged, when no object has it and command_code is 0. A seed
// coordinate whose nearest exterior face cannot be found flags nothing.
void geometry_select_nodes(int32_t& geometry_id, std::span<int32_t> node_flags,
                           int32_t command_code);

// Flags every node of every element of the first element set with the ID;
// an unknown ID flags nothing.
void element_set_nodes(int32_t element_set_id, std::span<int32_t> node_flags);

// The union of the object's box (a combination: of its members' boxes,
// each in its own coordinate system; a member naming nothing adds the zero
// box), starting from (1e10, 1e10, 1e10) to (-1e10, -1e10, -1e10).
void geometry_bounding_box(const double params[16], int32_t type, float lower[3], float upper[3]);

// The closed-form volume of the object: box, sphere (the full ball), pipe
// (the hollow frustum between its two pairs of radii), part (the surface
// integral over its filed exterior faces); 0 for every other type.
double geometry_shape_volume(const double params[16], int32_t type);

// Over list entries first..last (1-based) of face_list, for every listed
// face whose flag is not 0: sum += centre x * normal x * area, and the box
// grows over the face's corners. Arrays are the face tables' layouts, first
// entry at index 0 holding face 1 (centres and normals three per face, the
// face table six integers per face, coordinates three per node). An empty
// range gives 1e20, -1e20 and 0.
void face_list_extent(const int32_t* face_list, const double* centres, const double* normals,
                      const double* areas, const int32_t* face_table, const int32_t* face_flags,
                      const double* coords, int32_t first, int32_t last, float lower[3],
                      float upper[3], double& sum);
