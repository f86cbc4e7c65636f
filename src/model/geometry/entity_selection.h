// Entity selection: an (entity type code, ID) pair as a command names what
// it acts on, turned into flags over nodes, over the elements of one
// family, or over the faces of the face table.
//
// Entity type codes: 0 node, 1 node set, 2 material, 3 face set, 4 element,
// 5 element set, 6 part, 7 part set (-100 all parts), 8 geometry set, 9
// geometry, 10 logical expression, 100 all nodes. Flag arrays hold one
// integer per node (element, face), entity k at index k - 1. The node and
// face routines only set flags (a removing geometry-set member clears
// them), so a caller may gather several entities into one array. A command
// code names the command under which failures are reported; 0 asks for
// silence, signalled by an ID (or type) of -1.
#pragma once

#include <cstdint>
#include <span>

// The entity type codes with which a command names what it applies to.
inline constexpr int32_t entity_node = 0;
inline constexpr int32_t entity_node_set = 1;
inline constexpr int32_t entity_material = 2;
inline constexpr int32_t entity_face_set = 3;
inline constexpr int32_t entity_element_set = 5;
inline constexpr int32_t entity_part = 6;
inline constexpr int32_t entity_part_set = 7;
inline constexpr int32_t entity_geometry_set = 8;
inline constexpr int32_t entity_geometry = 9;
inline constexpr int32_t entity_logical = 10;  // a logical expression
inline constexpr int32_t entity_all_parts = 100;
// The part-set ID that stands for every part.
inline constexpr int32_t all_parts_set = -100;

// Every node of the entity gets flag 1. Codes 3, 4 and unknown codes: with
// a command code the fatal " Invalid entity type", else type -1.
void mark_entity_nodes(std::span<int32_t> node_flags, int32_t& type, int32_t& id,
                       int32_t command_code);

// The node marking of element selection: codes 0, 1, 5, 6 and 7 as in
// mark_entity_nodes (a node set completed by mark_higher_order_nodes; an
// unknown part under command code 0 keeps its ID); other codes nothing.
void mark_entity_nodes_midside(int32_t type, int32_t& id, std::span<int32_t> node_flags,
                               int32_t command_code);

// Flags the mid-side nodes of every edge whose two end nodes are flagged,
// then the extra nodes of every face whose corners are all flagged.
void mark_higher_order_nodes(std::span<int32_t> node_flags);

// Writes every flag of the family (1..9, or 100 for shells): 1 for an
// element whose non-zero nodes are all marked by mark_entity_nodes_midside,
// else 0; an element set (code 5) selects its member elements of the
// family. Other family codes leave the flags alone.
void select_entity_elements(int32_t type, int32_t id, int32_t family,
                            std::span<int32_t> element_flags, int32_t command_code);

// Sets the flag of every face of the entity: node sets, parts, part sets
// and seed geometries through the face's corner nodes, other geometries
// through the face centre, geometry sets and combinations member by member
// (a negative member clears). Other codes select nothing.
void entity_faces(std::span<int32_t> face_flags, int32_t type, int32_t& id, int32_t command_code);

// Flags the nodes of a geometry set's members in order: a positive member
// adds its object's nodes, a negative one clears them. An unknown set is
// ID -1; a set without members is the fatal " Invalid geometry set ID".
void set_geometry_nodes(int32_t& set_id, std::span<int32_t> node_flags, int32_t command_code);
