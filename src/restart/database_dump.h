// The restart dump: a complete image of a running model (the four work
// arrays with their pointer tables and sizes, the per-command tables and the
// run state of every area), written at state output times and on request,
// and read back at the start of a run given "d=".
#pragma once

#include <cstdint>
#include <string>

// The version text the dump begins with (25 characters, blank padded).
std::string dump_version_text();

// The dump path for state cycle digit k (1 to 9): the output name
// "kestova_database0.bin" with its digit replaced.
std::string dump_path(int32_t cycle);

// Writes the dump of state cycle digit k, then packs the input archive
// beside it.
void write_database_dump(int32_t cycle);

// Restores everything the writer stored, before the work arrays exist. A
// file that is not a whole dump of this layout stops the run with
// "Error: restart dump <name> is corrupt or truncated", exit code 1, before
// anything is allocated.
void read_database_dump(const std::string& name);

// Reads and checks the whole dump as read_database_dump does, every record
// of the work arrays included, and stops the run the same way on any fault,
// a dump of a model whose state it does not carry included; changes nothing
// of the run. A restart calls it before it unpacks the dump's input archive
// over the output folder, so that a refused dump leaves the folder as it
// was.
void check_database_dump(const std::string& name);

// The run information rows (label and value, 100 characters each) a dump
// read back carried; blank before a dump is read.
inline std::string restored_run_labels(200, ' ');
inline std::string restored_run_values(200, ' ');
