/*
 * Looks up geometry objects by user ID and expands their stored values into the sixteen parameters
 * that selection code works with. geometry_find scans the entries, notes the coordinate system,
 * lets fill_parameters apply the defaults of the type and finally replaces a seed node that
 * splitting has copied. The small accessors hide the layout of the entry tables, whose entries and
 * fields are both counted from 1.
 */
#include "model/geometry/geometry_objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "state/coordinate_system_record.h"
#include "state/split_counts.h"
#include "state/setup_counts.h"
#include "numerics/curves/surface_builtins.h"
#include "report/input_errors.h"

namespace {

int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

// The seed node given as a user ID must exist and lie on the exterior
// surface; field names its place on card 2.
void check_seed_node(int32_t entry, int32_t user_id, int32_t field) {
  const int32_t code = geometry_error_code(geometry_seed_node);
  const int32_t node = node_u2i(user_id, 0);
  if (node == 0) input_error(code, entry, 2, field, message_invalid_node, 1);
  if (node_is_external(node) == 0) input_error(code, entry, 2, field, message_internal_seed, 1);
}

// 1e-6 times the largest extent of the node coordinates.
double default_plane_tolerance() {
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  for (int32_t i = 1; i <= n_nodes; ++i) {
    for (int d = 0; d < 3; ++d) {
      const double x = ra[ip_node_coord + 3 * int64_t{i - 1} + d];
      lo[d] = std::min(lo[d], x);
      hi[d] = std::max(hi[d], x);
    }
  }
  // One absolute tolerance serves all directions: extents of 2, 5 and 0.5 give 5e-6.
  return 1e-6 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

void fill_parameters(int32_t entry, int32_t type, double params[16]) {
  auto stored = [entry](int32_t k) { return geometry_stored_parameter(entry, k); };
  switch (type) {
    case geometry_box:
      for (int d = 0; d < 3; ++d) {
        const double a = stored(d + 1), b = stored(d + 4);
        // The two corners may be given in any order: 3 and -1 become the range -1 to 3. Zero for
        // both leaves that direction unbounded, so a box cannot be flat at 0 this way.
        params[d] = std::min(a, b);
        params[d + 3] = std::max(a, b);
        if (a == 0.0 && b == 0.0) {
          params[d] = -1e20;
          params[d + 3] = 1e20;
        }
      }
      break;
    case geometry_seed_node:
      for (int k = 1; k <= 15; ++k) params[k - 1] = stored(k);
      check_seed_node(entry, rounded(params[0]), 1);
      // The second seed node is optional; 0 means that none was given.
      if (rounded(params[1]) != 0) check_seed_node(entry, rounded(params[1]), 2);
      break;
    case geometry_part:
      for (int k = 1; k <= 16; ++k) params[k - 1] = stored(k);
      break;
    case geometry_plane:
      for (int k = 1; k <= 7; ++k) params[k - 1] = stored(k);
      if (params[6] == 0.0) params[6] = default_plane_tolerance();
      break;
    default:
      for (int k = 1; k <= 15; ++k) params[k - 1] = stored(k);
      break;
  }
}

// A seed node that element splitting has copied: the first copy of its
// group on the exterior surface (or the group's last copy) stands for it.
void resolve_split_seed(int32_t entry, double params[16]) {
  const int32_t code = geometry_error_code(geometry_seed_node);
  int32_t node = node_u2i(rounded(params[0]), 0);
  if (n_split_groups != 0 && node != 0 && split_group_of_node(node) != 0) {
    std::vector<int32_t> members;
    node_split_group(node, members);
    if (!members.empty()) {
      // The last copy is the fallback and stands when the loop finds no copy on the exterior
      // surface.
      node = members.back();
      for (const int32_t m : members) {
        if (ia[ip_node_ext + m - 1] == 1) {
          node = m;
          break;
        }
      }
      // Parameter 1 holds a user ID, so the internal number of the copy has to be converted back.
      params[0] = node_i2u(node);
    }
  }
  const int32_t user_id = rounded(params[0]);
  // The range test comes first so that node_u2i sees only IDs from 1 to max_node_uid.
  if (user_id < 1 || user_id > max_node_uid || node_u2i(user_id, 0) == 0 ||
      node_is_external(node_u2i(user_id, 0)) == 0) {
    input_error(code, entry, 2, 1, message_invalid_node, 1);
  }
}

}  // namespace

// Integer 1 of an entry is the user ID, 2 the coordinate system ID and 3 the type, as
// geometry_find reads them.
int32_t geometry_entry_int(int32_t entry, int32_t k) {
  return ia[ip_ikey[command_geometry] + int64_t{geometry_entry_ints} * (entry - 1) + k - 1];
}

// Parameters start after the first five reals of an entry. The result is a reference, so assigning
// to it changes the stored model data.
double& geometry_stored_parameter(int32_t entry, int32_t k) {
  return ra[ip_rkey[command_geometry] + int64_t{geometry_entry_reals} * (entry - 1) + 5 + k - 1];
}

// The view points into the character array without copying and has the full fixed width, padding
// included.
std::string_view geometry_title(int32_t entry) {
  return std::string_view(&ca[ip_ckey[command_geometry] + int64_t{geometry_title_width} * (entry - 1)],
                          geometry_title_width);
}

// Returns the 1-based position, the last one if an ID occurs twice, and 0 if there is none.
int32_t coordinate_system_position(int32_t user_id) {
  int32_t found = 0;
  for (int32_t s = 1; s <= command_count[command_coordinate_system]; ++s) {
    if (ia[ip_csys_idat + int64_t{csys_record_width} * (s - 1) + csys_iword::id - 1] == user_id)
      found = s;
  }
  return found;
}

void geometry_find(int32_t& geometry_id, int32_t& type, double params[16], int32_t command_code,
                   int32_t* entry_found) {
  std::fill(params, params + geometry_parameter_count, 0.0);
  type = 0;
  int32_t found = 0;
  for (int32_t e = 1; e <= geometry_count; ++e) {
    if (geometry_entry_int(e, 1) != geometry_id) continue;
    // The scan goes on after a match so that a second entry with the same ID is noticed.
    if (found != 0) input_error(command_geometry, e, 1, 1, message_duplicate_geometry, 1);
    found = e;
    type = geometry_entry_int(e, 3);
    const int32_t csys_id = geometry_entry_int(e, 2);
    if (csys_id != 0) {
      const int32_t position = coordinate_system_position(csys_id);
      if (position == 0) input_error(command_geometry, e, 1, 2, message_invalid_csys, 1);
      // This must precede fill_parameters: a part geometry stores its own sixteenth parameter over
      // this slot, while the other types leave the position in place.
      params[15] = position;
    }
    fill_parameters(e, type, params);
  }
  if (entry_found != nullptr) *entry_found = found;
  if (found == 0) {
    // Command code 0 asks for silence, and the caller then learns of the failure only from the ID
    // of -1.
    if (command_code != 0) input_error(command_code, -1, -1, -1, message_invalid_geometry, 1);
    geometry_id = -1;
    return;
  }
  if (type == geometry_seed_node) resolve_split_seed(found, params);
}

void geometry_reset_step() {
  // Clears the second of the ten reals kept for each geometry object; the other nine stay as they
  // are.
  for (int32_t g = 1; g <= geometry_count; ++g) ra[ip_geo_rdata + 10 * int64_t{g - 1} + 1] = 0.0;
}
