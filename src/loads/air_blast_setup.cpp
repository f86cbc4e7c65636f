/*
 * Turns each air blast entry into discrete load records, one for each path by which a charge
 * reaches a face: straight, by the ground, by a wall, or bent round an edge. A record holds
 * weight, length and angle of the path, not a pressure. setup_air_blast_loads drives two passes
 * over the same entries: the first counts records per face, the second writes them into blocks
 * laid out from those counts, so both must take the same branches. Within an entry, PathSearch
 * stores the direct and reflected paths first; diffract then extends them through the shared
 * corner paths and record groups.
 */
#include "loads/air_blast_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "model/split_groups.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "loads/air_blast_pressure.h"
#include "loads/face_visibility.h"
#include "loads/load_setup_support.h"
#include "loads/vec3.h"
#include "loads/load_state.h"
#include "model/geometry/entity_selection.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/record_text.h"
#include "state/mesh_counts.h"
#include "maths/tensor_algebra.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t code = command_load_air_blast;
constexpr int32_t title_width = 160;

using namespace vec3;

// Attention flag of a charge placed where the blast fits do not describe the
// load: inside a solid, or nearer to a loaded face than the fits reach.
constexpr int32_t warning_charge_position = 26;

// A face record is six integers with the corner nodes in slots 0 to 3, and faces count from 1. A
// zero in slot 3 means a triangle: 7, 8, 9, 0 gives three corners.
int32_t corner_count(int32_t face) { return ia[ip_face_1 + 6 * int64_t{face - 1} + 3] != 0 ? 4 : 3; }
// k counts from 0 and must stay below corner_count(face). On a triangle k = 3 would give node 0,
// and the callers' index node - 1 would miss the array.
int32_t corner(int32_t face, int32_t k) { return ia[ip_face_1 + 6 * int64_t{face - 1} + k]; }

// The smallest surface-burst scaled distance that every blast fit reaches.
double nearest_fitted_distance() {
  // The largest of the four lower ends decides, because below it at least one fit is already held
  // at its end value. store compares in the same surface-burst measure: it multiplies the free-air
  // distance by the cube root of 1.8, about 1.216, so 1.0 is tested as 1.216.
  double z = 0.0;
  for (const BlastFit fit : {BlastFit::reflected, BlastFit::side_on, BlastFit::duration, BlastFit::impulse})
    z = std::max(z, blast_fit_range(fit).z_min);
  return z;
}

// One path record before it is stored.
struct PathRecord {
  // The length is in model units and the angle in radians. The weight is 1 for direct and
  // ground-reflected paths; small walls and bends reduce it.
  double weight, length, angle;
};

// One entry as read_entry leaves it. A ground of 1, 2 or 3 picks the axis normal to the ground
// plane, which lies at coordinate 0; other values mean no ground.
struct Entry {
  int32_t number, id, entity_type, entity_id, table_id, diffraction, time_offset, ground;
  double w, end;
  Vec charge;
  std::string title;
  int32_t has_title = 0;
};

// Flags the faces of the entry's entity. Only node sets, parts, part sets,
// geometries and geometry sets (and all parts) select faces; an entity that
// does not exist is an input error, as for the other face loads.
void flag_entry_faces(const Entry& e, int32_t type, int32_t id, std::vector<int32_t>& flags) {
  // A title card pushes the data cards down by one, so with has_title = 1 the error points to card
  // 3 instead of card 2.
  const int32_t card = 2 + e.has_title;
  if (type != entity_node_set && type != entity_part && type != entity_part_set && type != entity_geometry &&
      type != entity_geometry_set) {
    input_error(code, e.number, card, 1, message_invalid_entity_type, 1);
    return;
  }
  // An id of -1 stands for an entity that was not found. A part whose user ID has no internal
  // number gets it here, which skips the face search and leads to the error below.
  if (type == entity_part && part_u2i(id, 0) == 0) id = -1;
  if (id != -1) entity_faces(flags, type, id, 0);
  if (id == -1) input_error(code, e.number, card, 2, missing_entity_message(e.entity_type), 1);
}

