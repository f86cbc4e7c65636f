/*
 * Converts between local coordinates on faces or in elements and positions, forces and masses at
 * nodes. Points are interpolated from the current node coordinates, and forces go back through the
 * same shape values, so a point and its load stay consistent. Element functions first unpack the
 * three stored reals into the four local coordinates that the shape routines take. The box helpers
 * narrow a face list for a search, and the last function writes one history row.
 */
#include "connectors/connector_points.h"

#include <algorithm>
#include <cmath>

#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "maths/face_shape.h"
#include "maths/solid_shape.h"
#include "maths/vector_routines.h"
#include "numerics/point_location.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/family_codes.h"

namespace {

// Nodes of a face by its type code (linear, quadratic, cubic triangle and
// quadrilateral).
int32_t face_node_count(int32_t type) {
  constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  // An unknown type gives zero nodes, which makes the loops of the callers do nothing.
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

// The face's nodes and shape values (or weights) at the local point.
int32_t face_values(int32_t face, const double local[3], int32_t nodes[max_face_nodes],
                    double values[max_face_nodes], bool weights) {
  const int32_t type = face_type(face);
  face_nodes(face, nodes);
  double l[3] = {local[0], local[1], local[2]};
  // Odd type codes are triangles. Their third area coordinate is rebuilt from the first two, so
  // the caller's third value is not used: 0.2 and 0.3 give 0.5.
  if (type % 2 == 1) l[2] = 1.0 - l[0] - l[1];
  if (weights) face_weights(l, type, values);
  else face_shape_values(l, type, values);
  return face_node_count(type);
}

}  // namespace

void face_point_at(int32_t face, const double local[3], double x[3]) {
  int32_t nodes[max_face_nodes];
  double values[max_face_nodes];
  const int32_t count = face_values(face, local, nodes, values, false);
  x[0] = x[1] = x[2] = 0.0;
  for (int32_t k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c) x[c] += values[k] * ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + c];
}

void store_element_local(int32_t family, const double local[4], double stored[3]) {
  stored[0] = local[0];
  stored[1] = local[1];
  // A prism's third area coordinate follows from the first two, so the free slot holds the axial
  // coordinate instead.
  stored[2] = family >= family_pril && family <= family_pric ? local[3] : local[2];
}

// Inverse of store_element_local. A prism stored as (0.2, 0.3, -1) unpacks to (0.2, 0.3, 0.5, -1);
// in the other branch (0.1, 0.2, 0.3) gets 0.4 as its fourth value.
void element_local_from_stored(int32_t family, const double stored[3], double local[4]) {
  local[0] = stored[0];
  local[1] = stored[1];
  if (family >= family_pril && family <= family_pric) {
    local[2] = 1.0 - stored[0] - stored[1];
    local[3] = stored[2];
  } else {
    local[2] = stored[2];
    local[3] = 1.0 - stored[0] - stored[1] - stored[2];
  }
}

void element_point_at(int32_t element, int32_t family, const double stored[3], double x[3]) {
  double local[4], values[max_element_nodes];
  element_local_from_stored(family, stored, local);
  element_shape_eval(family, local, values);
  x[0] = x[1] = x[2] = 0.0;
  const int32_t count = family_node_count(family);
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t node = element_node(element, family, k);
    for (int c = 0; c < 3; ++c) x[c] += values[k - 1] * ra[ip_node_coord + 3 * (node - 1) + c];
  }
}

void locate_connector_point(const double x[3], int32_t element, int32_t family, double local[4]) {
  // The node coordinates are gathered in element node order, matching the order of the shape
  // values.
  double coords[3 * max_element_nodes];
  const int32_t count = family_node_count(family);
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t node = element_node(element, family, k);
    for (int c = 0; c < 3; ++c) coords[3 * (k - 1) + c] = ra[ip_node_coord + 3 * (node - 1) + c];
  }
  locate_in_element_coords(family, coords, x, local, 1e-24);
}

void face_first_owner(int32_t face, int32_t& element, int32_t& family) {
  // ip_face_2 holds a 1-based position in a list of element and family pairs; position 3 reads
  // offsets 4 and 5.
  const int64_t p = ia[ip_face_2 + face - 1];
  element = ia[ip_face_3 + 2 * (p - 1)];
  family = ia[ip_face_3 + 2 * (p - 1) + 1];
}

