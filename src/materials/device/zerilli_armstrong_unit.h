// The device unit of material type 41 (*MAT_ZA): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with its damage model. With an equation of
// state the unit forms its own pressure (it drives yield and damage) and
// the framework replaces the mean stress after it, as the host does. The
// search for the consistent plastic strain rate runs in single precision
// (within 1e-3 of the host's).
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_zerilli_armstrong_point.h"

// The unit's constant block.
struct ZerilliArmstrongUnitBlock {
  za::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked.
void launch_mat_za(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                   const double* strain_inc, double* stress, double* history,
                   const ZerilliArmstrongUnitBlock& block, uint64_t nip, uint64_t n,
                   cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, plastic-strain output.
cudaError_t run_material_za(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                            cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 41.
const MaterialUnitRow& zerilli_armstrong_unit_row();
void install_zerilli_armstrong_unit();
