// Paths of the output files, built from the output folder of the "o="
// option. The option names a folder: "o=run1" and "o=run1/" both write
// "run1/kestova.err"; a blank option writes into the working directory.
#pragma once

#include <string>
#include <vector>

struct OutputFileNames {
  std::string folder;          // the "o=" value without surrounding blanks
  std::string error_file;      // kestova.err
  std::string run_report;      // kestova.info
  std::string binary_report;   // kestova.bnfo
  std::string attention_file;  // kestova.att
  std::string card_echo;       // kestova_cfile.k
  std::string index_file;      // kestova.idx
  std::string eroded_elements; // eroded_elements.info
  std::string result_database; // kestova.kes
};

inline OutputFileNames output_file_names;

// Fills output_file_names from output_prefix. Called once the command line
// has been read, before any output file is opened.
void set_output_file_names();

// Every file the run may write or delete by a fixed name: the files above,
// the coordinate-system listing, the sizing file, the list of open output
// files and the command file of a running job. The start-up check refuses
// an input deck that is one of them.
std::vector<std::string> output_file_paths();
