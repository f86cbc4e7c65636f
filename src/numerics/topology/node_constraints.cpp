/*
 * Builds two lists per node, sets the order in which constrained nodes depend on each other, and
 * flags certain interior nodes of cubic hexahedra and their faces. One list interpolates a node
 * from the nodes around it, the other ties it to masters. The sizing step turns list lengths into
 * start positions; the resolve step relies on these to write the lists, then raises node levels
 * until they agree and sorts the nodes by level. The flag step reads those level lists, so it
 * comes last. Node numbers and list starts are 1-based throughout.
 */
#include "numerics/topology/node_constraints.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "database/array_bytes.h"
#include "database/command_codes.h"
#include "database/face_queries.h"
#include "database/message_codes.h"
#include "database/segment_room.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "database/split_services.h"
#include "report/input_errors.h"
#include "maths/face_shape.h"
#include "state/mesh_counts.h"
#include "maths/solid_shape.h"
#include "database/element_topology.h"

namespace {

// Bounds the levels while they are being ordered and sizes the renumbering table;
// max_ordered_levels is the stricter limit on the finished result.
constexpr int32_t max_levels = 10000;
constexpr int32_t max_ordered_levels = 300;
// The thirds of the node positions inside a cubic face or element, as the
// weights of those nodes are tabulated.
constexpr double third = 0.33333;

// ---- segment room ---------------------------------------------------------

// Grows the segment to hold at least count entries.
void ensure_room(std::string_view name, DbKind kind, int64_t count) {
  // The letter is picked by the value of kind, so this order has to match the DbKind values.
  static constexpr const char* letters[4] = {"i", "r", "s", "c"};
  const int64_t room = db_segment_room(name, kind);
  if (room < count) db_resize_by(name, 1, count - room, letters[kind]);
}

// ---- records --------------------------------------------------------------

inline int32_t edge_field(int32_t edge, int32_t k) { return ia[edge_record(edge) + k - 1]; }
// Fields count from 1. For a face, 1 to 4 are the corners, 5 the highest owner type and 6 the
// lowest; for an edge, 1 and 2 are the ends, 3 and 4 the inner nodes, 5 and 6 the highest and
// lowest degree.
inline int32_t face_field(int32_t face, int32_t k) { return ia[face_record(face) + k - 1]; }
inline int32_t face_extra_count(int32_t face) { return ia[ip_face_4 + face] - ia[ip_face_4 + face - 1]; }
// Extra node k (1-based) of a face.
inline int32_t face_extra(int32_t face, int32_t k) { return ia[ip_face_5 + ia[ip_face_4 + face - 1] + k - 2]; }

// Constraint count (before the prefix sums) and level of node k.
inline int32_t& constraint_count(int32_t k) { return ia[ip_jcon1 + 2 * int64_t{k} - 2]; }
// ip_jcon1 interleaves two integers per node: node 3 has its count, later its start, at offset 4
// and its level at offset 5.
inline int32_t& level(int32_t k) { return ia[ip_jcon1 + 2 * int64_t{k} - 1]; }
// After the prefix sums: first entry of node k's constraint list and length.
inline int32_t constraint_start(int32_t k) { return ia[ip_jcon1 + 2 * int64_t{k} - 2]; }
// The length is the next node's start less this one's, so the last node depends on the closing
// entry that the sizing writes after it.
inline int32_t constraint_length(int32_t k) {
  return ia[ip_jcon1 + 2 * int64_t{k}] - ia[ip_jcon1 + 2 * int64_t{k} - 2];
}
inline int32_t list_start(int32_t k) { return ia[ip_icon1 + k - 1]; }
inline int32_t list_length(int32_t k) { return ia[ip_icon1 + k] - ia[ip_icon1 + k - 1]; }

// The edge's (lowest, highest) owner degree, widened over a crack.
void edge_degree_range(int32_t edge, int32_t& lowest, int32_t& highest) {
  highest = edge_field(edge, 5);
  lowest = edge_field(edge, 6);
  // An edge of degree 1 has no inner node to constrain, so it needs no widening.
  if (n_split_groups > 0 && highest != 1) {
    split_shared_face_range(edge_field(edge, 1), edge_field(edge, 2), lowest, highest);
    split_shared_face_range(edge_field(edge, 2), edge_field(edge, 1), lowest, highest);
  }
}

// The face's lowest owner type, lowered to its crack partner's highest type.
int32_t face_lowest_type(int32_t face) {
  int32_t lowest = face_field(face, 6);
  const int32_t highest = face_field(face, 5);
  // Types up to 3 have no transition places, so only higher ones ask for the partner. A type 4
  // face whose partner's highest type is 2 gets lowest 2 and counts as a transition.
  if (n_split_groups > 0 && highest > 3) {
    const int32_t partner = split_face_neighbor(face);
    if (partner != 0) lowest = std::min(lowest, face_field(partner, 5));
  }
  return lowest;
}

// The transition node places of a face of a type: the extra node numbers
// (1-based) that a transition constrains to the corners.
int32_t face_transition_places(int32_t type, int32_t places[4]) {
  // The edge nodes come first among a face's extra nodes, so the interior ones follow them: place
  // 5 after four edge nodes, 7 after six, and 9 to 12 after eight.
  switch (type) {
    case 4: places[0] = 5; return 1;
    case 5: places[0] = 7; return 1;
    case 6:
      for (int32_t i = 0; i < 4; ++i) places[i] = 9 + i;
      return 4;
    default: return 0;
  }
}

// ---- sizing ---------------------------------------------------------------

struct LengthRange {
  // An inclusive range of 1-based local node places that share one list length.
  int32_t first, last, length;
};

// Interpolation list lengths of the higher-order nodes of each family: the
// node count of the smallest edge, face or element holding the node inside.
void family_list_lengths(int32_t family, std::vector<LengthRange>& ranges) {
  // These lengths must equal the counts that the list writers pass, since write_list drops a list
  // of any other length. Places 37 and 38 of family_pric, for example, get 10, the length of the
  // centroid list in face_lists.
  switch (family) {
    case family_tetq: ranges = {{5, 10, 3}}; break;
    case family_hexq: ranges = {{9, 20, 3}, {21, 26, 9}, {27, 27, 27}}; break;
    case family_priq: ranges = {{7, 15, 3}, {16, 18, 9}}; break;
    case family_tetc: ranges = {{5, 16, 4}, {17, 20, 10}}; break;
    case family_hexc: ranges = {{9, 32, 4}, {33, 56, 16}, {57, 64, 64}}; break;
    case family_pric: ranges = {{7, 24, 4}, {25, 36, 16}, {37, 38, 10}, {39, 40, 40}}; break;
    default: ranges.clear();
  }
}

// Replaces any count and level the node had. The nonzero level also keeps LevelOrdering from
// taking the node as free at its start.
void mark_transition(int32_t node, int32_t count, int32_t node_level, int32_t* flags) {
  if (node <= 0) return;
  constraint_count(node) = count;
  level(node) = node_level;
  flags[node - 1] = 1;
}

// ---- list writers ---------------------------------------------------------

struct Entry {
  int32_t node;
  double weight;
};

// Writes node's interpolation list. A list whose length differs from the
// sizing is left alone rather than spilling into its neighbour's.
void write_list(int32_t node, const Entry* entries, int32_t count) {
  if (node <= 0 || list_length(node) != count) return;
  const int64_t start = list_start(node);
  for (int32_t i = 0; i < count; ++i) {
    ia[ip_icon2 + start + i - 1] = entries[i].node;
    ra[ip_rcon2 + start + i - 1] = entries[i].weight;
  }
}

void write_list(int32_t node, std::initializer_list<Entry> entries) {
  write_list(node, entries.begin(), static_cast<int32_t>(entries.size()));
}

// Writes node's transition constraint list: per master (w, w, w^2 divided by
// the sum of the squares of the list's weights). A node without room for
// exactly these masters keeps what the tie set-up put there.
void write_constraints(int32_t node, const int32_t* masters, const double* weights, int32_t count) {
  if (node <= 0 || constraint_length(node) != count) return;
  // Weights 2/3 and 1/3 have squares summing to 5/9, so their third entries become 0.8 and 0.2.
  // The third entries of a list add up to 1.
  double squares = 0.0;
  for (int32_t i = 0; i < count; ++i) squares += weights[i] * weights[i];
  const int64_t start = constraint_start(node);
  for (int32_t i = 0; i < count; ++i) {
    ia[ip_jcon2 + start + i - 1] = masters[i];
    double* entry = &ra[ip_scon2 + 3 * (start + i - 1)];
    entry[0] = weights[i];
    entry[1] = weights[i];
    entry[2] = weights[i] * weights[i] / squares;
  }
}

void edge_lists(int32_t edge) {
  const int32_t n1 = edge_field(edge, 1), n2 = edge_field(edge, 2);
  const int32_t i1 = edge_field(edge, 3), i2 = edge_field(edge, 4);
  const int32_t degree = edge_field(edge, 5);
  int32_t lowest, highest;
  edge_degree_range(edge, lowest, highest);
  write_list(n1, {{n1, 1.0}});
  write_list(n2, {{n2, 1.0}});
  const int32_t ends[2] = {n1, n2};
  // Only an edge whose owners differ in degree constrains its inner nodes. The length test accepts
  // just the two-master room that the sizing reserved, so a node tied to more masters keeps its
  // tie.
  if (lowest != highest) {
    if (degree == 2 && i1 > 0 && constraint_length(i1) == 2) {
      const double half[2] = {0.5, 0.5};
      write_constraints(i1, ends, half, 2);
    } else if (degree == 3 && i1 > 0 && constraint_length(i1) == 2) {
      // i1 lies nearer n1 and i2 nearer n2, hence the mirrored weights.
      const double near1[2] = {2.0 / 3.0, 1.0 / 3.0}, near2[2] = {1.0 / 3.0, 2.0 / 3.0};
      write_constraints(i1, ends, near1, 2);
      write_constraints(i2, ends, near2, 2);
    }
  }
  // Each inner node stands in its own list too. The weights add up to 1: 0.25 + 0.375 + 0.375 for
  // degree 2, and 0.2963 + 0.44444 + 0.11111 + 0.14815 for degree 3.
  if (degree == 2) {
    write_list(i1, {{i1, 0.25}, {n1, 0.375}, {n2, 0.375}});
  } else if (degree == 3) {
    write_list(i1, {{i1, 0.2963}, {n1, 0.44444}, {n2, 0.11111}, {i2, 0.14815}});
    write_list(i2, {{i2, 0.2963}, {n1, 0.11111}, {n2, 0.44444}, {i1, 0.14815}});
  }
}

// Bilinear corner weights of the four interior points of a bicubic face.
constexpr double bicubic_corner_weights[4][4] = {
    {4.0 / 9, 2.0 / 9, 1.0 / 9, 2.0 / 9}, {2.0 / 9, 4.0 / 9, 2.0 / 9, 1.0 / 9},
    {1.0 / 9, 2.0 / 9, 4.0 / 9, 2.0 / 9}, {2.0 / 9, 1.0 / 9, 2.0 / 9, 4.0 / 9}};
// Positions of the interior points of a bicubic face.
constexpr double bicubic_interior[4][2] = {{-third, -third}, {third, -third}, {third, third}, {-third, third}};

void face_lists(int32_t face) {
  const int32_t type = face_field(face, 5);
  const int32_t corners = face_field(face, 4) != 0 ? 4 : 3;
  const int32_t extras = face_extra_count(face);
  // With fewer extra nodes stored than the type calls for, face_extra would read into the next
  // face's entries.
  if (extras < face_type_extra_node_count(type)) return;
  int32_t corner[4];
  for (int32_t c = 0; c < 4; ++c) corner[c] = face_field(face, c + 1);
  // Same test as in the sizing, so the rooms of 4 or 3 masters reserved there match the counts
  // written here.
  if (face_lowest_type(face) != type) {
    if (type == 4) {
      const double quarter[4] = {0.25, 0.25, 0.25, 0.25};
      write_constraints(face_extra(face, 5), corner, quarter, 4);
    } else if (type == 5) {
      const double share[3] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
      write_constraints(face_extra(face, 7), corner, share, 3);
    } else if (type == 6) {
      for (int32_t i = 0; i < 4; ++i)
        write_constraints(face_extra(face, 9 + i), corner, bicubic_corner_weights[i], 4);
    }
  }
  Entry list[16];
  // The weights of both fixed lists add up to 1: 1/16 + 4 * 9/64 + 4 * 3/32 for type 4, and 2/9 +
  // 3 * 1/9 + 6 * 2/27 for type 5.
  if (type == 4) {
    const int32_t centre = face_extra(face, 5);
    list[0] = {centre, 1.0 / 16};
    for (int32_t c = 0; c < 4; ++c) list[1 + c] = {corner[c], 9.0 / 64};
    for (int32_t e = 0; e < 4; ++e) list[5 + e] = {face_extra(face, e + 1), 3.0 / 32};
    write_list(centre, list, 9);
  } else if (type == 5) {
    const int32_t centroid = face_extra(face, 7);
    list[0] = {centroid, 2.0 / 9};
    for (int32_t c = 0; c < 3; ++c) list[1 + c] = {corner[c], 1.0 / 9};
    for (int32_t e = 0; e < 6; ++e) list[4 + e] = {face_extra(face, e + 1), 2.0 / 27};
    write_list(centroid, list, 10);
  } else if (type == 6 && corners == 4) {
    for (int32_t i = 0; i < 4; ++i) {
      double weights[16];
      face_weights_quad(weights, bicubic_interior[i], 6);
      // The weights come with the four corners first and the twelve extra nodes after them: k = 4
      // is extra node 1 and k = 15 is extra node 12.
      for (int32_t k = 0; k < 16; ++k)
        list[k] = {k < 4 ? corner[k] : face_extra(face, k - 3), weights[k]};
      write_list(face_extra(face, 9 + i), list, 16);
    }
  }
}

void hexq_centre_list(int32_t element) {
  Entry list[27];
  const int32_t centre = element_node(element, 4, 27);
  list[0] = {centre, 1.0 / 64};
  // Corners, edge nodes and face nodes follow each other in the local numbering. With the centre
  // the weights add up to 1: 1/64 + 8 * 27/512 + 12 * 9/256 + 6 * 3/128.
  for (int32_t k = 1; k <= 26; ++k)
    list[k] = {element_node(element, 4, k), k <= 8 ? 27.0 / 512 : (k <= 20 ? 9.0 / 256 : 3.0 / 128)};
  write_list(centre, list, 27);
}

// Positions of the interior nodes 57-64 of a cubic hexahedron.
constexpr double hexc_interior[8][3] = {
    {-third, -third, -third}, {third, -third, -third}, {third, third, -third}, {-third, third, -third},
    {-third, -third, third},  {third, -third, third},  {third, third, third},  {-third, third, third}};

void hexc_interior_lists(int32_t element) {
  Entry list[64];
  // Evaluates all 64 element weights at each interior position in turn. The rows of hexc_interior
  // must therefore follow the order of local nodes 57 to 64.
  for (int32_t i = 0; i < 8; ++i) {
    const double local[4] = {hexc_interior[i][0], hexc_interior[i][1], hexc_interior[i][2], 0.0};
    double weights[64];
    element_weights(local, 6, weights);
    for (int32_t k = 0; k < 64; ++k) list[k] = {element_node(element, 6, k + 1), weights[k]};
    write_list(element_node(element, 6, 57 + i), list, 64);
  }
}

void pric_axis_lists(int32_t element) {
  Entry list[40];
  for (int32_t i = 0; i < 2; ++i) {
    // Both nodes sit at the middle of the triangle, where its three coordinates are 1/3 each, and
    // differ only in zeta: place 39 at -1/3 and place 40 at 1/3.
    const double zeta = i == 0 ? -1.0 / 3.0 : 1.0 / 3.0;
    for (int32_t k = 0; k < 40; ++k)
      list[k] = {element_node(element, 9, k + 1),
                 pric_weight_of_node(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, zeta, k + 1)};
    write_list(element_node(element, 9, 39 + i), list, 40);
  }
}

// ---- levels ---------------------------------------------------------------

// Node type codes (1 corner, 2 edge, 3 face, 4 interior); all 0 while mesh
// editing has not written them.
struct NodeTypes {
  // While every type reads 0, no node outranks another, so interpolation only asks a node to reach
  // its master's level, not to pass it.
  bool present;
  int32_t operator()(int32_t k) const { return present ? ia[ip_node_type + k - 1] : 0; }
};

// During the ordering ip_jcon_free holds one flag per node. build_level_lists finally overwrites
// it with the list of free nodes, after which this accessor no longer gives a flag.
inline int32_t& free_flag(int32_t k) { return ia[ip_jcon_free + k - 1]; }

// Raises levels pass by pass until each constrained node stands above the masters that carry
// weight. Nodes caught in rings or very long chains are released, that is, made free at level 1,
// so that the passes can come to an end.
class LevelOrdering {
 public:
  LevelOrdering(int32_t* merge_records, int32_t& released_count)
      : records_(merge_records), released_(released_count), type_{db_segment_room("ip_node_type", db_kind_i) >= n_nodes} {}

