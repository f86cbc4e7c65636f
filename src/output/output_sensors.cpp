/*
 * Places the sensors of the input in the model and writes time histories for those tied to finite
 * elements. init_output_sensors checks the entries, opens one file per kind in use, turns each
 * point into global coordinates and hands it to the placement routine of its kind, which fills the
 * sensor's integer and real records. On later calls update_output_sensors refreshes the records of
 * the element sensors from the nodal and integration point state, and sensor_row formats them. The
 * records are the shared state: placement must come before updating, and updating before a row is
 * formed.
 */
#include "output/output_sensors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_geometry.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/nearest_face.h"
#include "database/history_tables.h"
#include "model/parts/node_marking.h"
#include "model/run_controls.h"
#include "state/material_type_codes.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/coordinate_systems.h"
#include "state/mesh_counts.h"
#include "numerics/point_location.h"
#include "maths/solid_shape.h"
#include "maths/tensor_algebra.h"
#include "numerics/transform_entries.h"
#include "particles/particle_domain.h"
#include "report/exponent_field.h"
#include "output/history_output.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "state/sensor_counts.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// Natural coordinates of a hexahedron within this of +-1 put the point on
// the face.
constexpr double face_snap = 0.999;
constexpr double locate_tolerance = 1e-7;

// The count of sensors of this kind decides whether the file is created; entry selects its path
// and unit is the index into output_units used for writing.
struct SensorFile {
  int32_t kind;
  int32_t entry;  // output file table entry
  int32_t unit;
};
constexpr SensorFile element_file{sensor_kind_element, 31, 109};
constexpr SensorFile rebar_file{sensor_kind_rebar, 41, 123};
constexpr SensorFile particle_file{sensor_kind_particle, 55, 132};
// Discrete-particle sensors of a model without discrete particles.
constexpr SensorFile blast_file{sensor_kind_particle, 36, 121};
constexpr SensorFile sph_file{sensor_kind_sph, 61, 136};
// Commands that give the model discrete particles.

// Whether the discrete-particle sensors write "pblast_sensor.out": set by
// the set-up when the deck has no command that makes discrete particles.
bool particle_sensors_without_particles = false;

// Address of word n of sensor i, both counted from 1: sensor 2, word 3 lies at ip_sensor_idata +
// sensor_idata_width + 2. The index is widened to 64 bits before the multiplication, so the
// product is formed in 64 bits.
int64_t idata(int32_t i, int32_t n) { return ip_sensor_idata + sensor_idata_width * int64_t{i - 1} + n - 1; }
int64_t rdata(int32_t i, int32_t n) { return ip_sensor_rdata + sensor_rdata_width * int64_t{i - 1} + n - 1; }

// A positive field is a part ID and selects an element sensor; three negative codes select the
// other kinds. The result 0 means that no kind matches, which init_output_sensors turns into an
// input error.
int32_t sensor_kind_of_field(int32_t field2) {
  if (field2 > 0) return sensor_kind_element;
  if (field2 == -7) return sensor_kind_particle;
  if (field2 == -8) return sensor_kind_rebar;
  if (field2 == -9) return sensor_kind_sph;
  return 0;
}

void write_text_line(int32_t unit, const std::string& line) {
  write_output_line(output_units[unit].file, line);
}

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Components of v along the three axes.
void along_axes(const double v[3], const double axes[3][3], double out[3]) {
  // The axes are stored as rows, so each component is one dot product. out must not be the same
  // array as v, because out[0] is written before v is read for the second axis.
  for (int k = 0; k < 3; ++k) out[k] = dot3(v, axes[k]);
}

// a . S . b for a symmetric tensor in the order 11, 22, 33, 12, 23, 13.
double tensor_form(const double s[6], const double a[3], const double b[3]) {
  // Forms S . b first and then projects it on a. With a the first unit vector and b the second the
  // result is s[3], the 12 component; with both equal to the first it is s[0]. Shear terms are
  // tensor components, so strains passed here must not be doubled engineering shears.
  const double sb[3] = {s[0] * b[0] + s[3] * b[1] + s[5] * b[2], s[3] * b[0] + s[1] * b[1] + s[4] * b[2],
                        s[5] * b[0] + s[4] * b[1] + s[2] * b[2]};
  return dot3(a, sb);
}

// Gathers the current coordinates, three per node in the order ELEMENT_NODES gives. The caller's
// array needs room for 3 * nodes_per_element[f] values.
void element_node_coords(int32_t e, int32_t f, double* coords) {
  int32_t nodes[max_element_nodes];
  ELEMENT_NODES(&e, &f, nodes);
  for (int32_t k = 0; k < nodes_per_element[f]; ++k)
    for (int c = 0; c < 3; ++c) coords[3 * k + c] = ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + c];
}

// Uses the current nodal coordinates. The result is cleared first, so an entry that the locator
// leaves alone reads as 0 in outside_measure and in the stored record.
void locate_point(const double p[3], int32_t e, int32_t f, double local[4]) {
  double coords[3 * max_element_nodes];
  element_node_coords(e, f, coords);
  local[0] = local[1] = local[2] = local[3] = 0.0;
  locate_in_element_coords(f, coords, p, local, locate_tolerance);
}

bool is_hexahedron(int32_t f) { return f == family_hexl || f == family_hexq || f == family_hexc; }
bool is_tetrahedron(int32_t f) { return f == family_tetl || f == family_tetq || f == family_tetc; }

