// The three report files that stay open for the whole run: the run report
// "kestova.info", the binary report "kestova.bnfo" and the attention file
// "kestova.att". The main program opens them once the output file names are
// known; a writer whose file is not open writes nothing.
#pragma once

#include <cstdio>

struct ReportFiles {
  std::FILE* run_report = nullptr;
  std::FILE* binary_report = nullptr;
  std::FILE* attention_file = nullptr;
};

inline ReportFiles report_files;

// Opens the three files at the paths of output_file_names: the run report
// afresh, or for appending when restart is true; the binary report and the
// attention file afresh. A file that cannot be opened stops the run with a
// message naming it.
void open_report_files(bool restart);

// Flushes and closes the three files.
void close_report_files();
