// The device unit of material type 32 (*MAT_VISCO_PLASTIC): one kernel
// instance a damage type (0 to 12, none for 4, which stays on the host),
// each calling the host model's point update with its damage model and the
// viscosity curve of the device's curve tables. A material whose viscosity
// is a function or a field keeps its stresses on the host.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_visco_plastic_point.h"

// The unit's constant block.
struct ViscoPlasticUnitBlock {
  visco::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked. Outputs a point: the shear
// stiffness, the viscous stiffness and the strain-rate filter factor (both
// 0 without a viscous stress).
void launch_mat_visco_plastic(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                              const double* curve_points, double* stress, const double* strain,
                              const double* strain_inc, double* history, double* shear,
                              double* viscous, double* decay, const ViscoPlasticUnitBlock& block,
                              uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, plastic-strain output, element stiffness records (shear into slot
// 0, viscous stiffness into 2, filter factor into 3).
cudaError_t run_material_visco_plastic(const MaterialGroupArrays& arrays,
                                       const MaterialGroupValues& values, cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 32.
const MaterialUnitRow& visco_plastic_unit_row();
void install_visco_plastic_unit();
