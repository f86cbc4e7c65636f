#include "fuzz/binary_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/array_growth.h"
#include "database/held_room.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "elements/element_phases.h"
#include "fuzz/fuzz_support.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "model/setup/model_setup.h"
#include "numerics/expression/parameters.h"
#include "report/input_errors.h"
#include "restart/database_dump.h"
#include "restart/input_archive.h"
#include "restart/record_file.h"
#include "restart/run_state_registry.h"
#include "restart/state_binaries.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"
#include "materials/material_tables_install.h"
#include "run/layer_services.h"

namespace {

namespace fs = std::filesystem;

// The identity of the seed archive, which the unpacker is given as the
// dump's: an archive the fuzzer leaves whole is restored, one whose
// identity block it changes is refused.
const std::string seed_identity = "0123456789abcdef0123456789abcdef/0000001";

// The model the state files are read into: one element of each of four
// families (user IDs 1, 2, 3 and 7), of a metal (with history values) and
// an elastic material. The state file is named twice: once as
// it is, and once under the transformation of an include and in another
// unit system, so that both conversions run.
constexpr std::string_view model_deck = R"($ The model of the binary fuzzer's state files.
*NODE
101, 3, 0, 0
102, 4, 0, 0
103, 3, 1, 0
104, 3, 0, 1
201, 6, 0, 0
202, 7, 0, 0
203, 7, 1, 0
204, 6, 1, 0
205, 6, 0, 1
206, 7, 0, 1
207, 7, 1, 1
208, 6, 1, 1
301, 9, 0, 0
302, 10, 0, 0
303, 9, 1, 0
304, 9, 0, 1
305, 9.5, 0, 0
306, 9.5, 0.5, 0
307, 9, 0.5, 0
308, 9.5, 0, 0.5
309, 9, 0.5, 0.5
310, 9, 0, 0.5
701, 21, 0, 0
702, 22, 0, 0
703, 22, 1, 0
704, 21, 1, 0
705, 21.5, 0, 1
706, 21.5, 1, 1
*ELEMENT_LTET
1, 1, 101, 102, 103, 104
*ELEMENT_LHEX
2, 2, 201, 202, 203, 204, 205, 206, 207, 208
*ELEMENT_QTET
3, 3
301, 302, 303, 304, 305, 306, 307, 308, 309, 310
*ELEMENT_LPRISM
7, 4, 701, 702, 703, 704, 705, 706
*PART
"tetl elastic"
1, 3
*PART
"hexl metal"
2, 1
*PART
"tetq metal"
3, 1
*PART
"pril elastic"
4, 3
*MAT_METAL
"Steel"
1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0
9, 0.5, 0.4
*CURVE
9
0.0, 1.0e9
1.0, 1.2e9
*MAT_ELASTIC
"Soft"
3, 1000.0, 2.1e9, 0.3
*TIME
1.0e-3
*INCLUDE
turned.k
0.0, 0.0, 0.0
0.0, 1.0, 0.0, -1.0, 0.0, 0.0
*INCLUDE_BINARY
state.bin
*INCLUDE_BINARY
state.bin, 1, 2
*END
)";

// The model database as the set-up left it.
struct DatabaseImage {
  WorkArrayCounters counters[4];
  int64_t slots_used[4] = {};
  std::vector<SlotRange> slots[4];
  std::map<int64_t, int64_t> held[4];
  std::vector<char> contents[4];
  std::vector<int32_t> command_counts;
  std::vector<int64_t> entry_widths;
  bool identity_pending = false;
  bool reference_pending = false;
};

// The run state outside the database (what a dump read replaces).
struct RunStateImage {
  std::vector<char> reals, integers;
  std::vector<std::string> texts, lists;
  std::vector<float> timers;
  std::string labels, values;
};

char* array_bytes_of(int kind) {
  switch (kind) {
    case db_kind_i: return reinterpret_cast<char*>(&ia[0]);
    case db_kind_r: return reinterpret_cast<char*>(&ra[0]);
    case db_kind_s: return reinterpret_cast<char*>(&sa[0]);
    default: return ca;
  }
}

