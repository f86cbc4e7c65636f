// The seven unit systems. The solver computes in whatever consistent system
// the deck uses and never converts the model itself; the table serves the
// conversion of values a deck gives in another system, the labels of output
// quantities and the "[ UNITS ]" section of the run report.
#pragma once

#include <cstdint>
#include <string>

// unit_system_code: 1 SI, 2 MMTONS, 3 CMGUS, 4 IPS, 5 MMKGMS, 6 CMGS, 7 MMGMS;
// 0 means none given and counts as SI wherever a system is needed.
inline constexpr int32_t unit_system_count = 7;
inline constexpr int32_t quantity_code_count = 40;

// The run's unit system, set by the *UNIT_SYSTEM card; 0 until then.
inline int32_t model_unit_system = 0;

// Per system (1..7) and quantity code (1..40): that system's units in one SI
// unit; 0 for quantity codes without a rule.
inline double unit_factor_table[unit_system_count + 1][quantity_code_count + 1] = {};

// The column of the run's system (SI when none is selected), read by the
// reports and output writers that scale values.
inline double current_unit_factors[quantity_code_count + 1] = {};

// Fills the table, selects the current column, and writes "[ UNITS ]" when
// the run has a unit system.
void init_unit_systems();

// The value, given in system from_system, expressed in the run's system.
double unit_factor(double value, int32_t quantity_code, int32_t from_system);

// The same conversion into an explicitly given system.
double unit_factor_between(double value, int32_t quantity_code, int32_t from_system,
                           int32_t to_system);

// The 20-character, blank-padded name of a quantity code ("unknown" when it
// has none).
std::string quantity_name(int32_t quantity_code);
