// Helpers of the part and set phases of the model set-up.
#pragma once

#include <string_view>

// Stops the run (exit code 1) with " Error: <what> is not available in
// this build".
[[noreturn]] void stop_unavailable(std::string_view what);

// True when every node and element that the counts announce has its tables
// (node maps, per-family part and node lists, the element map); true as
// well for a model without nodes and elements.
bool mesh_tables_built();

// The node sets, face sets, element sets, part-set masses and output lists
// resolve their members through the node and element tables of the mesh
// build. While a deck's nodes and elements have no such tables, a command
// that needs them stops the run through stop_unavailable rather than
// reporting every member as unknown.
void stop_without_mesh_storage(std::string_view command);

// Phase 35, after the geometry set-up: the part sets defined by a geometry.
void setup_geometry_part_sets();
