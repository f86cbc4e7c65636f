// The device unit of material type 35 (*MAT_CABLE): one kernel over the
// points of a group, calling the host model's point update with the
// point's stretch tensor. Points of failed elements are skipped (the stress
// job zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_cable_point.h"

// The unit's constant block.
struct CableUnitBlock {
  cable::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); stretch holds the stretch tensor, six values a point.
// Output a point: its shear and bulk stiffness with the fibres (0 or
// more). The launch is checked.
void launch_mat_cable(const int32_t* elem_fail, const double* strain, const double* stretch, double* stress,
                      double* ip_bulk, double* ip_shear, const CableUnitBlock& block, uint64_t nip, uint64_t n,
                      cudaStream_t stream);

// The unit's driver: unit kernel, then the element's largest shear and bulk
// stiffness of its points (stiffness words 1 and 2, as the host).
cudaError_t run_material_cable(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                               cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 35.
const MaterialUnitRow& cable_unit_row();
void install_cable_unit();
