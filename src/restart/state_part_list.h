// The parts whose state the state files hold: the entity named by the
// second card of *OUTPUT (fields 3 and 4) or by *OUTPUT_STATE (fields 1 and
// 2): 6 a part, 7 a part set, 100 every part.
#pragma once

#include <cstdint>
#include <span>

// Number of parts in ip_restart_list; 0 writes no state file.
inline int32_t restart_part_count = 0;

// Pass 1 counts the parts into restart_part_count; pass 2 writes their
// internal indices into list (restart_part_count entries). An unknown part,
// part set or entity type is a fatal input error of the command that named
// it.
void restart_part_list(std::span<int32_t> list, int32_t pass);

// Builds ip_restart_list in its two passes when the model names parts for
// the state files, at model set-up and on a restart (which sizes the dumped
// segment to the count).
void build_restart_part_list();