// How far local coordinates lie outside their element: 0 or less inside.
// For hexahedra the measure is max(0, max|xi| - 1), so a point inside a
// hexahedron scores 0 like a point inside a tetrahedron.
double outside_measure(int32_t f, const double c[4]) {
  if (is_tetrahedron(f)) {
    // Takes the largest amount by which one of the four coordinates leaves the range 0 to 1: a
    // coordinate of -0.1 contributes 0.1, one of 1.3 contributes 0.3.
    double m = -1e20;
    for (int k = 0; k < 4; ++k) m = std::max(m, std::max(c[k] - 1.0, -c[k]));
    return m;
  }
  if (is_hexahedron(f))
    return std::max(0.0, std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])}) - 1.0);
  // The remaining families are measured with the first three coordinates running from 0 to 1 and
  // the fourth from -1 to 1.
  return std::max({c[0] - 1.0, c[1] - 1.0, c[2] - 1.0, std::fabs(c[3]) - 1.0, -c[0], -c[1], -c[2]});
}

// An element of 0 means that no candidate was found; place_element_sensor tests for it before
// using the rest.
struct Candidate {
  int32_t element = 0;
  int32_t family = 0;
  int32_t face = 0;
};

// The element of part p that best holds the point, over the faces of the
// face table whose corners are all marked nodes of the part.
Candidate place_in_part(const double p[3], int32_t part, const std::vector<int32_t>& marks) {
  // Two winners are kept: the best over all accepted faces, and the best over the exterior ones,
  // which gets the preference at the end if it is nearly as close. Each carries the distance to
  // its face and the outside measure of the element chosen there.
  Candidate best, exterior;
  double d_best = 1e20, m_best = 1e20, d_ext = 1e20, m_ext = 1e20;
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int64_t record = face_record(face);
    bool all_marked = true;
    for (int k = 0; k < 4 && all_marked; ++k) {
      // A corner entry of 0 holds no node. It is passed over and does not rule the face out.
      const int32_t node = ia[record + k];
      if (node != 0) all_marked = marks[static_cast<size_t>(node - 1)] != 0;
    }
    if (!all_marked) continue;
    double d = 1e20;
    if (!face_point_distance(face, p, d)) continue;
    // Faces clearly farther than the best so far are dropped before the point is located in their
    // elements. With d_best = 2.0 a face at 2.3 is skipped, while one at 2.1 may still win through
    // a smaller outside measure.
    if (d > 1.1 * d_best) continue;
    // ip_face_2 holds the first pair number of each face, and the next face's value ends the
    // range; ip_face_3 holds the pairs of element and family. Values of 5 and 7 mean two owners,
    // pairs 5 and 6.
    const int32_t first = ia[ip_face_2 + face - 1];
    const int32_t owners = ia[ip_face_2 + face] - first;
    // Of the face's owners in the part, the one that holds the point (the
    // smallest outside measure, the first owner on a tie): a point just
    // beyond an interior face lies in the neighbour, not in the first owner.
    int32_t e = 0, f = 0;
    double m = 1e20;
    for (int32_t pair = first; pair < first + std::min(owners, 2); ++pair) {
      const int32_t oe = ia[ip_face_3 + 2 * int64_t{pair - 1}];
      const int32_t of = ia[ip_face_3 + 2 * int64_t{pair - 1} + 1];
      // Faces are shared between parts and element types, so an owner that is not a solid of the
      // wanted part is passed over. If no owner remains, e stays 0 and the face is ignored.
      if (!is_solid_family(of) || element_part(oe, of) != part) continue;
      double local[4];
      locate_point(p, oe, of, local);
      const double om = outside_measure(of, local);
      if (e == 0 || om < m) {
        e = oe;
        f = of;
        m = om;
      }
    }
    if (e == 0) continue;
    if (ia[ip_face_ext + face - 1] == 1 && (d < d_ext || m < m_ext)) {
      exterior = {e, f, face};
      d_ext = d;
      m_ext = m;
    }
    // A face wins by being more than 10 percent closer, or by offering an element that holds the
    // point better. With d_best = 1.0 a distance of 0.85 wins outright, whereas 0.95 needs a
    // smaller m. Equal values keep the earlier face.
    if (d < 0.9 * d_best || m < m_best) {
      best = {e, f, face};
      d_best = d;
      m_best = m;
    }
  }
  // An exterior face within 10 percent of the best distance is preferred, so a point near the
  // surface goes to an element at the surface. With d_best = 1.0 an exterior face at 1.05 takes
  // over, one at 1.2 does not.
  if (exterior.element != 0 && d_ext <= 1.1 * d_best) best = exterior;
  return best;
}

// Returns the axes as rows, the layout along_axes expects. The type reported by
// get_coordinate_system is not passed on.
void coordinate_system_frame(int32_t index, double origin[3], double axes[3][3], double origin_velocity[3]) {
  int32_t type = 0;
  get_coordinate_system(index, 0, 0, type, origin, axes[0], axes[1], axes[2], origin_velocity);
}

// One input entry as read, before the transform and the coordinate system are applied. The point
// here is therefore not yet the global position, which init_output_sensors works out and stores in
// the real record.
struct Entry {
  int32_t index = 0;
  int32_t id = 0;
  int32_t field2 = 0;
  int32_t csys_id = 0;
  int32_t displacement_flag = 0;
  int32_t extra = 0;
  int32_t transform = 0;
  double point[3] = {};
  double radius = 0.0;
  std::string title;
  int32_t line_offset = 1;
};

Entry read_entry(int32_t i) {
  Entry s;
  s.index = i;
  s.id = entry_int(command_output_sensor, i, 1);
  s.field2 = entry_int(command_output_sensor, i, 2);
  for (int k = 0; k < 3; ++k) s.point[k] = entry_real(command_output_sensor, i, 1 + k);
  s.radius = entry_real(command_output_sensor, i, 4);
  s.csys_id = entry_int(command_output_sensor, i, 3);
  s.displacement_flag = entry_int(command_output_sensor, i, 4);
  s.extra = entry_int(command_output_sensor, i, 5);
  s.transform = entry_int(command_output_sensor, i, 6);
  s.title = std::string(entry_text(command_output_sensor, i, 1, sensor_title_width));
  s.line_offset = trim(s.title).empty() ? 1 : 2;
  return s;
}

