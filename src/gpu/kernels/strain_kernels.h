// Strain kernels of the element families on a device slice: the polar
// decomposition F = R U of every point, the strain increment of the step
// from the change of the stretch, and the quadratic tetrahedron's averaging
// of the volumetric increments.
//
// Layouts (n points): F component-major, nine values in column order; R
// nine values a point in column order; U, U^-1 and the increment six values
// a point (11, 22, 33, 12, 23, 13; engineering shears in the increment).
// Rigid elements and elements whose flag is above 0 are skipped (nothing
// written); every point of an element reads the flag before any point of
// the launch sets it.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

void launch_polar(const int32_t* elem_fail, const int32_t* elem_rigid, const double* defgrad, double* rotation,
                  double* stretch, double* stretch_inv, uint32_t ips_per_element, uint64_t ip_count,
                  cudaStream_t stream);

// The increment = sym((U - U_old)(U^-1 + U^-1_old) / 2) with doubled shears;
// a component above 100 in magnitude (not NaN) fails the element with code
// 8, the value written all the same. One thread a component while the grid
// fits the device (n < 80 times its grid limit), else one a point.
void launch_compute_deps(int32_t* elem_fail, const int32_t* elem_rigid, const double* stretch,
                         const double* stretch_old, const double* stretch_inv, const double* stretch_inv_old,
                         double* strain_inc, uint32_t ips_per_element, uint64_t ip_count, cudaStream_t stream);

// tetq (family 3): the volumetric increments of the points that keep at
// least half their initial volume become the element's volume-weighted mean
// over those points (weights over all its points' volume), as the host does.
void launch_tetq_volumetric_average(const int32_t* elem_fail, const int32_t* elem_rigid, const double* ip_volume,
                                    const double* ip_volume0, double* strain_inc, uint64_t ip_count,
                                    cudaStream_t stream);
