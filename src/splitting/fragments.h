// Fragments: the pieces into which split solids have come apart, found at
// result output times with their mass, centre of gravity, velocity and
// spin, for the result database's fragment blocks.
//
// A fragment is a set of elements of splitting materials (failure type 2 or
// more) joined through shared corner nodes, where the copies of a split
// node still count as one node while they share a copy number. Detection
// starts only from split nodes. Results: fragment_count and, per fragment
// f, ip_frag_num (its element count), its user element IDs in ip_frag_list
// (fragment 1's first), ip_frag_mass, ip_frag_cog, ip_frag_velo and
// ip_frag_spin (single precision).
#pragma once

#include <cstdint>

// Labels the nodes and collects the fragments of the current split topology
// and computes their properties; sets fragment_count. The fragment tables
// grow when more fragments are found than they hold.
void detect_fragments();

// The time loop's call after the time advance: detection when the model
// splits, the fragment list is asked for (*OUTPUT) and a result state is due
// at the end of this step (not in a benchmark run without output folder).
void fragment_output_step();
