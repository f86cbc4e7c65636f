// Around the material update of a device slice: the mean dilatation of the
// linear hexahedron and prism (the total strain takes the increment, and
// every point of an element the volumetric strain ln(V / V0) of the
// element, the increment corrected by the same amount), and the rotation of
// the unrotated stress into the current frame, with the linear hexahedron's
// mean stress replaced by its element's volume-weighted mean.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// Families 2 and 7; any other launches nothing. An element whose volume
// ratio is not above 0 (NaN included) fails with code 5 and its points take
// the plain sum of strain and increment.
void launch_avg_dilatation(int32_t* elem_fail, const int32_t* elem_rigid, const double* ip_volume0,
                           const double* ip_volume, double* strain, double* strain_inc, uint64_t ip_count,
                           int32_t family, cudaStream_t stream);

// sigma = R S R^T (sigma33 from the trace of S), less the point's bulk
// viscosity q on the normal components when bulk_q is not null; family 2
// then averages the mean stress over each element's points,
// volume-weighted.
void launch_transform_stress(const int32_t* elem_fail, const int32_t* elem_rigid, const double* stress,
                             const double* rotation, double* stress_work, const double* ip_volume,
                             uint32_t ips_per_element, uint64_t ip_count, int32_t family, cudaStream_t stream,
                             const double* bulk_q = nullptr);
