// Element ID maps and node-to-element lists of the solid element keywords.
//
// ip_element_u2i holds three integers per slot of the element map (index,
// family, requested family), ip_element_u2k two (entry within its keyword,
// keyword family); the slots are the user IDs 1..max_element_uid for a direct
// map, one per element ID for sparse IDs (database/identifier_maps.h).
// Between the routines below and the shell connectivity, ip_node_ccon1 holds
// in turn per-node corner counts, running sums and fill positions, and the
// first integer of each ip_node_ccon2 pair an element's slot.
#pragma once

#include <cstdint>

// max_element_uid over the nine solid keywords and the shells. An element
// ID below 1 is message 9 at its entry (it would index the maps directly).
void find_max_element_user_id();

// Normalises collapsed linear prisms (node 6 = node 5 takes node 7), checks
// every corner node ID (message 16 with the node ID for tetrahedra and
// hexahedra, 107 with the element ID for prisms) and counts the corners at
// each node in ip_node_ccon1.
void count_corner_node_elements();

// Creates ip_element_u2i and ip_element_u2k, direct or sorted by the IDs of
// the solid and shell keywords (the sorted map's IDs filled in).
void create_element_id_map_segments();

// Places the solid corners into the node-to-element lists (counting down
// from each node's last position) and fills both element maps. Duplicated
// IDs are listed in the run report and stop the run, naming the keyword,
// file and line of the first duplicate in a "#E#" record.
void build_element_id_maps();

// Moves each element's count from its current family to its requested one.
void recount_family_elements();

// Corner incidences that ip_node_ccon2 must hold: 4 per tetrahedron and
// shell, 8 per hexahedron, 6 per prism, by keyword family.
int64_t corner_incidence_count();
