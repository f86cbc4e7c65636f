/*
 * Answers questions about curve records: end points, extremes, zeros, inverses and integrals.
 * Tabulated records are scanned pair by pair between the first and last pair numbers that the
 * record holds. For other records curve_inverse marches the function through the evaluator
 * instead, overwriting the evaluator's variable cell on the way. The integral treats the curve as
 * straight segments whose two end ones run on to infinity, and clips each to the wanted interval.
 */
#include "numerics/curves/curve_utilities.h"

#include <algorithm>

#include "database/message_codes.h"
#include "report/input_errors.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/evaluator_calls.h"
#include "report/command_codes.h"

namespace {

inline constexpr double not_available = 1e20;

bool is_tabulated(int32_t index) { return lc_int(index, lc_kind) == kind_tabulated; }
int32_t first_of(int32_t index) { return lc_int(index, lc_first_pair); }
int32_t last_of(int32_t index) { return lc_int(index, lc_last_pair); }

// Segment r-1, r whose ordinates bracket v, found as the look-up finds its
// abscissa segment; the abscissa at v on it.
void inverse_segment(int32_t index, double v, int32_t& r, double& abscissa) {
  const int32_t first = first_of(index), last = last_of(index);
  // Starting at the second pair keeps r - 1 inside the record, so at least two pairs are needed.
  // With pairs (0,0), (1,10), (3,20), v = 15 stops at the third pair, t is 0.5 and the abscissa is
  // 2.
  int32_t i = first + 1;
  while (i <= last && pair_y(i) < v) ++i;
  // A v above the last ordinate runs i past the end; the clamp then extends the last segment. In
  // the same data v = 30 gives t = 2 and abscissa 5.
  r = std::min(i, last);
  const double y0 = pair_y(r - 1), y1 = pair_y(r);
  // A level segment has no unique inverse; t = 0 picks its left end and avoids dividing by zero.
  const double t = y1 != y0 ? (v - y0) / (y1 - y0) : 0.0;
  abscissa = (1.0 - t) * pair_x(r - 1) + t * pair_x(r);
}

// Value at t of the line through pairs i and i+1 (the right value when
// their abscissas are equal, as the look-up gives).
double segment_line(int32_t i, double t) {
  const double x0 = pair_x(i), x1 = pair_x(i + 1);
  const double w = x0 == x1 ? 1.0 : (t - x0) / (x1 - x0);
  return (1.0 - w) * pair_y(i) + w * pair_y(i + 1);
}

// Integral over [lo, hi] clipped to [a, b] of the line of segment i.
double clipped_trapezoid(int32_t i, double lo, double hi, double a, double b) {
  const double c = std::max(lo, a), d = std::min(hi, b);
  // Pieces outside [a, b] and segments of zero width end here and add nothing.
  if (!(c < d)) return 0.0;
  return 0.5 * (d - c) * (segment_line(i, c) + segment_line(i, d));
}

void function_march(int32_t index, double v, double& slope, double& abscissa, double step,
                    int32_t variable) {
  double a_k = abscissa;
  set_variable_cell(variable, a_k);
  double f_k = 0.0;
  evaluate_record(index, f_k);
  // The direction is fixed once from the start value, which assumes a function that rises with its
  // variable: a target above it marches right, one below it marches left.
  const bool upward = v >= f_k;
  double a_next = a_k, f_next = f_k;
  for (int32_t steps = 1;; ++steps) {
    a_next = upward ? a_k + step : a_k - step;
    set_variable_cell(variable, a_next);
    evaluate_record(index, f_next);
    double miss = upward ? v - f_next : f_next - v;
    if (v != 0.0) miss /= v;
    if (!(miss > 0.001)) break;
    if (steps == curve_inverse_max_steps) {
      // The function does not come near the target within the bound (it
      // falls while the march rises, or levels off below it).
      input_error(command_material, 0, 0, 0, message_hardening_not_monotonic, 1);
      return;
    }
    a_k = a_next;
    f_k = f_next;
  }
  // Both forms give the change per unit of increasing abscissa, since the downward march has
  // a_next to the left of a_k.
  slope = upward ? (f_next - f_k) / step : (f_k - f_next) / step;
  // The last step is interpolated. For f = 3x, v = 10, start 0 and step 1 the march stops at 4
  // with values 9 and 12, so t is 1/3 and the abscissa 3.333.
  if (f_next != f_k) {
    const double t = (v - f_k) / (f_next - f_k);
    abscissa = (1.0 - t) * a_k + t * a_next;
  } else if (f_next != v) {
    input_error(command_material, 0, 0, 0, message_hardening_not_monotonic, 1);
  }
}

}  // namespace

