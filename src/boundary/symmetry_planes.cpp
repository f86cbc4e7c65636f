/*
 * Turns one symmetry command into up to three planes, pulls the nodes near them exactly onto them
 * and records which nodes and faces lie on which plane. setup_bc_symmetry sizes the four record
 * segments first, since init_bc_symmetry clears them at once. Control then runs in a fixed order:
 * face sizes and tolerance, plane points and normals, node projection, face marks, the element
 * check, stored directions and the report. The face marks and the element check rely on what the
 * projection loop found, so they cannot move ahead of it.
 */
#include "boundary/symmetry_planes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "state/boundary_state.h"
#include "boundary/constraint_codes.h"
#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "model/geometry/nearest_face.h"
#include "model/setup_support.h"
#include "numerics/curves/record_text.h"
#include "state/coordinate_system_record.h"
#include "state/family_codes.h"
#include "state/material_type_codes.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"

namespace {

constexpr int32_t warning_both_sides = 1;
constexpr int32_t warning_large_tolerance = 11;
constexpr int32_t warning_obsolete_definition = 14;

// Planes in use (1, 2, 3) per Cartesian type 1 to 7.
constexpr int32_t cartesian_planes[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                            {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
// Indexed by the type itself; the report reads it after any type outside 0 to 7 has already
// returned with an error.
constexpr const char* type_text[8] = {"0", "X", "Y", "Z", "XY", "YZ", "ZX", "XYZ"};

// Nodes of the largest face per family code 1 to 9.
constexpr int32_t largest_face_nodes[10] = {0, 3, 4, 6, 9, 10, 16, 4, 9, 16};

// Points straight into the real work array, so writing through the result moves the node. Node
// numbers start at 1.
double* node_xyz_of(int64_t segment, int32_t node) { return &ra[segment + 3 * int64_t{node - 1}]; }

// Per node, the smallest size sqrt(area) of its adjacent faces.
std::vector<double> node_face_sizes() {
  // A node without an adjacent face keeps 1e20, so the check for a large tolerance cannot be
  // triggered by it.
  std::vector<double> h(static_cast<size_t>(n_nodes), 1e20);
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int64_t rec = ip_face_1 + 6 * int64_t{f - 1};
    // A zero fourth corner marks a triangle; repeating the third corner lets the diagonal formula
    // below serve both shapes.
    const int32_t c[4] = {ia[rec], ia[rec + 1], ia[rec + 2], ia[rec + 3] != 0 ? ia[rec + 3] : ia[rec + 2]};
    if (c[0] < 1 || c[1] < 1 || c[2] < 1) continue;
    const double* xa = node_xyz_of(ip_node_coord, c[0]);
    const double* xb = node_xyz_of(ip_node_coord, c[1]);
    const double* xc = node_xyz_of(ip_node_coord, c[2]);
    const double* xd = node_xyz_of(ip_node_coord, c[3]);
    const double d1[3] = {xc[0] - xa[0], xc[1] - xa[1], xc[2] - xa[2]};
    const double d2[3] = {xd[0] - xb[0], xd[1] - xb[1], xd[2] - xb[2]};
    double n[3];
    cross3(d1, d2, n);
    // Half the cross product of the diagonals is the area. A square of side 2 has diagonals
    // (2,2,0) and (-2,2,0), their product has length 8, the area is 4 and the size 2.
    const double size = std::sqrt(std::sqrt(dot3(n, n)) / 2.0);
    for (int32_t node : c) h[static_cast<size_t>(node - 1)] = std::min(h[static_cast<size_t>(node - 1)], size);
  }
  return h;
}

// The zero defaults matter: an unused plane is stored with a zero normal, and its cross products
// with other normals vanish too.
struct Plane {
  double point[3] = {0, 0, 0};
  double normal[3] = {0, 0, 0};
};

// Plane k of a type-0 definition from a coordinate system or, in the
// obsolete form, a node. Returns false (reported) for an unknown ID.
bool plane_from_id(int32_t id, int32_t field, Plane& plane, bool& from_node) {
  // Coordinate systems are tried first, so an ID that names both a system and a node is taken as
  // the system.
  const int32_t csys = csys_u2i(id, 0);
  if (csys != 0) {
    const int64_t r =
        ip_csys_rdat + int64_t{csys_record_width} * (csys - 1) - 1;  // ra[r + k] is word k
    for (int c = 0; c < 3; ++c) {
      plane.point[c] = ra[r + csys_rword::origin + c];
      plane.normal[c] = ra[r + csys_rword::x_axis + c];
    }
    // With the directions word at zero the normal comes from the face nearest to the origin of the
    // system; if no face is found, the x axis read above stays.
    if (ra[r + csys_rword::directions] == 0.0 && n_faces > 0) {
      double distance = 0.0, direction[3] = {0, 0, 0};
      int32_t face = 0;
      nearest_face(plane.point, nullptr, n_faces, distance, 0, 0, 0, direction, face);
      if (face > 0) {
        for (int c = 0; c < 3; ++c) plane.normal[c] = ra[ip_face_norm + 3 * int64_t{face - 1} + c];
      }
    }
  } else {
    const int32_t node = node_u2i(id, 0);
    if (node == 0) {
      input_error(command_bc_symmetry, 1, 1, field, 90, 1);
      return false;
    }
    for (int c = 0; c < 3; ++c) {
      plane.point[c] = ra[ip_node_coord + 3 * int64_t{node - 1} + c];
      plane.normal[c] = ra[ip_node_norm + 3 * int64_t{node - 1} + c];
    }
    // Set but never cleared here, so a single plane given by a node is enough to bring the
    // obsolete-form notice.
    from_node = true;
  }
  double length = 0.0;
  // The projection uses the dot product with the normal as a distance, which holds only for a unit
  // normal.
  normalize3(plane.normal, length);
  return true;
}

void attention_line(const std::string& text) {
  attention_text(text, "", static_cast<int32_t>(text.size()), 0);
}

std::string three_values(const double v[3]) {
  return exponent_field(v[0], 12, 4) + exponent_field(v[1], 12, 4) + exponent_field(v[2], 12, 4);
}

// Runs before the input is read, so a Cartesian type that is set aside because of a plane ID
// leaves no active plane and no marked node or face.
void clear_records() {
  for (int32_t& flag : symmetry_plane_active) flag = 0;
  for (int k = 0; k < 18; ++k) ra[ip_symm_plane_dir + k] = 0.0;
  for (int k = 0; k < 9; ++k) ra[ip_symm_plane_coord + k] = 0.0;
  for (int32_t n = 1; n <= n_nodes; ++n) ia[ip_symm_plane_node + n - 1] = 0;
  for (int32_t f = 1; f <= n_faces; ++f) ia[ip_symm_plane_face + f - 1] = 0;
}

}  // namespace

void init_bc_symmetry() {
  clear_records();
  // Taken before nodes are moved, so the sizes describe the mesh as it was given.
  const std::vector<double> h = node_face_sizes();
  const int32_t type = entry_int(command_bc_symmetry, 1, 1);
  const int32_t ids[3] = {entry_int(command_bc_symmetry, 1, 2), entry_int(command_bc_symmetry, 1, 3),
                          entry_int(command_bc_symmetry, 1, 4)};
  double tolerance = entry_real(command_bc_symmetry, 1, 1);

  double lo[3] = {1e10, 1e10, 1e10}, hi[3] = {-1e10, -1e10, -1e10};
  for (int32_t n = 1; n <= n_nodes; ++n) {
    const double* x = node_xyz_of(ip_node_coord, n);
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], x[c]);
      hi[c] = std::max(hi[c], x[c]);
    }
  }
  // Zero asks for the default, a millionth of the largest model extent: a model of 2 x 1 x 0.5
  // gets 2e-6.
  if (tolerance == 0.0) tolerance = 1e-6 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  symmetry_tolerance = tolerance;

  Plane planes[3];
  if (type == 0) {
    bool obsolete = false;
    // The IDs sit in fields 2 to 4, hence k + 2 in the error report. A zero ID leaves its plane
    // unused without closing up the numbering.
    for (int k = 0; k < 3; ++k) {
      if (ids[k] == 0) continue;
      if (!plane_from_id(ids[k], k + 2, planes[k], obsolete)) return;
      symmetry_plane_active[k] = 1;
    }
    if (obsolete) {
      attention_line("Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY");
      attention_blank_line();
      warning_flags[warning_obsolete_definition] = 1;
    }
  } else if (type >= 1 && type <= 7) {
    if (ids[0] != 0) {
      // A Cartesian type takes no plane IDs: the command is set aside.
      input_warning(command_bc_symmetry, 1, 1, 2, 140);
      return;
    }
    // Plane k is normal to axis k and passes through the origin. Type 5 reads the row 0, 1, 1 and
    // so activates the planes normal to y and z.
    for (int k = 0; k < 3; ++k) {
      symmetry_plane_active[k] = cartesian_planes[type][k];
      planes[k].normal[k] = 1.0;
    }
  } else {
    input_error(command_bc_symmetry, 1, 1, 1, 140, 1);
    return;
  }
  // The Cartesian branch gives all three planes a normal; this wipes the unused ones before they
  // reach the stored directions.
  for (int k = 0; k < 3; ++k) {
    if (symmetry_plane_active[k] == 0) planes[k] = Plane{};
  }

  // Nodes on the planes are moved onto them, plane after plane.
  bool suspicious = false;
  bool positive[3] = {false, false, false}, negative[3] = {false, false, false};
  // Kept per node and plane, because the element check has to count each plane separately.
  std::vector<int32_t> on_plane(3 * static_cast<size_t>(n_nodes), 0);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    double* x = node_xyz_of(ip_node_coord, n);
    double* x0 = node_xyz_of(ip_node_ini_coord, n);
    int32_t bits = 0;
    for (int k = 0; k < 3; ++k) {
      if (symmetry_plane_active[k] == 0) continue;
      const Plane& p = planes[k];
      // Uses the coordinates as left by the planes before, so the distance to plane 2 is measured
      // after any move onto plane 1.
      const double r[3] = {x[0] - p.point[0], x[1] - p.point[1], x[2] - p.point[2]};
      const double d = dot3(r, p.normal);
      // Plane 1 accepts a distance equal to the tolerance, the other two do not. A node exactly at
      // the tolerance of plane 2 or 3 counts as neither on the plane nor on a side.
      const bool on = k == 0 ? std::fabs(d) <= tolerance : std::fabs(d) < tolerance;
      if (on) {
        bits |= 1 << k;
        on_plane[3 * static_cast<size_t>(n - 1) + static_cast<size_t>(k)] = 1;
        for (int c = 0; c < 3; ++c) {
          x[c] -= d * p.normal[c];
          // The initial position follows the move, so the correction does not show up as a
          // displacement.
          x0[c] = x[c];
        }
        // Compared with the smallest face at the node: for a size of 2, a tolerance above 0.6
        // brings the notice. Nodes off the planes are not tested.
        if (tolerance > 0.3 * h[static_cast<size_t>(n - 1)]) suspicious = true;
      } else if (d > tolerance) {
        positive[k] = true;
      } else if (d < -tolerance) {
        negative[k] = true;
      }
    }
    // Bits and codes differ: a node on planes 1 and 2 has bits 1 + 2 = 3 but code 4, while plane 3
    // alone has bit value 4 and code 3. Later readers must go through constraint_bits.
    ia[ip_symm_plane_node + n - 1] = constraint_code_of_bits(bits);
  }
  if (suspicious) {
    attention_line("Suspiciously large symmetry plane tolerance ");
    attention_blank_line();
    warning_flags[warning_large_tolerance] = 1;
  }

  // Faces whose four corner entries share a plane.
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int64_t rec = ip_face_1 + 6 * int64_t{f - 1};
    const int32_t c[4] = {ia[rec], ia[rec + 1], ia[rec + 2], ia[rec + 3] != 0 ? ia[rec + 3] : ia[rec + 2]};
    // Starts with all three plane bits and keeps those that each corner has. Corner bits 1, 3, 1,
    // 3 leave 1, so the face lies in plane 1; a missing corner node clears the result.
    int32_t common = 7;
    for (int32_t node : c) {
      common &= node >= 1 ? constraint_bits(ia[ip_symm_plane_node + node - 1]) : 0;
    }
    ia[ip_symm_plane_face + f - 1] = common != 0 ? 1 : 0;
  }

  // No deformable element may have more nodes on one plane than its
  // largest face has: it would be flattened onto the plane.
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    const int32_t nodes = element_node_count(family);
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      if (element_material_type(e, family) == material_type_rigid) continue;
      int32_t count[3] = {0, 0, 0};
      for (int32_t k = 1; k <= nodes; ++k) {
        const int32_t node = ia[element_node_slot(e, family, k)];
        if (node < 1) continue;
        for (int p = 0; p < 3; ++p) count[p] += on_plane[3 * static_cast<size_t>(node - 1) + static_cast<size_t>(p)];
      }
      // A whole face on a plane is allowed, one node more is not: family 1 has a limit of 3, so a
      // fourth node on the same plane is an error. The return comes before the directions are
      // stored.
      if (std::max({count[0], count[1], count[2]}) > largest_face_nodes[family]) {
        input_error(command_bc_symmetry, 1, 1, 0, 150, 1);
        return;
      }
    }
  }

  // Normals, then the directions of the lines common to two planes.
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) {
      ra[ip_symm_plane_dir + 3 * k + c] = planes[k].normal[c];
      ra[ip_symm_plane_coord + 3 * k + c] = planes[k].point[c];
    }
  }
  for (int k = 0; k < 3; ++k) {
    double line[3];
    // The modulo closes the cycle, so the last line is normal 3 x normal 1. For k = 1 the line of
    // planes 2 and 3 goes to offset 9 + 3 = 12, which is 3(5-1) for code 5.
    cross3(planes[k].normal, planes[(k + 1) % 3].normal, line);
    double length = 0.0;
    normalize3(line, length);
    for (int c = 0; c < 3; ++c) ra[ip_symm_plane_dir + 9 + 3 * k + c] = line[c];
  }

  static constexpr const char* ordinal[3] = {"1st", "2nd", "3rd"};
  for (int k = 0; k < 3; ++k) {
    // Inactive planes were skipped in the node loop, so neither side is set for them. This is a
    // notice and the set-up goes on.
    if (!positive[k] || !negative[k]) continue;
    attention_line(std::string("Nodes are located on both sides of ") + ordinal[k] + " symmetry plane ");
    attention_line("  point on plane: " + three_values(planes[k].point));
    attention_line("  plane normal:   " + three_values(planes[k].normal));
    attention_blank_line();
    warning_flags[warning_both_sides] = 1;
  }

  report_int("[ SYMMETRY PLANES ]", 0, 19, 0);
  report_blank_line();
  report_text(label_text("Cartesian planes"), type_text[type], label_width);
  for (int k = 0; k < 3; ++k) {
    report_int(label_text("Coordinate system " + std::to_string(k + 1)), ids[k], label_width, 10);
  }
  report_real(label_text("Tolerance"), tolerance, label_width);
  report_blank_line();
  // Numbers the active planes in sequence, so a model with only the z plane reports it as ID 1
  // although its internal index is 3.
  int32_t number = 0;
  for (int k = 0; k < 3; ++k) {
    if (symmetry_plane_active[k] == 0) continue;
    ++number;
    std::vector<int32_t> members;
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (constraint_bits(ia[ip_symm_plane_node + n - 1]) & (1 << k)) members.push_back(node_i2u(n));
    }
    report_int(label_text("Symmetry plane ID"), number, label_width, 10);
    report_int(label_text("Number of nodes on plane"), static_cast<int32_t>(members.size()), label_width, 10);
    static constexpr const char* axes[3] = {"x", "y", "z"};
    for (int c = 0; c < 3; ++c) {
      report_real(label_text(std::string(axes[c]) + "-coordinate"), planes[k].point[c], label_width);
    }
    for (int c = 0; c < 3; ++c) {
      report_real(label_text(std::string(axes[c]) + "-normal"), planes[k].normal[c], label_width);
    }
    report_blank_line();
    if (!members.empty()) report_bin_ints(5001, number, members);
  }
}

void setup_bc_symmetry() {
  const int32_t commands = command_count[command_bc_symmetry];
  if (commands == 0) return;
  if (commands > 1) {
    input_error(command_bc_symmetry, 2, 1, 0, 20, 1);
    return;
  }
  auto ensure = [](const char* name, DbKind kind, int64_t count) {
    const int64_t room = db_segment_room(name, kind);
    // Requests just the shortfall: with room for 10 and a need of 18, it asks for 8 more.
    if (room < count) create_segment(name, kind == db_kind_i ? "i" : "r", count - room);
  };
  ensure("ip_symm_plane_dir", db_kind_r, 18);
  ensure("ip_symm_plane_coord", db_kind_r, 9);
  ensure("ip_symm_plane_node", db_kind_i, n_nodes);
  // Asks for at least one entry, so the segment exists in a model without faces.
  ensure("ip_symm_plane_face", db_kind_i, std::max(n_faces, 1));
  init_bc_symmetry();
}
