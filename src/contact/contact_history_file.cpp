/*
 * Produces "contact.out" in two stages, a definition table at set-up and rows of values during the
 * run. Both use one output unit, which the table writer opens when it finds it closed and the row
 * writer merely looks up. For each row, a contact's record is copied into a zero-initialised
 * ContactHistoryRow, nodal mass sums are added where the contact has them, and one formatter turns
 * it into text. The rebar title has to follow the definition lists, since it closes the table they
 * leave open.
 */
#include "contact/contact_history_file.h"

#include <cstdio>

#include "contact/contact_energy_booking.h"
#include "contact/contact_update.h"
#include "state/contact_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "report/exponent_field.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Table entry of "contact.out" among the output files.
constexpr int32_t contact_history_entry = 2;
// Words of one legacy interface record.

void write_line(std::FILE* file, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
}

// Added mass, momentum and kinetic energy of one contact's artificial
// masses, summed over every node in ascending order.
template <class Mass>
void add_mass_sums(ContactHistoryRow& row, Mass mass) {
  // Adds to the row's fields, so the row has to come in with zeros there. The mass is passed as a
  // callable because the two contact kinds store their nodal masses in different layouts.
  for (int32_t i = 1; i <= n_nodes; ++i) {
    const double m = mass(i);
    const double* v = &ra[ip_node_velo + 3 * int64_t{i - 1}];
    row.added_mass += m;
    for (int32_t c = 0; c < 3; ++c) row.momentum[c] += m * v[c];
    row.kinetic += 0.5 * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
}

void write_row(const ContactHistoryRow& row) {
  // With no open file the row is dropped without a message.
  std::FILE* file = output_units[contact_history_unit].file;
  if (file != nullptr) write_line(file, contact_history_row_text(row));
}

void legacy_rows() {
  for (int32_t k = 1; k <= legacy_contact_count; ++k) {
    // Both bases sit one word before the record, so that word constant 1 addresses its first
    // entry.
    const int64_t i0 = ip_cont_idata + int64_t{k - 1} * legacy_record_width - 1;
    const int64_t r0 = ip_cont_rdata + int64_t{k - 1} * legacy_record_width - 1;
    ContactHistoryRow row;
    row.time = sim_time;
    row.id = ia[i0 + legacy_iword::id];
    for (int32_t c = 0; c < 3; ++c) row.force[c] = ra[r0 + legacy_rword::force + c];
    row.elastic = ra[r0 + legacy_rword::elastic_energy];
    row.friction = ra[r0 + legacy_rword::friction_work];
    row.damping = ra[r0 + legacy_rword::damping_work];
    // Legacy masses lie in one block of n_nodes values per interface; the extra -1 lets the node
    // number i count from 1.
    const int64_t slice = ip_node_cmass + int64_t{k - 1} * n_nodes - 1;
    add_mass_sums(row, [&](int32_t i) { return ra[slice + i]; });
    row.dt = ra[r0 + legacy_rword::time_step];
    row.max_penetration = ra[r0 + legacy_rword::max_penetration];
    row.penetrating_node = ia[i0 + legacy_iword::penetration_node];
    row.time_step_node = ia[i0 + legacy_iword::time_step_node];
    write_row(row);
  }
}

// Rows of the *CONTACT definitions. They leave time_step_node at 0, just as legacy rows leave
// max_offset at 0.
void definition_rows() {
  for (int32_t k = 1; k <= contact_count; ++k) {
    ContactHistoryRow row;
    row.time = sim_time;
    row.id = contact_idat(k, contact_iword::id);
    for (int32_t c = 0; c < 3; ++c) row.force[c] = contact_rdat(k, contact_rword::force + c);
    row.elastic = contact_rdat(k, contact_rword::elastic_energy);
    row.friction = contact_rdat(k, contact_rword::friction_work);
    row.damping = contact_rdat(k, contact_rword::damping_work);
    // Here the masses are stored node by node with one entry per definition: with 3 definitions,
    // node 2 of definition 1 is at offset (2 - 1) * 3 + 1 - 1 = 3.
    add_mass_sums(row, [&](int32_t i) {
      return double{sa[ip_csup_addmass + int64_t{i - 1} * contact_count + k - 1]};
    });
    row.dt = contact_rdat(k, contact_rword::time_step);
    row.max_penetration = contact_rdat(k, contact_rword::max_penetration);
    row.max_offset = contact_rdat(k, contact_rword::largest_offset);
    row.penetrating_node = contact_idat(k, contact_iword::deepest_node);
    write_row(row);
  }
}

// The ID stays 0, matching the entry write_rebar_contact_title puts in the table. Added mass,
// momentum, kinetic energy and time step also keep their zeros.
void rebar_row() {
  ContactHistoryRow row;
  row.time = sim_time;
  for (int32_t c = 0; c < 3; ++c) row.force[c] = ra[ip_rebar_cont_rdata + c];
  row.elastic = ra[ip_rebar_cont_rdata + 4];
  row.max_penetration = ra[ip_rebar_cont_rdata + 3];
  row.penetrating_node = ia[ip_rebar_cont_idata];
  write_row(row);
}

}  // namespace