std::vector<char> block_bytes(std::span<const RunStateBlock> blocks) {
  std::vector<char> bytes;
  for (const RunStateBlock& b : blocks) {
    const char* p = static_cast<const char*>(b.data);
    bytes.insert(bytes.end(), p, p + b.bytes);
  }
  return bytes;
}

void put_block_bytes(std::span<const RunStateBlock> blocks, const std::vector<char>& bytes) {
  size_t at = 0;
  for (const RunStateBlock& b : blocks) {
    std::memcpy(b.data, bytes.data() + at, b.bytes);
    at += b.bytes;
  }
}

DatabaseImage take_database() {
  DatabaseImage image;
  for (int k = 0; k < 4; ++k) {
    image.counters[k] = db_counters[k];
    image.slots_used[k] = db_slots_used[k];
    image.slots[k].assign(db_pointer_table[k], db_pointer_table[k] + db_end_marker_slot[k] + 2);
    image.held[k] = db_held_room[k];
    const char* bytes = array_bytes_of(k);
    const size_t length = static_cast<size_t>((db_counters[k].used + 1) * db_entry_bytes(k));
    image.contents[k].assign(bytes, bytes + length);
  }
  image.command_counts.assign(command_count, command_count + 1001);
  image.entry_widths.assign(&entry_width[0][0], &entry_width[0][0] + 4 * 10001);
  image.identity_pending = identity_point_matrices_pending;
  image.reference_pending = reference_f_pending;
  return image;
}

// Puts the image back. replaced: the arrays' storage was given up and made
// again (by a dump read), so the image's storage is made afresh.
void put_database(const DatabaseImage& image, bool replaced) {
  // Storage another reader left (the deck harness of the same process)
  // may be shorter than the model's.
  for (int k = 0; k < 4; ++k) replaced = replaced || ia == nullptr || db_storage_length[k] < image.counters[k].used;
  if (replaced) {
    db_reset();
    for (int k = 0; k < 4; ++k) db_alloc(image.counters[k].size, std::string_view(&"irsc"[k], 1));
  }
  for (int k = 0; k < 4; ++k) {
    std::memcpy(array_bytes_of(k), image.contents[k].data(), image.contents[k].size());
    db_counters[k] = image.counters[k];
    db_slots_used[k] = image.slots_used[k];
    std::copy(image.slots[k].begin(), image.slots[k].end(), db_pointer_table[k]);
    db_held_room[k] = image.held[k];
    db_written_end[k] = std::max(db_written_end[k], image.counters[k].used);
    db_refresh_pointers(std::string_view(&"irsc"[k], 1));
  }
  std::copy(image.command_counts.begin(), image.command_counts.end(), command_count);
  std::copy(image.entry_widths.begin(), image.entry_widths.end(), &entry_width[0][0]);
  identity_point_matrices_pending = image.identity_pending;
  reference_f_pending = image.reference_pending;
}

RunStateImage take_run_state() {
  RunStateImage image;
  image.reals = block_bytes(run_state_reals());
  image.integers = block_bytes(run_state_integers());
  for (const RunStateText& t : run_state_texts()) image.texts.push_back(t.save());
  for (const RunStateList& l : run_state_lists()) image.lists.push_back(l.save());
  image.timers.assign(timing_totals, timing_totals + timer_slot_count + 1);
  image.labels = restored_run_labels;
  image.values = restored_run_values;
  return image;
}

void put_run_state(const RunStateImage& image) {
  put_block_bytes(run_state_reals(), image.reals);
  put_block_bytes(run_state_integers(), image.integers);
  size_t n = 0;
  for (const RunStateText& t : run_state_texts()) t.restore(image.texts[n++]);
  n = 0;
  for (const RunStateList& l : run_state_lists()) l.restore(image.lists[n++]);
  std::copy(image.timers.begin(), image.timers.end(), timing_totals);
  restored_run_labels = image.labels;
  restored_run_values = image.values;
}

// Work-array lengths for the sizing file: the deck readers' tables and a
// model of a few elements.
constexpr const char* model_sizes = "ca     400000\nsa      10000\nia    1000000\nra    1000000\n";