// Callers rely on this never returning: the code after a failed check goes on to use the value
// just tested, for example a part or element number of 0.
[[noreturn]] void sensor_error(const Entry& s, int32_t code, int32_t field) {
  input_error(command_output_sensor, s.index, s.line_offset, field, code, 1);
  std::abort();  // input_error ends the run for a fatal report
}

// Squared distances are enough for the comparison. A tie keeps the node that comes first in the
// element, and the result is 0 if the element lists no nodes.
int32_t nearest_node(int32_t e, int32_t f, const double p[3]) {
  int32_t nodes[max_element_nodes] = {};
  ELEMENT_NODES(&e, &f, nodes);
  int32_t best = 0;
  double best_d = 1e300;
  for (int32_t k = 0; k < max_element_nodes && nodes[k] != 0; ++k) {
    if (k >= nodes_per_element[f]) break;
    const double* x = &ra[ip_node_coord + 3 * int64_t{nodes[k] - 1}];
    const double d = (x[0] - p[0]) * (x[0] - p[0]) + (x[1] - p[1]) * (x[1] - p[1]) + (x[2] - p[2]) * (x[2] - p[2]);
    if (d < best_d) {
      best_d = d;
      best = nodes[k];
    }
  }
  return best;
}

// Compares squared distances and takes the root once at the end, so distance is a true length for
// the report. Point numbers start at 1, and a tie keeps the lower number.
int32_t nearest_point(int32_t e, int32_t f, const double p[3], double& distance) {
  int32_t best = 1;
  double best_d = 1e300;
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
    double x[3];
    IP_COORD(&e, &f, &ip, x);
    const double d = (x[0] - p[0]) * (x[0] - p[0]) + (x[1] - p[1]) * (x[1] - p[1]) + (x[2] - p[2]) * (x[2] - p[2]);
    if (d < best_d) {
      best_d = d;
      best = ip;
    }
  }
  distance = std::sqrt(best_d);
  return best;
}

void report_point(const double x[3]) {
  report_real("  x0                          ", x[0], 30);
  report_real("  y0                          ", x[1], 30);
  report_real("  z0                          ", x[2], 30);
}

// Reads the point from the real record, so init_output_sensors must have stored the global
// position first. The search picks an element; its nearest node, nearest integration point, local
// coordinates and exterior face are then derived from that choice and saved, and later updates
// work from these without searching again.
void place_element_sensor(const Entry& s, int32_t csys, const double csys_origin[3], const double axes[3][3],
                          std::vector<int32_t>& marks) {
  const int32_t i = s.index;
  const double* p = &ra[rdata(i, sensor_rword::point)];
  const int32_t part = part_u2i(s.field2, 0);
  if (part == 0) sensor_error(s, message_invalid_part, 2);
  // The marks are shared by all sensors. Without clearing them, nodes marked for an earlier
  // sensor's part would still pass the corner test in place_in_part.
  std::fill(marks.begin(), marks.end(), 0);
  mark_part_nodes(s.field2, marks);
  const Candidate c = place_in_part(p, part, marks);
  if (c.element == 0) sensor_error(s, message_no_element_near_sensor, 0);
  const int32_t e = c.element, f = c.family;
  const int32_t node = nearest_node(e, f, p);
  double ip_distance = 0.0;
  const int32_t ip = nearest_point(e, f, p, ip_distance);
  double local[4];
  locate_point(p, e, f, local);
  int32_t face = 0;
  if (is_hexahedron(f)) {
    // Coordinates close to or beyond a face are set exactly onto it: 0.9995 and 1.3 both become
    // 1.0. The face search below compares for equality and depends on this, and a point slightly
    // outside the element is pulled back to its surface.
    for (int k = 0; k < 3; ++k) {
      if (local[k] > face_snap) local[k] = 1.0;
      if (local[k] < -face_snap) local[k] = -1.0;
    }
    // Local faces 1..6 lie at xi = -1, xi = 1, eta = -1, eta = 1, zeta = -1,
    // zeta = 1; the last exterior one the point lies on is its face.
    for (int32_t k = 1; k <= 6; ++k) {
      // For k = 3 the index (3 - 1) / 2 is 1 and k is odd, so eta is compared with -1; k = 4 gives
      // the same index with +1.
      const double value = (k % 2 == 1) ? -1.0 : 1.0;
      if (local[(k - 1) / 2] != value) continue;
      const int32_t candidate = element_face(k, e, f);
      if (candidate != 0 && ia[ip_face_ext + candidate - 1] != 0) face = candidate;
    }
  }
  for (int k = 0; k < 4; ++k) ra[rdata(i, sensor_rword::local + k)] = local[k];
  double placed[3];
  // The position is recomputed from the stored local coordinates, not taken from the input. A
  // point that was snapped to a face is thus recorded where the sensor really sits, and
  // update_sensor follows that same material point.
  element_point_coords_at(e, f, local, placed);
  if (csys != 0) {
    const double d[3] = {placed[0] - csys_origin[0], placed[1] - csys_origin[1], placed[2] - csys_origin[2]};
    along_axes(d, axes, &ra[rdata(i, sensor_rword::reference)]);
  } else {
    for (int k = 0; k < 3; ++k) ra[rdata(i, sensor_rword::reference + k)] = placed[k];
  }
  // These values go into consecutive words starting at sensor_iword::id, so their order here must
  // follow the numbering of the sensor_iword constants. Other code reads the words by name.
  const int32_t values[8] = {s.id, node, e, f, ip, csys, s.displacement_flag, face};
  for (int k = 0; k < 8; ++k) ia[idata(i, sensor_iword::id + k)] = values[k];
  ia[idata(i, sensor_iword::kind)] = sensor_kind_element;

  report_text("  Sensor type                 ", "finite element", 30);
  report_int("  Part ID                     ", s.field2, 30, 10);
  report_int("  Element ID                  ", ELEMENT_I2U(&e, &f), 30, 10);
  report_int("  Integration point           ", ip, 30, 10);
  report_int("  Local coordinate system ID  ", s.csys_id, 30, 10);
  // Every flag but 1 gives output relative to the coordinate system, in the
  // report as in the rows.
  report_text("  Displacement output         ",
              csys != 0 && s.displacement_flag != 1 ? "relative local system" : "relative global system", 30);
  if (csys != 0) {
    double shown[3];
    // Rotation into the axes leaves rounding noise in components that should vanish. For a
    // reference of (2, 1e-12, 0) the limit is 2e-9 and the middle value is reported as 0; the
    // stored reference keeps its full value.
    double largest = 0.0;
    for (int k = 0; k < 3; ++k)
      largest = std::max(largest, std::fabs(ra[rdata(i, sensor_rword::reference + k)]));
    for (int k = 0; k < 3; ++k) {
      const double v = ra[rdata(i, sensor_rword::reference + k)];
      shown[k] = std::fabs(v) < 1e-9 * largest ? 0.0 : v;
    }
    report_point(shown);
  } else {
    report_point(placed);
  }
  report_real("  Distance to ip              ", ip_distance, 30);
}

