// Helpers shared by the load set-ups: the stored title of an entry, the
// curve-range warning of the attention file, the title block of a load's
// time-history file and the per-node flag array of a selection.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The first `width` characters of the entry's stored title; empty when the
// command stores fewer.
std::string_view load_entry_title(int32_t command_code, int32_t entry, int32_t width);

// "Curve is being used beyond its last data point in <keyword>", the curve's
// ID and a blank line in the attention file, with warning flag 15, when the
// curve's last abscissa lies below limit. A function never warns.
void warn_curve_range(std::string_view keyword, int32_t curve_id, double limit);

// The title block of a load's history file: the ruler lines, then one "#%"
// line per entry (80-character label and the ID in ten columns) and "#".
// Nothing when the file is not open.
void write_load_title_block(std::FILE* file, const std::vector<std::pair<std::string, int32_t>>& entries);

// Opens the unit on the output table entry's path, stopping the run with an
// error naming the file when it cannot be created.
void open_load_history_file(int32_t unit, int32_t table_entry);

// The expression-language cells a load publishes for a point of the model:
// position, initial position, velocity, normal, normal velocity.
void publish_point_state(const double x[3], const double x0[3], const double v[3],
                         const double normal[3]);

// Flags the faces of the face set with this ID (face k at face_flags[k - 1]);
// false for an unknown set.
bool flag_face_set_faces(int32_t id, std::vector<int32_t>& face_flags);

// Every node of a flagged face: its corners and its edge and interior nodes.
void flag_nodes_of_faces(const std::vector<int32_t>& face_flags, std::vector<int32_t>& node_flags);

// The input message of a selected entity that does not exist, by entity
// type (node 16, node set 7, part 1, part set 2, geometry 5, geometry set
// 89); 0 for a type without one.
int32_t missing_entity_message(int32_t entity_type);

// The title echo of the load reports: the first 31 characters, or "not
// defined" when the title starts with a blank.
std::string load_echo_title(std::string_view title);
