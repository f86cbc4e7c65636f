/*
 * Turns prescribed-temperature commands into per-element records and imposes them during the run.
 * Set-up walks the entries twice through the same filters: pass 1 counts records per family and
 * turns the counts into range ends, and pass 2 fills the ranges from those ends, so it needs the
 * pointer table exactly as pass 1 left it. At run time the active records overwrite point
 * temperatures family by family. The heat of each change goes into an overall total and into two
 * sums per entry, which supply the history rows.
 */
#include "thermal/temperature_conditions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "state/family_codes.h"
#include "state/energy_terms.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_setup_support.h"
#include "thermal/thermal_state.h"

namespace {

constexpr int32_t file_prescribed_thermal = 33;
constexpr int32_t title_length = 80;

int32_t& pointer(int32_t k) { return ia[ip_pre_temp_ptr + k - 1]; }
// Records and fields count from 1, so field 3 of record 2 lies at offset 10 * 1 + 3 - 1 = 12. The
// 64-bit factor keeps the product from overflowing at large record numbers.
int32_t& record_int(int32_t r, int32_t field) { return ia[ip_pre_temp_idata + 10 * int64_t{r - 1} + field - 1]; }
double& record_real(int32_t r, int32_t field) { return ra[ip_pre_temp_rdata + 10 * int64_t{r - 1} + field - 1]; }

struct Entry {
  std::string title;
  bool has_title = false;
  int32_t type = 0, id = 0, curve_id = 0, curve = 0;
  double scale = 1.0, start = 0.0, end = 1e20;
};

// Zeros stand for defaults: scale 0 becomes 1 and end time 0 becomes 1e20, so an entry cannot ask
// for a scale of zero.
Entry read_entry(int32_t e) {
  Entry x;
  const std::string_view title = entry_text(command_bc_temperature, e, 1, title_length);
  x.title = std::string(title);
  x.has_title = title.find_first_not_of(' ') != std::string_view::npos;
  x.type = entry_int(command_bc_temperature, e, 1);
  x.id = entry_int(command_bc_temperature, e, 2);
  x.curve_id = entry_int(command_bc_temperature, e, 3);
  x.scale = entry_real(command_bc_temperature, e, 1);
  x.start = entry_real(command_bc_temperature, e, 2);
  x.end = entry_real(command_bc_temperature, e, 3);
  if (x.scale == 0.0) x.scale = 1.0;
  if (x.end == 0.0) x.end = 1e20;
  // All parts is folded into a reserved part set, so the echo shows the folded type and ID too.
  if (x.type == entity_all_parts) {
    x.type = entity_part_set;
    x.id = all_parts_set;
  }
  return x;
}

void echo_entry(int32_t e, const Entry& x) {
  if (e == 1) {
    report_int("[ BC TEMPERATURE ]", 0, 18, 0);
    report_blank_line();
  }
  report_text(label_text("TITLE"), x.has_title ? std::string_view(x.title) : "not defined", label_width);
  report_text(label_text("Entity type"), entity_type_name(x.type), label_width);
  report_int(label_text("Entity ID"), x.id, label_width, 10);
  report_int(label_text("Curve ID"), x.curve_id, label_width, 10);
  report_real(label_text("Curve scale factor"), x.scale, label_width);
  report_real(label_text("Start time"), x.start, label_width);
  report_real(label_text("End time"), x.end, label_width);
  report_blank_line();
}

// Entry 1 opens the unit and later entries append to it, so the entries must come in ascending
// order. The id column holds the entry number, which the history rows repeat, not the entity ID.
void write_title_block(int32_t e, const Entry& x) {
  if (e == 1) {
    if (!open_output_unit(prescribed_thermal_unit, output_file_path(file_prescribed_thermal), "w")) return;
    const char* rule = "#------------------------------------------|--------|";
    std::fprintf(output_units[prescribed_thermal_unit].file, "%s\n%s\n%s\n", rule,
                 "#                  title                   |   id   |", rule);
  }
  if (std::FILE* file = output_units[prescribed_thermal_unit].file) {
    std::fprintf(file, "#%%%s%s\n", pad_right(x.title.substr(0, 40), 40).c_str(), pad_left(integer_text(e, 10), 10).c_str());
  }
}

}  // namespace

