#include "report/report_files.h"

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

void close_file(std::FILE*& file) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

}  // namespace

void open_report_files(bool restart) {
  report_files.run_report = open_or_stop(output_file_names.run_report, restart ? "a" : "w");
  report_files.binary_report = open_or_stop(output_file_names.binary_report, "wb");
  report_files.attention_file = open_or_stop(output_file_names.attention_file, "w");
}

void close_report_files() {
  close_file(report_files.run_report);
  close_file(report_files.binary_report);
  close_file(report_files.attention_file);
}
