/*
 * Gives integration points their three material directions, stored as nine history values.
 * init_material_direction reads an entry, selects elements family by family and passes each one to
 * direct_element, which finds a normal, builds two vectors perpendicular to it, turns them by the
 * entry's angle and stores the frame. init_state_texture instead interpolates two nodal vectors to
 * the points of an element. Both paths end in store_ip_directions, so a later write to the same
 * point replaces an earlier one. The face lists, areas, centres and exterior flags must be filled
 * before the entries are worked, because the choice of normal reads them.
 */
#include "model/initial/material_directions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "database/point_accessors.h"
#include "numerics/expression/point_variables.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/integration_points.h"
#include "model/geometry/entity_selection.h"
#include "database/history_tables.h"
#include "model/initial/corner_interpolation.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

constexpr int32_t variant_wrap = 1;
constexpr double degrees_per_radian = 57.2957795130823;

// The result must not overlap an input: c[0] is written while a and b are still being read.
void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

double unit(double v[3]) {
  double length = 0.0;
  normalize3(v, length);
  return length;
}

bool is_hexahedron(int32_t f) {
  return f == family_hexl || f == family_hexq || f == family_hexc;
}

// q is a 1-based position in the list of (element, family) pairs: q = 3 reads offsets 4 and 5.
int32_t face_element_part(int32_t q) {
  const int32_t e = ia[ip_face_3 + 2 * int64_t{q - 1}], f = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
  return element_part(e, f);
}

// A face on the part's boundary: one element, or two of different parts.
bool boundary_face(int32_t face) {
  // ip_face_2 holds where each face's run in the pair list starts, and the next face's start ends
  // it. Starts 5 and 7 mean two elements, at positions 5 and 6.
  const int32_t first = ia[ip_face_2 + face - 1], after = ia[ip_face_2 + face];
  if (after - first < 2) return true;
  return face_element_part(first) != face_element_part(after - 1);
}

// The local face of the element that gives its normal: the largest
// boundary face among the candidates; 0 when there is none.
int32_t chosen_face(int32_t e, int32_t f) {
  const int32_t n = element_local_face_count(f);
  bool candidate[6] = {};
  bool any_pair = false;
  // The local faces of a hexahedron come in opposite pairs 1-2, 3-4 and 5-6. A pair with both
  // faces exterior marks a direction in which the part is one element thick; when there is one,
  // the other faces drop out, so an element on the rim of a plate does not take its normal from
  // the rim face.
  if (is_hexahedron(f)) {
    for (int32_t p = 0; p < 6; p += 2) {
      const bool both = ia[ip_face_ext + element_face(p + 1, e, f) - 1] == 1 &&
                        ia[ip_face_ext + element_face(p + 2, e, f) - 1] == 1;
      candidate[p] = candidate[p + 1] = both;
      any_pair = any_pair || both;
    }
  }
  // Other shapes, and hexahedra without such a pair, let all their faces compete.
  if (!any_pair)
    for (int32_t k = 0; k < n; ++k) candidate[k] = true;
  int32_t best = 0;
  double best_area = -1.0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t face = element_face(k, e, f);
    if (!candidate[k - 1] || face == 0 || !boundary_face(face)) continue;
    const double area = ra[ip_face_area + face - 1];
    // The strict comparison keeps the lowest face number when areas are equal; the start value of
    // -1 lets even a face of zero area win.
    if (area > best_area) {
      best_area = area;
      best = k;
    }
  }
  return best;
}

// One entry in internal form. The wrap variant uses p0, a and angle (in radians); the other uses a
// and b, where a nonzero a_curve or b_curve component is an internal function number that replaces
// the constant. The angle then stays 0, so frame turns nothing.
struct DirectionEntry {
  int32_t variant = 0, type = 0, id = 0;
  double p0[3] = {}, a[3] = {}, b[3] = {};
  int32_t a_curve[3] = {}, b_curve[3] = {};
  bool with_b = false;
  double angle = 0.0;
  bool write = false;
};