// The user ID of a solid element that holds the point, 0 when none does.
int32_t element_holding(const Vec& point) {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    for (int32_t element = 1; element <= element_count[family]; ++element) {
      int32_t nodes[max_element_nodes];
      ELEMENT_NODES(&element, &family, nodes);
      // The box starts inside out, so the first corner sets both of its ends.
      Vec low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
      for (int32_t k = 0; k < corner_node_count[family]; ++k) {
        const Vec x = read3(ip_node_coord, nodes[k]);
        for (size_t c = 0; c < 3; ++c) {
          low[c] = std::min(low[c], x[c]);
          high[c] = std::max(high[c], x[c]);
        }
      }
      bool in_box = true;
      // The box test rejects distant elements before the costlier search for local coordinates. It
      // is strict: a point exactly on a side of the box counts as outside.
      for (size_t c = 0; c < 3; ++c) in_box = in_box && point[c] > low[c] && point[c] < high[c];
      if (!in_box) continue;
      double local[4] = {};
      locate_in_element(point.data(), element, family, local);
      if (element_local_point_inside(family, local)) return ELEMENT_I2U(&element, &family);
    }
  }
  return 0;
}

void attention_lines(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) attention_text(line, "", static_cast<int32_t>(line.size()), 0);
  attention_blank_line();
  warning_flags[warning_charge_position] = 1;
}

// A charge inside a solid loads no face that it could reach through air; a
// face nearer than the fits reach takes their values at the smallest
// distance. Both are legal, and both are worth a look.
void warn_charge_position(const Entry& e, int32_t near_records) {
  const std::string command = "  Command ID = " + std::to_string(e.id);
  if (const int32_t element = element_holding(e.charge); element != 0)
    attention_lines({"Charge lies inside a solid element in *LOAD_AIR_BLAST", command,
                     "  Element ID = " + std::to_string(element)});
  if (near_records > 0)
    attention_lines({"Charge is nearer to a face than the blast fits reach in *LOAD_AIR_BLAST", command,
                     "  Discrete loads nearer than the fits reach = " + std::to_string(near_records)});
}

// The state of one call: per-node paths and nearest faces of both kinds,
// per-face path candidates, and the records of the current entry grouped
// by face (positions in pass 2, placeholders in pass 1).
class PathSearch {
 public:
  // The face counts are held by reference, because pass 1 adds to them and pass 2 lays out its
  // blocks from them; both passes need the same vector.
  PathSearch(int32_t pass, std::vector<int32_t>& face_counts) : pass_(pass), counts_(face_counts) {
    const size_t n = static_cast<size_t>(std::max(n_nodes, 0)), f = static_cast<size_t>(std::max(n_faces, 0));
    // Index 0 serves direct and ground-reflected paths, index 1 wall reflections. Each kind has
    // its own corner paths and groups, so diffraction of one does not start from the other. A path
    // of 1e20 means not reached, a nearest face of 0 means none.
    for (int k = 0; k < 2; ++k) {
      path_[k].assign(n, 1e20);
      nearest_[k].assign(n, 0);
      direct_[k].assign(f, {});
      diffracted_[k].assign(f, {});
    }
    candidate_path_.assign(f, 1e20);
    via_.assign(f, 0);
    previous_.assign(n, 0);
    next_.assign(f, 0);
    if (pass == 2) {
      // Each face gets one unbroken block behind the records already present. With load_face_count
      // = 10 and counts 2, 0, 3 the blocks start at 11, 13 and 13.
      int32_t position = load_face_count + 1;
      for (size_t face = 0; face < f; ++face) {
        next_[face] = position;
        position += counts_[face];
      }
    }
  }

