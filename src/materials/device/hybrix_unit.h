// The device unit of material type 43 (*MAT_HYBRIX): one kernel over the
// points of a group, calling the host model's point update in the point's
// material axes. Points of failed elements are skipped (the framework
// zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_hybrix_point.h"

// The unit's constant block.
struct HybrixUnitBlock {
  hybrix::PointConstants point;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked.
void launch_mat_hybrix(const int32_t* elem_fail, double* stress, const double* strain, const double* volume,
                       double* history, const HybrixUnitBlock& block, uint64_t nip, uint64_t n,
                       cudaStream_t stream);

// The unit's driver: unit kernel and damage output.
cudaError_t run_material_hybrix(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 43.
const MaterialUnitRow& hybrix_unit_row();
void install_hybrix_unit();
