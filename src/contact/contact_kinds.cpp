/*
 * Settles at set-up which contact kind a run uses, from the two counts alone: a mixture only warns
 * and returns, while too many legacy interfaces end the program.
 */
#include "contact/contact_kinds.h"

#include <cstdio>
#include <string>
#include <vector>

#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "state/setup_counts.h"

void check_contact_kinds() {
  if (legacy_contact_count > 0 && contact_count > 0) {
    const std::string note =
        "*CONTACT_LEGACY interfaces are ignored: the *CONTACT definitions carry the contact of the run";
    std::printf(" Warning: %s\n", note.c_str());
    std::fflush(stdout);
    attention_text(note, "", static_cast<int32_t>(note.size()), 0);
    attention_blank_line();
    return;
  }
  // Exactly 200 interfaces pass and 201 fail. A mixed model has already returned above, so its
  // legacy count is never held against the limit.
  if (contact_count == 0 && legacy_contact_count > max_contact_threads) {
    const std::string message = "More than " + std::to_string(max_contact_threads) +
                                " contact interfaces (" + std::to_string(legacy_contact_count) +
                                "): one step runs at most " + std::to_string(max_contact_threads);
    write_screen_lines(std::vector<std::string>{"", "Error in command *CONTACT_LEGACY", message, ""},
                       true);
    // Set before the record is appended, so that the context already names entry 201.
    set_error_context(command_contact_legacy, max_contact_threads + 1, 1, 0);
    append_input_error_record(command_contact_legacy, message);
    exit_program(1);
  }
}
