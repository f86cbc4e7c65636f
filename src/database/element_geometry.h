// Geometry of one element (points given by local coordinates, centroids,
// bounding box) and three reductions over the model: the largest nodal
// speed, the largest von Mises stress of a part, the largest damage of an
// element set.
//
// Local coordinates are the four doubles of the solid shape functions. The
// point queries handle the solid families (1..9) and give (0, 0, 0) for any
// other code; the centroids and the box also handle shells (100).
#pragma once

#include <cstdint>

// Current position of the point (Lagrange shape functions).
void element_point_coords(int32_t e, int32_t f, const double local[4], double xyz[3]);
// The same query under the name that point location uses.
void element_point_coords_at(int32_t e, int32_t f, const double local[4], double xyz[3]);
// Velocity of the point, gathered with the non-negative nodal weights.
void element_point_velocity(int32_t e, int32_t f, const double local[4], double v[3]);

// Mean of the corner nodes (a node entry of 0 is skipped but still counts in
// the divisor); (0, 0, 0) for codes other than 1..9 and 100.
void element_centroid(int32_t e, int32_t f, double xyz[3]);
void element_initial_centroid(int32_t e, int32_t f, double xyz[3]);
// xmin, ymin, zmin, xmax, ymax, zmax over all nodes of the element; the
// empty box (1e20, ..., -1e20) for codes other than 1..9 and 100.
void element_bounding_box(int32_t e, int32_t f, double box[6]);

double max_node_speed();
// Largest von Mises stress over every integration point of the part's solid
// elements (fetched from the devices first while the stress update runs
// there); 0 for a part without solid elements.
double max_stress_magnitude(int32_t part);
// Largest integration-point damage of the members of the element set with
// that user ID; 0 for an unknown set. With element processing on the
// devices it reads the damage the devices returned in the step (or their
// history, fetched first); with the stresses on the host, the host's.
double element_set_max_value(int32_t set_id);
