// The device unit of material type 26 (*MAT_MULTILAYER_ORTHOTROPIC): one
// kernel over the points of a group, calling the host model's point update
// in the point's material axes (stress back in global axes, the viscous
// stress added). Points of failed elements are skipped (the framework zeroes
// their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_multilayer_point.h"

// The unit's constant block.
struct MultilayerUnitBlock {
  multilayer::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element). Output a point: the failed flag (a fully damaged point
// under erode 1). The launch is checked.
void launch_mat_ml_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress, const double* strain,
                               const double* strain_inc, double* history, const MultilayerUnitBlock& block,
                               uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output and, with erode above 0,
// the host's quarter-of-points failure.
cudaError_t run_material_ml_orthotropic(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                        cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 26.
const MaterialUnitRow& multilayer_unit_row();
void install_multilayer_unit();
