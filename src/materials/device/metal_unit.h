// The device unit of material type 3 (*MAT_METAL): one kernel instance a
// damage type (0 to 12, none for 4, which stays on the host), each calling
// the host model's point update with its damage model along the point's
// material axes (history words 15 to 23) and the hardening curve of the
// device's curve tables (its inverse for the mixed hardening). A material
// whose hardening or heat expansion curve is a function or a field keeps
// its stresses on the host. With an equation of state the unit forms its
// own pressure (it drives yield and damage) and the framework replaces the
// mean stress after it, as the host does.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_metal_point.h"

// The unit's constant block. regularization: the strain-contrast scale of
// a cubic hexahedron's damage (0 none) and its cap.
struct MetalUnitBlock {
  metal::PointConstants point;
  double time_step = 0.0;
  double regularization = 0.0, regularization_cap = 0.0;
  int32_t family = 0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); a damage type without an instance
// launches nothing. The launch is checked.
void launch_mat_metal(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                      const double* curve_points, const double* strain, const double* strain_inc,
                      double* stress, double* history, const MetalUnitBlock& block, uint64_t nip,
                      uint64_t n, cudaStream_t stream);

// The unit's driver: thermal bracket, unit kernel, damage output, failure
// check, plastic-strain output.
cudaError_t run_material_metal(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                               cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 3.
const MaterialUnitRow& metal_unit_row();
void install_metal_unit();
