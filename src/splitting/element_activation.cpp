#include "splitting/element_activation.h"

#include <string>
#include <vector>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/gpu_element_state.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/activation_records.h"
#include "elements/element_phases.h"
#include "elements/reference_reset.h"
#include "maths/tensor_algebra.h"
#include "materials/eroded_elements.h"
#include "materials/stress_invariants.h"
#include "model/geometry/entity_selection.h"
#include "model/parts/part_tables.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "output/part_output.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/energy_terms.h"
#include "state/expression_state.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "geometry_update/geometry_state.h"

namespace {

constexpr int32_t title_length = 160;
constexpr double never = 1e20;

struct Entry {
  int32_t id = 0, type = 0, entity = 0, activation_curve_id = 0, deactivation_curve_id = 0;
  double activation_time = 0.0, deactivation_time = 0.0, xi = 0.0;
  std::string title;
  int32_t data_line = 1;
};

Entry read_entry(int32_t c) {
  const int32_t code = command_activate_element;
  Entry x;
  x.id = entry_int(code, c, 1);
  x.type = entry_int(code, c, 2);
  x.entity = entry_int(code, c, 3);
  x.activation_time = entry_real(code, c, 1);
  x.deactivation_time = entry_real(code, c, 2);
  x.xi = entry_real(code, c, 3);
  x.activation_curve_id = entry_curve(code, c, 1);
  x.deactivation_curve_id = entry_curve(code, c, 2);
  int32_t has_title = 0;
  x.title = std::string(trim_right(title_or_default(entry_text(code, c, 1, title_length), title_length, has_title)));
  x.data_line = 1 + has_title;
  if (x.deactivation_time == 0.0) x.deactivation_time = never;
  return x;
}

void echo_entry(const Entry& x, int32_t elements) {
  report_int(label_text("COMMAND ID"), x.id, label_width, 10);
  report_text(label_text("TITLE"), x.title, label_width);
  const char* type = x.type == entity_part ? "Part" : x.type == entity_part_set ? "Part set" : x.type == entity_geometry ? "Geometry" : nullptr;
  if (type != nullptr) report_text(label_text("Entity type"), type, label_width);
  report_int(label_text("Entity ID"), x.entity, label_width, 10);
  report_int(label_text("Number of elements"), elements, label_width, 10);
  if (x.activation_curve_id != 0)
    report_int(label_text("Activation function"), x.activation_curve_id, label_width, 10);
  else
    report_real(label_text("Activation time"), x.activation_time, label_width);
  if (x.deactivation_curve_id != 0)
    report_int(label_text("De-activation function"), x.deactivation_curve_id, label_width, 10);
  else
    report_real(label_text("De-activation time"), x.deactivation_time, label_width);
  report_real(label_text("xi"), x.xi, label_width);
  report_blank_line();
}

// The internal index of a curve named in field `field`; a fatal input error
// when no curve or function has the ID.
int32_t curve_index(int32_t id, int32_t c, const Entry& x, int32_t field) {
  if (id == 0) return 0;
  const int32_t index = curve_u2i(id, 0);
  if (index == 0) input_error(command_activate_element, c, x.data_line, field, message_invalid_curve, 1);
  return index;
}

// The expression variables a curve of an element reads: the centre of its
// corner nodes now (x, y, z) and at the start (X, Y, Z), and the time.
void set_element_variables(int32_t e, int32_t f) {
  int32_t nodes[max_element_nodes] = {};
  ELEMENT_NODES(&e, &f, nodes);
  const int32_t n = corner_node_count[f];
  double now[3] = {}, start[3] = {};
  for (int32_t k = 0; k < n; ++k)
    for (int32_t d = 0; d < 3; ++d) {
      now[d] += ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + d];
      start[d] += ra[ip_node_ini_coord + 3 * int64_t{nodes[k] - 1} + d];
    }
  EvaluationContext& context = evaluation_context();
  for (int32_t d = 0; d < 3; ++d) {
    context.cell[cell_x + d] = now[d] / n;
    context.cell[cell_X + d] = start[d] / n;
  }
  context.cell[cell_t] = sim_time;
}

// A curve's value for one record. Curves of time alone (kinds 1 and 2) are
// evaluated once for a run of consecutive records that name them.
struct RememberedCurve {
  int32_t curve = 0;
  double value = 0.0;
  bool valid = false;

  double value_for(int32_t index, int32_t e, int32_t f) {
    if (valid && curve == index) return value;
    set_element_variables(e, f);
    load_curve(index, sim_time, value);
    const int32_t kind = curve_kind(index);
    curve = index;
    valid = kind == 1 || kind == 2;
    return value;
  }
};

// The element starts strain-free in the shape it has now: every point's
// initial deformation gradient becomes the inverse of its present one.
void reset_reference_state(int32_t e, int32_t f) {
  realize_reference_deformation_gradients();
  for (int32_t k = 1; k <= points_per_element[f]; ++k) {
    double current[9], inverse[9], det = 0.0;
    reset_element_reference(e, f, k, current, 0);
    INV_3X3(current, inverse, &det);
    element_initial_f_set(e, f, k, inverse);
  }
}

