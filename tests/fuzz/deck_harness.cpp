#include "fuzz/deck_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "database/held_room.h"
#include "database/segment_batch.h"
#include "database/segment_image.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "fuzz/fuzz_support.h"
#include "input/card_reader.h"
#include "input/deck_cards.h"
#include "input/deck_directives.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "input/deck_reader.h"
#include "input/deck_units.h"
#include "input/material_objects.h"
#include "numerics/expression/parameters.h"
#include "numerics/unit_systems.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "report/output_file_names.h"
#include "run/check_mode.h"
#include "state/timers.h"
#include "materials/material_tables_install.h"
#include "run/layer_services.h"

namespace {

namespace fs = std::filesystem;

// Work-array lengths for the sizing file: enough for the segments pass 1
// sizes at its start and the room held below them, far below the production
// defaults; the arrays grow as a deck needs, and keep their storage for the
// next deck.
constexpr const char* small_sizes = "ca     400000\nsa       1000\nia    1000000\nra     800000\n";

// Room held at the end of a slot's space (db_hold_room) before the first
// deck is read (the image of the sized tables keeps it for the later ones).
// Pass 1 sizes large tables at its start (transformation entries,
// function slots, the unit codes of every keyword's fields, parameter and
// material-object texts: some 1.8 MB of integers, 2.4 MB of reals), and pass
// 2 appends the records of each command below them; every such growth would
// move the tables above it, and in the sanitizer build a move costs far more
// than the reading of a small deck. A growth below a holding slot takes its
// room from the held room instead, and only the segments between the two
// move. What the readers store is the same; only the free room between
// segments differs.
struct HeldRoom {
  int kind;
  const char* name;
  int32_t index;
  int64_t entries;
};
constexpr HeldRoom held_rooms[] = {
    {db_kind_i, "ip_ipos", 1000, 1 << 16},             // the per-command integer records
    {db_kind_i, "ip_specimen_element", 1, 460000},     // pass 1's integer tables, below the material objects
    {db_kind_r, "ip_rfcn", 1000, 1 << 16},             // the per-command real records
    {db_kind_c, "ip_ckey", 1000, 1 << 16},             // the per-command texts
    {db_kind_c, "ip_file_list", 1, 1 << 14},           // the file table, below the parameter texts
    {db_kind_c, "ip_joint_title", 1, 120000},          // the parameter texts, below the material objects' texts
};

// The least growth of a record that an append asks for (10,000 entries in a
// run): the room a small deck's commands take below the holding slots, and
// so what each growth there moves, stays small.
constexpr int64_t append_least = 64;

void hold_reader_room() {
  std::map<int64_t, int64_t> by_slot[4];
  for (const HeldRoom& held : held_rooms) {
    int64_t first = 0, after = 0;
    db_find_slots(held.name, first, after, std::string_view(&"irsc"[held.kind], 1));
    by_slot[held.kind][first + held.index - 1] = held.entries;
  }
  for (int kind = 0; kind < 4; ++kind) {
    if (by_slot[kind].empty()) continue;
    db_resize_slots(kind, by_slot[kind]);
    db_held_room[kind] = by_slot[kind];
  }
}

void close_card_echo() {
  if (card_echo_file != nullptr) std::fclose(card_echo_file);
  card_echo_file = nullptr;
}

// The start values of everything the main program and the two passes use,
// but the model database, which the caller prepares.
void reset_reader_state(const fs::path& folder) {
  set_module_start_values(WorkArrayStart::left);
  install_layer_services();
  install_material_tables();

  // Static start values that a fresh process has.
  error_context = ErrorContext{};
  input_error_state = 0;
  worker_fatal_exit_code = 0;
  report_suppress = 0;
  repeat_cycle.assign(repeat_cycle.size(), 0);
  deck_read_state = DeckReadState{};
  std::memset(entry_width, 0, sizeof entry_width);
  model_unit_system = 0;
  pass2_restart_run = 0;
  script_material_requested = 0;
  material_object_records = 0;
  hidden_material_ids.clear();
  file_line_counts.assign(1, 0);
  unformatted_text_length = 0;
  deck_unit_system = 0;
  deck_card_counter = 0;
  reset_deck_cards();
  reset_parameter_table();

  // The command line "i=deck.k m=4 o=<folder>".
  set_check_mode_flags(4);
  fuzz_support::name_output_files(folder);
}

// The database as the first fuzzed deck found it once pass 1 had sized its
// tables (the held room below them included): every later deck starts from
// it, instead of forgetting every segment, holding the room and sizing the
// same tables again.
DbImage sized_database;

void size_and_keep_image() {
  size_deck_segments();
  sized_database = db_take_image();
}

void keep_sized_tables() {}

// Prepares the model database for a deck and tells pass 1 how to size its
// tables.
void prepare_database(DeckStorage storage) {
  const bool arrays = ia != nullptr && ra != nullptr && sa != nullptr && ca != nullptr;
  if (storage == DeckStorage::as_in_a_run || !arrays) db_reset();
  if (ia == nullptr) {
    fuzz_support::write_input_file(fuzz_support::private_folder() / "kestova.mem", small_sizes);
    db_init();
  }
  if (storage == DeckStorage::as_in_a_run) {
    deck_segment_sizing = size_deck_segments;
  } else if (sized_database.taken) {
    db_restore_image(sized_database);
    deck_segment_sizing = keep_sized_tables;
  } else {
    db_clear_segments();
    hold_reader_room();
    deck_segment_sizing = size_and_keep_image;
  }
}

// How the deck is named on the command line: the main program takes "i="
// as written, so a bare name, a relative and an absolute path each reach the
// readers. The form follows from the deck's bytes, so that a saved input
// replays the same way.
struct DeckName {
  std::string working_folder;
  std::string name;
};

DeckName deck_name_for(std::string_view deck, const fs::path& folder) {
  unsigned sum = 0;
  for (const char ch : deck) sum += static_cast<unsigned char>(ch);
  switch (sum % 3) {
    case 0: return {folder.string(), "deck.k"};
    case 1: return {folder.parent_path().string(), (folder.filename() / "deck.k").string()};
    default: return {folder.string(), (folder / "deck.k").string()};
  }
}

// The working folder of the process when the first deck was read; each run
// returns to it.
std::string home_folder;

}  // namespace

