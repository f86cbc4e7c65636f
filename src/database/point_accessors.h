// Values of one element's integration points and of one material that the
// heat routines and the initial state read and write: the material's
// parameter block, the temperature in a point's history, the point and
// element volumes and the count of an element's local faces.
//
// Temperatures live in the point history at his_pos_temperature of the
// material type (0: the type keeps none and takes part in no heat transfer).
#pragma once

#include <cstdint>

#include "database/model_counts.h"  // mat_parm_width
#include "state/material_slots.h"

// Slot k (1-based) of the material's parameter block.
double material_parameter(int32_t material, int32_t slot);

// Position of the temperature in the history of the element's points; 0
// when its material keeps none.
int32_t element_temperature_position(int32_t element, int32_t family);
double ip_temperature(int32_t element, int32_t family, int32_t point, int32_t position);
void set_ip_temperature(int32_t element, int32_t family, int32_t point, int32_t position, double value);
double ip_volume(int32_t element, int32_t family, int32_t point);
double element_volume(int32_t element, int32_t family);

// Local faces of an element of the family: 4 tetrahedra, 6 hexahedra, 5
// prisms, 0 for other codes.
int32_t element_local_face_count(int32_t family);