  // Only ever lowered, so it holds the earliest arrival over the entries run so far, while the two
  // counters below restart at 0 in run_entry.
  double arrival = 1e20;
  int32_t stored_in_entry = 0;
  int32_t near_in_entry = 0;

  void run_entry(const Entry& e);

 private:
  void store(int32_t face, int32_t kind_index, bool diffracted, const Entry& e, const PathRecord& r);
  void update_corners(int32_t face, int32_t kind_index, double length);
  void diffract(const Entry& e, const std::vector<int32_t>& candidates, int32_t kind_index, const Vec& axis);
  double visible_faces(Vec source, const std::vector<int32_t>& candidates, const Vec& axis,
                       std::vector<int32_t>& visible, const Vec* wall_point = nullptr,
                       const Vec* wall_normal = nullptr);
  // Tests the size of the groups and not their contents, so the zeros put in by pass 1 count just
  // like the real positions of pass 2.
  bool has_records(int32_t face, int32_t k) const {
    return !direct_[k][static_cast<size_t>(face - 1)].empty() ||
           !diffracted_[k][static_cast<size_t>(face - 1)].empty();
  }
  // The field counts from 1: field 1 is the weight and field 2 the length that store writes at
  // offsets 0 and 1. Use it in pass 2 only, as pass 1 writes no records.
  double record_real(int32_t position, int32_t field) const {
    return ra[ip_load_rface + load_record_width * int64_t{position - 1} + field - 1];
  }

  int32_t pass_;
  std::vector<int32_t>& counts_;
  // The shortest path of each kind known at a node, measured to the centre of the face that gave
  // it. nearest_ names that face, whose records diffract carries on.
  std::vector<double> path_[2];
  std::vector<int32_t> nearest_[2];
  std::vector<std::vector<int32_t>> direct_[2], diffracted_[2];
  std::vector<double> candidate_path_;
  // via_ holds, per face, the node at which its best candidate path bends. previous_ holds, per
  // node, the bend before it, or 0 when the path comes from the charge. next_ holds, per face, the
  // position of its next record.
  std::vector<int32_t> via_, previous_, next_;
};

// Pass 1 only counts and adds a zero to the group, which keeps the group as long as it will be in
// pass 2. Pass 2 takes the next position of the face's block, so storing more for a face than pass
// 1 counted would run into the block of the next face.
void PathSearch::store(int32_t face, int32_t k, bool diffracted, const Entry& e, const PathRecord& r) {
  std::vector<int32_t>& group = (diffracted ? diffracted_ : direct_)[k][static_cast<size_t>(face - 1)];
  if (pass_ == 1) {
    counts_[static_cast<size_t>(face - 1)] += 1;
    group.push_back(0);
    return;
  }
  // The fits end at a smallest distance; a face nearer to the charge (or
  // under it, at distance 0) takes their values there.
  if (blast_scaled_distance(e.w, r.length) * std::cbrt(1.8) < nearest_fitted_distance()) near_in_entry += 1;
  const int32_t position = next_[static_cast<size_t>(face - 1)]++;
  group.push_back(position);
  const int64_t i = ip_load_iface + load_record_width * int64_t{position - 1};
  const int64_t p = ip_load_rface + load_record_width * int64_t{position - 1};
  // Fields not set below stay 0, among them offset 8, which init_load_air_blast fills afterwards
  // when a time offset is asked for.
  for (int32_t q = 0; q < load_record_width; ++q) {
    ia[i + q] = 0;
    ra[p + q] = 0.0;
  }
  ia[i] = face;
  ra[p] = r.weight;
  ra[p + 1] = r.length;
  ra[p + 2] = r.angle;
  ra[p + 6] = e.end;
  ra[p + 7] = e.w;
  stored_in_entry += 1;
}

