/*
 * Reports input and run-time errors and ends the run where that is due. Most calls first store
 * command, entry, line offset and extra value in the shared error_context; the report functions
 * then work out file and line from it, write to the screen and append a record with # separators
 * to the error file. input_error_mutex guards this writing and is released before the run is
 * stopped. Only the main thread exits through stop_run: a worker leaves its exit code behind, and
 * the main thread must call stop_after_worker_errors to act on it.
 */
#include "report/input_errors.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "database/identifier_maps.h"
#include "gpu/gpu_solver.h"
#include "report/attention.h"
#include "report/command_codes.h"
#include "report/input_positions.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "report/output_file_names.h"
#include "state/run_control.h"

namespace {

// Marks that no value is pending; a real value of -12345 would therefore not be printed.
constexpr int32_t no_message_value = -12345;

// Static initialisation runs on the thread that later runs main.
const std::thread::id main_thread_id = std::this_thread::get_id();

bool preprocessing_mode() { return check_mode_flags[9] != 0; }

// Ends the run with the code, or, on a worker thread, records the code for
// the main thread (stop_after_worker_errors) and returns.
void stop_run(int32_t exit_code) {
  if (std::this_thread::get_id() != main_thread_id) {
    int32_t none = 0;
    // Succeeds only while the stored code is 0, so the first worker to fail decides the exit code
    // and later ones change nothing.
    worker_fatal_exit_code.compare_exchange_strong(none, exit_code);
    return;
  }
  gpu_solver_destroy();
  exit_program(exit_code);
}

void append_error_record(const std::string& record) {
  // Opened with the first record, so a run without reports creates no file here. If opening fails,
  // the next record tries again.
  if (error_file == nullptr) {
    error_file = std::fopen(output_file_names.error_file.empty()
                                ? "kestova.err"
                                : output_file_names.error_file.c_str(),
                            "w");
  }
  if (error_file == nullptr) return;  // the screen already carries the report
  std::fputs((std::string(trim_right(record)) + "\n").c_str(), error_file);
  // Flushed after each record because the run may end directly after it.
  std::fflush(error_file);
}

// The message text left-adjusted without trailing blanks, followed by the
// pending message value in parentheses (which is then used up).
std::string message_with_value(int32_t message_code) {
  std::string message(trim(input_message_text(message_code)));
  if (message_value != no_message_value) {
    message += " (" + std::to_string(message_value) + ")";
    // The limit of 100 characters applies only when a value was appended; a message without one
    // keeps its length.
    message.resize(std::min<size_t>(message.size(), 100));
    message_value = no_message_value;
  }
  return message;
}

void raise_error_state() {
  // Only lifts the state to 1; a higher state set elsewhere is kept.
  if (input_error_state < 1) input_error_state = 1;
}

// A report without a deck position: the message framed by empty lines and
// one "#E# # # #" record. In pre-processing mode the screen form is left to
// flag 0 unless always_shown is set.
void report_without_position(const std::string& message, bool always_shown) {
  if (always_shown || !preprocessing_mode() || check_mode_flags[0] != 0) {
    write_screen_lines(std::vector<std::string>{"", message, ""}, true);
  }
  raise_error_state();
  append_error_record("#E# # # #" + message + "#");
}

// A place in the deck as it is printed; an extra of 0 means that the line stands alone.
struct DeckPosition {
  std::string file;
  int32_t line = 0;
  int32_t extra = 0;
};

// Position of the entry named by error_context, for the position code.
DeckPosition lookup_input_position(int32_t code) {
  DeckPosition position;
  int32_t file_index = 0;
  if (code < code_parameter) {
    const EntryPosition entry = entry_position(code, error_context.entry_index);
    file_index = entry.file_index;
    // Offset 0 or 1 is the recorded line; n > 1 lies n - 1 lines further
    // down, n < 0 lies |n| lines further up.
    const int32_t offset = error_context.line_offset;
    // With a recorded line of 120, offset 3 gives 122 and offset -2 gives 118.
    position.line = entry.line + (offset > 1 ? offset - 1 : (offset < 0 ? offset : 0));
    position.extra = error_context.extra_value;
  } else {
    // From code_parameter up there is no stored entry to look up: the context itself carries the
    // file index in line_offset and the line in extra_value.
    error_context.entry_index = 1;
    file_index = error_context.line_offset;
    position.line = error_context.extra_value;
  }
  position.file = input_file_name(file_index);
  return position;
}

// The line text: the line right-adjusted in 8 columns, or "line,extra".
std::string line_text(const DeckPosition& position) {
  if (position.extra == 0) return pad_left(integer_text(position.line, 8), 8);
  return integer_text(position.line, 8) + "," + integer_text(position.extra, 8);
}

// code chooses the heading, while position is the plain command code under which the entry's place
// is kept; for a family code such as 1003 they differ (position 9).
void report_deck_error(int32_t code, int32_t position, const std::string& name,
                       const std::string& message, bool warning) {
  std::string heading = code == code_invalid_command ? "Invalid command"
                                                     : "Error in command *" + name;
  std::string file;
  std::string line;
  // Entry index 0 means that no entry is concerned, and the report then goes out without file and
  // line.
  bool has_position = error_context.entry_index != 0 || code >= code_parameter;
  if (has_position) {
    const DeckPosition deck_position = lookup_input_position(position);
    file = std::string(trim(deck_position.file));
    line = line_text(deck_position);
    // An entry the set-up made itself (a generated element) has no card:
    // no "line 0" of a nameless file.
    has_position = deck_position.line != 0 || !file.empty();
    if (has_position) heading += " at line " + std::string(trim(line)) + " in file " + file;
  }

  // A warning goes to the error file alone: it skips the screen and leaves the error state
  // untouched.
  if (!warning) {
    std::vector<std::string> lines;
    if (check_mode_flags[0] == 0) lines = {"", ""};
    lines.push_back(heading);
    lines.push_back(message);
    lines.push_back("");
    write_screen_lines(lines, true);
    raise_error_state();
  }
  const std::string kind = warning ? "#W#" : "#E#";
  if (has_position) {
    append_error_record(kind + name + "#" + file + "#" + std::string(trim_right(line)) + "#" +
                        message + "#");
  } else {
    append_error_record(kind + name + "# # #" + message + "#");
  }
}

}  // namespace

