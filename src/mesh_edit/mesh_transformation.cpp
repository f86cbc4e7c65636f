/*
 * Moves node coordinates in place by displacements taken from curves or functions of the node's
 * position. The entry point first checks the IDs of both keywords, then runs the entries one at a
 * time in ascending ID. An entry resolves its frame, its curve indices and a flag per node, then
 * loops over the flagged nodes: it writes the node's local position into the shared evaluation
 * cells, reads the curves and adds the results along the frame's axes. The cells must be set
 * before the curves are read, and a later entry works on the coordinates an earlier one left.
 */
#include "mesh_edit/mesh_transformation.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "maths/vector_routines.h"
#include "model/geometry/entity_selection.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "numerics/expression/evaluator.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/coordinate_system_record.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"

namespace {

constexpr int32_t title_length = 160;
constexpr int32_t largest_id = 9999999;
constexpr double pi = 3.141592653589793;

// The defaults are the global axes at the origin, which a Cartesian entry with coordinate system
// ID 0 uses unchanged. The rows of e are the axes; the projections below hold only if they are
// unit vectors at right angles.
struct Frame {
  double o[3] = {0, 0, 0};
  double e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// The frame of the system with the user ID (rows 1-12 of its record). A
// cylindrical system stores no third axis: it is e1 x e2, so that positions
// about the axis have their angle.
bool frame_of(int32_t csys_id, Frame& frame) {
  const int32_t index = command_count[command_coordinate_system] > 0 ? csys_u2i(csys_id, 0) : 0;
  if (index == 0) return false;
  const double* r =
      &ra[ip_csys_rdat + int64_t{csys_record_width} * (index - 1) - 1];  // r[k] is word k
  for (int32_t d = 0; d < 3; ++d) {
    frame.o[d] = r[csys_rword::origin + d];
    for (int32_t a = 0; a < 3; ++a) frame.e[a][d] = r[csys_rword::x_axis + 3 * a + d];
  }
  if (dot3(frame.e[2], frame.e[2]) == 0.0) cross3(frame.e[0], frame.e[1], frame.e[2]);
  return true;
}

// Sum over the boundary faces (one owner) at each node of their unit
// normals, not normalised: which side of the surface a node lies on.
std::vector<double> node_side_normals() {
  std::vector<double> side(3 * static_cast<size_t>(n_nodes), 0.0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    // Neighbouring entries of ip_face_2 are running offsets, so their difference is the number of
    // owners. A face between two elements is skipped because it says nothing about the surface.
    if (ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] != 1) continue;
    const int64_t rec = ip_face_1 + 6 * int64_t{f - 1};
    const int32_t c[4] = {ia[rec], ia[rec + 1], ia[rec + 2], ia[rec + 3] != 0 ? ia[rec + 3] : ia[rec + 2]};
    const double* x[4];
    for (int32_t k = 0; k < 4; ++k) x[k] = &ra[ip_node_coord + 3 * int64_t{c[k] - 1}];
    // The cross product of the diagonals gives the normal of a quad, and still works for a
    // triangle whose fourth corner repeats the third: corners (0,0,0), (1,0,0), (0,1,0) give a =
    // (0,1,0), b = (-1,1,0) and n = (0,0,1).
    const double a[3] = {x[2][0] - x[0][0], x[2][1] - x[0][1], x[2][2] - x[0][2]};
    const double b[3] = {x[3][0] - x[1][0], x[3][1] - x[1][1], x[3][2] - x[1][2]};
    double n[3], length = 0.0;
    cross3(a, b, n);
    normalize3(n, length);
    // A triangle adds to three corners only, so the repeated one is not counted twice. A node that
    // is no corner of a boundary face keeps a zero sum.
    const int32_t corners = ia[rec + 3] != 0 ? 4 : 3;
    for (int32_t k = 0; k < corners; ++k)
      for (int32_t d = 0; d < 3; ++d) side[3 * static_cast<size_t>(c[k] - 1) + d] += n[d];
  }
  return side;
}

int32_t record_of(int32_t code, int32_t entry, int32_t field) { return entry_int(code, entry, field); }

int32_t stored_id(int32_t code, int32_t entry) { return entry_int(code, entry, 1); }

void report_entry(int32_t code, int32_t entry, const char* type_text, int32_t fids) {
  int32_t has_title = 0;
  const std::string title(trim_right(title_or_default(entry_text(code, entry, 1, title_length), title_length, has_title)));
  report_int(label_text("TRANSFORMATION ID"), stored_id(code, entry), label_width, 10);
  report_text(label_text("TITLE"), title, label_width);
  report_text(label_text("Type"), type_text, label_width);
  report_text(label_text("Entity type"), trim_right(entity_type_name(record_of(code, entry, 2))), label_width);
  report_int(label_text("Entity ID"), record_of(code, entry, 3), label_width, 10);
  report_int(label_text("Coordinate system ID"), record_of(code, entry, 4), label_width, 10);
  for (int32_t k = 1; k <= fids; ++k)
    report_int(label_text("fid" + std::to_string(k)), record_of(code, entry, 4 + k), label_width, 10);
}

// The curve or function indices of the fids (0 for none); an unknown ID
// stops the run at its field.
void function_indices(int32_t code, int32_t entry, int32_t fids, int32_t index[4]) {
  for (int32_t k = 0; k < fids; ++k) {
    const int32_t id = record_of(code, entry, 5 + k);
    index[k] = id != 0 ? curve_u2i(id, 0) : 0;
    if (id != 0 && index[k] == 0) input_error(code, entry, 1, 5 + k, message_invalid_curve, 1);
  }
}

// The entity's nodes flagged; an unknown type or ID stops the run.
std::vector<int32_t> entity_nodes(int32_t code, int32_t entry) {
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  // Local copies, because mark_entity_nodes reports an unknown type or ID by setting its argument
  // to -1.
  int32_t type = record_of(code, entry, 2), id = record_of(code, entry, 3);
  mark_entity_nodes(std::span<int32_t>(flags), type, id, 0);
  if (type == -1) input_error(code, entry, 1, 2, message_invalid_entity_type, 1);
  if (id == -1) input_error(code, entry, 1, 3, message_invalid_entity, 1);
  return flags;
}

// Reads the curve at abscissa 0, so a function learns the node's position only through the
// evaluation cells. Index 0, meaning no curve, gives a zero displacement.
double value_of(int32_t index) {
  if (index == 0) return 0.0;
  double value = 0.0;
  load_curve(index, 0.0, value);
  return value;
}

// Takes theta in degrees. The cells keep these values until they are next written, so a curve read
// after the node has moved still sees the position given here.
void set_position_cells(double x, double y, double z, double radius, double theta) {
  EvaluationContext& c = evaluation_context();
  c.cell[cell_x] = c.cell[cell_X] = x;
  c.cell[cell_y] = c.cell[cell_Y] = y;
  c.cell[cell_z] = c.cell[cell_Z] = z;
  c.cell[cell_R] = radius;
  c.cell[cell_theta] = theta;
}

void finish_entry(const std::vector<int32_t>& flags) {
  report_int(label_text("Number of nodes"),
             static_cast<int32_t>(std::count(flags.begin(), flags.end(), 1)), label_width, 10);
  report_blank_line();
}

void transform_cylindrical(int32_t entry) {
  constexpr int32_t code = command_transform_mesh_cylindrical;
  reseed_expression_random();
  // Built once per entry, before the loop: earlier entries may have moved the surface, and a
  // node's side must not depend on which neighbours this entry has already moved.
  const std::vector<double> side = node_side_normals();
  Frame frame;
  if (!frame_of(record_of(code, entry, 4), frame)) input_error(code, entry, 1, 4, message_invalid_csys, 1);
  report_entry(code, entry, "cylindrical", 4);
  int32_t fid[4];
  function_indices(code, entry, 4, fid);
  const std::vector<int32_t> flags = entity_nodes(code, entry);
  const double* e1 = frame.e[0];
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (flags[static_cast<size_t>(node - 1)] != 1) continue;
    double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
    double r[3] = {x[0] - frame.o[0], x[1] - frame.o[1], x[2] - frame.o[2]};
    const double a = dot3(r, e1), b = dot3(r, frame.e[1]), c = dot3(r, frame.e[2]);
    double radial[3] = {r[0] - a * e1[0], r[1] - a * e1[1], r[2] - a * e1[2]}, length = 0.0;
    normalize3(radial, length);
    // The sum of normals is not of unit length, so four outward faces on a tube's outer wall give
    // about 4 and four on its bore about -4. Faces square to the axis add nothing, and a node
    // inside the body gives 0, which makes it neither inner nor outer.
    const double facing = dot3(radial, &side[3 * static_cast<size_t>(node - 1)]);
    const bool outer = facing > 0.1, inner = facing < -0.1;
    const double rho = std::sqrt(b * b + c * c);
    double theta = 0.0;
    if (rho != 0.0) {
      // acos covers 0 to 180 degrees and the sign of c picks the half: b = 0, c = -2 gives 90,
      // then -90. A node at c = 0 with negative b gets -180. The clamp keeps rounding from pushing
      // the argument outside acos's domain.
      theta = std::acos(std::clamp(b / rho, -1.0, 1.0));
      if (!(std::clamp(c / rho, -1.0, 1.0) > 0.0)) theta = -theta;
    }
    // The axial coordinate stands in z as well as x; the component along
    // e3 reaches the functions through R and theta.
    set_position_cells(a, b, a, rho, theta * 180.0 / pi);
    // The first curve moves inner nodes and the second outer ones. A node on neither side moves
    // radially only when both fields name the same curve, so the whole wall then shifts together;
    // with two different curves it stays at its radius.
    double d = 0.0;
    if (inner && fid[0] != 0) {
      d = value_of(fid[0]);
    } else if (outer && fid[1] != 0) {
      d = value_of(fid[1]);
    } else if (!inner && !outer && fid[0] != 0 && fid[0] == fid[1]) {
      d = value_of(fid[0]);
    }
    const double u = value_of(fid[2]);
    for (int32_t k = 0; k < 3; ++k) x[k] += d * radial[k] + u * e1[k];
    // The turn acts on the position already displaced radially and axially, but its angle comes
    // from the cells, which still hold the position before that displacement.
    if (fid[3] != 0) {
      const double phi = value_of(fid[3]) * pi / 180.0;
      for (int32_t k = 0; k < 3; ++k) r[k] = x[k] - frame.o[k];
      const double axial = dot3(r, e1);
      // Only the part square to the axis turns; e1 x normal is that part turned by 90 degrees.
      // With e1 = (1,0,0), normal = (0,2,0) and phi = 90 degrees, the result is (0,0,2) and the
      // axial part is unchanged.
      double normal[3] = {r[0] - axial * e1[0], r[1] - axial * e1[1], r[2] - axial * e1[2]}, turned[3];
      cross3(e1, normal, turned);
      for (int32_t k = 0; k < 3; ++k)
        x[k] = frame.o[k] + axial * e1[k] + std::cos(phi) * normal[k] + std::sin(phi) * turned[k];
    }
  }
  finish_entry(flags);
}

