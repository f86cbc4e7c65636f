// What glue points and spot welds share: points on faces and in elements
// at stored local coordinates, the glue normal, spreading a point force or
// mass over the nodes that place the point, the boxes of the set-up
// searches and the rows of their time-history files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

inline constexpr int32_t connector_label_width = 30;
inline constexpr int32_t message_invalid_density = 36, message_invalid_modulus = 37,
                         message_invalid_entity = 141, message_invalid_value = 171;

// The point of the face at its local coordinates (area coordinates of a
// triangle, or xi, eta), from the current node coordinates.
void face_point_at(int32_t face, const double local[3], double x[3]);

// Element local coordinates kept as three reals: the first two, then the
// third, or the axial coordinate of a prism (families 7 to 9).
void store_element_local(int32_t family, const double local[4], double stored[3]);
void element_local_from_stored(int32_t family, const double stored[3], double local[4]);
// Local coordinates of x in the element, located to about 1e-12 so that a
// point placed on a face starts where it was placed.
void locate_connector_point(const double x[3], int32_t element, int32_t family, double local[4]);
// The point of the element at stored local coordinates.
void element_point_at(int32_t element, int32_t family, const double stored[3], double x[3]);

// The first owner of a face (element index and family).
void face_first_owner(int32_t face, int32_t& element, int32_t& family);

// unit(u1 - u2), u1 and u2 the unit normals of the two faces at their
// local points; zero when they cancel.
void glue_direction(int32_t face1, const double local1[3], int32_t face2, const double local2[3], double n[3]);

// sign * N f onto the face's nodes (N the shape values at the local point),
// or onto the element's nodes.
void spread_on_face(int32_t face, const double local[3], const double f[3], double sign);
void spread_on_element(int32_t element, int32_t family, const double stored[3], const double f[3], double sign);
// Mass m onto the face's nodes by their non-negative weights at the point.
void add_face_mass(int32_t face, const double local[3], double mass);

// Lower x, y, z and upper x, y, z of the points (three doubles each),
// grown on every side by `grow`.
void box_of_points(std::span<const double> xyz, double grow_fraction, double grow_at_least, double box[6]);
// The faces of the list whose corner box, grown on every side by the root
// of the face's area plus margin, overlaps the box.
std::vector<int32_t> faces_near_box(const std::vector<int32_t>& faces, const double box[6], double margin);

// One row: the time field, the ID in ten columns, then each value as E13.5.
void write_connector_row(std::FILE* file, const std::string& time_field, int32_t id, std::span<const double> values);
