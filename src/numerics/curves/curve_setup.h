// Model set-up of the curve and function table from the *CURVE and
// *FUNCTION entries of the deck: IDs checked and mapped, curve data scaled
// and stored, functions compiled and, where they depend on time, plastic
// strain or strain rate alone (or on nothing), tabulated; one integral curve
// appended per curve; the "[ CURVES ]" and "[ ANALYTICALLY DEFINED
// FUNCTIONS ]" sections of the run report and one tabulation file per curve
// and function written.
//
// The model set-up calls, in this order: build_curve_id_map, then (after
// reserving the table segments) curves_functions_echo, curves_add_integrals.
// During the run the history output calls append_function_tabulation.
#pragma once

#include <cstdint>

#include "database/identifier_maps.h"
#include "database/work_arrays.h"
#include "state/curve_state.h"
#include "report/command_codes.h"


// Integers of one *FUNCTION entry: 1 ID, 2 integration order, 3 argument
// quantity, 4 value quantity, 5 unit system, 6 field flag, 7 transform.
inline constexpr int32_t function_entry_ints = 7;
// Reals of one *FUNCTION entry: 1, 2 initial integrals, 3..102 the values of
// the tokens that name deck parameters (token j at real j + 2).
inline constexpr int32_t function_entry_reals = 102;
// Integer f of *FUNCTION entry m.
inline int32_t function_int(int32_t m, int32_t f) {
  return ia[ip_ikey[command_function] + function_entry_ints * (m - 1) + f - 1];
}
// Characters of one *FUNCTION entry: the title (80), the expression (160).
inline constexpr int32_t function_entry_text = 240;
inline constexpr int32_t expression_width = 160;

// IDs above generated_id_base, up to 100,000 more, belong to the curves and
// functions of material library text: built like all others, but neither
// listed nor written to tabulation files.
inline bool is_generated_id(int32_t id) {
  return id > generated_id_base && id <= generated_id_base + 100000;
}

// Sets n_curves, n_functions and max_curve_id (the largest curve or function
// ID) from the command records and returns in pair_count the pairs to
// reserve in ip_lc_val for the curves, their integral curves and the
// tabulated functions (the table grows past it when functions keep more).
void build_curve_id_map(int32_t& pair_count);

// Builds and lists the curve and function records (ip_lc_idat, ip_lc_rdat,
// ip_lc_u2i, ip_lc_expression reserved by the caller). Every input error is
// fatal.
void curves_functions_echo();

// Appends one integral curve per curve (the running trapezoid integral of
// its pairs) and sets n_integral_curves and n_curve_records.
void curves_add_integrals();

// At a history output time: one row (sim_time, value) appended to the
// tabulation file of every listed run-time function.
void append_function_tabulation();

// On a restart whose end time lies beyond the one the time functions were
// tabulated for: samples every tabulated time function again over the new
// run and points its record at the new pairs. sim_time is kept.
void retabulate_time_functions(double tabulated_end_time);
