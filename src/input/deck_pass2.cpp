#include "input/deck_pass2.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "database/message_codes.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "input/card_layouts.h"
#include "input/card_reader.h"
#include "report/command_codes.h"
#include "input/deck_line.h"
#include "input/deck_services.h"
#include "report/input_errors.h"
#include "report/input_positions.h"
#include "report/report_files.h"
#include "input/stored_cards.h"
#include "report/text_fields.h"
#include "input/transforms.h"
#include "input/deck_units.h"
#include "numerics/expression/builtin_routines.h"
#include "numerics/expression/parameters.h"
#include "state/run_control.h"

namespace {

constexpr int32_t mat_user_js_family = 1019;

// The opening card of the unit block in force (line 0: none).
struct OpenUnitBlock {
  int32_t file_index = 0;
  int32_t line = 0;
};

// A "~CONVERT_FROM_" card: the block's system. A name that is none of the
// seven, or a deck that declares no unit system to convert into, would
// leave numbers silently unconverted or converted into SI: both are input
// errors at the card.
void open_unit_block(const DeckCard& card, DeckReadState& state, OpenUnitBlock& block) {
  state.block_unit_system = unit_system_from_name(card.text);
  if (state.block_unit_system == 0) {
    input_error(code_parameter, 1, card.file_index, card.line, message_invalid_unit_system, 1);
  } else if (deck_unit_system == 0) {
    input_error(code_parameter, 1, card.file_index, card.line, message_unit_system_required, 1);
  }
  block = OpenUnitBlock{card.file_index, card.line};
}

bool allowed_on_restart(int32_t code) {
  constexpr int32_t codes[] = {11, 21, 30, 36, 40, command_transform, command_transform_end, 150};
  for (const int32_t allowed : codes) {
    if (code == allowed) return true;
  }
  return false;
}

// A restart continues the model of the dump: its deck may change only the
// run controls. The refusal names the keyword and the ones allowed.
[[noreturn]] void refuse_on_restart(const DeckCard& card) {
  const std::string name = keyword_card_word(card.text);
  report_card_error("Error in command *" + name, name, card.file_index, card.line,
                    "Command not allowed during restart: a restart deck (d=) may hold only *SET_PART, "
                    "*TIME, *GPU, *OUTPUT, *SPRINGBACK, *TRANSFORM, *TRANSFORM_END and *GPU_ADVANCED");
  exit_program(1);
}

// *MAT_USER_JS: the quoted title of the keyword's first entry names the
// script (script_material_name without one), relative to the folder of the
// deck that holds the keyword, as include names are. The first script of a
// run is the one; later keywords share it.
void request_script_material(int32_t command_code, int32_t first_entry, int32_t file_index) {
  script_material_requested = 1;
  if (deck_services.script_material_create == nullptr) return;
  std::string name;
  const int32_t count = command_count[command_code];
  const int64_t characters = stored_entries("ip_ckey", command_code, "c");
  if (count >= first_entry && characters >= count) {
    const int64_t per_entry = characters / count;
    name = std::string(trim(std::string_view(ca + ip_ckey[command_code] + (first_entry - 1) * per_entry,
                                             static_cast<size_t>(std::min<int64_t>(per_entry, 160)))));
  }
  if (name.empty()) name = std::string(trim_right(script_material_name));
  const std::filesystem::path path(name);
  const std::string resolved =
      path.is_absolute() ? name : (std::filesystem::path(input_file_name(file_index)).parent_path() / path).string();
  deck_services.script_material_create(resolved);
}

// The lines of a *PARAMETER block, read from the stored cards; the card that
// ends the block is left current.
class StoredParameterLines : public ParameterLineSource {
 public:
  explicit StoredParameterLines(DeckCard& current) : current_(current) {}
  bool peek(std::string& line) override {
    if (!pending_) {
      deck_read_line(current_);
      pending_ = true;
    }
    line = current_.text;
    return true;
  }
  void consume() override { pending_ = false; }
  // The unit tag: the first word after a comma, from the last comma
  // backwards, that names a quantity.
  int32_t quantity_code(std::string_view line) override {
    for (size_t comma = line.rfind(','); comma != std::string_view::npos;
         comma = comma == 0 ? std::string_view::npos : line.rfind(',', comma - 1)) {
      const size_t word = line.find_first_not_of(' ', comma + 1);
      if (word == std::string_view::npos) continue;
      const int32_t code = quantity_code_of_word(line, static_cast<int>(word) + 1);
      if (code != 0) return code;
    }
    return 0;
  }

