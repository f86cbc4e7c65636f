#include "restart/input_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "report/report_writers.h"
#include "restart/record_file.h"
#include "state/run_control.h"

namespace {

constexpr int32_t block_header = 1;
constexpr int32_t block_text = 2;
constexpr int32_t block_binary = 3;
constexpr int32_t block_identity = 4;
constexpr char identity_name[] = "RUN IDENTITY";
constexpr size_t name_field = 40;
constexpr char header_name[] = "KESTOVA DATABASE DATA";

// The archive is written as a stream: each block's header, then its
// contents copied from the file in pieces of this size, then the block's
// length put into its header. A run's peak memory does not grow with the
// files it archives.
constexpr size_t copy_piece = size_t{1} << 20;

// The largest contents a block's 32-bit length can carry.
constexpr int64_t largest_contents = INT32_MAX - 4 - static_cast<int64_t>(name_field);

// Bytes of a text file as the archive holds them: each line followed by
// exactly one line feed, whatever its line end was (one carriage return
// before the line feed goes, as does one at the file's end).
class LineEnds {
 public:
  // Appends the converted bytes of the next piece of the file to out.
  void convert(const char* piece, size_t bytes, std::vector<char>& out) {
    for (size_t i = 0; i < bytes; ++i) {
      const char c = piece[i];
      if (held_return_) {
        held_return_ = false;
        if (c == '\n') {
          out.push_back('\n');
          open_line_ = false;
          continue;
        }
        out.push_back('\r');
      }
      if (c == '\r') {
        held_return_ = true;
        open_line_ = true;
      } else {
        out.push_back(c);
        open_line_ = c != '\n';
      }
    }
  }
  // What the file's end adds: the line feed of a last line without one.
  void finish(std::vector<char>& out) {
    if (held_return_ || open_line_) out.push_back('\n');
    held_return_ = open_line_ = false;
  }

 private:
  bool held_return_ = false;
  bool open_line_ = false;
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(std::FILE* file) : file_(file) {}
  bool failed() const { return failed_; }

  // A block whose contents are in memory (the header and identity blocks).
  void block(int32_t type, const std::string& name, const void* contents, size_t bytes) {
    const int64_t at = begin(type, name);
    put(contents, bytes);
    end(at, static_cast<int64_t>(bytes));
  }

  // A block of the bytes of a file, converted to line-feed lines when text
  // is set. False when the file cannot be read (or is too large for a
  // block): then the archive holds nothing of it.
  bool file_block(int32_t type, const std::string& name, const std::string& path, bool text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    const int64_t at = begin(type, name);
    std::vector<char> piece(copy_piece), converted;
    LineEnds ends;
    int64_t written = 0;
    bool readable = true;
    for (;;) {
      const size_t got = std::fread(piece.data(), 1, piece.size(), in);
      if (got > 0) {
        const char* data = piece.data();
        size_t bytes = got;
        if (text) {
          converted.clear();
          ends.convert(piece.data(), got, converted);
          data = converted.data();
          bytes = converted.size();
        }
        put(data, bytes);
        written += static_cast<int64_t>(bytes);
      }
      if (got < piece.size()) {
        readable = std::ferror(in) == 0;
        break;
      }
    }
    std::fclose(in);
    if (text && readable) {
      converted.clear();
      ends.finish(converted);
      put(converted.data(), converted.size());
      written += static_cast<int64_t>(converted.size());
    }
    if (!readable || written > largest_contents) {
      drop_from(at);
      return false;
    }
    end(at, written);
    return true;
  }

 private:
  // Writes the block's header with its length still open; the header's
  // position in the file.
  int64_t begin(int32_t type, const std::string& name) {
    const int64_t at = failed_ ? -1 : static_cast<int64_t>(std::ftell(file_));
    if (at < 0) failed_ = true;
    const int32_t open_length = 0;
    put(&open_length, 4);
    put(&type, 4);
    char field[name_field] = {};
    std::memcpy(field, name.data(), std::min(name.size(), name_field - 1));
    put(field, name_field);
    return at;
  }
  void end(int64_t at, int64_t contents) {
    if (failed_) return;
    const int32_t length = static_cast<int32_t>(4 + name_field + contents);
    const int64_t here = static_cast<int64_t>(std::ftell(file_));
    if (here < 0 || std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fwrite(&length, 4, 1, file_) != 1 || std::fseek(file_, static_cast<long>(here), SEEK_SET) != 0)
      failed_ = true;
  }
  // Takes a block back out of the archive: the file ends before it again.
  void drop_from(int64_t at) {
    if (failed_) return;
    if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), static_cast<off_t>(at)) != 0 ||
        std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0)
      failed_ = true;
  }
  void put(const void* data, size_t bytes) {
    if (failed_ || bytes == 0) return;
    if (std::fwrite(data, 1, bytes, file_) != bytes) failed_ = true;
  }

  std::FILE* file_;
  bool failed_ = false;
};

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void warn(const std::string& what) {
  std::printf(" Warning: %s\n", what.c_str());
  const std::string line = " Warning: " + what;
  attention_text("", line, 0, static_cast<int32_t>(line.size()));
}

struct Block {
  int32_t type;
  std::string name;
  std::vector<char> contents;
};

// A name that stays inside the target folder.
bool safe_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

[[noreturn]] void damaged(const std::string& path, const char* what) {
  std::printf(" Error: input archive %s is damaged (%s); nothing was restored\n", path.c_str(), what);
  std::fflush(stdout);
  exit_program(1);
}

}  // namespace

