/*
 * Finds faces and elements from node numbers in a mesh where several split nodes may share one
 * position. The face search and the point search widen their start node to its whole group, walk
 * the element list of each member and stop at the first match; the owner search keeps to the node
 * it is given. Faces are matched by their corners, elements by the local coordinates of the point.
 * Node, record, face and list numbers count from 1 but the arrays from 0, hence the - 1 in the
 * index expressions.
 */
#include "model/split_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "numerics/point_location.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "database/element_topology.h"
#include "state/run_control.h"

namespace {

// Whether the index names a node of the model: searches start from the
// node's element list, and node 0 or one past the last has none.
inline bool is_model_node(int32_t node) { return node >= 1 && node <= n_nodes; }

// The group is the second integer of the node's pair, so node 3 reads offset 5.
inline int32_t group_field(int32_t node) { return ia[ip_split_n2g + 2 * int64_t{node} - 1]; }
// Both the record and its field k count from 1: record 2, field 1 is offset 12.
inline int32_t record_field(int32_t record, int32_t k) {
  return ia[ip_split_list + 12 * int64_t{record - 1} + k - 1];
}

// Split-group tables: the model's or a caller's (0-based arrays holding
// the 1-based entries).
struct GroupTables {
  const int32_t* ptr;      // first record of each group
  const int32_t* records;  // 12 integers per record
  const int32_t* n2g;      // (record, group) per node
};

GroupTables model_groups() { return {&ia[ip_split_ptr], &ia[ip_split_list], &ia[ip_split_n2g]}; }

// Where a search from node starts: the members of its group, or the node.
void start_nodes(int32_t node, std::vector<int32_t>& nodes, const GroupTables& groups) {
  nodes.clear();
  // The group count is tested first because the tables may not be read without groups. It is the
  // model's count even when the tables are a caller's.
  const int32_t group = n_split_groups > 0 && node > 0 ? groups.n2g[2 * int64_t{node - 1} + 1] : 0;
  if (group == 0) {
    nodes.push_back(node);
    return;
  }
  // A group's records end just before the next group's first, so the table needs one entry past
  // the last group. Starts 1, 4, 6 give group 2 the records 4 and 5.
  for (int32_t r = groups.ptr[group - 1]; r < groups.ptr[group]; ++r)
    nodes.push_back(groups.records[12 * int64_t{r - 1}]);
}

void start_nodes(int32_t node, std::vector<int32_t>& nodes) { start_nodes(node, nodes, model_groups()); }

// Lists the search reads: the model's, or a caller's.
struct SearchLists {
  const int32_t* ccon1;  // first entry of each node, 0-based array
  const int32_t* ccon2;  // (element, family) pairs, 0-based array
  const int32_t* faces;  // face records, 0-based array
};

// Looking around the first query node is enough, because a matching face must have that node, or
// another member of its group, as a corner, and so belongs to an element listed there.
int32_t find_face(const SearchLists& lists, const int32_t query[4]) {
  if (!is_model_node(query[0])) return 0;
  std::vector<int32_t> starts;
  start_nodes(query[0], starts);
  for (int32_t node : starts) {
    // Entries of ccon1 are 1-based positions of pairs in ccon2; the node's list ends before the
    // next node's start, and equal starts mean an empty list.
    for (int32_t p = lists.ccon1[node - 1]; p < lists.ccon1[node]; ++p) {
      const int32_t element = lists.ccon2[2 * int64_t{p - 1}];
      const int32_t family = lists.ccon2[2 * int64_t{p - 1} + 1];
      for (int32_t k = 1; k <= family_face_count(family); ++k) {
        const int32_t face = element_face(k, element, family);
        if (face == 0) continue;  // a collapsed side of a degenerate element
        int32_t corners[4];
        // Works on a copy, since the corners may be replaced below and the face table must stay as
        // it is. The first four of a face's six integers are its corners.
        for (int32_t c = 0; c < 4; ++c) corners[c] = lists.faces[6 * int64_t{face - 1} + c];
        if (n_split_groups > 0) {
          // A corner stands for the query node of the same group.
          for (int32_t& corner : corners) {
            // Elements on either side of a split hold different nodes for one position, so a plain
            // comparison would miss the face. If nodes 12 and 40 share a group, the query names 12
            // and the face stores 40, the corner becomes 12 and can match. A zero corner, the
            // empty fourth place of a triangle, is left alone.
            const int32_t group = corner != 0 ? split_group_of_node(corner) : 0;
            if (group == 0) continue;
            for (int32_t m = 0; m < 4; ++m)
              if (query[m] != 0 && split_group_of_node(query[m]) == group) {
                corner = query[m];
                break;
              }
          }
        }
        int32_t position, orientation;
        match_face_corners(corners, query, position, orientation);
        if (position != 0) return face;
      }
    }
  }
  return 0;
}

}  // namespace

