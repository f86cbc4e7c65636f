/*
 * A material command is replaced by deck text here: its lines are read into a LibraryCard, the
 * matching function of material_sources is asked for the text, and the answer is stored card by
 * card between a "~CONVERT_FROM_" line and "~END_CONVERT". The ID offset goes to the source first
 * and moves on only after the text is stored, so successive commands get separate ID ranges.
 * Incomplete input is reported and skips the command, while a source status other than 0 ends the
 * program.
 */
#include "input/material_objects.h"

#include <algorithm>
#include <cstdio>

#include "database/message_codes.h"
#include "database/segment_resize.h"
#include "report/command_codes.h"
#include "input/deck_cards.h"
#include "input/deck_line.h"
#include "input/deck_reader.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "input/legacy_elements.h"
#include "report/text_fields.h"
#include "numerics/expression/function_slots.h"
#include "state/run_control.h"

namespace {

int32_t current_line(const InputLevel& level) {
  return file_line_counts[static_cast<size_t>(level.file_index)];
}

// The next line of the level without taking it.
bool peek_line(InputLevel& level, std::string& line) {
  if (level.replaying) {
    if (level.replay_next >= level.replay_count) return false;
    // deck_next_line moves both the replay position and the file's line count, so both are put
    // back and the next real read gets the same line under the same number.
    const int32_t before = level.replay_next;
    line = deck_next_line(level).text;
    level.replay_next = before;
    --file_line_counts[static_cast<size_t>(level.file_index)];
    return true;
  }
  const std::streampos before = record_position(level);
  if (!read_raw_line(level, line)) {
    set_back(level, before);
    return false;
  }
  // Lowered only after a successful read; at the end of the input the position alone is restored.
  --file_line_counts[static_cast<size_t>(level.file_index)];
  set_back(level, before);
  return true;
}

// Title or name line: quoted text, separators (commas outside quotes) and
// where the integer list starts.
void read_name_lines(InputLevel& level, int32_t command_code, LibraryCard& card) {
  while (true) {
    const DeckLine next = deck_next_line(level);
    if (next.end_of_file) return;
    const std::string& line = next.text;
    int quotes = 0, open = -1, close = -1, separators = 0;
    size_t list_start = line.size();
    for (size_t c = 0; c < line.size(); ++c) {
      if (line[c] == '"') {
        ++quotes;
        if (quotes == 1) open = static_cast<int>(c);
        if (quotes == 2) close = static_cast<int>(c);
      } else if (line[c] == ',' && quotes % 2 == 0) {
        // In "Steel, hard", 12, 3 the comma inside the quotes is passed over, so the list starts
        // after the closing quote's comma and two separators ask for two integers.
        if (separators == 0) list_start = c + 1;
        ++separators;
      }
    }
    const std::string quoted = close > open + 1 ? line.substr(open + 1, close - open - 1) : "";
    const bool usable = !trim(quoted).empty();
    // A quoted line without separators is a title and the loop reads on; a later title replaces an
    // earlier one.
    if (usable && separators == 0) card.title = std::string(trim_right(quoted));
    if (usable && separators > 0) {
      card.name = quoted;
      card.name_length = static_cast<int32_t>(trim_right(quoted).size());
      const int count = std::min(separators, 5);
      if (!read_card_integers(std::string_view(line).substr(list_start), 0, card.integers, count)) {
        input_error(command_code, 1, level.file_index, current_line(level), message_unreadable_input, 1);
      }
    }
    // A line with separators ends the search even when its quotes are blank or absent. name_length
    // then stays 0, which the commands report as missing input.
    if (separators > 0) return;
  }
}

void read_parameter_lines(InputLevel& level, int32_t command_code, LibraryCard& card) {
  std::string peeked;
  // Peeking leaves the first line without "=" untaken, so the deck reader still finds the next
  // command there.
  while (peek_line(level, peeked) && peeked.find('=') != std::string::npos) {
    const std::string line = deck_next_line(level).text;
    const size_t n = trim_right(line).size();
    const size_t equals = line.find('=');
    const size_t comma = line.find(',');
    const size_t end = comma == std::string::npos ? n : comma;
    set_error_context(command_code, 1, level.file_index, current_line(level));
    // The expression runs from after the "=" to before the first comma.
    std::string text = line;
    // From here to the end of the loop body this integer hides the input level of the same name,
    // so calls that need the input level must stand above it.
    int32_t level = 0;
    int32_t special = 0;
    // Columns count from 1, hence the + 2: in E=2*3,x the "=" has index 1 and the expression runs
    // from column 3 to column 5, the comma's index. If it evaluates to 6, the line becomes E=6,x.
    compile_function_slot(scratch_slot, text, static_cast<int32_t>(equals) + 2,
                          static_cast<int32_t>(end), level, special, 0, 0, 0);
    const double value = evaluate_function_value(scratch_slot);
    char number[48];
    // Seventeen significant digits let the double be read back unchanged.
    std::snprintf(number, sizeof number, "%.17g", value);
    std::string rewritten = line.substr(0, equals + 1) + number;
    if (comma != std::string::npos && comma < n) rewritten += line.substr(comma, n - comma);
    card.parameter_lines.push_back(rewritten);
  }
}

// Generated cards carry the file and line number of the last line taken for the command, so they
// have no line numbers of their own.
void store_generated(std::string_view text, const InputLevel& level, int32_t repeat_depth) {
  store_card(deck_line(text), level.file_index, current_line(level), 1, repeat_depth);
}

// Stores a source's text inside its unit block and moves the ID offset on.
void store_material_text(const std::vector<std::string>& lines, std::string_view opening,
                         std::string_view title, const InputLevel& level, int32_t repeat_depth,
                         int32_t& generated_id_offset) {
  store_generated(opening, level, repeat_depth);
  for (const std::string& text : lines) {
    std::string card = deck_line(text);
    library_unit_names_to_codes(card);
    store_generated(card, level, repeat_depth);
    // The title goes directly behind the keyword line, as a quoted line of its own, and is
    // repeated for each line of the text that starts with *MAT.
    if (columns_read(card, 1, "*MAT") && !trim(title).empty()) {
      store_generated("\"" + std::string(title) + "\"", level, repeat_depth);
    }
  }
  store_generated("~END_CONVERT", level, repeat_depth);
  // With an offset of 0, this command's source was given 0 and the next one's gets 2000.
  generated_id_offset += generated_id_step;
}

[[noreturn]] void stop_with_source_message(std::string_view message) {
  std::printf("%s\n\n", std::string(trim_right(message)).c_str());
  exit_program(1);
}

void add_hidden_material(int32_t material_id) { hidden_material_ids.push_back(material_id); }

// Object record: kind 1, material ID, calibration, revision; object ID and
// title, 80 characters each.
void add_object_record(const LibraryCard& card) {
  // Calibration and revision are recorded as at least 1, so an omitted one counts as 1 here; the
  // source itself is passed the card's values as read.
  const int32_t integers[10] = {1, card.integers[0], std::max(card.integers[1], 1),
                                std::max(card.integers[2], 1), 0, 0, 0, 0, 0, 0};
  db_reserve_ia("ip_object_idata", 1, integers, 10);
  const std::string names = pad_right(card.name, 80) + pad_right(card.title, 80);
  db_reserve_ca("ip_object_cdata", 1, names.data(), 160);
  ++material_object_records;
}

}  // namespace

