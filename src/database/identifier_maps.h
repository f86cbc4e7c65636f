// Translation between the user IDs of the input deck and the internal
// (1-based) indices of the model database, and searches among the stored
// command entries.
//
// Nodes and elements have maps by user ID that are direct (one slot per
// possible user ID) while the largest ID is within a few times the count of
// IDs, and sorted tables searched by halving beyond; paths have direct maps;
// parts, materials, rigid bodies, coordinate systems, curves and functions,
// fields, tables, sensors and joints are searched linearly, the first record
// with the ID winning. An absent ID gives 0. node_u2i, part_u2i and csys_u2i
// take a report code: when it is not 0, an absent ID is a fatal input error
// reported under that command code.
//
// The maps read the model database only. The direct maps check their user
// ID against the map's extent, so an ID from the deck or a plug-in never
// reads outside the map.
#pragma once

#include <cstdint>

#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "database/command_codes.h"

// ---- node and element maps ---------------------------------------------
//
// Node map: ip_node_u2i (and, during set-up, ip_node_u2k) hold one entry per
// user ID 1..max_node_uid when direct; when sorted they are empty and an ID
// is found in ip_node_i2u, whose IDs ascend with the internal index.
//
// Element map: slots in ascending user ID order. ip_element_u2i holds three
// integers per slot (index, family, requested family), ip_element_u2k two
// (entry within its keyword, keyword family). Direct: slot s is user ID s,
// max_element_uid slots. Sorted: one slot per element ID, and the slots' IDs
// follow the 3 x slots records in ip_element_u2i.

// A direct map for IDs up to largest_id among count IDs: small ones, or ones
// within four times the count. Beyond, a direct map would mostly hold gaps.
bool direct_id_map(int64_t largest_id, int64_t count);

// Whether the node map is direct (its segment spans max_node_uid entries).
bool node_map_direct();

// Element map slots: their number, the user ID of a slot, the slot of an ID
// (0 when no slot has it), the first integer of a slot's u2i and u2k records.
bool element_map_direct();
int64_t element_map_slots();
int32_t element_slot_user_id(int64_t slot);
int64_t element_slot(int32_t user_id);
inline int64_t element_u2i_record(int64_t slot) { return ip_element_u2i + 3 * (slot - 1); }
inline int64_t element_u2k_record(int64_t slot) { return ip_element_u2k + 2 * (slot - 1); }
// Index within the family and family code of the element of a slot (also
// the result); 0, 0 for an empty slot.
int32_t element_at_slot(int64_t slot, int32_t& index, int32_t& family);

int32_t node_u2i(int32_t user_id, int32_t report_code);
// 0 for index 0.
int32_t node_i2u(int32_t index);
// Position of the first stored *NODE entry with the ID; 0 when none.
int32_t node_command_search(int32_t user_id);
// Current coordinates / velocity of a node; an unknown ID stops the run
// (reported under *FUNCTION).
void node_coord_by_user_id(int32_t user_id, double xyz[3]);
void node_velocity_by_user_id(int32_t user_id, double v[3]);

// Index within the family (0 when no element has the ID) and family code
// (also the result).
int32_t element_u2i(int32_t user_id, int32_t& index, int32_t& family);
// Position of the element's entry among its element command's entries and
// the command's family code (also the result); both 0 for family codes
// other than 1..9 and 100.
int32_t element_u2k(int32_t index, int32_t family, int32_t& entry, int32_t& command_family);
// User ID of a solid element; 0 for family codes other than 1..9.
int32_t solid_element_i2u(int32_t index, int32_t family);

int32_t part_u2i(int32_t user_id, int32_t report_code);
int32_t part_i2u(int32_t index);
// Position of the first stored *PART entry whose first part ID is the ID.
int32_t part_command_search(int32_t user_id);
// Rigid body made of the part (internal part index); 0 when none.
int32_t rigid_part_u2i(int32_t part_index);

int32_t mat_i2u(int32_t index);
int32_t material_index_search(int32_t user_id);
int32_t eos_i2u(int32_t index);

int32_t csys_u2i(int32_t user_id, int32_t report_code);
int32_t csys_i2u(int32_t index);

// Curves and functions share one ID space; curve records come first.
int32_t curve_u2i_search(int32_t user_id);
int32_t curve_i2u(int32_t index);
int32_t curve3d_u2i(int32_t user_id);

int32_t field_u2i(int32_t user_id);
int32_t table_u2i(int32_t user_id);
int32_t sensor_u2i(int32_t user_id);
int32_t joint_u2i(int32_t user_id);

// Position (1..n) of the first entry of list equal to value; 0 when none or
// when n is 0 or less.
int32_t find_in_list(int32_t value, const int32_t* list, int32_t n);

// The reporter of an absent ID, a fatal input error under a command code
// with a message code: the input error reporter's report_absent_id, which
// sits above the model database; the main program installs it
// (run/layer_services.h). Without it an absent ID ends the run, exit code 1.
inline void (*absent_id_reporter)(int32_t command_code, int32_t message_code) = nullptr;
