// "[ PART DATA ]": per part its data, mass, centre of gravity and element
// count, summed over the solid elements and shells once their masses are
// known.
#pragma once

// Adds every element's mass to slot 10 of its part's ip_part_rdata (left 0
// by the caller) and writes the section. Nothing without parts.
void part_data_echo();

// Components of a centre whose magnitude is below 1e-4 of the largest one
// become 0, so round-off off an axis does not print as a coordinate.
void zero_small_components(double centre[3]);