// Stands in material_sources until a plug-in replaces it; its nonzero status makes a *MAT_LIBRARY
// command print the message and end the program.
MaterialText library_not_loaded(std::string_view, int32_t, int32_t) {
  MaterialText answer;
  answer.status = 9;
  answer.message = "DLL not found";
  return answer;
}

MaterialText no_object_source(std::string_view, int32_t, int32_t, int32_t, int32_t,
                              const std::vector<std::string>&) {
  MaterialText answer;
  answer.status = 1;
  answer.message = "Error: no material object source is available";
  return answer;
}

std::vector<std::string> library_text_lines(std::string_view text, bool keep_empty) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Removed before the test below, because a carriage return has code 13 and would make an empty
    // line count as text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blanks count as text, tabs do not. The unsigned cast keeps bytes above 127 from turning
    // negative and being missed.
    const bool has_text = std::any_of(line.begin(), line.end(),
                                      [](char ch) { return static_cast<unsigned char>(ch) > 10; });
    if (keep_empty || has_text) lines.push_back(line.substr(0, line_width));
    start = end + 1;
  }
  return lines;
}

LibraryCard read_library_card(InputLevel& level, int32_t command_code) {
  LibraryCard card;
  read_name_lines(level, command_code, card);
  read_parameter_lines(level, command_code, card);
  return card;
}

void mat_library_command(InputLevel& level, int32_t& generated_id_offset, int32_t repeat_depth) {
  const LibraryCard card = read_library_card(level, code_mat_library);
  if (card.name_length == 0 || card.integers[0] == 0) {
    input_error(code_mat_library, 1, level.file_index, current_line(level), message_missing_input, 1);
    return;
  }
  const MaterialText answer = material_sources.library(
      std::string_view(card.name).substr(0, card.name_length), card.integers[0], generated_id_offset);
  if (answer.status != 0) stop_with_source_message(answer.message);
  if (answer.hidden == 1) add_hidden_material(card.integers[0]);
  // Settled before anything is stored, since the opening line needs the system's name; on an
  // unknown index no card is written and the offset stays as it was.
  const int32_t system = library_unit_system(answer.unit_index);
  if (system == 0) {
    input_error_value(code_mat_library, 1, level.file_index, current_line(level),
                      message_matlib_unit_system_missing, 1, answer.unit_index);
    return;
  }
  const std::string opening = "~CONVERT_FROM_" + std::string(unit_system_name(system));
  // The library's material is titled with its quoted name; the card's title line is not used here.
  const std::string title = card.name.substr(0, static_cast<size_t>(card.name_length));
  store_material_text(library_text_lines(answer.text, false), opening, title, level, repeat_depth,
                      generated_id_offset);
}

void mat_object_command(InputLevel& level, int32_t& generated_id_offset, int32_t repeat_depth) {
  const LibraryCard card = read_library_card(level, code_mat_object);
  if (card.name_length == 0 || card.integers[0] == 0) {
    input_error(code_mat_object, 1, level.file_index, current_line(level), message_missing_input, 1);
    return;
  }
  add_object_record(card);
  // The card lists material ID, calibration, revision, but the source takes the material ID after
  // the other two.
  const MaterialText answer = material_sources.object(
      std::string_view(card.name).substr(0, card.name_length), card.integers[1], card.integers[2],
      card.integers[0], generated_id_offset, card.parameter_lines);
  if (answer.status != 0) stop_with_source_message(answer.message);
  if (answer.hidden == 1) add_hidden_material(card.integers[0]);
  // Cuts the name at the first null character; without one, find gives npos and the whole name is
  // kept.
  const std::string system = answer.unit_system.substr(0, answer.unit_system.find('\0'));
  store_material_text(library_text_lines(answer.text, true), "~CONVERT_FROM_" + system,
                      card.title, level, repeat_depth, generated_id_offset);
}