// Offers a path length to every corner of the face; a corner keeps the shortest one together with
// its face. On equal lengths the earlier face stays.
void PathSearch::update_corners(int32_t face, int32_t k, double length) {
  for (int32_t c = 0; c < corner_count(face); ++c) {
    const size_t node = static_cast<size_t>(corner(face, c) - 1);
    if (path_[k][node] > length) {
      path_[k][node] = length;
      nearest_[k][node] = face;
    }
  }
}

// Works on a copy of the candidates, since face_visibility marks the hidden ones in place with a
// negative number and these are then erased. Only wall_point is tested, so wall_normal must be
// given along with it. The result is the distance that face_visibility returns.
double PathSearch::visible_faces(Vec source, const std::vector<int32_t>& candidates, const Vec& axis,
                                 std::vector<int32_t>& visible, const Vec* wall_point,
                                 const Vec* wall_normal) {
  VisibilityQuery query;
  for (int c = 0; c < 3; ++c) {
    query.viewpoint[c] = source[c];
    query.axis[c] = axis[c];
  }
  if (wall_point != nullptr) {
    query.mirror = 1;
    for (int c = 0; c < 3; ++c) {
      query.plane_point[c] = (*wall_point)[c];
      query.plane_normal[c] = (*wall_normal)[c];
    }
  }
  visible = candidates;
  const double r_min = face_visibility(query, visible);
  std::erase_if(visible, [](int32_t f) { return f < 0; });
  return r_min;
}