void transform_cartesian(int32_t entry) {
  constexpr int32_t code = command_transform_mesh_cartesian;
  reseed_expression_random();
  Frame frame;
  const int32_t csys_id = record_of(code, entry, 4);
  // ID 0 skips the lookup and keeps the default frame; any other ID must exist.
  if (csys_id != 0 && !frame_of(csys_id, frame)) input_error(code, entry, 1, 4, message_invalid_csys, 1);
  report_entry(code, entry, "cartesian", 3);
  int32_t fid[4] = {0, 0, 0, 0};
  function_indices(code, entry, 3, fid);
  const std::vector<int32_t> flags = entity_nodes(code, entry);
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (flags[static_cast<size_t>(node - 1)] != 1) continue;
    double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
    const double r[3] = {x[0] - frame.o[0], x[1] - frame.o[1], x[2] - frame.o[2]};
    const double p = dot3(r, frame.e[0]), q = dot3(r, frame.e[1]), s = dot3(r, frame.e[2]);
    // R is the distance from the third axis. The theta cell is handed its own value back, so this
    // entry leaves it as it was.
    set_position_cells(p, q, s, std::sqrt(p * p + q * q), evaluation_context().cell[cell_theta]);
    // All three displacements are read before x changes, so they belong to the same starting
    // position.
    const double f[3] = {value_of(fid[0]), value_of(fid[1]), value_of(fid[2])};
    for (int32_t k = 0; k < 3; ++k) x[k] += f[0] * frame.e[0][k] + f[1] * frame.e[1][k] + f[2] * frame.e[2][k];
  }
  finish_entry(flags);
}

}  // namespace

