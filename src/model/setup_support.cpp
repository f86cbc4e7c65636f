/*
 * Turns a command code, entry number and field number into a position in the shared integer, real
 * and text arrays, and hands segment size changes to the database. A size change goes through at
 * once, or is queued while a batch is open and applied with the others when the batch ends.
 * Entries and fields count from 1, the arrays from 0.
 */
#include "model/setup_support.h"

#include <cmath>
#include <string>
#include <vector>

#include "database/segment_batch.h"

#include "database/segment_resize.h"
#include "input/card_reader.h"
#include "report/text_fields.h"
#include "state/timers.h"

namespace {

// The label shared by all progress calls of the set-up.
std::string progress_label(25, ' ');

// Entries lie back to back, so with a width of 8 entry 3 starts at offset 16. The cast comes
// before the product so that large tables do not overflow 32 bits.
int64_t entry_start(int32_t command_code, int32_t k, int kind) {
  return (static_cast<int64_t>(k) - 1) * entry_width[command_code][kind];
}

// Entries stored in slot command_code of a per-command real segment.
int64_t stored_in_slot(int64_t first_slot, int32_t command_code) {
  const SlotRange& range = db_pointer_table[db_kind_r][first_slot + command_code - 1];
  // Both ends belong to the range: start 5 and end 7 hold 3 entries.
  return range.end - range.start + 1;
}

}  // namespace

int32_t entry_int(int32_t command_code, int32_t k, int32_t n) {
  return ia[ip_ikey[command_code] + entry_start(command_code, k, db_kind_i) + n - 1];
}

double entry_real(int32_t command_code, int32_t k, int32_t n) {
  return ra[ip_rkey[command_code] + entry_start(command_code, k, db_kind_r) + n - 1];
}

int32_t entry_curve(int32_t command_code, int32_t k, int32_t n) {
  int64_t first = 0, after = 0;
  db_find_slots("ip_rfcn", first, after, "r");
  // The 1-based position within the command's slot, comparable with the slot's size: width 8,
  // entry 2, field 3 gives 11.
  const int64_t at = entry_start(command_code, k, db_kind_r) + n;
  // Commands without curve references store none: every field is a number.
  if (at > stored_in_slot(first, command_code)) return 0;
  return round_half_away(ra[ip_rfcn[command_code] + at - 1]);
}

std::string_view entry_text(int32_t command_code, int32_t k, int32_t first, int32_t length) {
  return std::string_view(
      &ca[ip_ckey[command_code] + entry_start(command_code, k, db_kind_c) + first - 1],
      static_cast<size_t>(length));
}

int32_t round_half_away(double value) {
  // Written as a negated test so that NaN, which fails the comparison, also gives 0 rather than an
  // undefined conversion.
  if (!(std::fabs(value) < 2147483647.0)) return 0;
  return static_cast<int32_t>(std::lround(value));
}

namespace {

// The growths collected while a segment batch is open, with their names.
struct PendingGrowth {
  std::string name, kind;
  int64_t count;
};
bool batch_open = false;
std::vector<PendingGrowth> pending_growths;

}  // namespace

void create_segment(std::string_view name, std::string_view kind, int64_t count) {
  if (count <= 0) return;
  if (batch_open) {
    pending_growths.push_back({std::string(name), std::string(kind), count});
  } else {
    db_resize_by(name, 1, count, kind);
  }
}

void cut_segment(std::string_view name, int64_t count) {
  if (count <= 0) return;
  if (batch_open) {
    // A cut is queued as a negative growth, in order with the creations around it.
    pending_growths.push_back({std::string(name), "i", -count});
  } else {
    db_resize_by(name, 1, -count, "i");
  }
}

void begin_segment_batch() { batch_open = true; }

int64_t pending_segment_bytes() {
  int64_t bytes = 0;
  for (const PendingGrowth& g : pending_growths) {
    const int64_t width = g.kind == "r" ? 8 : g.kind == "c" ? 1 : 4;
    // Cuts are left out, so the sum is not the net change: 10 reals, 5 integers and a cut of 3
    // give 100 bytes.
    if (g.count > 0) bytes += width * g.count;
  }
  return bytes;
}

void end_segment_batch() {
  batch_open = false;
  std::vector<SegmentGrowth> growths;
  growths.reserve(pending_growths.size());
  for (const PendingGrowth& g : pending_growths) growths.push_back({g.name, g.kind, g.count});
  db_grow_segments(growths);
  pending_growths.clear();
}

void setup_progress(int32_t percent, std::string_view label) {
  if (!label.empty()) progress_label = pad_right(label, 25);
  if (progress_display == 1) print_progress(percent, progress_label);
}

std::string_view setup_progress_label() { return progress_label; }
