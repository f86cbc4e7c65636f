#include "input/deck_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "database/message_codes.h"
#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "report/command_codes.h"
#include "input/deck_cards.h"
#include "input/deck_line.h"
#include "input/deck_text.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"

namespace {


// Buffers of deck files closed so far, for the next files opened.
std::vector<std::unique_ptr<char[]>>& spare_file_buffers() {
  static std::vector<std::unique_ptr<char[]>> spare;
  return spare;
}

int32_t& line_counter(const InputLevel& level) {
  if (static_cast<size_t>(level.file_index) >= file_line_counts.size()) {
    file_line_counts.resize(static_cast<size_t>(level.file_index) + 1, 0);
  }
  return file_line_counts[static_cast<size_t>(level.file_index)];
}

// A physical line longer than this has no end worth waiting for (a file of
// zeros, say): the deck is refused there rather than read into memory.
constexpr std::streamsize max_line_characters = 1 << 20;

// Room for one physical line and the terminating character getline stores.
std::vector<char> line_buffer;

// A line that cannot be read as a deck line ends the run (also in
// pre-processing mode: nothing after it can be read either), naming the file
// and the line.
[[noreturn]] void stop_at_line(const InputLevel& level, int32_t line, const std::string& what) {
  const std::string text = "Error: line " + std::to_string(line) + " of file " + level.path.string() + " " + what;
  write_screen_lines(std::vector<std::string>{"", text, ""}, true);
  set_error_context(code_invalid_command, 1, level.file_index, line);
  append_input_error_record(code_invalid_command, "Line " + what);
  exit_program(1);
}

bool read_count(std::ifstream& in, uint32_t& value) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

}  // namespace

std::streampos record_position(InputLevel& level) { return level.stream.tellg(); }

void set_back(InputLevel& level, std::streampos position) {
  level.stream.clear();
  level.stream.seekg(position);
}

bool read_raw_line(InputLevel& level, std::string& line) {
  if (line_buffer.empty()) line_buffer.resize(static_cast<size_t>(max_line_characters) + 1);
  std::ifstream& in = level.stream;
  in.getline(line_buffer.data(), max_line_characters + 1);
  const std::streamsize got = in.gcount();
  if (in.fail() && got == 0) {
    line.assign(line_width, ' ');
    return false;
  }
  int32_t& count = line_counter(level);
  if (in.fail()) {
    stop_at_line(level, count + 1,
                 "has no line end within " + std::to_string(max_line_characters) + " characters");
  }
  // The line as read, without its line end (read unless the file ended
  // first) and a carriage return before it.
  std::string_view record(line_buffer.data(), static_cast<size_t>(in.eof() ? got : got - 1));
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  // Lines ended by a carriage return alone (old Mac files) arrive as one
  // line: keywords and cards would be lost in it unseen.
  if (record.find('\r') != std::string_view::npos)
    stop_at_line(level, count + 1, "has carriage returns without line feeds; save it with LF or CR LF line ends");
  // Editors may open a text file with the UTF-8 byte-order mark: it is no
  // part of the first line.
  if (count == 0 && record.starts_with("\xEF\xBB\xBF")) record.remove_prefix(3);
  ++count;
  if (record.size() > static_cast<size_t>(line_width) &&
      record.find_first_not_of(" \t", line_width) != std::string_view::npos) {
    // Only 160 columns are read; say so rather than lose the rest unseen.
    input_warning(code_invalid_command, 1, level.file_index, count, message_invalid_format);
  }
  line.assign(record.substr(0, line_width));
  line.resize(line_width, ' ');
  return true;
}

DeckLine deck_next_line(InputLevel& level) {
  DeckLine result;
  deck_next_line(level, result);
  return result;
}

void deck_next_line(InputLevel& level, DeckLine& result) {
  result.end_of_file = false;
  result.wide_flag = 0;
  if (level.replaying) {
    if (level.replay_next >= level.replay_count) {
      level.replaying = false;
      result.text.assign(line_width, ' ');
      result.end_of_file = true;
      return;
    }
    const int64_t first = ip_ckey[unformatted_include_slot] + level.replay_offset +
                          static_cast<int64_t>(short_card_width) * level.replay_next;
    ++level.replay_next;
    result.text.assign(ca + first, short_card_width);
    result.text.resize(line_width, ' ');
    ++line_counter(level);
    return;
  }
  if (!read_raw_line(level, result.text)) {
    result.end_of_file = true;
    return;
  }
  adjust_marker_line(result.text);
  strip_inline_comment(result.text);
  result.wide_flag = line_wide_flag(result.text);
}

DeckFileBuffer::DeckFileBuffer() {
  std::vector<std::unique_ptr<char[]>>& spare = spare_file_buffers();
  if (spare.empty()) {
    storage_ = std::make_unique<char[]>(bytes);
  } else {
    storage_ = std::move(spare.back());
    spare.pop_back();
  }
}

DeckFileBuffer::~DeckFileBuffer() {
  if (!storage_) return;
  try {
    spare_file_buffers().push_back(std::move(storage_));
  } catch (...) {
    // No room to keep it: the buffer is given back instead.
  }
}

std::filesystem::path canonical_path(const std::filesystem::path& path) {
  // A file that exists (every deck and include that is read) resolves in
  // one call into a buffer of its own; the general form below, for the
  // rest, gives the same result for it with far more allocation.
  char resolved[PATH_MAX];
  if (!path.empty() && ::realpath(path.c_str(), resolved) != nullptr) return std::filesystem::path(resolved);
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return {};
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  if (error) return {};
  return canonical;
}

bool is_unformatted_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  uint32_t count = 0;
  return read_count(in, count) && count == 4;
}

bool load_unformatted_include(InputLevel& level) {
  std::error_code error;
  const uintmax_t file_size = std::filesystem::file_size(level.path, error);
  if (error) return false;
  std::ifstream in(level.path, std::ios::binary);
  uint32_t head = 0, tail = 0, cards = 0;
  int32_t n = 0;
  if (!read_count(in, head) || head != 4 || !read_count(in, cards) || !read_count(in, tail) ||
      tail != 4) {
    return false;
  }
  std::memcpy(&n, &cards, 4);
  // The second record must hold exactly N cards and end the file.
  const uint64_t text_bytes = static_cast<uint64_t>(short_card_width) * static_cast<uint32_t>(n);
  if (n < 0 || file_size != 12 + 8 + text_bytes || text_bytes > 0x7fffffffu) return false;
  if (!read_count(in, head) || head != text_bytes) return false;
  std::string text(static_cast<size_t>(text_bytes), ' ');
  if (n > 0 && !in.read(text.data(), static_cast<std::streamsize>(text_bytes))) return false;
  if (!read_count(in, tail) || tail != text_bytes) return false;

  level.replay_offset = unformatted_text_length;
  if (n > 0) {
    db_reserve_ca("ip_ckey", unformatted_include_slot, text.data(), static_cast<int32_t>(text_bytes));
    unformatted_text_length += static_cast<int64_t>(text_bytes);
  }
  level.replaying = true;
  level.replay_next = 0;
  level.replay_count = n;
  return true;
}
