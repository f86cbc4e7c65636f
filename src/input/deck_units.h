// Units of the deck: the unit-system and quantity words a deck may write,
// the quantity tables that tell which quantity each field of each command
// holds, and the lookups the card reader converts unit blocks with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/deck_line.h"

// Entries of the quantity tables (100 per command code or material type).
inline constexpr int32_t key_unit_entries = 200000;   // codes 1-999
inline constexpr int32_t mat_unit_entries = 10000;    // codes 1001-1100
inline constexpr int32_t comp_unit_entries = 10000;   // codes 2001-2100
inline constexpr int32_t geo_unit_entries = 5000;     // codes 3001-3050
inline constexpr int32_t csys_unit_entries = 1000;    // codes 4001-4010
inline constexpr int32_t idir_unit_entries = 1000;    // codes 5001-5010
inline constexpr int32_t dmg_unit_entries = 10000;    // codes 6001-6100
inline constexpr int32_t his_unit_entries = 10000;    // material types 1-100

inline constexpr int32_t quantity_strain = 28;

// The quantities of the material types' and the damage kinds' fields are
// declared by the material layer's field tables, which this layer may not
// include: the main program installs the function that writes them (the
// material layer's install_material_tables()) at start-up, before a deck is
// read. It writes the table of codes 1001 on (material types) and that of
// codes 6001 on (damage kinds), each addressed at its entry 1.
using MaterialQuantityWriter = void (*)(int32_t* mat_unit, int32_t* dmg_unit);
inline MaterialQuantityWriter material_quantity_writer = nullptr;

// Writes the fixed quantity tables. Each pointer addresses entry 1 of its
// table (entry k at pointer[k - 1]); the tables must be zeroed beforehand.
// Stops the program when no material quantity writer is installed.
void fill_unit_tables(int32_t* key_unit, int32_t* mat_unit, int32_t* comp_unit,
                      int32_t* geo_unit, int32_t* csys_unit, int32_t* dmg_unit,
                      int32_t* his_unit);

// Quantity code of field (1-based) of an entry of command_code, read from the
// tables in the model database; 0 for a field or code no table covers.
int32_t field_quantity_code(int32_t command_code, int32_t field);

// The quantity a value is converted with: strain and every code without
// conversion factors (21-29, 31 and above) count as dimensionless (0).
int32_t convertible_quantity_code(int32_t quantity_code);

// Upper-cases the letters of every comma-separated field of columns 1..n that
// is a plain word (no bracket, "%", operator sign), leaving masked columns.
void upcase_plain_fields(std::string& line, int n, const LineMask& mask);

// Deck pass 1: replaces unit-system and quantity words that stand as whole,
// unmasked fields starting in columns 1-80 by their codes.
void unit_names_to_codes(std::string& line, const LineMask& mask);

// Library text: the same for the library's word list (STRAIN gives 0) and a
// lone M, up to the first double quote, "#" or "*" of the line.
void library_unit_names_to_codes(std::string& line);

// Quantity code of the tag word starting at column (1-based); 0 for none.
int32_t quantity_code_of_word(std::string_view line, int column);

// Name of a unit system as written after "~CONVERT_FROM_" (empty for an
// unknown code).
std::string_view unit_system_name(int32_t unit_system_code);

// Unit system of a material-library unit index (1 SI ... 7 MMGMS); 0 for an
// index the library does not define.
int32_t library_unit_system(int32_t unit_index);

// The unit system of the run as the deck declares it with *UNIT_SYSTEM (found
// by deck pass 1); 0 when the deck declares none.
inline int32_t deck_unit_system = 0;

// The system a unit block converts into: the deck's declared system wherever
// the block stands, else the run's current one (0 counting as SI).
int32_t unit_block_target_system(int32_t run_unit_system);
