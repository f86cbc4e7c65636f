// *CONTACT_LEGACY node-to-face interfaces at set-up: the interface records
// (ip_cont_idata / ip_cont_rdata, 50 words each), the slave and master node,
// face and edge lists with their pointer segments, the run-report echo under
// "[ CONTACT DEFINITIONS ]" and the legacy list at the top of "contact.out";
// and the *CONTACT_PARTICLE switch for free-node contact.
#pragma once

#include <cstdint>

#include "database/command_codes.h"
#include "state/contact_state.h"

// Words of one legacy interface record: legacy_record_width, legacy_iword,
// legacy_rword (state/contact_state.h).

// Running counts of one pass: slave node entries, master nodes, slave faces,
// master faces, slave edges, master edges; and the largest number of
// exterior faces that share one node (after pass 2).
struct LegacyContactCounts {
  int32_t slave_nodes = 0, master_nodes = 0;
  int32_t slave_faces = 0, master_faces = 0;
  int32_t slave_edges = 0, master_edges = 0;
  int32_t faces_per_node = 0;
};

// Pass 1 checks the entries, fills the records, counts the list items and
// opens "contact.out" with the legacy list; pass 2 stores the lists into the
// segments the caller sized from the pass-1 counts and writes the run
// report. Both passes select the same items.
void init_legacy_contacts(int32_t pass, LegacyContactCounts& counts);

// The single *CONTACT_PARTICLE entry: free-node contact on; a geometry ID
// that does not name a box is input error 34.
void fill_contact_record();

// Word w (1-based) of interface i's integer and real records.
int32_t& legacy_idata(int32_t i, int32_t w);
double& legacy_rdata(int32_t i, int32_t w);
