/*
 * Reads and writes sequential files of records, each framed by a four-byte little-endian length
 * before and after its data. A record above subrecord_limit becomes a chain of subrecords: a
 * negative leading length says that more follow, a negative trailing one that others came before.
 * A write lays out the lengths from the total, and the close cuts the file after the last record
 * written; a successful read checks each pair of lengths and ends at the start of the next record.
 * The functions ending in _or_stop turn a failed call into a message and the end of the run.
 */
#include "restart/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "state/run_control.h"

namespace {

// Bytes gathered before a write reaches the system.
constexpr size_t record_write_buffer = size_t{1} << 20;

std::string without_trailing_blanks(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && path[n - 1] == ' ') --n;
  return path.substr(0, n);
}

int32_t little_endian(int32_t v) {
  if constexpr (std::endian::native == std::endian::big) return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
  return v;
}

}  // namespace

// A null result with not_regular false means the file could not be opened, with true that the path
// is something other than a plain file, such as a folder. The caller owns the returned stream.
std::FILE* open_regular_file(const std::string& path, bool& not_regular) {
  not_regular = false;
  // Opened without waiting (a FIFO would wait for a writer), then looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    not_regular = true;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

// The result is dropped here, so a writer that must learn of a failed last flush has to call close
// itself first.
RecordFile::~RecordFile() { close(); }

bool RecordFile::open_write(const std::string& path, int32_t unit) {
  close();
  path_ = without_trailing_blanks(path);
  unit_ = unit;
  // An existing file is opened as it is; the first write cuts it after the
  // record written.
  file_ = std::fopen(path_.c_str(), "r+b");
  if (file_ == nullptr) file_ = std::fopen(path_.c_str(), "w+b");
  writing_ = true;
  position_ = 0;
  // -1 marks that no record has been written yet; a close then leaves an existing file at its old
  // length.
  written_end_ = -1;
  write_failed_ = false;
  if (file_ == nullptr) return false;
  // The many small records of a dump (pointer slots, command tables) are
  // gathered into large writes; large items go to the disk directly.
  buffer_.resize(record_write_buffer);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  return true;
}

bool RecordFile::open_read(const std::string& path, int32_t unit) {
  close();
  path_ = without_trailing_blanks(path);
  unit_ = unit;
  writing_ = false;
  not_regular_ = false;
  file_ = open_regular_file(path_, not_regular_);
  return file_ != nullptr;
}

// A record written after this counts from the start of the file again, so the close cuts away
// whatever stood behind it.
void RecordFile::rewind() {
  if (file_ != nullptr) std::fseek(file_, 0, SEEK_SET);
  position_ = 0;
}

bool RecordFile::close() {
  if (file_ == nullptr) return true;
  bool ok = true;
  if (writing_) {
    // The flush comes before the cut, since bytes still in the buffer would otherwise be written
    // after it and could lengthen the file again.
    ok = !write_failed_ && std::fflush(file_) == 0;
    if (written_end_ >= 0) ok = ftruncate(fileno(file_), written_end_) == 0 && ok;
  }
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok || !writing_;
}

bool RecordFile::write_length(int32_t value) {
  const int32_t v = little_endian(value);
  return std::fwrite(&v, 4, 1, file_) == 1;
}

bool RecordFile::write(std::span<const RecordItem> items) { return write(items, {}); }

bool RecordFile::write(std::span<const RecordItem> items, const std::function<void(size_t)>& item_written) {
  if (file_ == nullptr || write_failed_) return false;
  // Raised first and lowered only at the end, so an early return leaves it up: later writes are
  // refused and the close reports failure.
  write_failed_ = true;  // until the record is whole
  int64_t total = 0;
  for (const RecordItem& item : items) total += static_cast<int64_t>(item.bytes);

  // The subrecords are laid out from the total, so no length needs patching.
  size_t item = 0;
  size_t offset = 0;  // bytes of items[item] already written
  int64_t remaining = total;
  bool first = true;
  // Runs once even for no data, giving two zero lengths. For a total of 2 * subrecord_limit + 10
  // the leading lengths are -limit, -limit, 10 and the trailing ones limit, -limit, -10.
  do {
    const int64_t length = std::min(remaining, subrecord_limit);
    const bool more = remaining > length;
    if (!write_length(static_cast<int32_t>(more ? -length : length))) return false;
    int64_t left = length;
    while (left > 0) {
      const size_t chunk = std::min(items[item].bytes - offset, static_cast<size_t>(left));
      if (chunk > 0 &&
          std::fwrite(static_cast<const char*>(items[item].data) + offset, 1, chunk, file_) != chunk)
        return false;
      offset += chunk;
      left -= static_cast<int64_t>(chunk);
      if (offset == items[item].bytes) {
        if (item_written) item_written(item);
        ++item;
        offset = 0;
      }
    }
    if (!write_length(static_cast<int32_t>(first ? length : -length))) return false;
    remaining -= length;
    first = false;
  } while (remaining > 0);

  // The record just written is the last of the file: the close cuts the
  // file there.
  const int64_t subrecords = total == 0 ? 1 : (total + subrecord_limit - 1) / subrecord_limit;
  // Each subrecord adds two lengths of 4 bytes: a record of 20 bytes moves the position by 28, an
  // empty one by 8.
  position_ += total + 8 * subrecords;
  written_end_ = position_;
  write_failed_ = false;
  return true;
}

int RecordFile::read_length(int32_t& value) {
  int32_t v = 0;
  const size_t got = std::fread(&v, 1, 4, file_);
  // No byte at all is a regular end; one to three bytes mean that the file breaks off within a
  // length.
  if (got == 0) return record_end_of_file;
  if (got != 4) return record_broken;
  value = little_endian(v);
  return record_ok;
}

int RecordFile::read(std::span<const RecordTarget> targets) {
  if (file_ == nullptr) return record_broken;
  // A file being written is read from where its written records stand.
  if (writing_ && std::fflush(file_) != 0) write_failed_ = true;
  const int status = read_record(targets);
  // Brings the position up to date so that a record written next ends, and is cut, at the right
  // place.
  if (writing_) position_ = ftello(file_);
  return status;
}

int RecordFile::read_record(std::span<const RecordTarget> targets) {
  int32_t lead = 0;
  int status = read_length(lead);
  if (status != record_ok) return status;
  // Its positive counterpart does not fit an int32, so no trailing length could match it.
  if (lead == INT32_MIN) return record_broken;
  int64_t in_sub = lead < 0 ? -static_cast<int64_t>(lead) : lead;  // data bytes left
  int64_t sub_length = in_sub;
  bool more = lead < 0;
  bool first = true;

  // Ends the current subrecord: skips its unread data and checks its
  // trailing length against the leading one.
  auto end_subrecord = [&]() -> int {
    if (in_sub > 0 && std::fseek(file_, static_cast<long>(in_sub), SEEK_CUR) != 0) return record_broken;
    in_sub = 0;
    int32_t trail = 0;
    if (read_length(trail) != record_ok) return record_broken;
    const int64_t expected = first ? sub_length : -sub_length;
    if (trail != expected && !(sub_length == 0 && trail == 0)) return record_broken;
    return record_ok;
  };
  auto next_subrecord = [&]() -> int {
    // Must run before first is cleared, because the sign expected of the trailing length depends
    // on it.
    if (end_subrecord() != record_ok) return record_broken;
    int32_t next = 0;
    if (read_length(next) != record_ok || next == INT32_MIN) return record_broken;
    first = false;
    more = next < 0;
    sub_length = in_sub = next < 0 ? -static_cast<int64_t>(next) : next;
    return record_ok;
  };

  for (const RecordTarget& target : targets) {
    size_t offset = 0;
    while (offset < target.bytes) {
      if (in_sub == 0) {
        if (!more) {
          // Asked for more than the record holds: skip the rest of it.
          if (end_subrecord() != record_ok) return record_broken;
          // The targets are filled as far as the data went, and the file stands at the next
          // record: 12 bytes asked of a record of 8 fill the first 8.
          return record_short;
        }
        if (next_subrecord() != record_ok) return record_broken;
        continue;
      }
      const size_t chunk = std::min(target.bytes - offset, static_cast<size_t>(in_sub));
      if (std::fread(static_cast<char*>(target.data) + offset, 1, chunk, file_) != chunk)
        return record_broken;
      offset += chunk;
      in_sub -= static_cast<int64_t>(chunk);
    }
  }
  for (;;) {
    if (!more) return end_subrecord() == record_ok ? record_ok : record_broken;
    if (next_subrecord() != record_ok) return record_broken;
  }
}

int RecordFile::peek_length(int64_t& bytes) {
  bytes = 0;
  if (file_ == nullptr) return record_broken;
  if (writing_ && std::fflush(file_) != 0) write_failed_ = true;
  const off_t start = ftello(file_);
  int status = record_ok;
  bool first = true;
  for (;;) {
    int32_t lead = 0;
    status = read_length(lead);
    if (status != record_ok) {
      // The end of the file is a regular end only before the first subrecord; inside a chain it
      // means a record cut short.
      if (!first) status = record_broken;
      break;
    }
    if (lead == INT32_MIN) {
      status = record_broken;
      break;
    }
    const int64_t length = lead < 0 ? -static_cast<int64_t>(lead) : lead;
    bytes += length;
    int32_t trail = 0;
    if (std::fseek(file_, static_cast<long>(length), SEEK_CUR) != 0 ||
        read_length(trail) != record_ok || trail != (first ? length : -length)) {
      status = record_broken;
      break;
    }
    first = false;
    if (lead >= 0) break;
  }
  // A failed read may have set the stream's end or error flag; it is cleared before going back, so
  // that the record can be read afterwards.
  std::clearerr(file_);
  fseeko(file_, start, SEEK_SET);
  return status;
}

int RecordFile::read_sized(void* data, size_t bytes, bool exact) {
  if (file_ == nullptr) return record_broken;
  if (!writing_) {
    int32_t lead = 0;
    const int status = read_length(lead);
    if (status != record_ok) return status;
    const auto wanted = static_cast<int64_t>(bytes);
    // The common case, a record in one piece, is read in a single pass without measuring it.
    if (lead >= 0 && (exact ? lead == wanted : lead >= wanted)) {
      if (bytes > 0 && std::fread(data, 1, bytes, file_) != bytes) return record_broken;
      if (lead > wanted && std::fseek(file_, static_cast<long>(lead - wanted), SEEK_CUR) != 0) return record_broken;
      int32_t trail = 0;
      if (read_length(trail) != record_ok || trail != lead) return record_broken;
      return record_ok;
    }
    // A chain of subrecords, or a record of another length: measured whole
    // from its start.
    if (std::fseek(file_, -4, SEEK_CUR) != 0) return record_broken;
  }
  int64_t length = 0;
  const int status = peek_length(length);
  if (status != record_ok) return status;
  // peek_length has gone back to the start, so after this record_short the same record can still
  // be read, unlike after a short read.
  if (exact ? length != static_cast<int64_t>(bytes) : length < static_cast<int64_t>(bytes)) return record_short;
  const RecordTarget target{data, bytes};
  return read({&target, 1});
}

namespace {

[[noreturn]] void stop_on(const RecordFile& file, const char* what) {
  std::printf(" Error: %s on unit %d, file %s\n", what, file.unit(), file.path().c_str());
  std::fflush(stdout);
  exit_program(1);
}

}  // namespace

void record_open_write_or_stop(RecordFile& file, const std::string& path, int32_t unit) {
  if (!file.open_write(path, unit)) stop_on(file, "cannot open the file for writing");
}

void record_write_or_stop(RecordFile& file, std::span<const RecordItem> items) {
  if (!file.write(items)) stop_on(file, "cannot write a record");
}

void record_write_or_stop(RecordFile& file, std::span<const RecordItem> items,
                          const std::function<void(size_t)>& item_written) {
  if (!file.write(items, item_written)) stop_on(file, "cannot write a record");
}

// The last buffered records reach the system only here, so a full disk may first show at this call
// and not at the write.
void record_close_or_stop(RecordFile& file) {
  if (!file.close()) stop_on(file, "cannot write a record");
}

void record_read_or_stop(RecordFile& file, std::span<const RecordTarget> targets) {
  const int status = file.read(targets);
  if (status < 0) stop_on(file, "end of file while reading a record");
  if (status > 0) stop_on(file, "the record holds less data than the read asks for");
}
