// One run per output folder: a run holds an advisory lock (flock) on the
// file ".kestova.lock" in its output folder from start-up to its end, so a
// second run started into the same folder stops at once instead of mixing
// its files with the first run's.
#pragma once

#include <string>

// Name of the lock file, kept in the output folder (it is never deleted:
// deleting it would let two runs lock two different files of one name).
inline constexpr const char* output_folder_lock_name = ".kestova.lock";

// Takes the lock of the folder (empty: the working folder). When another
// process holds it: the message " Error: the output folder <folder> is in
// use by another run of kestova" and exit code 1. A lock that cannot be
// taken for another reason (a read-only folder, a file system without
// locks) is passed over: the run writes its files as before. The lock is
// released when the process ends; taking the lock of the same folder again
// in the same process keeps the one already held.
void lock_output_folder(const std::string& folder);
