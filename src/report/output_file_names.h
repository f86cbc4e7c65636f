// Paths of the output files, built from the output folder of the "o="
// option. The option names a folder: "o=run1" and "o=run1/" both write
// "run1/kestova.err"; a blank option writes into the working directory.
//
// Every file of the run's output folder has a fixed entry (1 to 65) in one
// table, and the time-history files a fixed unit number (100 to 139); the
// writers open their files by entry and unit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Entries of the output file table that the code names.
enum OutputFileEntry : int32_t {
  file_energy = 1,
  file_contact = 2,
  file_rigid = 3,
  file_prescribed = 4,
  file_node = 5,
  file_element = 6,
  file_part = 7,
  file_pblast_contact = 8,
  file_pblast = 9,
  file_run_report = 11,
  file_launcher = 13,
  file_dt = 15,
  file_dump = 16,
  file_state_deck = 17,
  file_attention = 24,
  file_binary_report = 29,
  file_run_label = 30,
  file_coordinate_system = 34,
  file_error = 37,
  file_index = 43,
  file_eroded_elements = 44,
  file_card_echo = 49,
  file_glue_surface = 60,
};

inline constexpr int32_t output_file_entries = 65;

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
  // The table, entries 1 to 65 (entry 0 unused): the folder followed by the
  // entry's file name. Entries 18 and 19 are empty; entry 30 holds the run
  // label of the "l=" option in double quotes, not a path.
  std::array<std::string, output_file_entries + 1> entry;
};

inline OutputFileNames output_file_names;

// Number of characters of the folder prefix, the closing "/" included; 0
// without a folder.
inline int32_t output_folder_length = 0;

// Fills output_file_names from output_prefix. Called once the command line
// has been read, before any output file is opened.
void set_output_file_names();

// The path of table entry index (1 to 65); empty for an index outside.
const std::string& output_file_path(int32_t index);

// The fixed file name (without folder) of table entry index; empty for 18,
// 19, 30 and indices outside 1 to 65.
std::string_view output_file_base_name(int32_t index);

// Removes the time-history files of an earlier run: the 39 entries 1 to 9,
// 15, 20 to 23, 25 to 27, 31 to 34, 36, 38, 39, 41, 42, 45, 46, 50 to 52, 54,
// 55, 57, 58 and 61 to 64 ("glue_surface.out" is kept). A file that is
// missing is passed over; one that exists and cannot be removed stops the
// run with an error naming it, exit code 1.
void delete_old_output_files();

// Entries that delete_old_output_files removes, in index order.
std::vector<int32_t> deleted_output_entries();

// value right-adjusted in ten characters (ten asterisks when it needs more),
// then moved to the left end and filled up with blanks: "42        ".
std::string integer_to_text10(int32_t value);

// Every file the run may write or delete by a fixed name: the files above,
// the coordinate-system listing, the sizing file, the list of open output
// files and the command file of a running job. The start-up check refuses
// an input deck that is one of them.
std::vector<std::string> output_file_paths();