int32_t split_group_of_node(int32_t node) {
  // The range check keeps a 0 or an out-of-range node from reading outside the table.
  if (n_split_groups <= 0 || !is_model_node(node)) return 0;
  return group_field(node);
}

void node_split_group(int32_t node, std::vector<int32_t>& members) {
  members.clear();
  // The test keeps the list empty for a node without a group, where start_nodes would return the
  // node itself.
  if (split_group_of_node(node) != 0) start_nodes(node, members);
}

void split_group_nodes(int32_t node, std::vector<int32_t>& members) { start_nodes(node, members); }

int32_t split_representative_node(int32_t node) {
  if (n_split_groups <= 0) return node;
  const int32_t representative = ia[ip_split_n2m + node - 1];
  return representative != 0 ? representative : node;
}

int32_t node_is_external(int32_t node) {
  const int32_t group = n_split_groups != 0 && node > 0 ? group_field(node) : 0;
  if (group == 0) return ia[ip_node_ext + node - 1];
  const int32_t first = ia[ip_split_ptr + group - 1], after = ia[ip_split_ptr + group];
  // The second integer of a record tells which copy its node belongs to. The first pass finds the
  // copy of this node, the second looks for an external node with the same copy number. With
  // records (12, 1), (40, 2) and (41, 2), node 40 is external if 40 or 41 is flagged, whatever the
  // flag of 12.
  int32_t copy = 0;
  for (int32_t r = first; r < after; ++r)
    if (record_field(r, 1) == node) copy = record_field(r, 2);
  for (int32_t r = first; r < after; ++r)
    if (record_field(r, 2) == copy && ia[ip_node_ext + record_field(r, 1) - 1] == 1) return 1;
  return 0;
}

int32_t face_find_by_nodes(const int32_t query[4]) {
  return find_face({&ia[ip_node_ccon1], &ia[ip_node_ccon2], &ia[ip_face_1]}, query);
}

// Only the node lists and the face records come from the caller; the split groups are still the
// model's.
int32_t face_find_by_nodes_with_lists(const int32_t* ccon1, const int32_t* ccon2,
                                      const int32_t* face_table, const int32_t query[4]) {
  return find_face({ccon1, ccon2, face_table}, query);
}

void face_owner_element(const int32_t corners[4], int32_t& element, int32_t& family) {
  element = 0;
  family = 0;
  const int32_t node = corners[0];
  if (!is_model_node(node)) return;
  // Group members are not visited here, and corners are compared exactly as given, so the caller
  // must pass the nodes the face itself stores.
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
    const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
    for (int32_t k = 1; k <= family_face_count(f); ++k) {
      const int32_t face = element_face(k, e, f);
      if (face == 0) continue;
      int32_t position, orientation;
      match_face_corners(&ia[face_record(face)], corners, position, orientation);
      if (position == 0) continue;
      const int32_t first = ia[ip_face_2 + face - 1];
      // Owners of a face run from its start to just before the next face's start: starts 7 and 8
      // mean one owner, 7 and 9 mean two, which stops the run.
      if (ia[ip_face_2 + face] != first + 1) {
        std::printf(" Error: Not an external face\n");
        exit_program(1);
      }
      element = ia[ip_face_3 + 2 * int64_t{first - 1}];
      family = ia[ip_face_3 + 2 * int64_t{first - 1} + 1];
      return;
    }
  }
}

