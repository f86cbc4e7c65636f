// Details of array growth that tests and the restart reader need.
#pragma once

#include <cstdint>
#include <string>

// Entries (beyond entry 0) of the storage each array holds now; at least the
// recorded length, larger after a compaction lowered the recorded length.
inline int64_t db_storage_length[4] = {0, 0, 0, 0};

// Per kind, the last entry that may hold anything but zero bytes. The arrays
// are anonymous mappings, which the system hands out zero-filled and whose
// pages cost nothing until first touched; every entry past this mark is
// still zero, so clearing it again is skipped. Entries are written only
// within segment space (up to the used length), which raises the mark.
inline int64_t db_written_end[4] = {0, 0, 0, 0};

// Address space set aside for each array at its first allocation, so that
// its storage grows in place, never moved: only the part in use is readable
// and writable, the rest an inaccessible reservation that takes no memory.
// Growth past it moves the array into a mapping of its own.
inline size_t db_reservation_bytes = size_t{1} << 36;  // 64 GiB per array

// Gives the kind's storage back to the system and forgets it.
void db_release_array(int kind);

// Which allocation a growth is attempting.
enum class DbAllocAttempt {
  first,          // the array has no recorded length yet
  beside_old,     // a larger block (enlarged in place or moved) while the old one is held
  after_release,  // a new block after the old contents went to the scratch file
  restore_old,    // the old length again, after the new block could not be had
};

// When set, every allocation attempt asks it first; false makes the attempt
// fail as if memory were exhausted. Lets the spill and out-of-memory paths be
// exercised without exhausting the machine.
inline bool (*db_allocation_gate)(DbAllocAttempt attempt, int kind, int64_t entries) = nullptr;

// The new recorded length for a growth of an array of the kind (a DbKind) from
// size to hold request; raises increment to a tenth of size (a fifth for
// "c"), computed in single precision as the growth rule always has been.
int64_t db_next_length(int kind, int64_t size, int64_t& increment, int64_t request);

// Bytes of one entry of the kind.
int64_t db_entry_bytes(int kind);

// Prints a fatal message of the model database (one blank in front of each
// line) and ends the run with a non-zero code.
[[noreturn]] void db_fatal(const char* line1, const char* line2 = nullptr);

// Bytes of memory this run may use: the machine's physical memory, or less
// under an address-space or data-size limit (ulimit -v, ulimit -d).
uint64_t db_memory_limit_bytes();

// A model part that a generator or a refinement would build, estimated from
// its counts before anything is allocated: the text of the refusal ("would
// have N elements and M nodes, ...") when the elements or nodes pass the
// 32-bit IDs or their least storage passes db_memory_limit_bytes, else empty.
std::string db_model_size_refusal(double elements, double nodes);

// The model database's scratch file in the output folder ("mem.tmp"), named
// only while it is being opened: its name is removed at once.
inline constexpr const char* db_scratch_name = "mem.tmp";

// Removes scratch files that runs of earlier versions left in the output
// folder ("mem.tmp" and "mem.tmp.<pid>[.<n>]").
void db_remove_scratch_files();