 private:
  DeckCard& current_;
  bool pending_ = false;
};

// At the deck's end: a seed of 0 asks for a fresh one, the time of day.
void register_random_seed() {
  const int32_t seed = find_parameter("seed");
  if (seed != 0 && parameter_table.value[parameter_position(seed, 1)] == 0.0) {
    register_parameter("seed", time_of_day_seconds());
  }
}

// Reads the data of the keyword whose card is current.
void read_command(const KeywordMatch& match) {
  DeckReadState& state = deck_read_state;
  KeywordSetup setup;
  if (!find_keyword_layout(match.command_code, match.family_code, setup.layout)) {
    input_error(code_invalid_command, 1, state.card.file_index, state.card.line,
                message_unknown_card, 1);
    return;
  }
  setup.family_code = match.family_code;
  // A keyword that names no subtype stores 0, never the subtype of the
  // keyword read before it.
  setup.subtype = match.subtype < 0 ? 0 : match.subtype;

  if (pass2_restart_run == 1 && !allowed_on_restart(match.command_code)) {
    refuse_on_restart(state.card);
  }
  std::vector<int32_t>& events = state.transforms.events;
  if (match.command_code == command_transform) events.push_back(command_count[command_transform] + 1);
  if (match.command_code == command_transform_end) events.push_back(closing_transform_event(events));
  const int32_t first_entry = command_count[match.command_code] + 1;
  const int32_t keyword_file = state.card.file_index;

  read_keyword_entries(setup);
  if (match.family_code == mat_user_js_family) request_script_material(match.command_code, first_entry, keyword_file);
  if (match.command_code == command_transform) {
    int32_t offsets[5];
    compose_transform(state.transforms, offsets);
  }
}

}  // namespace

void deck_parse_cards() {
  DeckReadState& state = deck_read_state;
  state = DeckReadState{};
  state.transforms.title_path.clear();
  deck_card_counter = 0;
  deck_read_line(state.card);
  OpenUnitBlock unit_block;

  for (;;) {
    const std::string& text = state.card.text;
    if (columns_read(text, 1, "~CONVERT_FROM")) {
      open_unit_block(state.card, state, unit_block);
      deck_read_line(state.card);
      continue;
    }
    if (columns_read(text, 1, "~END_CONVERT")) {
      state.block_unit_system = 0;
      unit_block = OpenUnitBlock{};
      deck_read_line(state.card);
      continue;
    }
    if (text[0] != '*') {
      if (text[0] == '$' || text[0] == '#' || trim(text).empty()) {
        deck_read_line(state.card);
        continue;
      }
      // Before the first keyword (every later data card belongs to the
      // keyword above it).
      input_error(code_invalid_command, 1, state.card.file_index, state.card.line,
                  message_card_before_keyword, 1);
      deck_read_line(state.card);
      continue;
    }

    const KeywordMatch match =
        identify_keyword(text, state.card.file_index, state.card.line);
    switch (match.kind) {
      case KeywordKind::parameter: {
        set_error_context(code_silent, -1, -1, -1);
        StoredParameterLines lines(state.card);
        read_parameter_command(lines, 0, state.block_unit_system);
        break;
      }
      case KeywordKind::keyword:
      case KeywordKind::include:
        deck_read_line(state.card);
        break;
      case KeywordKind::repeat_cycle:
        apply_repeat_cycle_card(text);
        deck_read_line(state.card);
        break;
      case KeywordKind::end:
        // A block never closed would convert the rest of the deck: named at
        // its opening card.
        if (unit_block.line != 0) {
          input_error(code_parameter, 1, unit_block.file_index, unit_block.line, message_invalid_format, 1);
        }
        register_random_seed();
        state.transforms.events.clear();
        state.transforms.events.shrink_to_fit();
        return;
      case KeywordKind::command:
        read_command(match);
        break;
      case KeywordKind::obsolete:
      case KeywordKind::unknown:
        // Reported by identify_keyword; a pre-processing run goes on.
        deck_read_line(state.card);
        break;
    }
  }
}