DeckReaderOutcome run_deck_reader(std::string_view deck, DeckStorage storage) {
  const fs::path& folder = fuzz_support::private_folder();
  if (home_folder.empty()) home_folder = fs::current_path().string();
  fuzz_support::write_input_file(folder / "deck.k", deck);
  reset_reader_state(folder);
  prepare_database(storage);
  // A deck may expand (through repeats) to the full 2 GB of card storage.
  // The harness sets the ceiling at 128 KB (1,600 cards): a larger expansion
  // ends in the same refusal, and a repeat of hundreds of cycles runs the
  // same reader code as one of thousands. At 1 MB the fuzzer's long runs
  // spent most of their time reading back the cards of a few big
  // expansions (the corpus replayed at 131 inputs per second, at 128 KB at
  // 344, with the same coverage).
  max_deck_characters = 128 * 1024;
  const int64_t run_append_least = db_append_least;
  if (storage == DeckStorage::fuzzing) db_append_least = append_least;

  DeckReaderOutcome outcome;
  const DeckName deck_name = deck_name_for(deck, folder);
  if (::chdir(deck_name.working_folder.c_str()) != 0) throw std::runtime_error("cannot enter " + deck_name.working_folder);
  const std::optional<int32_t> stop = fuzz_support::run_until_stop([&] {
    // As read_input_decks of the main program.
    deck_preprocess({TopLevelFile{deck_name.name, top_level_folder(deck_name.name)}});
    deck_parse_cards();
  });
  deck_segment_sizing = size_deck_segments;
  outcome.read = !stop.has_value();
  outcome.exit_code = stop.value_or(0);
  if (::chdir(home_folder.c_str()) != 0) throw std::runtime_error("cannot return to " + home_folder);
  outcome.error_state = input_error_state;
  db_append_least = run_append_least;
  close_card_echo();
  // What the deck left in the readers' state (file names, parameters, error
  // texts) is given back now, not only at the start of the next deck, so
  // that each input frees what it allocated: the fuzzer checks every input
  // whose allocations and frees differ in number for leaks, at the cost of
  // running it a second time. The database stays for stored_deck_records.
  reset_reader_state(folder);
  return outcome;
}

std::vector<std::string> stored_deck_records() {
  struct Name {
    int kind;
    const char* name;
    int32_t slots;
  };
  static constexpr Name names[] = {
      {db_kind_i, "ip_ikey", 1000},          {db_kind_i, "ip_ifcn", 1000},
      {db_kind_i, "ip_ipos", 1000},          {db_kind_r, "ip_rkey", 1000},
      {db_kind_r, "ip_rfcn", 1000},          {db_kind_c, "ip_ckey", 1000},
      {db_kind_i, "ip_transform_idat", 1},   {db_kind_r, "ip_transform_rdat", 1},
      {db_kind_i, "ip_object_idata", 1},     {db_kind_c, "ip_object_cdata", 1},
      {db_kind_c, "ip_file_list", 1},
  };
  static constexpr size_t entry_bytes[4] = {sizeof(int32_t), sizeof(double), sizeof(float), 1};
  std::vector<std::string> records;
  records.push_back("command counts: " + std::string(reinterpret_cast<const char*>(command_count), sizeof command_count));
  for (const Name& n : names) {
    int64_t first = 0, after = 0;
    db_find_slots(n.name, first, after, std::string_view(&"irsc"[n.kind], 1));
    for (int32_t k = 0; k < n.slots; ++k) {
      const SlotRange& range = db_pointer_table[n.kind][first + k];
      const char* base = n.kind == db_kind_i   ? reinterpret_cast<const char*>(&ia[0])
                         : n.kind == db_kind_r ? reinterpret_cast<const char*>(&ra[0])
                                               : &ca[0];
      const size_t count = static_cast<size_t>(std::max<int64_t>(0, range.end - range.start + 1));
      records.push_back(std::string(n.name) + "(" + std::to_string(k + 1) + "): " +
                        std::string(base + range.start * static_cast<int64_t>(entry_bytes[n.kind]),
                                    count * entry_bytes[n.kind]));
    }
  }
  return records;
}
