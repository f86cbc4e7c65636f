// Integration-point fields from analytic functions of the position, before
// the first step.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// *INITIAL_TEMPERATURE: entries of (entity type 6 part, 7 part set or 100
// all parts, entity ID, function ID); every point of the selected elements
// whose material keeps a temperature gets the function's value at its
// position, later entries overwriting earlier ones.
void init_temperature();

// *INITIAL_STRESS_FUNCTION: entries of (entity type 6 or 7, entity ID, six
// function IDs of the stress components, combination mode 1 add, 2 keep the
// larger magnitude, else replace). Elastic points (type 1) get the matching
// elastic strain and initial volume, metal points (type 3) the volumetric
// strain -p/K in history value 6.
void init_stress_function();
