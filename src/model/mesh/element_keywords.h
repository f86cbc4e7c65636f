// The element keywords of the mesh and the family each one starts in: the
// solid families in family-code order (tetl, hexl, tetq, hexq, tetc, hexc,
// pril, priq, pric) and the shells. A keyword's integer record is the user
// element ID, the user part ID, then the user node IDs in the keyword's node
// order.
#pragma once

#include <cstdint>

// Command code of the keyword of each solid family code 1..9 (entry 0 unused).
inline constexpr int32_t family_keyword_code[10] = {0, 2, 3, 4, 5, 6, 7, 34, 53, 50};
inline constexpr int32_t shell_keyword_code = 26;
inline constexpr int32_t lprism_keyword_code = 34;

// Field of a keyword record: 1 user ID, 2 part ID, 2 + k node k.
int32_t keyword_field(int32_t family, int32_t entry, int32_t field);
// The same for the shell keyword.
int32_t shell_field(int32_t entry, int32_t field);

// Position in ia of a field of a keyword record (for the routines that
// normalise records in place).
int64_t keyword_field_slot(int32_t command_code, int32_t entry, int32_t field);

// Internal index of a node ID named in field `field` of a record; an unknown
// ID is " Invalid node ID" with the ID, at that field of the record's first
// line (fatal).
int32_t record_node(int32_t command_code, int32_t entry, int32_t field, int32_t node_id);

// One solid element's keyword record by its entry number within its keyword
// and its keyword family (1..9), as ip_element_u2k holds them. The node IDs
// are the family's node list: for family 7 the six prism nodes, node 6
// taken from node 7 of a record collapsed as 5 5 6 6 (a pyramid's six
// nodes, 5 equal to 6 and no node 7, are read as they stand).
void locate_keyword_record(int32_t entry, int32_t family, int32_t& user_id, int32_t& part_id,
                           int32_t* node_ids);
// Writes the user ID, part ID and node IDs (six for family 7) back.
void store_keyword_record(int32_t entry, int32_t family, int32_t user_id, int32_t part_id,
                          const int32_t* node_ids);
