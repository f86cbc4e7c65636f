// The device unit of material type 27 (*MAT_GRANULAR_CAP): one kernel over
// the points of a group, calling the host model's point update (its own
// elastic trial included) with the curves of the device's curve tables. A
// material with a curve that is a function or a field keeps its stresses
// on the host. Points of failed elements are skipped (the framework zeroes
// their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_granular_point.h"

// The unit's constant block.
struct GranularCapUnitBlock {
  granular_cap::PointConstants point;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked.
void launch_mat_granular_cap(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                             const double* strain, const double* strain_inc, double* stress, double* history,
                             const GranularCapUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, plastic-strain output.
cudaError_t run_material_granular_cap(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                      cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 27.
const MaterialUnitRow& granular_cap_unit_row();
void install_granular_cap_unit();
