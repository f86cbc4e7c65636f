/*
 * Heats solid elements from inside by raising their integration point temperatures according to
 * heat curves. The set-up expands each command into one entry per selected element and notes the
 * command's range of entries; the load step walks these ranges, turns the curve value into a
 * temperature rise and books the heat and the thermal expansion work. Both sides share the integer
 * and real entry tables, whose rows have the same number, and the command table. The set-up's pass
 * 2 must have filled these tables before loads are applied.
 */
#include "thermal/body_heat_loads.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "state/energy_terms.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_setup_support.h"
#include "thermal/thermal_state.h"

namespace {

// Row c holds the first entry, the last entry and the internal number of the total power curve (0
// for none) in fields 1 to 3. Both indices count from 1: c = 2, k = 3 lands at offset 12. The
// 64-bit product keeps large tables from overflowing the index.
int32_t& command_field(int32_t c, int32_t k) { return ia[ip_load_therm_data + 10 * int64_t{c - 1} + k - 1]; }
// Fields 1 to 5: command, element, family, heat curve, temperature position.
int32_t& entry_i(int32_t n, int32_t k) { return ia[ip_load_itherm + 5 * int64_t{n - 1} + k - 1]; }
// Fields 1 to 3: scale factor, activation time, deactivation time.
double& entry_r(int32_t n, int32_t k) { return ra[ip_load_rtherm + 5 * int64_t{n - 1} + k - 1]; }

struct Command {
  int32_t id = 0, type = 0, entity = 0, function_id = 0, power_id = 0;
  double scale = 1.0, on = 0.0, off = 1e20;
  std::string title;
};

Command read_command(int32_t c) {
  Command x;
  x.id = entry_int(command_load_thermal_body, c, 1);
  x.type = entry_int(command_load_thermal_body, c, 2);
  x.entity = entry_int(command_load_thermal_body, c, 3);
  x.function_id = entry_int(command_load_thermal_body, c, 4);
  x.power_id = entry_int(command_load_thermal_body, c, 5);
  x.scale = entry_real(command_load_thermal_body, c, 1);
  x.on = entry_real(command_load_thermal_body, c, 2);
  x.off = entry_real(command_load_thermal_body, c, 3);
  // A zero counts as "not given": the scale becomes 1 and the deactivation time 1e20, so a scale
  // of 0 does not switch a load off.
  if (x.scale == 0.0) x.scale = 1.0;
  if (x.off == 0.0) x.off = 1e20;
  const std::string_view title = entry_text(command_load_thermal_body, c, 1, 80);
  x.title = title.find_first_not_of(' ') == std::string_view::npos ? "-no title-" : std::string(title);
  return x;
}

void echo(int32_t c, const Command& x) {
  if (c == 1) {
    report_int("[ THERMAL BODY LOAD ]", 0, 21, 0);
    report_blank_line();
  }
  report_int(label_text("COMMAND ID"), x.id, label_width, 10);
  report_text(label_text("TITLE"), x.title, label_width);
  report_text(label_text("Entity type"), entity_type_name(x.type), label_width);
  report_int(label_text("Entity ID"), x.entity, label_width, 10);
  report_int(label_text("Heat distribution function"), x.function_id, label_width, 10);
  report_real(label_text("Function scale factor"), x.scale, label_width);
  report_real(label_text("Activation time"), x.on, label_width);
  report_real(label_text("Deactivation time"), x.off, label_width);
  report_int(label_text("Total power function"), x.power_id, label_width, 10);
  report_blank_line();
}

// Volume-weighted... the integration-weighted mean temperature.
double weighted_temperature(int32_t e, int32_t f, int32_t position) {
  double tw = 0.0, w = 0.0;
  for (int32_t q = 1; q <= points_per_element[f]; ++q) {
    // The weight depends on the point and the family, not on the size of element e.
    const double wq = element_ip_weight(q, f);
    tw += ip_temperature(e, f, q, position) * wq;
    w += wq;
  }
  return w != 0.0 ? tw / w : 0.0;
}

// Averages the corner nodes with equal shares, once over ip_node_coord and once over
// ip_node_ini_coord; other nodes of the element are left out.
void element_centres(int32_t e, int32_t f, double centre[3], double initial[3]) {
  int32_t nodes[64] = {};
  ELEMENT_NODES(&e, &f, nodes);
  const int32_t n = corner_node_count[f];
  for (int32_t d = 0; d < 3; ++d) centre[d] = initial[d] = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t d = 0; d < 3; ++d) {
      centre[d] += ra[ip_node_coord + 3 * int64_t{nodes[k] - 1} + d] / n;
      initial[d] += ra[ip_node_ini_coord + 3 * int64_t{nodes[k] - 1} + d] / n;
    }
  }
}

}  // namespace