// A state file holding only its kind record: read, it applies nothing.
void write_empty_state_file(const fs::path& path) {
  RecordFile file;
  const int32_t kind = state_kind_elements;
  const RecordItem item = record_item(kind);
  if (!file.open_write(path.string(), 12) || !file.write({&item, 1}) || !file.close())
    throw std::runtime_error("cannot write " + path.string());
}

struct Harness {
  bool model_ready = false;
  DatabaseImage database;
  RunStateImage run_state;
  bool storage_replaced = false;

  const fs::path& folder() const { return fuzz_support::private_folder(); }
  fs::path model_folder() const { return folder() / "model"; }
  fs::path input_file() const { return folder() / "input.bin"; }
  fs::path state_file() const { return model_folder() / "state.bin"; }
  fs::path dump_file() const { return folder() / "dump.bin"; }

  // Reads and sets up the model, and keeps its image.
  void build_model() {
    fs::create_directories(model_folder());
    fuzz_support::write_input_file(model_folder() / "turned.k", "*END\n");
    fuzz_support::write_input_file(model_folder() / "model.k", model_deck);
    write_empty_state_file(model_folder() / "state.bin");
    set_module_start_values();
    install_layer_services();
    install_material_tables();
    fuzz_support::name_output_files(model_folder());
    reset_parameter_table();
    fuzz_support::write_input_file(model_folder() / "kestova.mem", model_sizes);
    const fs::path home = fs::current_path();
    fs::current_path(model_folder());
    const std::optional<int32_t> stop = fuzz_support::run_until_stop([] {
      db_init();
      deck_preprocess({TopLevelFile{"model.k", ""}});
      deck_parse_cards();
      setup_stage = 1;
      int32_t work_cell = 0;
      model_setup(work_cell);
    });
    fs::current_path(home);
    if (stop) throw std::runtime_error("the binary fuzzer's model cannot be set up (exit code " + std::to_string(*stop) + ")");
    // From now on the file the entries name, the archive of the dump and
    // the dump are one file, the input, written once for the three readers.
    fuzz_support::write_input_file(input_file(), "");
    for (const fs::path& name : {state_file(), folder() / "archive.dat", dump_file()}) {
      fs::remove(name);
      fs::create_hard_link(input_file(), name);
    }
    database = take_database();
    run_state = take_run_state();
    storage_replaced = false;
    model_ready = true;
  }

  void restore() {
    put_database(database, storage_replaced);
    put_run_state(run_state);
    storage_replaced = false;
    error_context = ErrorContext{};
    input_error_state = 0;
    worker_fatal_exit_code = 0;
    fuzz_support::name_output_files(model_folder());
  }
};

Harness harness;

}  // namespace

BinaryReadersOutcome run_binary_readers(std::string_view file) {
  if (!harness.model_ready) harness.build_model();
  harness.restore();
  BinaryReadersOutcome outcome;
  const fs::path& model = harness.model_folder();
  const fs::path home = fs::current_path();
  fs::current_path(model);

  fuzz_support::update_input_file(harness.input_file(), file);

  // The state-binary reader, as the set-up calls it: the probe of the
  // particle set-up, then the application of element and node states.
  outcome.state_stop = fuzz_support::run_until_stop([] {
    int32_t probe = -1;
    read_binary_state(state_kind_particles, probe);
    int32_t apply = 0;
    read_binary_state(state_kind_elements, apply);
  });

  // The input archive of a dump "archive.bin", unpacked into a folder of its
  // own, which is emptied again.
  const fs::path restored = harness.folder() / "restored";
  fs::create_directories(restored);
  outcome.archive_stop = fuzz_support::run_until_stop([&] {
    restore_input_archive(restored.string() + "/", (harness.folder() / "archive.bin").string(), seed_identity);
  });
  for (const auto& entry : fs::directory_iterator(restored)) {
    fs::remove_all(entry.path());
    ++outcome.restored_files;
  }

  // The restart dump: read and checked whole, as a restart does before it
  // touches the output folder.
  const std::string dump = harness.dump_file().string();
  outcome.dump_stop = fuzz_support::run_until_stop([&] {
    harness.storage_replaced = true;
    read_database_dump(dump);
    outcome.dump_read = true;
  });
  fs::current_path(home);
  return outcome;
}

