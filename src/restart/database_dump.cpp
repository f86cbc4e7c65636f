#include "restart/database_dump.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <lzma.h>

#include "elements/element_phases.h"
#include "database/integration_point_state.h"
#include "database/array_growth.h"
#include "database/work_arrays.h"
#include "database/history_tables.h"
#include "report/output_file_names.h"
#include "output/result_output.h"
#include "report/attention.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "restart/input_archive.h"
#include "restart/record_file.h"
#include "restart/run_state_registry.h"
#include "restart/unregistered_state.h"
#include "restart/dump_checks.h"
#include "state/run_control.h"
#include "model/run_controls.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

constexpr int32_t dump_unit = 11;
constexpr int32_t command_codes = 10000;
constexpr int32_t history_entries = 100;
constexpr size_t element_bytes[4] = {sizeof(int32_t), sizeof(double), sizeof(float), sizeof(char)};

void* array_data(int kind) {
  switch (kind) {
    case db_kind_i: return ia;
    case db_kind_r: return ra;
    case db_kind_s: return sa;
    default: return ca;
  }
}

// The work arrays are read for the dump in pieces. Room the run never
// touched is not in memory, and reading maps it: a piece's pages that were
// not in memory before it was read and hold only zeros are given back after
// it (the next touch maps a zero page again), so that the dump adds at most
// one piece to the run's memory whatever the tables it never touched. A
// piece is a whole number of huge pages (2 MiB), which the arrays ask for: a
// read may map a whole one.
constexpr size_t dump_piece = size_t{4} << 20;
constexpr uintptr_t page_bytes = 4096;

class UntouchedPages {
 public:
  // Notes which whole pages of [data, data + bytes) are in memory now.
  void note(const char* data, size_t bytes) {
    first_ = (reinterpret_cast<uintptr_t>(data) + page_bytes - 1) & ~(page_bytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page_bytes - 1);
    pages_ = end > first_ ? (end - first_) / page_bytes : 0;
    in_memory_.assign(pages_, 1);
    if (pages_ > 0 && ::mincore(reinterpret_cast<void*>(first_), pages_ * page_bytes, in_memory_.data()) != 0)
      std::fill(in_memory_.begin(), in_memory_.end(), 1);  // not known: kept
  }
  // Gives back the noted pages that were not in memory and hold only zeros.
  void give_back() {
    size_t k = 0;
    while (k < pages_) {
      if ((in_memory_[k] & 1) != 0 || !zero_page(k)) {
        ++k;
        continue;
      }
      size_t end = k + 1;
      while (end < pages_ && (in_memory_[end] & 1) == 0 && zero_page(end)) ++end;
      ::madvise(reinterpret_cast<void*>(first_ + k * page_bytes), (end - k) * page_bytes, MADV_DONTNEED);
      k = end;
    }
    pages_ = 0;
  }

 private:
  bool zero_page(size_t k) const {
    const char* page = reinterpret_cast<const char*>(first_ + k * page_bytes);
    return std::all_of(page, page + page_bytes, [](char b) { return b == 0; });
  }
  uintptr_t first_ = 0;
  size_t pages_ = 0;
  std::vector<unsigned char> in_memory_;
};

// An array's bytes as pieces of at most dump_piece bytes, cut at addresses
// that are whole multiples of it: no page is split between two pieces.
std::vector<RecordItem> array_pieces(const char* data, size_t bytes) {
  std::vector<RecordItem> pieces;
  size_t at = 0;
  while (at < bytes) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(data + at);
    const size_t to_boundary = dump_piece - address % dump_piece;
    const size_t length = std::min(to_boundary, bytes - at);
    pieces.push_back({data + at, length});
    at += length;
  }
  if (pieces.empty()) pieces.push_back({data, 0});
  return pieces;
}

int32_t command_count_of(int32_t code) { return code <= 1000 ? command_count[code] : 0; }

// The four history-layout tables the dump keeps (entry n for material type n).
int32_t* history_table(int t) {
  switch (t) {
    case 0: return his_length;
    case 1: return his_pos_damage;
    case 2: return his_pos_yield_stress;
    default: return his_pos_plastic_strain;
  }
}

