// The curve table's calls into the expression evaluator, in one place: the
// evaluation of a function record and the state cells of LOAD_FUNCTION.
#pragma once

#include <cstdint>

// Value of function slot `slot` (mode 0, geometry flag 0).
void evaluate_record(int32_t slot, double& value);

// Sets the evaluator variable of name code 3000 + variable (162: epsp).
void set_variable_cell(int32_t variable, double value);

// Sets the evaluator's cells p, epsp, sigy0, T and dmg.
void set_state_cells(double p, double epsp, double sigy0, double temperature, double dmg);
