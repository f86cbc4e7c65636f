#include "deck_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "database/work_arrays.h"
#include "report/attention.h"
#include "input/card_reader.h"
#include "input/deck_cards.h"
#include "input/deck_directives.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "input/deck_reader.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "input/material_objects.h"
#include "report/report_files.h"
#include "report/report_writers.h"
#include "input/stored_cards.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"
#include "run/check_mode.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"
#include "numerics/unit_systems.h"

namespace {

namespace fs = std::filesystem;

// Thrown by the exit hook; carries the exit code back to run_deck_reader.
struct ProgramExit {
  int32_t code;
};

[[noreturn]] void unwind_to_harness(int32_t code) { throw ProgramExit{code}; }

// The process's private folder, made on first use and removed at exit.
class PrivateFolder {
 public:
  const fs::path& path() {
    if (path_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "kestova_fuzz_XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
      path_ = pattern;
    }
    return path_;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }

 private:
  fs::path path_;
};

PrivateFolder private_folder;

// Work-array lengths for the sizing file: enough for the segments pass 1
// sizes at its start, far below the production defaults so that one input
// costs little; the arrays grow as a deck needs.
constexpr const char* small_sizes = "ca     400000\nsa       1000\nia     400000\nra     400000\n";

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void close_card_echo() {
  if (card_echo_file != nullptr) std::fclose(card_echo_file);
  card_echo_file = nullptr;
}

// The start values of everything the main program and the two passes use.
void reset_reader_state(const fs::path& folder) {
  set_module_start_values();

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

  // The command line "i=deck.k m=4 o=<folder>".
  output_prefix = folder.string() + "/";
  set_check_mode_flags(4);
  set_output_file_names();
}

// How the deck is named on the command line: the main program takes "i="
// as written, so a bare name, a relative and an absolute path each reach the
// readers. The form follows from the deck's bytes, so that a saved input
// replays the same way.
struct DeckName {
  fs::path working_folder;
  std::string name;
};

DeckName deck_name_for(std::string_view deck, const fs::path& folder) {
  unsigned sum = 0;
  for (const char ch : deck) sum += static_cast<unsigned char>(ch);
  switch (sum % 3) {
    case 0: return {folder, "deck.k"};
    case 1: return {folder.parent_path(), (folder.filename() / "deck.k").string()};
    default: return {folder, (folder / "deck.k").string()};
  }
}

}  // namespace

DeckReaderOutcome run_deck_reader(std::string_view deck) {
  const fs::path& folder = private_folder.path();
  const fs::path deck_path = folder / "deck.k";
  write_file(deck_path, deck);
  reset_reader_state(folder);
  open_report_files(false);
  reset_parameter_table();
  write_file(folder / "kestova.mem", small_sizes);
  db_init();
  // A deck may expand (through repeats) to the full 2 GB of card storage;
  // the harness keeps far below the fuzzer's memory limit so such a deck
  // ends in the same refusal, quickly.
  max_deck_characters = 1024 * 1024;

  DeckReaderOutcome outcome;
  const DeckName deck_name = deck_name_for(deck, folder);
  std::error_code ignored;
  const fs::path original_folder = fs::current_path(ignored);
  fs::current_path(deck_name.working_folder, ignored);
  exit_program_hook = unwind_to_harness;
  try {
    // As read_input_decks of the main program.
    deck_preprocess({TopLevelFile{deck_name.name, top_level_folder(deck_name.name)}});
    deck_parse_cards();
    outcome.read = true;
  } catch (const ProgramExit& stop) {
    outcome.exit_code = stop.code;
  }
  exit_program_hook = nullptr;
  fs::current_path(original_folder, ignored);
  outcome.error_state = input_error_state;

  close_card_echo();
  close_error_file();
  close_report_files();
  db_reset();
  return outcome;
}