  void run() {
    for (int32_t k = 1; k <= n_nodes; ++k) {
      free_flag(k) = 0;
      // Level 0 means that neither a tie nor a transition claimed the node. Any other starting
      // level marks it as constrained.
      if (level(k) == 0) {
        free_flag(k) = 1;
        level(k) = 1;
      }
    }
    // A change resets the counter to 2, so the loop ends after three quiet passes in a row, or
    // after two if no pass ever changes a level.
    int32_t changes = 1;
    for (int32_t pass = 1;; ++pass) {
      --changes;
      if (level_pass(pass)) changes = 2;
      release_edge_nodes();
      release_face_nodes();
      compact_levels();
      if (changes < 0) break;
    }
  }

 private:
  // Releases k from its constraints.
  void release(int32_t k, bool remember) {
    level(k) = 1;
    free_flag(k) = 1;
    if (remember) {
      remembered_.clear();
      for (int32_t p = constraint_start(k); p < constraint_start(k) + constraint_length(k); ++p)
        remembered_.push_back(ia[ip_jcon2 + p - 1]);
    }
    ++released_;
    // Released nodes are marked in the second half of ip_scratch_1, because the first half later
    // collects the free nodes in build_level_lists.
    ia[ip_scratch_1 + n_nodes + k - 1] = 1;
    records_[merge_record_size * int64_t{k - 1} + tie_word::kind] = tie_kind_spring;
  }

