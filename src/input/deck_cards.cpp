#include "input/deck_cards.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "database/array_growth.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/command_codes.h"
#include "input/deck_line.h"
#include "input/legacy_elements.h"
#include "report/input_errors.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

// A growing array of plain values in address space of its own. A large
// range is reserved once and opened as the array grows, so the array never
// moves: a moved array would have every page mapped again at its next touch,
// which costs more than the copy itself.
template <typename T>
class AppendBuffer {
 public:
  AppendBuffer() = default;
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;
  ~AppendBuffer() { release(); }

  // Room for n more values at the end; the caller fills them.
  T* append(size_t n) {
    if ((size_ + n) * sizeof(T) > open_bytes_) grow((size_ + n) * sizeof(T));
    T* at = data() + size_;
    size_ += n;
    return at;
  }
  T* data() const { return reinterpret_cast<T*>(base_); }
  size_t size() const { return size_; }
  // Empties the array; the pages already open stay for the next values.
  void clear() { size_ = 0; }
  void release() {
    if (base_ != nullptr) ::munmap(base_, held_bytes_);
    base_ = nullptr;
    size_ = open_bytes_ = held_bytes_ = 0;
  }

 private:
  static constexpr size_t page_bytes = 4096;
  static constexpr size_t reserved_bytes = size_t{1} << 33;

  static size_t whole_pages(size_t bytes) { return (bytes + page_bytes - 1) & ~(page_bytes - 1); }

  void grow(size_t needed) {
    const size_t bytes = whole_pages(std::max({needed, 2 * open_bytes_, size_t{1} << 20}));
    if (base_ == nullptr) {
      void* block = ::mmap(nullptr, reserved_bytes, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (block != MAP_FAILED) {
        // Large pages where the system offers them; only a hint.
        ::madvise(block, reserved_bytes, MADV_HUGEPAGE);
        base_ = static_cast<char*>(block);
        held_bytes_ = reserved_bytes;
      }
    }
    if (base_ != nullptr && bytes <= held_bytes_) {
      if (::mprotect(base_ + open_bytes_, bytes - open_bytes_, PROT_READ | PROT_WRITE) != 0) {
        db_fatal("Error, out of memory", "the deck's cards do not fit");
      }
      open_bytes_ = bytes;
      return;
    }
    // No reservation to be had, or past it: a block of its own, into which
    // the values move.
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) db_fatal("Error, out of memory", "the deck's cards do not fit");
    if (size_ > 0) std::memcpy(block, base_, size_ * sizeof(T));
    if (base_ != nullptr) ::munmap(base_, held_bytes_);
    base_ = static_cast<char*>(block);
    open_bytes_ = held_bytes_ = bytes;
  }

  char* base_ = nullptr;
  size_t size_ = 0;
  size_t open_bytes_ = 0;  // readable and writable from base_
  size_t held_bytes_ = 0;  // address range held from base_
};

// 12 bytes a card: a deck of millions of cards takes their room afresh.
struct CardRecord {
  int32_t line;
  int32_t start;        // 0-based offset of the card's text in the text buffer
  int16_t file_index;   // at most max_input_files
  uint8_t length;       // characters of text kept (up to the last non-blank)
  uint8_t wide_flag : 1;
  uint8_t packed : 1;  // the text kept two characters a byte (see packed_code)
  // A converted old-style solid card kept as its values: their count (the
  // text buffer holds them from start), else 0.
  uint8_t value_count : 6;
};
static_assert(sizeof(CardRecord) == 12);
static_assert(max_input_files <= 32767 && line_width <= 255 && max_card_values <= 63);

// Numeric cards in fixed columns (nodes, say) hold only digits, blanks, a
// point, signs and exponent letters: sixteen characters, kept as four-bit
// codes, two a byte, which halves their room. The code of each character,
// 16 for any other.
constexpr std::string_view packed_characters = "0123456789 .+-Ee";
constexpr std::array<uint8_t, 256> packed_code = [] {
  std::array<uint8_t, 256> codes{};
  codes.fill(16);
  for (size_t k = 0; k < packed_characters.size(); ++k) {
    codes[static_cast<unsigned char>(packed_characters[k])] = static_cast<uint8_t>(k);
  }
  return codes;
}();
// The two characters of each byte, the low code first.
constexpr std::array<std::array<char, 2>, 256> packed_pair = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (size_t byte = 0; byte < 256; ++byte) {
    pairs[byte] = {packed_characters[byte & 15], packed_characters[byte >> 4]};
  }
  return pairs;
}();

