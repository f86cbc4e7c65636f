// The native user-material library named on the command line by "dll=":
// up to nine material models (slots 1 to 9, material types 10 to 18) as the
// library's routines "init_mat_user_N" (set-up, once per integration point)
// and "mat_user_N" (stress update, once per integration point and step),
// and "mat_user_set_state_variables", which declares the history layout of
// every slot. Every argument goes by address; the routines return nothing.
//
// The library is loaded once and never closed. Routines are looked up by
// their exact name through one cache per kind, so the loader is asked for
// each name at most once.
#pragma once

#include <cstdint>
#include <string>

// Set-up routine: history, parameters, stiffness 1, stiffness 2, node
// coordinates, element, point, family code.
using MatUserInit = void (*)(double*, double*, double*, double*, double*, int32_t*, int32_t*,
                             int32_t*);
// Update routine: strain, strain increment, stress, deformation gradient,
// stretch, failure flag, history, parameters, stiffness outputs 1, 2 and 3,
// element, point, family code, time step, time.
using MatUserUpdate = void (*)(double*, double*, double*, double*, double*, int32_t*, double*,
                               double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                               double*, double*);
// Declaration routine: history counts, material-direction positions, name
// flags, failure settings, curve positions, names.
using MatUserStateVariables = void (*)(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, char*);

// Loads the library at path (as given; a path without "/" is taken from the
// working folder). A library that does not load stops the run with
// " Error loading <path>" and the loader's reason, exit code 1.
void load_mat_user_dll(const std::string& path);

// The routine of that name, resolved through its kind's cache. With no
// library loaded the run stops with " Error, couldn't find user material
// file!", a routine the library lacks with " Error, couldn't find
// subroutine: <name>"; both exit code 1.
MatUserInit mat_user_init_entry(const char* name);
MatUserUpdate mat_user_update_entry(const char* name);
MatUserStateVariables mat_user_state_entry(const char* name);

// Routine names of slot 1 to 9: "init_mat_user_N" and "mat_user_N".
const char* mat_user_init_name(int32_t slot);
const char* mat_user_update_name(int32_t slot);

// Calls the library's "mat_user_set_state_variables" with the slot tables.
void call_mat_user_set_state_variables();

// The built-in declarations used without a library: slot 1 keeps three
// values ("Effective plastic strain", "Damage"; damage at 2, failure
// setting 2), slot 2 three ("Eigval 1" to "Eigval 3"), the others none.
void default_mat_user_state_variables();

// Model set-up of the slot tables: with a library its declaration routine,
// otherwise the defaults; then the script material's names; then every
// declared count and position is checked (a negative count, a position
// past the count or a curve position outside 1 to 100 stops the set-up,
// naming the slot and the library) and copied into the history tables of
// types 10 to 19.
void declare_user_material_slots();