  bool has_remembered_master(int32_t k) const {
    for (int32_t p = constraint_start(k); p < constraint_start(k) + constraint_length(k); ++p)
      if (std::find(remembered_.begin(), remembered_.end(), ia[ip_jcon2 + p - 1]) != remembered_.end())
        return true;
    return false;
  }

  // One visit of every node; true when a level changed or a node was
  // released.
  bool level_pass(int32_t pass) {
    bool changed = false;
    // Levels are updated in place, so a node already sees the new levels of lower-numbered nodes
    // within the same pass.
    for (int32_t k = 1; k <= n_nodes; ++k) {
      const int32_t first = list_start(k), after = first + list_length(k);
      if (free_flag(k) == 1) {
        for (int32_t p = first; p < after; ++p) {
          const int32_t m = ia[ip_icon2 + p - 1];
          // A free node only rises. At level 1 with a master at level 2 it goes to 3 if its type
          // is higher than the master's, otherwise to 2. Its own entry in the list changes
          // nothing.
          if (m <= 0 || level(k) > level(m)) continue;
          const int32_t before = level(k);
          if (type_(k) > type_(m)) level(k) = level(m) + 1;
          else if (level(k) < level(m)) level(k) = level(m);
          changed = changed || level(k) != before;
        }
        continue;
      }
      int32_t highest = 0;
      for (int32_t p = constraint_start(k); p < constraint_start(k) + constraint_length(k); ++p) {
        const int32_t m = ia[ip_jcon2 + p - 1];
        // A master of negligible weight does not hold the node above it.
        if (m > 0 && std::fabs(ra[ip_scon2 + 3 * int64_t{p - 1}]) > 1e-5) highest = std::max(highest, level(m));
      }
      for (int32_t p = first; p < after; ++p) {
        const int32_t m = ia[ip_icon2 + p - 1];
        // A master whose type is not lower counts one level less, so k need only draw level with
        // it. The node's own entry gives its level less 1 and so never raises it.
        if (m > 0) highest = std::max(highest, type_(k) > type_(m) ? level(m) : level(m) - 1);
      }
      const int32_t before = level(k);
      bool released = false;
      if (before <= highest) {
        level(k) = highest + 1;
        changed = true;
        // Nodes in a ring of constraints push each other up on every pass. From pass 100 on, a
        // node that still rises is released, which opens the ring.
        if (pass >= 100) {
          release(k, true);
          released = true;
        }
      }
      // compact_levels closes the gaps after each pass, so from the second pass on a level above
      // 200 means that more than 200 levels are in use. Between 101 and 200 a node goes only if it
      // shares a master with the node released last.
      if (!released && ((before > 100 && has_remembered_master(k)) || before > 200)) {
        release(k, true);
        changed = true;
      }
    }
    return changed;
  }

