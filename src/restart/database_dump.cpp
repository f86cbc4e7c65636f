#include "restart/database_dump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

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

void write_one(RecordFile& file, const void* data, size_t bytes) {
  const RecordItem item{data, bytes};
  record_write_or_stop(file, {&item, 1});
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

void write_blocks(RecordFile& file, std::span<const RunStateBlock> blocks) {
  std::vector<RecordItem> items;
  for (const RunStateBlock& b : blocks) items.push_back({b.data, b.bytes});
  record_write_or_stop(file, items);
}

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
  RecordFile file;
  record_open_write_or_stop(file, path, dump_unit);

  const std::string version = dump_version_text();
  write_one(file, version.data(), version.size());

  int64_t counters[16];
  for (int k = 0; k < 4; ++k) {
    counters[k] = db_counters[k].size;
    counters[4 + k] = db_counters[k].used;
    counters[8 + k] = db_slots_used[k];
    counters[12 + k] = db_counters[k].increment;
  }
  write_one(file, counters, sizeof counters);

  for (int slot = 1; slot <= db_max_slots; ++slot)
    for (int k = 0; k < 4; ++k) {
      const int64_t range[2] = {db_pointer_table[k][slot].start, db_pointer_table[k][slot].end};
      write_one(file, range, sizeof range);
    }
  for (int32_t code = 1; code <= command_codes; ++code) {
    const int32_t count = command_count_of(code);
    const RecordItem items[] = {record_item(count), {entry_width[code], sizeof entry_width[code]}};
    record_write_or_stop(file, items);
  }

  write_blocks(file, run_state_reals());
  write_blocks(file, run_state_integers());
  const std::vector<char> texts = run_state_text_record();
  write_one(file, texts.data(), texts.size());
  const std::vector<char> lists = run_state_list_record();
  write_one(file, lists.data(), lists.size());

  for (int t = 1; t <= timer_slot_count; ++t) write_one(file, &timing_totals[t], sizeof(float));
  // Entry n for material type n, 1 to 100; the tables hold the types below
  // 100, and entry 100 is written as 0.
  for (int table = 0; table < 4; ++table)
    for (int n = 1; n <= history_entries; ++n) {
      const int32_t entry = n < history_table_size ? history_table(table)[n] : 0;
      write_one(file, &entry, sizeof(int32_t));
    }

  // The run information rows as the result database carries them.
  std::string labels(200, ' ');
  std::string values(200, ' ');
  const std::vector<RunInformationRow> rows = result_run_information();
  for (size_t r = 0; r < rows.size() && r < 2; ++r) {
    labels.replace(100 * r, std::min<size_t>(100, rows[r].label.size()), rows[r].label.substr(0, 100));
    values.replace(100 * r, std::min<size_t>(100, rows[r].value.size()), rows[r].value.substr(0, 100));
  }
  for (int w = 0; w < 200; ++w) {
    write_one(file, &labels[w], 1);
    write_one(file, &values[w], 1);
  }

  for (int k = 0; k < 4; ++k) {
    const int64_t used = std::max<int64_t>(0, db_counters[k].used);
    const char* data = static_cast<const char*>(array_data(k));
    write_one(file, used == 0 ? nullptr : data + element_bytes[k], static_cast<size_t>(used) * element_bytes[k]);
  }
  file.rewind();
  record_close_or_stop(file);

  // The archive copies the output files as they stand: what the run has
  // written to them so far must be on disk, not in its buffers.
  std::fflush(nullptr);
  write_input_archive(output_file_names.folder, path);
}

// ---- reading ----------------------------------------------------------------