// The CRC-64 of a section's data bytes, as written or read.
struct Checksum {
  uint64_t value = 0;
  void add(const void* data, size_t bytes) {
    if (bytes > 0) value = lzma_crc64(static_cast<const uint8_t*>(data), bytes, value);
  }
};

void write_one(RecordFile& file, const void* data, size_t bytes, Checksum& sum) {
  const RecordItem item{data, bytes};
  record_write_or_stop(file, {&item, 1});
  sum.add(data, bytes);
}

std::vector<char> run_state_text_record() {
  std::vector<char> out;
  for (const RunStateText& t : run_state_texts()) {
    const std::string text = t.save();
    const int32_t length = static_cast<int32_t>(text.size());
    const char* p = reinterpret_cast<const char*>(&length);
    out.insert(out.end(), p, p + 4);
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

// Each list as its byte count (8 bytes) and its bytes, in registry order.
std::vector<char> run_state_list_record() {
  std::vector<char> out;
  for (const RunStateList& l : run_state_lists()) {
    const std::string bytes = l.save();
    const int64_t length = static_cast<int64_t>(bytes.size());
    const char* p = reinterpret_cast<const char*>(&length);
    out.insert(out.end(), p, p + 8);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

void write_blocks(RecordFile& file, std::span<const RunStateBlock> blocks, Checksum& sum) {
  std::vector<RecordItem> items;
  for (const RunStateBlock& b : blocks) {
    items.push_back({b.data, b.bytes});
    sum.add(b.data, b.bytes);
  }
  record_write_or_stop(file, items);
}

// The identity record, between the lists record and the timer records: a
// marker, the identity the dump shares with its input archive, and the
// checksums of the records before it, of the timer, history-layout and run
// information records after it, and of the four work arrays.
constexpr char identity_marker[8] = {'K', 'E', 'S', 'T', 'O', 'V', 'A', '1'};
constexpr size_t identity_bytes = sizeof identity_marker + dump_identity_length + 6 * sizeof(uint64_t);

struct IdentityRecord {
  std::string identity;
  uint64_t sums[6] = {};  // head, tail, ia, ra, sa, ca
};

std::string new_run_identity() {
  std::random_device source;
  std::string hex;
  char digits[9];
  for (int k = 0; k < 4; ++k) {
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(source()));
    hex += digits;
  }
  return hex;
}

// The tail records (timers, history-layout tables, run information) as the
// writer writes them, one value a record.
struct TailRecords {
  float timers[timer_slot_count + 1] = {};
  int32_t history[4][history_entries + 1] = {};
  std::string labels = std::string(200, ' ');
  std::string values = std::string(200, ' ');

  uint64_t checksum() const {
    Checksum sum;
    for (int t = 1; t <= timer_slot_count; ++t) sum.add(&timers[t], sizeof(float));
    for (const auto& table : history)
      for (int n = 1; n <= history_entries; ++n) sum.add(&table[n], sizeof(int32_t));
    for (int w = 0; w < 200; ++w) {
      sum.add(&labels[static_cast<size_t>(w)], 1);
      sum.add(&values[static_cast<size_t>(w)], 1);
    }
    return sum.value;
  }
};

}  // namespace

std::string dump_version_text() {
  std::string text(version_text());
  text.resize(25, ' ');
  return text;
}

std::string dump_path(int32_t cycle) {
  std::string path = output_file_path(file_dump);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.size() >= 5) path[path.size() - 5] = static_cast<char>('0' + cycle);
  return path;
}

namespace {

// The identity of the dump being written: the run's, drawn at its first
// dump, and the dump's number.
std::string current_dump_identity() {
  if (run_identity.empty()) run_identity = new_run_identity();
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "/%07d", dumps_written % 10000000);
  return run_identity + sequence;
}

}  // namespace

