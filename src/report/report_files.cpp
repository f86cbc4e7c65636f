/*
 * Opens the three report streams either directly on their files or on memory, and later moves what
 * memory holds into the files. While held, a report has a memory stream in its handle and a
 * descriptor that keeps the untouched file open. The commit closes the memory stream, settles the
 * file through the descriptor and puts an ordinary stream back into the same handle, or null when
 * the file is an input. Closing commits first, so held text is not lost if no commit came before.
 */
#include "report/report_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "report/output_file_names.h"
#include "state/run_control.h"

namespace {

std::FILE* open_or_stop(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    std::printf(" Error: Can not open file %s\n", path.c_str());
    exit_program(1);
  }
  return file;
}

// Nulls the caller's handle as well, since the writers take null to mean not open; a second call
// then does nothing.
void close_file(std::FILE*& file) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

// A report held in memory and the file it goes to.
struct HeldReport {
  std::FILE** file = nullptr;  // the handle the writers use
  std::string path;
  int descriptor = -1;
  bool append = false;
  char* text = nullptr;
  size_t size = 0;
};

std::vector<HeldReport> held_reports;

// Device and inode also match through a link or another spelling of the path. If either query
// fails, for instance because the path does not exist, the answer is no match.
bool same_file(int descriptor, const std::string& path) {
  struct stat held {}, other {};
  return ::fstat(descriptor, &held) == 0 && ::stat(path.c_str(), &other) == 0 && held.st_dev == other.st_dev &&
         held.st_ino == other.st_ino;
}

bool write_all(int descriptor, const char* data, size_t size) {
  while (size > 0) {
    // One call may take fewer bytes than asked, so the loop continues behind the bytes already
    // taken.
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void hold(std::FILE*& file, const std::string& path, bool append) {
  HeldReport report;
  report.file = &file;
  report.path = path;
  report.append = append;
  // Opened, and made when missing, but not emptied: the folder's refusal
  // (read-only, missing) still shows at start-up.
  report.descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (report.descriptor < 0) {
    std::printf(" Error: Can not open file %s\n", path.c_str());
    exit_program(1);
  }
  held_reports.push_back(report);
  // The stream stores the addresses of text and size, so they must belong to the vector element
  // and not to the local copy.
  HeldReport& kept = held_reports.back();
  file = ::open_memstream(&kept.text, &kept.size);
}

}  // namespace

void open_report_files_held(bool restart) {
  held_reports.clear();
  // Reserving room for all three keeps push_back from moving elements whose addresses open streams
  // already hold.
  held_reports.reserve(3);
  hold(report_files.run_report, output_file_names.run_report, restart);
  hold(report_files.binary_report, output_file_names.binary_report, false);
  hold(report_files.attention_file, output_file_names.attention_file, false);
}

bool report_files_held() { return !held_reports.empty(); }

void commit_report_files(const std::vector<std::string>& inputs) {
  std::vector<HeldReport> reports;
  // A swap leaves the elements at their addresses, so the streams can still update them when
  // closed.
  reports.swap(held_reports);
  for (HeldReport& report : reports) {
    std::FILE* memory = *report.file;
    if (memory != nullptr) std::fclose(memory);  // text and size now final
    *report.file = nullptr;
    bool input = false;
    for (const std::string& path : inputs) input = input || same_file(report.descriptor, path);
    if (input) {
      ::close(report.descriptor);
    } else {
      // The descriptor of a fresh report is still at offset 0, so emptying needs no seek. Neither
      // fdopen mode truncates, so later output follows the text placed here.
      const bool placed = (report.append ? ::lseek(report.descriptor, 0, SEEK_END) >= 0
                                         : ::ftruncate(report.descriptor, 0) == 0) &&
                          write_all(report.descriptor, report.text, report.size);
      *report.file = placed ? ::fdopen(report.descriptor, report.append ? "a" : "w") : nullptr;
      if (*report.file == nullptr) {
        ::close(report.descriptor);
        std::free(report.text);
        std::printf(" Error: Can not write the output file %s\n", report.path.c_str());
        exit_program(1);
      }
    }
    std::free(report.text);
  }
}

void open_report_files(bool restart) {
  report_files.run_report = open_or_stop(output_file_names.run_report, restart ? "a" : "w");
  report_files.binary_report = open_or_stop(output_file_names.binary_report, "wb");
  report_files.attention_file = open_or_stop(output_file_names.attention_file, "w");
}

void close_report_files() {
  commit_report_files({});
  close_file(report_files.run_report);
  close_file(report_files.binary_report);
  close_file(report_files.attention_file);
}