// Pass 2 stores the entries; any other pass just counts them, and pass 1 also warns and echoes.
// Both passes must select the same elements, because the rows written in pass 2 have to fit the
// count left in thermal_body_entry_count.
void init_load_thermal_body(int32_t pass) {
  const int32_t commands = thermal_body_count;
  int32_t entries = 0;
  std::vector<int32_t> parts;
  for (int32_t c = 1; c <= commands; ++c) {
    Command x = read_command(c);
    set_error_context(command_load_thermal_body, c, 1, 0);
    if (pass == 1) {
      // The curves need data no further than the load acts or the run lasts, whichever ends first.
      const double until = std::min(x.off, end_time);
      warn_curve_beyond_data("LOAD_THERMAL_BODY", x.function_id, until);
      warn_curve_beyond_data("LOAD_THERMAL_BODY", x.power_id, until);
      echo(c, x);
    }
    // Entries of a command are consecutive. If command 1 yields 3 and command 2 yields 2, the
    // ranges are 1 to 3 and 4 to 5; a command whose selected parts hold no suitable element gets
    // last = first - 1, an empty range.
    if (pass == 2) command_field(c, 1) = entries + 1;
    if (x.on > x.off) input_error(command_load_thermal_body, c, 1, 7, message_times, 1);
    const int32_t function = curve_u2i(x.function_id, 0);
    if (function == 0) input_error(command_load_thermal_body, c, 1, 4, message_invalid_curve, 1);
    // The total power curve is optional, so id 0 is no error here, unlike for the heat curve
    // above.
    const int32_t power = x.power_id != 0 ? curve_u2i(x.power_id, 0) : 0;
    if (x.power_id != 0 && power == 0) input_error(command_load_thermal_body, c, 1, 8, message_invalid_curve, 1);
    if (!selected_parts(command_load_thermal_body, c, 1, 2, 3, x.type, x.entity, parts)) continue;
    for (int64_t slot = 1; slot <= element_map_slots(); ++slot) {
      int32_t e = 0, f = 0;
      element_at_slot(slot, e, f);
      if (e == 0 || !is_solid_family(f)) continue;
      // Position 0 leaves the element out, as there is no stored temperature to raise.
      const int32_t position = element_temperature_position(e, f);
      if (position == 0) continue;
      // An element that stores no heat would rise by q / 0.
      const int32_t material = element_material(e, f);
      if (material_parameter(material, slot_density) * material_heat_capacity(material) == 0.0) continue;
      // An element whose part is listed twice gets two entries and is heated by both.
      const int32_t listed = times_listed(parts, element_part(e, f));
      for (int32_t n = 0; n < listed; ++n) {
        ++entries;
        if (pass != 2) continue;
        entry_i(entries, 1) = c;
        entry_i(entries, 2) = e;
        entry_i(entries, 3) = f;
        entry_i(entries, 4) = function;
        entry_i(entries, 5) = position;
        entry_r(entries, 1) = x.scale;
        entry_r(entries, 2) = x.on;
        entry_r(entries, 3) = x.off;
      }
    }
    if (pass == 2) {
      command_field(c, 2) = entries;
      command_field(c, 3) = power;
    }
  }
  thermal_body_entry_count = entries;
}

