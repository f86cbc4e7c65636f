// The files of the result database in the output folder: the main file
// "kestova.kes" ("kestova.bm" in benchmark mode) and one state file per
// result state beside it (kestova_0000.kes, kestova_0001.kes, ...).
#pragma once

#include <cstdint>
#include <string>

// The main file path: the output folder text (empty, or ending in "/") and
// "kestova." with "bm" in benchmark mode, else "kes". Paths keep "/".
std::string result_main_file_path(const std::string& folder, int32_t benchmark);

// Deletes the result files of an earlier run from the folder, and only when
// its "kestova.kes" exists: that file and the state files named
// "kestova_" + at least four digits + ".kes". Other files that merely start
// alike ("kestova.kes.bak", "kestova_old.kes") are kept. No command
// interpreter is involved, so no folder name can run a command. Returns the
// number of files deleted; a file that cannot be deleted is left in place.
int32_t delete_earlier_result_files(const std::string& folder);
