// The device unit of material type 47 (*MAT_GLASS): one kernel over the
// points of a group, calling the host model's point update with the step;
// then each live element's fourth stiffness word, the decay factor of the
// viscous stress, as the host stores it. Points of failed elements are
// skipped (the framework zeroes their stresses, as the host does). The
// glass breaks by node splitting, which reads and writes its points'
// damage, stresses and history on the host every step: in a whole run a
// glass keeps its stresses on the host (device_unit_takes_material_in_family),
// and the unit serves the material driver's device side.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_glass_point.h"

// The unit's constant block.
struct GlassUnitBlock {
  glass::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element), then the elements' fourth stiffness words; both
// launches are checked. Output a point: the decay factor (0 without a
// viscosity, as the host leaves it).
void launch_mat_glass(const int32_t* elem_fail, const double* strain, const double* strain_inc, double* stress,
                      double* history, double* decay, double* elem_stiffness, const GlassUnitBlock& block,
                      uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: the unit kernel, the damage output, the stiffness word.
cudaError_t run_material_glass(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                               cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 47.
const MaterialUnitRow& glass_unit_row();
void install_glass_unit();
