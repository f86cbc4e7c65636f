/*
 * Supplies the material, face and energy helpers that the heat routines build on. Fixed tables
 * give the integration points beside each local face, and a companion routine turns a point's
 * local coordinates into its distance from that face; both depend on the same face numbering, so
 * neither can be renumbered alone. The part energy is rebuilt from the current point temperatures,
 * using either a constant heat capacity or the integral of a curve.
 */
#include "thermal/thermal_data.h"

#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/integration_points.h"
#include "database/history_tables.h"
#include "model/parts/part_tables.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/expression_state.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "state/run_control.h"
#include "thermal/thermal_state.h"

namespace {

// A heat capacity at or above this value is the report's mark of "none".
constexpr double no_heat_capacity = 1e20;

// Only the first count entries are meaningful; the rest are zero. Point numbers count from 1.
struct FacePoints {
  int32_t count;
  int32_t points[16];
};

// Points next to each local face, per family code (faces 1..6, rows 0..5).
constexpr FacePoints hexl_faces[6] = {
    {4, {1, 5, 8, 4}}, {4, {2, 3, 7, 6}}, {4, {1, 2, 6, 5}},
    {4, {4, 8, 7, 3}}, {4, {1, 4, 3, 2}}, {4, {5, 6, 7, 8}}};
// Each row leaves out one of the four points: 4, 3, 1 and 2 in turn. That is the opposite_corner
// order in face_distance_weight, so both must change together.
constexpr FacePoints tetq_faces[4] = {{3, {1, 3, 2}}, {3, {1, 2, 4}}, {3, {3, 4, 2}}, {3, {1, 4, 3}}};
// Rows 1 and 2, 3 and 4, 5 and 6 are opposite faces. Points 1 to 8 appear in three rows, 9 to 20
// in two and 21 to 26 in one, so a caller that loads several faces can meet a point more than
// once.
constexpr FacePoints hexq_faces[6] = {
    {9, {1, 5, 8, 4, 12, 16, 17, 20, 21}}, {9, {2, 3, 7, 6, 10, 14, 18, 19, 22}},
    {9, {1, 2, 6, 5, 9, 13, 17, 18, 23}},  {9, {4, 8, 7, 3, 11, 15, 19, 20, 24}},
    {9, {1, 4, 3, 2, 9, 10, 11, 12, 25}},  {9, {5, 6, 7, 8, 13, 14, 15, 16, 26}}};
constexpr FacePoints tetc_faces[4] = {
    {6, {1, 3, 2, 7, 9, 10}}, {6, {1, 2, 4, 6, 7, 8}}, {6, {2, 3, 4, 5, 8, 10}}, {6, {1, 3, 4, 5, 6, 9}}};
// These rows are the longest and set the 16 entries of FacePoints and of the caller's array.
constexpr FacePoints hexc_faces[6] = {
    {16, {1, 5, 8, 4, 15, 16, 23, 24, 25, 26, 31, 32, 33, 34, 35, 36}},
    {16, {2, 3, 7, 6, 11, 12, 19, 20, 27, 28, 29, 30, 37, 38, 39, 40}},
    {16, {1, 2, 6, 5, 9, 10, 17, 18, 25, 26, 27, 28, 41, 42, 43, 44}},
    {16, {4, 8, 7, 3, 13, 14, 21, 22, 29, 30, 31, 32, 45, 46, 47, 48}},
    {16, {1, 4, 3, 2, 9, 10, 11, 12, 13, 14, 15, 16, 49, 50, 51, 52}},
    {16, {5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24, 53, 54, 55, 56}}};
// In the three prism tables the first three rows are the quadrilateral faces and the last two the
// triangular ends, a split that face_distance_weight relies on.
constexpr FacePoints pril_faces[5] = {{4, {1, 4, 3, 2}}, {4, {2, 3, 6, 5}}, {4, {5, 6, 4, 1}}, {3, {1, 2, 5}},
                                      {3, {3, 4, 6}}};
constexpr FacePoints priq_faces[5] = {
    {6, {1, 4, 3, 2, 7, 8}}, {6, {2, 3, 6, 5, 8, 9}}, {6, {5, 6, 4, 1, 7, 9}}, {3, {1, 2, 5}}, {3, {3, 4, 6}}};
constexpr FacePoints pric_faces[5] = {{12, {1, 4, 3, 2, 7, 8, 9, 10, 11, 12, 19, 20}},
                                      {12, {2, 3, 6, 5, 8, 9, 13, 14, 16, 17, 21, 22}},
                                      {12, {5, 6, 4, 1, 11, 12, 13, 14, 15, 18, 23, 24}},
                                      {6, {1, 2, 5, 7, 15, 16}},
                                      {6, {3, 4, 6, 10, 17, 18}}};

// The single-point family_tetl has no table and ends in the default branch, so
// face_integration_points must deal with it first.
const FacePoints* face_table(int32_t family, int32_t& faces) {
  switch (family) {
    case family_hexl: faces = 6; return hexl_faces;
    case family_tetq: faces = 4; return tetq_faces;
    case family_hexq: faces = 6; return hexq_faces;
    case family_tetc: faces = 4; return tetc_faces;
    case family_hexc: faces = 6; return hexc_faces;
    case family_pril: faces = 5; return pril_faces;
    case family_priq: faces = 5; return priq_faces;
    case family_pric: faces = 5; return pric_faces;
    default: faces = 0; return nullptr;
  }
}

}  // namespace

