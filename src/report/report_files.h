// The three report files that stay open for the whole run: the run report
// "kestova.info", the binary report "kestova.bnfo" and the attention file
// "kestova.att". The main program opens them once the output file names are
// known; a writer whose file is not open writes nothing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// As open_report_files, but the files are only opened (created when
// missing), not yet emptied, and the run writes its reports into memory
// until commit_report_files: a deck that includes a file of such a name is
// recognised before its contents are lost. A file that cannot be opened
// stops the run at once, as there.
void open_report_files_held(bool restart);

// Ends the holding of open_report_files_held: each file that is not one of
// the inputs (by device and inode) is emptied (or continued, for the run
// report of a restart) and gets what was written so far; one that is an
// input is left as it was and its report is dropped. Does nothing when
// nothing is held. A write that fails stops the run naming the file.
void commit_report_files(const std::vector<std::string>& inputs);

// True while open_report_files_held holds the reports in memory.
bool report_files_held();

// Commits what is still held, then flushes and closes the three files.
void close_report_files();
