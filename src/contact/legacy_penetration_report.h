// The initial-penetration report of the legacy contact interfaces: in the
// first step of a fresh run, per interface, the number of slave positions
// that start penetrating and of those released, the largest recorded
// penetration, and the list of released nodes, in the attention file; then
// every recorded vector is reduced to its length, the magnitude the later
// node-to-face checks read. Before them, per *CONTACT definition, the
// contact points that the first step found deeper behind a contact face
// than a contact can catch (they take no force), with a warning that counts
// them.
#pragma once

void report_initial_penetrations();
