// The set sections of the run report: "[ PART SETS ]", "[ NODE SETS ]",
// "[ ELEMENT SETS ]" and "[ GEOMETRY SETS ]", one block per set and one
// binary record per set (2004, 2001, 2003), where the members of node,
// element and geometry sets are also checked. Empty sets are listed in the
// attention file and raise their warning flag.
#pragma once

#include <cstdint>

// Per part set: mass and centre of the elements all of whose nodes belong to
// the set's parts, and the parts (record 2004, also for an empty set).
void print_part_sets();

// Per *SET_NODE entry: its node count (record 2001 with the user IDs in
// internal order when not empty).
void init_node_sets();

// Per *SET_ELEMENT entry: every member checked (card and field of a bad
// one named), the count (record 2003 with the members when not empty).
void init_element_sets();

// Per *SET_GEOMETRY entry (the second integer of its first card counts as a
// member): duplicate IDs and unknown geometries stop the run; the block
// lists the members up to the last positive one.
void print_geometry_sets();