  bool list_holds(int32_t k, const int32_t* nodes, int32_t count) const {
    for (int32_t p = list_start(k); p < list_start(k) + list_length(k); ++p)
      for (int32_t i = 0; i < count; ++i)
        if (ia[ip_icon2 + p - 1] == nodes[i]) return true;
    return false;
  }

  // A constrained inner node whose interpolation list names none of the
  // ends, while an end is free, is released.
  void release_if_detached(int32_t k, const int32_t* ends, int32_t count) {
    // A missing inner node, such as the second one of a quadratic edge, is 0 and is skipped here.
    if (k <= 0 || free_flag(k) == 1 || list_holds(k, ends, count)) return;
    for (int32_t i = 0; i < count; ++i)
      if (ends[i] > 0 && free_flag(ends[i]) == 1) {
        // The remembered masters stay those of the last release made by the level pass.
        release(k, false);
        return;
      }
  }

  void release_edge_nodes() {
    for (int32_t e = 1; e <= n_edges; ++e) {
      const int32_t ends[2] = {edge_field(e, 1), edge_field(e, 2)};
      for (int32_t f = 3; f <= 4; ++f) release_if_detached(edge_field(e, f), ends, 2);
    }
  }

  void release_face_nodes() {
    for (int32_t face = 1; face <= n_faces; ++face) {
      const int32_t type = face_field(face, 5);
      int32_t places[4];
      const int32_t count = face_transition_places(type, places);
      if (count == 0 || face_extra_count(face) < face_type_extra_node_count(type)) continue;
      int32_t corner[4];
      for (int32_t c = 0; c < 4; ++c) corner[c] = face_field(face, c + 1);
      // A triangle repeats its third corner, since a corner of 0 would match the empty entries of
      // an interpolation list in list_holds.
      if (corner[3] == 0) corner[3] = corner[2];
      for (int32_t i = 0; i < count; ++i) release_if_detached(face_extra(face, places[i]), corner, 4);
    }
  }

