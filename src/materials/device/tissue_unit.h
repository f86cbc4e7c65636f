// The device unit of material type 30 (*MAT_TISSUE_DISPERSED): one kernel
// over the points of a group, calling the host model's point update with
// the point's deformation gradient (the device's nine planes) and stretch;
// then each element's shear and bulk stiffness words from its points'
// estimates, stored only where non-zero, as the host stores them. Points
// of failed elements are skipped (the framework zeroes their stresses, as
// the host does). Two families without a separation angle never reach the
// unit: the set-up refuses them.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_tissue_point.h"

// The unit's constant block.
struct TissueUnitBlock {
  tissue::PointConstants point;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); defgrad holds 9 planes of `stride` values, stretch six
// values a point. Output a point: its shear and bulk stiffness estimates.
// Both launches are checked.
void launch_mat_tissue_dispersed(const int32_t* elem_fail, const double* defgrad, uint64_t stride,
                                 const double* stretch, double* stress, const double* history, double* shear,
                                 double* bulk, const TissueUnitBlock& block, uint64_t nip, uint64_t n,
                                 cudaStream_t stream);

// Words 1 and 2 of each live element's stiffness record = the largest of its
// points' shear and bulk estimates, each stored only when not zero.
void launch_tissue_stiffness(const int32_t* elem_fail, const double* shear, const double* bulk,
                             double* elem_stiffness, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: the unit kernel and the element stiffness words.
cudaError_t run_material_tissue_dispersed(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                          cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 30.
const MaterialUnitRow& tissue_unit_row();
void install_tissue_unit();
