// Queries over the records of the curve and function table beside the plain
// look-up: data range, extremes, inverse, integral and kind. None of them
// stores anything into the table. A curve is named by its record index
// (from curve_u2i) unless stated otherwise; a result of 1e20 (-1e20 for a
// largest value) means "not available".
#pragma once

#include <cstdint>

// x of the last pair of the curve with this user ID; 1e20 when no tabulated
// record has the ID.
double curve_last_abscissa(int32_t user_id);

// x of the first pair with the largest ordinate; 1e20 when the record is not
// tabulated or has no pairs.
double curve_abscissa_of_max(int32_t index);

// x of the first pair whose ordinate is exactly 0; 1e20 when there is none
// or the record is not tabulated.
double curve_first_zero(int32_t index);

// The piecewise-linear value at x, without the field short cut, the kind
// test or any store.
double curve_lookup(int32_t index, double x);

// Abscissa at which the curve or function reaches the value v, and the slope
// there. Tabulated record: the data searched on their ordinates (a rising
// curve is expected), extended linearly beyond the ends. Function: marched
// from the start abscissa (abscissa in) in steps of size step, with the
// evaluator variable of code 3000 + variable as argument, until within 0.1 %
// of v; a march that cannot reach v (flat, or not within the step bound) is
// a fatal input error of the material command (message 79).
void curve_inverse(int32_t index, double v, double& slope, double& abscissa, double step,
                   int32_t variable);

// Largest number of steps of the function march of curve_inverse.
inline constexpr int32_t curve_inverse_max_steps = 100000;

// Inverse of a tabulated record, as curve_inverse without the slope; the
// abscissa is left untouched when the record is not tabulated.
void curve_inverse_tabulated(int32_t index, double v, double& abscissa);

// The largest of 0 and the ordinates; the kind is not tested.
double curve_max_ordinate(int32_t index);

// The largest of 0 and y/x over the pairs whose x is not 0.
void curve_max_secant_slope(int32_t index, double& result);

// Smallest and largest ordinate of the pairs after the first whose x lies in
// [x_lo, x_hi]; 1e20 and -1e20 when there is none, when the record has fewer
// than two pairs or is not tabulated.
void curve_min_max_in_range(int32_t index, double x_lo, double x_hi, double& smallest,
                            double& largest);

int32_t curve_kind(int32_t index);

// Exact integral from a to b (a <= b) of the function the look-up defines,
// end segments extended; 0 when the record is not tabulated.
double curve_integral(int32_t index, double a, double b);
