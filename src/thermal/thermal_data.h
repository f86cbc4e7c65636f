// What the heat routines share: the thermal parameters of a material, the
// temperature of an integration point, the integration points next to each
// element face with their distance from it, and the part thermal energy.
//
// Temperatures live in the point history at his_pos_temperature of the
// material type (0: the type keeps none and takes part in no heat transfer).
#pragma once

#include <cstdint>

#include "database/point_accessors.h"  // material parameters, point temperatures and volumes
#include "model/parts/part_tables.h"  // part_slot_internal_energy, part_slot_thermal_energy
#include "numerics/expression/point_variables.h"

// Material parameter slots (1-based) that the thermal routines read.
inline constexpr int32_t parm_expansion = 71;
inline constexpr int32_t parm_heat_capacity = 72;
inline constexpr int32_t parm_conductivity = 73;
inline constexpr int32_t parm_reference_temperature = 75;
inline constexpr int32_t parm_heat_capacity_curve = 78;
inline constexpr int32_t parm_conductivity_curve = 79;

// A curve index stored as a real, rounded half away from zero (0: none).
int32_t material_curve(int32_t material, int32_t slot);
// The heat capacity per unit mass; 0 when the material has none, which the
// material report stores either as 0 or as 1e20.
double material_heat_capacity(int32_t material);
// Slot k of the part's real record (part_slot_* names).
double& part_field(int32_t part, int32_t field);

// Position (1-based) of the global face among the element's local faces; 0
// when absent.
int32_t local_face_of(int32_t element, int32_t family, int32_t face);

// The integration points of the family's element that lie next to local
// face `face` (at most 16), and their count. Other family codes and face
// numbers write nothing and leave count as it was.
void face_integration_points(int32_t family, int32_t face, int32_t points[16], int32_t& count);

// Normalised distance of the point from the local face: 0 on the face, 1 on
// the opposite side of the element.
double face_distance_weight(int32_t family, int32_t point, int32_t face);

// Rebuilds field 42 of every part record from the temperatures: the heat
// stored above the reference temperature of each element's material.
void compute_part_thermal_energy();

// Copies the point's field values into the expression language's field row.
void copy_point_fields(int32_t element, int32_t family, int32_t point);