void switch_message(const char* verb, int32_t count) {
  if (count == 0) return;
  const std::string line = std::string(verb) + std::to_string(count) +
                           (count == 1 ? " element at time " : " elements at time ") + free_format(sim_time);
  const std::string lines[3] = {"", line, ""};
  write_screen_lines(lines, output_enabled == 1);
}

}  // namespace

void element_activation_echo(int32_t mode) {
  const int32_t code = command_activate_element;
  if (mode == 2) {
    report_int("[ ELEMENT ACTIVATION CRITERIA ]", 0, 31, 0);
    report_blank_line();
  }
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes));
  activation_count = 0;
  for (int32_t c = 1; c <= entries_of(code); ++c) {
    Entry x = read_entry(c);
    set_error_context(code, c, x.data_line, 0);
    const int32_t on_curve = curve_index(x.activation_curve_id, c, x, 4);
    const int32_t off_curve = curve_index(x.deactivation_curve_id, c, x, 5);
    // Switched on at Ta and off at Td <= Ta in the same pass, an element
    // would never be on.
    if (on_curve == 0 && off_curve == 0 && x.activation_time > 0.0 && x.deactivation_time < never &&
        x.activation_time >= x.deactivation_time)
      input_error_text(code, c, x.data_line, 4,
                       "Activation time " + free_format(x.activation_time) + " not before the de-activation time " +
                           free_format(x.deactivation_time) + ": the elements would never be switched on");
    if (x.type == entity_all_parts) {
      x.type = entity_part_set;
      x.entity = all_parts_set;
    }
    std::fill(flags.begin(), flags.end(), 0);
    int32_t type = x.type, id = x.entity;
    mark_entity_nodes(flags, type, id, 0);
    if (type == -1) input_error(code, c, x.data_line, 2, message_invalid_entity_type, 1);
    if (id == -1) input_error(code, c, x.data_line, 3, message_invalid_entity, 1);
    int32_t elements = 0;
    for (int32_t f = 1; f <= 9; ++f) {
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        int32_t nodes[max_element_nodes] = {};
        ELEMENT_NODES(&e, &f, nodes);
        bool selected = true;
        for (int32_t k = 0; k < nodes_per_element[f] && selected; ++k)
          if (nodes[k] > 0 && flags[static_cast<size_t>(nodes[k] - 1)] == 0) selected = false;
        if (!selected) continue;
        ++activation_count;
        ++elements;
        if (mode != 2) continue;
        const int32_t r = activation_count;
        activation_word(r, 1) = e;
        activation_word(r, 2) = f;
        activation_word(r, 3) = 0;
        activation_word(r, 4) = on_curve;
        activation_word(r, 5) = off_curve;
        activation_real(r, 1) = x.activation_time;
        activation_real(r, 2) = x.deactivation_time;
        activation_real(r, 3) = x.xi;
      }
    }
    if (mode == 2) echo_entry(x, elements);
  }
}

void element_activation_step() {
  if (activation_count == 0) return;
  const double t = sim_time;
  int32_t switched_on = 0, switched_off = 0;
  bool fetched = false;
  RememberedCurve on_curve, off_curve;
  for (int32_t r = 1; r <= activation_count; ++r) {
    const int32_t e = activation_word(r, 1), f = activation_word(r, 2);
    const int32_t on_index = activation_word(r, 4), off_index = activation_word(r, 5);
    const double ta = activation_real(r, 1), td = activation_real(r, 2), xi = activation_real(r, 3);
    // Once the run is under way an entry without activation time or curve
    // no longer switches anything on (this pass still reads 0).
    if (ta == 0.0 && time_step_calls > 2) activation_real(r, 1) = never;
    ActivationRecordState s;
    s.failed = element_fail_get(e, f);
    s.state = activation_word(r, 3);
    s.held = activation_word(r, 6);
    const ActivationSwitch change = activation_decision(
        t, ta, td, xi, on_index != 0, off_index != 0, s, [&] { return on_curve.value_for(on_index, e, f); },
        [&] { return off_curve.value_for(off_index, e, f); });
    if (change == ActivationSwitch::none) continue;
    // The element state the devices hold comes to the host before the first
    // switch reads or resets part of it: the send after the loop gives every
    // element's host state back to the devices.
    if (!fetched) {
      fetch_device_element_state();
      fetched = true;
    }
    contact_update_request = 1;
    if (change == ActivationSwitch::off) {
      if (xi == 0.0) {
        // The element's stored elastic energy leaves the model with it.
        const double elastic = element_elastic_energy(e, f);
        ra[ip_part_rdata + int64_t{part_rdata_width} * (element_part(e, f) - 1) + part_slot_internal_energy - 1] -=
            elastic;
        energy_terms.deactivated_energy += elastic;
        report_eroded_element(e, f, erosion_deactivation);
      }
      activation_word(r, 6) = 1;
      if (t != 0.0) activation_word(r, 3) = 2;
      ++switched_off;
      continue;
    }
    activation_word(r, 3) = 1;
    activation_word(r, 6) = 0;
    clear_element_failure(e, f);
    reset_reference_state(e, f);
    if (xi != 0.0) element_stress_scale(e, f, xi);
    ++switched_on;
  }
  // The devices take the states and references the switches reset.
  if (switched_on + switched_off > 0) send_device_element_state();
  if (t == 0.0) return;
  switch_message("Activating ", switched_on);
  switch_message("Deactivating ", switched_off);
}
