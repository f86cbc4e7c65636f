// Damage lists: at every result state (with *ORLU_TEMBA) a text file with
// the damage of every damaged node, averaged over the corners of the
// elements that meet there.
#pragma once

#include <cstdint>
#include <string>

// "damage_list" followed by the state number in full and ".txt", in the
// output folder: "run1/damage_list12.txt", "damage_list1000.txt".
std::string damage_list_path(int32_t state);

// Writes the damage list of result state result_output_count: a header
// with the time and the largest nodal damage, then initial x, y, z and the
// damage of every node whose damage is above 0 (E13.4 each). A node's
// damage is the mean over the element corners at it of the damage of the
// corner's integration point (point 1 for every corner of the one-point
// tetrahedron). A file that cannot be written stops the run, exit code 1.
void write_damage_list();
