// Per-point state kernels of the stress and force jobs on a device slice:
// internal energies and their element sums, the strain erosion checks, the
// cubic hexahedron's regularization factor, and the stiffness damping
// stress. Points of an element are consecutive (p a element); strain-like
// arrays hold engineering shears, stress-like ones tensor components.
#pragma once

#include <cstdint>

#include "maths/stress_work.h"
#include "platform/device_api.h"

// energy += the half of the stress work of the given end of the step
// (maths/stress_work.h) in single precision (the increment in double); a
// point with a NaN among its twelve values, or of a failed or rigid
// element, is left. One thread a component while 6n fits 192 (then 384)
// threads a block within the grid limit, else one a point.
void launch_compute_energy(const int32_t* elem_fail, const int32_t* elem_rigid, const double* stress,
                           const double* strain_inc, const double* ip_volume, float* ip_energy,
                           uint32_t ips_per_element, uint64_t ip_count, StressWorkEnd end, cudaStream_t stream);

// The element sums of the point energies (single precision, the element
// point sum); family codes 1..9, any other launches nothing. Waits for the
// device.
void launch_sum_energy(const float* ip_energy, float* elem_energy, uint32_t ips_per_element,
                       uint64_t element_count, int32_t family, cudaStream_t stream);

// The host's erosion checks of a material group, one thread an element, in
// the host's order: the geometric strain (2/3 of the deviator's square, with
// halved engineering shears) at or above geometric_limit^2 fails with code
// 2, a NaN there with 5 (geometric_limit not 0); then |tr eps| above
// volume_limit with 3 (volume_limit not 0); then, with check_increment, an
// increment component above 1 in magnitude or NaN with 8. Failed elements
// are skipped. With `stress`, as the host's update does, an element the
// checks fail and one failed before (flag 1) have their stresses zeroed;
// a code still to be reported (above 1) keeps them for this step.
void launch_strain_erosion(int32_t* elem_fail, const double* strain, const double* strain_inc,
                           double geometric_limit, double volume_limit, bool check_increment,
                           uint32_t ips_per_element, uint64_t element_count, cudaStream_t stream,
                           double* stress = nullptr);

// Cubic hexahedra (family 6) only: the factor min(cap, c D / (8 max(1e-6,
// T))) of each element, D and T the norms of the difference and the sum of
// the strain sums over points 0..7 and 56..63.
void launch_regularization(const int32_t* elem_fail, const double* strain, float* elem_value, double scale,
                           double cap, uint32_t ips_per_element, uint64_t element_count, int32_t family,
                           cudaStream_t stream);

// Stiffness damping as the host forms it: q = single(E q + c deps) (the
// shears' increments halved) with E = exp(-dt / tau) (0 for tau = 0) and c =
// a (1 - E) / dt, added to the stress, its work V q:deps stored per point;
// elements with a = 0, failed or rigid are left. The removal takes q off the
// stress again (a not tested). Both wait for the device.
void launch_stiffness_damping_add(const int32_t* elem_fail, const int32_t* elem_rigid, const float* damping_elem,
                                  const double* strain_inc, const double* ip_volume, float* damping_work,
                                  float* damping_stress, double* stress, double time_step,
                                  uint32_t ips_per_element, uint64_t ip_count);
void launch_stiffness_damping_remove(const int32_t* elem_fail, const int32_t* elem_rigid,
                                     const float* damping_stress, double* stress, uint32_t ips_per_element,
                                     uint64_t ip_count);
