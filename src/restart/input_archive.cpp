#include "restart/input_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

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

void append(std::vector<char>& out, const void* data, size_t bytes) {
  const char* p = static_cast<const char*>(data);
  out.insert(out.end(), p, p + bytes);
}

void append_block(std::vector<char>& out, int32_t type, const std::string& name,
                  const std::vector<char>& contents) {
  const int32_t length = static_cast<int32_t>(4 + name_field + contents.size());
  append(out, &length, 4);
  append(out, &type, 4);
  char field[name_field] = {};
  std::memcpy(field, name.data(), std::min(name.size(), name_field - 1));
  append(out, field, name_field);
  append(out, contents.data(), contents.size());
}

// The whole file in one read (a result database may be large: it is not
// taken character by character); what it gained since its size was taken
// is read after.
bool read_bytes(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  in.seekg(0);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return false;
  if (in.good()) bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Each line followed by exactly one line feed, whatever its line end was.
std::vector<char> text_lines(const std::vector<char>& bytes) {
  std::vector<char> out;
  out.reserve(bytes.size() + 1);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(stop));
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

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

  std::vector<char> out;
  int32_t one = 1;
  std::vector<char> header;
  append(header, &one, 4);
  append_block(out, block_header, header_name, header);
  append_block(out, block_identity, identity_name, std::vector<char>(identity.begin(), identity.end()));
  std::vector<char> bytes;
  for (const std::string& file : listed) {
    if (!read_bytes(file, bytes)) {
      warn("the input archive leaves out " + file + ", which cannot be read");
      continue;
    }
    append_block(out, block_text, base_name(file), text_lines(bytes));
  }
  for (const std::string& file : results) {
    if (!std::filesystem::exists(file)) continue;
    if (!read_bytes(file, bytes)) {
      warn("the input archive leaves out " + file + ", which cannot be read");
      continue;
    }
    append_block(out, block_binary, base_name(file), bytes);
  }

  std::FILE* archive = std::fopen(path.c_str(), "wb");
  if (archive == nullptr || std::fwrite(out.data(), 1, out.size(), archive) != out.size()) {
    warn("the input archive " + path + " cannot be written");
  }
  if (archive != nullptr) std::fclose(archive);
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
