// The device unit of material type 42 (*MAT_HOEK_BROWN): one kernel over
// the points of a group, calling the host model's point update. Its block
// size follows the device's grid limit: the smallest of 64, 128, 256, 512
// and 1,024 threads whose grid of the group's points stays below it.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_hoek_brown_point.h"

// The unit's constant block.
struct HoekBrownUnitBlock {
  hoek_brown::PointConstants point;
};

// The threads a block of a launch over n points with the grid limit
// `limit`.
uint32_t hoek_brown_block_threads(uint64_t n, uint64_t limit);

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked.
void launch_mat_hoek_brown(const int32_t* elem_fail, const double* strain, const double* strain_inc,
                           double* stress, double* history, const HoekBrownUnitBlock& block,
                           uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: the unit kernel (the rock neither fails nor shows a
// plastic strain or damage).
cudaError_t run_material_hoek_brown(const MaterialGroupArrays& arrays,
                                    const MaterialGroupValues& values, cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 42.
const MaterialUnitRow& hoek_brown_unit_row();
void install_hoek_brown_unit();