  // Renumbers the levels in use 1, 2, 3 ... keeping their order.
  void compact_levels() {
    std::vector<int32_t> renumbered(max_levels + 1, 0);
    for (int32_t k = 1; k <= n_nodes; ++k) {
      // Checked before the level serves as an index into the table.
      if (level(k) > max_levels) input_error(command_merge, 0, 0, 0, message_cyclic_merging, 1);
      renumbered[level(k)] = 1;
    }
    int32_t next = 0;
    // Levels 1, 4 and 7 in use become 1, 2 and 3.
    for (int32_t l = 1; l <= max_levels; ++l)
      if (renumbered[l] != 0) renumbered[l] = ++next;
    for (int32_t k = 1; k <= n_nodes; ++k) level(k) = renumbered[level(k)];
  }

  int32_t* records_;
  int32_t& released_;
  NodeTypes type_;
  // Masters of the node released last by the level pass.
  std::vector<int32_t> remembered_;
};

// The constrained and the free nodes of each level, in node order.
void build_level_lists(const int32_t* merge_records) {
  const int32_t levels = constraint_level_count;
  ensure_room("ip_jcon_ptr_node", db_kind_i, int64_t{levels} + 1);
  ensure_room("ip_jcon_ptr_free", db_kind_i, int64_t{levels} + 1);
  int32_t constrained = 0, free = 0;
  for (int32_t l = 1; l <= levels; ++l) {
    // Level l owns the entries from pointer l - 1 up to the one before pointer l. With 5 and 2
    // constrained nodes on two levels the pointers are 1, 6 and 8, the last being the closing
    // entry.
    ia[ip_jcon_ptr_node + l - 1] = constrained + 1;
    ia[ip_jcon_ptr_free + l - 1] = free + 1;
    for (int32_t k = 1; k <= n_nodes; ++k) {
      if (level(k) != l) continue;
      // The free nodes wait in scratch because ip_jcon_free still holds the flags that this loop
      // and the next one read.
      if (free_flag(k) == 1) ia[ip_scratch_1 + free++] = k;
      else ia[ip_jcon_node + constrained++] = k;
    }
  }
  ia[ip_jcon_ptr_node + levels] = constrained + 1;
  ia[ip_jcon_ptr_free + levels] = free + 1;
  // The records start zero and most are never written (without ties only
  // the released nodes' are): a type in a page that was never written is 0
  // without reading it, which would map the page.
  const UnwrittenPages unwritten(merge_records,
                                 sizeof(int32_t) * merge_record_size * static_cast<size_t>(n_nodes));
  for (int32_t k = 1; k <= n_nodes; ++k) {
    ia[ip_node_merge + k - 1] = free_flag(k) == 1 ? 0 : 1;
    const int32_t* type = merge_records + merge_record_size * int64_t{k - 1} + tie_word::kind;
    ia[ip_merge_type + k - 1] = unwritten.reads_as_zero(type, sizeof(int32_t)) ? 0 : *type;
  }
  for (int32_t i = 0; i < free; ++i) ia[ip_jcon_free + i] = ia[ip_scratch_1 + i];
}

}  // namespace

