// The device unit of material type 20 (*MAT_JH_CERAMIC): one kernel over
// the points of a group, calling the host model's point update with the
// point volumes and the step. A point that fails (erode 1 at full damage)
// fails its element, as the host's first failing point does; the pressure
// law's tangent bounds the element's bulk stiffness, as on the host.
#pragma once

#include <cstdint>

#include "gpu/material_units.h"
#include "materials/mat_jh_ceramic_point.h"

// The unit's constant block.
struct JhCeramicUnitBlock {
  jh_ceramic::PointConstants point;
  double time_step = 0.0;
};

// Uploads the block and launches the unit over the n points of a group
// (nip a element); the launch is checked. Output a point: its failure flag
// (set, never cleared) and the tangent modulus.
void launch_mat_jh_ceramic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain_inc, double* stress,
                           double* history, const double* volume, const double* volume0, double* tangent,
                           const JhCeramicUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream);

// The unit's driver: unit kernel, damage and plastic-strain output, the
// failure of the elements with a failed point (erode 1), the element bound
// of the tangent.
cudaError_t run_material_jh_ceramic(const MaterialGroupArrays& arrays, const MaterialGroupValues& values,
                                    cudaStream_t stream);

// The unit's row of the dispatch table, and its installation as type 20.
const MaterialUnitRow& jh_ceramic_unit_row();
void install_jh_ceramic_unit();

// Fails every live element of a group (nip points a element) with a failed
// point, as the host does at the first point of an element to fail; one
// thread an element, so the result does not depend on the order of the
// points. The launch is checked.
void launch_fail_elements_with_failed_point(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip,
                                            uint64_t n, cudaStream_t stream);
