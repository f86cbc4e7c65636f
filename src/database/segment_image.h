// A copy of the model database at one moment, to be put back later: the
// slot table, the counters, the held room and the contents of every
// segment's space. A process that reads one deck after another (the deck
// fuzzer) takes one once the readers' large tables are sized, and puts it
// back before each later deck instead of forgetting every segment and
// sizing the same tables again (moving, clearing and filling some 6 MB).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "database/work_arrays.h"

struct DbImage {
  // A run of entries of one kind's array, in bytes from entry 1: either all
  // of the kind's cleared value (0, or a blank in "c"), or the bytes kept.
  struct Run {
    int64_t first = 0;  // byte offset from entry 1
    int64_t bytes = 0;
    bool cleared = true;
    std::vector<char> kept;
  };
  bool taken = false;
  WorkArrayCounters counters[4];
  int64_t slots_used[4] = {};
  std::vector<SlotRange> table[4];  // slots 0 .. end marker + 1
  std::map<int64_t, int64_t> held[4];
  std::vector<Run> runs[4];
  bool identity_point_matrices_pending = false;
  bool reference_f_pending = false;
};

// The database as it is now. The release trims must be empty (no image is
// taken half-way through the set-up).
DbImage db_take_image();

// Puts the image back: the same segments with the same contents as when it
// was taken, every per-command count zero. The arrays keep their storage
// and recorded lengths (grown when shorter than the image needs); entries
// past the used length are left as they are, and are cleared as any room is
// when a segment takes them. Allocates nothing once the held-room maps have
// their size.
void db_restore_image(const DbImage& image);
