// The device unit of material type 50 (*MAT_HSS): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with the temperature and viscous curves of
// the device's curve tables and the damage model along the global axes
// (the point keeps none). A material with a curve that is a function or a
// field keeps its stresses on the host.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_hss_point.h"

// The unit's constant block.
struct HssUnitBlock {
  hss::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. Outputs a point: its filter factor and viscous
// stiffness term (0 for a point left as it was). The launch is checked.
void launch_mat_hss(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                    const double* curve_points, const double* strain, const double* strain_inc,
                    double* stress, double* history, double* filter, double* viscous,
                    const HssUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, plastic-strain output, element stiffness bounds (viscous term,
// filter factor).
cudaError_t run_material_hss(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                             cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 50.
const MaterialUnitRow& hss_unit_row();
void install_hss_unit();
