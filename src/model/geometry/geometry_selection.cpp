/*
 * Turns a geometry object's parameter block into node flags, an axis-aligned box or a volume.
 * Selection looks the object up by ID, then either grows a surface region from a seed or tests the
 * nodes one by one. Boxes are built in the object's own frame and then carried into global axes,
 * member by member for a combination. Part objects take their box from the grid arrays and their
 * volume from the filed face list, so both need the geometry set-up to have run.
 */
#include "model/geometry/geometry_selection.h"

#include <algorithm>
#include <cmath>

#include "database/element_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/nearest_face.h"
#include "model/geometry/point_in_geometry.h"
#include "model/geometry/surface_region.h"
#include "state/coordinate_system_record.h"
#include "state/set_counts.h"
#include "state/mesh_counts.h"
#include "maths/vector_routines.h"

namespace {

int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

// The box of one object in its own frame, in double precision.
void own_box(const double* v, int32_t type, double lo[3], double hi[3]) {
  for (int d = 0; d < 3; ++d) lo[d] = hi[d] = 0.0;
  // Both end points are padded by the full radius on each axis, so the box encloses the object
  // without being tight: a pipe from (0,0,0) to (10,0,0) with radius 2 gets x from -2 to 12.
  auto around_axis = [&](double r) {
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(v[d], v[d + 3]) - r;
      hi[d] = std::max(v[d], v[d + 3]) + r;
    }
  };
  switch (type) {
    case geometry_box:
      for (int d = 0; d < 3; ++d) {
        lo[d] = v[d];
        hi[d] = v[d + 3];
      }
      break;
    case geometry_sphere:
      for (int d = 0; d < 3; ++d) {
        lo[d] = v[d] - v[3];
        hi[d] = v[d] + v[3];
      }
      break;
    case geometry_pipe: around_axis(std::max({v[6], v[7], v[8], v[9]})); break;
    case geometry_efp: around_axis(v[8] + v[7]); break;
    case geometry_specimen: around_axis(v[6]); break;
    case geometry_part: {
      // Parameter 2 of a part object is its own entry number, written by the set-up, and leads to
      // six grid box values, three lower then three upper.
      const int32_t g = rounded(v[1]);
      for (int d = 0; d < 3; ++d) {
        lo[d] = ra[ip_geo_list_bbuk + 6 * int64_t{g - 1} + d];
        hi[d] = ra[ip_geo_list_bbuk + 6 * int64_t{g - 1} + 3 + d];
      }
      break;
    }
    // Seeds, planes and type 0 keep the zero box.
    default: break;
  }
}

// The object's box in global coordinates, single precision.
void global_box(const double* v, int32_t type, float lo[3], float hi[3]) {
  double dlo[3], dhi[3];
  own_box(v, type, dlo, dhi);
  float flo[3], fhi[3];
  for (int d = 0; d < 3; ++d) {
    flo[d] = static_cast<float>(dlo[d]);
    fhi[d] = static_cast<float>(dhi[d]);
  }
  const int32_t system = rounded(v[15]);
  // Part boxes come from nodal coordinates and are already global; their parameter 16 is not a
  // system index and must not reach the frame lookup.
  if (system == 0 || type == geometry_part) {
    std::copy(flo, flo + 3, lo);
    std::copy(fhi, fhi + 3, hi);
    return;
  }
  const double* frame =
      &ra[ip_csys_rdat + int64_t{csys_record_width} * (system - 1) - 1];  // frame[k] is word k
  for (int i = 0; i < 3; ++i) {
    float low = static_cast<float>(frame[csys_rword::origin + i]), high = low;
    // Each own axis j adds its smaller product to the low side and its larger one to the high
    // side, which bounds the turned box without visiting its eight corners. With a = -1 and an own
    // range of 2 to 5 the products are -2 and -5, so low gains -5 and high gains -2.
    for (int j = 0; j < 3; ++j) {
      const float a = static_cast<float>(frame[csys_rword::x_axis + 3 * j + i]);
      low += std::min(a * flo[j], a * fhi[j]);
      high += std::max(a * flo[j], a * fhi[j]);
    }
    lo[i] = low;
    hi[i] = high;
  }
}

void unite(float lower[3], float upper[3], const float lo[3], const float hi[3]) {
  for (int d = 0; d < 3; ++d) {
    lower[d] = std::min(lower[d], lo[d]);
    upper[d] = std::max(upper[d], hi[d]);
  }
}

}  // namespace

void geometry_select_nodes(int32_t& geometry_id, std::span<int32_t> node_flags,
                           int32_t command_code) {
  int32_t type = 0;
  double v[16];
  geometry_find(geometry_id, type, v, command_code);
  if (geometry_id == -1) return;
  if (type == geometry_seed_node) {
    const int32_t seeds[2] = {rounded(v[0]), rounded(v[1])};
    grow_surface_region(seeds, region_output_nodes, node_flags, v[2], 0);
    return;
  }
  if (type == geometry_seed_coordinate) {
    double distance = 0.0, direction[3] = {0.0, 0.0, 0.0};
    int32_t face = 0;
    nearest_face(v, nullptr, n_faces, distance, 0, 1, 0, direction, face);
    if (face == 0) return;
    const int32_t seeds[2] = {face, 0};
    grow_surface_region(seeds, region_output_nodes, node_flags, v[3], 1);
    return;
  }
  for (int32_t i = 1; i <= n_nodes; ++i) {
    int32_t inside = 0;
    const double* x = &ra[ip_node_coord + 3 * int64_t{i - 1}];
    if (type == 0 || type == geometry_combination) {
      point_in_geometry(x, v, type, inside, 0.0);
    } else {
      point_in_single_geometry(x, v, type, inside, 0.0);
    }
    if (inside == 1) node_flags[static_cast<size_t>(i - 1)] = 1;
  }
}

