// Material set-up at model set-up: the initial stiffness values of every live
// element and the set-up routine of its material type at every integration
// point (derived parameters, initial history, initial stresses).
#pragma once

#include <cstdint>

// Runs after the material report has completed the parameter blocks and the
// history blocks exist; families in code order, groups and elements in
// order. Clears the history-name flags of user slots no material uses.
void init_materials();

// The set-up of one family (code 1..9); nothing for a family without groups.
void material_init_dispatch(int32_t family);