DirectionEntry read_entry(int32_t k) {
  const int32_t code = command_initial_material_direction;
  DirectionEntry x;
  x.type = entry_int(code, k, 2);
  x.id = entry_int(code, k, 3);
  x.variant = entry_int(code, k, 8);
  x.write = entry_real(code, k, 8) == 1.0;
  // Here reals 1-3 are a point, 4-6 an axis and 7 an angle in degrees; the other variant reads
  // reals 1-6 as two vectors.
  if (x.variant == variant_wrap) {
    for (int32_t d = 0; d < 3; ++d) {
      x.p0[d] = entry_real(code, k, 1 + d);
      x.a[d] = entry_real(code, k, 4 + d);
    }
    unit(x.a);
    x.angle = entry_real(code, k, 7) / degrees_per_radian;
    return x;
  }
  bool b_functions = false, b_constants = false;
  for (int32_t d = 0; d < 3; ++d) {
    x.a[d] = entry_real(code, k, 1 + d);
    x.b[d] = entry_real(code, k, 4 + d);
    const int32_t ids[2] = {entry_curve(code, k, 1 + d), entry_curve(code, k, 4 + d)};
    int32_t* curves[2] = {&x.a_curve[d], &x.b_curve[d]};
    for (int32_t s = 0; s < 2; ++s) {
      if (ids[s] == 0) continue;
      *curves[s] = curve_u2i(ids[s], 0);
      // 1 + d + 3 s numbers the six components in input order: the y component of b (d = 1, s = 1)
      // is 5.
      if (*curves[s] == 0) input_error(code, k, 2, 1 + d + 3 * s, message_invalid_function, 1);
    }
    b_functions = b_functions || x.b_curve[d] != 0;
    b_constants = b_constants || x.b[d] != 0.0;
  }
  // The second vector is missing when it is zero and no function gives it.
  x.with_b = b_functions || b_constants;
  unit(x.b);
  return x;
}

void write_element_line(int32_t e, int32_t f, const double d1[3], const double d2[3]) {
  // The file is opened by the first line written and stays open for the later ones. If it cannot
  // be opened, the line is dropped without a message. The third direction is not printed; it is
  // the cross product of the two that are.
  std::FILE* file = output_units[material_directions_unit].file;
  if (file == nullptr) {
    if (!open_output_unit(material_directions_unit, output_file_names.folder + "material_directions.out", "w"))
      return;
    file = output_units[material_directions_unit].file;
  }
  std::fprintf(file, "%10d%16.8E%16.8E%16.8E%16.8E%16.8E%16.8E\n", ELEMENT_I2U(&e, &f), d1[0], d1[1], d1[2], d2[0],
               d2[1], d2[2]);
}

// The three directions from the in-plane pair and the normal, turned by phi.
void frame(double a[3], double b[3], double n[3], double angle, double d[9]) {
  // The three input vectors are normalised in place, so the caller's copies change too.
  unit(a);
  unit(b);
  unit(n);
  const double c = std::cos(angle), s = std::sin(angle);
  for (int32_t k = 0; k < 3; ++k) {
    // Turns the pair about n: at 90 degrees the first direction becomes b and the second -a. For
    // perpendicular a and b the results stay perpendicular.
    d[k] = c * a[k] + s * b[k];
    d[3 + k] = c * b[k] - s * a[k];
    d[6 + k] = n[k];
  }
}