// Expects the tie counts and levels in ip_jcon1 and leaves starts in place of the counts.
// Transition nodes are entered before the summing, since their counts shift the start of every
// later node.
void size_node_constraint_lists(int32_t* transition_flags, int32_t& interpolation_total,
                                int32_t& constraint_total) {
  const int32_t n = n_nodes;
  // One entry is the default, enough for a node that stands for itself.
  for (int32_t k = 1; k <= n; ++k) ia[ip_icon1 + k - 1] = 1;
  std::vector<LengthRange> ranges;
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    family_list_lengths(family, ranges);
    for (int32_t e = 1; e <= element_count[family] && !ranges.empty(); ++e)
      for (const LengthRange& range : ranges)
        for (int32_t place = range.first; place <= range.last; ++place) {
          const int32_t node = element_node(e, family, place);
          if (node > 0) ia[ip_icon1 + node - 1] = range.length;
        }
  }
  for (int32_t e = 1; e <= n_edges; ++e) {
    int32_t lowest, highest;
    edge_degree_range(e, lowest, highest);
    if (lowest == highest) continue;
    const int32_t degree = edge_field(e, 5), i1 = edge_field(e, 3), i2 = edge_field(e, 4);
    // A node that already has more than two masters belongs to a tie, and the edge leaves it
    // alone.
    if (i1 <= 0 || constraint_count(i1) > 2) continue;
    if (degree == 2) {
      mark_transition(i1, 2, 2, transition_flags);
    } else if (degree == 3) {
      mark_transition(i1, 2, 2, transition_flags);
      mark_transition(i2, 2, 2, transition_flags);
    }
  }
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t type = face_field(f, 5);
    if (face_lowest_type(f) == type || face_extra_count(f) < face_type_extra_node_count(type)) continue;
    int32_t places[4];
    const int32_t count = face_transition_places(type, places);
    // Face nodes start at level 3, above the edge nodes at level 2. Type 5 has three corners as
    // masters, the other types four.
    for (int32_t i = 0; i < count; ++i)
      mark_transition(face_extra(f, places[i]), type == 5 ? 3 : 4, 3, transition_flags);
  }
  // Lengths 1, 3, 1 become starts 1, 2, 5 with closing entry 6, for a total of 5.
  int32_t sum = 1;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t length = ia[ip_icon1 + k - 1];
    ia[ip_icon1 + k - 1] = sum;
    sum += length;
  }
  ia[ip_icon1 + n] = sum;
  interpolation_total = sum - 1;
  sum = 1;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t count = constraint_count(k);
    // The start replaces the count in the same slot, so constraint_count no longer gives a count
    // from here on; the levels in between are untouched.
    constraint_count(k) = sum;
    sum += count;
  }
  ia[ip_jcon1 + 2 * int64_t{n}] = sum;
  constraint_total = sum - 1;
}