void PathSearch::run_entry(const Entry& e) {
  stored_in_entry = 0;
  near_in_entry = 0;
  for (int k = 0; k < 2; ++k) {
    for (auto& group : direct_[k]) group.clear();
    for (auto& group : diffracted_[k]) group.clear();
  }
  // Candidate faces: the entity's exterior faces, less those lying on the
  // ground.
  std::vector<int32_t> flags(static_cast<size_t>(std::max(n_faces, 0)), 0);
  int32_t type = e.entity_type, id = e.entity_id;
  if (type == entity_all_parts) {
    type = entity_part_set;
    id = all_parts_set;
  }
  flag_entry_faces(e, type, id, flags);
  const int32_t axis_index = e.ground - 1;
  std::vector<int32_t> candidates;
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (flags[static_cast<size_t>(f - 1)] == 0 || ia[ip_face_ext + f - 1] == 0) continue;
    if (e.ground >= 1 && e.ground <= 3) {
      // Drops a face that looks down to within about 2.6 degrees and whose centre is less than one
      // face width above the ground. With an area of 0.04 the limit is 0.2: a centre at 0.15 goes,
      // one at 0.25 stays.
      const double n_l = ra[ip_face_norm + 3 * int64_t{f - 1} + axis_index];
      const double c_l = ra[ip_face_center + 3 * int64_t{f - 1} + axis_index];
      if (n_l < -0.999 && c_l < std::sqrt(ra[ip_face_area + f - 1])) continue;
    }
    candidates.push_back(f);
  }
  if (candidates.empty()) return;
  Vec axis{0.0, 0.0, 0.0};
  if (e.ground >= 1 && e.ground <= 3) axis[static_cast<size_t>(axis_index)] = 1.0;

  std::vector<int32_t> visible;
  const double r_min = visible_faces(e.charge, candidates, axis, visible);
  arrival = std::min(arrival, blast_arrival_time(e.w, r_min));

  // Direct paths and their ground reflections.
  Vec image = e.charge;
  // The path by the ground is as long as the straight one from the charge mirrored in the plane.
  // For a charge at height 3 and a face centre at height 1, 3 apart horizontally, the direct path
  // is sqrt(9 + 4) = 3.61 and the reflected one sqrt(9 + 16) = 5.
  if (e.ground >= 1 && e.ground <= 3) image[static_cast<size_t>(axis_index)] = -image[static_cast<size_t>(axis_index)];
  for (const int32_t f : visible) {
    const Vec centre = read3(ip_face_center, f), normal = read3(ip_face_norm, f);
    for (int source = 0; source < (e.ground >= 1 && e.ground <= 3 ? 2 : 1); ++source) {
      // A face within about 8 degrees of looking straight up is turned away from the image below
      // the ground and gets no reflected path.
      if (source == 1 && normal[static_cast<size_t>(axis_index)] > 0.99) continue;
      const Vec v = sub(source == 0 ? e.charge : image, centre);
      const double r = norm(v);
      // At distance 0 there is no direction to divide out, so the angle is taken as 0, head-on.
      const double theta = r > 0.0 ? clamped_acos(dot(v, normal) / r) : 0.0;
      update_corners(f, 0, r);
      store(f, 0, false, e, {1.0, r, theta});
    }
  }

  // Reflections by the walls of the table.
  int32_t wall_rows = 0;
  if (e.table_id != 0) {
    const int32_t table = table_u2i(e.table_id);
    if (table == 0) {
      input_error_value(code, e.number, 2 + e.has_title, 7, message_invalid_blast_table, 1, e.table_id);
      return;
    }
    // A table has a block of 100 integers, with its columns at offset 1, its rows at 2 and the
    // start of its values, counted from 1, at 3. Each row is one wall: a coordinate system ID,
    // then the extents a and b.
    const int64_t record = ip_table_idata + 100 * int64_t{table - 1};
    const int32_t columns = ia[record + 1];
    wall_rows = ia[record + 2];
    const int64_t first = ia[record + 3];
    for (int32_t row = 1; row <= wall_rows; ++row) {
      const double* values = &ra[ip_table_val + first - 1 + int64_t{row - 1} * columns];
      const int32_t csys_id = round_half_away(values[0]);
      const double a = values[1], b = values[2];
      const int32_t csys = csys_u2i(csys_id, 0);
      // A wall needs its coordinate system.
      if (csys == 0) input_error_value(code, e.number, 2 + e.has_title, 7, message_invalid_csys, 1, csys_id);
      int32_t frame_type = 0;
      Vec o, e1, e2, e3, velocity;
      get_coordinate_system(csys, 0, 0, frame_type, o.data(), e1.data(), e2.data(), e3.data(), velocity.data());
      // The wall spans 0 to a along e1 and 0 to b along e2 from the origin o, with e3 as its
      // normal. A charge behind that plane gets no reflection from it.
      if (dot(sub(e.charge, o), e3) < 0.0) continue;
      for (int source = 0; source < (e.ground >= 1 && e.ground <= 3 ? 2 : 1); ++source) {
        const Vec s = source == 0 ? e.charge : image;
        visible_faces(s, candidates, axis, visible, &o, &e3);
        // Mirrors the source in the wall plane: a source 2 in front of it lands 2 behind it. The
        // straight line from there to the face has the length of the reflected path.
        const Vec mirrored = sub(s, scaled(e3, 2.0 * dot(sub(s, o), e3)));
        for (const int32_t f : visible) {
          const Vec centre = read3(ip_face_center, f), normal = read3(ip_face_norm, f);
          const Vec v = sub(mirrored, centre);
          const double r = norm(v);
          if (!(r > 0.0)) continue;
          const Vec dir = scaled(v, 1.0 / r);
          // Solves centre - o = c0 dir + c1 e1 + c2 e2. Then c1 and c2 locate the reflection point
          // on the wall, and |c0| is its distance from the face centre. A zero determinant means
          // that the path runs parallel to the wall and has no such point.
          const double matrix[9] = {dir[0], dir[1], dir[2], e1[0], e1[1], e1[2], e2[0], e2[1], e2[2]};
          double inverse[9], det = 0.0;
          INV_3X3(matrix, inverse, &det);
          if (det == 0.0) continue;
          const Vec rel = sub(centre, o);
          double coefficient[3];
          for (int i = 0; i < 3; ++i)
            coefficient[i] = inverse[i] * rel[0] + inverse[i + 3] * rel[1] + inverse[i + 6] * rel[2];
          if (!(coefficient[1] > 0.0 && coefficient[1] < a && coefficient[2] > 0.0 && coefficient[2] < b)) continue;
          const double shorter = std::min(a, b);
          // A wall that is small against its distance from the face reflects less. For a 4 by 2
          // wall and a reflection point 5 away the weight is 2 / 5 = 0.4; up to a distance of 2 it
          // stays 1.
          const double weight = std::fabs(coefficient[0]) > shorter ? shorter / std::fabs(coefficient[0]) : 1.0;
          update_corners(f, 1, r);
          store(f, 1, false, e, {weight, r, clamped_acos(dot(dir, normal))});
        }
      }
    }
  }

  // Has to come last, since it starts from the records and corner paths left by the loops above.
  if (e.diffraction >= 1) {
    diffract(e, candidates, 0, axis);
    if (wall_rows >= 2) diffract(e, candidates, 1, axis);
  }
}