double curve_last_abscissa(int32_t user_id) {
  // This query takes a user ID, unlike its neighbours, so the ID is first turned into a record
  // index, 0 meaning none.
  const int32_t index = curve_u2i(user_id, 0);
  if (index == 0 || !is_tabulated(index)) return not_available;
  return pair_x(last_of(index));
}

double curve_abscissa_of_max(int32_t index) {
  if (!is_tabulated(index)) return not_available;
  double best = -1e20, at = not_available;
  for (int32_t p = first_of(index); p <= last_of(index); ++p) {
    if (pair_y(p) > best) {
      best = pair_y(p);
      at = pair_x(p);
    }
  }
  return at;
}

double curve_first_zero(int32_t index) {
  if (!is_tabulated(index)) return not_available;
  for (int32_t p = first_of(index); p <= last_of(index); ++p) {
    if (pair_y(p) == 0.0) return pair_x(p);
  }
  return not_available;
}

double curve_lookup(int32_t index, double x) {
  double value = 0.0, slope = 0.0;
  tabulated_segment(first_of(index), last_of(index), x, value, slope);
  return value;
}

void curve_inverse(int32_t index, double v, double& slope, double& abscissa, double step,
                   int32_t variable) {
  if (!is_tabulated(index)) {
    function_march(index, v, slope, abscissa, step, variable);
    return;
  }
  int32_t r = 0;
  inverse_segment(index, v, r, abscissa);
  slope = (pair_y(r) - pair_y(r - 1)) / (pair_x(r) - pair_x(r - 1));
}

void curve_inverse_tabulated(int32_t index, double v, double& abscissa) {
  if (!is_tabulated(index)) return;
  int32_t r = 0;
  inverse_segment(index, v, r, abscissa);
}

double curve_max_ordinate(int32_t index) {
  double largest = 0.0;
  for (int32_t p = first_of(index); p <= last_of(index); ++p) largest = std::max(largest, pair_y(p));
  return largest;
}

void curve_max_secant_slope(int32_t index, double& result) {
  result = 0.0;
  for (int32_t p = first_of(index); p <= last_of(index); ++p) {
    // Pairs at x = 0 are skipped because y/x is undefined there. Pairs (0,5), (1,3), (2,8) give 3
    // and 4, so the result is 4.
    if (pair_x(p) != 0.0) result = std::max(result, pair_y(p) / pair_x(p));
  }
}

void curve_min_max_in_range(int32_t index, double x_lo, double x_hi, double& smallest,
                            double& largest) {
  smallest = 1e20;
  largest = -1e20;
  if (!is_tabulated(index) || last_of(index) - first_of(index) < 1) return;
  for (int32_t p = first_of(index) + 1; p <= last_of(index); ++p) {
    if (pair_x(p) >= x_lo && pair_x(p) <= x_hi) {
      smallest = std::min(smallest, pair_y(p));
      largest = std::max(largest, pair_y(p));
    }
  }
}

int32_t curve_kind(int32_t index) { return lc_int(index, lc_kind); }

double curve_integral(int32_t index, double a, double b) {
  if (!is_tabulated(index)) return 0.0;
  const int32_t first = first_of(index), last = last_of(index);
  if (last <= first) return 0.0;
  // Stands in for infinity as the outer limit of the two end pieces; clipping to [a, b] removes it
  // before any arithmetic uses it.
  constexpr double far = 1e300;
  // For pairs (0,0), (2,4) from 1 to 3 the left piece is empty, the middle gives 3 and the
  // extended right piece 5, in total 8.
  double sum = clipped_trapezoid(first, -far, pair_x(first), a, b);
  for (int32_t i = first; i < last; ++i) sum += clipped_trapezoid(i, pair_x(i), pair_x(i + 1), a, b);
  sum += clipped_trapezoid(last - 1, pair_x(last), far, a, b);
  return sum;
}
