// The device unit of material type 33 (*MAT_FORMING_R): one kernel instance
// a damage type over the points of a group, calling the host model's point
// update with the curves of the device's curve tables and the instance's
// damage step. Each point's residual of a return that ended its passes
// unconverged (0 otherwise) goes to the group's notice array, from which
// the host prints its line for the point after the stress job. A point at
// full damage under erosion flag 1 fails its element, as the host's first
// such point does. Points of failed elements are skipped (the framework
// zeroes their stresses, as the host does). A material with a curve that a
// function or a field gives keeps its stresses on the host.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/damage_point.h"
#include "materials/mat_forming_r_point.h"

// The unit's constant block.
struct FormingRUnitBlock {
  forming_r::PointConstants point;
  damage_point::Constants damage;
  double time_step = 0.0;
};

// Uploads the block and launches the instance of its damage type over the
// n points of a group (nip a element); the launch is checked. Output a
// point: its failure flag (set, never cleared) and, when `residual` is not
// null, its residual.
void launch_mat_forming_r(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                          const double* curve_points, const double* strain, const double* strain_inc, double* stress,
                          double* history, double* residual, const FormingRUnitBlock& block, uint64_t nip,
                          uint64_t n, cudaStream_t stream);

// The unit's driver: the unit kernel in the framework's steps (thermal
// bracket, damage and plastic-strain output), the failure of the elements
// with a failed point (erosion flag 1), the residuals to the host's notice
// array when the job gives one.
cudaError_t run_material_forming_r(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                   cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 33.
const MaterialUnitRow& forming_r_unit_row();
void install_forming_r_unit();
