// The device unit of material type 9 (*MAT_ORTHOTROPIC): one kernel over the
// points of a group, calling the host model's point update in the point's
// material axes, in double precision. Points of failed elements are skipped
// (the framework zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_orthotropic_point.h"

// The unit's constant block.
struct OrthotropicUnitBlock {
  orthotropic::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element). Output a point: the rate filter factor and the failed
// flag (fibre tension under failure type 1). The launch is checked.
void launch_mat_orthotropic(int32_t* ip_fail, const int32_t* elem_fail, double* stress, const double* strain,
                            const double* strain_inc, double* history, double* relax,
                            const OrthotropicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel; under failure type 1 an element fails at
// its first failed point, as the host; the element's fourth stiffness word
// gets the rate filter factor.
cudaError_t run_material_orthotropic(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                     cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 9.
const MaterialUnitRow& orthotropic_unit_row();
void install_orthotropic_unit();
