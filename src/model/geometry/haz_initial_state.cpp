/*
 * Sets the two history values of heat-affected zones. init_state_haz runs apply_entry for one
 * entry after another; that step turns the entry's fields into two curves, two sets of part flags
 * and the list of source surface faces, then walks the integration points of the receiving parts.
 * A point's distance comes from a plain search over the listed faces, which is costly, so points
 * provably beyond the range of the curves skip it. The distance is published in shared state
 * before the curves are evaluated, and the resulting pair goes to haz_history_update, which must
 * be installed beforehand.
 */
#include "model/geometry/haz_initial_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/nearest_face.h"
#include "model/sets/set_records.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

// Entry and k both count from 1: entry 2, field 3 lies at offset 6 * 1 + 3 - 1 = 8 of the segment.
int32_t field(int32_t entry, int32_t k) {
  return ia[ip_ikey[command_initial_state_haz] + int64_t{haz_entry_ints} * (entry - 1) + k - 1];
}

// The internal part indices of a selection (fields type_field, type_field
// + 1), flagged per part; bad input stops the run.
std::vector<char> selected_parts(int32_t entry, int32_t type_field) {
  const int32_t type = field(entry, type_field);
  int32_t id = field(entry, type_field + 1);
  // One slot more than there are parts, so that an internal part index can be used directly as the
  // subscript.
  std::vector<char> parts(static_cast<size_t>(n_parts) + 1, 0);
  if (type != 6 && type != 7) {
    input_error(command_initial_state_haz, entry, 1, type_field, message_invalid_entity_type, 1);
    return parts;
  }
  std::vector<int32_t> ids;
  if (type == 7) {
    ids.resize(static_cast<size_t>(std::max(n_parts, 1)));
    int32_t count = 0;
    // The id goes in as the set's number and is compared with -1 afterwards, the mark of a set
    // that was not found.
    part_set_parts(ids, count, id, 0);
    if (id == -1) input_error(command_initial_state_haz, entry, 1, type_field + 1, message_invalid_part_set, 1);
    // The count is capped at the buffer length, so the resize can shorten the list but never pad
    // it with zero IDs.
    ids.resize(static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(ids.size()))));
  } else {
    ids.push_back(id);
  }
  for (const int32_t part_id : ids) {
    const int32_t part = part_u2i(part_id, 0);
    if (part == 0) input_error(command_initial_state_haz, entry, 1, type_field + 1, message_invalid_part, 1);
    parts[static_cast<size_t>(part)] = 1;
  }
  return parts;
}

// An ID of 0 is a legal "no curve" and passes through as 0; a nonzero ID without a curve is an
// input error.
int32_t curve_index(int32_t entry, int32_t k) {
  const int32_t id = field(entry, k);
  if (id == 0) return 0;
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) input_error(command_initial_state_haz, entry, 1, k + 1, message_invalid_curve, 1);
  return index;
}

// 0 stands for "no curve".
double curve_or_zero(int32_t index, double x) { return index == 0 ? 0.0 : load_curve_value(index, x); }

// The exterior faces with exactly one adjacent element in the source parts,
// in face order.
std::vector<int32_t> source_surface(const std::vector<char>& parts) {
  std::vector<int32_t> faces;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] != 1) continue;
    int32_t inside = 0;
    for (int32_t p = ia[ip_face_2 + f - 1]; p < ia[ip_face_2 + f]; ++p) {
      const int32_t part = element_part(ia[ip_face_3 + 2 * int64_t{p - 1}], ia[ip_face_3 + 2 * int64_t{p - 1} + 1]);
      // The range test comes first because it guards the subscript. A face between two elements of
      // source parts counts 2 and is dropped, since it lies inside the selection and not on its
      // surface.
      inside += part >= 1 && part <= n_parts && parts[static_cast<size_t>(part)] != 0;
    }
    if (inside == 1) faces.push_back(f);
  }
  return faces;
}

// Faces without a normal are passed over; with no usable face the result stays at 1e20.
double surface_distance(const std::vector<int32_t>& faces, const double x[3]) {
  double d = 1e20;
  for (const int32_t f : faces) {
    double face_distance = 0.0;
    if (face_point_distance(f, x, face_distance)) d = std::min(d, face_distance);
  }
  return std::fabs(d);
}

void apply_entry(int32_t e) {
  const int32_t c1 = curve_index(e, 5), c2 = curve_index(e, 6);
  // Reach is the larger of curve 1's abscissa of maximum and curve 2's first zero. Points known to
  // lie beyond it get curve 1's value at reach and 0 without a search.
  double reach = c1 != 0 ? curve_abscissa_of_max(c1) : 0.0;
  if (c2 != 0) reach = std::max(reach, curve_first_zero(c2));
  const std::vector<char> source = selected_parts(e, 1);
  const std::vector<char> receiving = selected_parts(e, 3);
  const std::vector<int32_t> surface = source_surface(source);
  const double v_far = curve_or_zero(c1, reach);
  if (surface.empty()) {
    // Without a surface every point lies beyond the reach.
    input_warning(command_initial_state_haz, e, 1, 2,
                  field(e, 1) == 7 ? message_no_face_in_part_set : message_no_face_in_part);
  }

  // These two persist across elements and families, so a far point found in one element can spare
  // the search in the next. The start value -1 makes the first point searched whenever reach is
  // not negative.
  double far_distance = -1.0, reference[3] = {0.0, 0.0, 0.0};
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t element = 1; element <= element_count[f]; ++element) {
      const int32_t part = ia[*family_segments[f].pid + element - 1];
      if (part < 1 || part > n_parts || receiving[static_cast<size_t>(part)] == 0) continue;
      for (int32_t j = 1; j <= points_per_element[f]; ++j) {
        double x[3];
        IP_COORD(&element, &f, &j, x);
        const double moved[3] = {x[0] - reference[0], x[1] - reference[1], x[2] - reference[2]};
        double v1 = v_far, v2 = 0.0;
        // By the triangle inequality a point lies at least far_distance minus its offset from the
        // reference point away from the surface. With reach 5 and far_distance 12, an offset of 4
        // leaves at least 8 and skips the search, while an offset of 9 leaves 3 and needs it.
        if (!surface.empty() && reach > far_distance - std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2])) {
          const double d = surface_distance(surface, x);
          haz_distance = d;
          // Both copies of the distance must be in place before the curve calls below, because a
          // curve may be an analytic function that reads it.
          evaluation_context().cell[cell_dist] = d;
          v1 = curve_or_zero(c1, d);
          v2 = curve_or_zero(c2, d);
          if (d > reach) {
            std::copy(x, x + 3, reference);
            far_distance = d;
          }
        }
        haz_history_update(element, f, j, v1, v2);
      }
    }
  }
}

}  // namespace

void init_state_haz() {
  const int32_t entries = command_count[command_initial_state_haz];
  // Tested before the hook, so a deck without this command runs even when no update is installed.
  if (entries == 0) return;
  if (!haz_history_update) {
    write_screen_lines(std::vector<std::string>{"", "",
                                                "Error: *INITIAL_STATE_HAZ (the material history "
                                                "update of heat-affected zones) is not available "
                                                "in this build"},
                       true);
    exit_program(1);
  }
  for (int32_t e = 1; e <= entries; ++e) apply_entry(e);
}
