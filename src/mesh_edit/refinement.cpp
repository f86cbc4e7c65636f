#include "mesh_edit/refinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "database/command_codes.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "mesh_edit/refine_faces.h"
#include "model/geometry/geometry_objects.h"
#include "model/geometry/point_in_geometry.h"
#include "model/set_phase_support.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "report/input_errors.h"
#include "state/setup_counts.h"

namespace {

constexpr int32_t code_refine = 90;
constexpr int32_t code_tets = 2;
constexpr int32_t code_hexes = 3;
constexpr int32_t code_prisms = 34;
constexpr int32_t message_invalid_part = 1;
constexpr int32_t message_invalid_part_set = 2;
constexpr int32_t message_invalid_geometry = 5;
constexpr int32_t message_invalid_entity_type = 11;
constexpr int32_t message_invalid_node_id = 16;
constexpr int32_t message_bad_connectivity = 223;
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
      if (id <= 0) input_error_value(command_node, i, 1, 1, message_invalid_node_id, 1, id);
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
    if (at[k] == 0) input_error_value(rows.code, r, 1, 2 + slots[k], message_invalid_node_id, 1, id);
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
  int32_t link = 0;
  int32_t id = 0;
};

struct Work {
  NodeMap map;
  RefineFaceTable table;
  std::vector<int32_t> tet_level, prism_level, hex_level;
  std::vector<std::array<int32_t, 2>> face_levels;
  std::vector<NewNode> nodes;
  std::vector<std::array<int32_t, 10>> rows;  // new element rows
  double box[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
  Rows tets = rows_of(code_tets), prisms = rows_of(code_prisms), hexes = rows_of(code_hexes);
};

// The parts of entry e (all parts: every_part set), or a fatal input error.
std::vector<int32_t> selected_parts(int32_t e, bool& every_part) {
  const int32_t type = entry_int(code_refine, e, 1);
  const int32_t id = entry_int(code_refine, e, 2);
  every_part = false;
  std::vector<int32_t> parts;
  if (type == 100) {
    every_part = n_parts > 0;
  } else if (type == 7) {
    parts.assign(static_cast<size_t>(std::max(n_parts, 1)), 0);
    int32_t count = 0, set_id = id;
    part_set_parts(parts, count, set_id, 0);
    if (count < 1) input_error(code_refine, e, 1, 2, message_invalid_part_set, 1);
    parts.resize(static_cast<size_t>(std::max(count, 0)));
  } else if (type == 6) {
    if (part_u2i(id, 0) == 0) input_error(code_refine, e, 1, 2, message_invalid_part, 1);
    parts.assign(1, id);
  } else {
    input_error(code_refine, e, 1, 1, message_invalid_entity_type, 1);
  }
  return parts;
}

// Selection of every *REFINE entry in deck order: a tetrahedron takes level
// 2 from the first level-2 command that reaches it; prisms likewise; a
// hexahedron the highest level (the first of equal ones).
void select_elements(Work& w, RefineCounts& bound) {
  for (int32_t e = 1; e <= entries_of(code_refine); ++e) {
    set_error_context(code_refine, e, 1, -1);
    const int32_t level = std::min(entry_int(code_refine, e, 3), most_divisions);
    bool every_part = false;
    const std::vector<int32_t> parts = selected_parts(e, every_part);
    int32_t geometry = entry_int(code_refine, e, 4), type = 0;
    double params[16] = {};
    if (geometry != 0) {
      set_error_context(0, 0, 0, 0);
      geometry_find(geometry, type, params, 0);
      if (type == 0) input_error(code_refine, e, 1, 4, message_invalid_geometry, 1);
    }
    const auto taken = [&](const Rows& rows, int32_t r, const int32_t* slots, int corners) {
      if (!every_part && std::find(parts.begin(), parts.end(), rows.row(r)[1]) == parts.end()) return false;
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
        if (!taken(w.prisms, r, prism_slots(w.prisms, r).data(), 6)) continue;
        w.prism_level[static_cast<size_t>(r - 1)] = std::max(w.prism_level[static_cast<size_t>(r - 1)], 2);
      }
    }
    for (int32_t r = 1; r <= w.hexes.count; ++r) {
      if (!taken(w.hexes, r, hex_slots.data(), 8)) continue;
      w.hex_level[static_cast<size_t>(r - 1)] = std::max(w.hex_level[static_cast<size_t>(r - 1)], level);
    }
  }
  const auto refined = [](const std::vector<int32_t>& levels) {
    return std::any_of(levels.begin(), levels.end(), [](int32_t a) { return a >= 2; });
  };
  if (refined(w.prism_level)) stop_unavailable("*REFINE of prisms (mesh refinement)");
  if (refined(w.hex_level)) stop_unavailable("*REFINE of hexahedra (mesh refinement)");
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
  refine_check_connectivity(w.table, w.map.ids());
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
        input_error_value(code_tets, r, 1, 0, message_bad_connectivity, 1, row[0]);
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
  entry_width[code_hexes][db_kind_i] = 10;
  const DbSlot solids = db_slot("ip_ikey", code_hexes, "i");
  for (std::array<int32_t, 10> row : w.rows) {
    for (size_t k = 2; k < 10; ++k)
      if (row[k] > m) row[k] = w.nodes[static_cast<size_t>(survivor(w, row[k] - m) - 1)].id;
    db_append(solids, row.data(), 10);
  }
  const DbSlot ints = db_slot("ip_ikey", command_node, "i");
  const DbSlot reals = db_slot("ip_rkey", command_node, "r");
  for (const NewNode& node : w.nodes) {
    if (node.id == 0) continue;
    const double values[5] = {node.x[0], node.x[1], node.x[2], 0.0, 0.0};
    db_append(ints, &node.id, 1);
    db_append(reals, values, 5);
  }
  int32_t kept = 0;
  for (int32_t r = 1; r <= w.tets.count; ++r) {
    if (w.tets.row(r)[0] == 0) continue;
    ++kept;
    if (kept != r) std::copy(w.tets.row(r), w.tets.row(r) + w.tets.width, w.tets.row(kept));
  }
  command_count[code_tets] = kept;
  db_drop_stored(db_slot("ip_ikey", code_tets, "i"), (w.tets.count - kept) * w.tets.width);
}

}  // namespace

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
  RefineCounts bound;
  select_elements(w, bound);
  build_face_table(w);
  w.nodes.reserve(static_cast<size_t>(bound.nodes));
  w.rows.reserve(static_cast<size_t>(bound.elements));
  refine_tetrahedra(w, pass);
  max_node_uid = m;
  merge_new_nodes(w, m);
  RefineCounts counts;
  for (const NewNode& node : w.nodes) counts.nodes += node.id != 0 ? 1 : 0;
  counts.elements = static_cast<int64_t>(w.rows.size());
  interface = RefineInterface{};
  interface_lists(w, counts, interface, pass);
  if (pass == 2) {
    write_records(w, m);
    command_count[command_node] += static_cast<int32_t>(counts.nodes);
    command_count[code_hexes] += static_cast<int32_t>(counts.elements);
    max_node_uid = m + static_cast<int32_t>(counts.nodes);
    max_element_uid = e + static_cast<int32_t>(counts.elements);
  } else {
    max_node_uid = m;
    max_element_uid = e;
  }
  return counts;
}
