// The default bulk viscosity of a device slice (bulk_viscosity.h).
#include "gpu/kernels/bulk_viscosity.h"

#include "gpu/kernels/kernel_launch.h"
#include "maths/default_bulk_viscosity.h"

namespace bulk_viscosity {

constexpr uint32_t block = 128;

__global__ void kernel_default_bulk_viscosity(const double* terms, const double* strain_inc,
                                              const double* ip_volume, double* bulk_q, double* element_work,
                                              uint32_t points, uint64_t elements, double time_step,
                                              bool after_start) {
  const uint64_t e = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (e >= elements) return;
  const double* t = terms + 3 * e;
  const uint64_t first = e * points;
  double work = 0.0;
  if (!(t[0] > 0.0)) {
    for (uint32_t k = 0; k < points; ++k) bulk_q[first + k] = 0.0;
  } else {
    for (uint32_t k = 0; k < points; ++k) {
      const uint64_t at = first + k;
      bulk_q[at] = default_bulk_viscosity_point(strain_inc + 6 * at, ip_volume[at], bulk_q[at], t[2], t[1], t[0],
                                                time_step, after_start, work);
    }
  }
  element_work[e] = work;
}

}  // namespace bulk_viscosity

void launch_default_bulk_viscosity(const double* terms, const double* strain_inc, const double* ip_volume,
                                   double* bulk_q, double* element_work, uint32_t ips_per_element,
                                   uint64_t element_count, double time_step, bool after_start,
                                   cudaStream_t stream) {
  if (element_count == 0) return;
  launch_checked<bulk_viscosity::kernel_default_bulk_viscosity>(
      "kernel_default_bulk_viscosity", __FILE__, __LINE__, blocks_for(element_count, bulk_viscosity::block),
      bulk_viscosity::block, stream, terms, strain_inc, ip_volume, bulk_q, element_work, ips_per_element,
      element_count, time_step, after_start);
}
