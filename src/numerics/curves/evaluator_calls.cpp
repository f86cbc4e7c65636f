/*
 * Passes curve-table requests to the expression evaluator. Arguments travel through the shared
 * evaluation context, so the cells must be set before a record is evaluated.
 */
#include "numerics/curves/evaluator_calls.h"

#include "state/expression_state.h"
#include "numerics/expression/function_slots.h"

void evaluate_record(int32_t slot, double& value) { value = evaluate_function_value(slot); }

void set_variable_cell(int32_t variable, double value) {
  // Name code 3000 + variable is context cell variable - 150.
  const int32_t cell = variable - 150;
  // Variable 162 lands in cell 12; a number that maps outside the cells is ignored.
  if (cell >= 1 && cell <= evaluation_cells) evaluation_context().cell[cell] = value;
}

void set_state_cells(double p, double epsp, double sigy0, double temperature, double dmg) {
  EvaluationContext& context = evaluation_context();
  context.cell[cell_p] = p;
  context.cell[cell_epsp] = epsp;
  context.cell[cell_sigy0] = sigy0;
  context.cell[cell_T] = temperature;
  context.cell[cell_dmg] = dmg;
}
