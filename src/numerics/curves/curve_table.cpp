#include "numerics/curves/curve_table.h"

#include "database/identifier_maps.h"

#include "database/message_codes.h"
#include "report/input_errors.h"
#include "numerics/curves/evaluator_calls.h"
#include "state/run_control.h"

namespace {

// The deck reader's record: what evaluations write while the table does not
// hold their index.
int32_t scratch_ints[lc_record_width] = {};
double scratch_reals[lc_record_width] = {};

bool table_holds(int32_t record) {
  return curve_phase != -1 && record >= 1 && record <= n_curve_records;
}

// Steps shared by every look-up: the field short cut, then the evaluator
// for records that are not tabulated. Returns true when value is final.
inline bool field_or_function(int32_t index, double& value) {
  const int32_t field = lc_int(index, lc_field_number);
  if (field != 0 && curve_phase != 1) {
    value = point_field_row()[field];
    return true;
  }
  if (lc_int(index, lc_kind) != kind_tabulated) {
    evaluate_record(index, value);
    return true;
  }
  return false;
}

}  // namespace

int32_t* curve_int_record(int32_t record) {
  if (table_holds(record)) return &lc_int(record, 1);
  return scratch_ints;
}

double* curve_real_record(int32_t record) {
  if (table_holds(record)) return &lc_real(record, 1);
  return scratch_reals;
}

bool tabulated_segment(int32_t first, int32_t last, double x, double& value, double& slope) {
  value = slope = 0.0;
  // No pairs: an empty run (last below first), or a record whose pairs are
  // not placed yet (first = last = 0, a time function that set-up has not
  // tabulated when another function calls it).
  if (last < 1 || last < first) return false;
  int32_t i = first + 1;
  if (last > first) {
    while (i <= last && pair_x(i) < x) ++i;
  }
  const int32_t r = i < last ? i : last;
  const double x0 = pair_x(r - 1), x1 = pair_x(r);
  const double y0 = pair_y(r - 1), y1 = pair_y(r);
  const double w = x0 == x1 ? 1.0 : (x - x0) / (x1 - x0);
  value = (1.0 - w) * y0 + w * y1;
  slope = (y1 - y0) / (x1 - x0);
  return true;
}

bool curve_id_map_direct() {
  // The map lies just before ip_lc3d_idat: its room is the distance of the two.
  return db_position(ip_lc3d_idat) - db_position(ip_lc_u2i) >= int64_t{max_curve_id};
}

int32_t curve_u2i(int32_t id, int32_t command_code) {
  int32_t index = 0;
  if (id >= 1 && id <= max_curve_id) {
    index = curve_id_map_direct() ? ia[ip_lc_u2i + id - 1] : curve_u2i_search(id);
  }
  if (index == 0 && command_code != 0) {
    input_error(command_code, 0, 0, 0, message_invalid_curve, 1);
  }
  return index;
}

void load_curve(int32_t index, double x, double& value) {
  if (field_or_function(index, value)) return;
  double slope = 0.0;
  if (!tabulated_segment(lc_int(index, lc_first_pair), lc_int(index, lc_last_pair), x, value,
                         slope)) {
    return;
  }
  store_shared_real(lc_real(index, lc_value), value);
  store_shared_real(lc_real(index, lc_slope), slope);
}

double load_curve_value(int32_t index, double x) {
  double value = 0.0, slope = 0.0;
  if (field_or_function(index, value)) return value;
  tabulated_segment(lc_int(index, lc_first_pair), lc_int(index, lc_last_pair), x, value, slope);
  return value;
}

void load_function(int32_t index, double x, double& value, double p, double epsp, double sigy0,
                   double temperature, double dmg) {
  set_state_cells(p, epsp, sigy0, temperature, dmg);
  load_curve(index, x, value);
}

void curves_evaluate_all() {
  const int32_t n = n_curves + n_functions;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t kind = lc_int(k, lc_kind);
    double value = 0.0;
    if (kind == kind_tabulated) {
      double slope = 0.0;
      tabulated_segment(lc_int(k, lc_first_pair), lc_int(k, lc_last_pair), sim_time, value, slope);
      lc_real(k, lc_value) = value;
      lc_real(k, lc_slope) = slope;
    } else if (kind == kind_run_time) {
      field_or_function(k, value);
      lc_real(k, lc_value) = value;
    }
  }
}

void reset_function_marks() {
  for (int32_t k = 1; k <= n_curve_records; ++k) {
    if (lc_int(k, lc_kind) == kind_run_time) lc_int(k, lc_step_mark) = 0;
  }
}

void LOAD_CURVE(const int32_t* index, const double* x, double* value) {
  load_curve(*index, *x, *value);
}

int32_t CURVE_U2I(const int32_t* id, const int32_t* command_code) {
  return curve_u2i(*id, *command_code);
}

void LOAD_FUNCTION(const int32_t* index, const double* x, double* value, const double* p,
                   const double* epsp, const double* sigy0, const double* temperature,
                   const double* dmg) {
  load_function(*index, *x, *value, *p, *epsp, *sigy0, *temperature, *dmg);
}
