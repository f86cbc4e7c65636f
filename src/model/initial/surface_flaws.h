// *INITIAL_FLAW_SURFACE_RANDOM: random surface flaws in glass. Every
// integration point next to a selected exterior face gets the largest of
// the flaws drawn for its faces (size in history value 8, the flaw normal
// in 9 to 11, the shape factor in 12), each drawn from the extreme-value law
// of the largest flaw on the point's share of the face.
#pragma once

#include <cstdint>

#include "database/command_codes.h"

// Sets up every entry and writes "[ RANDOM SURFACE FLAWS ]"; nothing
// without entries.
void init_flaw_surface_random();

// One draw for a share of a face with unit normal n, for a flaw density
// rho, reference area A (rho A > 1) and largest size a_max: when the drawn
// size exceeds best, best and the tilted flaw normal are replaced. A share
// not below A gives a_max.
void sample_surface_flaw(double rho, double area, double share, double a_max, const double n[3], double& best,
                         double normal[3]);
