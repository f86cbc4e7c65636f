// Face neighbour tables: for each edge w of a face (corner w to corner w + 1,
// the last closing back to corner 1) the face on the other side of that
// edge, 0 when none. Corners and edge ends are compared through the roots of
// their split groups, and with splitting on, edges that coincide across
// split nodes are searched as well.
//
//   ip_face_6      faces with exactly one owner and no crack partner,
//                  first neighbour found (built at set-up from the tables)
//   ip_face_neigh  exterior faces (ip_face_ext not 0), last neighbour found
//
// Four integers per face each, sized and cleared by the caller.
#pragma once

void build_face_edge_neighbours();
void build_face_neighbours();