// Needs the starts from size_node_constraint_lists. The lists must be complete before
// LevelOrdering runs, because it follows the masters of both kinds to set the levels.
void resolve_merge_constraints(int32_t* merge_records, int32_t& released_count) {
  const int32_t n = n_nodes;
  // Everything written below must fit: the lists as sized, the level lists
  // and flags one per node, the scratch halves two per node.
  ensure_room("ip_icon2", db_kind_i, list_start(n + 1) - 1);
  ensure_room("ip_rcon2", db_kind_r, list_start(n + 1) - 1);
  ensure_room("ip_jcon2", db_kind_i, constraint_start(n + 1) - 1);
  // Each constraint entry carries three reals.
  ensure_room("ip_scon2", db_kind_r, 3 * int64_t{constraint_start(n + 1) - 1});
  ensure_room("ip_scratch_1", db_kind_i, 2 * int64_t{n});
  for (const char* name : {"ip_jcon_node", "ip_jcon_free", "ip_node_merge", "ip_merge_type"})
    ensure_room(name, db_kind_i, n);

  for (int32_t k = 1; k <= n; ++k) ia[ip_scratch_1 + n + k - 1] = 0;
  // Cleared so that a list nobody wrote can be told by the 0 in its first entry.
  for (int32_t p = 1; p < list_start(n + 1); ++p) {
    ia[ip_icon2 + p - 1] = 0;
    ra[ip_rcon2 + p - 1] = 0.0;
  }
  for (int32_t e = 1; e <= n_edges; ++e) edge_lists(e);
  for (int32_t f = 1; f <= n_faces; ++f) face_lists(f);
  for (int32_t e = 1; e <= element_count[family_hexq]; ++e) hexq_centre_list(e);
  for (int32_t e = 1; e <= element_count[family_hexc]; ++e) hexc_interior_lists(e);
  for (int32_t e = 1; e <= element_count[family_pric]; ++e) pric_axis_lists(e);
  // A node that nothing else described stands for itself. (A list that the
  // sizing made longer than anything wrote into it has the node first and
  // empty entries after it, which name no node.)
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t p = list_start(k);
    if (ia[ip_icon2 + p - 1] == 0) {
      ia[ip_icon2 + p - 1] = k;
      ra[ip_rcon2 + p - 1] = 1.0;
    }
  }

  LevelOrdering(merge_records, released_count).run();

  constraint_level_count = 0;
  int32_t deepest = 0;
  // Of several nodes on the highest level, the first is the one named in the message.
  for (int32_t k = 1; k <= n; ++k)
    if (level(k) > constraint_level_count) {
      constraint_level_count = level(k);
      deepest = k;
    }
  if (constraint_level_count > max_ordered_levels)
    input_error_value(command_merge, 0, 0, 0, message_long_chains, 1, node_i2u(deepest));
  build_level_lists(merge_records);
}

