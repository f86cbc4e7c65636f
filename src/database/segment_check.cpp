// The stop of the segment-bounds check build (segment_check.h).
#include "database/work_arrays.h"

#ifdef KESTOVA_SEGMENT_CHECK

#include "database/array_growth.h"
#include "database/held_room.h"

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* array_names[4] = {"ia", "ra", "sa", "ca"};

// Writes the message and the call stack to the descriptor.
void report(int fd, const std::string& message) {
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, message.data(), message.size());
  void* frames[64];
  const int depth = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, depth, fd);
}

}  // namespace

[[noreturn]] void db_segment_violation(int kind, int64_t index, bool pointer);

int64_t db_segment_outside(int kind, int64_t index, bool pointer) {
  const int64_t tag = index >> db_segment_tag_shift;
  const int64_t position = index & db_position_mask;
  if (tag == 0) {
    // The storage may reach beyond the recorded length (after a compaction);
    // an address may stand one past its last entry, and entry 1 of an array
    // that has none yet is taken for its address.
    const int64_t size = std::max(db_counters[kind].size, db_storage_length[kind]);
    if (index >= 0 && (index <= size || (pointer && index == size + 1) || (index == 1 && size == 0)))
      return index;
    db_segment_violation(kind, index, pointer);
  }
  const int64_t slot = tag & ((int64_t{1} << db_slot_tag_bits) - 1);
  if (tag >> db_slot_tag_bits != kind || slot < 1 || slot > db_max_slots) db_segment_violation(kind, index, pointer);
  const int64_t start = db_pointer_table[kind][slot].start;
  const int64_t after = db_pointer_table[kind][slot + 1].start - db_held_entries(kind, slot);
  // An address from one before the first entry (a 1-based view) to the end
  // of the space; an element of the space, or the start of an empty one
  // (its address taken as &ia[ip_x]).
  const bool allowed = pointer ? position >= start - 1 && position <= after
                               : (position >= start && position < after) || (position == start && after <= start);
  if (!allowed) db_segment_violation(kind, index, pointer);
  return position;
}

void db_segment_violation(int kind, int64_t index, bool pointer) {
  const int64_t tag = index >> db_segment_tag_shift;
  const int64_t position = index & db_position_mask;
  const int64_t slot = tag & ((int64_t{1} << db_slot_tag_bits) - 1);
  const int slot_kind = static_cast<int>(tag >> db_slot_tag_bits);
  std::string message = "Segment check: ";
  message += pointer ? "address " : "index ";
  if (tag == 0) {
    message += std::to_string(index) + " of " + array_names[kind] + " lies outside the array (length " +
               std::to_string(db_counters[kind].size) + ")\n";
  } else if (index < 0 || slot_kind < 0 || slot_kind > 3 || slot < 1 || slot > db_max_slots) {
    message += std::to_string(index) + " of " + array_names[kind] + " comes from no segment start\n";
  } else if (slot_kind != kind) {
    message += "from segment " + db_slot_label(slot_kind, slot) + " of " + array_names[slot_kind] + " used in " +
               array_names[kind] + " (entry " + std::to_string(position - db_pointer_table[slot_kind][slot].start + 1) +
               ")\n";
  } else {
    const int64_t start = db_pointer_table[kind][slot].start;
    const int64_t room = db_pointer_table[kind][slot + 1].start - start - db_held_entries(kind, slot);
    message += "entry " + std::to_string(position - start + 1) + " of segment " + db_slot_label(kind, slot) +
               " of " + array_names[kind] + ", which has " + std::to_string(room) + " entries\n";
  }
  report(STDERR_FILENO, message);
  if (const char* log = std::getenv("KESTOVA_SEGMENT_CHECK_LOG"); log != nullptr && *log != '\0') {
    if (FILE* file = std::fopen(log, "a")) {
      // Which program, where: the log gathers the stops of a whole test suite.
      std::string where = "---- pid " + std::to_string(::getpid()) + ":";
      if (FILE* cmdline = std::fopen("/proc/self/cmdline", "r")) {
        for (int c; (c = std::fgetc(cmdline)) != EOF;) where += c == 0 ? ' ' : static_cast<char>(c);
        std::fclose(cmdline);
      }
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) != nullptr) where += std::string(" in ") + cwd;
      std::fprintf(file, "%s\n", where.c_str());
      std::fflush(file);
      report(::fileno(file), message);
      std::fclose(file);
    }
  }
  std::abort();
}

#endif
