// The common kernels that the material units' drivers launch around their
// own kernel: the element stiffness bounds, the element failure check, the
// extraction of output values and the thermal exchange with the point
// history, and the elastic trial stress. One thread a point; the element
// kernels instantiate per family (family codes 1..9) so that a block holds
// whole elements. Every launch is checked at once under the kernel's name.
#pragma once

#include <cstdint>

#include "platform/device_api.h"

// Launch geometry of the element-aligned kernels: points per element and
// threads a block of a family code (0, 0 outside 1..9).
struct MaterialFamilyShape {
  uint32_t points = 0;
  uint32_t block = 0;
};
MaterialFamilyShape material_family_shape(uint64_t family);

// Slot `slot` (0..5) of each element's six-value stiffness record = the
// largest (smallest) of the element's point values, NaN ignored unless all
// are. A family code outside 1..9 launches nothing (the check still runs).
void launch_mat_stiff_max(const double* ip_values, double* elem_stiffness, int32_t slot, uint64_t nip, uint64_t n,
                          uint64_t family, cudaStream_t stream);
void launch_mat_stiff_min(const double* ip_values, double* elem_stiffness, int32_t slot, uint64_t nip, uint64_t n,
                          uint64_t family, cudaStream_t stream);
// Slot 0 = largest shear value, slot 1 = largest bulk value, slot 3 = the
// weight of the element's first point; on the default stream.
void launch_mat_stiff_max_elastic(const double* ip_shear, const double* ip_bulk, const double* ip_weight,
                                  double* elem_stiffness, uint64_t nip, uint64_t n, uint64_t family);

// The erosion code of an element that its material failed in this step
// (the host's material failure): its points were updated in the step, and
// the equation of state after the unit still takes them, as on the host.
inline constexpr int32_t unit_failure_code = 4;

// Elements not yet failed whose failed-point count (the sum of ip_fail) is
// at least max(1, nip / 4) get the erosion code unit_failure_code, the
// others 0; failed elements keep their flag. On the default stream.
void launch_mat_check_failure(const int32_t* ip_fail, int32_t* elem_fail, uint64_t nip, uint64_t n,
                              uint64_t family);

// Where a material type keeps its values within a point's history of
// `length` values (counted from 0, -1 none): the host's positions less 1.
struct MaterialHistorySlots {
  int32_t length = 0;
  int32_t plastic_strain = -1;
  int32_t damage = -1;
  int32_t temperature = -1;
};
MaterialHistorySlots material_history_slots(uint64_t material_type);

// One value a point between the history and a compact array; a type that
// keeps no such value launches nothing. Points of failed elements too.
void launch_mat_extract_eps(float* ip_eps, const double* history, uint64_t n, uint64_t material_type,
                            cudaStream_t stream);
void launch_mat_extract_damage(float* ip_damage, const double* history, uint64_t n, uint64_t material_type,
                               cudaStream_t stream);
void launch_mat_extract_thermal(double* temperature, const double* history, uint64_t n, uint64_t material_type,
                                cudaStream_t stream);
void launch_mat_modify_thermal(const double* temperature, double* history, uint64_t n, uint64_t material_type,
                               cudaStream_t stream);

// The elastic trial stress of a group with shear modulus g and bulk
// modulus k: s += 2 g dev(deps) (+ k tr(deps) on the normals), tensor shears
// from engineering ones. With `rate` the equivalent strain rate of the step
// goes to strain_rate. Points of failed elements are left.
void launch_mat_elastic_update(const int32_t* elem_fail, const double* deps, double* stress, double* strain_rate,
                               double g, double k, double dt, bool rate, uint64_t nip, uint64_t n,
                               cudaStream_t stream);
// Deviatoric part only; strain_rate receives tr(deps).
void launch_mat_elastic_update_deviatoric(const int32_t* elem_fail, const double* deps, double* stress,
                                          double* strain_rate, double g, uint64_t nip, uint64_t n,
                                          cudaStream_t stream);
// Deviatoric part only; strain_rate receives the equivalent strain rate.
void launch_mat_elastic_update_deviatoric_rate(const int32_t* elem_fail, const double* deps, double* stress,
                                               double* strain_rate, double g, double dt, uint64_t nip, uint64_t n,
                                               cudaStream_t stream);
// The full update without a strain-rate plane.
void launch_mat_elastic_update_foam(const int32_t* elem_fail, const double* deps, double* stress, double g,
                                    double k, uint64_t nip, uint64_t n, cudaStream_t stream);
// Moduli per point from the history (22 values: slot 1 shear, 2 bulk), rate
// into strain_rate.
void launch_mat_elastic_update_jc_field(const int32_t* elem_fail, const double* deps, double* stress,
                                        double* strain_rate, const double* history, double dt, uint64_t nip,
                                        uint64_t n, cudaStream_t stream);
