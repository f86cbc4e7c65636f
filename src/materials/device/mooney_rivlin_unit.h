// The device unit of material type 28 (*MAT_MOONEY_RIVLIN): one kernel
// over the points of a group, calling the host model's point update with
// the point's deformation gradient.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_mooney_rivlin_point.h"

// The unit's constant block.
struct MooneyRivlinUnitBlock {
  mooney::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); every launch is checked. defgrad holds the nine
// components of F in planes `stride` apart (the slice's point count),
// column after column. Output a point: the smallest relaxation factor of
// its Maxwell elements.
void launch_mat_mooney_rivlin(const int32_t* elem_fail, const double* strain,
                              const double* strain_inc, const double* defgrad, uint64_t stride,
                              double* stress, double* history, double* relax,
                              const MooneyRivlinUnitBlock& block, uint64_t nip, uint64_t n,
                              cudaStream_t stream);

// The unit's driver: unit kernel, element bound of the relaxation factor
// (the smallest of its points').
cudaError_t run_material_mooney_rivlin(const MaterialGroupArrays& arrays,
                                       const MaterialGroupValues& values, cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 28.
const MaterialUnitRow& mooney_rivlin_unit_row();
void install_mooney_rivlin_unit();