void write_database_dump(int32_t cycle) {
  // A dump asked for (by the output interval or the command file) of a model
  // whose state it does not carry stops the run. The dump every run writes
  // when it ends is kept: a restart from it stops on reading.
  if (dump_request == 1 || dump_elapsed >= dump_interval) refuse_dump_of_unregistered_state();
  // The dump holds the point matrices as written: a restart reads them back
  // with nothing pending.
  realize_identity_point_matrices();
  realize_reference_deformation_gradients();
  const std::string path = dump_path(cycle);
  dumps_written += 1;
  IdentityRecord identity{current_dump_identity(), {}};
  RecordFile file;
  record_open_write_or_stop(file, path, dump_unit);
  Checksum head;

  // The version text is compared on reading, and a dump of another
  // version is read all the same: it is outside the checksums.
  const std::string version = dump_version_text();
  Checksum ignored;
  write_one(file, version.data(), version.size(), ignored);

  int64_t counters[16];
  for (int k = 0; k < 4; ++k) {
    counters[k] = db_counters[k].size;
    counters[4 + k] = db_counters[k].used;
    counters[8 + k] = db_slots_used[k];
    counters[12 + k] = db_counters[k].increment;
  }
  write_one(file, counters, sizeof counters, head);

  for (int slot = 1; slot <= db_max_slots; ++slot)
    for (int k = 0; k < 4; ++k) {
      const int64_t range[2] = {db_pointer_table[k][slot].start, db_pointer_table[k][slot].end};
      write_one(file, range, sizeof range, head);
    }
  for (int32_t code = 1; code <= command_codes; ++code) {
    const int32_t count = command_count_of(code);
    const RecordItem items[] = {record_item(count), {entry_width[code], sizeof entry_width[code]}};
    record_write_or_stop(file, items);
    head.add(&count, sizeof count);
    head.add(entry_width[code], sizeof entry_width[code]);
  }

  write_blocks(file, run_state_reals(), head);
  write_blocks(file, run_state_integers(), head);
  const std::vector<char> texts = run_state_text_record();
  write_one(file, texts.data(), texts.size(), head);
  const std::vector<char> lists = run_state_list_record();
  write_one(file, lists.data(), lists.size(), head);

  TailRecords tail;
  for (int t = 1; t <= timer_slot_count; ++t) tail.timers[t] = timing_totals[t];
  // Entry n for material type n, 1 to 100; the tables hold the types below
  // 100, and entry 100 is written as 0.
  for (int table = 0; table < 4; ++table)
    for (int n = 1; n < history_table_size; ++n) tail.history[table][n] = history_table(table)[n];
  // The run information rows as the result database carries them.
  const std::vector<RunInformationRow> rows = result_run_information();
  for (size_t r = 0; r < rows.size() && r < 2; ++r) {
    tail.labels.replace(100 * r, std::min<size_t>(100, rows[r].label.size()), rows[r].label.substr(0, 100));
    tail.values.replace(100 * r, std::min<size_t>(100, rows[r].value.size()), rows[r].value.substr(0, 100));
  }

  const char* arrays[4];
  size_t array_bytes[4];
  identity.sums[0] = head.value;
  identity.sums[1] = tail.checksum();
  for (int k = 0; k < 4; ++k) {
    const int64_t used = std::max<int64_t>(0, db_counters[k].used);
    arrays[k] = used == 0 ? nullptr : static_cast<const char*>(array_data(k)) + element_bytes[k];
    array_bytes[k] = static_cast<size_t>(used) * element_bytes[k];
    Checksum sum;
    UntouchedPages untouched;
    for (const RecordItem& piece : array_pieces(arrays[k], array_bytes[k])) {
      untouched.note(static_cast<const char*>(piece.data), piece.bytes);
      sum.add(piece.data, piece.bytes);
      untouched.give_back();
    }
    identity.sums[2 + k] = sum.value;
  }
  char record[identity_bytes];
  std::memcpy(record, identity_marker, sizeof identity_marker);
  std::memcpy(record + sizeof identity_marker, identity.identity.data(), dump_identity_length);
  std::memcpy(record + sizeof identity_marker + dump_identity_length, identity.sums, sizeof identity.sums);
  write_one(file, record, sizeof record, ignored);

  for (int t = 1; t <= timer_slot_count; ++t) write_one(file, &tail.timers[t], sizeof(float), ignored);
  for (const auto& table : tail.history)
    for (int n = 1; n <= history_entries; ++n) write_one(file, &table[n], sizeof(int32_t), ignored);
  for (int w = 0; w < 200; ++w) {
    write_one(file, &tail.labels[static_cast<size_t>(w)], 1, ignored);
    write_one(file, &tail.values[static_cast<size_t>(w)], 1, ignored);
  }
  for (int k = 0; k < 4; ++k) {
    const std::vector<RecordItem> pieces = array_pieces(arrays[k], array_bytes[k]);
    UntouchedPages untouched;
    untouched.note(static_cast<const char*>(pieces[0].data), pieces[0].bytes);
    record_write_or_stop(file, pieces, [&](size_t item) {
      untouched.give_back();
      if (item + 1 < pieces.size())
        untouched.note(static_cast<const char*>(pieces[item + 1].data), pieces[item + 1].bytes);
    });
  }
  file.rewind();
  record_close_or_stop(file);

  // The archive copies the output files as they stand: what the run has
  // written to them so far must be on disk, not in its buffers.
  std::fflush(nullptr);
  write_input_archive(output_file_names.folder, path, identity.identity);
}

