#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "report/output_file_names.h"
#include "report/input_errors.h"
#include "report/report_files.h"
#include "state/run_control.h"

namespace fuzz_support {

namespace fs = std::filesystem;

namespace {

// Thrown by the exit hook; carries the exit code back to run_until_stop.
struct ProgramExit {
  int32_t code;
};

[[noreturn]] void unwind_to_harness(int32_t code) { throw ProgramExit{code}; }

class PrivateFolder {
 public:
  const fs::path& path() {
    if (path_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "kestova_fuzz_XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
      path_ = pattern;
    }
    return path_;
  }
  ~PrivateFolder() {
    for (auto& [path, fd] : files) ::close(fd);
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::map<fs::path, int> files;
  // The bytes each file last got through update_input_file.
  std::map<fs::path, std::string> last_bytes;

 private:
  fs::path path_;
};

PrivateFolder folder;

// Opened once, never closed: the streams the reports go to.
struct NullStreams {
  std::FILE* text = nullptr;
  std::FILE* binary = nullptr;
  std::FILE* errors = nullptr;
} null_streams;

std::FILE* null_stream(const char* mode) {
  std::FILE* stream = std::fopen("/dev/null", mode);
  if (stream == nullptr) throw std::runtime_error("cannot open /dev/null");
  return stream;
}

}  // namespace

std::optional<int32_t> run_until_stop(const std::function<void()>& body) {
  std::optional<int32_t> code;
  void (*const outer)(int32_t) = exit_program_hook;
  exit_program_hook = unwind_to_harness;
  try {
    body();
  } catch (const ProgramExit& stop) {
    code = stop.code;
  }
  exit_program_hook = outer;
  return code;
}

const fs::path& private_folder() { return folder.path(); }

namespace {

int input_file_descriptor(const fs::path& path) {
  auto [at, added] = folder.files.try_emplace(path, -1);
  if (added) at->second = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (at->second < 0) throw std::runtime_error("cannot write " + path.string());
  return at->second;
}

void write_range(int fd, const fs::path& path, std::string_view bytes, size_t from, size_t to) {
  while (from < to) {
    const ssize_t n = ::pwrite(fd, bytes.data() + from, to - from, static_cast<off_t>(from));
    if (n <= 0) throw std::runtime_error("cannot write " + path.string());
    from += static_cast<size_t>(n);
  }
}

void cut_file(int fd, const fs::path& path, size_t size) {
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot cut " + path.string());
}

// The comparison of two inputs of a megabyte is the harness's own work, not
// the readers': words compared without the fuzzer's comparison tracing (it
// would offer the bytes of the last input as mutations) or the address
// checks of every load (the ranges are the caller's).
#if defined(__clang__)
#define KESTOVA_FUZZ_UNTRACED __attribute__((no_sanitize("address", "coverage")))
#else
#define KESTOVA_FUZZ_UNTRACED
#endif

// The first index below n where a and b differ, n when none does.
KESTOVA_FUZZ_UNTRACED size_t first_difference(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One past the last index below n where a and b differ, 0 when none does.
KESTOVA_FUZZ_UNTRACED size_t end_of_difference(const char* a, const char* b, size_t n) {
  size_t i = n;
  for (; i >= 8; i -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i - 8, 8);
    std::memcpy(&y, b + i - 8, 8);
    if (x != y) break;
  }
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i;
}

}  // namespace

void write_input_file(const fs::path& path, std::string_view bytes) {
  const int fd = input_file_descriptor(path);
  folder.last_bytes.erase(path);
  write_range(fd, path, bytes, 0, bytes.size());
  cut_file(fd, path, bytes.size());
}

void update_input_file(const fs::path& path, std::string_view bytes) {
  const int fd = input_file_descriptor(path);
  auto [at, added] = folder.last_bytes.try_emplace(path);
  std::string& last = at->second;
  struct stat status {};
  if (added || ::fstat(fd, &status) != 0 || static_cast<size_t>(status.st_size) != last.size()) {
    write_range(fd, path, bytes, 0, bytes.size());
    cut_file(fd, path, bytes.size());
    last.assign(bytes);
    return;
  }
  const size_t common = std::min(last.size(), bytes.size());
  const size_t from = first_difference(last.data(), bytes.data(), common);
  // Past the common length every new byte is written; below it only up to
  // the last byte that differs.
  const size_t to = bytes.size() > last.size()
                        ? bytes.size()
                        : from + end_of_difference(last.data() + from, bytes.data() + from, common - from);
  write_range(fd, path, bytes, from, to);
  if (bytes.size() < last.size()) cut_file(fd, path, bytes.size());
  if (to > from || bytes.size() != last.size()) {
    last.resize(bytes.size());
    std::memcpy(last.data() + from, bytes.data() + from, std::min(to, bytes.size()) - from);
  }
}

void name_output_files(const fs::path& output_folder) {
  output_prefix = output_folder.string() + "/";
  // The names follow from the folder alone: they are formed afresh only for
  // another folder. The error file they would close is ours.
  if (output_file_names.folder != output_prefix) {
    error_file = nullptr;
    set_output_file_names();
  }
  if (null_streams.text == nullptr) {
    null_streams.text = null_stream("w");
    null_streams.binary = null_stream("wb");
    null_streams.errors = null_stream("w");
  }
  report_files.run_report = null_streams.text;
  report_files.attention_file = null_streams.text;
  report_files.binary_report = null_streams.binary;
  error_file = null_streams.errors;
}

void quiet_standard_output() {
  if (std::getenv("KESTOVA_FUZZ_SHOW_OUTPUT") != nullptr) return;
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
}

}  // namespace fuzz_support
