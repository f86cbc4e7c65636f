// The device unit of material type 2 (*MAT_JC): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with its damage model. With an equation of
// state the unit forms its own pressure (it drives yield and damage) and
// the framework replaces the mean stress after it, as the host does.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_johnson_cook_point.h"

// The unit's constant block.
struct JohnsonCookUnitBlock {
  jc::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked.
void launch_mat_jc(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                   const double* strain_inc, double* stress, double* history,
                   const JohnsonCookUnitBlock& block, uint64_t nip, uint64_t n,
                   cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, plastic-strain output.
cudaError_t run_material_jc(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                            cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 2.
const MaterialUnitRow& johnson_cook_unit_row();
void install_johnson_cook_unit();
