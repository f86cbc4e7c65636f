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

// The command code of every keyword under its name (command_node = 1 ...),
// declared from command_codes.def.
#define COMMAND(name, code, keyword) inline constexpr int32_t name = code;
#include "database/command_codes.def"
#undef COMMAND

// *OUTPUT_SECTION and *ORLU_TEMBA share the number 157 in the deck's code
// table, with different card layouts. *OUTPUT_SECTION keeps 157 (the section
// output set-up reads it); *ORLU_TEMBA is stored under this free slot so the
// two never mix their entries (code_orlu_temba in command_codes.def). Error
// reports name each by its keyword.
