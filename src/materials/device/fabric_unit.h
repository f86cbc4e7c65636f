// The device unit of material type 44 (*MAT_FABRIC): one kernel instance a
// count of fibre families (0 to 4), calling the host model's point update
// with the point's stretch tensor and volume. The instance is the last
// family with a volume fraction other than 0, so a family behind an empty
// one is updated too; with none the matrix alone. Points of failed
// elements are skipped (the framework zeroes their stresses, as the host
// does); a point whose families are all broken and stretched beyond the
// erosion strain marks its failure word for the step, and the element
// fails when a quarter of its points (at least one) do, the host's rule.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_fabric_point.h"

// The unit's constant block.
struct FabricUnitBlock {
  fabric::PointConstants point;
  double time_step = 0.0;
  double sim_time = 0.0;
};

// Uploads the block and launches the instance of block.point.highest over
// the n points of a group (nip a element); the launch is checked.
void launch_mat_fabric(int32_t* ip_fail, const int32_t* elem_fail, const double* strain, const double* strain_inc,
                       const double* stretch, const double* volume, double* stress, double* history,
                       const FabricUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage output, failure check, plastic
// strain output.
cudaError_t run_material_fabric(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 44.
const MaterialUnitRow& fabric_unit_row();
void install_fabric_unit();