// Finds the rebar truss with the smallest distance from its segment to the point, then ties the
// sensor to whichever end lies nearer to the foot of the perpendicular.
void place_rebar_sensor(const Entry& s) {
  const int32_t i = s.index;
  if (rebar_truss_count <= 0) sensor_error(s, message_no_rebar_near_sensor, 0);
  const double* p = &ra[rdata(i, sensor_rword::point)];
  int32_t best = 0, best_end = 0;
  double best_d = 1e300;
  for (int32_t t = 1; t <= rebar_truss_count; ++t) {
    // A truss record begins with the numbers of its two rebar nodes. The second word of a rebar
    // node record is the mesh node that supplies the coordinates.
    const int64_t record = ip_rebar_itruss + 100 * int64_t{t - 1};
    const int32_t ends[2] = {ia[record], ia[record + 1]};
    double x[2][3];
    for (int k = 0; k < 2; ++k) {
      const int32_t node = ia[ip_rebar_inode + 100 * int64_t{ends[k] - 1} + 1];
      for (int c = 0; c < 3; ++c) x[k][c] = ra[ip_node_coord + 3 * int64_t{node - 1} + c];
    }
    const double ab[3] = {x[1][0] - x[0][0], x[1][1] - x[0][1], x[1][2] - x[0][2]};
    const double ap[3] = {p[0] - x[0][0], p[1] - x[0][1], p[2] - x[0][2]};
    const double length2 = dot3(ab, ab);
    // Position of the closest point along the segment, 0 at the first end and 1 at the second. For
    // ends (0,0,0) and (4,0,0) and the point (1,2,0) it is 4 / 16 = 0.25, which gives a squared
    // distance of 4 and selects the first end. The clamp keeps the foot on the segment, and a
    // truss of zero length is treated as its first end.
    const double t_par = length2 > 0.0 ? std::clamp(dot3(ap, ab) / length2, 0.0, 1.0) : 0.0;
    double d = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double q = p[c] - (x[0][c] + t_par * ab[c]);
      d += q * q;
    }
    if (d < best_d) {
      best_d = d;
      best = t;
      best_end = t_par <= 0.5 ? ends[0] : ends[1];
    }
  }
  ia[idata(i, sensor_iword::id)] = s.id;
  ia[idata(i, sensor_iword::node)] = ia[ip_rebar_inode + 100 * int64_t{best_end - 1} + 1];
  // For a rebar sensor the element word holds the rebar node number and the family word the truss
  // number. Code that reads these words must check the kind first, as update_output_sensors does.
  ia[idata(i, sensor_iword::element)] = best_end;
  ia[idata(i, sensor_iword::family)] = best;
  ia[idata(i, sensor_iword::kind)] = sensor_kind_rebar;
  report_text("  Sensor type                 ", "rebar", 30);
  report_point(p);
}

// A discrete-particle sensor whose sphere lies wholly outside the box of
// the particle domain would read no particle: only the ambient pressure
// taken off an empty sphere. Without a particle domain there is no box:
// such a sensor writes its header and a warning that no rows follow.
void check_particle_sensor_in_domain(const Entry& s, const double point[3], double radius) {
  if (entries_of(command_particle_domain) == 0) return;
  double gap2 = 0.0;
  for (int a = 0; a < 3; ++a) {
    // The two corners are read from words 7 to 9 and 10 to 12 of the first particle domain entry.
    // Taking the minimum and maximum on each axis lets them be given in either order.
    const double c0 = entry_real(command_particle_domain, 1, 7 + a), c1 = entry_real(command_particle_domain, 1, 10 + a);
    const double below = std::min(c0, c1) - point[a], above = point[a] - std::max(c0, c1);
    const double gap = std::max({below, above, 0.0});
    gap2 += gap * gap;
  }
  // Compares squares of the distance to the box and of the radius. For a box from 0 to 1 on each
  // axis and the point (2, 0.5, 3) the gaps are 1, 0 and 2, so gap2 is 5: a radius of 2 is
  // rejected, a radius of 3 accepted.
  if (gap2 > radius * radius)
    input_error_text(command_output_sensor, s.index, s.line_offset, 3,
                     "The sensor's sphere (radius " + free_format(radius) + ") lies " +
                         free_format(std::sqrt(gap2)) + " outside the box of the particle domain: it would read no particle");
}

