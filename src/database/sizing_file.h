// The sizing file "kestova.mem" carries the recorded lengths of the four work
// arrays that one run reached to the next fresh run with the same output
// prefix, which then allocates them at once. Written at the end of start-up
// in benchmark mode; read and deleted by db_init.
#pragma once

#include <cstdint>
#include <string>

// Output prefix, trimmed, directly followed by file_name.
std::string db_file_path(const char* file_name);

// Writes the four lines "ca ", "sa ", "ia ", "ra " with the recorded lengths
// right-aligned in ten columns. A file that cannot be created is skipped.
void db_write_sizes();

// Each recognised line of the sizing file replaces one of the four start
// sizes; reading stops at the first bad line. The file is deleted afterwards.
void db_read_sizes(int64_t& i_size, int64_t& r_size, int64_t& s_size, int64_t& c_size);