// Carries the paths of kind k round edges, one bend per level. A level looks from the rim nodes of
// the loaded area for faces without records, keeps the shortest route to each, then extends the
// records of the face behind the bend. Records are stored only after the search, so the search
// sees those of earlier steps alone.
void PathSearch::diffract(const Entry& e, const std::vector<int32_t>& candidates, int32_t k, const Vec& axis) {
  std::fill(via_.begin(), via_.end(), 0);
  std::fill(previous_.begin(), previous_.end(), 0);
  const int32_t axis_index = e.ground - 1;
  std::vector<int32_t> visible;
  for (int32_t level = 1; level <= e.diffraction; ++level) {
    // A node is lit when a face with records uses it, and an edge when a face without records
    // shares it.
    std::vector<char> lit(static_cast<size_t>(std::max(n_nodes, 0)), 0), edge(lit.size(), 0);
    for (const int32_t f : candidates) {
      if (!has_records(f, k)) continue;
      for (int32_t c = 0; c < corner_count(f); ++c) lit[static_cast<size_t>(corner(f, c) - 1)] = 1;
    }
    for (const int32_t f : candidates) {
      if (has_records(f, k)) continue;
      for (int32_t c = 0; c < corner_count(f); ++c) {
        const size_t node = static_cast<size_t>(corner(f, c) - 1);
        if (lit[node] != 0) edge[node] = 1;
      }
    }
    for (int32_t n = 1; n <= n_nodes; ++n) {
      if (edge[static_cast<size_t>(n - 1)] == 0) continue;
      const Vec x = read3(ip_node_coord, n), nu = unit(read3(ip_node_norm, n));
      // Lifts the viewpoint off the surface by a tenth of the node's width, 0.02 for an area of
      // 0.04, so that it does not lie in the faces that meet there. The next line keeps it from
      // sinking below the ground.
      Vec s = add(x, scaled(nu, 0.1 * std::sqrt(ra[ip_node_area + n - 1])));
      if (e.ground >= 1 && e.ground <= 3 && s[static_cast<size_t>(axis_index)] < 0.0) s[static_cast<size_t>(axis_index)] = 0.0;
      visible_faces(s, candidates, axis, visible);
      const int32_t g = nearest_[k][static_cast<size_t>(n - 1)];
      if (g == 0) continue;
      const Vec g_normal = read3(ip_face_norm, g);
      for (const int32_t f : visible) {
        if (has_records(f, k)) continue;
        const Vec to_source = sub(s, read3(ip_face_center, f));
        const double d = norm(to_source);
        // Keeps a face only if its centre is not in front of the plane through the viewpoint
        // normal to g, so the path bends back past the lit face.
        if (!(d > 0.0) || dot(scaled(to_source, 1.0 / d), g_normal) < 0.0) continue;
        const double length = d + path_[k][static_cast<size_t>(n - 1)];
        if (length < candidate_path_[static_cast<size_t>(f - 1)]) {
          candidate_path_[static_cast<size_t>(f - 1)] = length;
          via_[static_cast<size_t>(f - 1)] = n;
        }
      }
    }
    for (const int32_t f : candidates) {
      const int32_t n = via_[static_cast<size_t>(f - 1)];
      if (n == 0 || !(candidate_path_[static_cast<size_t>(f - 1)] < 1e20)) continue;
      const int32_t g = nearest_[k][static_cast<size_t>(n - 1)];
      // Level 1 extends direct records, level 2 those already bent once. The list is a copy
      // because store adds to groups of diffracted_ inside the loop below.
      const std::vector<int32_t> sources = (level == 1 ? direct_ : diffracted_)[k][static_cast<size_t>(g - 1)];
      const Vec x_n = read3(ip_node_coord, n), centre = read3(ip_face_center, f), normal = read3(ip_face_norm, f);
      const double node_path = path_[k][static_cast<size_t>(n - 1)];
      for (int32_t c = 0; c < corner_count(f); ++c) {
        const int32_t m = corner(f, c);
        if (path_[k][static_cast<size_t>(m - 1)] > norm(sub(x_n, read3(ip_node_coord, m))) + node_path) {
          nearest_[k][static_cast<size_t>(m - 1)] = f;
          path_[k][static_cast<size_t>(m - 1)] = candidate_path_[static_cast<size_t>(f - 1)];
        }
      }
      const int32_t prev = previous_[static_cast<size_t>(n - 1)];
      const Vec from = prev != 0 ? read3(ip_node_coord, prev) : e.charge;
      // u is the direction in which the path reaches the node, from the previous bend or else from
      // the charge, and w the direction in which it leaves for the face.
      const Vec u = unit(sub(x_n, from)), w = unit(sub(centre, x_n));
      for (const int32_t position : sources) {
        PathRecord r{1.0, 0.0, 0.0};
        // Pass 1 has no stored records to read, but it still stores one per source so that the
        // counts agree.
        if (pass_ == 2) {
          r.length = record_real(position, 2) + norm(sub(centre, x_n));
          // The weight falls with the turn at the node: straight on keeps all of it, a right angle
          // half, a full reversal nothing. A source weight of 0.4 turned by 60 degrees gives 0.4 *
          // 0.5 * 1.5 = 0.3.
          r.weight = record_real(position, 1) * 0.5 * (1.0 + dot(u, w));
          r.angle = clamped_acos(-dot(w, normal));
          for (int32_t c = 0; c < corner_count(f); ++c) {
            const int32_t m = corner(f, c);
            if (path_[k][static_cast<size_t>(m - 1)] > r.length) previous_[static_cast<size_t>(m - 1)] = n;
          }
        }
        store(f, k, true, e, r);
      }
    }
    // Clears the routes of this level, so that the next one compares only its own.
    for (const int32_t f : candidates) {
      candidate_path_[static_cast<size_t>(f - 1)] = 1e20;
      via_[static_cast<size_t>(f - 1)] = 0;
    }
  }
}

