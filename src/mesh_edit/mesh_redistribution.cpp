/*
 * Regrades node coordinates in a frame chosen by the input entry, pulling nodes toward or away
 * from a given point inside the box of the selected nodes. An entry is read, checked and echoed,
 * then its frame is built and its nodes are flagged. A first pass over the flagged nodes finds the
 * box and a second one moves them, so the bounds are fixed before any coordinate changes. Entries
 * run in order on the same coordinate array, so a later entry starts from positions an earlier one
 * has already moved.
 */
#include "mesh_edit/mesh_redistribution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
#include "numerics/curves/record_text.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/coordinate_system_record.h"

namespace {

// The empty box starts at +-1e20 held in single precision.
constexpr double empty_bound = static_cast<double>(1e20f);

// Axes graded by each direction code 0..7 (x, y, z).
constexpr bool graded_axes[8][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                    {false, false, true},  {true, true, false},  {false, true, true},
                                    {true, false, true},   {true, true, true}};

// One entry's values, with the point and both gradings meant in the frame named by csys, where 0
// is the global frame.
struct Entry {
  int32_t id, type, entity, direction, csys;
  double c1, c2, point[3];
};

Entry entry_of(int32_t k) {
  Entry e{};
  e.id = entry_int(command_redistribute_mesh_cartesian, k, 1);
  e.type = entry_int(command_redistribute_mesh_cartesian, k, 2);
  e.entity = entry_int(command_redistribute_mesh_cartesian, k, 3);
  e.direction = entry_int(command_redistribute_mesh_cartesian, k, 4);
  e.csys = entry_int(command_redistribute_mesh_cartesian, k, 5);
  // Reals have their own slot numbering, separate from the integers: c1 and c2 take 1 and 2, the
  // point takes 3 to 5.
  e.c1 = entry_real(command_redistribute_mesh_cartesian, k, 1);
  e.c2 = entry_real(command_redistribute_mesh_cartesian, k, 2);
  for (int32_t d = 0; d < 3; ++d) e.point[d] = entry_real(command_redistribute_mesh_cartesian, k, 3 + d);
  return e;
}

// Must run before the direction is used, because that code later indexes graded_axes, which has
// eight rows. Duplicates are sought only among earlier entries, so the later of two equal IDs is
// the one reported. Exactly one of c1 and c2 has to be positive.
void check_entry(int32_t k, const Entry& e) {
  for (int32_t j = 1; j < k; ++j)
    if (entry_int(command_redistribute_mesh_cartesian, j, 1) == e.id) input_error(command_redistribute_mesh_cartesian, k, 1, 1, message_duplicate_id, 1);
  if (e.id == 0) input_error(command_redistribute_mesh_cartesian, k, 1, 1, message_invalid_command_id, 1);
  if (e.direction < 0 || e.direction > 7) input_error(command_redistribute_mesh_cartesian, k, 2, 3, message_invalid_directions, 1);
  if (e.c1 < 0.0) input_error(command_redistribute_mesh_cartesian, k, 2, 4, message_invalid_c, 1);
  if (e.c2 < 0.0) input_error(command_redistribute_mesh_cartesian, k, 2, 5, message_invalid_c, 1);
  if (e.c1 != 0.0 && e.c2 != 0.0) input_error(command_redistribute_mesh_cartesian, k, 2, 5, message_invalid_c, 1);
  // Neither grading given: the exponential one would divide 0 by 0.
  if (e.c1 == 0.0 && e.c2 == 0.0) input_error(command_redistribute_mesh_cartesian, k, 2, 4, message_invalid_c, 1);
}

void echo_entry(const Entry& e) {
  report_int(label_text("Command ID"), e.id, label_width, 10);
  report_text(label_text("Entity type"), trim_right(entity_type_name(e.type)), label_width);
  report_int(label_text("Entity ID"), e.entity, label_width, 10);
  report_int(label_text("Direction"), e.direction, label_width, 10);
  report_real(label_text("c_1"), e.c1, label_width);
  report_real(label_text("c_2"), e.c2, label_width);
  report_int(label_text("Coordinate system ID"), e.csys, label_width, 10);
  report_real(label_text("x_c"), e.point[0], label_width);
  report_real(label_text("y_c"), e.point[1], label_width);
  report_real(label_text("z_c"), e.point[2], label_width);
}

// Origin and axes (rows) of the entry's frame; the global frame for 0.
bool frame_of(int32_t csys_id, double origin[3], double axes[3][3]) {
  // Starts from the global frame, so the outputs are defined even when the lookup below fails and
  // false is returned.
  for (int32_t a = 0; a < 3; ++a) {
    origin[a] = 0.0;
    for (int32_t d = 0; d < 3; ++d) axes[a][d] = a == d ? 1.0 : 0.0;
  }
  if (csys_id == 0) return true;
  // The ID map is consulted only if the model has coordinate systems; without any, a nonzero ID
  // counts as unknown.
  const int32_t index = command_count[command_coordinate_system] > 0 ? csys_u2i(csys_id, 0) : 0;
  if (index == 0) return false;
  const double* r =
      &ra[ip_csys_rdat + int64_t{csys_record_width} * (index - 1) - 1];  // r[k] is word k
  for (int32_t d = 0; d < 3; ++d) {
    origin[d] = r[csys_rword::origin + d];
    for (int32_t a = 0; a < 3; ++a) axes[a][d] = r[csys_rword::x_axis + 3 * a + d];
  }
  // A cylindrical system stores no third axis.
  if (dot3(axes[2], axes[2]) == 0.0) cross3(axes[0], axes[1], axes[2]);
  return true;
}

// Carries out one entry from reading to report. The flags vector is scratch space shared between
// entries, so it is cleared here before the nodes are marked.
void redistribute_entry(int32_t k, std::vector<int32_t>& flags) {
  const Entry e = entry_of(k);
  set_error_context(command_redistribute_mesh_cartesian, k, 1, 0);
  check_entry(k, e);
  echo_entry(e);
  double origin[3], axes[3][3];
  if (!frame_of(e.csys, origin, axes)) input_error(command_redistribute_mesh_cartesian, k, 2, 6, message_invalid_csys, 1);
  std::fill(flags.begin(), flags.end(), 0);
  // Copies, because the marking call signals an unknown entity type or ID by setting them to -1,
  // which is tested right after it.
  int32_t type = e.type, id = e.entity;
  mark_entity_nodes(std::span<int32_t>(flags), type, id, 0);
  if (type == -1) input_error(command_redistribute_mesh_cartesian, k, 2, 1, message_invalid_entity_type, 1);
  if (id == -1) input_error(command_redistribute_mesh_cartesian, k, 2, 2, message_invalid_entity, 1);
  // Positions in the entry's frame: the point is given there, the box is
  // taken there and the grading runs along its axes.
  const auto local = [&](int32_t node, double p[3]) {
    // Projects onto the axis rows; the second pass undoes this by summing the rows times the local
    // values. The round trip returns the same point only if the axes are orthonormal.
    const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
    const double r[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
    for (int32_t a = 0; a < 3; ++a) p[a] = dot3(r, axes[a]);
  };
  // Inverted bounds let the first flagged node set both ends. If no node is flagged they stay
  // inverted, and the point check below then rejects any point.
  double lo[3] = {empty_bound, empty_bound, empty_bound}, hi[3] = {-empty_bound, -empty_bound, -empty_bound};
  int32_t count = 0;
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (flags[static_cast<size_t>(node - 1)] != 1) continue;
    ++count;
    double p[3];
    local(node, p);
    for (int32_t a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  // Keeps lo <= point <= hi on all three axes, graded or not, which graded_coordinate relies on.
  for (int32_t a = 0; a < 3; ++a)
    if (e.point[a] > hi[a] || e.point[a] < lo[a]) input_error(command_redistribute_mesh_cartesian, k, 3, a + 1, message_point_outside, 1);
  const bool* graded = graded_axes[e.direction];
  // Direction 0 grades no axis: coordinates stay untouched, yet the entry is still checked and its
  // node count reported.
  if (graded[0] || graded[1] || graded[2]) {
    for (int32_t node = 1; node <= n_nodes; ++node) {
      if (flags[static_cast<size_t>(node - 1)] != 1) continue;
      double p[3];
      local(node, p);
      // Axes that are not graded keep their local value. Direction 4, for example, changes local x
      // and y and leaves local z.
      for (int32_t a = 0; a < 3; ++a)
        if (graded[a]) p[a] = graded_coordinate(p[a], e.point[a], lo[a], hi[a], e.c1, e.c2);
      double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
      for (int32_t d = 0; d < 3; ++d) x[d] = origin[d] + p[0] * axes[0][d] + p[1] * axes[1][d] + p[2] * axes[2][d];
    }
  }
  report_int(label_text("Number of nodes"), count, label_width, 10);
  report_blank_line();
}

}  // namespace

// Scales the distance from c on the side where v lies, so nodes never cross the point. With c = 0,
// hi = 10 and v = 5, f is 0.5: c1 = 2 gives g = 0.25 and a result of 2.5, nearer the point, while
// c1 = 0.5 gives about 7.07, farther away. With c1 = 0 and c2 = 2, g is about 0.269 and the result
// about 2.69.
double graded_coordinate(double v, double c, double lo, double hi, double c1, double c2) {
  const double bound = v < c ? lo : hi;
  const double span = v < c ? c - lo : hi - c;
  // Avoids dividing by zero when the point sits on the bound of this side, as for v = c = hi.
  if (span == 0.0) return v;
  const double f = std::fabs(v - c) / span;
  // Both forms give 0 at f = 0 and 1 at f = 1, which holds the point and the bounds in place.
  // expm1 keeps its precision when c2 is small, where exp(x) - 1 would lose digits.
  const double g = c1 != 0.0 ? std::pow(f, c1) : std::expm1(c2 * f) / std::expm1(c2);
  return c + (bound - c) * g;
}

void redistribute_mesh_cartesian() {
  const int32_t entries = entries_of(command_redistribute_mesh_cartesian);
  // Without entries nothing is written, not even the section heading.
  if (entries == 0) return;
  report_int("[ REDISTRIBUTE MESH CARTESIAN ]", 0, 31, 0);
  report_blank_line();
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  for (int32_t k = 1; k <= entries; ++k) redistribute_entry(k, flags);
}
