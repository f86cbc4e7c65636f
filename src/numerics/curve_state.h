// Counts of the curve, function and table records, the evaluation point of
// analytic functions, and the evaluation of one curve or function record.
#pragma once

#include <cstdint>

// Tabulated curves and analytic functions share one record list: the
// n_curves curve records first, then the n_functions function records.
inline int32_t n_curves = 0;
inline int32_t n_functions = 0;
inline int32_t n_tables = 0;

// Point at which analytic functions are evaluated: two coordinate triples,
// the first read as (x, y, z).
inline double function_point[6] = {};

// Value of curve or function record `record` at x (analytic functions read
// function_point instead of x). Until the curve evaluator exists the build
// stops here with a message, rather than return a made-up value.
void load_curve_value(int32_t record, double x, double& value);