// Discrete-particle and SPH sensors keep their point (and radius); the
// particle history output reads and moves them.
void place_particle_sensor(const Entry& s, int32_t kind) {
  const int32_t i = s.index;
  ia[idata(i, sensor_iword::id)] = s.id;
  if (kind == sensor_kind_particle)
    ia[idata(i, sensor_iword::follow)] = s.extra;  // the follow flag
  ia[idata(i, sensor_iword::kind)] = kind;
  report_text("  Sensor type                 ", kind == sensor_kind_particle ? "discrete particle" : "SPH", 30);
  report_point(&ra[rdata(i, sensor_rword::point)]);
  if (kind == sensor_kind_particle)
    report_real("  Radius                      ", ra[rdata(i, sensor_rword::radius)], 30);
}

// The answer for particle sensors depends on particle_sensors_without_particles, so that flag must
// be set before the first call.
const SensorFile& file_of_kind(int32_t kind) {
  if (kind == sensor_kind_particle) return particle_sensors_without_particles ? blast_file : particle_file;
  if (kind == sensor_kind_sph) return sph_file;
  if (kind == sensor_kind_rebar) return rebar_file;
  return element_file;
}

// Valid once init_output_sensors has counted the kinds.
int32_t sensors_of_kind(int32_t kind) {
  if (kind == sensor_kind_particle) return n_particle_sensors;
  if (kind == sensor_kind_sph) return n_sph_sensors;
  if (kind == sensor_kind_rebar) return n_rebar_sensors;
  return n_element_sensors;
}

}  // namespace

// Works in two passes over the entries. The first finishes every check on IDs, kinds and radii
// before a file is created; the second converts, places and reports each sensor. Checks that need
// the mesh or a coordinate system fall in the second pass, when the title blocks are already being
// written.
void init_output_sensors() {
  std::vector<int32_t> marks(static_cast<size_t>(std::max(n_nodes, 1)), 0);
  report_int("[ OUTPUT SENSOR ]", 0, 17, 0);
  report_blank_line();

  n_particle_sensors = n_rebar_sensors = n_sph_sensors = 0;
  for (int32_t i = 1; i <= n_sensors; ++i) {
    const int32_t kind = sensor_kind_of_field(entry_int(command_output_sensor, i, 2));
    n_particle_sensors += kind == sensor_kind_particle;
    n_rebar_sensors += kind == sensor_kind_rebar;
    n_sph_sensors += kind == sensor_kind_sph;
  }
  // Element sensors are counted as the remainder. Entries whose second field names no kind are
  // included for the moment, but the checks below stop the run on them.
  n_element_sensors = n_sensors - n_particle_sensors - n_rebar_sensors - n_sph_sensors;
  particle_sensors_without_particles = command_count[command_particle_domain] == 0 &&
                                       command_count[command_perode] == 0 && command_count[command_powder_burn] == 0;

  // Checks before any file is written: repeated IDs, kinds this build has
  // no output for, and second fields that name no kind.
  for (int32_t k = 1; k <= n_sensors; ++k) {
    // Each entry is compared with those before it, so a repeated ID is reported at its later use.
    // Unique IDs are what lets sensor_real stop at the first match.
    const Entry s = read_entry(k);
    for (int32_t j = 1; j < k; ++j)
      if (entry_int(command_output_sensor, j, 1) == s.id) sensor_error(s, message_duplicate_sensor, 1);
    // Written as a negated comparison so that a radius that is not a number is rejected along with
    // zero and negative ones.
    if (s.field2 == -7 && !(s.radius > 0.0)) sensor_error(s, message_sensor_radius, 6);
    // A discrete-particle sensor in a model without discrete particles
    // samples nothing: it gets its title block and header in
    // "pblast_sensor.out" and no rows, and the user is told.
    if (s.field2 == -7 && particle_sensors_without_particles) {
      const std::string note = "Discrete particle sensor " + std::to_string(s.id) +
                               ": the model has no discrete particles, pblast_sensor.out gets no rows";
      std::printf(" Warning: %s\n", note.c_str());
      std::fflush(stdout);
      attention_text(note, "", static_cast<int32_t>(note.size()), 0);
      attention_blank_line();
    }
    // A second field of 0 or an unknown negative value would give a sensor
    // that never reports.
    if (sensor_kind_of_field(s.field2) == 0) sensor_error(s, message_invalid_part, 2);
  }

  // One file per kind. The particle slot is resolved here to one of its two possible files, so the
  // other is never opened.
  const SensorFile files[] = {element_file, rebar_file, file_of_kind(sensor_kind_particle), sph_file};
  if (output_enabled == 1) {
    const char* rule = "#--------------------------------------------------------------|--------|";
    for (const SensorFile& file : files) {
      if (sensors_of_kind(file.kind) <= 0) continue;
      if (!open_output_unit(file.unit, output_file_path(file.entry), "w"))
        report_run_time_failure("Cannot create the file " + output_file_path(file.entry));
      write_text_line(file.unit, rule);
      write_text_line(file.unit, "#                            title                             |   id   |");
      write_text_line(file.unit, rule);
    }
  }

  for (int32_t i = 1; i <= n_sensors; ++i) {
    const Entry s = read_entry(i);
    const int32_t kind = sensor_kind_of_field(s.field2);
    double point[3] = {s.point[0], s.point[1], s.point[2]};
    double radius = s.radius;
    // The transform acts on the point as entered, in the coordinates of the sensor's own system,
    // and the system is applied afterwards. Swapping the two steps would in general move the
    // sensor. The radius is a length and is only scaled.
    if (s.transform != 0) {
      transform_apply_point(point, s.transform);
      transform_scale_length(radius, s.transform);
    }
    int32_t csys = 0;
    double origin[3] = {}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, origin_velocity[3] = {};
    if (s.csys_id != 0) {
      csys = csys_u2i(s.csys_id, 0);
      if (csys == 0) sensor_error(s, message_invalid_csys_id, 7);
      coordinate_system_frame(csys, origin, axes, origin_velocity);
      // Sums the point's components along the axes from the origin. With origin (10,0,0) and first
      // axis (0,1,0), the point (2,0,0) becomes (10,2,0). A separate array is needed because each
      // global component uses all three of the original ones.
      double global[3];
      for (int c = 0; c < 3; ++c)
        global[c] = origin[c] + point[0] * axes[0][c] + point[1] * axes[1][c] + point[2] * axes[2][c];
      for (int c = 0; c < 3; ++c) point[c] = global[c];
    }
    if (kind == sensor_kind_particle) check_particle_sensor_in_domain(s, point, radius);
    // Must come before the placement calls, which read the point and the radius back from the
    // record.
    for (int c = 0; c < 3; ++c) ra[rdata(i, sensor_rword::point + c)] = point[c];
    ra[rdata(i, sensor_rword::radius)] = radius;
    if (output_enabled == 1) {
      const int32_t unit = file_of_kind(kind == 0 ? sensor_kind_element : kind).unit;
      write_text_line(unit, "#%" + pad_right(std::string_view(s.title).substr(0, 60), 60) +
                                pad_left(integer_text(s.id, 10), 10));
    }
    int32_t has_title = 0;
    report_text("  TITLE                       ", title_or_default(s.title, sensor_title_width, has_title), 30);
    report_int("  Sensor ID                   ", s.id, 30, 10);
    if (kind == sensor_kind_element) {
      place_element_sensor(s, csys, origin, axes, marks);
    } else if (kind == sensor_kind_rebar) {
      place_rebar_sensor(s);
    } else {
      place_particle_sensor(s, kind);
    }
    // Gives axes_position a starting value, since update_sensor moves that word into
    // previous_position before computing a new one.
    for (int k = 0; k < 3; ++k)
      ra[rdata(i, sensor_rword::axes_position + k)] = ra[rdata(i, sensor_rword::reference + k)];
    // Copies a fixed number of characters, so the title must be at least sensor_title_width long.
    std::copy_n(s.title.begin(), sensor_title_width, &ca[ip_sensor_title + sensor_title_width * int64_t{i - 1}]);
    report_blank_line();
  }
  // Every sensor file's title block is closed, not only that of the last
  // entry's kind.
  if (output_enabled == 1) {
    for (const SensorFile& file : files)
      if (sensors_of_kind(file.kind) > 0) write_text_line(file.unit, "#");
  }
}