// Without a power curve one pass applies the heat. With one, pass 1 sums the heat the curve would
// give and changes nothing, and pass 2 applies it scaled by sigma so that the command's total
// matches the target.
void apply_body_heat_loads() {
  const double t = sim_time;
  for (int32_t c = 1; c <= thermal_body_count; ++c) {
    const int32_t first = command_field(c, 1), last = command_field(c, 2), power = command_field(c, 3);
    double target = 0.0;
    if (power != 0) {
      double w = 0.0;
      load_curve(power, t, w);
      // Power times the thermal step gives the energy this command has to deliver in the step.
      target = w * thermal_step_time;
    }
    const int32_t passes = power != 0 ? 2 : 1;
    double sigma = 1.0;
    for (int32_t pass = 1; pass <= passes; ++pass) {
      double sum = 0.0;
      for (int32_t n = first; n <= last; ++n) {
        const int32_t e = entry_i(n, 2), f = entry_i(n, 3), function = entry_i(n, 4), position = entry_i(n, 5);
        // Failed elements drop out of the sum as well, so under a power curve the remaining ones
        // take over their share.
        if (element_fail_get(e, f) == 1) continue;
        if (!(entry_r(n, 2) <= t && t <= entry_r(n, 3))) continue;
        // A curve of this kind is evaluated from the element's temperature and position, so these
        // variables must be set before load_curve below.
        if (curve_kind(function) == kind_on_demand) {
          double centre[3], initial[3];
          element_centres(e, f, centre, initial);
          set_temperature_variable(weighted_temperature(e, f, position));
          set_position_variables(centre, initial);
        }
        double q = 0.0;
        load_curve(function, t, q);
        const int32_t material = element_material(e, f);
        const double rho = element_density(e, f);
        const double c_heat = material_heat_capacity(material);
        if (rho * c_heat == 0.0) continue;
        // q is heat per volume and time. With q = 1000, a step of 0.01, sigma and scale 1 and rho
        // * c_heat = 2, the rise is 10 / 2 = 5. Under a power curve the scale factor cancels out,
        // since sigma is divided by a sum that contains it.
        const double rise = q * thermal_step_time * sigma * entry_r(n, 1) / (rho * c_heat);
        const double heat = c_heat * element_mass(e, f) * rise;
        sum += heat;
        // The measuring pass stops here; going on would heat the element and book its energy
        // twice.
        if (pass < passes) continue;
        const double alpha = material_parameter(material, parm_expansion);
        const double bulk = material_parameter(material, slot_bulk_modulus);
        float energies[max_element_points] = {};
        element_ip_energies_get(e, f, energies);
        double work_sum = 0.0;
        for (int32_t p = 1; p <= points_per_element[f]; ++p) {
          set_ip_temperature(e, f, p, position, ip_temperature(e, f, p, position) + rise);
          // Work of the thermal volume change alpha * rise against the mean pressure of the step:
          // the present pressure plus half of the increase alpha * bulk * rise. A pressure of 10
          // and an increase of 4 give 12.
          const double work = ip_volume(e, f, p) * alpha * rise * (element_ip_pressure(e, f, p) + 0.5 * alpha * bulk * rise);
          energies[p - 1] = static_cast<float>(energies[p - 1] + work);
          work_sum += work;
        }
        element_ip_energies_set(e, f, energies);
        // The same work goes to the part's internal energy and to the global ledger, so the two
        // have to change together. The heat itself is booked separately as heat input.
        part_field(element_part(e, f), part_slot_internal_energy) += work_sum;
        energy_terms.thermal_work += work_sum;
        energy_terms.total_heat_input += heat;
      }
      // A target of 50 against a sum of 200 gives sigma 0.25, so pass 2 applies a quarter of each
      // rise. A zero sum keeps sigma at 1 and avoids the division.
      if (pass == 1 && passes == 2) sigma = sum != 0.0 ? target / sum : 1.0;
    }
  }
}
