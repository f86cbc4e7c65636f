/*
 * Sets up the *ADD_MASS commands, then adds their mass to the nodes in each step and takes it off
 * again. Pass 1 of init_add_mass checks, reports and counts the listed nodes; the list is then
 * created at that length and pass 2 fills it, so both passes have to select the same nodes. At run
 * time the add call saves the old nodal values in saved_added_mass and the remove call puts them
 * back, so nothing may resize or alter that array in between. The motion and energy sums work out
 * the shares afresh and leave ip_node_addmass alone.
 */
#include "loads/added_mass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "input/usage.h"
#include "loads/external_loads.h"
#include "loads/load_setup_support.h"
#include "loads/load_state.h"
#include "report/entity_label.h"
#include "model/geometry/entity_selection.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/record_text.h"
#include "state/expression_state.h"
#include "report/exponent_field.h"
#include "state/run_control.h"
#include "report/output_units.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "report/text_fields.h"

namespace {

constexpr int32_t code = command_add_mass;
constexpr int32_t title_width = 160;

// Records are load_record_width apart in both segments; k - 1 is widened to 64 bits before the
// product so that it cannot overflow 32 bits.
int64_t idata(int32_t k) { return ip_addmass_idata + load_record_width * int64_t{k - 1}; }
int64_t rdata(int32_t k) { return ip_addmass_rdata + load_record_width * int64_t{k - 1}; }

// The entry's data card follows its title line when the title has text.
int32_t card_line(int32_t k) { return trim_right(load_entry_title(code, k, title_width)).empty() ? 1 : 2; }

// The value of ip_node_addmass at every list position before the add of
// the step, so that the removal restores it bit for bit.
std::vector<double> saved_added_mass;

// The state a kind-3 mass function reads at a node.
void publish_node_state(const double x[3], const double v[3], const double n[3]) {
  EvaluationContext& context = evaluation_context();
  double vn = 0.0;
  for (int c = 0; c < 3; ++c) {
    context.cell[cell_x + c] = x[c];
    context.cell[cell_vx + c] = v[c];
    context.cell[cell_xnorm + c] = n[c];
    vn += v[c] * n[c];
  }
  context.cell[cell_vnorm] = vn;
}

// Sum over the listed nodes of a nodal quantity.
double list_sum(int64_t segment, int32_t first, int32_t last) {
  double total = 0.0;
  // List positions and node numbers are both 1-based, hence the two subtractions. An empty command
  // has first = last + 1 and sums to 0.
  for (int32_t p = first; p <= last; ++p) total += ra[segment + ia[ip_addmass_list + p - 1] - 1];
  return total;
}

}  // namespace

