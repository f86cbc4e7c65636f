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

// Restores everything the writer stored, before the work arrays exist, and
// checks it: a file that is not a whole dump of this layout stops the run
// with "Error: restart dump <name> is corrupt or truncated", one whose
// contents are not a model or differ from the checksums written with them
// with "Error: restart dump <name> is damaged: <record>: <what>", exit code 1
// each. A restart reads the dump before it unpacks the dump's input archive
// over the output folder, so that a refused dump leaves the folder as it
// was. The version mismatch is kept for report_dumped_version.
void read_database_dump(const std::string& name);

// The attention lines of a dump written by another version of the solver
// (once the attention file is open).
void report_dumped_version();

// The run information rows (label and value, 100 characters each) a dump
// read back carried; blank before a dump is read.
inline std::string restored_run_labels(200, ' ');
inline std::string restored_run_values(200, ' ');

// The identity a dump shares with its input archive: the run identity (32
// hexadecimal digits, drawn once per execution at its first dump), "/" and
// the dump's number in that execution (7 digits).
inline constexpr size_t dump_identity_length = 40;
inline std::string run_identity;
inline int32_t dumps_written = 0;

// What the last dump read carried: its identity (empty for a dump written
// before dumps carried one) and its version text.
inline std::string dumped_identity;
inline std::string dumped_version;