namespace {

// Writes through a temporary name, so that a reader of the folder never
// meets a half-written seed (the fuzzer's processes write them alike).
void publish(const fs::path& written, const fs::path& seed) {
  fs::rename(written, seed);
}

void write_records(const fs::path& path, const std::vector<std::pair<const void*, size_t>>& records) {
  RecordFile file;
  if (!file.open_write(path.string(), 12)) throw std::runtime_error("cannot write " + path.string());
  for (const auto& [data, bytes] : records) {
    const RecordItem item{data, bytes};
    if (!file.write({&item, 1})) throw std::runtime_error("cannot write " + path.string());
  }
  if (!file.close()) throw std::runtime_error("cannot write " + path.string());
}

// The element states of the model in the short records (46 words: the
// first 22, history values 1 to 23, the internal energy), which the reader
// accepts and no writer writes any more.
void write_short_state_file(const fs::path& path, const ElementStates& states) {
  std::vector<double> words;
  for (int64_t p = 0; p < states.points(); ++p) {
    const double* w = &states.values[static_cast<size_t>(p) * 54];
    words.insert(words.end(), w, w + 45);
    words.push_back(w[53]);
  }
  const int32_t kind = state_kind_elements;
  const int32_t header[2] = {1000, static_cast<int32_t>(states.points())};
  write_records(path, {{&kind, 4}, {header, sizeof header}, {states.keys.data(), states.keys.size() * 16}, {words.data(), words.size() * 8}});
}

void write_text(const fs::path& path, std::string_view text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void write_binary_seeds(const fs::path& folder) {
  fs::create_directories(folder);
  if (!harness.model_ready) harness.build_model();
  harness.restore();
  const fs::path work = folder / ".writing";
  fs::create_directories(work);

  // The model's element states (every point of the four elements) and its
  // nodal velocities, as a state output writes them.
  const ElementStates states = gather_element_states(std::vector<char>(static_cast<size_t>(n_parts), 1));
  write_element_state_file((work / "element_states.bin").string(), states, 12);
  publish(work / "element_states.bin", folder / "element_states.bin");
  for (int64_t k = 1; k <= n_nodes; ++k)
    for (int c = 0; c < 3; ++c) ra[ip_node_velo + 3 * (k - 1) + c] = static_cast<double>(k) * (c - 1);
  write_velocity_file((work / "velocities.bin").string(), std::vector<int32_t>(static_cast<size_t>(n_nodes), 1));
  publish(work / "velocities.bin", folder / "velocities.bin");
  write_short_state_file(work / "short_states.bin", states);
  publish(work / "short_states.bin", folder / "short_states.bin");

  // An input archive of a folder with two history files (one with
  // carriage returns, one without a last line end), a run report and the
  // three result files.
  const fs::path source = work / "output";
  fs::create_directories(source);
  write_text(source / "energy.out", "# time, energy\r\n0.0 1.0\r\n1.0e-3 2.0\r\n");
  write_text(source / "dt.out", "# step size\n0.0 1.0e-7");
  write_text(source / "kestova.info", "[ INPUT FILES ]\n\n  model.k\n");
  write_text(source / "kestova.kes", std::string("KEDB\x04\0\0\0\x14\0\0\0", 12));
  write_text(source / "kestova_0000.kes", std::string("\x10\0\0\0state", 9));
  write_text(source / "kestova.bnfo", std::string("\x04\0\0\0\x01\0\0\0\x04\0\0\0", 12));
  write_input_archive(source.string() + "/", (work / "archive.bin").string(), seed_identity);
  publish(work / "archive.dat", folder / "archive.dat");

  // The restart dump of the model as set up: its counts, segments and
  // indices agree, so that the checks of a dump's contents are reached.
  harness.restore();
  fuzz_support::name_output_files(work);
  write_database_dump(1);
  publish(dump_path(1), folder / "dump.bin");
  harness.storage_replaced = true;
  fs::remove_all(work);
}
