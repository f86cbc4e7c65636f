// The device unit of material type 29 (*MAT_JC_FIELD): one kernel over the
// points of a group, calling the host model's point update. The point's
// parameters are its history (evaluated at set-up), so the unit's constant
// block holds only the erosion flag and the step. Points of failed
// elements are skipped (the framework zeroes their stresses, as the host
// does); a point failing with erosion flag 1 marks its failure word.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_jc_field_point.h"

// The unit's constant block.
struct JcFieldUnitBlock {
  int32_t erosion_flag = 0;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked.
void launch_mat_jc_field(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                         const double* strain_inc, double* stress, double* history,
                         const JcFieldUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, failure check, plastic
// strain output.
cudaError_t run_material_jc_field(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                  cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 29.
const MaterialUnitRow& jc_field_unit_row();
void install_jc_field_unit();