void glue_direction(int32_t face1, const double local1[3], int32_t face2, const double local2[3], double n[3]) {
  double l1[2] = {local1[0], local1[1]}, l2[2] = {local2[0], local2[1]}, u1[3], u2[3];
  face_normal_at_point(face1, l1, u1);
  face_normal_at_point(face2, l2, u2);
  // For two faces that look at each other the difference adds up: (0,0,1) minus (0,0,-1) is
  // (0,0,2), scaled to (0,0,1).
  for (int c = 0; c < 3; ++c) n[c] = u1[c] - u2[c];
  double length = 0.0;
  normalize3(n, length);
}

// Shape values sum to one, so the nodal shares add up to sign times f. Calling it with opposite
// signs on the two sides of a connection keeps the total force zero.
void spread_on_face(int32_t face, const double local[3], const double f[3], double sign) {
  int32_t nodes[max_face_nodes];
  double values[max_face_nodes];
  const int32_t count = face_values(face, local, nodes, values, false);
  for (int32_t k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c) ra[ip_node_force + 3 * int64_t{nodes[k] - 1} + c] += sign * values[k] * f[c];
}

void spread_on_element(int32_t element, int32_t family, const double stored[3], const double f[3], double sign) {
  double local[4], values[max_element_nodes];
  element_local_from_stored(family, stored, local);
  element_shape_eval(family, local, values);
  const int32_t count = family_node_count(family);
  for (int32_t k = 1; k <= count; ++k) {
    const int64_t node = element_node(element, family, k);
    for (int c = 0; c < 3; ++c) ra[ip_node_force + 3 * (node - 1) + c] += sign * values[k - 1] * f[c];
  }
}

void add_face_mass(int32_t face, const double local[3], double mass, double* node_mass) {
  int32_t nodes[max_face_nodes];
  double values[max_face_nodes];
  // Takes weights instead of shape values, because shape values of higher-order faces can be
  // negative and would remove mass from a node.
  const int32_t count = face_values(face, local, nodes, values, true);
  double* to = node_mass != nullptr ? node_mass : ra + ip_node_mass;
  for (int32_t k = 0; k < count; ++k) to[nodes[k] - 1] += mass * values[k];
}

void box_of_points(std::span<const double> xyz, double grow_fraction, double grow_at_least, double box[6]) {
  // Starts inverted. An empty list returns the box in this state, without growth, so that it
  // overlaps no ordinary face.
  for (int d = 0; d < 3; ++d) box[d] = 1e30, box[d + 3] = -1e30;
  for (size_t p = 0; p + 2 < xyz.size(); p += 3)
    for (int d = 0; d < 3; ++d) {
      box[d] = std::min(box[d], xyz[p + d]);
      box[d + 3] = std::max(box[d + 3], xyz[p + d]);
    }
  if (xyz.empty()) return;
  const double extent = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
  // The floor keeps a flat or tiny group from getting a vanishing margin: with fraction 0.1 and
  // floor 1, an extent of 5 grows by 0.5 per side and an extent of 0.2 by 0.1.
  const double grow = grow_fraction * std::max(grow_at_least, extent);
  for (int d = 0; d < 3; ++d) box[d] -= grow, box[d + 3] += grow;
}

std::vector<int32_t> faces_near_box(const std::vector<int32_t>& faces, const double box[6], double margin) {
  std::vector<int32_t> near;
  for (const int32_t f : faces) {
    // Clamping at zero keeps a slightly negative area from turning the margin into NaN, which
    // would fail the overlap test.
    const double grow = std::sqrt(std::max(0.0, ra[ip_face_area + f - 1])) + margin;
    bool overlaps = true;
    for (int d = 0; d < 3 && overlaps; ++d) {
      double lo = 1e30, hi = -1e30;
      for (int k = 0; k < 4; ++k) {
        const int32_t node = ia[face_record(f) + k];
        if (node == 0) continue;
        const double v = ra[ip_node_coord + 3 * int64_t{node - 1} + d];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      // Boxes that just touch count as overlapping, and the first axis that separates them ends
      // the test. Faces keep their list order.
      overlaps = lo - grow <= box[d + 3] && hi + grow >= box[d];
    }
    if (overlaps) near.push_back(f);
  }
  return near;
}

void write_connector_row(std::FILE* file, const std::string& time_field, int32_t id, std::span<const double> values) {
  std::string row = time_field + pad_left(integer_text(id, 10), 10);
  for (const double v : values) row += exponent_field(v, 13, 5);
  write_output_line(file, row);
}
