// The material table set-up and report: turns the stored material commands
// into the material tables (ip_mat_i2u, ip_mat_type, ip_mat_parm, ip_mat_fcn;
// materials in ascending order of user ID), attaches the damage property,
// thermal property and equation of state that each material names, applies
// the input rules of its type (defaults, curve look-ups, derived constants),
// checks the elastic data, writes "[ MATERIAL PROPERTIES ]" and the
// plausibility warnings, then "[ DAMAGE PROPERTIES ]" and "[ THERMAL
// PROPERTIES ]".
//
// The four material segments must be sized for n_materials before the call.
// A type whose model this build lacks stops the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/command_codes.h"
#include "report/command_codes.h"

// brittle_damage_present is set to 1 when some material carries damage type 8.
void print_material_properties(int32_t& brittle_damage_present);

// The internal index of the material whose parameter block starts at prm,
// and the entry of its material command (for input errors found at set-up);
// 0 for a block outside the material table or a material without a command.
int32_t material_index_of_parameters(const double* prm);
int32_t material_entry_of(int32_t material_index);

// The deck line, counted from the keyword, of data card `card` (1 = the first
// data card) of material command entry `entry`: one more when the entry
// starts with a title card. Input errors of material entries name this line.
int32_t material_card_line(int32_t entry, int32_t card);

// One entry of "[ DAMAGE PROPERTIES ]": ID, title, type, failure type, the
// irregularization lines and the model parameters p (sixteen) of the type.
void print_damage_property(int32_t id, int32_t type, int32_t failure, int32_t interface_flag,
                           const double* p, double factor, double cap, std::string_view title);