// ---- reading ----------------------------------------------------------------

namespace {

std::string dump_name;

[[noreturn]] void corrupt() {
  std::printf(" Error: restart dump %s is corrupt or truncated\n", dump_name.c_str());
  std::fflush(stdout);
  exit_program(1);
}

[[noreturn]] void damaged(const std::string& what) {
  std::printf(" Error: restart dump %s is damaged: %s\n", dump_name.c_str(), what.c_str());
  std::fflush(stdout);
  exit_program(1);
}

// Reads one record that must hold exactly bytes data bytes.
void read_exact(RecordFile& file, void* data, size_t bytes, Checksum& sum) {
  if (file.read_sized(data, bytes, true) != record_ok) corrupt();
  sum.add(data, bytes);
}

void attention_line(const std::string& line) {
  attention_text("", line, 0, static_cast<int32_t>(line.size()));
}

// The bytes of a group of run-state variables as the dump holds them.
std::vector<char> read_blocks(RecordFile& file, std::span<const RunStateBlock> blocks, Checksum& sum) {
  const size_t expected = run_state_bytes(blocks);
  int64_t length = 0;
  const int status = file.peek_length(length);
  if (status == record_ok && length != static_cast<int64_t>(expected)) {
    report_run_time_error(RunTimeMessage::binary_database_unreadable, 0);
    exit_program(1);
  }
  if (status != record_ok) corrupt();
  std::vector<char> bytes(expected);
  read_exact(file, bytes.data(), bytes.size(), sum);
  return bytes;
}

void copy_blocks(std::span<const RunStateBlock> blocks, const std::vector<char>& bytes) {
  size_t offset = 0;
  for (const RunStateBlock& b : blocks) {
    std::memcpy(b.data, bytes.data() + offset, b.bytes);
    offset += b.bytes;
  }
}

void read_texts(RecordFile& file, Checksum& sum) {
  int64_t length = 0;
  if (file.peek_length(length) != record_ok || length < 0 || length > (int64_t{1} << 20)) corrupt();
  std::vector<char> bytes(static_cast<size_t>(length));
  read_exact(file, bytes.data(), bytes.size(), sum);
  size_t offset = 0;
  for (const RunStateText& t : run_state_texts()) {
    int32_t size = 0;
    if (offset + 4 > bytes.size()) corrupt();
    std::memcpy(&size, bytes.data() + offset, 4);
    offset += 4;
    if (size < 0 || offset + static_cast<size_t>(size) > bytes.size()) corrupt();
    if (!t.restore(std::string(bytes.data() + offset, static_cast<size_t>(size)))) corrupt();
    offset += static_cast<size_t>(size);
  }
  if (offset != bytes.size()) corrupt();
}

// The lists record: its length is checked against what is left of the file
// before anything is allocated, each list's count against the record.
void read_lists(RecordFile& file, int64_t file_bytes, Checksum& sum) {
  int64_t length = 0;
  if (file.peek_length(length) != record_ok || length < 0 || length > file_bytes) corrupt();
  std::vector<char> bytes(static_cast<size_t>(length));
  read_exact(file, bytes.data(), bytes.size(), sum);
  size_t offset = 0;
  for (const RunStateList& l : run_state_lists()) {
    int64_t size = 0;
    if (offset + 8 > bytes.size()) corrupt();
    std::memcpy(&size, bytes.data() + offset, 8);
    offset += 8;
    if (size < 0 || static_cast<uint64_t>(size) > bytes.size() - offset) corrupt();
    if (!l.restore(std::string_view(bytes.data() + offset, static_cast<size_t>(size)))) corrupt();
    offset += static_cast<size_t>(size);
  }
  if (offset != bytes.size()) corrupt();
}

// The identity record, when the dump has one: a dump of an earlier version
// goes from the lists record straight to the first timer record (4 bytes).
bool read_identity(RecordFile& file, IdentityRecord& identity) {
  int64_t length = 0;
  if (file.peek_length(length) != record_ok) corrupt();
  if (length == sizeof(float)) return false;
  char record[identity_bytes];
  Checksum ignored;
  read_exact(file, record, sizeof record, ignored);
  if (std::memcmp(record, identity_marker, sizeof identity_marker) != 0) corrupt();
  identity.identity.assign(record + sizeof identity_marker, dump_identity_length);
  std::memcpy(identity.sums, record + sizeof identity_marker + dump_identity_length, sizeof identity.sums);
  return true;
}

const char* const section_names[6] = {
    "the records between the version and the identity record (counters, pointer slots, command tables, run state)",
    "the timer, history-layout and run information records",
    "the integer work array",
    "the double work array",
    "the single work array",
    "the character work array"};

}  // namespace