namespace {

std::string dump_name;

[[noreturn]] void corrupt() {
  std::printf(" Error: restart dump %s is corrupt or truncated\n", dump_name.c_str());
  std::fflush(stdout);
  exit_program(1);
}

// Reads one record that must hold exactly bytes data bytes.
void read_exact(RecordFile& file, void* data, size_t bytes) {
  if (file.read_sized(data, bytes, true) != record_ok) corrupt();
}

void attention_line(const std::string& line) {
  attention_text("", line, 0, static_cast<int32_t>(line.size()));
}

void version_mismatch(const std::string& built, const std::string& read) {
  auto labelled = [](std::string label, const std::string& version) {
    label.resize(40, ' ');
    return label + version.substr(8);
  };
  attention_line("This version of the solver differs from the one generating the database file");
  attention_line(labelled("  this version:", built));
  attention_line(labelled("  version generating the database file:", read));
  attention_blank_line();
}

// The bytes of a group of run-state variables as the dump holds them.
std::vector<char> read_blocks(RecordFile& file, std::span<const RunStateBlock> blocks) {
  const size_t expected = run_state_bytes(blocks);
  int64_t length = 0;
  const int status = file.peek_length(length);
  if (status == record_ok && length != static_cast<int64_t>(expected)) {
    report_run_time_error(RunTimeMessage::binary_database_unreadable, 0);
    exit_program(1);
  }
  if (status != record_ok) corrupt();
  std::vector<char> bytes(expected);
  read_exact(file, bytes.data(), bytes.size());
  return bytes;
}

void copy_blocks(std::span<const RunStateBlock> blocks, const std::vector<char>& bytes) {
  size_t offset = 0;
  for (const RunStateBlock& b : blocks) {
    std::memcpy(b.data, bytes.data() + offset, b.bytes);
    offset += b.bytes;
  }
}

std::vector<char> current_bytes(std::span<const RunStateBlock> blocks) {
  std::vector<char> bytes;
  for (const RunStateBlock& b : blocks) {
    const char* p = static_cast<const char*>(b.data);
    bytes.insert(bytes.end(), p, p + b.bytes);
  }
  return bytes;
}

// Restores one text or list, or (checking only) tries it and puts the
// run's own value back.
template <class Entry, class Bytes>
bool restore_entry(const Entry& entry, Bytes bytes, bool apply) {
  if (apply) return entry.restore(bytes);
  const std::string own = entry.save();
  const bool ok = entry.restore(bytes);
  entry.restore(own);
  return ok;
}

void read_texts(RecordFile& file, bool apply) {
  int64_t length = 0;
  if (file.peek_length(length) != record_ok || length < 0 || length > (int64_t{1} << 20)) corrupt();
  std::vector<char> bytes(static_cast<size_t>(length));
  read_exact(file, bytes.data(), bytes.size());
  size_t offset = 0;
  for (const RunStateText& t : run_state_texts()) {
    int32_t size = 0;
    if (offset + 4 > bytes.size()) corrupt();
    std::memcpy(&size, bytes.data() + offset, 4);
    offset += 4;
    if (size < 0 || offset + static_cast<size_t>(size) > bytes.size()) corrupt();
    if (!restore_entry(t, std::string(bytes.data() + offset, static_cast<size_t>(size)), apply)) corrupt();
    offset += static_cast<size_t>(size);
  }
  if (offset != bytes.size()) corrupt();
}

// The lists record: its length is checked against what is left of the file
// before anything is allocated, each list's count against the record.
void read_lists(RecordFile& file, int64_t file_bytes, bool apply) {
  int64_t length = 0;
  if (file.peek_length(length) != record_ok || length < 0 || length > file_bytes) corrupt();
  std::vector<char> bytes(static_cast<size_t>(length));
  read_exact(file, bytes.data(), bytes.size());
  size_t offset = 0;
  for (const RunStateList& l : run_state_lists()) {
    int64_t size = 0;
    if (offset + 8 > bytes.size()) corrupt();
    std::memcpy(&size, bytes.data() + offset, 8);
    offset += 8;
    if (size < 0 || static_cast<uint64_t>(size) > bytes.size() - offset) corrupt();
    if (!restore_entry(l, std::string_view(bytes.data() + offset, static_cast<size_t>(size)), apply))
      corrupt();
    offset += static_cast<size_t>(size);
  }
  if (offset != bytes.size()) corrupt();
}

// A dump of a model whose state it does not carry is not continued; the
// test reads the dump's command counts and switches, which a check puts
// back to the run's own afterwards.
void refuse_unregistered(const std::vector<int32_t>& counts, const std::vector<char>& integers, bool apply) {
  if (apply) {
    refuse_dump_of_unregistered_state();
    return;
  }
  const std::vector<int32_t> own_counts(command_count, command_count + 1001);
  const std::vector<char> own_integers = current_bytes(run_state_integers());
  std::copy(counts.begin(), counts.begin() + 1001, command_count);
  copy_blocks(run_state_integers(), integers);
  refuse_dump_of_unregistered_state();
  std::copy(own_counts.begin(), own_counts.end(), command_count);
  copy_blocks(run_state_integers(), own_integers);
}

// Reads the whole dump and checks all of it: every record must be whole and
// of the length its reader expects, the sizes and pointers must agree, and
// the four arrays must be what is left of the file. With apply the run
// state and the work arrays are restored; without, nothing of the run is
// changed.
void read_dump(const std::string& name, bool apply) {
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

  const std::string built = dump_version_text();
  std::string read(25, ' ');
  read_exact(file, read.data(), 25);
  const bool other_version = read != built;
  if (other_version && apply) version_mismatch(built, read);

  // Sizes first, checked against each other and against the file before
  // anything is allocated from them.
  int64_t counters[16];
  read_exact(file, counters, sizeof counters);
  int64_t array_bytes = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t size = counters[k], used = counters[4 + k], slots = counters[8 + k],
                  increment = counters[12 + k];
    if (size < 0 || used < 0 || used > size || slots < 0 || slots > db_max_slots || increment < 0)
      corrupt();
    if (static_cast<uint64_t>(size) >= db_reservation_bytes / element_bytes[k]) corrupt();
    array_bytes += used * static_cast<int64_t>(element_bytes[k]) + 8;
  }

