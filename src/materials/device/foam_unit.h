// The device unit of material type 22 (*MAT_FOAM): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with the crush curve of the device's curve
// tables, the element's size for the damping stress and the damage model
// along the global axes (the foam keeps none).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_crushable_foam_point.h"

// The unit's constant block.
struct FoamUnitBlock {
  foam::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked.
void launch_mat_foam(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                     const double* curve_points, const double* elem_size, const double* strain,
                     const double* strain_inc, double* stress, double* history,
                     const FoamUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, failure check, crush
// strain output.
cudaError_t run_material_foam(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                              cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 22.
const MaterialUnitRow& foam_unit_row();
void install_foam_unit();
