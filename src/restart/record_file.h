// Unformatted record files: every binary file of the system with record
// structure (restart dump, state binaries) is a sequence of records, each
// framed by a leading and a trailing signed 32-bit little-endian byte count.
// A record longer than the subrecord limit is a chain of subrecords; the
// signs of the length fields tell a chain apart from plain records (leading
// field negative when another subrecord follows, trailing field negative
// when the subrecord continues a record begun earlier).
//
// Items are laid end to end, without padding or tags. A write makes its
// record the last of the file: whatever lay beyond it is cut off when the
// file is closed. Writes go through a buffer of the file's own and reach
// the disk at the latest when the file is closed, so a writer checks the
// close (record_close_or_stop). A read may take fewer items than the record
// holds and skips the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Data bytes of one subrecord at most: eight less than 2^31 - 1.
inline constexpr int64_t record_subrecord_limit = 2147483639;

// One item of a record: its bytes in memory.
struct RecordItem {
  const void* data;
  size_t bytes;
};
// One destination of a read.
struct RecordTarget {
  void* data;
  size_t bytes;
};

template <class T>
RecordItem record_item(const T& value) {
  return {&value, sizeof(T)};
}
template <class T>
RecordItem record_items(std::span<const T> values) {
  return {values.data(), values.size_bytes()};
}
template <class T>
RecordTarget record_target(T& value) {
  return {&value, sizeof(T)};
}

// Read statuses: 0 success, positive error, negative end of file.
inline constexpr int record_ok = 0;
inline constexpr int record_short = 1;      // the record holds fewer bytes than asked for
inline constexpr int record_broken = 2;     // framing that no writer produces
inline constexpr int record_end_of_file = -1;

// Opens a regular file for reading ("rb"); a FIFO, a device or a folder is
// not opened (not_regular is set), and nothing waits for a FIFO's writer.
std::FILE* open_regular_file(const std::string& path, bool& not_regular);

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Opens the file (trailing blanks of the name ignored): for writing from
  // its start (created when missing), or for reading. Returns false when
  // the system refuses. Reading takes only a regular file: a FIFO, a device
  // or a folder is not opened (a FIFO would block the run until a writer
  // came), and not_regular() says so.
  bool open_write(const std::string& path, int32_t unit);
  bool open_read(const std::string& path, int32_t unit);
  bool not_regular() const { return not_regular_; }

  // Writes one record of the items; false when the system refuses a write.
  bool write(std::span<const RecordItem> items);
  // The same, calling item_written(k) once item k's bytes are handed to the
  // file (before the next item is read).
  bool write(std::span<const RecordItem> items, const std::function<void(size_t)>& item_written);
  // Reads one record into the targets; returns a read status.
  int read(std::span<const RecordTarget> targets);
  // Total data bytes of the next record (all its subrecords), without
  // consuming it; a read status when there is no well-formed record.
  int peek_length(int64_t& bytes);
  // Reads the next record into data when it holds exactly bytes data bytes
  // (exact) or at least bytes (otherwise); a record of another length is
  // left unread and gives record_short. A record of one subrecord costs no
  // seek: the many small records of a dump are read at the stream's pace.
  int read_sized(void* data, size_t bytes, bool exact);

  void rewind();
  // Writes what the buffer holds and, after writing, cuts the file after
  // the last record written; false when the system refuses either (the
  // records may then be lost). Closing a file opened for reading is always
  // true.
  bool close();

  bool is_open() const { return file_ != nullptr; }
  std::FILE* stream() { return file_; }
  const std::string& path() const { return path_; }
  int32_t unit() const { return unit_; }

  // Subrecord limit (lowered only by tests of the chaining rule).
  int64_t subrecord_limit = record_subrecord_limit;

 private:
  int read_record(std::span<const RecordTarget> targets);
  bool write_length(int32_t value);
  int read_length(int32_t& value);
  bool finish_subrecord(int64_t start, int64_t bytes, bool continues, bool more_follow);

  std::FILE* file_ = nullptr;
  std::string path_;
  int32_t unit_ = 0;
  bool writing_ = false;
  bool not_regular_ = false;
  // Writing: the stream's position and the end of the last record written
  // (-1 before the first write); every write succeeded so far.
  int64_t position_ = 0;
  int64_t written_end_ = -1;
  bool write_failed_ = false;
  std::vector<char> buffer_;
};

// The same operations, stopping the run with a message that names the unit
// and the file when they fail.
void record_open_write_or_stop(RecordFile& file, const std::string& path, int32_t unit);
void record_write_or_stop(RecordFile& file, std::span<const RecordItem> items);
void record_write_or_stop(RecordFile& file, std::span<const RecordItem> items,
                          const std::function<void(size_t)>& item_written);
void record_close_or_stop(RecordFile& file);
void record_read_or_stop(RecordFile& file, std::span<const RecordTarget> targets);
