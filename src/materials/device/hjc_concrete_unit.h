// The device unit of material type 21 (*MAT_HJC_CONCRETE): one kernel over
// the points of a group, calling the host model's point update with the
// curves of the device's curve tables and the step. A point that fails
// (erode 1 at full damage) fails its element, as the host's first failing
// point does; the pressure law's bulk modulus bounds the element's bulk
// stiffness, as on the host. A material whose pressure curve is a function
// or a field keeps its stresses on the host. Points of failed elements are
// skipped (the framework zeroes their stresses, as the host does).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_hjc_concrete_point.h"

// The unit's constant block.
struct HjcConcreteUnitBlock {
  hjc::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked. Output a point: its failure flag
// (set, never cleared) and the bulk modulus of its pressure law.
void launch_mat_hjc_concrete(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                             const double* curve_points, const double* strain, const double* strain_inc,
                             double* stress, double* history, double* bulk, const HjcConcreteUnitBlock& block,
                             uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage and plastic-strain output, the
// failure of the elements with a failed point (erode 1), the element bound
// of the bulk modulus.
cudaError_t run_material_hjc_concrete(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                      cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 21.
const MaterialUnitRow& hjc_concrete_unit_row();
void install_hjc_concrete_unit();
