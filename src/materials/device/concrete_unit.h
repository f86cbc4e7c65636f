// The device units of material types 34 (*MAT_CONCRETE) and 51
// (*MAT_CONCRETE_2018): one kernel over the points of a group, calling the
// point update the two host models share; the point constants say which.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_concrete_cap_point.h"

// The unit's constant block.
struct ConcreteUnitBlock {
  concrete::PointConstants point;
  double time_step = 0.0;
  double sim_time = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); every launch is checked. Outputs a point: the bulk
// modulus of its compaction state, the filter factor of its viscous
// stress (0 at time 0, when the filter does not run).
void launch_mat_concrete(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                         double* stress, double* history, double* bulk, double* filter,
                         const ConcreteUnitBlock& block, uint64_t nip, uint64_t n,
                         cudaStream_t stream);

// The unit's driver: unit kernel, plastic-strain and damage outputs,
// failure check, element stiffness bounds (bulk modulus, filter factor).
cudaError_t run_material_concrete(const MaterialGroupArrays& arrays,
                                  const MaterialGroupValues& values, cudaStream_t stream);
cudaError_t run_material_concrete_2018(const MaterialGroupArrays& arrays,
                                       const MaterialGroupValues& values, cudaStream_t stream);

// The units' rows of the dispatch table, and their installation as types
// 34 and 51.
const MaterialUnitRow& concrete_unit_row();
void install_concrete_unit();
const MaterialUnitRow& concrete_2018_unit_row();
void install_concrete_2018_unit();