Entry read_entry(int32_t number) {
  Entry e{};
  e.number = number;
  e.id = entry_int(code, number, 1);
  e.entity_type = entry_int(code, number, 2);
  e.entity_id = entry_int(code, number, 3);
  e.table_id = entry_int(code, number, 4);
  // More than two levels are cut to 2, and 0 or less turns diffraction off.
  e.diffraction = std::min(entry_int(code, number, 5), 2);
  e.time_offset = entry_int(code, number, 6);
  e.ground = entry_int(code, number, 7);
  e.w = entry_real(code, number, 1);
  e.charge = {entry_real(code, number, 2), entry_real(code, number, 3), entry_real(code, number, 4)};
  e.end = entry_real(code, number, 5);
  // An end time of 0 means that the load has no end.
  if (e.end == 0.0) e.end = 1e20;
  // Has to precede the mass check, whose card number depends on has_title.
  e.title = title_or_default(load_entry_title(code, number, title_width), title_width, e.has_title);
  // The blast fits take the cube root and logarithm of the charge mass.
  if (!(e.w > 0.0)) input_error(code, number, 2 + e.has_title, 3, message_mass_positive, 1);
  return e;
}

void echo(const Entry& e, double arrival, int32_t stored) {
  report_int(label_text("COMMAND ID"), e.id, label_width, 10);
  report_text(label_text("TITLE"), trim_right(e.title), label_width);
  // All parts are shown as a part set with ID 0 instead of the internal codes.
  const int32_t shown_type = e.entity_type == entity_all_parts ? entity_part_set : e.entity_type;
  report_text(label_text("Entity type"), pad_right(entity_type_name(shown_type), 20), label_width);
  report_int(label_text("Entity ID"), e.entity_id == all_parts_set ? 0 : e.entity_id, label_width, 10);
  report_real(label_text("Charge size (kg TNT)"), e.w, label_width);
  report_real(label_text("xc"), e.charge[0], label_width);
  report_real(label_text("yc"), e.charge[1], label_width);
  report_real(label_text("zc"), e.charge[2], label_width);
  report_int(label_text("Diffraction level"), e.diffraction, label_width, 10);
  static constexpr const char* ground_text[4] = {"no", "x ", "y ", "z "};
  report_text(label_text("Ground reflection"), ground_text[e.ground >= 1 && e.ground <= 3 ? e.ground : 0],
              label_width);
  report_real(label_text("Arrival time"), arrival, label_width);
  report_text(label_text("Time offset"), e.time_offset != 0 ? "yes" : "no", label_width);
  report_real(label_text("End time"), e.end, label_width);
  report_int(label_text("Number of discrete loads"), stored, label_width, 10);
  report_blank_line();
}

}  // namespace

