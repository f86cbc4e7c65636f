// The device unit of material type 1 (*MAT_ELASTIC): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with its damage model.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_elastic_point.h"

// The unit's constant block.
struct ElasticUnitBlock {
  elastic::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked. Outputs a point: bulk and shear
// stiffness, the strain-rate filter factor.
void launch_mat_elastic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                        const double* strain_inc, double* stress, double* history, double* bulk,
                        double* shear, double* decay, const ElasticUnitBlock& block, uint64_t nip,
                        uint64_t n, cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, element stiffness bounds.
cudaError_t run_material_elastic(const MaterialGroupArrays& arrays,
                                 const MaterialGroupValues& values, cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 1.
const MaterialUnitRow& elastic_unit_row();
void install_elastic_unit();