void transform_mesh() {
  const int32_t cylindrical = entries_of(command_transform_mesh_cylindrical), cartesian = entries_of(command_transform_mesh_cartesian);
  if (cylindrical + cartesian == 0) return;
  report_int("[ TRANSFORM MESH ]", 0, 18, 0);
  report_blank_line();
  // Every entry must name itself by an ID of 1 to 9,999,999, each ID once:
  // an entry that could never run is refused rather than left out unseen.
  std::vector<int32_t> seen;
  // All IDs of both keywords are checked before the first entry runs, so a bad ID stops the run
  // with no coordinates moved. One list serves both keywords, since they share a single sequence.
  for (const int32_t code : {command_transform_mesh_cylindrical, command_transform_mesh_cartesian}) {
    for (int32_t entry = 1; entry <= entries_of(code); ++entry) {
      const int32_t id = stored_id(code, entry);
      if (id <= 0 || id > largest_id) input_error(code, entry, 1, 1, message_invalid_command_id, 1);
      if (std::find(seen.begin(), seen.end(), id) != seen.end())
        input_error(code, entry, 1, 1, message_duplicate_transform, 1);
      seen.push_back(id);
    }
  }
  // Ascending ID, each entry once (the IDs are distinct and positive now).
  std::vector<int32_t> done;
  // Each round picks the smallest ID not yet done across both keywords. Cylindrical IDs 30 and 10
  // with Cartesian ID 20 run as 10, 20, 30, switching keyword twice. The starting value,
  // largest_id + 1, lies above every accepted ID.
  for (int32_t round = 0; round < cylindrical + cartesian; ++round) {
    int32_t pick_code = 0, pick_entry = 0, smallest = largest_id + 1;
    for (const int32_t code : {command_transform_mesh_cylindrical, command_transform_mesh_cartesian}) {
      for (int32_t entry = 1; entry <= entries_of(code); ++entry) {
        const int32_t id = stored_id(code, entry);
        if (id < smallest && std::find(done.begin(), done.end(), id) == done.end()) {
          smallest = id;
          pick_code = code;
          pick_entry = entry;
        }
      }
    }
    if (pick_code == 0) break;
    set_error_context(pick_code, pick_entry, 1, 0);
    done.push_back(smallest);
    if (pick_code == command_transform_mesh_cylindrical) {
      transform_cylindrical(pick_entry);
    } else {
      transform_cartesian(pick_entry);
    }
  }
}