std::string archive_path(const std::string& dump_path) {
  if (dump_path.size() < 4) return {};
  return dump_path.substr(0, dump_path.size() - 4) + ".dat";
}

std::vector<std::string> list_output_files(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path where = folder.empty() ? "." : folder;
  for (const auto& entry : std::filesystem::directory_iterator(where, error)) {
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error)) continue;
    const std::string name = entry.path().filename().string();
    if (name.find(".out") != std::string::npos || name.find(".info") != std::string::npos)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = folder + name;
  return names;
}

void write_input_archive(const std::string& folder, const std::string& dump_path, const std::string& identity) {
  const std::string path = archive_path(dump_path);
  if (path.empty()) return;
  const std::vector<std::string> listed = list_output_files(folder);
  const std::string results[] = {folder + "kestova.kes", folder + "kestova_0000.kes",
                                 folder + "kestova.bnfo"};
  if (listed.empty() && !std::filesystem::exists(results[0])) return;

  std::FILE* archive = std::fopen(path.c_str(), "wb");
  if (archive == nullptr) {
    warn("the input archive " + path + " cannot be written");
    return;
  }
  ArchiveWriter writer(archive);
  const int32_t one = 1;
  writer.block(block_header, header_name, &one, 4);
  writer.block(block_identity, identity_name, identity.data(), identity.size());
  for (const std::string& file : listed)
    if (!writer.file_block(block_text, base_name(file), file, true))
      warn("the input archive leaves out " + file + ", which cannot be read");
  for (const std::string& file : results) {
    if (!std::filesystem::exists(file)) continue;
    if (!writer.file_block(block_binary, base_name(file), file, false))
      warn("the input archive leaves out " + file + ", which cannot be read");
  }
  if (std::fclose(archive) != 0 || writer.failed()) warn("the input archive " + path + " cannot be written");
}

void restore_input_archive(const std::string& folder, const std::string& dump_path, const std::string& identity) {
  const std::string path = archive_path(dump_path);
  if (path.empty()) return;
  bool not_regular = false;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(open_regular_file(path, not_regular), std::fclose);
  if (not_regular) {
    std::printf(" Error: input archive %s is not a regular file; nothing was restored\n", path.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
  if (archive == nullptr) return;
  std::error_code size_error;
  const auto file_bytes = static_cast<int64_t>(std::filesystem::file_size(path, size_error));
  if (size_error) return;

  // Block after block, every one checked before any file is written; a
  // block's length is checked against the bytes left before its contents
  // are taken, so that a file that is no archive is refused at its first
  // block, without being read whole.
  std::vector<Block> blocks;
  std::string archived_identity;
  int64_t at = 0;
  for (;;) {
    int32_t length = 0;
    const size_t got = std::fread(&length, 1, 4, archive.get());
    at += static_cast<int64_t>(got);
    if (got == 0) break;
    if (got < 4) damaged(path, "a block cut short");
    if (length == 0) continue;
    if (length < 0) break;
    if (static_cast<size_t>(length) < 4 + name_field) damaged(path, "a block shorter than its header");
    if (file_bytes - at < length) damaged(path, "a block cut short");
    Block block;
    char field[name_field];
    block.contents.resize(static_cast<size_t>(length) - 4 - name_field);
    if (std::fread(&block.type, 4, 1, archive.get()) != 1 || std::fread(field, name_field, 1, archive.get()) != 1 ||
        (!block.contents.empty() &&
         std::fread(block.contents.data(), 1, block.contents.size(), archive.get()) != block.contents.size()))
      damaged(path, "a block cut short");
    at += length;
    block.name.assign(field, strnlen(field, name_field));
    if (block.type == block_header) continue;
    if (block.type == block_identity) {
      archived_identity.assign(block.contents.begin(), block.contents.end());
      continue;
    }
    if (block.type != block_text && block.type != block_binary) damaged(path, "an unknown block type");
    if (!safe_name(block.name)) damaged(path, "a file name outside the output folder");
    blocks.push_back(std::move(block));
  }

  // The archive must be the one written with the dump: another run's (or
  // another dump's) would bring back that run's histories, reports and
  // result database.
  if (archived_identity != identity) {
    std::string why;
    if (identity.empty())
      why = "the dump carries no run identity (an earlier version wrote it), the archive does (" + archived_identity + ")";
    else if (archived_identity.empty())
      why = "the archive carries no run identity, the dump does (" + identity + ")";
    else if (archived_identity.substr(0, archived_identity.find('/')) == identity.substr(0, identity.find('/')))
      why = "it was written with another dump of the same run (" + archived_identity + ", the dump " + identity + ")";
    else
      why = "it was written by another run (" + archived_identity + ", the dump " + identity + ")";
    std::printf(" Error: the input archive %s does not belong to the restart dump beside it: %s; nothing was restored\n",
                path.c_str(), why.c_str());
    std::fflush(stdout);
    exit_program(1);
  }
  if (identity.empty())
    warn("the restart dump and its input archive " + path +
         " carry no run identity (an earlier version wrote them): that they belong together is not checked");

  for (const Block& block : blocks) {
    const std::string target = folder + block.name;
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) continue;  // a target that cannot be created is skipped
    if (!block.contents.empty()) std::fwrite(block.contents.data(), 1, block.contents.size(), out);
    std::fclose(out);
  }
}