// Packs the text into out ((size + 1) / 2 bytes, a blank's code filling an
// odd last half byte); false when a character has no code (out is then of
// no use).
bool pack_text(std::string_view text, char* out) {
  const auto code = [&text](size_t k) { return packed_code[static_cast<unsigned char>(text[k])]; };
  unsigned any = 0;
  size_t k = 0;
  for (; k + 1 < text.size(); k += 2) {
    const unsigned low = code(k), high = code(k + 1);
    any |= low | high;
    out[k / 2] = static_cast<char>(low | (high << 4));
  }
  if (k < text.size()) {
    const unsigned low = code(k);
    any |= low;
    out[k / 2] = static_cast<char>(low | (packed_code[' '] << 4));
  }
  return (any & 16) == 0;
}

// The cards of the stored deck (0) and of the repeat buffer (1): the text of
// each card up to its last non-blank character, one after another, and per
// card its position, wide flag and text span. Only the deck passes read
// them, so they stay outside the model database: a deck of millions of cards
// neither moves the database's later segments as it grows nor has its room
// blank-filled before the text arrives.
struct CardBuffer {
  AppendBuffer<char> text;
  AppendBuffer<CardRecord> records;
};
CardBuffer card_buffers[2];

// Card k (1-based) of a buffer into text (160 columns, blank after the kept
// text); returns the characters of kept text.
int32_t copy_card_in_buffer(int buffer, int32_t k, std::string& text, int32_t& file_index,
                            int32_t& line, int32_t& wide_flag) {
  const CardRecord& record = card_buffers[buffer].records.data()[k - 1];
  file_index = record.file_index;
  line = record.line;
  wide_flag = record.wide_flag;
  const char* kept = card_buffers[buffer].text.data() + record.start;
  if (record.value_count > 0) {
    // The values give back the card's text.
    int32_t values[max_card_values];
    std::memcpy(values, kept, sizeof(int32_t) * static_cast<size_t>(record.value_count));
    legacy_card_text(values, record.value_count, text);
    const int32_t length = static_cast<int32_t>(text.size());
    text.resize(line_width, ' ');
    return length;
  }
  // Into the text's own storage.
  text.resize(line_width, ' ');
  const size_t length = static_cast<size_t>(record.length);
  if (record.packed != 0) {
    // An odd length writes one blank more, within the 160 columns.
    for (size_t k = 0; k < length; k += 2) {
      std::memcpy(text.data() + k, packed_pair[static_cast<unsigned char>(kept[k / 2])].data(), 2);
    }
  } else {
    std::memcpy(text.data(), kept, length);
  }
  std::memset(text.data() + length, ' ', static_cast<size_t>(line_width) - length);
  return record.length;
}

// Counts a card of the given width against the ceiling of the deck's
// characters; a deck that would expand beyond the card offsets (a huge
// repeat count, say) is refused, not wrapped around.
void count_card(int32_t width, int32_t file_index, int32_t line, int32_t repeat_depth) {
  int32_t& count = repeat_depth == 0 ? stored_card_count : repeat_buffer_count;
  int32_t& offset = repeat_depth == 0 ? stored_card_offset : repeat_buffer_offset;
  if (offset > max_deck_characters - width) {
    input_error_value(code_parameter, 1, file_index, line, 212, 1, count);
    exit_program(1);  // reached only when the reporter returns
  }
  ++count;
  offset += width;
}

void echo_card(std::string_view card) {
  if (check_mode_flags[3] == 0 || card_echo_file == nullptr) return;
  const std::string_view echoed = trim_right(card);
  if (!echoed.empty()) std::fprintf(card_echo_file, "%.*s\n", static_cast<int>(echoed.size()), echoed.data());
}

BufferedCard card_in_buffer(int buffer, int32_t k) {
  BufferedCard card;
  copy_card_in_buffer(buffer, k, card.text, card.file_index, card.line, card.wide_flag);
  return card;
}

}  // namespace

namespace {

void forget_stored_cards() {
  stored_card_count = 0;
  stored_card_offset = 0;
  repeat_buffer_count = 0;
  repeat_buffer_offset = 0;
  keyword_card_numbers.clear();
}

}  // namespace

void reset_deck_cards() {
  // The store of an earlier read in the same process (a deck read after
  // another, as the deck fuzzer does) is emptied, not given back: its pages
  // serve the next deck.
  forget_stored_cards();
  for (CardBuffer& buffer : card_buffers) {
    buffer.text.clear();
    buffer.records.clear();
  }
  input_file_names.assign(1, std::string());
  input_file_paths.assign(1, std::string());
}