void element_set_nodes(int32_t element_set_id, std::span<int32_t> node_flags) {
  int32_t set = 0;
  for (int32_t s = 1; s <= n_element_sets && set == 0; ++s) {
    if (ia[ip_element_set_id + s - 1] == element_set_id) set = s;
  }
  if (set == 0) return;
  // Entries run up to the start of the next set, so the pointer array holds one more value than
  // there are sets.
  for (int32_t p = ia[ip_element_set_ptr + set - 1]; p < ia[ip_element_set_ptr + set]; ++p) {
    const int32_t element = ia[ip_element_set_list + 2 * int64_t{p - 1}];
    const int32_t family = ia[ip_element_set_list + 2 * int64_t{p - 1} + 1];
    // Cleared for every element, because the loop below takes the first 0 as the end of the node
    // list.
    int32_t nodes[64] = {};
    ELEMENT_NODES(&element, &family, nodes);
    for (const int32_t node : nodes) {
      if (node == 0) break;
      node_flags[static_cast<size_t>(node - 1)] = 1;
    }
  }
}

void geometry_bounding_box(const double params[16], int32_t type, float lower[3], float upper[3]) {
  for (int d = 0; d < 3; ++d) {
    lower[d] = 1e10f;
    upper[d] = -1e10f;
  }
  float lo[3], hi[3];
  if (type != geometry_combination) {
    global_box(params, type, lo, hi);
    unite(lower, upper, lo, hi);
    return;
  }
  // Slots after the last used one are left out, while a 0 before it still adds the zero box:
  // members 5, 0, 7 give last = 3 and three boxes. The sign of a member is dropped below, so a
  // negative entry widens the box like a positive one.
  int last = 1;
  for (int i = 1; i <= 8; ++i) {
    if (rounded(params[i - 1]) != 0) last = i;
  }
  for (int i = 1; i <= last; ++i) {
    int32_t id = std::abs(rounded(params[i - 1])), member_type = 0;
    double member[16] = {};
    if (id != 0) geometry_find(id, member_type, member, 0);
    // Members are not followed a second level down; a nested combination is handled as type 0.
    if (member_type == geometry_combination) member_type = 0;
    global_box(member, member_type, lo, hi);
    unite(lower, upper, lo, hi);
  }
}

double geometry_shape_volume(const double params[16], int32_t type) {
  const double* v = params;
  switch (type) {
    case geometry_box: return (v[3] - v[0]) * (v[4] - v[1]) * (v[5] - v[2]);
    case geometry_sphere: return 12.566370614359172 * v[3] * v[3] * v[3] / 3.0;
    case geometry_pipe: {
      const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
      const double length = std::sqrt(dot3(a, a));
      const double ro1 = std::max(v[6], v[7]), ri1 = std::min(v[6], v[7]);
      double ro2 = std::max(v[8], v[9]), ri2 = std::min(v[8], v[9]);
      // Second radii both 0 mean a straight pipe with the first end's radii throughout. Length 3
      // with radii 2 and 1 gives outer 12, inner 3 and 3 * pi * 9 / 3 = 9 pi.
      if (v[8] == 0.0 && v[9] == 0.0) {
        ro2 = ro1;
        ri2 = ri1;
      }
      // Outer frustum less inner frustum.
      const double outer = ro1 * ro1 + ro1 * ro2 + ro2 * ro2;
      const double inner = ri1 * ri1 + ri1 * ri2 + ri2 * ri2;
      return length * 3.141592653589793 * (outer - inner) / 3.0;
    }
    case geometry_part: {
      const int32_t g = rounded(v[1]);
      if (g < 1) return 0.0;
      const int32_t first_cell = ia[ip_geo_buk0 + g - 1] + 1;
      const int32_t last_cell = ia[ip_geo_buk0 + g];
      if (last_cell < first_cell) return 0.0;
      float lo[3], hi[3];
      double sum = 0.0;
      // By the divergence theorem this sum over a closed surface with outward normals is its
      // volume: on a unit cube at the origin only the face at x = 1 contributes, 1 * 1 * 1. The
      // range ends one before the start that follows the last cell; the box in lo and hi is not
      // used.
      face_list_extent(&ia[ip_geo_list], &ra[ip_face_center], &ra[ip_face_norm], &ra[ip_face_area],
                       &ia[ip_face_1], &ia[ip_face_ext], &ra[ip_node_coord],
                       ia[ip_geo_list_ptr + first_cell - 1], ia[ip_geo_list_ptr + last_cell] - 1, lo,
                       hi, sum);
      return sum;
    }
    default: return 0.0;
  }
}

void face_list_extent(const int32_t* face_list, const double* centres, const double* normals,
                      const double* areas, const int32_t* face_table, const int32_t* face_flags,
                      const double* coords, int32_t first, int32_t last, float lower[3],
                      float upper[3], double& sum) {
  for (int d = 0; d < 3; ++d) {
    lower[d] = 1e20f;
    upper[d] = -1e20f;
  }
  sum = 0.0;
  for (int32_t at = first; at <= last; ++at) {
    const int32_t f = face_list[at - 1];
    if (face_flags[f - 1] == 0) continue;
    sum += centres[3 * int64_t{f - 1}] * normals[3 * int64_t{f - 1}] * areas[f - 1];
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t node = face_table[6 * int64_t{f - 1} + k];
      if (node == 0) continue;
      for (int d = 0; d < 3; ++d) {
        const float x = static_cast<float>(coords[3 * int64_t{node - 1} + d]);
        lower[d] = std::min(lower[d], x);
        upper[d] = std::max(upper[d], x);
      }
    }
  }
}