// Uses node_geofree twice: first as a working mark of the nodes that are still unconstrained, from
// which the faces are judged, then for the final flags, which are 2 for interior nodes of cubic
// hexahedra, 1 for interior nodes of flagged faces and 0 elsewhere.
void set_geofree_flags_with_segments(const GeofreeArrays& a) {
  int32_t* mark = a.node_geofree;
  for (int32_t k = 0; k < a.nodes; ++k) mark[k] = 1;
  // The closing pointer gives the number of constrained nodes; with no levels the pointer array is
  // not read.
  const int32_t listed = a.levels > 0 ? a.jcon_ptr_node[a.levels] - 1 : 0;
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t k = a.jcon_node[i];
    // Both a constrained node and its masters lose the mark.
    mark[k - 1] = 0;
    for (int32_t p = a.jcon1[2 * (k - 1)]; p < a.jcon1[2 * k]; ++p)
      if (a.jcon2[p - 1] > 0) mark[a.jcon2[p - 1] - 1] = 0;
  }
  for (int32_t k = 0; k < a.nodes; ++k)
    if ((a.node_rigid != nullptr && a.node_rigid[k] != 0) || (a.node_free != nullptr && a.node_free[k] == 1))
      mark[k] = 0;
  // A face is judged afresh on every call: a tie or a new owner since the
  // last call takes its flag away.
  for (int32_t f = 1; f <= a.faces; ++f) {
    int32_t flag = 0;
    // Only a face with twelve extra nodes has places 9 to 12. It is flagged if its owners are all
    // of family_hexc or code 0 and those four nodes kept their mark.
    if (a.face_4[f] - a.face_4[f - 1] >= 12) {
      flag = 1;
      for (int32_t p = a.face_2[f - 1]; p < a.face_2[f]; ++p) {
        const int32_t family = a.face_3[2 * (p - 1) + 1];
        if (family != family_hexc && family != 0) flag = 0;
      }
      for (int32_t i = 9; i <= 12; ++i)
        if (mark[a.face_5[a.face_4[f - 1] + i - 2] - 1] != 1) flag = 0;
    }
    a.face_geofree[f - 1] = flag;
  }
  // The working marks are no longer needed once the faces are judged.
  for (int32_t k = 0; k < a.nodes; ++k) mark[k] = 0;
  for (int32_t e = 0; e < a.hexc_elements; ++e)
    for (int32_t k = 57; k <= 64; ++k) mark[a.hexc_node[64 * int64_t{e} + k - 1] - 1] = 2;
  for (int32_t f = 1; f <= a.faces; ++f)
    if (a.face_geofree[f - 1] == 1)
      for (int32_t i = 9; i <= 12; ++i) mark[a.face_5[a.face_4[f - 1] + i - 2] - 1] = 1;
}

// Cubic hexahedra and faces with twelve extra nodes are the only sources of a nonzero flag, so
// without them the flag step would leave zeros everywhere.
bool geofree_flags_possible() {
  if (element_count[family_hexc] > 0) return true;
  for (int32_t f = 1; f <= n_faces; ++f)
    if (ia[ip_face_4 + f] - ia[ip_face_4 + f - 1] >= 12) return true;
  return false;
}

void set_geofree_flags() {
  ensure_room("ip_node_geofree", db_kind_i, n_nodes);
  ensure_room("ip_face_geofree", db_kind_i, n_faces);
  // An array with fewer entries than nodes counts as absent and is passed as null, which skips its
  // test.
  const bool rigid = db_segment_room("ip_node_rigid", db_kind_i) >= n_nodes;
  const bool free = db_segment_room("ip_node_free", db_kind_i) >= n_nodes;
  // The addresses are taken only after ensure_room, as growing a segment may move the arrays.
  set_geofree_flags_with_segments(
      {&ia[ip_node_geofree], &ia[ip_face_geofree], &ia[ip_jcon_ptr_node], &ia[ip_jcon_node],
       &ia[ip_jcon1], &ia[ip_jcon2], rigid ? &ia[ip_node_rigid] : nullptr,
       free ? &ia[ip_node_free] : nullptr, &ia[ip_face_1], &ia[ip_face_2], &ia[ip_face_3],
       &ia[ip_face_4], &ia[ip_face_5], &ia[ip_hexc_node], n_nodes, n_faces, constraint_level_count,
       element_count[family_hexc]});
}
