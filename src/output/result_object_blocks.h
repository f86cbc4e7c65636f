// The blocks of a result state that record the objects other than solid
// elements, and the mesh blocks that name those objects (springs 1026,
// rebar trusses 1029, SPR connectors 1033): failed tied slave nodes (1023,
// 1024), failed springs (1027),
// SPR connectors (1034, 1035), rebar trusses (1030, 1031), fragments (1053),
// glue lines (1054), material directions (1056, 1057) and spot-weld lists
// (1055). Each block is copied from its owner's records in the model
// database, doubles rounded to single precision; the SPR and rebar blocks
// add range records. Record words are counted from 1, as their owners
// document them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/result_state.h"

inline constexpr int32_t block_spring_ids = 1026;
inline constexpr int32_t block_rebar_trusses = 1029;
inline constexpr int32_t block_spr_ids = 1033;
inline constexpr int32_t block_failed_tie_nodes = 1023;
inline constexpr int32_t block_failed_tie_values = 1024;
inline constexpr int32_t block_failed_springs = 1027;
inline constexpr int32_t block_rebar_status = 1030;
inline constexpr int32_t block_rebar_quantity = 1031;
inline constexpr int32_t block_spr_state = 1034;
inline constexpr int32_t block_spr_damage = 1035;
inline constexpr int32_t block_fragment = 1053;
inline constexpr int32_t block_glue_line = 1054;
inline constexpr int32_t block_spot_weld_list = 1055;
inline constexpr int32_t block_direction_elements = 1056;
inline constexpr int32_t block_direction_vectors = 1057;

// Entity kinds and locations of the range records of these blocks.
inline constexpr int32_t range_entity_rebar = 8;
inline constexpr int32_t range_entity_spr = 16;
inline constexpr int32_t range_location_rebar = 5;
inline constexpr int32_t range_location_spr = 6;

// Record widths of the owners' segments.
inline constexpr int64_t tie_failure_record_words = 10;
inline constexpr int64_t spr_integer_words = 50;
inline constexpr int64_t spr_real_words = 60;
inline constexpr int64_t rebar_truss_words = 100;
inline constexpr int64_t glue_line_words = 100;
inline constexpr int64_t glue_point_words = 20;
inline constexpr int64_t spot_weld_list_words = 100;
inline constexpr int64_t spot_weld_point_words = 20;

// The rebar group keys: walking the trusses in order, word 10 of each truss
// whose group number (word 6) has not been seen before.
std::vector<int32_t> rebar_groups();

// Mesh blocks (state word 0), in the order of the objects' records: per
// spring its user ID and the user IDs of the first node of each of its two
// node groups (1026); per SPR connector its user ID (1033); per rebar truss
// its group key (word 10) and the user IDs of its end nodes (words 7, 8;
// 1029). The states' blocks 1027, 1034/1035 and 1030/1031 follow the same
// order.
byte_vector spring_ids_block();
byte_vector spr_ids_block();
byte_vector rebar_trusses_block();

// Block bodies; an empty body means the block is left out.
byte_vector failed_tie_nodes_block(int32_t state_index);
byte_vector failed_tie_values_block(int32_t state_index);
byte_vector failed_springs_block(int32_t state_index);
byte_vector spr_state_block(int32_t state_index);
// Adds the damage range of connector i to slot i.
byte_vector spr_damage_block(int32_t state_index, const std::string& damage_name,
                             RangeSlots& slots);
byte_vector rebar_status_block(int32_t state_index);
// Truss word `word` of every truss under `name`; adds each group's range to
// the group's slot (group g to slot g - 1).
byte_vector rebar_quantity_block(int32_t state_index, int32_t word, const std::string& name,
                                 const std::vector<int32_t>& group_keys, RangeSlots& slots);
// Fragment f (1-based), whose members start at member_offset (0-based) of
// the member lists.
byte_vector fragment_block(int32_t state_index, int32_t fragment, int64_t member_offset);
byte_vector glue_line_block(int32_t state_index, int32_t line);
byte_vector spot_weld_list_block(int32_t state_index, int32_t list);
// Group g (0-based) of the directions.
byte_vector direction_elements_block(int32_t state_index, const MaterialDirections& directions,
                                     int32_t group);
byte_vector direction_vectors_block(int32_t state_index, const MaterialDirections& directions,
                                    int32_t group);

// Blocks 1023 and 1024, when there are tie failure records.
void write_failed_tie_blocks(ResultWriter& writer, int32_t state_index);
// The blocks that follow the free nodes: springs, SPR connectors, rebar
// trusses, fragments, glue lines, material directions, spot-weld lists.
void write_object_blocks(ResultWriter& writer, RangeSlots& slots, int32_t state_index);
