/*
 * Writes the state at the current time as fixed-width text rows: one per rebar part to one output
 * unit, one per rebar sensor to another. Both writers do nothing while output is disabled or their
 * unit has no file. The values come from the rebar records and nodal arrays as they stand, except
 * for the slip, which rebar_node_slip works out for the last sensor column.
 */
#include "connectors/rebar_output.h"

#include <cmath>
#include <string>

#include "connectors/rebar_records.h"
#include "database/element_queries.h"
#include "database/work_arrays.h"
#include "maths/solid_shape.h"
#include "model/run_controls.h"
#include "report/exponent_field.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/family_codes.h"
#include "state/nodal_state.h"
#include "state/run_control.h"
#include "state/sensor_counts.h"

namespace {

constexpr int32_t rebar_out_unit = 124;
constexpr int32_t sensor_rebar_out_unit = 123;

std::string row_head(int32_t id) { return exponent_field(sim_time, 13, 6) + pad_left(integer_text(id, 10), 10); }

}  // namespace

// Distance between the node and the material point in which it was found: the found local
// coordinates are mapped through the element's current node positions, so motion shared with the
// solid does not count.
double rebar_node_slip(int32_t r) {
  bool same = true;
  for (int32_t w = 0; w < 3; ++w)
    same = same && rebar_node_real(r, rebar_node_rword::local + w) ==
                       rebar_node_real(r, rebar_node_rword::found_local + w);
  if (same) return 0.0;
  int32_t h = rebar_node_int(r, rebar_node_iword::found_element),
          f = rebar_node_int(r, rebar_node_iword::found_family);
  // An uncoupled node has no element to measure against.
  if (h == 0) return 0.0;
  int32_t nodes[64];
  double shape[64];
  ELEMENT_NODES(&h, &f, nodes);
  // Passes the address of the first local coordinate, so these words must stay consecutive in the
  // record.
  element_shape(&rebar_node_real(r, rebar_node_rword::found_local), f, shape);
  double d2 = 0.0;
  const double* x = ra + ip_node_coord + 3 * int64_t{rebar_model_node(r) - 1};
  for (int d = 0; d < 3; ++d) {
    double x0 = 0.0;
    for (int32_t k = 0; k < nodes_per_element[f]; ++k) x0 += shape[k] * ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + d];
    d2 += (x0 - x[d]) * (x0 - x[d]);
  }
  return std::sqrt(d2);
}

void write_rebar_output() {
  std::FILE* file = output_units[rebar_out_unit].file;
  if (output_enabled != 1 || file == nullptr) return;
  for (int32_t g = 1; g <= rebar_part_count; ++g) {
    std::string row = row_head(rebar_part_int(g, rebar_part_word::user_part));
    // The columns follow the numbering of the record words; a word added between mass and energies
    // becomes a new column.
    for (int32_t w = rebar_part_word::mass; w <= rebar_part_word::energies; ++w)
      row += exponent_field(rebar_part_real(g, w), 13, 5);
    write_output_line(file, row);
  }
}

void write_rebar_sensors() {
  std::FILE* file = output_units[sensor_rebar_out_unit].file;
  if (output_enabled != 1 || file == nullptr || rebar_truss_count == 0) return;
  for (int32_t s = 1; s <= n_sensors; ++s) {
    const int32_t* record =
        ia + ip_sensor_idata + int64_t{sensor_idata_width} * (s - 1) - 1;  // record[k] is word k
    if (record[sensor_iword::kind] != sensor_kind_rebar) continue;
    // A rebar sensor's node, rebar node and truss.
    const int32_t n = record[sensor_iword::node], r = record[sensor_iword::element],
                  t = record[sensor_iword::family];
    std::string row = row_head(record[sensor_iword::id]);
    auto add = [&row](double v) { row += exponent_field(v, 13, 5); };
    for (int d = 0; d < 3; ++d) add(ra[ip_node_coord + 3 * int64_t{n - 1} + d]);
    for (int d = 0; d < 3; ++d) add(ra[ip_node_velo + 3 * int64_t{n - 1} + d]);
    add(truss_real(t, truss_rword::stress));
    add(rebar_node_real(r, rebar_node_rword::bond_stress));
    add(truss_real(t, truss_rword::axial_force));
    // Bond force: an area of 50 at a bond stress of 2 prints 100.
    add(rebar_node_real(r, rebar_node_rword::bond_area) *
        rebar_node_real(r, rebar_node_rword::bond_stress));
    add(truss_real(t, truss_rword::plastic_strain));
    add(truss_real(t, truss_rword::plastic_rate));
    add(truss_real(t, truss_rword::damage));
    add(rebar_node_slip(r));
    write_output_line(file, row);
  }
}
