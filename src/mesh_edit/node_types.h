// Node roles in the higher-order elements. ip_node_type: 1 corner (or a
// node of linear elements only), 2 edge, 3 face, 4 interior node.
// ip_node_type2, the role by family group: 1 no quadratic or cubic
// element; 2, 3 corner and edge node of a tetq; 4, 5, 6 corner, edge and
// face node of a hexq or priq; 7, 8, 9 the same of a tetc or pric; 10, 11,
// 12 of a hexc; 13 interior node (hexq 27, hexc 57-64, pric 39-40).
#pragma once

// Sets both codes of every node; the families are visited in the order
// tetq, hexq, tetc, hexc, priq, pric and a later write wins, so a node
// shared by two families keeps the codes of the later one.
void set_node_types();
