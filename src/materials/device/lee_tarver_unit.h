// The device unit of material type 46 (*MAT_LEE_TARVER): one kernel over
// the points of a group, calling the host model's point update. A point
// whose pressure equilibrium does not converge keeps the state it started
// the step with, leaves its residual in its history and flags its element
// (lee_tarver::stop_flag); the host then stops the run as its own update
// does.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_lee_tarver_point.h"

// The unit's constant block.
struct LeeTarverUnitBlock {
  lee_tarver::PointConstants point;
  double time_step = 0.0;
  double sim_time = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); every launch is checked. Outputs a point: its bulk
// stiffness (0 where the phases give none above 0, as the host's element
// bound), its flag in ip_fail when its equilibrium failed.
void launch_mat_lee_tarver(int32_t* ip_fail, int32_t* elem_fail, double* stress,
                           const double* strain_inc, double* history, double* bulk,
                           const LeeTarverUnitBlock& block, uint64_t nip, uint64_t n,
                           cudaStream_t stream);

// The unit's driver: unit kernel, stop flags of the elements, bulk
// stiffness bound.
cudaError_t run_material_lee_tarver(const MaterialGroupArrays& arrays,
                                    const MaterialGroupValues& values, cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 46.
const MaterialUnitRow& lee_tarver_unit_row();
void install_lee_tarver_unit();