  // The table is kept only to be restored: a check reads it through.
  std::vector<std::array<SlotRange, 4>> table(apply ? db_max_slots + 2 : 0);
  for (int slot = 1; slot <= db_max_slots; ++slot)
    for (int k = 0; k < 4; ++k) {
      int64_t range[2];
      read_exact(file, range, sizeof range);
      // A segment lies inside the used part of its array.
      const int64_t used = counters[4 + k];
      if (range[0] < 1 || range[1] < range[0] - 1 || range[1] > used || range[0] > used + 1) corrupt();
      if (apply) table[slot][k] = {range[0], range[1]};
    }
  std::vector<int32_t> counts(command_codes + 1, 0);
  std::vector<std::array<int64_t, 4>> widths(command_codes + 1);
  for (int32_t code = 1; code <= command_codes; ++code) {
    char bytes[36];
    read_exact(file, bytes, sizeof bytes);
    std::memcpy(&counts[code], bytes, 4);
    std::memcpy(widths[code].data(), bytes + 4, 32);
    if (counts[code] < 0 || (code > 1000 && counts[code] != 0)) corrupt();
    for (int64_t w : widths[code])
      if (w < 0) corrupt();
  }

  const std::vector<char> reals = read_blocks(file, run_state_reals());
  const std::vector<char> integers = read_blocks(file, run_state_integers());
  if (apply) {
    copy_blocks(run_state_reals(), reals);
    copy_blocks(run_state_integers(), integers);
  }
  read_texts(file, apply);
  read_lists(file, file_bytes, apply);
  // The restored warning flags are those of the run that wrote the dump.
  if (other_version && apply) warning_flags[12] = 1;
  float timers[timer_slot_count + 1] = {};
  for (int t = 1; t <= timer_slot_count; ++t) read_exact(file, &timers[t], sizeof(float));
  int32_t history[4][history_entries + 1] = {};
  for (int table_index = 0; table_index < 4; ++table_index)
    for (int n = 1; n <= history_entries; ++n) read_exact(file, &history[table_index][n], sizeof(int32_t));
  std::string labels(200, ' '), values(200, ' ');
  for (int w = 0; w < 200; ++w) {
    read_exact(file, &labels[w], 1);
    read_exact(file, &values[w], 1);
  }

  // The four arrays must be all that is left, whole.
  const off_t position = ftello(file.stream());
  if (position < 0 || file_bytes - position != array_bytes) corrupt();

  if (!apply) {
    // Each array record whole, framing and length, without reading it in.
    for (int k = 0; k < 4; ++k) {
      int64_t length = 0;
      if (file.peek_length(length) != record_ok || length != counters[4 + k] * static_cast<int64_t>(element_bytes[k]))
        corrupt();
      if (file.read({}) != record_ok) corrupt();
    }
    refuse_unregistered(counts, integers, false);
    file.close();
    return;
  }

  for (int t = 1; t <= timer_slot_count; ++t) timing_totals[t] = timers[t];
  for (int table_index = 0; table_index < 4; ++table_index)
    for (int n = 1; n < history_table_size; ++n) history_table(table_index)[n] = history[table_index][n];
  restored_run_labels = labels;
  restored_run_values = values;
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
  refuse_unregistered(counts, integers, true);
  for (int k = 0; k < 4; ++k) {
    const int64_t used = db_counters[k].used;
    char* data = static_cast<char*>(array_data(k)) + element_bytes[k];
    read_exact(file, data, static_cast<size_t>(used) * element_bytes[k]);
    db_written_end[k] = std::max(db_written_end[k], used);
  }
  for (const char* kind : {"i", "r", "s", "c"}) db_refresh_pointers(kind);
  file.close();
}

}  // namespace

void check_database_dump(const std::string& name) { read_dump(name, false); }

void read_database_dump(const std::string& name) { read_dump(name, true); }