void locate_in_element(const double point[3], int32_t element, int32_t family, double local[4]) {
  double coords[3 * max_element_nodes];
  const int32_t nodes = family_node_count(family);
  for (int32_t k = 1; k <= nodes; ++k) {
    const int32_t node = element_node(element, family, k);
    // Coordinates are packed three per node in the element's own node order, which the local
    // coordinates depend on.
    for (int32_t c = 0; c < 3; ++c) coords[3 * (k - 1) + c] = ra[ip_node_coord + 3 * int64_t{node - 1} + c];
  }
  locate_in_element_coords(family, coords, point, local, 0.0);
}

namespace {

constexpr double inside_margin = 1e-4;

}  // namespace

// The meaning of the four values depends on the shape. A hexahedron uses the first three and
// ignores the last, a tetrahedron has four volume coordinates, and a prism has three area
// coordinates followed by the axial one.
bool element_local_point_inside(int32_t family, const double local[4]) {
  auto largest_abs = [](double a, double b, double c) {
    return std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  };
  switch (family_shape(family)) {
    case ElementShape::hex: return largest_abs(local[0], local[1], local[2]) < 1.0 + inside_margin;
    case ElementShape::tet:
      return std::min({local[0], local[1], local[2], local[3]}) > inside_margin;
    case ElementShape::prism:
      return std::min({local[0], local[1], local[2]}) > inside_margin &&
             std::fabs(local[3]) < 1.0 + inside_margin;
    default: return false;
  }
}

namespace {

// The candidates are tried in the order the search meets them (start nodes
// in order, elements around each in list order, repeats included), so no
// list of them is kept and no number of them is too many.
void find_containing_element(const double point[3], int32_t node, double local[4], int32_t& element,
                             int32_t& family, const int32_t* ccon1, const int32_t* ccon2,
                             const GroupTables& groups) {
  // Cleared before the first return, so that an exit without a hit reports 0 for both.
  element = 0;
  family = 0;
  if (!is_model_node(node)) return;
  std::vector<int32_t> starts;
  start_nodes(node, starts, groups);
  for (int32_t start : starts) {
    for (int32_t p = ccon1[start - 1]; p < ccon1[start]; ++p) {
      const int32_t e = ccon2[2 * int64_t{p - 1}], f = ccon2[2 * int64_t{p - 1} + 1];
      // A family without nodes has no coordinates to locate the point with.
      if (family_node_count(f) == 0) continue;
      locate_in_element(point, e, f, local);
      if (element_local_point_inside(f, local)) {
        element = e;
        family = f;
        return;
      }
    }
  }
}

}  // namespace

void element_containing_point_near_node(const double point[3], int32_t node, double local[4],
                                        int32_t& element, int32_t& family) {
  find_containing_element(point, node, local, element, family, &ia[ip_node_ccon1], &ia[ip_node_ccon2],
                          model_groups());
}

// The caller's lists decide which elements are tried; their nodes and coordinates are still read
// through locate_in_element, from the model.
void element_containing_point_near_node_with_lists(const double point[3], int32_t node,
                                                   double local[4], int32_t& element,
                                                   int32_t& family, const int32_t* ccon1,
                                                   const int32_t* ccon2, const int32_t* group_ptr,
                                                   const int32_t* group_records,
                                                   const int32_t* node_to_group) {
  find_containing_element(point, node, local, element, family, ccon1, ccon2,
                          {group_ptr, group_records, node_to_group});
}
