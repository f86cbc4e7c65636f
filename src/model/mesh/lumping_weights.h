// Lumping weights of the element families: the share of an element's mass
// (and volume) that each node position of the family's node order receives.
//
// One table serves every user of lumped masses: the nodal mass set-up (the
// masses the motion divides by), the per-element nodal masses of the part
// output and the initial velocities, the body loads and conventional mass
// scaling. The extra nodes of the higher-order families carry nodal
// coefficients, whose point values are their interpolation lists' weighted
// sums; a consistent weight is the column sum of those lists over the
// element's consistent point loads (the integral of each shape function):
// per direction 5/12, 1/6, 5/12 on a quadratic line and 1/3, 1/6, 1/6, 1/3
// on a cubic one. Every row sums to 1 to round-off, so the lumped masses of
// an element add up to its mass.
#pragma once

#include <array>
#include <cstdint>

#include "database/element_families.h"

using FamilyWeights = std::array<double, max_element_nodes>;

// Weight of node position i (0-based index i - 1) of family f (1..9).
const FamilyWeights& lumping_weights(int32_t family);
