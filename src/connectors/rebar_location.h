// Location of the rebar nodes in their host solid elements and the bending
// set-up of the rebar nodes, run once by the model set-up.
#pragma once

#include <cstdint>

// Finds for every rebar node the solid element that contains it (its host)
// and its local coordinates there; a node inside no element stays
// uncoupled. Candidates are listed in a uniform grid of element boxes; a
// node on the grid box's faces is looked up in the last cell.
void couple_rebar_to_solids();

// Whether local coordinates of the family lie in the element, with the
// tolerances of the location: hexahedra max |xi| <= 1.00001, tetrahedra
// the smallest volume coordinate >= -1e-5, prisms the smallest area
// coordinate >= -1e-5 and |zeta| <= 1.00001.
bool rebar_host_contains(int32_t family, const double local[4]);

// Neighbours along the bending bars (a node with exactly two bending trusses
// keeps both), the bars' E, initial yield stress and diameter at their
// nodes, and the reference kink angle at every node with two neighbours.
void init_rebar_bending();

// The kink angle between the directions to the two neighbours: 0 for a
// straight bar, pi/2 at a right-angle corner.
double rebar_kink_angle(const double to_first[3], const double to_second[3]);

// The yield stress of a bar's curve at the plastic strain (1e20 without a
// curve: the bar stays elastic).
double rebar_yield_at(int32_t curve, double strain);