void set_error_context(int32_t command_code, int32_t entry_index, int32_t line_offset,
                       int32_t extra_value) {
  // A negative argument keeps what an earlier call stored, while 0 does overwrite. The context is
  // shared, so it describes the most recent call.
  if (command_code >= 0) error_context.command_code = command_code;
  if (entry_index >= 0) error_context.entry_index = entry_index;
  if (line_offset >= 0) error_context.line_offset = line_offset;
  if (extra_value >= 0) error_context.extra_value = extra_value;
}

void report_input_error(int32_t command_code, int32_t message_code, int32_t value,
                        int32_t warning) {
  {
    std::lock_guard<std::mutex> lock(input_error_mutex);
    // Command code 0 means the command already in the context.
    const int32_t code = command_code != 0 ? command_code : error_context.command_code;
    // Returns before the message is built, so a pending message value is still there for
    // input_error to print or clear.
    if (code == code_silent) return;
    const std::string name(trim_right(reported_name(code)));
    const int32_t position = position_code(code);
    // Code 0 is a run-time message, which has no place in the deck; its text comes from the
    // run-time list and includes the value.
    if (position == 0) {
      report_without_position(run_time_message_text(message_code, value), false);
    } else {
      report_deck_error(code, position, name, message_with_value(message_code), warning != 0);
      if (warning != 0) return;
    }
    if (preprocessing_mode()) return;
  }
  // Called after the lock is released: the mutex is not recursive, and close_error_file, for one,
  // takes it again.
  stop_run(1);
}

void input_error(int32_t command_code, int32_t entry_index, int32_t line_offset,
                 int32_t extra_value, int32_t message_code, int32_t fatal) {
  set_error_context(command_code, entry_index, line_offset, extra_value);
  const bool silent = error_context.command_code == code_silent;
  // In a normal run on the main thread this call already ends the program, whatever fatal says.
  // fatal decides only where it returns: in pre-processing mode and for the silent code. On a
  // worker the stop is recorded first and a second one has no effect.
  report_input_error(0, message_code, 0, 0);
  if (fatal != 1) {
    // A value belongs to its one report, also when the report was silent.
    message_value = no_message_value;
    return;
  }
  if (silent) {
    // The silent code hides reports that the caller may recover from; a
    // fatal one must still say why the run ends.
    std::lock_guard<std::mutex> lock(input_error_mutex);
    report_without_position(message_with_value(message_code), true);
  }
  stop_run(1);
}

void input_error_value(int32_t command_code, int32_t entry_index, int32_t line_offset,
                       int32_t extra_value, int32_t message_code, int32_t fatal, int32_t value) {
  // Set ahead of the report, which appends it in parentheses and clears it.
  message_value = value;
  input_error(command_code, entry_index, line_offset, extra_value, message_code, fatal);
}

// Takes a finished text in place of a message code and stops in pre-processing mode too, so a
// caller need not handle a return.
void input_error_text(int32_t command_code, int32_t entry_index, int32_t line_offset, int32_t extra_value,
                      const std::string& message) {
  set_error_context(command_code, entry_index, line_offset, extra_value);
  {
    std::lock_guard<std::mutex> lock(input_error_mutex);
    const int32_t code = error_context.command_code;
    report_deck_error(code, position_code(code), std::string(trim_right(reported_name(code))), message, false);
  }
  stop_run(1);
  exit_program(1);  // a worker thread's stop returns
}