void direct_element(int32_t k, const DirectionEntry& x, int32_t e, int32_t f) {
  const int32_t code = command_initial_material_direction;
  const int32_t face_k = chosen_face(e, f);
  // Two given vectors define their own normal; the wrap variant and a single vector have to borrow
  // it from a face.
  const bool needs_face = x.variant == variant_wrap || !x.with_b;
  if (face_k == 0 && needs_face) input_error(code, k, 0, 0, message_one_element_thick, 1);
  double n[3] = {};
  if (face_k != 0) element_face_normal(e, f, face_k, n);
  const int32_t face = face_k != 0 ? element_face(face_k, e, f) : 0;
  const double* centre = face != 0 ? &ra[ip_face_center + 3 * int64_t{face - 1}] : nullptr;
  double a[3], b[3], d[9];
  for (int32_t c = 0; c < 3; ++c) {
    a[c] = x.a[c];
    b[c] = x.b[c];
  }
  if (x.variant == variant_wrap) {
    if (centre != nullptr) {
      // Turns the normal away from p0. With p0 at the origin, a face centre (1, 0, 0) and a normal
      // (-1, 0, 0), the product is -1 and the normal becomes (1, 0, 0).
      const double r[3] = {centre[0] - x.p0[0], centre[1] - x.p0[1], centre[2] - x.p0[2]};
      if (dot3(r, n) < 0.0)
        for (double& v : n) v = -v;
    }
    // b is perpendicular to both normal and axis, and b x n is then the axis projected into the
    // face. For n = (0, 0, 1) and axis (0.6, 0, 0.8), b = (0, 0.6, 0) and a = (0.6, 0, 0). An axis
    // along the normal has no projection, and b is zero.
    cross(n, x.a, b);
    if (dot3(b, b) == 0.0) input_error(code, k, 2, 4, message_parallel_to_normal, 1);
    cross(b, n, a);
  } else {
    int32_t nodes[max_element_nodes] = {};
    ELEMENT_NODES(&e, &f, nodes);
    // Functions are evaluated once per element, with the position of its first node, so its points
    // share one frame. The variables must be set before load_curve is called.
    const double* first = &ra[ip_node_coord + 3 * int64_t{nodes[0] - 1}];
    set_position_variables(first, first);
    const double zero[3] = {};
    set_motion_variables(zero, n);
    for (int32_t c = 0; c < 3; ++c) {
      if (x.a_curve[c] != 0) load_curve(x.a_curve[c], sim_time, a[c]);
      if (x.b_curve[c] != 0) load_curve(x.b_curve[c], sim_time, b[c]);
    }
    // The first vector keeps its direction and b is made perpendicular to it: a = (1, 0, 0) and b
    // = (1, 1, 0) give the normal (0, 0, 1) and b = (0, 1, 0).
    if (x.with_b) {
      double c[3];
      cross(a, b, c);
      cross(c, a, b);
      for (int32_t q = 0; q < 3; ++q) n[q] = c[q];
    } else {
      // With one vector, a is projected into the plane of the face, and b completes the frame.
      cross(n, a, b);
      cross(b, n, a);
    }
  }
  frame(a, b, n, x.angle, d);
  for (int32_t p = 1; p <= points_per_element[f]; ++p) {
    if (x.variant == variant_wrap && (f == family_hexq || f == family_hexc) && face_k != 0) {
      // Each point of a curved thick hexahedron gets its own normal.
      const double* local = integration_point_local(f, p);
      double np[3], bp[3], ap[3], dp[9];
      through_thickness_direction(e, f, face_k, local, np);
      const double r[3] = {centre[0] - x.p0[0], centre[1] - x.p0[1], centre[2] - x.p0[2]};
      // The side is still judged from the face centre, as for the element's own normal, so the
      // points follow the same outward rule.
      if (dot3(r, np) < 0.0)
        for (double& v : np) v = -v;
      cross(np, x.a, bp);
      cross(bp, np, ap);
      frame(ap, bp, np, x.angle, dp);
      store_ip_directions(e, f, p, dp);
    } else {
      store_ip_directions(e, f, p, d);
    }
  }
  // The printed line is the element's frame from the face normal, also where the points received
  // frames of their own.
  if (x.write) write_element_line(e, f, d, d + 3);
}

}  // namespace

void store_ip_directions(int32_t element, int32_t family, int32_t point, const double d[9]) {
  const int32_t type = element_material_type(element, family);
  // The type is checked before it is used as an index into the history table.
  if (type < 1 || type >= history_table_size) return;
  const int32_t position = history_position(his_pos_material_direction, type);
  if (position == 0) return;
  // Values 0-2 are the first direction, 3-5 the second and 6-8 the third.
  for (int32_t k = 0; k < 9; ++k) element_ip_history_set(element, family, point, position + k, d[k]);
}