void init_add_mass(int32_t pass, int32_t& list_length) {
  const int32_t entries = add_mass_count;
  // Each pass counts from zero, so pass 2 fills exactly the positions that pass 1 counted.
  list_length = 0;
  if (pass == 1) {
    report_int("[ ADD MASS ]", 0, 12, 0);
    report_blank_line();
    if (output_enabled == 1) open_load_history_file(add_mass_unit, add_mass_table_entry);
  }
  for (int32_t k = 2; k <= entries; ++k) {
    // The later entry gets the error, and the break limits it to one per entry: IDs 5, 5, 5 report
    // entries 2 and 3 once each.
    for (int32_t j = 1; j < k; ++j) {
      if (entry_int(code, k, 1) == entry_int(code, j, 1)) {
        input_error(code, k, card_line(k), 1, message_duplicate_id, 1);
        break;
      }
    }
  }
  std::vector<std::pair<std::string, int32_t>> titles;
  std::vector<int32_t> flags(static_cast<size_t>(std::max(n_nodes, 0)), 0);
  for (int32_t k = 1; k <= entries; ++k) {
    const int32_t line = card_line(k);
    const int32_t id = entry_int(code, k, 1);
    int32_t type = entry_int(code, k, 2);
    int32_t entity_id = entry_int(code, k, 3);
    const int32_t distribution = entry_int(code, k, 4);
    const double mass = entry_real(code, k, 1);
    const int32_t curve_id = entry_curve(code, k, 1);
    int32_t has_title = 0;
    const std::string title = title_or_default(load_entry_title(code, k, title_width), title_width, has_title);
    if (pass == 1) titles.emplace_back(entity_label(title, id), id);
    const int32_t shown_id = entity_id == all_parts_set ? 0 : entity_id;
    int32_t curve = 0;
    if (curve_id != 0) {
      curve = curve_u2i(curve_id, 0);
      // An unknown curve has to be an error: the stored 0 means "no curve", and added_share would
      // quietly use the constant mass instead.
      if (curve == 0) input_error(code, k, line, 4, message_invalid_curve, 1);
    }
    ia[idata(k)] = id;
    ia[idata(k) + 1] = curve;
    ia[idata(k) + 2] = distribution;
    // Commands take consecutive stretches of one list: with 3 and 2 nodes they hold positions 1 to
    // 3 and 4 to 5. A command without nodes gets a last position one below its first, so loops
    // over it do nothing.
    ia[idata(k) + 3] = list_length + 1;
    ra[rdata(k)] = mass;
    // Kept before the type is rewritten, so the report shows what the deck asked for while the
    // selection works on the part set.
    const int32_t shown_type = type;
    if (type == entity_all_parts) {
      type = entity_part_set;
      entity_id = all_parts_set;
    }
    // The array is reused, so marks of the previous command must go first. Marking also lists a
    // node once per command, in ascending order, even when several selected parts share it.
    std::fill(flags.begin(), flags.end(), 0);
    set_error_context(code, k, line, 2);
    mark_entity_nodes(flags, type, entity_id, code);
    const int32_t first = list_length + 1;
    for (int32_t node = 1; node <= n_nodes; ++node) {
      if (flags[static_cast<size_t>(node - 1)] == 0) continue;
      list_length += 1;
      if (pass == 2) ia[ip_addmass_list + list_length - 1] = node;
    }
    ia[idata(k) + 4] = list_length;
    const int32_t count = list_length - first + 1;
    if (count == 0) input_error(code, k, line, 2, message_no_nodes, 1);
    // The shares divide by the list's total nodal mass or area: a list
    // without any has no shares.
    if (pass == 1 && (distribution == 0 || distribution == 1)) {
      double total = 0.0;
      for (int32_t node = 1; node <= n_nodes; ++node) {
        if (flags[static_cast<size_t>(node - 1)] != 0)
          total += ra[(distribution == 0 ? ip_node_mass : ip_node_area) + node - 1];
      }
      // Written as a negated comparison so that a NaN total is reported as well as a zero or
      // negative one.
      if (!(total > 0.0)) input_error(code, k, line, 5, distribution == 0 ? message_zero_mass : message_invalid_value, 1);
    }
    if (pass == 1) {
      report_int(label_text("COMMAND ID"), id, label_width, 10);
      report_text(label_text("TITLE"), title.substr(0, 31), label_width);
      report_text(label_text("Entity type"), entity_type_name(shown_type), label_width);
      report_int(label_text("Entity ID"), shown_id, label_width, 10);
      if (curve_id != 0) {
        report_int(label_text("Mass curve ID"), curve_id, label_width, 10);
      } else {
        report_real(label_text("Mass"), mass, label_width);
      }
      report_int(label_text("Mass distribution type"), distribution, label_width, 10);
      report_int(label_text("Number of nodes"), count, label_width, 10);
      report_blank_line();
    }
  }
  set_error_context(0, 0, 0, 0);
  if (pass == 1 && output_enabled == 1) write_load_title_block(output_units[add_mass_unit].file, titles);
}