namespace {

// The initial values are what a sensor reports when its material does not supply a quantity.
// has_yield tells a real yield stress from the placeholder 1e20.
struct SensorValues {
  double pressure_load = 0.0;  // contact or applied pressure (single precision)
  double impulse = 0.0;        // single precision
  double stress[6] = {};       // global axes
  double von_mises = 0.0, pressure = 0.0, plastic_strain = 0.0, volumetric_strain = 0.0;
  double surface_strain[2] = {};
  double damage = 0.0, temperature = 0.0, burn = 0.0, yield = 1e20;
  bool has_yield = false;
};

// Principal strains in the plane normal to n, the larger first. Two tangents t1 and t2 are built,
// the strain is projected on them, and the 2 by 2 result is solved in closed form. n should have
// unit length, because t2 = n x t1 takes its length from it. A zero normal gives zero strains.
void surface_strains(const double strain[6], const double n[3], double out[2]) {
  out[0] = out[1] = 0.0;
  const double nx2 = n[0] * n[0], ny2 = n[1] * n[1], nz2 = n[2] * n[2];
  if (nx2 + ny2 + nz2 == 0.0) return;
  double t1[3];
  // The tangent is built from the largest component of n, so its length cannot vanish for a
  // nonzero normal. For n = (0,0,1) this gives t1 = (1,0,0) and t2 = (0,1,0).
  if (nx2 >= ny2 && nx2 >= nz2) {
    t1[0] = -n[1], t1[1] = n[0], t1[2] = 0.0;
  } else if (ny2 >= nz2) {
    t1[0] = 0.0, t1[1] = -n[2], t1[2] = n[1];
  } else {
    t1[0] = n[2], t1[1] = 0.0, t1[2] = -n[0];
  }
  const double length = std::sqrt(dot3(t1, t1));
  if (length == 0.0) return;
  for (double& c : t1) c /= length;
  const double t2[3] = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2], n[0] * t1[1] - n[1] * t1[0]};
  const double e11 = tensor_form(strain, t1, t1), e22 = tensor_form(strain, t2, t2),
               e12 = tensor_form(strain, t1, t2);
  // Mean plus and minus the radius of Mohr's circle. With e11 = 4, e22 = -2 and e12 = 4 the mean
  // is 1, the determinant -24 and the radius 5, giving 6 and -4. The maximum with 0 stops rounding
  // from putting a negative number under the root.
  const double c = 0.5 * (e11 + e22);
  const double r = std::sqrt(std::max(0.0, c * c - (e11 * e22 - e12 * e12)));
  out[0] = c + r;
  out[1] = c - r;
}