void init_load_air_blast(int32_t pass, std::vector<int32_t>& face_counts, int32_t& record_count) {
  const int32_t entries = load_air_blast_count;
  if (pass == 2) {
    report_int("[ LOAD AIR BLAST ]", 0, 18, 0);
    report_blank_line();
  }
  PathSearch search(pass, face_counts);
  int32_t time_offset = 0;
  for (int32_t number = 1; number <= entries; ++number) {
    const Entry e = read_entry(number);
    search.run_entry(e);
    time_offset = e.time_offset;
    if (pass == 2) {
      // Reported in pass 2 only: store counts near records there alone, and a report in both
      // passes would appear twice.
      warn_charge_position(e, search.near_in_entry);
      echo(e, search.arrival, search.stored_in_entry);
    }
  }
  // Pass 2 leaves the counts as they are, so both passes give the same total; counts of 2, 0 and 3
  // make 5.
  record_count = 0;
  for (const int32_t count : face_counts) record_count += count;
  if (pass != 2) return;
  if (time_offset == 1) {
    for (int32_t r = load_face_count + 1; r <= load_face_count + record_count; ++r)
      ra[ip_load_rface + load_record_width * int64_t{r - 1} + 8] = search.arrival;
  }
  // Moved on only now, because the blocks of PathSearch and the loop above both start from the old
  // value.
  load_face_count += record_count;
}

void setup_air_blast_loads() {
  if (load_air_blast_count == 0) return;
  std::vector<int32_t> face_counts(static_cast<size_t>(std::max(n_faces, 0)), 0);
  int32_t records = 0;
  // Both passes share face_counts and records: the total from pass 1 sizes the segments that pass
  // 2 fills.
  run_two_pass([&](int32_t pass) { init_load_air_blast(pass, face_counts, records); },
               [&] {
                 create_segment("ip_load_iface", "i", load_record_width * int64_t{records});
                 create_segment("ip_load_rface", "r", load_record_width * int64_t{records});
               });
}
