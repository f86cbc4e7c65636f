// The device unit of material type 31 (*MAT_CERAMIC): one kernel instance
// a damage type (0 to 12, none for 4, which stays on the host), each
// calling the host model's point update with its damage model along the
// global axes for the spall. The pressure law's tangent bounds the
// element's bulk stiffness, as on the host.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_ceramic_point.h"

// The unit's constant block.
struct CeramicUnitBlock {
  ceramic::PointConstants point;
  int32_t damage_type = 0, erosion_flag = 0;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked. Output a point: the tangent.
void launch_mat_ceramic(const int32_t* elem_fail, const double* strain, const double* strain_inc, double* stress,
                        double* history, const double* volume, const double* volume0, double* tangent,
                        const CeramicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, the element bound of the
// tangent (the host's model fails no element).
cudaError_t run_material_ceramic(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                 cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 31.
const MaterialUnitRow& ceramic_unit_row();
void install_ceramic_unit();