void through_thickness_direction(int32_t element, int32_t family, int32_t face, const double local[4],
                                 double out[3]) {
  static constexpr int32_t axis[6] = {0, 0, 1, 1, 2, 2};
  static constexpr double side[6] = {1.0, -1.0, 1.0, -1.0, 1.0, -1.0};
  double moved[4] = {local[0], local[1], local[2], local[3]};
  // Face 4, for example, has axis 1 and side -1, so eta drops by 0.01. Normalising the difference
  // of the two positions removes the step length from the result.
  moved[axis[face - 1]] += 0.01 * side[face - 1];
  double x0[3], x1[3];
  element_point_coords_at(element, family, local, x0);
  element_point_coords_at(element, family, moved, x1);
  for (int32_t d = 0; d < 3; ++d) out[d] = x1[d] - x0[d];
  unit(out);
}

void init_material_direction() {
  const int32_t entries = entries_of(command_initial_material_direction);
  for (int32_t k = 1; k <= entries; ++k) {
    // Set before read_entry, which can already raise input errors.
    set_error_context(command_initial_material_direction, k, 1, 0);
    const DirectionEntry x = read_entry(k);
    for (int32_t f = 1; f <= 9; ++f) {
      if (element_count[f] == 0) continue;
      std::vector<int32_t> flags(static_cast<size_t>(element_count[f]), 0);
      select_entity_elements(x.type, x.id, f, flags, command_initial_material_direction);
      for (int32_t e = 1; e <= element_count[f]; ++e)
        if (flags[static_cast<size_t>(e - 1)] == 1) direct_element(k, x, e, f);
    }
  }
  // The file stays open, so its buffered lines are pushed out here.
  if (output_units[material_directions_unit].file != nullptr) std::fflush(output_units[material_directions_unit].file);
}

void init_state_texture() {
  const int32_t entries = entries_of(command_initial_state_texture);
  if (entries == 0) return;
  std::vector<double> values(6 * static_cast<size_t>(std::max(n_nodes, 0)), 0.0);
  std::vector<int32_t> marked(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t node = node_u2i(entry_int(command_initial_state_texture, k, 1), 0);
    if (node == 0) {
      input_warning(command_initial_state_texture, k, 1, 1, message_invalid_node);
      continue;
    }
    // Marks tell a node that was given zeros from one that was not given at all. A node listed
    // twice keeps its last line.
    marked[static_cast<size_t>(node - 1)] = 1;
    for (int32_t q = 0; q < 6; ++q)
      values[6 * static_cast<size_t>(node - 1) + q] = entry_real(command_initial_state_texture, k, 1 + q);
  }
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      int32_t nodes[max_element_nodes] = {};
      ELEMENT_NODES(&e, &f, nodes);
      double corner_values[8][6] = {};
      bool all = true;
      for (int32_t c = 0; c < corner_node_count[f] && all; ++c) {
        // One corner without data, or with node number 0, rules out the whole element, whose
        // history is then left as it was.
        all = nodes[c] >= 1 && marked[static_cast<size_t>(nodes[c] - 1)] == 1;
        if (!all) break;
        for (int32_t q = 0; q < 6; ++q) corner_values[c][q] = values[6 * static_cast<size_t>(nodes[c] - 1) + q];
      }
      if (!all) continue;
      for (int32_t p = 1; p <= points_per_element[f]; ++p) {
        double v[6] = {}, d[9];
        interpolate_corners(f, p, corner_values, v);
        for (int32_t q = 0; q < 6; ++q) d[q] = v[q];
        // The third direction is formed at the point from the interpolated pair, not interpolated
        // itself.
        cross(v, v + 3, d + 6);
        store_ip_directions(e, f, p, d);
      }
    }
  }
}