void release_stored_cards() {
  forget_stored_cards();
  keyword_card_numbers.shrink_to_fit();
  for (CardBuffer& buffer : card_buffers) {
    buffer.text.release();
    buffer.records.release();
  }
}

void store_card(std::string_view text, int32_t file_index, int32_t line, int32_t wide_flag,
                int32_t repeat_depth) {
  const int32_t width = short_card_width * (1 + wide_flag);
  count_card(width, file_index, line, repeat_depth);
  // The text cut to the card's width; the blanks that pad it to the width
  // are not kept but given back when the card is read.
  const std::string_view card = text.substr(0, static_cast<size_t>(width));
  const int buffer = repeat_depth == 0 ? 0 : 1;
  const size_t length = text_length(card);
  CardBuffer& cards = card_buffers[buffer];
  const size_t start = cards.text.size();
  const std::string_view kept = card.substr(0, length);
  char packed_text[line_width / 2];
  const bool packed = pack_text(kept, packed_text);
  const size_t bytes = packed ? (length + 1) / 2 : length;
  if (bytes > 0) std::memcpy(cards.text.append(bytes), packed ? packed_text : kept.data(), bytes);
  *cards.records.append(1) =
      CardRecord{line, static_cast<int32_t>(start), static_cast<int16_t>(file_index),
                 static_cast<uint8_t>(length), static_cast<uint8_t>(wide_flag & 1),
                 static_cast<uint8_t>(packed ? 1 : 0), 0};
  if (buffer == 0 && !text.empty() && text[0] == '*') keyword_card_numbers.push_back(stored_card_count);
  echo_card(card);
}

void store_legacy_card(const int32_t* values, int32_t count, int32_t file_index, int32_t line) {
  count_card(short_card_width * (1 + legacy_card_wide_flag(count)), file_index, line, 0);
  CardBuffer& cards = card_buffers[0];
  const size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
  const size_t start = cards.text.size();
  std::memcpy(cards.text.append(bytes), values, bytes);
  *cards.records.append(1) =
      CardRecord{line, static_cast<int32_t>(start), static_cast<int16_t>(file_index), 0,
                 static_cast<uint8_t>(legacy_card_wide_flag(count)), 0, static_cast<uint8_t>(count)};
  if (check_mode_flags[3] != 0 && card_echo_file != nullptr) {
    std::string text;
    legacy_card_text(values, count, text);
    echo_card(text);
  }
}

int32_t stored_card_values(int32_t k, int32_t* values, int32_t& file_index, int32_t& line,
                           int32_t& wide_flag) {
  if (k < 1 || k > stored_card_count) return 0;
  const CardRecord& record = card_buffers[0].records.data()[k - 1];
  if (record.value_count == 0) return 0;
  file_index = record.file_index;
  line = record.line;
  wide_flag = record.wide_flag;
  std::memcpy(values, card_buffers[0].text.data() + record.start,
              sizeof(int32_t) * static_cast<size_t>(record.value_count));
  return record.value_count;
}

int32_t cards_before_next_keyword(int32_t k) {
  const auto next = std::upper_bound(keyword_card_numbers.begin(), keyword_card_numbers.end(), k);
  const int32_t end = next == keyword_card_numbers.end() ? stored_card_count + 1 : *next;
  return std::max(end - k - 1, 0);
}

BufferedCard stored_card(int32_t k) { return card_in_buffer(0, k); }

int32_t copy_stored_card(int32_t k, std::string& text, int32_t& file_index, int32_t& line,
                         int32_t& wide_flag) {
  return copy_card_in_buffer(0, k, text, file_index, line, wide_flag);
}

BufferedCard repeat_buffer_card(int32_t k) { return card_in_buffer(1, k); }

void copy_repeat_buffer_card(int32_t k, BufferedCard& card) {
  copy_card_in_buffer(1, k, card.text, card.file_index, card.line, card.wide_flag);
}

int32_t enter_input_file(std::string_view name, int32_t file_index, int32_t line) {
  const int32_t index = static_cast<int32_t>(input_file_names.size());
  if (index > max_input_files) {
    input_error_value(code_include, 1, file_index, line, 212, 1, max_input_files);
    exit_program(1);  // reached only when the reporter returns
  }
  const std::string entry = pad_right(name, file_name_width);
  db_reserve_ca("ip_file_list", 1, entry.data(), file_name_width);
  input_file_names.push_back(entry);
  input_file_paths.emplace_back(name);
  return index;
}

