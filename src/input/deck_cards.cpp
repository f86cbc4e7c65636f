#include "input/deck_cards.h"

#include <algorithm>
#include <cstring>

#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/command_codes.h"
#include "input/deck_line.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "run/run_control.h"

namespace {

// The segments of the stored cards and of the repeat buffer, looked up once.
const DbSlot card_text_slot[2] = {db_slot("ip_ckey", card_list_slot, "c"),
                                  db_slot("ip_ckey", repeat_buffer_slot, "c")};
const DbSlot card_info_slot[2] = {db_slot("ip_ikey", card_list_slot, "i"),
                                  db_slot("ip_ikey", repeat_buffer_slot, "i")};

void copy_card_in_slot(int32_t slot, int32_t k, std::string& text, int32_t& file_index,
                       int32_t& line, int32_t& wide_flag) {
  const int64_t info = ip_ikey[slot] + 4 * static_cast<int64_t>(k - 1);
  file_index = ia[info];
  line = ia[info + 1];
  wide_flag = ia[info + 2];
  const int64_t offset = ia[info + 3];
  const int32_t width = std::min(short_card_width * (1 + wide_flag), line_width);
  // Into the text's own storage: a short card leaves the columns after it
  // blank.
  text.resize(line_width, ' ');
  std::memcpy(text.data(), ca + ip_ckey[slot] + offset, static_cast<size_t>(width));
  if (width < line_width) std::memset(text.data() + width, ' ', static_cast<size_t>(line_width - width));
}

BufferedCard card_in_slot(int32_t slot, int32_t k) {
  BufferedCard card;
  copy_card_in_slot(slot, k, card.text, card.file_index, card.line, card.wide_flag);
  return card;
}

}  // namespace

void reset_deck_cards() {
  stored_card_count = 0;
  stored_card_offset = 0;
  repeat_buffer_count = 0;
  repeat_buffer_offset = 0;
  keyword_card_numbers.clear();
  input_file_names.assign(1, std::string());
}

void store_card(std::string_view text, int32_t file_index, int32_t line, int32_t wide_flag,
                int32_t repeat_depth) {
  int32_t& count = repeat_depth == 0 ? stored_card_count : repeat_buffer_count;
  int32_t& offset = repeat_depth == 0 ? stored_card_offset : repeat_buffer_offset;
  const int32_t width = short_card_width * (1 + wide_flag);
  // A deck that would expand beyond the card offsets (a huge repeat count,
  // say) is refused, not wrapped around.
  if (offset > max_deck_characters - width) {
    input_error_value(code_parameter, 1, file_index, line, 212, 1, count);
    exit_program(1);  // reached only when the reporter returns
  }
  // The text cut or blank-padded to the card's width, placed without a copy
  // of its own.
  const std::string_view card = text.substr(0, static_cast<size_t>(width));
  const int buffer = repeat_depth == 0 ? 0 : 1;
  db_append(card_text_slot[buffer], card.data(), static_cast<int32_t>(card.size()));
  if (card.size() < static_cast<size_t>(width)) {
    const std::string blanks(static_cast<size_t>(width) - card.size(), ' ');
    db_append(card_text_slot[buffer], blanks.data(), static_cast<int32_t>(blanks.size()));
  }
  const int32_t info[4] = {file_index, line, wide_flag, offset};
  db_append(card_info_slot[buffer], info, 4);
  ++count;
  offset += width;
  if (buffer == 0 && !text.empty() && text[0] == '*') keyword_card_numbers.push_back(count);
  if (check_mode_flags[3] != 0 && card_echo_file != nullptr) {
    const std::string_view echoed = trim_right(card);
    if (!echoed.empty()) std::fprintf(card_echo_file, "%.*s\n", static_cast<int>(echoed.size()), echoed.data());
  }
}

int32_t cards_before_next_keyword(int32_t k) {
  const auto next = std::upper_bound(keyword_card_numbers.begin(), keyword_card_numbers.end(), k);
  const int32_t end = next == keyword_card_numbers.end() ? stored_card_count + 1 : *next;
  return std::max(end - k - 1, 0);
}

BufferedCard stored_card(int32_t k) { return card_in_slot(card_list_slot, k); }

void copy_stored_card(int32_t k, std::string& text, int32_t& file_index, int32_t& line,
                      int32_t& wide_flag) {
  copy_card_in_slot(card_list_slot, k, text, file_index, line, wide_flag);
}

BufferedCard repeat_buffer_card(int32_t k) { return card_in_slot(repeat_buffer_slot, k); }

int32_t enter_input_file(std::string_view name, int32_t file_index, int32_t line) {
  const int32_t index = static_cast<int32_t>(input_file_names.size());
  if (index > max_input_files) {
    input_error_value(code_include, 1, file_index, line, 212, 1, max_input_files);
    exit_program(1);  // reached only when the reporter returns
  }
  const std::string entry = pad_right(name, file_name_width);
  db_reserve_ca("ip_file_list", 1, entry.data(), file_name_width);
  input_file_names.push_back(entry);
  return index;
}