// Writes to the error file only and lets the run go on with the error state raised. The name comes
// from command_code, but the position comes from error_context, which must have been set for the
// same entry before.
void append_input_error_record(int32_t command_code, const std::string& message) {
  std::lock_guard<std::mutex> lock(input_error_mutex);
  const std::string name(trim_right(reported_name(command_code)));
  const DeckPosition position = lookup_input_position(position_code(command_code));
  raise_error_state();
  const std::string file(trim(position.file));
  if (position.line == 0 && file.empty()) {
    append_error_record("#E#" + name + "# # #" + message + "#");
    return;
  }
  append_error_record("#E#" + name + "#" + file + "#" + std::string(trim(line_text(position))) + "#" +
                      message + "#");
}

// For cards that belong to no stored entry: file and line come from the arguments and
// error_context is left alone. It stops the run in pre-processing mode as well.
void report_card_error(const std::string& heading, std::string_view name, int32_t file_index,
                       int32_t line, const std::string& message, const std::string& record_message) {
  {
    std::lock_guard<std::mutex> lock(input_error_mutex);
    DeckPosition position;
    position.file = std::string(trim(input_file_name(file_index)));
    position.line = line;
    std::vector<std::string> lines;
    if (check_mode_flags[0] == 0) lines = {"", ""};
    lines.push_back(heading + " at line " + std::to_string(line) + " in file " + position.file);
    lines.push_back(message);
    lines.push_back("");
    write_screen_lines(lines, true);
    raise_error_state();
    // An empty record_message means that the file gets the same text as the screen.
    append_error_record("#E#" + std::string(name) + "#" + position.file + "#" +
                        std::string(trim_right(line_text(position))) + "#" +
                        (record_message.empty() ? message : record_message) + "#");
  }
  stop_run(1);
}

void append_run_time_error_record(const std::string& message) {
  std::lock_guard<std::mutex> lock(input_error_mutex);
  raise_error_state();
  append_error_record("#E# # # #" + message + "#");
}

void input_warning(int32_t command_code, int32_t entry_index, int32_t line_offset,
                   int32_t extra_value, int32_t message_code) {
  set_error_context(command_code, entry_index, line_offset, extra_value);
  report_input_error(0, message_code, 0, 1);
}

void input_attention(int32_t command_code, int32_t entry_index, int32_t line_offset,
                     int32_t extra_value, int32_t message_code, int32_t flag) {
  input_warning(command_code, entry_index, line_offset, extra_value, message_code);
  // input_warning has released the mutex by now, so it can be taken again; the position is read
  // from the context that call has just set.
  std::lock_guard<std::mutex> lock(input_error_mutex);
  const DeckPosition position = lookup_input_position(position_code(command_code));
  const std::string heading = "Warning in command *" + std::string(trim_right(reported_name(command_code))) +
                              " at line " + std::string(trim(line_text(position))) + " in file " +
                              std::string(trim(position.file));
  attention_text(heading, "", static_cast<int32_t>(heading.size()), 0);
  const std::string message(input_message_text(message_code));
  attention_text(message, "", static_cast<int32_t>(message.size()), 0);
  attention_blank_line();
  // Entry 0 is unused, so flag 0 serves for an attention without a summary line; numbers outside 1
  // to 100 raise nothing.
  if (flag >= 1 && flag < static_cast<int32_t>(warning_flags.size())) warning_flags[static_cast<size_t>(flag)] = 1;
}

void report_run_time_error(RunTimeMessage message, int32_t value) {
  // Clearing the command sends report_input_error down its branch without a deck position, so an
  // earlier input command cannot lend its name to this error.
  error_context.command_code = 0;
  report_input_error(0, static_cast<int32_t>(message), value, 0);
}

// Ends the program from whichever thread calls it, without going through stop_run, and shows the
// message in pre-processing mode too.
void report_run_time_failure(const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(input_error_mutex);
    report_without_position(message, true);
  }
  gpu_solver_destroy();
  exit_program(1);
}

void close_error_file() {
  std::lock_guard<std::mutex> lock(input_error_mutex);
  if (error_file != nullptr) std::fclose(error_file);
  // Cleared so that a second call does nothing. A later record would open the file anew and empty
  // it, so this belongs after the last report.
  error_file = nullptr;
}

void stop_after_worker_errors() {
  const int32_t exit_code = worker_fatal_exit_code.load();
  // 0 means that no worker has asked for a stop, and the run goes on.
  if (exit_code == 0) return;
  gpu_solver_destroy();
  exit_program(exit_code);
}

void report_absent_id(int32_t command_code, int32_t message_code) {
  // Entry index 0 leaves file and line out of the report for an ordinary command code, as an ID
  // that was not found has no entry to point to.
  input_error(command_code, 0, 0, 0, message_code, 1);
}