void reset_thermal_run_state() {
  thermal_step_time = 0.0;
  thermal_step_counter = 0;
  energy_terms.total_heat_input = 0.0;
  energy_terms.prescribed_heat_total = 0.0;
}

int32_t material_curve(int32_t material, int32_t slot) {
  // Rounding matters because a plain cast would turn a stored 2.9999999 into curve 2 instead of 3.
  return static_cast<int32_t>(std::lround(material_parameter(material, slot)));
}

double material_heat_capacity(int32_t material) {
  const double c = material_parameter(material, parm_heat_capacity);
  // Returning 0 for the 1e20 mark makes heat products vanish instead of becoming enormous.
  return c >= no_heat_capacity ? 0.0 : c;
}

double& part_field(int32_t part, int32_t field) {
  return ra[ip_part_rdata + int64_t{part_rdata_width} * (part - 1) + field - 1];
}

// Searches the element's faces in order. A result of 0 can be passed on: face_integration_points
// then writes nothing.
int32_t local_face_of(int32_t element, int32_t family, int32_t face) {
  const int32_t n = element_local_face_count(family);
  for (int32_t k = 1; k <= n; ++k)
    if (element_face(k, element, family) == face) return k;
  return 0;
}

// Set count before the call, because an unknown family or face leaves it unchanged.
void face_integration_points(int32_t family, int32_t face, int32_t points[16], int32_t& count) {
  if (family == family_tetl) {
    if (face < 1 || face > 4) return;
    points[0] = 1;
    count = 1;
    return;
  }
  int32_t faces = 0;
  const FacePoints* table = face_table(family, faces);
  if (table == nullptr || face < 1 || face > faces) return;
  const FacePoints& row = table[face - 1];
  for (int32_t k = 0; k < row.count; ++k) points[k] = row.points[k];
  count = row.count;
}

double face_distance_weight(int32_t family, int32_t point, int32_t face) {
  const double* local = integration_point_local(family, point);
  switch (family) {
    case family_tetl:
      // The family has a single point, so the same value serves for all faces.
      return 1.0 / 3.0;
    case family_hexl: case family_hexq: case family_hexc: {
      if (local == nullptr || face < 1 || face > 6) return 1.0;
      // Faces pair up along the axes, the odd one at -1 and the even one at +1. Face 4 gives axis
      // 1 and side +1, so a point at 0.577 on that axis gets (1 - 0.577) / 2, about 0.21.
      const int32_t axis = (face - 1) / 2;
      const double side = face % 2 == 1 ? -1.0 : 1.0;
      return (1.0 - side * local[axis]) / 2.0;
    }
    case family_tetq: case family_tetc: {
      static constexpr int32_t opposite_corner[4] = {4, 3, 1, 2};
      if (local == nullptr || face < 1 || face > 4) return 1.0;
      // The coordinate belonging to the corner opposite the face is 0 on the face and 1 at that
      // corner, so it serves directly as the distance.
      return local[opposite_corner[face - 1] - 1];
    }
    case family_pril: case family_priq: case family_pric: {
      static constexpr int32_t coordinate[3] = {1, 3, 2};
      if (local == nullptr || face < 1 || face > 5) return 1.0;
      // The quadrilateral faces use one of the three triangle coordinates; the ends use the
      // fourth, which runs from -1 at face 4 to +1 at face 5.
      if (face <= 3) return local[coordinate[face - 1] - 1];
      return face == 4 ? (1.0 + local[3]) / 2.0 : (1.0 - local[3]) / 2.0;
    }
    default:
      return 1.0;
  }
}

void compute_part_thermal_energy() {
  // Clearing first keeps repeated calls from adding to the previous result.
  for (int32_t part = 1; part <= n_parts; ++part) part_field(part, part_slot_thermal_energy) = 0.0;
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t position = element_temperature_position(e, f);
      if (position == 0) continue;
      const int32_t material = element_material(e, f);
      const double c = material_heat_capacity(material);
      const int32_t curve = material_curve(material, parm_heat_capacity_curve);
      // A heat capacity curve gives c by itself; without one a material
      // without a heat capacity stores no heat.
      if (c == 0.0 && curve == 0) continue;
      const double mass = element_mass(e, f);
      const double reference = material_parameter(material, parm_reference_temperature);
      double& energy = part_field(element_part(e, f), part_slot_thermal_energy);
      for (int32_t q = 1; q <= points_per_element[f]; ++q) {
        const double t = ip_temperature(e, f, q, position);
        const double w = element_ip_weight(q, f);
        // The curve integral runs from the lower to the upper bound: below
        // the reference temperature the stored heat is negative.
        if (curve == 0) {
          energy += (t - reference) * mass * c * w;
        } else if (t >= reference) {
          energy += w * mass * curve_integral(curve, reference, t);
        } else {
          energy -= w * mass * curve_integral(curve, t, reference);
        }
      }
    }
  }
}

void copy_point_fields(int32_t element, int32_t family, int32_t point) {
  if (n_fields <= 0) return;
  std::vector<double>& row = point_field_row();
  // The copy starts at element 1 of the row, so it needs n_fields + 1 places; a shorter row is
  // left unchanged.
  if (row.size() < static_cast<size_t>(n_fields) + 1) return;
  element_ip_field_copy(element, family, point, row.data() + 1);
}
