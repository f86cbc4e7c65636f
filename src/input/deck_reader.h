// The line reader of deck pass 1: one open input file per include level,
// read as 160-column lines, or replayed card by card when the file is an
// unformatted (binary) include.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The read buffer of one open deck file. Buffers of closed files are kept
// for the next file opened, so that a deck with many includes, or a process
// that reads deck after deck (the deck fuzzer), does not allocate one for
// every file.
class DeckFileBuffer {
 public:
  static constexpr size_t bytes = 8192;
  DeckFileBuffer();
  ~DeckFileBuffer();
  DeckFileBuffer(const DeckFileBuffer&) = delete;
  DeckFileBuffer& operator=(const DeckFileBuffer&) = delete;
  char* data() { return storage_.get(); }

 private:
  std::unique_ptr<char[]> storage_;
};

struct InputLevel {
  InputLevel() { stream.rdbuf()->pubsetbuf(buffer.data(), DeckFileBuffer::bytes); }
  DeckFileBuffer buffer;  // declared first: it outlives the stream
  std::ifstream stream;
  std::filesystem::path path;       // as opened
  std::filesystem::path canonical;  // to recognise a file already open
  std::filesystem::path folder;     // include names are relative to it
  int32_t file_index = 0;
  // Unformatted include: its cards lie in the unformatted-include text.
  bool replaying = false;
  int64_t replay_offset = 0;        // 0-based offset of its first card
  int32_t replay_next = 0;          // cards replayed so far
  int32_t replay_count = 0;
};

// Physical lines read so far, by file index (entry 0 unused).
inline std::vector<int32_t> file_line_counts(1, 0);

// Characters stored so far in the unformatted-include text.
inline int64_t unformatted_text_length = 0;

struct DeckLine {
  std::string text;     // 160 columns
  bool end_of_file = false;
  int32_t wide_flag = 0;
};

// Reads the level's next line: aligned markers, in-line comment removed,
// counted in the file's line counter. At end of file the line is blank.
DeckLine deck_next_line(InputLevel& level);
// The same into a line whose storage is reused from line to line.
void deck_next_line(InputLevel& level, DeckLine& result);

// Reads the next physical line as it stands (160 columns, counted); false at
// end of file.
bool read_raw_line(InputLevel& level, std::string& line);

// Stream position before a read, to set the stream back by one record.
std::streampos record_position(InputLevel& level);
void set_back(InputLevel& level, std::streampos position);

// The absolute path of a file with "." and ".." resolved and the links of
// its existing part followed; empty when it cannot be formed (an empty name,
// say). Never throws.
std::filesystem::path canonical_path(const std::filesystem::path& path);

// True when the file starts with the framing of a sequential binary record.
bool is_unformatted_file(const std::filesystem::path& path);

// Loads the cards of an unformatted include into the unformatted-include
// text and sets the level up to replay them. The file is two sequential
// binary records (a 4-byte byte count before and after each): the card
// count N, then N cards of 80 characters. Returns false when the framing,
// N and the file size do not agree.
bool load_unformatted_include(InputLevel& level);