// Collects the state at the sensor's integration point; values are not interpolated to the
// sensor's exact position. update_sensor and sensor_row each call it, so both work from the
// current state.
SensorValues point_values(int32_t i) {
  SensorValues v;
  const int32_t e = ia[idata(i, sensor_iword::element)], f = ia[idata(i, sensor_iword::family)],
                ip = ia[idata(i, sensor_iword::point)];
  const int32_t node = ia[idata(i, sensor_iword::node)], face = ia[idata(i, sensor_iword::face)];
  if (e == 0) return v;
  const int32_t t = element_material_type(e, f);
  // A position of 0 means that the material keeps no such history variable, and the default in
  // SensorValues then stands.
  const int32_t temperature_at = his_pos_temperature[t], yield_at = his_pos_yield_stress[t];
  if (temperature_at != 0) element_ip_history_get(e, f, ip, temperature_at, v.temperature);
  if (yield_at != 0) {
    element_ip_history_get(e, f, ip, yield_at, v.yield);
    v.has_yield = true;
  }
  if (t == material_type_lee_tarver) element_ip_history_get(e, f, ip, 2, v.burn);
  // For a rigid material stress, strain and damage keep their zero defaults.
  if (t != material_type_rigid) {
    element_ip_stress_rotated(e, f, ip, v.stress);
    double strain[6];
    element_ip_strain_rotated(e, f, ip, strain);
    surface_strains(strain, &ra[ip_node_norm + 3 * int64_t{node - 1}], v.surface_strain);
    const double* s = v.stress;
    // Pressure is positive in compression, so s + p below is the deviatoric stress. For a uniaxial
    // stress of 300, p is -100, the deviator is 200, -100, -100, and the von Mises stress is
    // sqrt(1.5 * 60000) = 300.
    v.pressure = -(s[0] + s[1] + s[2]) / 3.0;
    const double p = v.pressure;
    v.von_mises = std::sqrt(1.5 * ((s[0] + p) * (s[0] + p) + (s[1] + p) * (s[1] + p) + (s[2] + p) * (s[2] + p) +
                                   2.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
    v.plastic_strain = element_ip_plastic_strain_get(e, f, ip);
    v.damage = std::min(element_ip_damage_get(e, f, ip), 1.0);
    v.volumetric_strain = strain[0] + strain[1] + strain[2];
  }
  // Particle loads keep a nodal impulse intensity.
  if (particle_coupling_mode != 0) v.impulse = sa[ip_node_impulse + node - 1];
  // A sensor lying on an exterior face takes the pressure of that face; otherwise the value at its
  // nearest node is used.
  v.pressure_load = face != 0 ? sa[ip_face_pressure + face - 1] : sa[ip_node_pressure + node - 1];
  return v;
}

// The sensor axes (rows) and origin with its velocity at this step.
void sensor_frame(int32_t i, double origin[3], double axes[3][3], double origin_velocity[3]) {
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::copy(&identity[0][0], &identity[0][0] + 9, &axes[0][0]);
  for (int k = 0; k < 3; ++k) origin[k] = origin_velocity[k] = 0.0;
  const int32_t csys = ia[idata(i, sensor_iword::csys)];
  if (csys == 0) return;
  coordinate_system_frame(csys, origin, axes, origin_velocity);
  // With this flag set to 1 the axes still rotate the output, but the origin and its velocity are
  // taken as zero.
  if (ia[idata(i, sensor_iword::displacement_output)] == 1)
    for (int k = 0; k < 3; ++k) origin[k] = origin_velocity[k] = 0.0;
}

// Carries the sensor along with its element: the local coordinates stay fixed while position,
// velocity and acceleration are interpolated from the nodes. The old axes_position is saved first,
// because it is overwritten further down.
void update_sensor(int32_t i) {
  for (int k = 0; k < 3; ++k)
    ra[rdata(i, sensor_rword::previous_position + k)] =
        ra[rdata(i, sensor_rword::axes_position + k)];
  const int32_t e = ia[idata(i, sensor_iword::element)], f = ia[idata(i, sensor_iword::family)];
  const double local[4] = {ra[rdata(i, sensor_rword::local)], ra[rdata(i, sensor_rword::local + 1)],
                           ra[rdata(i, sensor_rword::local + 2)],
                           ra[rdata(i, sensor_rword::local + 3)]};
  // Two sets of nodal factors are in use: w averages accelerations and velocities, n interpolates
  // coordinates. The initial and current positions share n, so their difference is zero for an
  // undeformed element.
  double w[max_element_nodes], n[max_element_nodes];
  element_weights(local, f, w);
  element_shape(local, f, n);
  int32_t nodes[max_element_nodes] = {};
  ELEMENT_NODES(&e, &f, nodes);
  double a[3] = {}, v[3] = {}, x0[3] = {}, x[3] = {};
  for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
    const int64_t at = 3 * int64_t{nodes[k] - 1};
    for (int c = 0; c < 3; ++c) {
      a[c] += w[k] * ra[ip_node_acc + at + c];
      v[c] += w[k] * ra[ip_node_velo + at + c];
      x0[c] += n[k] * ra[ip_node_ini_coord + at + c];
      x[c] += n[k] * ra[ip_node_coord + at + c];
    }
  }
  if (sim_time == 0.0) a[0] = a[1] = a[2] = 0.0;
  for (int c = 0; c < 3; ++c) ra[rdata(i, sensor_rword::position + c)] = x[c];
  const double u[3] = {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
  double origin[3], axes[3][3], origin_velocity[3];
  sensor_frame(i, origin, axes, origin_velocity);
  const SensorValues values = point_values(i);
  ra[rdata(i, sensor_rword::temperature)] = values.temperature;
  // The stored vectors are only rotated into the sensor axes. Neither the origin nor its velocity
  // is subtracted here; sensor_row does that for the printed values.
  along_axes(a, axes, &ra[rdata(i, sensor_rword::acceleration)]);
  along_axes(v, axes, &ra[rdata(i, sensor_rword::velocity)]);
  along_axes(u, axes, &ra[rdata(i, sensor_rword::displacement)]);
  along_axes(x, axes, &ra[rdata(i, sensor_rword::axes_position)]);
  // At time zero there is no earlier position, so the previous one is set equal to the current one
  // and their difference is zero.
  if (sim_time == 0.0)
    for (int k = 0; k < 3; ++k)
      ra[rdata(i, sensor_rword::previous_position + k)] =
          ra[rdata(i, sensor_rword::axes_position + k)];
  ra[rdata(i, sensor_rword::plastic_strain)] = values.plastic_strain;
  // The stress is stored in global axes; sensor_row does its own rotation.
  for (int k = 0; k < 6; ++k) ra[rdata(i, sensor_rword::stress + k)] = values.stress[k];
}

std::string real_field(double value) { return exponent_field(value, 13, 5); }

}  // namespace

// Builds one line of the element sensor file. It takes the position from the record, so
// update_sensor must have run for this state, but interpolates the velocity again from the nodes
// to subtract the origin's velocity before rotating. The order in which columns are appended is
// the file format.
std::string sensor_row(int32_t i) {
  double origin[3], axes[3][3], origin_velocity[3];
  sensor_frame(i, origin, axes, origin_velocity);
  const SensorValues values = point_values(i);
  const double* x = &ra[rdata(i, sensor_rword::position)];
  const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
  double q[3];
  along_axes(d, axes, q);
  // The velocity of the point relative to the moving origin.
  const int32_t e = ia[idata(i, sensor_iword::element)], f = ia[idata(i, sensor_iword::family)];
  const double local[4] = {ra[rdata(i, sensor_rword::local)], ra[rdata(i, sensor_rword::local + 1)],
                           ra[rdata(i, sensor_rword::local + 2)],
                           ra[rdata(i, sensor_rword::local + 3)]};
  double w[max_element_nodes];
  element_weights(local, f, w);
  int32_t nodes[max_element_nodes] = {};
  ELEMENT_NODES(&e, &f, nodes);
  double v[3] = {};
  for (int32_t k = 0; k < nodes_per_element[f]; ++k)
    for (int c = 0; c < 3; ++c) v[c] += w[k] * ra[ip_node_velo + 3 * int64_t{nodes[k] - 1} + c];
  const double vr[3] = {v[0] - origin_velocity[0], v[1] - origin_velocity[1], v[2] - origin_velocity[2]};
  double velocity[3];
  along_axes(vr, axes, velocity);
  double local_stress[6];
  // Pairs of axes in the storage order 11, 22, 33, 12, 23, 13. For k = 4 the stress is projected
  // on the second and third axes, giving the 23 component.
  const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
  for (int k = 0; k < 6; ++k) local_stress[k] = tensor_form(values.stress, axes[pairs[k][0]], axes[pairs[k][1]]);
  double eigen[3];
  EIGVAL_3X3_SYMM(local_stress, eigen);
  // Taking the maximum here avoids depending on the order in which the eigenvalues are returned.
  const double principal = std::max({eigen[0], eigen[1], eigen[2]});

  std::string row = exponent_field(sim_time, 13, 6) +
                    pad_left(integer_text(ia[idata(i, sensor_iword::id)], 10), 10);
  for (int k = 0; k < 3; ++k) row += real_field(q[k]);
  for (int k = 0; k < 3; ++k) row += real_field(q[k] - ra[rdata(i, sensor_rword::reference + k)]);
  for (int k = 0; k < 3; ++k) row += real_field(static_cast<float>(velocity[k]));
  row += real_field(static_cast<float>(values.pressure_load));
  row += real_field(static_cast<float>(values.impulse));
  for (int k = 0; k < 6; ++k) row += real_field(local_stress[k]);
  row += real_field(values.von_mises);
  row += real_field(values.pressure);
  row += real_field(principal);
  // Ratio of pressure to yield stress, written as 0 for a material without a yield stress.
  row += real_field(values.has_yield ? values.pressure / values.yield : 0.0);
  row += real_field(values.plastic_strain);
  row += real_field(values.volumetric_strain);
  row += real_field(static_cast<float>(values.surface_strain[0]));
  row += real_field(static_cast<float>(values.surface_strain[1]));
  row += real_field(values.damage);
  row += real_field(values.temperature);
  row += real_field(values.burn);
  return row;
}

// The records of element sensors are refreshed on every call, whether or not rows are written,
// because other code can read them through the functions below. Whether rows are due is decided
// once before the loop, so all sensors of a step are written or none is. Nothing happens when
// there are no sensors or their records are not allocated.
void update_output_sensors(int32_t write_rows) {
  if (n_sensors <= 0 || ip_sensor_idata <= 0) return;
  const bool rows = write_rows == 1 && output_enabled == 1 && history_output_due();
  for (int32_t i = 1; i <= n_sensors; ++i) {
    if (ia[idata(i, sensor_iword::kind)] != sensor_kind_element) continue;
    update_sensor(i);
    if (rows) write_text_line(element_file.unit, sensor_row(i));
  }
}

namespace {

// Looks up one word of a sensor's real record, with key taken as a sensor ID when by_id is nonzero
// and as a 1-based index otherwise. An unknown key, or a call without sensor records, gives 0.0,
// which a caller cannot tell from a stored zero.
double sensor_real(int32_t key, int32_t by_id, int32_t position) {
  if (n_sensors <= 0 || ip_sensor_idata <= 0) return 0.0;
  int32_t index = 0;
  if (by_id != 0) {
    for (int32_t i = 1; i <= n_sensors && index == 0; ++i)
      if (ia[idata(i, sensor_iword::id)] == key) index = i;
  } else if (key >= 1 && key <= n_sensors) {
    index = key;
  }
  return index == 0 ? 0.0 : ra[rdata(index, position)];
}

}  // namespace

// Returns the temperature at the sensor's integration point as stored by the last update_sensor
// call.
double output_sensor_value(int32_t key, int32_t by_id) {
  return sensor_real(key, by_id, sensor_rword::temperature);
}
// Like output_sensor_value, this reads the last stored state and computes nothing itself.
double output_sensor_plastic_strain(int32_t key, int32_t by_id) {
  return sensor_real(key, by_id, sensor_rword::plastic_strain);
}
