// The input archive beside each restart dump ("kestova_databaseK.dat"): the
// text of the output folder's ".out" and ".info" files and the bytes of the
// result database main file, its state 0 file and the binary run report, so
// that a restarted run finds them as they were when the dump was written.
//
// Blocks: int32 L (bytes that follow), int32 type (1 header, 2 text, 3
// binary, 4 run identity), a 40-byte zero-terminated name, L - 44 bytes of
// contents. The run identity block ("RUN IDENTITY", the 40 characters of
// the identity the dump beside it carries) follows the header block; a
// reader of the original layout skips it as a block of unknown type.
#pragma once

#include <string>
#include <vector>

// The archive path of a dump path: its last four characters become ".dat".
std::string archive_path(const std::string& dump_path);

// The plain files of the folder (the working folder when empty) whose names
// contain ".out" or ".info", sorted by name, each as folder + name.
std::vector<std::string> list_output_files(const std::string& folder);

// Packs the archive of the dump just written, with the dump's identity. A
// listed file that cannot be read is warned about and skipped.
void write_input_archive(const std::string& folder, const std::string& dump_path, const std::string& identity);

// Unpacks the archive of the dump into the folder. A missing archive
// restores nothing. The whole archive is checked first: a damaged one (a
// block shorter than its header, cut short, an unknown type, a name with a
// folder separator, "..", or an absolute name) stops the run with a message
// naming it, exit code 1, and nothing is restored; so does an archive whose
// identity is not the dump's (identity: what the dump carries, empty for a
// dump of an earlier version). An archive and a dump that both carry none
// are restored with a warning that they cannot be matched.
void restore_input_archive(const std::string& folder, const std::string& dump_path, const std::string& identity);
