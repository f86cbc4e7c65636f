/*
 * Computes the values of field functions at every integration point during model set-up. One pass
 * over the function entries serves three modes, which count the fields, record their IDs and
 * finally evaluate them. Evaluation writes each point's data into the shared evaluation context,
 * and the function then reads it from there.
 */
#include "numerics/curves/field_functions.h"

#include "database/element_queries.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "report/input_errors.h"
#include "numerics/curves/curve_setup.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "numerics/expression/function_slots.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"

namespace {

inline constexpr int32_t field_flag = 6;
inline constexpr int32_t field_record_width = 10;

// Value of the function at the point whose cells the caller has set: a
// tabulated record is looked up at 0 (its value and slope stored as by any
// look-up), any other evaluated.
double field_value(int32_t record) {
  double value = 0.0;
  if (lc_int(record, lc_kind) == kind_tabulated) {
    load_curve(record, 0.0, value);
  } else {
    value = evaluate_function_value(record);
  }
  return value;
}

void evaluate_field(int32_t record, int32_t k) {
  EvaluationContext& context = evaluation_context();
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
        double xyz[3] = {0.0, 0.0, 0.0};
        IP_COORD(&e, &f, &ip, xyz);
        // The cells must be filled before field_value runs, because the function takes its
        // arguments from the context and not from parameters. Both the lower-case and the capital
        // coordinates receive the same position.
        context.cell[cell_x] = context.cell[cell_X] = xyz[0];
        context.cell[cell_y] = context.cell[cell_Y] = xyz[1];
        context.cell[cell_z] = context.cell[cell_Z] = xyz[2];
        context.cell[cell_sigy0] = element_ip_yield_stress_get(e, f, ip);
        element_ip_field_set(e, f, ip, k, field_value(record));
      }
    }
  }
}

}  // namespace

void setup_curves_functions(int32_t mode) {
  const int32_t n = command_count[command_function];
  int32_t k = 0;
  for (int32_t m = 1; m <= n; ++m) {
    if (function_int(m, field_flag) == 0) continue;
    // The number is raised in the same way in every mode, and before any error check, so a field
    // keeps its number from mode to mode even when an earlier one has an invalid ID.
    ++k;
    const int32_t id = function_int(m, 1);
    if (mode == 1) {
      ++n_fields;
    } else if (mode == 2) {
      // Records start at multiples of ten integers; field 3 writes its ID at offset 20.
      ia[ip_field_idata + field_record_width * (k - 1)] = id;
    } else if (mode == 3) {
      const int32_t record = curve_u2i(id, 0);
      if (record == 0) {
        input_error(command_function, m, 0, 0, message_invalid_curve, 1);
        continue;
      }
      lc_int(record, lc_field_number) = k;
      evaluate_field(record, k);
    }
  }
  // One entry more than the number of fields lets the values be indexed by field number, which
  // starts at 1.
  if (mode == 1) point_field_values.assign(static_cast<size_t>(n_fields) + 1, 0.0);
}