void read_database_dump(const std::string& name) {
  dump_name = name.substr(0, 198);
  while (!dump_name.empty() && dump_name.back() == ' ') dump_name.pop_back();
  RecordFile file;
  if (!file.open_read(dump_name, dump_unit)) {
    // A FIFO or a device is refused as a deck is: it would hold the run.
    std::printf(file.not_regular() ? " Error: restart dump %s is not a regular file\n"
                                   : " Error: cannot open restart dump %s\n",
                dump_name.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
  std::error_code error;
  const auto file_bytes = static_cast<int64_t>(std::filesystem::file_size(dump_name, error));
  if (error) corrupt();
  Checksum head;

  std::string read(25, ' ');
  Checksum outside;
  read_exact(file, read.data(), 25, outside);
  dumped_version = read;

  // Sizes first, checked against each other and against the file before
  // anything is allocated from them.
  int64_t counters[16];
  read_exact(file, counters, sizeof counters, head);
  int64_t array_bytes = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t size = counters[k], used = counters[4 + k], slots = counters[8 + k],
                  increment = counters[12 + k];
    if (size < 0 || used < 0 || used > size || slots < 0 || slots > db_max_slots || increment < 0)
      corrupt();
    if (static_cast<uint64_t>(size) >= db_reservation_bytes / element_bytes[k]) corrupt();
    array_bytes += used * static_cast<int64_t>(element_bytes[k]) + 8;
  }

  std::vector<std::array<SlotRange, 4>> table(db_max_slots + 2);
  for (int slot = 1; slot <= db_max_slots; ++slot)
    for (int k = 0; k < 4; ++k) {
      int64_t range[2];
      read_exact(file, range, sizeof range, head);
      // A segment lies inside the used part of its array.
      const int64_t used = counters[4 + k];
      if (range[0] < 1 || range[1] < range[0] - 1 || range[1] > used || range[0] > used + 1) corrupt();
      table[slot][k] = {range[0], range[1]};
    }
  std::vector<int32_t> counts(command_codes + 1, 0);
  std::vector<std::array<int64_t, 4>> widths(command_codes + 1);
  for (int32_t code = 1; code <= command_codes; ++code) {
    char bytes[36];
    read_exact(file, bytes, sizeof bytes, head);
    std::memcpy(&counts[code], bytes, 4);
    std::memcpy(widths[code].data(), bytes + 4, 32);
    if (counts[code] < 0 || (code > 1000 && counts[code] != 0)) corrupt();
    for (int64_t w : widths[code])
      if (w < 0) corrupt();
  }

  const std::vector<char> reals = read_blocks(file, run_state_reals(), head);
  const std::vector<char> integers = read_blocks(file, run_state_integers(), head);
  copy_blocks(run_state_reals(), reals);
  copy_blocks(run_state_integers(), integers);
  read_texts(file, head);
  read_lists(file, file_bytes, head);
  // The restored warning flags are those of the run that wrote the dump.
  if (read != dump_version_text()) warning_flags[12] = 1;

  IdentityRecord identity;
  const bool identified = read_identity(file, identity);
  dumped_identity = identity.identity;
  TailRecords tail;
  Checksum tail_sum;
  for (int t = 1; t <= timer_slot_count; ++t) read_exact(file, &tail.timers[t], sizeof(float), tail_sum);
  for (auto& table_entries : tail.history)
    for (int n = 1; n <= history_entries; ++n) read_exact(file, &table_entries[n], sizeof(int32_t), tail_sum);
  for (int w = 0; w < 200; ++w) {
    read_exact(file, &tail.labels[static_cast<size_t>(w)], 1, tail_sum);
    read_exact(file, &tail.values[static_cast<size_t>(w)], 1, tail_sum);
  }

  // The four arrays must be all that is left, whole.
  const off_t position = ftello(file.stream());
  if (position < 0 || file_bytes - position != array_bytes) corrupt();

  for (int t = 1; t <= timer_slot_count; ++t) timing_totals[t] = tail.timers[t];
  for (int table_index = 0; table_index < 4; ++table_index)
    for (int n = 1; n < history_table_size; ++n) history_table(table_index)[n] = tail.history[table_index][n];
  restored_run_labels = tail.labels;
  restored_run_values = tail.values;
  for (int k = 0; k < 4; ++k) {
    for (int slot = 1; slot <= db_max_slots; ++slot) db_pointer_table[k][slot] = table[slot][k];
    db_counters[k].used = counters[4 + k];
    db_slots_used[k] = counters[8 + k];
    db_counters[k].increment = counters[12 + k];
    db_counters[k].size = 0;
    db_alloc(counters[k], std::string_view(&"irsc"[k], 1));
  }
  for (int32_t code = 1; code <= command_codes; ++code) {
    if (code <= 1000) command_count[code] = counts[code];
    std::copy(widths[code].begin(), widths[code].end(), entry_width[code]);
  }
  refuse_dump_of_unregistered_state();
  uint64_t sums[6] = {head.value, tail_sum.value};
  for (int k = 0; k < 4; ++k) {
    const int64_t used = db_counters[k].used;
    char* data = static_cast<char*>(array_data(k)) + element_bytes[k];
    Checksum sum;
    read_exact(file, data, static_cast<size_t>(used) * element_bytes[k], sum);
    sums[2 + k] = sum.value;
    db_written_end[k] = std::max(db_written_end[k], used);
  }
  for (const char* kind : {"i", "r", "s", "c"}) db_refresh_pointers(kind);
  file.close();

  // What the dump holds must be a model before any of it is used: every
  // count, pointer and index checked against the model, every real a
  // number; then the checksums, which find what no such check can (a value
  // changed within its range).
  const std::string fault = dump_contents_fault();
  if (!fault.empty()) damaged(fault);
  if (identified)
    for (int section = 0; section < 6; ++section)
      if (sums[section] != identity.sums[section])
        damaged(std::string(section_names[section]) + ": the contents differ from the checksum written with them");
}

void report_dumped_version() {
  const std::string built = dump_version_text();
  if (dumped_version.empty() || dumped_version == built) return;
  auto labelled = [](std::string label, const std::string& version) {
    label.resize(40, ' ');
    return label + version.substr(8);
  };
  attention_line("This version of the solver differs from the one generating the database file");
  attention_line(labelled("  this version:", built));
  attention_line(labelled("  version generating the database file:", dumped_version));
  attention_blank_line();
}
