#include "mesh_edit/refinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/array_growth.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "maths/vector_routines.h"
#include "mesh_edit/refine_faces.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/set_phase_support.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "state/setup_counts.h"

namespace {

constexpr int32_t warning_level_capped = 41;
constexpr int32_t most_divisions = 100;

// Local faces by corner (1-based; a triangle repeats its third corner).
constexpr int32_t tet_faces[4][4] = {{1, 3, 2, 2}, {1, 2, 4, 4}, {3, 4, 2, 2}, {1, 4, 3, 3}};
constexpr int32_t prism_faces[5][4] = {{1, 4, 3, 2}, {2, 3, 6, 5}, {5, 6, 4, 1}, {1, 2, 5, 5}, {3, 4, 6, 6}};
constexpr int32_t hex_faces[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                     {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};

// The rows of one element command: ID, part, node slots.
struct Rows {
  int32_t code;
  int32_t count;
  int64_t width;
  int32_t* row(int32_t r) const { return ia + ip_ikey[code] + (r - 1) * width; }
};

Rows rows_of(int32_t code) {
  const int32_t count = entries_of(code);
  return {code, count, count > 0 ? command_int_words(code) / count : 0};
}

// User node ID -> node-table index (the *NODE entry; the later of two
// entries with one ID), by binary search: no table spans the ID range.
class NodeMap {
 public:
  NodeMap() {
    const int32_t n = entries_of(command_node);
    ids_.resize(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t id = entry_int(command_node, i, 1);
      if (id <= 0) input_error_value(command_node, i, 1, 1, message_invalid_node, 1, id);
      ids_[static_cast<size_t>(i - 1)] = id;
      order_.emplace_back(id, i);
    }
    std::sort(order_.begin(), order_.end());
  }
  // 0 when no entry has the ID.
  int32_t index(int32_t id) const {
    const auto after = std::upper_bound(order_.begin(), order_.end(), std::make_pair(id, INT32_MAX));
    return after != order_.begin() && (after - 1)->first == id ? (after - 1)->second : 0;
  }
  const std::vector<int32_t>& ids() const { return ids_; }

 private:
  std::vector<int32_t> ids_;
  std::vector<std::pair<int32_t, int32_t>> order_;
};

double coordinate(int32_t index, int c) { return entry_real(command_node, index, 1 + c); }

// Node-table indices of a row's corners; a row naming a node without entry
// is message 16 at the row.
template <size_t N>
std::array<int32_t, N> corner_indices(const Rows& rows, int32_t r, const std::array<int32_t, N>& slots,
                                      const NodeMap& map) {
  std::array<int32_t, N> at{};
  for (size_t k = 0; k < N; ++k) {
    const int32_t id = rows.row(r)[1 + slots[k]];
    at[k] = id > 0 ? map.index(id) : 0;
    if (at[k] == 0) input_error_value(rows.code, r, 1, 2 + slots[k], message_invalid_node, 1, id);
  }
  return at;
}

constexpr std::array<int32_t, 4> tet_slots{1, 2, 3, 4};
constexpr std::array<int32_t, 8> hex_slots{1, 2, 3, 4, 5, 6, 7, 8};

// A prism's corners p1..p6: slots 1 to 6, or 1 to 5 and 7 when slot 6
// repeats slot 5 (the collapsed-hexahedron form).
std::array<int32_t, 6> prism_slots(const Rows& rows, int32_t r) {
  const int32_t* row = rows.row(r);
  return {1, 2, 3, 4, 5, row[7] == row[6] ? 7 : 6};
}

// One new node: position, parents (user IDs) with weights, the two faces
// it lies on (0 none), and after the merge its link (-j: a copy of record
// j) and new user ID.
struct NewNode {
  double x[3] = {0, 0, 0};
  int32_t parents[8] = {};
  double weights[8] = {};
  int32_t faces[2] = {0, 0};
  int32_t code = 0;  // boundary-condition code of a hexahedron's grid node
  int32_t link = 0;
  int32_t id = 0;
};

// What a hexahedron takes from the command that selects it.
struct HexSettings {
  int32_t layers = 0;      // thin-layer count B
  double min_length = 0;   // directions shorter than this are not split
  double angle = 0;        // radians
  int32_t axis = 0;        // allowed-axis code 0..7
  int32_t thin[3] = {};    // direction runs through a one-layer neighbour
};

// What a prism takes from the first command that selects it.
struct PrismSettings {
  int32_t layers = 0;     // 1: one layer, 2: layers only, else level layers
  double min_length = 0;  // a shorter column edge: one layer
};

struct Work {
  NodeMap map;
  RefineFaceTable table;
  std::vector<int32_t> face_state;  // 1 boundary, 0 interior within its part
  std::vector<int32_t> tet_level, prism_level, hex_level;
  std::vector<HexSettings> hex;
  std::vector<PrismSettings> prism;
  std::vector<double> node_angle;                  // per node entry, 100 = none
  std::vector<double> feature_angle;               // per node entry
  std::vector<std::array<double, 3>> direction;    // per node entry, unit or 0
  std::vector<std::array<int32_t, 2>> face_levels;
  std::vector<NewNode> nodes;
  std::vector<std::array<int32_t, 10>> rows;  // new element rows
  double box[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
  Rows tets = rows_of(command_element_ltet), prisms = rows_of(command_element_lprism), hexes = rows_of(command_element_solid);
};

// The parts of entry e (all parts: every_part set), or a fatal input error.
std::vector<int32_t> selected_parts(int32_t e, bool& every_part) {
  const int32_t type = entry_int(command_refine, e, 1);
  const int32_t id = entry_int(command_refine, e, 2);
  every_part = false;
  std::vector<int32_t> parts;
  if (type == 100) {
    every_part = n_parts > 0;
  } else if (type == 7) {
    parts.assign(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0, set_id = id;
    part_set_parts(parts, count, set_id, 0);
    if (count < 1) input_error(command_refine, e, 1, 2, message_invalid_part_set, 1);
    parts.resize(static_cast<size_t>(std::max(count, 0)));
  } else if (type == 6) {
    if (part_u2i(id, 0) == 0) input_error(command_refine, e, 1, 2, message_invalid_part, 1);
    parts.assign(1, id);
  } else {
    input_error(command_refine, e, 1, 1, message_invalid_entity_type, 1);
  }
  return parts;
}

// Selection of every *REFINE entry in deck order: a tetrahedron takes level
// 2 from the first level-2 command that reaches it; prisms likewise; a
// hexahedron the highest level (the first of equal ones).
void select_elements(Work& w, RefineCounts& bound, int32_t pass) {
  for (int32_t e = 1; e <= entries_of(command_refine); ++e) {
    set_error_context(command_refine, e, 1, -1);
    // A level below 1 divides nothing into less than one; one above 100
    // acts as 100 (the size of the work grids), said once, in pass 1.
    const int32_t given = entry_int(command_refine, e, 3);
    if (given < 1) input_error(command_refine, e, 1, 3, message_refine_level, 1);
    if (given > most_divisions && pass == 1)
      input_attention(command_refine, e, 1, 3, message_level_capped, warning_level_capped);
    const int32_t level = std::clamp(given, 1, most_divisions);
    bool every_part = false;
    const std::vector<int32_t> parts = selected_parts(e, every_part);
    int32_t geometry = entry_int(command_refine, e, 4), type = 0;
    double params[16] = {};
    if (geometry != 0) {
      set_error_context(0, 0, 0, 0);
      geometry_find(geometry, type, params, 0);
      if (type == 0) input_error(command_refine, e, 1, 4, message_invalid_geometry, 1);
    }
    const double angle = entry_real(command_refine, e, 2) * 0.01745328888888889;
    // A part match lowers the corners' angles even where the geometry then
    // rejects the element.
    const auto taken = [&](const Rows& rows, int32_t r, const int32_t* slots, int corners) {
      if (!every_part && std::find(parts.begin(), parts.end(), rows.row(r)[1]) == parts.end()) return false;
      for (int k = 0; k < corners; ++k) {
        const int32_t at = w.map.index(rows.row(r)[1 + slots[k]]);
        if (at > 0) w.node_angle[static_cast<size_t>(at - 1)] = std::min(w.node_angle[static_cast<size_t>(at - 1)], angle);
      }
      if (type == 0) return true;
      double centre[3] = {0, 0, 0};
      for (int k = 0; k < corners; ++k) {
        const int32_t at = w.map.index(rows.row(r)[1 + slots[k]]);
        for (int c = 0; c < 3; ++c) centre[c] += at > 0 ? coordinate(at, c) / corners : 0.0;
      }
      int32_t inside = 0;
      point_in_geometry(centre, params, type, inside, 0.0);
      return inside != 0;
    };
    if (level == 2) {
      for (int32_t r = 1; r <= w.tets.count; ++r) {
        if (!taken(w.tets, r, tet_slots.data(), 4) || w.tet_level[static_cast<size_t>(r - 1)] >= 2) continue;
        w.tet_level[static_cast<size_t>(r - 1)] = 2;
        bound.elements += 4;
        bound.nodes += 11;
      }
      for (int32_t r = 1; r <= w.prisms.count; ++r) {
        if (!taken(w.prisms, r, prism_slots(w.prisms, r).data(), 6) || w.prism_level[static_cast<size_t>(r - 1)] >= 2)
          continue;
        w.prism_level[static_cast<size_t>(r - 1)] = 2;
        w.prism[static_cast<size_t>(r - 1)] = {entry_int(command_refine, e, 5), entry_real(command_refine, e, 1)};
        bound.elements += 6;
        bound.nodes += 15;
      }
    }
    for (int32_t r = 1; r <= w.hexes.count; ++r) {
      if (!taken(w.hexes, r, hex_slots.data(), 8) || level <= w.hex_level[static_cast<size_t>(r - 1)]) continue;
      w.hex_level[static_cast<size_t>(r - 1)] = level;
      HexSettings& h = w.hex[static_cast<size_t>(r - 1)];
      h.layers = entry_int(command_refine, e, 5);
      h.min_length = entry_real(command_refine, e, 1);
      h.angle = angle;
      h.axis = entry_int(command_refine, e, 6);
      bound.elements += int64_t{level} * level * level;
      bound.nodes += int64_t{level + 1} * (level + 1) * (level + 1) - 8;
    }
    // The refined mesh so far, before any of it is built: a level the
    // model cannot hold is refused at its card with the figures.
    const std::string refusal =
        db_model_size_refusal(static_cast<double>(bound.elements), static_cast<double>(bound.nodes));
    if (!refusal.empty()) input_error_text(command_refine, e, 1, 3, "The refined mesh " + refusal);
  }
}

// Every face of every tetrahedron, prism and hexahedron row, refined or not.
template <class Visit>
void visit_faces(Work& w, Visit&& visit) {
  for (int32_t r = 1; r <= w.tets.count; ++r) {
    const auto at = corner_indices(w.tets, r, tet_slots, w.map);
    for (const auto& f : tet_faces)
      visit(RefineFace{at[f[0] - 1], at[f[1] - 1], at[f[2] - 1], at[f[3] - 1]}, w.tet_level[static_cast<size_t>(r - 1)],
            w.tets.row(r)[1]);
  }
  for (int32_t r = 1; r <= w.prisms.count; ++r) {
    const auto at = corner_indices(w.prisms, r, prism_slots(w.prisms, r), w.map);
    for (const auto& f : prism_faces)
      visit(RefineFace{at[f[0] - 1], at[f[1] - 1], at[f[2] - 1], at[f[3] - 1]},
            w.prism_level[static_cast<size_t>(r - 1)], w.prisms.row(r)[1]);
  }
  for (int32_t r = 1; r <= w.hexes.count; ++r) {
    const auto at = corner_indices(w.hexes, r, hex_slots, w.map);
    for (const auto& f : hex_faces)
      visit(RefineFace{at[f[0] - 1], at[f[1] - 1], at[f[2] - 1], at[f[3] - 1]}, w.hex_level[static_cast<size_t>(r - 1)],
            w.hexes.row(r)[1]);
  }
}

void build_face_table(Work& w) {
  w.table.start(entries_of(command_node));
  visit_faces(w, [&w](const RefineFace& f, int32_t, int32_t) { w.table.count_face(f); });
  visit_faces(w, [&w](const RefineFace& f, int32_t level, int32_t part) { w.table.place_face(f, level >= 2, part); });
  w.table.finish();
  w.face_state = refine_check_connectivity(w.table, w.map.ids());
  w.face_levels.assign(static_cast<size_t>(w.table.count()), {0, 0});
}

// A new node interpolated from up to four corners (node-table indices) with
// equal weights, on faces fa and fb.
int32_t add_node(Work& w, const int32_t* corners, int count, int32_t fa, int32_t fb) {
  NewNode node;
  for (int k = 0; k < count; ++k) {
    node.parents[k] = w.map.ids()[static_cast<size_t>(corners[k] - 1)];
    node.weights[k] = count == 3 ? 1.0 / 3.0 : 1.0 / count;
    for (int c = 0; c < 3; ++c) node.x[c] += coordinate(corners[k], c);
  }
  for (double& c : node.x) c /= count;
  node.faces[0] = fa;
  node.faces[1] = fb;
  w.nodes.push_back(node);
  return static_cast<int32_t>(w.nodes.size());
}

// Each tetrahedron of level 2 or more: four hexahedra, one at each corner,
// on the edge midpoints, face centres and the centre (eleven new nodes of
// its own; copies shared with neighbours are merged later).
void refine_tetrahedra(Work& w, int32_t pass) {
  for (int32_t r = 1; r <= w.tets.count; ++r) {
    const int32_t level = w.tet_level[static_cast<size_t>(r - 1)];
    if (level < 2) continue;
    int32_t* row = w.tets.row(r);
    const auto n = corner_indices(w.tets, r, tet_slots, w.map);
    int32_t e[4];
    for (int k = 0; k < 4; ++k) {
      RefineFace f{n[tet_faces[k][0] - 1], n[tet_faces[k][1] - 1], n[tet_faces[k][2] - 1], n[tet_faces[k][3] - 1]};
      const RefineFace own = f;
      if (refine_face_state(f, row[1], w.table) < 0)
        input_error_value(command_element_ltet, r, 1, 0, message_bad_connectivity_at_element, 1, row[0]);
      e[k] = refine_find_face(own, w.table);
      if (e[k] > 0) w.face_levels[static_cast<size_t>(e[k] - 1)] = {level, level};
    }
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 3; ++c) {
        w.box[2 * c] = std::min(w.box[2 * c], coordinate(n[static_cast<size_t>(k)], c));
        w.box[2 * c + 1] = std::max(w.box[2 * c + 1], coordinate(n[static_cast<size_t>(k)], c));
      }
    }
    const auto pair = [&n](int a, int b) { return std::array<int32_t, 2>{n[static_cast<size_t>(a - 1)], n[static_cast<size_t>(b - 1)]}; };
    const auto tri = [&n](int a, int b, int c) {
      return std::array<int32_t, 3>{n[static_cast<size_t>(a - 1)], n[static_cast<size_t>(b - 1)], n[static_cast<size_t>(c - 1)]};
    };
    // Local nodes 5 to 15; 1 to 4 are the corners.
    int32_t local[16] = {};
    const std::array<std::array<int32_t, 2>, 6> edges{pair(1, 2), pair(2, 3), pair(3, 1), pair(2, 4), pair(3, 4), pair(1, 4)};
    const int32_t edge_faces[6][2] = {{e[0], e[1]}, {e[0], e[2]}, {e[0], e[3]}, {e[1], e[2]}, {e[2], e[3]}, {e[3], e[1]}};
    for (int k = 0; k < 6; ++k) local[5 + k] = add_node(w, edges[static_cast<size_t>(k)].data(), 2, edge_faces[k][0], edge_faces[k][1]);
    const std::array<std::array<int32_t, 3>, 4> faces{tri(1, 3, 2), tri(1, 2, 4), tri(3, 4, 2), tri(1, 4, 3)};
    for (int k = 0; k < 4; ++k) local[11 + k] = add_node(w, faces[static_cast<size_t>(k)].data(), 3, e[k], 0);
    local[15] = add_node(w, n.data(), 4, 0, 0);
    static constexpr int32_t children[4][8] = {{1, 5, 11, 7, 10, 12, 15, 14},
                                              {5, 2, 6, 11, 12, 8, 13, 15},
                                              {11, 6, 3, 7, 15, 13, 9, 14},
                                              {10, 12, 15, 14, 4, 8, 13, 9}};
    for (const auto& child : children) {
      std::array<int32_t, 10> out{};
      out[0] = max_element_uid + static_cast<int32_t>(w.rows.size()) + 1;
      out[1] = row[1];
      // Corners keep their user IDs; new nodes are max_node_uid + record.
      for (int k = 0; k < 8; ++k)
        out[static_cast<size_t>(2 + k)] = child[k] <= 4 ? row[1 + child[k]] : max_node_uid + local[child[k]];
      w.rows.push_back(out);
    }
    if (pass == 2) row[0] = 0;
  }
}

// Unit normal of a face (absolute corners, fourth 0 read as the third):
// the cross product of its diagonals; a triangle's follows its corner order.
std::array<double, 3> face_normal(const RefineFace& face) {
  RefineFace f{std::abs(face[0]), std::abs(face[1]), std::abs(face[2]), std::abs(face[3])};
  if (f[3] == 0) f[3] = f[2];
  double u[3], v[3];
  for (int c = 0; c < 3; ++c) {
    u[c] = coordinate(f[2], c) - coordinate(f[0], c);
    v[c] = coordinate(f[3], c) - coordinate(f[1], c);
  }
  std::array<double, 3> n{};
  cross3(u, v, n.data());
  double len = 0.0;
  normalize3(n.data(), len);
  return n;
}

// Each node of a selected element on the boundary: the direction that
// bisects its two most different boundary normals within its angle, and
// that angle (the feature angle). Normals within 0.01 rad form one group.
void node_directions(Work& w) {
  const auto nodes = static_cast<int32_t>(w.node_angle.size());
  w.feature_angle.assign(static_cast<size_t>(nodes), 0.0);
  w.direction.assign(static_cast<size_t>(nodes), {0.0, 0.0, 0.0});
  // Boundary faces by corner, in face order.
  std::vector<int32_t> start(static_cast<size_t>(nodes) + 2, 0), list;
  const auto corners_of = [&w](int32_t m, int32_t out[4]) {
    RefineFace f = w.table.faces[static_cast<size_t>(m - 1)];
    int n = 0;
    for (int32_t c : f) {
      c = std::abs(c);
      if (c != 0 && std::find(out, out + n, c) == out + n) out[n++] = c;
    }
    return n;
  };
  for (int32_t m = 1; m <= w.table.count(); ++m) {
    if (w.face_state[static_cast<size_t>(m - 1)] != 1) continue;
    int32_t c[4];
    for (int k = 0, n = corners_of(m, c); k < n; ++k) ++start[static_cast<size_t>(c[k]) + 1];
  }
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  list.resize(static_cast<size_t>(start.back()));
  std::vector<int32_t> cursor = start;
  for (int32_t m = 1; m <= w.table.count(); ++m) {
    if (w.face_state[static_cast<size_t>(m - 1)] != 1) continue;
    int32_t c[4];
    for (int k = 0, n = corners_of(m, c); k < n; ++k) list[static_cast<size_t>(cursor[static_cast<size_t>(c[k])]++)] = m;
  }
  std::vector<std::array<double, 3>> groups;
  for (int32_t k = 1; k <= nodes; ++k) {
    const double limit = w.node_angle[static_cast<size_t>(k - 1)];
    const int32_t first = start[static_cast<size_t>(k)], last = start[static_cast<size_t>(k) + 1];
    if (first == last || limit == 100.0) continue;
    groups.clear();
    for (int32_t p = first; p < last; ++p) {
      const std::array<double, 3> n = face_normal(w.table.faces[static_cast<size_t>(list[static_cast<size_t>(p)] - 1)]);
      bool joined = false;
      for (auto& g : groups) {
        if (!(refine_unit_angle(g.data(), n.data()) < 0.01)) continue;
        for (int c = 0; c < 3; ++c) g[static_cast<size_t>(c)] += n[static_cast<size_t>(c)];
        double len = 0.0;
        normalize3(g.data(), len);
        joined = true;
        break;
      }
      if (!joined) groups.push_back(n);
    }
    double widest = 0.0;
    size_t a = 0, b = 0;
    for (size_t j = 0; j < groups.size(); ++j)
      for (size_t l = j + 1; l < groups.size(); ++l) {
        const double angle = refine_unit_angle(groups[j].data(), groups[l].data());
        if (angle > widest && angle <= limit) {
          widest = angle;
          a = j;
          b = l;
        }
      }
    std::array<double, 3> d = groups[a];
    if (a != b) {
      for (int c = 0; c < 3; ++c) d[static_cast<size_t>(c)] += groups[b][static_cast<size_t>(c)];
      double len = 0.0;
      normalize3(d.data(), len);
    }
    w.direction[static_cast<size_t>(k - 1)] = d;
    w.feature_angle[static_cast<size_t>(k - 1)] = widest;
  }
}

RefineFace hex_face(const std::array<int32_t, 8>& at, int f) {
  return {at[static_cast<size_t>(hex_faces[f][0] - 1)], at[static_cast<size_t>(hex_faces[f][1] - 1)],
          at[static_cast<size_t>(hex_faces[f][2] - 1)], at[static_cast<size_t>(hex_faces[f][3] - 1)]};
}

// The first face of the table with the node set of f (any order).
int32_t lookup_face(const RefineFace& f, const RefineFaceTable& table) {
  RefineFace key = f;
  std::sort(key.begin(), key.end());
  // Face numbers are 1-based.
  for (int32_t m = table.bucket[static_cast<size_t>(key[0] - 1)]; m < table.bucket[static_cast<size_t>(key[0])]; ++m) {
    RefineFace g = table.faces[static_cast<size_t>(m - 1)];
    for (int32_t& c : g) c = std::abs(c);
    std::sort(g.begin(), g.end());
    if (g == key) return m;
  }
  return 0;
}

// A hexahedron beside a hexahedron that is one layer thick across some
// direction does not split its own direction that runs that way (|cos| above
// 0.3), so the refined mesh still matches the layer.
void hex_direction_flags(Work& w) {
  const int32_t n = w.hexes.count;
  std::vector<std::array<int32_t, 6>> face_of(static_cast<size_t>(n));
  std::vector<std::array<int32_t, 2>> owners(static_cast<size_t>(w.table.count()), {0, 0});
  for (int32_t h = 1; h <= n; ++h) {
    const auto at = corner_indices(w.hexes, h, hex_slots, w.map);
    for (int f = 0; f < 6; ++f) {
      const int32_t m = lookup_face(hex_face(at, f), w.table);
      face_of[static_cast<size_t>(h - 1)][static_cast<size_t>(f)] = m;
      if (m == 0) continue;
      auto& o = owners[static_cast<size_t>(m - 1)];
      (o[0] == 0 ? o[0] : o[1]) = h;
    }
  }
  std::vector<std::array<double, 3>> thin;
  for (int32_t h = 1; h <= n; ++h) {
    if (w.hex_level[static_cast<size_t>(h - 1)] < 2) continue;
    thin.clear();
    for (int f = 0; f < 6; ++f) {
      const int32_t m = face_of[static_cast<size_t>(h - 1)][static_cast<size_t>(f)];
      if (m == 0) continue;
      const auto& o = owners[static_cast<size_t>(m - 1)];
      const int32_t nb = o[0] == h ? o[1] : o[0];
      if (nb == 0) continue;
      const auto open = [&](int g) {
        const int32_t q = face_of[static_cast<size_t>(nb - 1)][static_cast<size_t>(g)];
        return q == 0 || owners[static_cast<size_t>(q - 1)][1] == 0;
      };
      const auto at = corner_indices(w.hexes, nb, hex_slots, w.map);
      for (int g = 1; g < 6; g += 2)
        if (open(g - 1) && open(g)) thin.push_back(face_normal(hex_face(at, g)));
    }
    const auto at = corner_indices(w.hexes, h, hex_slots, w.map);
    for (int f = 0; f < 6; ++f) {
      const std::array<double, 3> normal = face_normal(hex_face(at, f));
      for (const auto& t : thin)
        if (std::fabs(dot3(normal.data(), t.data())) > 0.3) w.hex[static_cast<size_t>(h - 1)].thin[f / 2] = 1;
    }
  }
}

// Boundary-condition codes 0..7 as fixed (x, y, z) flags and back.
constexpr int32_t code_flags[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                      {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
constexpr int32_t code_of_flags[8] = {0, 1, 2, 4, 3, 6, 5, 7};
// Allowed axes (x, y, z) of the axis codes 0..7.
constexpr int32_t axis_mask[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                     {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
// Corner (1-based) signs in the element's (xi, eta, zeta).
constexpr int32_t corner_sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Local faces (0-based) at each corner.
constexpr int32_t corner_faces[8][3] = {{0, 2, 4}, {1, 2, 4}, {1, 3, 4}, {0, 3, 4},
                                        {0, 2, 5}, {1, 2, 5}, {1, 3, 5}, {0, 3, 5}};

// Division counts (d1, d2, d3) of hexahedron r.
std::array<int32_t, 3> hex_divisions(const Work& w, int32_t r, const std::array<int32_t, 8>& at, const int32_t state[6]) {
  const int32_t level = w.hex_level[static_cast<size_t>(r - 1)];
  const HexSettings& h = w.hex[static_cast<size_t>(r - 1)];
  double length[3], axis[3][3];
  for (int d = 0; d < 3; ++d) {
    const RefineFace from = hex_face(at, 2 * d), to = hex_face(at, 2 * d + 1);
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += coordinate(to[static_cast<size_t>(k)], c) - coordinate(from[static_cast<size_t>(k)], c);
      axis[d][c] = sum / 4.0;
    }
    normalize3(axis[d], length[d]);
  }
  std::array<int32_t, 3> div{1, 1, 1};
  if (h.layers == 0) {
    div = {level, level, level};
  } else {
    int boundary = 0;
    for (int f = 0; f < 6; ++f) boundary += state[f] == 1 ? 1 : 0;
    if (boundary < 2) {
      for (int d = 0; d < 3; ++d) div[static_cast<size_t>(d)] = h.thin[d] == 0 ? level : 1;
    } else {
      for (int d = 0; d < 3; ++d)
        if (state[2 * d] == 0 && state[2 * d + 1] == 0 && h.thin[d] == 0) div[static_cast<size_t>(d)] = level;
      int thinnest = -1;
      for (int d = 0; d < 3; ++d)
        if (state[2 * d] == 1 && state[2 * d + 1] == 1 && (thinnest < 0 || length[d] < length[thinnest])) thinnest = d;
      if (thinnest >= 0) {
        for (int d = 0; d < 3; ++d) div[static_cast<size_t>(d)] = d == thinnest ? h.layers : level;
      } else {
        const double longest = std::max({length[0], length[1], length[2]});
        for (int d = 0; d < 3; ++d)
          if (length[d] == longest) div[static_cast<size_t>(d)] = level;
      }
    }
  }
  const int32_t* mask = h.axis >= 0 && h.axis <= 7 ? axis_mask[h.axis] : axis_mask[0];
  const double shortest = h.min_length == 0.0 ? 1e-20 : h.min_length;
  for (int d = 0; d < 3; ++d) {
    double along = 0.0;
    for (int c = 0; c < 3; ++c) along += mask[c] * axis[d][c] * axis[d][c];
    if (along < 0.9 || length[d] < shortest) div[static_cast<size_t>(d)] = 1;
  }
  return div;
}

// Each hexahedron of level 2 or more: a d1 x d2 x d3 grid of children on
// the trilinear map of its corners; new nodes on a curved boundary move
// towards the surface the node directions describe, and the movement of a
// boundary face is blended into the interior.
void refine_hexahedra(Work& w) {
  std::vector<int32_t> ids;
  std::vector<std::array<double, 3>> moved;
  for (int32_t r = 1; r <= w.hexes.count; ++r) {
    if (w.hex_level[static_cast<size_t>(r - 1)] < 2) continue;
    const int32_t* row = w.hexes.row(r);
    const HexSettings& h = w.hex[static_cast<size_t>(r - 1)];
    const auto at = corner_indices(w.hexes, r, hex_slots, w.map);
    double x[8][3], dir[8][3], feature[8];
    for (int u = 0; u < 8; ++u) {
      const auto k = static_cast<size_t>(at[static_cast<size_t>(u)] - 1);
      const bool kept = std::fabs(w.feature_angle[k]) <= h.angle;
      feature[u] = kept ? w.feature_angle[k] : 0.0;
      for (int c = 0; c < 3; ++c) {
        x[u][c] = coordinate(at[static_cast<size_t>(u)], c);
        dir[u][c] = kept ? w.direction[k][static_cast<size_t>(c)] : 0.0;
      }
    }
    int32_t state[6], own[6], curved[6];
    double normal[6][3];
    for (int f = 0; f < 6; ++f) {
      RefineFace q = hex_face(at, f);
      state[f] = refine_face_state(q, row[1], w.table);
      if (state[f] < 0) input_error_value(command_element_solid, r, 1, 0, message_bad_connectivity_at_element, 1, row[0]);
      const RefineFace mine = hex_face(at, f);
      own[f] = refine_find_face(mine, w.table);
      const std::array<double, 3> n = face_normal(mine);
      std::copy(n.begin(), n.end(), normal[f]);
      int counter = 4;
      for (int32_t c : mine)
        if (refine_unit_angle(w.direction[static_cast<size_t>(c - 1)].data(), normal[f]) > 0.5 * h.angle) --counter;
      curved[f] = state[f] == 1 && counter > 0 ? 1 : 0;
    }
    const std::array<int32_t, 3> d = hex_divisions(w, r, at, state);
    const int32_t pairs[3][2] = {{std::min(d[1], d[2]), std::max(d[1], d[2])},
                                 {std::min(d[0], d[2]), std::max(d[0], d[2])},
                                 {std::min(d[0], d[1]), std::max(d[0], d[1])}};
    for (int f = 0; f < 6; ++f)
      if (own[f] > 0) w.face_levels[static_cast<size_t>(own[f] - 1)] = {pairs[f / 2][0], pairs[f / 2][1]};
    // Grid position (i, j, k), 0-based, of (d1 + 1) x (d2 + 1) x (d3 + 1).
    const int32_t n1 = d[0] + 1, n2 = d[1] + 1, n3 = d[2] + 1;
    const auto cell = [&](int32_t i, int32_t j, int32_t k) { return static_cast<size_t>((i * n2 + j) * n3 + k); };
    ids.assign(static_cast<size_t>(n1 * n2 * n3), 0);
    moved.assign(ids.size(), {0.0, 0.0, 0.0});
    for (int u = 0; u < 8; ++u)
      ids[cell(corner_sign[u][0] > 0 ? d[0] : 0, corner_sign[u][1] > 0 ? d[1] : 0, corner_sign[u][2] > 0 ? d[2] : 0)] =
          row[2 + u];
    // Main face of each corner: the one most along its direction.
    int main_face[8];
    for (int u = 0; u < 8; ++u) {
      main_face[u] = -1;
      double best = 0.0;
      for (int f : corner_faces[u]) {
        const double a = std::fabs(dot3(normal[f], dir[u]));
        if (a > best) {
          best = a;
          main_face[u] = f;
        }
      }
    }
    int32_t fixed[3] = {1, 1, 1};
    for (int u = 0; u < 8; ++u) {
      const double v = entry_real(command_node, at[static_cast<size_t>(u)], 4);
      const int32_t code = static_cast<int32_t>(std::lround(v));
      for (int c = 0; c < 3; ++c) fixed[c] = std::min(fixed[c], code >= 0 && code <= 7 ? code_flags[code][c] : 0);
    }
    const int32_t node_code = code_of_flags[fixed[0] + 2 * fixed[1] + 4 * fixed[2]];
    bool any_boundary = false;
    for (int f = 0; f < 6; ++f) any_boundary = any_boundary || state[f] == 1;
    const size_t first_record = w.nodes.size();
    const auto on_faces = [&](int32_t i, int32_t j, int32_t k, int out[3]) {
      int n = 0;
      const int32_t g[3] = {i, j, k};
      for (int a = 0; a < 3; ++a) {
        if (g[a] == 0) out[n++] = 2 * a;
        if (g[a] == d[static_cast<size_t>(a)]) out[n++] = 2 * a + 1;
      }
      return n;
    };
    for (int32_t i = 0; i < n1; ++i)
      for (int32_t j = 0; j < n2; ++j)
        for (int32_t k = 0; k < n3; ++k) {
          int ends[3];
          const int n_ends = on_faces(i, j, k, ends);
          if (n_ends == 3) continue;
          const double xi = 2.0 * i / d[0] - 1.0, eta = 2.0 * j / d[1] - 1.0, zeta = 2.0 * k / d[2] - 1.0;
          NewNode node;
          double weight[8];
          for (int u = 0; u < 8; ++u) {
            weight[u] = (1 + corner_sign[u][0] * xi) * (1 + corner_sign[u][1] * eta) * (1 + corner_sign[u][2] * zeta) / 8.0;
            for (int c = 0; c < 3; ++c) node.x[c] += weight[u] * x[u][c];
          }
          double move[3] = {0, 0, 0}, mean[3] = {0, 0, 0};
          int near = 0;
          for (int u = 0; u < 8; ++u) {
            if (weight[u] <= 0.001) continue;
            ++near;
            for (int c = 0; c < 3; ++c) mean[c] += w.direction[static_cast<size_t>(at[static_cast<size_t>(u)] - 1)][static_cast<size_t>(c)];
          }
          for (double& c : mean) c /= std::max(near, 1);
          double mean_length = 0.0;
          normalize3(mean, mean_length);
          if (mean_length > 0.55) {
            bool cancelled = false;
            for (int u = 0; u < 8; ++u) {
              if (main_face[u] < 0 || weight[u] == 0.0) continue;
              double v[3];
              for (int c = 0; c < 3; ++c) v[c] = node.x[c] - x[u][c];
              const double* nu = normal[main_face[u]];
              const double along = dot3(v, nu);
              for (int c = 0; c < 3; ++c) v[c] -= along * nu[c];
              double lv = 0.0;
              normalize3(v, lv);
              const double s = dot3(dir[u], v);
              if (std::fabs(s) < 0.001) cancelled = true;
              if (std::fabs(s) < feature[u])
                for (int c = 0; c < 3; ++c) move[c] -= 0.5 * s * weight[u] * lv * dir[u][c];
            }
            if (cancelled || !any_boundary) std::fill(move, move + 3, 0.0);
            if (n_ends == 1) curved[ends[0]] = 1;
          }
          for (int c = 0; c < 3; ++c) {
            node.x[c] += move[c];
            moved[cell(i, j, k)][static_cast<size_t>(c)] = move[c];
            w.box[2 * c] = std::min(w.box[2 * c], node.x[c]);
            w.box[2 * c + 1] = std::max(w.box[2 * c + 1], node.x[c]);
          }
          node.code = node_code;
          for (int u = 0; u < 8; ++u) {
            node.parents[u] = row[2 + u];
            node.weights[u] = weight[u];
          }
          for (int e = 0; e < n_ends; ++e) node.faces[e] = own[ends[e]];
          w.nodes.push_back(node);
          ids[cell(i, j, k)] = max_node_uid + static_cast<int32_t>(w.nodes.size());
        }
    if (h.angle != 0.0) {
      size_t record = first_record;
      for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
          for (int32_t k = 0; k < n3; ++k) {
            int ends[3];
            if (on_faces(i, j, k, ends) == 3) continue;
            NewNode& node = w.nodes[record++];
            const double xi = 2.0 * i / d[0] - 1.0, eta = 2.0 * j / d[1] - 1.0, zeta = 2.0 * k / d[2] - 1.0;
            const double factor[6] = {(1 - xi) / 2, (1 + xi) / 2, (1 - eta) / 2, (1 + eta) / 2, (1 - zeta) / 2, (1 + zeta) / 2};
            const size_t on[6] = {cell(0, j, k), cell(d[0], j, k), cell(i, 0, k), cell(i, d[1], k), cell(i, j, 0), cell(i, j, d[2])};
            const int32_t g[3] = {i, j, k};
            for (int f = 0; f < 6; ++f) {
              const int a = f / 2;
              const bool lies_on = g[a] == (f % 2 == 0 ? 0 : d[static_cast<size_t>(a)]);
              if (curved[f] != 1 || state[f] != 1 || lies_on) continue;
              const double along = dot3(moved[on[f]].data(), normal[f]);
              for (int c = 0; c < 3; ++c) node.x[c] += factor[f] * along * normal[f][c];
            }
          }
    }
    bool first = true;
    for (int32_t i = 0; i < d[0]; ++i)
      for (int32_t j = 0; j < d[1]; ++j)
        for (int32_t k = 0; k < d[2]; ++k) {
          std::array<int32_t, 10> out{};
          // The first child takes the parent's row (marked by its negated
          // position); the others are appended.
          out[0] = first ? -r : max_element_uid + static_cast<int32_t>(w.rows.size()) + 1;
          out[1] = row[1];
          const size_t corners[8] = {cell(i, j, k),         cell(i + 1, j, k),         cell(i + 1, j + 1, k),
                                     cell(i, j + 1, k),     cell(i, j, k + 1),         cell(i + 1, j, k + 1),
                                     cell(i + 1, j + 1, k + 1), cell(i, j + 1, k + 1)};
          for (int u = 0; u < 8; ++u) out[static_cast<size_t>(2 + u)] = ids[corners[u]];
          w.rows.push_back(out);
          first = false;
        }
  }
}

// Each prism of level 2 or more: its triangle cut into three quadrilaterals
// (corner, edge middles, centre), in C layers along its columns; 3 C
// hexahedra on nodes of its own (shared copies are merged later).
void refine_prisms(Work& w, int32_t pass) {
  for (int32_t r = 1; r <= w.prisms.count; ++r) {
    int32_t level = w.prism_level[static_cast<size_t>(r - 1)];
    if (level < 2) continue;
    int32_t* row = w.prisms.row(r);
    const auto slots = prism_slots(w.prisms, r);
    const auto at = corner_indices(w.prisms, r, slots, w.map);
    int32_t own[5];
    for (int f = 0; f < 5; ++f) {
      RefineFace q{at[static_cast<size_t>(prism_faces[f][0] - 1)], at[static_cast<size_t>(prism_faces[f][1] - 1)],
                   at[static_cast<size_t>(prism_faces[f][2] - 1)], at[static_cast<size_t>(prism_faces[f][3] - 1)]};
      const RefineFace mine = q;
      if (refine_face_state(q, row[1], w.table) < 0)
        input_error_value(command_element_lprism, r, 1, 0, message_bad_connectivity_at_element, 1, row[0]);
      own[f] = refine_find_face(mine, w.table);
    }
    const PrismSettings& p = w.prism[static_cast<size_t>(r - 1)];
    int32_t layers = level;
    if (p.layers == 1) layers = 1;
    if (p.layers == 2) level = 1;
    const auto gap = [&](int a, int b) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double d = coordinate(at[static_cast<size_t>(b - 1)], c) - coordinate(at[static_cast<size_t>(a - 1)], c);
        s += d * d;
      }
      return std::sqrt(s);
    };
    if (p.min_length > 0.0 && std::min({gap(1, 4), gap(5, 6), gap(2, 3)}) < p.min_length) layers = 1;
    for (int f = 0; f < 5; ++f) {
      if (own[f] == 0) continue;
      w.face_levels[static_cast<size_t>(own[f] - 1)] =
          f < 3 ? std::array<int32_t, 2>{std::min(level, layers), std::max(level, layers)} : std::array<int32_t, 2>{level, level};
    }
    for (int k = 0; k < 6; ++k)
      for (int c = 0; c < 3; ++c) {
        w.box[2 * c] = std::min(w.box[2 * c], coordinate(at[static_cast<size_t>(k)], c));
        w.box[2 * c + 1] = std::max(w.box[2 * c + 1], coordinate(at[static_cast<size_t>(k)], c));
      }
    const auto id_of = [&](int corner) { return row[1 + slots[static_cast<size_t>(corner - 1)]]; };
    // A new node on the given corners (1-based prism corners) and weights.
    const auto add = [&](std::initializer_list<std::pair<int, double>> parts, int32_t fa, int32_t fb) {
      NewNode node;
      int n = 0;
      for (const auto& [corner, weight] : parts) {
        node.parents[n] = id_of(corner);
        node.weights[n] = weight;
        for (int c = 0; c < 3; ++c) node.x[c] += weight * coordinate(at[static_cast<size_t>(corner - 1)], c);
        ++n;
      }
      node.faces[0] = fa;
      node.faces[1] = fb;
      w.nodes.push_back(node);
      return max_node_uid + static_cast<int32_t>(w.nodes.size());
    };
    // Per layer: Q1, Q2, Q3, m12, m23, m31, c (node IDs).
    std::array<int32_t, 7> below{}, layer{};
    for (int32_t k = 1; k <= layers + 1; ++k) {
      const double t = static_cast<double>(static_cast<float>(k - 1) / static_cast<float>(layers));
      const int32_t end = k == 1 ? own[3] : k == layers + 1 ? own[4] : 0;
      if (k == 1) {
        layer[0] = id_of(1), layer[1] = id_of(5), layer[2] = id_of(2);
      } else if (k == layers + 1) {
        layer[0] = id_of(4), layer[1] = id_of(6), layer[2] = id_of(3);
      } else {
        layer[0] = add({{4, t}, {1, 1 - t}}, own[2], own[0]);
        layer[1] = add({{6, t}, {5, 1 - t}}, own[1], own[2]);
        layer[2] = add({{3, t}, {2, 1 - t}}, own[0], own[1]);
      }
      layer[3] = add({{4, t / 2}, {6, t / 2}, {1, (1 - t) / 2}, {5, (1 - t) / 2}}, own[2], end);
      layer[4] = add({{6, t / 2}, {3, t / 2}, {5, (1 - t) / 2}, {2, (1 - t) / 2}}, own[1], end);
      layer[5] = add({{3, t / 2}, {4, t / 2}, {2, (1 - t) / 2}, {1, (1 - t) / 2}}, own[0], end);
      layer[6] = add({{4, t / 3}, {6, t / 3}, {3, t / 3}, {1, (1 - t) / 3}, {5, (1 - t) / 3}, {2, (1 - t) / 3}}, end, 0);
      if (k > 1) {
        // Local numbers 0..6 of the layer below and 7..13 of this one.
        static constexpr int32_t children[3][8] = {
            {0, 3, 6, 5, 7, 10, 13, 12}, {3, 1, 4, 6, 10, 8, 11, 13}, {6, 4, 2, 5, 13, 11, 9, 12}};
        for (const auto& child : children) {
          std::array<int32_t, 10> out{};
          out[0] = max_element_uid + static_cast<int32_t>(w.rows.size()) + 1;
          out[1] = row[1];
          for (int u = 0; u < 8; ++u)
            out[static_cast<size_t>(2 + u)] = child[u] < 7 ? below[static_cast<size_t>(child[u])] : layer[static_cast<size_t>(child[u] - 7)];
          w.rows.push_back(out);
        }
      }
      below = layer;
    }
    if (pass == 2) row[0] = 0;
  }
}

int32_t survivor(const Work& w, int32_t k) {
  while (w.nodes[static_cast<size_t>(k - 1)].link < 0) k = -w.nodes[static_cast<size_t>(k - 1)].link;
  return k;
}

int32_t nearest(double v) { return static_cast<int32_t>(std::lround(v)); }

// Same parents with the same weights (from t's side), on faces that share
// a corner.
bool same_node(const Work& w, const NewNode& t, const NewNode& j) {
  for (int a = 0; a < 8; ++a) {
    if (t.weights[a] == 0.0) continue;
    bool partner = false;
    for (int b = 0; b < 8 && !partner; ++b)
      partner = j.parents[b] == t.parents[a] && std::fabs(j.weights[b] - t.weights[a]) < 1e-5;
    if (!partner) return false;
  }
  for (int32_t fa : t.faces) {
    if (fa == 0) continue;
    for (int32_t fb : j.faces) {
      if (fb == 0) continue;
      const RefineFace& p = w.table.faces[static_cast<size_t>(fa - 1)];
      const RefineFace& q = w.table.faces[static_cast<size_t>(fb - 1)];
      for (int32_t x : p)
        for (int32_t y : q)
          if (x != 0 && std::abs(x) == std::abs(y)) return true;
    }
  }
  return false;
}

// Copies of one node made by neighbouring elements link to the first copy;
// the survivors are numbered above M in record order.
void merge_new_nodes(Work& w, int32_t m) {
  const auto count = static_cast<int32_t>(w.nodes.size());
  if (count == 0) return;
  double low[3], extent[3];
  const double ext = std::max({w.box[1] - w.box[0], w.box[3] - w.box[2], w.box[5] - w.box[4]});
  const double pad = ext * 9.999999747378752e-05;
  for (int c = 0; c < 3; ++c) {
    low[c] = w.box[2 * c] - pad;
    extent[c] = w.box[2 * c + 1] + pad - low[c];
  }
  const double s = std::cbrt(extent[0] * extent[1] * extent[2] / static_cast<double>(static_cast<float>(count)));
  int32_t cells[3] = {1, 1, 1};
  double width[3] = {1, 1, 1};
  // A box without volume is one cell: no distance is used, so any grid
  // whose neighbourhoods hold all copies gives the same result.
  if (s > 0.0) {
    for (int c = 0; c < 3; ++c) {
      cells[c] = nearest(extent[c] / s) + 1;
      width[c] = extent[c] / static_cast<double>(static_cast<float>(cells[c]));
    }
  }
  const auto cell_index = [&](const NewNode& node, int c) {
    return s > 0.0 ? std::clamp(nearest((node.x[c] - low[c]) / width[c]), 1, cells[c]) : 1;
  };
  const auto number = [&cells](int32_t ix, int32_t iy, int32_t iz) {
    return ix + cells[0] * (iy - 1) + cells[0] * cells[1] * (iz - 1);
  };
  const int64_t total = int64_t{cells[0]} * cells[1] * cells[2];
  std::vector<int32_t> first(static_cast<size_t>(total) + 2, 0), list(static_cast<size_t>(count));
  std::vector<int32_t> home(static_cast<size_t>(count));
  for (int32_t k = 1; k <= count; ++k) {
    const NewNode& node = w.nodes[static_cast<size_t>(k - 1)];
    home[static_cast<size_t>(k - 1)] = number(cell_index(node, 0), cell_index(node, 1), cell_index(node, 2));
    ++first[static_cast<size_t>(home[static_cast<size_t>(k - 1)])];
  }
  for (size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
  // first[c] is now one past cell c's end; filling downwards lists each
  // cell's records in descending order, and leaves first[c - 1] as its start.
  std::vector<int32_t> cursor = first;
  for (int32_t k = 1; k <= count; ++k) list[static_cast<size_t>(--cursor[static_cast<size_t>(home[static_cast<size_t>(k - 1)])])] = k;
  for (int32_t i = 1; i <= count; ++i) {
    const NewNode& node = w.nodes[static_cast<size_t>(i - 1)];
    const int32_t c[3] = {cell_index(node, 0), cell_index(node, 1), cell_index(node, 2)};
    for (int32_t ix = std::max(c[0] - 1, 1); ix <= std::min(c[0] + 1, cells[0]); ++ix) {
      for (int32_t iy = std::max(c[1] - 1, 1); iy <= std::min(c[1] + 1, cells[1]); ++iy) {
        for (int32_t iz = std::max(c[2] - 1, 1); iz <= std::min(c[2] + 1, cells[2]); ++iz) {
          const int32_t link = w.nodes[static_cast<size_t>(i - 1)].link;
          const int32_t t = link < 0 ? -link : i;
          const auto cell = static_cast<size_t>(number(ix, iy, iz));
          for (int32_t p = cursor[cell]; p < first[cell]; ++p) {
            const int32_t j = list[static_cast<size_t>(p)];
            if (j == t) continue;
            if (j < t && same_node(w, w.nodes[static_cast<size_t>(t - 1)], w.nodes[static_cast<size_t>(j - 1)])) {
              w.nodes[static_cast<size_t>(i - 1)].link = -j;
              break;
            }
          }
        }
      }
    }
  }
  int32_t next = m;
  for (NewNode& node : w.nodes) node.id = node.link < 0 ? 0 : ++next;
}

// Where a refined element meets a coarser one: the coarser face is a master
// face (its corners master nodes); new nodes on the finer side are slaves,
// on the coarser side masters.
void interface_lists(Work& w, RefineCounts& counts, RefineInterface& out, int32_t pass) {
  std::vector<std::array<char, 2>> flags(static_cast<size_t>(w.table.count()), {0, 0});
  const auto user_id = [&w](int32_t index) { return w.map.ids()[static_cast<size_t>(std::abs(index) - 1)]; };
  for (int32_t m = 1; m <= w.table.count(); ++m) {
    const auto [a, b] = w.face_levels[static_cast<size_t>(m - 1)];
    const int32_t t = refine_twin_face(m, w.table);
    if (t == 0) continue;
    const auto [ta, tb] = w.face_levels[static_cast<size_t>(t - 1)];
    if (!(ta < a || tb < b)) continue;
    flags[static_cast<size_t>(m - 1)][1] = 1;
    flags[static_cast<size_t>(t - 1)][0] = 1;
    ++counts.master_faces;
    counts.master_nodes += 4;
    if (pass == 2) {
      const RefineFace& f = w.table.faces[static_cast<size_t>(t - 1)];
      // A triangle's fourth place holds 0, as face look-ups take it.
      for (size_t k = 0; k < 4; ++k) out.master_faces.push_back(k == 3 && f[3] == f[2] ? 0 : user_id(f[k]));
      for (int32_t corner : f) out.master_nodes.push_back(user_id(corner));
    }
  }
  for (int32_t k = 1; k <= static_cast<int32_t>(w.nodes.size()); ++k) {
    const NewNode& node = w.nodes[static_cast<size_t>(k - 1)];
    bool coarser = false, finer = false;
    for (int32_t f : node.faces) {
      if (f == 0) continue;
      coarser = coarser || flags[static_cast<size_t>(f - 1)][0];
      finer = finer || flags[static_cast<size_t>(f - 1)][1];
    }
    const int32_t id = w.nodes[static_cast<size_t>(survivor(w, k) - 1)].id;
    if (coarser) {
      ++counts.master_nodes;
      if (pass == 2) out.master_nodes.push_back(id);
    }
    if (finer) {
      ++counts.slave_nodes;
      if (pass == 2) out.slave_nodes.push_back(id);
    }
  }
}

// Pass 2: the new hexahedron rows and node entries are appended, the split
// tetrahedron rows removed.
void write_records(const Work& w, int32_t m) {
  // A deck without hexahedra or nodes of its own has no record width yet.
  entry_width[command_node][db_kind_i] = 1;
  entry_width[command_node][db_kind_r] = 5;
  entry_width[command_element_solid][db_kind_i] = 10;
  const DbSlot solids = db_slot("ip_ikey", command_element_solid, "i");
  const Rows hexes = rows_of(command_element_solid);
  int32_t next_id = max_element_uid;
  for (std::array<int32_t, 10> row : w.rows) {
    for (size_t k = 2; k < 10; ++k)
      if (row[k] > m) row[k] = w.nodes[static_cast<size_t>(survivor(w, row[k] - m) - 1)].id;
    if (row[0] < 0) {
      // A hexahedron's first child: its row keeps the element ID.
      int32_t* parent = hexes.row(-row[0]);
      std::copy(row.begin() + 1, row.end(), parent + 1);
      continue;
    }
    row[0] = ++next_id;
    db_append(solids, row.data(), 10);
  }
  const DbSlot ints = db_slot("ip_ikey", command_node, "i");
  const DbSlot reals = db_slot("ip_rkey", command_node, "r");
  for (const NewNode& node : w.nodes) {
    if (node.id == 0) continue;
    const double values[5] = {node.x[0], node.x[1], node.x[2], static_cast<double>(node.code), 0.0};
    db_append(ints, &node.id, 1);
    db_append(reals, values, 5);
  }
  // Split prism rows, then tetrahedron rows, leave their records.
  for (const Rows& rows : {w.prisms, w.tets}) {
    int32_t kept = 0;
    for (int32_t r = 1; r <= rows.count; ++r) {
      if (rows.row(r)[0] == 0) continue;
      ++kept;
      if (kept != r) std::copy(rows.row(r), rows.row(r) + rows.width, rows.row(kept));
    }
    command_count[rows.code] = kept;
    if (kept != rows.count) db_drop_stored(db_slot("ip_ikey", rows.code, "i"), (rows.count - kept) * rows.width);
  }
}

}  // namespace

double refine_unit_angle(const double a[3], const double b[3]) { return std::acos(std::clamp(dot3(a, b), -1.0, 1.0)); }

RefineNodeDirections refine_node_directions(double angle) {
  Work w;
  w.tet_level.assign(static_cast<size_t>(w.tets.count), 0);
  w.prism_level.assign(static_cast<size_t>(w.prisms.count), 0);
  w.hex_level.assign(static_cast<size_t>(w.hexes.count), 2);
  w.hex.assign(static_cast<size_t>(w.hexes.count), HexSettings{});
  w.node_angle.assign(w.map.ids().size(), angle);
  build_face_table(w);
  node_directions(w);
  hex_direction_flags(w);
  RefineNodeDirections out{w.feature_angle, w.direction, {}};
  for (const HexSettings& h : w.hex) out.thin.push_back({h.thin[0], h.thin[1], h.thin[2]});
  return out;
}

RefineCounts refine_mesh(int32_t pass, RefineInterface& interface) {
  Work w;
  // M and E: the largest IDs before refinement; new nodes and elements are
  // numbered above them in both passes.
  int32_t m = 0;
  for (int32_t id : w.map.ids()) m = std::max(m, id);
  max_node_uid = m;
  const int32_t e = max_element_uid;
  w.tet_level.assign(static_cast<size_t>(w.tets.count), 0);
  w.prism_level.assign(static_cast<size_t>(w.prisms.count), 0);
  w.hex_level.assign(static_cast<size_t>(w.hexes.count), 0);
  w.hex.assign(static_cast<size_t>(w.hexes.count), HexSettings{});
  w.prism.assign(static_cast<size_t>(w.prisms.count), PrismSettings{});
  w.node_angle.assign(w.map.ids().size(), 100.0);
  RefineCounts bound;
  select_elements(w, bound, pass);
  build_face_table(w);
  node_directions(w);
  hex_direction_flags(w);
  w.nodes.reserve(static_cast<size_t>(bound.nodes));
  w.rows.reserve(static_cast<size_t>(bound.elements));
  refine_tetrahedra(w, pass);
  refine_prisms(w, pass);
  refine_hexahedra(w);
  max_node_uid = m;
  merge_new_nodes(w, m);
  RefineCounts counts;
  for (const NewNode& node : w.nodes) counts.nodes += node.id != 0 ? 1 : 0;
  for (const auto& row : w.rows) counts.elements += row[0] > 0 ? 1 : 0;
  interface = RefineInterface{};
  interface_lists(w, counts, interface, pass);
  if (pass == 2) {
    write_records(w, m);
    command_count[command_node] += static_cast<int32_t>(counts.nodes);
    command_count[command_element_solid] += static_cast<int32_t>(counts.elements);
    max_node_uid = m + static_cast<int32_t>(counts.nodes);
    max_element_uid = e + static_cast<int32_t>(counts.elements);
  } else {
    max_node_uid = m;
    max_element_uid = e;
  }
  return counts;
}
