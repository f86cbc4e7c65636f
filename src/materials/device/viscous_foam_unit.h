// The device unit of material type 45 (*MAT_VISCOUS_FOAM): one kernel over
// the points of a group, calling the host model's point update with the
// point's stretch tensor and the crush and viscous curves of the device's
// curve tables. Points of failed elements are skipped (the stress job
// zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_porous_foam_point.h"

// The unit's constant block.
struct ViscousFoamUnitBlock {
  viscous_foam::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); stretch holds the stretch tensor, six values a point.
// Output a point: the relaxation factor of the viscous stress (0 without a
// viscous curve or at a step of 1e-20 or less). The launch is checked.
void launch_mat_viscous_foam(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                             const double* strain_inc, const double* stretch, double* stress, double* history,
                             const double* volume, double* relax, const ViscousFoamUnitBlock& block, uint64_t nip,
                             uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, the element's relaxation
// factor (stiffness word 4, as the host).
cudaError_t run_material_viscous_foam(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                      cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 45.
const MaterialUnitRow& viscous_foam_unit_row();
void install_viscous_foam_unit();