void setup_add_mass() {
  // Without commands no segment is created; the run-time routines test or loop on the same count
  // and so never index them.
  if (add_mass_count < 1) return;
  create_segment("ip_addmass_idata", "i", load_record_width * int64_t{add_mass_count});
  create_segment("ip_addmass_rdata", "r", load_record_width * int64_t{add_mass_count});
  int32_t list_length = 0;
  run_two_pass([&](int32_t pass) { init_add_mass(pass, list_length); },
               [&] { create_segment("ip_addmass_list", "i", list_length); });
}

void write_added_mass_row(int32_t id, double mass, const double moment[3], const double momentum[3],
                          double kinetic_energy) {
  std::FILE* file = output_units[add_mass_unit].file;
  if (file == nullptr) return;
  // The floor keeps the divisions below defined. A command whose mass is zero now gets a row with
  // mass 1e-40 and centre and velocity 0 / 1e-40 = 0.
  const double m = std::max(mass, 1e-40);
  std::string line = exponent_field(sim_time, 13, 5);
  line += pad_left(integer_text(id, 10), 10);
  line += exponent_field(m, 13, 5);
  for (int c = 0; c < 3; ++c) line += exponent_field(moment[c] / m, 13, 5);
  for (int c = 0; c < 3; ++c) line += exponent_field(momentum[c] / m, 13, 5);
  for (int c = 0; c < 3; ++c) line += exponent_field(momentum[c], 13, 5);
  line += exponent_field(kinetic_energy, 13, 5);
  line += '\n';
  std::fputs(line.c_str(), file);
}

namespace {

// The total over command k's list of the quantity it spreads its mass by:
// nodal mass (type 0), nodal area (type 1); 1 for a mass per unit area.
double spread_total(int32_t k) {
  const int32_t distribution = ia[idata(k) + 2];
  const int32_t first = ia[idata(k) + 3], last = ia[idata(k) + 4];
  if (distribution == 0) return list_sum(ip_node_mass, first, last);
  if (distribution == 1) return list_sum(ip_node_area, first, last);
  // A neutral value: added_share does not use the total for a mass per unit area.
  return 1.0;
}

// The mass command k adds now at the node of list position p.
double added_share(int32_t k, int32_t p, double total) {
  const int32_t curve = ia[idata(k) + 1];
  const int32_t distribution = ia[idata(k) + 2];
  const int32_t node = ia[ip_addmass_list + p - 1];
  double g = ra[rdata(k)];
  // A curve may depend on the node's position, velocity or normal, so the state is published for
  // this node right before the evaluation; otherwise the function would see the previous node. The
  // curve's value then replaces the constant mass in g.
  if (curve != 0) {
    publish_node_state(&ra[ip_node_coord + 3 * int64_t{node - 1}], &ra[ip_node_velo + 3 * int64_t{node - 1}],
                       &ra[ip_node_norm + 3 * int64_t{node - 1}]);
    load_curve(curve, sim_time, g);
  }
  // With nodal masses 1 and 3 and g = 8, the total is 4 and the shares are 2 and 6. Added mass
  // goes to ip_node_addmass, not ip_node_mass, so one command does not shift the shares of
  // another.
  if (distribution == 0) return total > 0.0 ? ra[ip_node_mass + node - 1] * g / total : 0.0;
  // The surface may have lost its area since set-up: nothing is added.
  if (distribution == 1) return total > 0.0 ? ra[ip_node_area + node - 1] * g / total : 0.0;
  return ra[ip_node_area + node - 1] * g;
}

}  // namespace

