// The device unit of material type 48 (*MAT_TRIP): one kernel calling the
// host model's point update, its properties over temperature read from the
// device's curve tables. A material whose curves the device cannot follow
// (a function or a field) keeps its stresses on the host. The model has no
// damage and no failure.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_trip_point.h"

// The unit's constant block.
struct TripUnitBlock {
  trip::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the kernel over the n points of a group
// (nip a element). The launch is checked. Outputs a point: shear and bulk
// modulus.
void launch_mat_trip(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                     double* stress, const double* strain, const double* strain_inc,
                     double* history, double* shear, double* bulk, const TripUnitBlock& block,
                     uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, element stiffness bounds.
cudaError_t run_material_trip(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                              cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 48.
const MaterialUnitRow& trip_unit_row();
void install_trip_unit();
