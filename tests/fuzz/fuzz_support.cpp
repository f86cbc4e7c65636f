#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

void write_input_file(const fs::path& path, std::string_view bytes) {
  auto [at, added] = folder.files.try_emplace(path, -1);
  if (added) at->second = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int fd = at->second;
  if (fd < 0) throw std::runtime_error("cannot write " + path.string());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) throw std::runtime_error("cannot write " + path.string());
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) throw std::runtime_error("cannot cut " + path.string());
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
