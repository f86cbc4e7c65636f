// Lumping weights of the element families: the share of an element's mass
// (and volume) that each node position of the family's node order receives.
// Two tables exist: the one of the element and nodal mass set-up, and the
// one of the per-element nodal masses that mass assembly, part reports,
// activation and splitting ask for. They differ for the quadratic
// hexahedron and the cubic tetrahedron, and each keeps its own values.
#pragma once

#include <array>
#include <cstdint>

#include "database/element_families.h"

using FamilyWeights = std::array<double, max_element_nodes>;

// Weight of node position i (1-based) of family f (1..9) in the mass set-up.
const FamilyWeights& setup_lumping_weights(int32_t family);
// The same for the per-element nodal masses.
const FamilyWeights& element_lumping_weights(int32_t family);