void init_bc_temperature(int32_t pass, int32_t& record_count) {
  if (pass == 1) {
    for (int32_t k = 1; k <= 101; ++k) pointer(k) = 0;
  }
  record_count = 0;
  const int32_t entries = bc_temperature_count;
  if (entries == 0) return;
  std::vector<int32_t> parts;
  for (int32_t e = 1; e <= entries; ++e) {
    const Entry x = read_entry(e);
    const int32_t line = 1 + (x.has_title ? 1 : 0);
    set_error_context(command_bc_temperature, e, line, 0);
    if (x.start > x.end) input_error(command_bc_temperature, e, line, 6, message_times, 0);
    if (pass == 1) {
      warn_curve_beyond_data("BC_THERMAL", x.curve_id, std::min(x.end, end_time));
      // The curve is needed only up to the earlier of the entry's end and the run's end, so a
      // default end of 1e20 does not raise the warning by itself.
      echo_entry(e, x);
      if (output_enabled != 0) write_title_block(e, x);
    }
    const int32_t curve = curve_u2i(x.curve_id, 0);
    if (curve == 0) input_error(command_bc_temperature, e, line, 3, message_invalid_curve, 1);
    if (!selected_parts(command_bc_temperature, e, line, 1, 2, x.type, x.id, parts)) continue;
    for (int64_t slot = 1; slot <= element_map_slots(); ++slot) {
      int32_t element = 0, family = 0;
      element_at_slot(slot, element, family);
      // Only the solid families and the shells have family codes within
      // the pointer table; a rebar truss gets no record.
      if (element == 0 || family < family_tetl || family > family_shell) continue;
      const int32_t position = element_temperature_position(element, family);
      if (position == 0) continue;
      // A part listed twice gets two records per element. Both passes must arrive at the same
      // number here, or the ranges counted in pass 1 would not be filled exactly.
      const int32_t listed = times_listed(parts, element_part(element, family));
      for (int32_t n = 0; n < listed; ++n) {
        if (pass == 1) {
          ++pointer(family);
          continue;
        }
        // Filling downwards gives earlier entries the higher record numbers. Records are applied
        // in ascending order, so where entries 1 and 2 are both active on an element, entry 1 has
        // the last word.
        const int32_t r = pointer(family)--;
        for (int32_t field = 1; field <= 10; ++field) {
          record_int(r, field) = 0;
          record_real(r, field) = 0.0;
        }
        record_int(r, 1) = element;
        record_int(r, 2) = curve;
        record_int(r, 3) = position;
        record_int(r, 4) = e;
        record_real(r, 1) = x.start;
        record_real(r, 2) = x.end;
        record_real(r, 3) = x.scale;
      }
    }
  }
  if (pass == 1) {
    // Running sums turn the counts into the last record of each family: with only 3 records in
    // family 2 and 2 in family 3, pointer(2) is 3 and pointer(3) up to pointer(101) are 5.
    for (int32_t k = 2; k <= 101; ++k) pointer(k) += pointer(k - 1);
    record_count = pointer(101);
    if (output_enabled != 0) {
      if (std::FILE* file = output_units[prescribed_thermal_unit].file) std::fprintf(file, "#\n");
    }
  } else {
    // Pass 2 has counted each pointer down to one before its range, so adding one gives the first
    // record. In the example pointer(2) goes 3, 0, 1 and pointer(3) goes 5, 3, 4; pointer(101)
    // becomes 6, one past the last record.
    for (int32_t k = 1; k <= 101; ++k) ++pointer(k);
    record_count = pointer(101) - 1;
  }
}

void apply_bc_temperature() {
  // Without entries the record segments were never sized.
  if (bc_temperature_count == 0) return;
  const double t = sim_time;
  int32_t last_curve = 0;
  double value = 0.0;
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t r = pointer(f); r < pointer(f + 1); ++r) {
      const int32_t e = record_int(r, 1), curve = record_int(r, 2), position = record_int(r, 3);
      const int32_t entry = record_int(r, 4);
      // Both ends of the time window count as active. Outside it the record leaves the temperature
      // as it is.
      if (!(record_real(r, 1) <= t && t <= record_real(r, 2))) continue;
      const double scale = record_real(r, 3) != 0.0 ? record_real(r, 3) : 1.0;
      const bool on_demand = curve_kind(curve) == kind_on_demand;
      const int32_t material = element_material(e, f);
      const double c = material_heat_capacity(material);
      const double mass = element_mass(e, f);
      for (int32_t p = 1; p <= points_per_element[f]; ++p) {
        // An on-demand function may depend on position, so the variables are set before every
        // evaluation and the value is never reused from the previous point.
        if (on_demand) {
          double xyz[3], xyz0[3];
          IP_COORD(&e, &f, &p, xyz);
          ip_coord_initial(e, f, p, xyz0);
          set_position_variables(xyz, xyz0);
        }
        copy_point_fields(e, f, p);
        // Other curves depend on time alone within this call, so consecutive records with the same
        // curve share one evaluation.
        if (on_demand || curve != last_curve) {
          load_curve(curve, t, value);
          last_curve = curve;
        }
        const double prescribed = scale * value;
        // The old temperature must be read before it is overwritten, since the heat comes from the
        // difference. With mass 2, weight 0.125, heat capacity 500 and a rise from 300 to 310, q
        // is 1250.
        const double current = ip_temperature(e, f, p, position);
        // A material without a heat capacity books no heat.
        const double q = mass * element_ip_weight(p, f) * c * (prescribed - current);
        energy_terms.prescribed_heat_total += q;
        // Two reals per entry: entry 3 uses offset 4 for heat put in and offset 5 for heat taken
        // out, which stays negative.
        ra[ip_bc_rtherm + 2 * int64_t{entry - 1} + (q > 0.0 ? 0 : 1)] += q;
        set_ip_temperature(e, f, p, position, prescribed);
      }
    }
  }
  // The rows show running sums, because nothing here clears them after writing.
  if (history_elapsed >= history_interval) {
    if (std::FILE* file = output_units[prescribed_thermal_unit].file) {
      for (int32_t e = 1; e <= bc_temperature_count; ++e) {
        const std::string row = exponent_field(t, 13, 6) + pad_left(integer_text(e, 10), 10) +
                                exponent_field(ra[ip_bc_rtherm + 2 * int64_t{e - 1}], 13, 5) +
                                exponent_field(ra[ip_bc_rtherm + 2 * int64_t{e - 1} + 1], 13, 5);
        std::fprintf(file, "%s\n", row.c_str());
      }
    }
  }
}
