// The two message tables of the error reporter. Both are numbered from the
// files they appear in, and the run-time messages 100 to 109 share their
// numbers with input messages 100 to 109: the reporter chooses the run-time
// table only for a report without a command (command code 0). Code names a
// run-time message through RunTimeMessage, so the two cannot be mixed up.
#pragma once

#include <cstdint>
#include <string_view>

// Text of an input message (codes 1 to 246); empty for any other code and
// for the codes without text (133, 183).
std::string_view input_message_text(int32_t message_code);

// Messages of errors that stop the run without naming a deck entry.
enum class RunTimeMessage : int32_t {
  badly_shaped_element = 100,       // completed by the element ID
  infinite_internal_energy = 101,
  badly_shaped_face = 102,          // completed by the node ID
  binary_database_unreadable = 103,
  result_database_missing = 104,
  material_directions_missing = 105,
  surface_integral_volfs = 106,
  unit_system_for_material_library = 107,
  surface_integral_vol_geo = 108,
  surface_integral_vol_geo0 = 109,
};

// Text of a run-time message (codes 100 to 109); empty for any other code.
// value completes messages 100 and 102 (written in 8 columns, asterisks when
// it does not fit).
std::string run_time_message_text(int32_t message_code, int32_t value);
