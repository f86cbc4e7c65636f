// Family codes of the elements and the counts that go with them: 1 tetl,
// 2 hexl, 3 tetq, 4 hexq, 5 tetc, 6 hexc, 7 pril, 8 priq, 9 pric (the nine
// solid families), 100 shell, 200 rebar truss. The model database keeps each
// family's data in segments of its own (database/element_families.h); the
// integration rules and shape tables below the database need the codes too.
#pragma once

#include <cstdint>

inline constexpr int32_t family_tetl = 1;  // linear tetrahedron
inline constexpr int32_t family_hexl = 2;  // linear hexahedron
inline constexpr int32_t family_tetq = 3;  // quadratic tetrahedron
inline constexpr int32_t family_hexq = 4;  // quadratic hexahedron
inline constexpr int32_t family_tetc = 5;  // cubic tetrahedron
inline constexpr int32_t family_hexc = 6;  // cubic hexahedron
inline constexpr int32_t family_pril = 7;  // linear prism
inline constexpr int32_t family_priq = 8;  // quadratic prism
inline constexpr int32_t family_pric = 9;  // cubic prism
inline constexpr int32_t first_solid_family = family_tetl;
inline constexpr int32_t last_solid_family = family_pric;
inline constexpr int32_t family_shell = 100;
inline constexpr int32_t family_rebar = 200;

inline constexpr bool is_solid_family(int32_t family) {
  return family >= first_solid_family && family <= last_solid_family;
}

// Nodes per element by family code 1..9 (shells have 4).
inline constexpr int32_t nodes_per_element[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
inline constexpr int32_t shell_nodes = 4;
// Corner nodes: the first entries of the node list (shells 4).
inline constexpr int32_t corner_node_count[10] = {0, 4, 8, 4, 8, 4, 8, 6, 6, 6};
// Second-damage values per element (element splitting).
inline constexpr int32_t dmgb_values_per_element[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};
// Largest node list and largest point count of any family.
inline constexpr int32_t max_element_nodes = 64;
inline constexpr int32_t max_element_points = 64;

// Nodes of an element of any family code; 0 for codes without a node list.
inline constexpr int32_t element_node_count(int32_t family) {
  return is_solid_family(family) ? nodes_per_element[family]
                                 : (family == family_shell ? shell_nodes : 0);
}

// Corner nodes of an element of any family code; 0 for codes without one.
inline constexpr int32_t element_corner_count(int32_t family) {
  return is_solid_family(family) ? corner_node_count[family]
                                 : (family == family_shell ? shell_nodes : 0);
}
