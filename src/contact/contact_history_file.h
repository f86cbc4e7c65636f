// "contact.out": the definition list written at set-up and the rows of the
// legacy interfaces, the *CONTACT definitions and the rebar contact at each
// history output time. The column description and table head come from the
// time-history set-up.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Unit of "contact.out" among the output units.
inline constexpr int32_t contact_history_unit = 101;

// Label widths of the definition lists: *CONTACT_LEGACY interfaces and
// *CONTACT definitions.
inline constexpr int32_t legacy_contact_label_width = 40;
inline constexpr int32_t contact_label_width = 60;

// Writes a definition list at the top of "contact.out" (when output is on),
// creating the file when no list is there yet: rulers, one "#%" line per
// definition (label in label_width characters, ID in 10) and, when the
// model has no rebar trusses, a closing "#".
void write_contact_definition_list(int32_t label_width,
                                   const std::vector<std::pair<std::string, int32_t>>& definitions);

// The rebar contact's entry and the closing "#" of the definition list
// (creating the file and its table head when no list is there yet); only
// when output is on and the model has rebar contact.
void write_rebar_contact_title();

// The values of one row of "contact.out".
struct ContactHistoryRow {
  double time = 0.0;
  int32_t id = 0;
  double force[3] = {0.0, 0.0, 0.0};
  double elastic = 0.0, friction = 0.0, damping = 0.0;
  double added_mass = 0.0;
  double momentum[3] = {0.0, 0.0, 0.0};
  double kinetic = 0.0;
  double dt = 0.0;
  double max_penetration = 0.0;
  double max_offset = 0.0;
  int32_t penetrating_node = 0;
  int32_t time_step_node = 0;
};

// The row as written: (E13.6, I10, 14E13.5, 2I10); a time step above 1e19
// (none found) is written as 0.
std::string contact_history_row_text(const ContactHistoryRow& row);

// The row writer of the history output, every step: at history output times
// (and at the end of the run) one row per legacy interface, per *CONTACT
// definition and for the rebar contact, in that order. The rows only show
// the records: the energy ledger takes the contact energies from the
// records itself (contact/contact_energy_booking.h).
void write_contact_history();
