// The material report's rules and lines of the pressure-dependent, brittle
// and reactive models and the fluid (types 7, 8, 20, 21, 27, 31, 34, 42, 46,
// 47, 49, 51): reference elastic constants, defaults written back into the
// parameter block, curve IDs turned into curve record indices, the attached
// brittle damage settings and the checks of the parameters each update
// divides by.
#pragma once

#include <cstdint>

#include "database/message_codes.h"

// Set when the model holds a reactive explosive (type 46).
inline int32_t reactive_material_present = 0;

// True for the types these rules serve.
bool is_brittle_material_type(int32_t type);

// The rules and report lines of one material (after its "Type" and
// "Density" lines). e, nu, g, k: the reference elastic constants, which the
// rules may replace; r0 the default reference strain rate; entry the
// material's command entry.
void brittle_material_rules(int32_t type, int32_t entry, int32_t id, double* prm, double& e,
                            double& nu, double& g, double& k, double r0);

// The deck line and field of parameter slot k (k >= 1) of a material card.
void material_slot_position(int32_t k, int32_t& line, int32_t& field);
