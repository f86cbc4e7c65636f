// A material for the single-point driver read from a deck: the deck's
// material cards (with their curves, equation of state and properties) go
// through the solver's own deck reader and model set-up up to the material
// report, which checks the cards and completes the parameter block exactly
// as in a run. A user verifies their own card this way.
#pragma once

#include <cstdint>
#include <string>

#include "material_point_driver.h"

namespace material_driver {

// The completed block of the material with user ID `id` of the deck at
// `path`, its tabulated curves (under their user IDs), the equation of
// state of the first part that uses it and the material directions of the
// first *INITIAL_MATERIAL_DIRECTION_VECTOR given to one of its parts by
// part ID (constant vectors a and b; any other form of that command for
// the material's part stops the program). Errors in the deck stop the program
// as they stop a run (the message names the file and line); a material ID
// the deck lacks, or a curve of the deck that is not a table, stops it with
// a message on the console. The solver's model database is left empty.
Material read_material_deck(const std::string& path, int32_t id);

}  // namespace material_driver
