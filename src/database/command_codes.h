// The command codes of the deck keywords: the keys under which the model
// database keeps each command's records (ip_ikey[code], command_count[code]),
// and the codes of error reports that name no keyword. The names, keyword
// words and the keyword matching of the codes are the reporter's
// (report/command_codes.h).
#pragma once

#include <cstdint>

// Codes of error reports that name no keyword of their own.
inline constexpr int32_t code_parameter = 10000;        // expression or *PARAMETER line
inline constexpr int32_t code_silent = 20000;           // reports nothing
inline constexpr int32_t code_invalid_command = 30000;  // a card that is no keyword
inline constexpr int32_t code_include = 40000;          // deck pass 1: *INCLUDE
inline constexpr int32_t code_mat_library = 40001;      // deck pass 1: *MAT_LIBRARY
inline constexpr int32_t code_element_solid = 40002;    // deck pass 1: *ELEMENT_SOLID
inline constexpr int32_t code_mat_object = 40003;       // deck pass 1: *MAT_OBJECT

// Command codes of the keywords that several files name.
inline constexpr int32_t command_node = 1;
inline constexpr int32_t command_material = 9;
inline constexpr int32_t command_part = 10;
inline constexpr int32_t command_set_part = 11;
inline constexpr int32_t command_time = 21;
inline constexpr int32_t command_curve = 23;
inline constexpr int32_t command_contact_legacy = 25;
inline constexpr int32_t command_gpu = 30;
inline constexpr int32_t command_output = 36;
inline constexpr int32_t command_coordinate_system = 38;
inline constexpr int32_t command_debug = 42;
inline constexpr int32_t command_particle_domain = 132;
inline constexpr int32_t command_smp = 43;
inline constexpr int32_t command_sph_fluid = 47;
inline constexpr int32_t command_path = 62;
inline constexpr int32_t command_output_state = 68;
inline constexpr int32_t command_transform = 74;
inline constexpr int32_t command_function = 76;
inline constexpr int32_t command_unit_system = 82;
inline constexpr int32_t command_analysis_type = 94;  // also *ANALYSIS_EXPLICIT
inline constexpr int32_t command_gpu_device = 101;
inline constexpr int32_t command_gpu_priority = 103;
inline constexpr int32_t command_contact = 110;
inline constexpr int32_t command_add_mass = 113;
inline constexpr int32_t command_beta = 115;
inline constexpr int32_t command_speed = 119;
inline constexpr int32_t command_contact_rebar = 121;
inline constexpr int32_t command_velocity_cap = 130;
inline constexpr int32_t command_kwil = 138;
inline constexpr int32_t command_output_user = 141;
inline constexpr int32_t command_transform_end = 142;
inline constexpr int32_t command_table = 145;
inline constexpr int32_t command_map = 149;
inline constexpr int32_t command_gpu_advanced = 150;
inline constexpr int32_t command_vorteq = 154;
inline constexpr int32_t command_specimen = 155;

// *OUTPUT_SECTION and *ORLU_TEMBA share the number 157 in the deck's code
// table, with different card layouts. *OUTPUT_SECTION keeps 157 (the section
// output set-up reads it); *ORLU_TEMBA is stored under this free slot so the
// two never mix their entries. Error reports name each by its keyword.
inline constexpr int32_t code_orlu_temba = 158;
