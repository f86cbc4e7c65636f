/*
 * Adds the stored point loads to the nodal external forces of the current step and keeps totals
 * per entry. apply_point_forces clears the step forces of the output rows, then runs through the
 * records, several of which may feed one row, and finally writes the rows when output is due. The
 * rows stay in ra between calls, so the work in their fourth value carries over from step to step.
 */
#include "loads/point_forces.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "database/work_arrays.h"
#include "loads/load_state.h"
#include "state/physics_counts.h"
#include "numerics/coordinate_systems.h"
#include "numerics/curves/curve_table.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "report/text_fields.h"

namespace {

double* output_reals(int32_t row) { return &ra[ip_load_routput + load_record_width * int64_t{row - 1}]; }

}  // namespace

void apply_point_forces() {
  for (int32_t row = 1; row <= load_force_count; ++row) {
    double* out = output_reals(row);
    // The force sums are rebuilt in this call, but out[3] is left alone because it adds up work
    // over the run.
    out[0] = out[1] = out[2] = 0.0;
  }
  for (int32_t r = 1; r <= load_node_count; ++r) {
    const int64_t ir = ip_node_iload + load_record_width * int64_t{r - 1};
    const int64_t rr = ip_node_rload + load_record_width * int64_t{r - 1};
    const double start = ra[rr + 1];
    // Both ends of the window count as active. The curve runs on time since the start: with start
    // 2 and end 5, time 3 reads it at 1.
    if (sim_time < start || sim_time > ra[rr + 2]) continue;
    const int32_t node = ia[ir];
    double q = 0.0;
    load_curve(ia[ir + 1], sim_time - start, q);
    const double h = q * ra[rr];
    const int32_t direction = ia[ir + 2];
    double* force = &ra[ip_node_eforce + 3 * int64_t{node - 1}];
    const double* v = &ra[ip_node_velo + 3 * int64_t{node - 1}];
    double* out = output_reals(ia[ir + 5]);
    if (ia[ir + 3] != 0) {
      int32_t type = 0;
      double origin[3], axes[3][3], origin_velocity[3];
      get_coordinate_system(ia[ir + 3], 0, 0, type, origin, axes[0], axes[1], axes[2], origin_velocity);
      // The loaded axis is given in global components, so one record can load all three components
      // of the node.
      const double* e = axes[direction - 1];
      double power = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double f = h * e[c];
        force[c] += f;
        out[c] += f;
        power += f * v[c];
      }
      out[3] += time_step * power;
    } else {
      force[direction - 1] += h;
      out[direction - 1] += h;
      out[3] += h * v[direction - 1] * time_step;
    }
  }
  if (output_enabled == 1 && history_output_due()) write_force_rows();
}

void write_force_rows() {
  std::FILE* file = output_units[load_force_unit].file;
  if (file == nullptr) return;
  for (int32_t row = 1; row <= load_force_count; ++row) {
    const double* out = output_reals(row);
    std::string line = exponent_field(sim_time, 13, 6);
    line += pad_left(integer_text(ia[ip_load_ioutput + load_record_width * int64_t{row - 1}], 10), 10);
    line += exponent_field(std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]), 13, 5);
    for (int c = 0; c < 4; ++c) line += exponent_field(out[c], 13, 5);
    line += '\n';
    std::fputs(line.c_str(), file);
  }
}
