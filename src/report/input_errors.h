// The input error reporter: every routine that finds bad input, or a
// condition during the run that must end it, reports here by command code and
// message code. The reporter writes the screen, the run report "kestova.info"
// and one record of the error file "kestova.err".
//
// Errors end the run at once, except in pre-processing mode, where only a
// report with the fatal flag 1 ends it (and the final exit code still says
// that errors occurred); warnings never end it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "report/input_messages.h"

// Which deck entry a report is about. Never cleared by the reporter: a
// routine can name its entry once and let the routines it calls report.
struct ErrorContext {
  int32_t command_code = 0;  // 0: run-time error without a deck position
  int32_t entry_index = 0;   // 1-based entry of that command; 0: no position
  int32_t line_offset = 0;   // line within the entry (file index for codes >= 10000)
  int32_t extra_value = 0;   // field position on the card (line number for codes >= 10000)
};

// Each thread names its own entry: a contact worker evaluating a function
// reports against that function while the main thread keeps its context.
inline thread_local ErrorContext error_context;

// Number printed as " (N)" after the next message of this thread; -12345
// means none.
inline thread_local int32_t message_value = -12345;

// Raised to at least 1 by every reported error (not by warnings).
inline int32_t input_error_state = 0;

// Stores each argument that is 0 or more into error_context; a negative
// argument keeps the stored value.
void set_error_context(int32_t command_code, int32_t entry_index, int32_t line_offset,
                       int32_t extra_value);

// The model database's ID maps report an absent ID through this (they sit
// below the reporter; the main program installs it as absent_id_reporter):
// a fatal input error under the command code.
void report_absent_id(int32_t command_code, int32_t message_code);

// Reports message_code under the given context. fatal 1 ends the run also in
// pre-processing mode.
void input_error(int32_t command_code, int32_t entry_index, int32_t line_offset,
                 int32_t extra_value, int32_t message_code, int32_t fatal);

// As input_error, with value printed as " (value)" after the message.
void input_error_value(int32_t command_code, int32_t entry_index, int32_t line_offset,
                       int32_t extra_value, int32_t message_code, int32_t fatal, int32_t value);

// A fatal input error at the entry's card, as input_error, whose message is
// the caller's own text (a figure in it, say); ends the run with exit code
// 1, also in pre-processing mode.
[[noreturn]] void input_error_text(int32_t command_code, int32_t entry_index, int32_t line_offset,
                                   int32_t extra_value, const std::string& message);

// Writes one "#E#" record naming the command and the file and line of the
// entry in error_context, with a message of the caller's own, and raises
// input_error_state. For stops that print their own screen and report lines.
void append_input_error_record(int32_t command_code, const std::string& message);

// Reports a keyword card the reader refuses, by the word the card holds:
// "<heading> at line L in file F" and the message on the screen and in the
// run report, and a "#E#" record naming the word, the file and the line
// with record_message (the message when empty). Ends the run, also in
// pre-processing mode.
void report_card_error(const std::string& heading, std::string_view name, int32_t file_index,
                       int32_t line, const std::string& message, const std::string& record_message = {});

// Reports a warning ("#W#" record); never stops the run.
void input_warning(int32_t command_code, int32_t entry_index, int32_t line_offset,
                   int32_t extra_value, int32_t message_code);

// A warning about suspicious input that the run goes on with: the "#W#"
// record of input_warning, the command's position and the message in the
// attention file "kestova.att", and warning flag `flag` raised for the
// "Attention:" summary.
void input_attention(int32_t command_code, int32_t entry_index, int32_t line_offset,
                     int32_t extra_value, int32_t message_code, int32_t flag);

// The reporter itself. command_code 0 takes the code of error_context; value
// completes the run-time messages 100 and 102; warning 1 reports a warning.
void report_input_error(int32_t command_code, int32_t message_code, int32_t value,
                        int32_t warning);

// Reports a run-time error (no deck position) by its message; value completes
// the messages that name an element or node. Ends the run outside
// pre-processing mode.
void report_run_time_error(RunTimeMessage message, int32_t value);

// Writes one "#E# # # #message#" record (no deck position) and raises
// input_error_state, for a stop that prints its own lines first (a user
// material library or script that fails).
void append_run_time_error_record(const std::string& message);

// Reports a run-time failure described by its own text (a file that cannot
// be written, say) as one "#E# # # #" record and on the screen, also in
// pre-processing mode, and ends the run with exit code 1.
[[noreturn]] void report_run_time_failure(const std::string& message);

// The error file "kestova.err", opened (and emptied) by the first report of
// the run and kept open so that its records follow in report order.
inline std::FILE* error_file = nullptr;

// Closes the error file; the next report starts it afresh.
void close_error_file();

// Reports may come from the contact worker threads (a curve or function
// evaluated there). Such a thread must not end the process: a report that
// would stop the run records its exit code here instead, and the main thread
// calls stop_after_worker_errors once it has joined the workers.
inline std::atomic<int32_t> worker_fatal_exit_code{0};

// On the main thread: ends the run with the recorded exit code when a worker
// thread recorded a fatal report; returns otherwise.
void stop_after_worker_errors();

// Serialises the reports of concurrent threads.
inline std::mutex input_error_mutex;
