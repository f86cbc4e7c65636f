// The default artificial bulk viscosity of a device slice's points, formed
// in the force job by the host's point law (maths/default_bulk_viscosity.h)
// from the step's strain increments and point volumes and each element's
// terms, which the host gives: density, wave speed of its critical step,
// longest viscosity length. An element with no positive density carries
// none (a failed one, a group without it): its points take 0 and book no
// work.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// terms: three a element; bulk_q: one a point, the last step's pressures in,
// this step's out; element_work: one a element, the sum of its points'
// trapezoidal works in point order (the same bits as the host's). One
// thread an element.
void launch_default_bulk_viscosity(const double* terms, const double* strain_inc, const double* ip_volume,
                                   double* bulk_q, double* element_work, uint32_t ips_per_element,
                                   uint64_t element_count, double time_step, bool after_start,
                                   cudaStream_t stream);