void update_added_mass(AddedMassChange change) {
  if (add_mass_count == 0) return;
  // The last command's end position is the length of the whole list.
  const int32_t list_length = ia[idata(add_mass_count) + 4];
  if (change != AddedMassChange::add) {
    // Before the first add nothing has been saved, so there is nothing to take back.
    if (saved_added_mass.size() != static_cast<size_t>(list_length)) return;
    // The second call of the step takes away exactly what the first added:
    // every listed position gets back the value it had before its add, in
    // reverse order, so nodes listed by several commands end where they
    // began.
    for (int32_t p = list_length; p >= 1; --p)
      ra[ip_node_addmass + ia[ip_addmass_list + p - 1] - 1] = saved_added_mass[static_cast<size_t>(p - 1)];
    return;
  }
  saved_added_mass.resize(static_cast<size_t>(list_length));
  added_mass_totals = AddedMassTotals{};
  // Asked once before the loop, so either all commands get a row or none; the totals are summed in
  // both cases.
  const bool rows = output_enabled == 1 && history_output_due();
  for (int32_t k = 1; k <= add_mass_count; ++k) {
    const int32_t first = ia[idata(k) + 3], last = ia[idata(k) + 4];
    const double total = spread_total(k);
    double mass = 0.0, kinetic = 0.0, moment[3] = {0.0, 0.0, 0.0}, momentum[3] = {0.0, 0.0, 0.0};
    for (int32_t p = first; p <= last; ++p) {
      const int32_t node = ia[ip_addmass_list + p - 1];
      const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
      const double* v = &ra[ip_node_velo + 3 * int64_t{node - 1}];
      const double dm = added_share(k, p, total);
      double& added = ra[ip_node_addmass + node - 1];
      // Saved per list position, not per node. If a node starts at 0 and two commands add 2 and 3,
      // the saved values are 0 and 2; restoring backwards sets 2, then 0. Subtracting the shares
      // instead could leave a rounding remainder.
      saved_added_mass[static_cast<size_t>(p - 1)] = added;
      added += dm;
      // The mass is added after the load phase: gravity pulls it here.
      apply_gravity_to_added_mass(node, dm);
      mass += dm;
      kinetic += 0.5 * dm * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (int c = 0; c < 3; ++c) {
        moment[c] += dm * x[c];
        momentum[c] += dm * v[c];
      }
    }
    added_mass_totals.mass += mass;
    added_mass_totals.kinetic_energy += kinetic;
    for (int c = 0; c < 3; ++c) {
      added_mass_totals.moment[c] += moment[c];
      added_mass_totals.momentum[c] += momentum[c];
    }
    if (rows) write_added_mass_row(ia[idata(k)], mass, moment, momentum, kinetic);
  }
}

// Uses the present time, positions and velocities, so the result can differ from
// added_mass_totals, which holds the sums of the last add.
void added_mass_motion(double& mass, double momentum[3], double moment[3]) {
  mass = 0.0;
  for (int c = 0; c < 3; ++c) momentum[c] = moment[c] = 0.0;
  for (int32_t k = 1; k <= add_mass_count; ++k) {
    const double total = spread_total(k);
    for (int32_t p = ia[idata(k) + 3]; p <= ia[idata(k) + 4]; ++p) {
      const int64_t at = 3 * int64_t{ia[ip_addmass_list + p - 1] - 1};
      const double dm = added_share(k, p, total);
      mass += dm;
      for (int c = 0; c < 3; ++c) {
        momentum[c] += dm * ra[ip_node_velo + at + c];
        moment[c] += dm * ra[ip_node_coord + at + c];
      }
    }
  }
}

double added_mass_kinetic_energy(const double* a, const double* c) {
  double kinetic = 0.0;
  for (int32_t k = 1; k <= add_mass_count; ++k) {
    const double total = spread_total(k);
    for (int32_t p = ia[idata(k) + 3]; p <= ia[idata(k) + 4]; ++p) {
      const int64_t at = 3 * int64_t{ia[ip_addmass_list + p - 1] - 1};
      // Without c the second field falls back to the first: no fields give 1/2 m v.v, a alone
      // gives 1/2 m a.a. The share itself still comes from the stored nodal state, so a curve that
      // reads velocity does not see a or c.
      const double* v = a != nullptr ? a + at : &ra[ip_node_velo + at];
      const double* w = c != nullptr ? c + at : v;
      kinetic += 0.5 * added_share(k, p, total) * (v[0] * w[0] + v[1] * w[1] + v[2] * w[2]);
    }
  }
  return kinetic;
}
