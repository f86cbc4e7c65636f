/*
 * Answers questions about a mesh whose nodes may have been split into groups: which nodes share a
 * group, whether a node is external, and which face has given corners. The tables in ia are only
 * read, and without groups each lookup falls back to the node itself. Both searches by corner
 * nodes run through find_face, which starts at the first corner's group and maps grouped corners
 * onto the queried nodes before matching. The owner lookup compares stored corners as they are,
 * without that mapping.
 */
#include "database/split_groups.h"

#include <cstdio>

#include "database/face_queries.h"
#include "database/work_arrays.h"
#include "elements/split_counts.h"
#include "numerics/topology/element_topology.h"
#include "run/run_control.h"

namespace {

// Second integer of the node's pair: node 3 reads entry 6 of the segment. Callers first make sure
// that groups exist and that node is above 0.
inline int32_t group_field(int32_t node) { return ia[ip_split_n2g + 2 * int64_t{node} - 1]; }
inline int32_t record_field(int32_t record, int32_t k) {
  return ia[ip_split_list + 12 * int64_t{record - 1} + k - 1];
}

// Where a search from node starts: the members of its group, or the node.
void start_nodes(int32_t node, std::vector<int32_t>& nodes) {
  nodes.clear();
  const int32_t group = split_group_of_node(node);
  if (group == 0) {
    nodes.push_back(node);
    return;
  }
  // The pointers of group and group + 1 bound its records half-open: 5 and 8 give records 5, 6 and
  // 7.
  for (int32_t r = ia[ip_split_ptr + group - 1]; r < ia[ip_split_ptr + group]; ++r)
    nodes.push_back(record_field(r, 1));
}

// Lists the search reads: the model's, or a caller's.
struct SearchLists {
  const int32_t* ccon1;  // first entry of each node, 0-based array
  const int32_t* ccon2;  // (element, family) pairs, 0-based array
  const int32_t* faces;  // face records, 0-based array
};

// Returns the first match in list order, or 0. query[0] must be a real node because the search
// starts there; the other entries may be 0.
int32_t find_face(const SearchLists& lists, const int32_t query[4]) {
  std::vector<int32_t> starts;
  start_nodes(query[0], starts);
  for (int32_t node : starts) {
    for (int32_t p = lists.ccon1[node - 1]; p < lists.ccon1[node]; ++p) {
      // ccon1 holds pair numbers counted from 1, so p = 4 reads ccon2[6] and ccon2[7].
      const int32_t element = lists.ccon2[2 * int64_t{p - 1}];
      const int32_t family = lists.ccon2[2 * int64_t{p - 1} + 1];
      for (int32_t k = 1; k <= family_face_count(family); ++k) {
        const int32_t face = element_face(k, element, family);
        int32_t corners[4];
        for (int32_t c = 0; c < 4; ++c) corners[c] = lists.faces[6 * int64_t{face - 1} + c];
        if (n_split_groups > 0) {
          // A corner stands for the query node of the same group.
          for (int32_t& corner : corners) {
            // With nodes 7 and 12 in one group, a stored corner 12 becomes a queried 7 and the
            // numbers can match. corners is a copy, so the face table keeps 12.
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
  if (n_split_groups <= 0 || node <= 0) return 0;
  return group_field(node);
}

// Leaves members empty for a node outside any group, where split_group_nodes gives the node
// itself.
void node_split_group(int32_t node, std::vector<int32_t>& members) {
  members.clear();
  if (split_group_of_node(node) != 0) start_nodes(node, members);
}

void split_group_nodes(int32_t node, std::vector<int32_t>& members) { start_nodes(node, members); }

int32_t split_representative_node(int32_t node) {
  if (n_split_groups <= 0) return node;
  const int32_t representative = ia[ip_split_n2m + node - 1];
  return representative != 0 ? representative : node;
}

// A grouped node is external when any member with the same copy number (record field 2) is flagged
// 1; members of other copies do not count.
int32_t node_is_external(int32_t node) {
  const int32_t group = n_split_groups != 0 && node > 0 ? group_field(node) : 0;
  if (group == 0) return ia[ip_node_ext + node - 1];
  const int32_t first = ia[ip_split_ptr + group - 1], after = ia[ip_split_ptr + group];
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

int32_t face_find_by_nodes_with_lists(const int32_t* ccon1, const int32_t* ccon2,
                                      const int32_t* face_table, const int32_t query[4]) {
  return find_face({ccon1, ccon2, face_table}, query);
}

// corners[0] must be a real node. Both results stay 0 when no face around it matches.
void face_owner_element(const int32_t corners[4], int32_t& element, int32_t& family) {
  element = 0;
  family = 0;
  const int32_t node = corners[0];
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const int32_t e = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
    const int32_t f = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
    for (int32_t k = 1; k <= family_face_count(f); ++k) {
      const int32_t face = element_face(k, e, f);
      int32_t position, orientation;
      match_face_corners(&ia[ip_face_1 + 6 * int64_t{face - 1}], corners, position, orientation);
      if (position == 0) continue;
      // Neighbouring pointers bound the face's elements: 9 and 10 mean one element, pair 9, at
      // offsets 16 and 17. Any other count stops the run.
      const int32_t first = ia[ip_face_2 + face - 1];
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
