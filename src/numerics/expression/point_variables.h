// The variables of the expression language that a function of the state of
// a point, face or element reads: current and reference positions, the
// velocity, the unit normal with the normal velocity, the temperature. They
// are written into the evaluation context of the calling thread.
#pragma once

#include <cstdint>

#include "state/expression_state.h"

inline void set_position_variables(const double xyz[3], const double reference[3]) {
  EvaluationContext& c = evaluation_context();
  for (int32_t d = 0; d < 3; ++d) {
    c.cell[cell_x + d] = xyz[d];
    c.cell[cell_X + d] = reference[d];
  }
}

inline void set_motion_variables(const double velocity[3], const double normal[3]) {
  EvaluationContext& c = evaluation_context();
  double vn = 0.0;
  for (int32_t d = 0; d < 3; ++d) {
    c.cell[cell_vx + d] = velocity[d];
    c.cell[cell_xnorm + d] = normal[d];
    vn += velocity[d] * normal[d];
  }
  c.cell[cell_vnorm] = vn;
}

inline void set_temperature_variable(double temperature) { evaluation_context().cell[cell_T] = temperature; }
