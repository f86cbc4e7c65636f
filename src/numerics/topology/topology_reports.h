// Fatal reports of the mesh topology builders that name a deck entry: an
// element whose node list is unusable and a node with too many elements.
#pragma once

#include <cstdint>
#include <string>

// Input message 107 " Bad nodal connectivity of element" under the command
// of the element's family, at the element's entry, with the element's user
// ID after the message; ends the run.
[[noreturn]] void report_bad_element_connectivity(int32_t element, int32_t family);

// Input message 240 " A node is not allowed to be connected to more than
// 1000 elements" under *NODE, naming the node's entry and user ID; ends the
// run.
[[noreturn]] void report_node_valence(int32_t node);

// Elements that the face and edge builders examine around one node.
inline constexpr int32_t max_node_elements = 1000;

// The fatal mesh messages of the face and edge completion. Each prints its
// lines on the screen (and, where noted, in the run report) and ends the
// run with exit code 1. Element and node arguments are internal indices;
// the messages print user IDs.

// A face shared by a quadratic and a cubic element (corners of face face).
[[noreturn]] void report_mixed_degree_face(int32_t face);
// The deck position of an element (internal index and family) for a stop
// that lists elements: "Error in command *<keyword> at line L in file F" on
// the screen and in the run report, and one "#E#" record with the message
// at the element's card. False, with nothing written, for an element
// without a card of its own (one the set-up generated). The caller ends the
// run.
bool report_element_position(int32_t element, int32_t family, const std::string& message);

// The same for entry `entry` of a command or family code: false, with
// nothing written, when the entry has no card.
bool report_entry_position(int32_t code, int32_t entry, const std::string& message);

// Two owners of one face with the same corners in the same order; the
// second is named by its keyword, file and line.
[[noreturn]] void report_identical_elements(int32_t element1, int32_t family1, int32_t element2,
                                            int32_t family2);
// A face with more than two owners, none of them identical.
[[noreturn]] void report_overconnected_face(int32_t face);
// An element none of whose local faces lines up with a face it owns.
[[noreturn]] void report_bad_face_connectivity(int32_t element, int32_t family);
// An element whose faces cannot be lined up with a face of the table.
[[noreturn]] void report_connectivity_error(int32_t element, int32_t family);
// A quadratic hexahedron or prism owning an edge that none of its local
// edges has.
[[noreturn]] void report_edge_completion_error();
