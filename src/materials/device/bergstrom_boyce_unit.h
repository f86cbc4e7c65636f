// The device unit of material type 40 (*MAT_BERGSTROM_BOYCE): one kernel
// over the points of a group, calling the host model's point update with
// the point's deformation gradient. Points of failed elements are skipped
// (the framework zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_eight_chain_point.h"

// The unit's constant block.
struct BergstromBoyceUnitBlock {
  bergstrom_boyce::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); defgrad holds 9 planes of `stride` values. Output a
// point: the rate filter factor and the failed flag (erode 1). The launch
// is checked.
void launch_mat_bergstrom_boyce(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                const double* strain_inc, const double* defgrad, uint64_t stride, double* stress,
                                double* history, const double* volume, double* relax,
                                const BergstromBoyceUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, the host's quarter-of-points
// failure, the element's rate filter factor.
cudaError_t run_material_bergstrom_boyce(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                         cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 40.
const MaterialUnitRow& bergstrom_boyce_unit_row();
void install_bergstrom_boyce_unit();
