// *INITIAL_CONTACT_LEGACY: tracked faces of *CONTACT_LEGACY slave nodes
// carried over from an earlier run (a state deck). Each entry names a slave
// node, the corner nodes of the master face it touches, the gap and the
// sticking displacement. The entries are indexed per slave node at set-up,
// and pass 2 of the legacy set-up seeds every slave position from the first
// entry of its node whose face belongs to the interface's master side.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Fills the per-node lists the caller sized: ip_init_cont_ptr (one more
// entry than nodes; node k's entries run from entry k to entry k + 1 - 1),
// ip_init_cont_idata (four face corners per entry, internal indices, 0 as a
// triangle's fourth) and ip_init_cont_rdata (gap, then the three
// sticking-displacement components). Entries naming an unknown node are
// skipped. Does nothing without entries.
void index_initial_contacts();

// Seeds the slave positions of interface i (1-based) from the lists:
// ip_cont_idface, word 4 of ip_cont_parloc and ip_cont_fdisp, from the first
// entry of the node whose corners are all master nodes of the interface and
// name one of its master faces.
void seed_legacy_initial_contacts(int32_t i);
