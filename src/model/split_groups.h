// Split-node groups and the searches that go through them. Element
// splitting gives the elements their own copies of nodes that may separate;
// the copies of one position form a group, and a search that starts from a
// node visits every member of its group. With n_split_groups 0 every node
// stands alone and the group tables are never read.
#pragma once

#include <cstdint>
#include <vector>

// Members of the node's group in record order; empty when the node is in
// no group or there are no groups.
void node_split_group(int32_t node, std::vector<int32_t>& members);
// As node_split_group, but the node alone when it is in no group.
void split_group_nodes(int32_t node, std::vector<int32_t>& members);
// The node's group; 0 when there are no groups or the node is in none.
int32_t split_group_of_node(int32_t node);
// The representative node of the node's copy when groups exist and one is
// set; otherwise the node itself.
int32_t split_representative_node(int32_t node);
// 1 when the node, or another node of the same copy of its group, lies on
// the external surface.
int32_t node_is_external(int32_t node);

// The first face whose corners match the query (any starting corner, either
// orientation; query[3] 0 for a triangle), searched through the elements
// around the first query node and its group; 0 when none, and when the first
// query node is 0 or no node of the model.
int32_t face_find_by_nodes(const int32_t query[4]);
// The same over the caller's node-to-element lists (ccon1: starts per node,
// ccon2: (element, family) pairs) and face table (6 integers per face).
int32_t face_find_by_nodes_with_lists(const int32_t* ccon1, const int32_t* ccon2,
                                      const int32_t* face_table, const int32_t query[4]);

// The one owner of the face with these corners, found through the elements
// around the first corner. A matching face with other than one owner stops
// the run ("Error: Not an external face"); no matching face, or a first
// corner that is 0 or no node of the model, gives element and family 0.
void face_owner_element(const int32_t corners[4], int32_t& element, int32_t& family);

// Local coordinates of the point in the element (four doubles, as in
// solid_shape.h), located from the current coordinates of its nodes with the
// default tolerance. No success flag: callers judge the coordinates.
void locate_in_element(const double point[3], int32_t element, int32_t family, double local[4]);

// Whether local coordinates of the family lie in the element: a hexahedron
// when every |local| is below 1.0001, a tetrahedron when its smallest volume
// coordinate exceeds 0.0001, a prism when both hold for its area coordinates
// and its axial coordinate; never a shell.
bool element_local_point_inside(int32_t family, const double local[4]);

// The first element around the node (or around every member of its group)
// that contains the point, with the point's local coordinates in it; element
// and family 0 when none does (local then holds the last candidate's
// coordinates) and when the node is 0 or no node of the model. Accepted: a hexahedron when every |local| is below 1.0001, a
// tetrahedron when its smallest volume coordinate exceeds 0.0001, a prism
// when both hold for its area coordinates and its axial coordinate; never a
// shell.
void element_containing_point_near_node(const double point[3], int32_t node, double local[4],
                                        int32_t& element, int32_t& family);
// The same over the caller's node-to-element lists (ccon1, ccon2 as in
// face_find_by_nodes_with_lists), group record starts, group records (12
// integers each) and node-to-group entries (2 integers per node).
void element_containing_point_near_node_with_lists(const double point[3], int32_t node,
                                                   double local[4], int32_t& element,
                                                   int32_t& family, const int32_t* ccon1,
                                                   const int32_t* ccon2, const int32_t* group_ptr,
                                                   const int32_t* group_records,
                                                   const int32_t* node_to_group);