void write_contact_definition_list(int32_t label_width,
                                   const std::vector<std::pair<std::string, int32_t>>& definitions) {
  // With output off no file is created, and write_row then finds none.
  if (output_enabled == 0) return;
  // The first list of a fresh run creates the file; a second one (both
  // contact kinds) follows the first.
  if (output_units[contact_history_unit].file == nullptr &&
      !open_output_unit(contact_history_unit, output_file_path(contact_history_entry), "w")) {
    std::printf(" Error: cannot create the time-history file %s\n",
                output_file_path(contact_history_entry).c_str());
    exit_program(1);
  }
  std::FILE* file = output_units[contact_history_unit].file;
  const std::string ruler = "#" + std::string(static_cast<size_t>(label_width) + 2, '-') + "|--------|";
  // Blanks left around the five letters of "title"; an odd one goes to the right. Label width 40
  // leaves 37, split into 18 and 19.
  const int32_t spare = label_width + 2 - 5;
  write_line(file, ruler);
  write_line(file, "#" + std::string(static_cast<size_t>(spare / 2), ' ') + "title" +
                       std::string(static_cast<size_t>(spare - spare / 2), ' ') + "|   id   |");
  write_line(file, ruler);
  // Longer labels are cut and shorter ones padded, so the ID column starts at the same place in
  // each line.
  for (const auto& [label, id] : definitions)
    write_line(file, "#%" + pad_right(std::string_view(label).substr(0, static_cast<size_t>(label_width)), label_width) +
                         pad_left(integer_text(id, 10), 10));
  // The rebar contact adds its own entry and the closing line.
  if (!rebar_contact_running()) write_line(file, "#");
}

// Call this after the definition lists, because its "#" ends the table.
void write_rebar_contact_title() {
  if (output_enabled == 0 || !rebar_contact_running()) return;
  // Without a contact definition the rebar entry opens the file and the
  // table head itself.
  if (output_units[contact_history_unit].file == nullptr) write_contact_definition_list(40, {});
  // Looked up only now, since the call above may just have opened the file.
  std::FILE* file = output_units[contact_history_unit].file;
  // The 42 characters are the "#%" mark plus a label of width 40.
  write_line(file, pad_right("#%Rebar -> FE", 42) + pad_left(integer_text(0, 10), 10));
  write_line(file, "#");
}

// Field order is the file format: readers find values by column. If each value fits its field, a
// row has 13 + 10 + 14 * 13 + 2 * 10 = 225 characters.
std::string contact_history_row_text(const ContactHistoryRow& row) {
  const auto real = [](double value) { return exponent_field(value, 13, 5); };
  std::string text = exponent_field(row.time, 13, 6) + pad_left(integer_text(row.id, 10), 10);
  for (const double f : row.force) text += real(f);
  text += real(row.elastic) + real(row.friction) + real(row.damping) + real(row.added_mass);
  for (const double p : row.momentum) text += real(p);
  text += real(row.kinetic) + real(row.dt > 1e19 ? 0.0 : row.dt) + real(row.max_penetration) +
          real(row.max_offset);
  text += pad_left(integer_text(row.penetrating_node, 10), 10) + pad_left(integer_text(row.time_step_node, 10), 10);
  return text;
}

void write_contact_history() {
  // Leaves before the timer starts, so that each start below is matched by a stop.
  if (legacy_contact_count + contact_count == 0 && !rebar_contact_running()) return;
  timer_start(timer_contact_update);
  // The flag of the first definition decides for all contacts. The count is tested first because
  // without definitions there is no record 1 to read.
  const bool every_step = contact_count > 0 && contact_idat(1, contact_iword::every_step_rows) == 1;
  // Reaching the end time forces a row only while no springback is active. This function does not
  // reset history_elapsed.
  if (history_elapsed >= history_interval || (sim_time >= end_time && springback_active == 0) || every_step) {
    legacy_rows();
    definition_rows();
    if (rebar_contact_running()) rebar_row();
  }
  timer_stop(timer_contact_update);
}
