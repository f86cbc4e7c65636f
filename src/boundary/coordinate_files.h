// The *KWIL coordinate-file exchange. Write mode (2) writes the current
// coordinates of every node into the first file; read mode (1) reads two
// coordinate files at the start of the run and gives every node the
// velocity that moves it from the second set of coordinates to the first
// in one time step, and zeroes all velocities later in the run.
//
// Line format of both files: the user node ID right-aligned in 8 columns,
// then x, y, z in exponent form, 16 columns with 6 digits each; one line
// per node in internal node order.
//
// Names come from the deck, so they are checked before any file is opened:
// a file written goes into the output folder, and its name may be neither
// absolute nor contain "..", nor name an input file or another output file
// of the run; a file read is looked up relative to the folder of the deck
// and opened read-only. A bad name, a missing file, a file with fewer lines
// than nodes or a malformed line stops the run with an input error of *KWIL
// that names the file and the line.
#pragma once

#include <cstdint>
#include <string>

// Mode 1 read, 2 write, anything else nothing. Names as stored (blank-padded
// to 80 characters or not).
void exchange_coordinate_files(int32_t mode, const std::string& first_name,
                               const std::string& second_name);

// The path a coordinate file name stands for in the mode (checked as above;
// a bad name stops the run).
std::string coordinate_file_path(int32_t mode, const std::string& name, int32_t card);
