// User curve files (*OUTPUT_USER): each entry names a file and its columns,
// the first (the abscissa) the time or one curve, the others one curve or
// function each; at every history output time each file gets one row of
// the columns' values at the current time.
//
// The file of entry n is the output folder, the entry's title, "_", its
// file ID and ".out", kept open on unit 400 + n; its whole path (at most
// 1000 characters, longer ones are refused) is stored in ip_output_cdat for
// the reopen of a restart.
// ip_output_idat holds 10 integers per column of all entries, the abscissa
// first: 1 the entry number on the entry's last column (0 on the others),
// 2 the curve index (0 for a time abscissa).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t user_curve_unit_base = 400;
inline constexpr int32_t user_curve_path_width = 1000;
// Columns of one file, the abscissa included.
inline constexpr int32_t user_curve_max_columns = 100;

// Entries of *OUTPUT_USER, set by model set-up.
inline int32_t n_user_curve_files = 0;

// Pass 1 counts the columns of all entries and checks the titles; pass 2
// also looks the curves up, stores the column records, opens the files and
// writes their header lines. Returns the column count.
int32_t init_user_curve_files(int32_t pass);

// The file path of an entry: output folder, title, "_", file ID, ".out".
std::string user_curve_file_path(std::string_view title, int32_t file_id);

// A restart: reopens every entry's file for appending, by the file name of
// its stored path in this run's output folder (the dump's input archive
// restores the files there).
void reopen_user_curve_files();

// One row per file of the current values; every row is flushed at once.
void write_user_curve_rows();
