// What every phase of the model set-up shares: command counts and entry
// fields, segment creation, the two-pass count-then-fill protocol and the
// progress line.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/work_arrays.h"

// Number of stored entries of a command code.
inline int32_t entries_of(int32_t command_code) { return command_count[command_code]; }

// Field n (1-based) of entry k (1-based) of a command's integer, real and
// curve-reference records, and the start of its text record.
int32_t entry_int(int32_t command_code, int32_t k, int32_t n);
double entry_real(int32_t command_code, int32_t k, int32_t n);
// The curve or function ID given in place of real field n (0 for a number).
int32_t entry_curve(int32_t command_code, int32_t k, int32_t n);
std::string_view entry_text(int32_t command_code, int32_t k, int32_t first, int32_t length);

// Nearest integer, halves away from zero.
int32_t round_half_away(double value);

// Creates (or grows) a segment by count zero-filled entries; nothing for a
// count of 0. Lengths beyond 2^31 pass through the 64-bit resize.
void create_segment(std::string_view name, std::string_view kind, int64_t count);

// Removes count entries from the end of an integer segment.
void cut_segment(std::string_view name, int64_t count);

// Between these two calls create_segment and cut_segment only collect their
// changes, and the end applies them in one step, so that segments created
// below large ones move those once rather than once per segment. Nothing
// may read a segment changed in between before the end.
void begin_segment_batch();
void end_segment_batch();
// Bytes the growths collected so far in the open batch will take.
int64_t pending_segment_bytes();

// The two-pass protocol of routines that must count before they store: pass 1
// counts (the routine returns its counts through its own arguments), then
// the caller's create_segments makes room from those counts, then pass 2
// fills. The driver allocates only between the passes.
template <class Routine, class Create>
void run_two_pass(Routine&& routine, Create&& create_segments) {
  for (int32_t pass = 1; pass <= 2; ++pass) {
    routine(pass);
    if (pass == 1) create_segments();
  }
}

// The progress line of the set-up: percent and a 25-character label. An
// empty label repeats the label of the call before (all calls share one
// label).
void setup_progress(int32_t percent, std::string_view label);

// The label of the last progress call, 25 characters.
std::string_view setup_progress_label();
