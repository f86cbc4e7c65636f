// Report files of a unit test in the test's own folder: the run report,
// the binary report and the attention file opened for writing, and the
// attention file read back.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "report/output_file_names.h"
#include "report/report_files.h"
#include "state/run_control.h"

inline void open_test_reports(const std::filesystem::path& folder) {
  output_enabled = 1;
  output_file_names.run_report = (folder / "kestova.info").string();
  output_file_names.binary_report = (folder / "kestova.bnfo").string();
  output_file_names.attention_file = (folder / "kestova.att").string();
  open_report_files(false);
}

inline std::string attention_text(const std::filesystem::path& folder) {
  std::fflush(report_files.attention_file);
  std::ifstream in(folder / "kestova.att");
  return std::string(std::istreambuf_iterator<char>(in), {});
}
