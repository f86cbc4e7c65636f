// The hypoelastic test unit (material_test_elastic.h).
#include "gpu/kernels/material_test_elastic.h"

#include <cmath>

#include "gpu/kernels/kernel_launch.h"
#include "gpu/kernels/material_global.h"
#include "state/material_slots.h"

namespace {

KESTOVA_DEVICE_CONSTANT(TestElasticBlock, const_test_elastic);

template <int32_t N>
__global__ void kernel_mat_test_elastic(int32_t* ip_fail, const int32_t* fail, const double* deps, double* stress,
                                        double* shear, double* bulk, double* weight, double* history,
                                        uint64_t history_size, uint64_t nip, uint64_t n) {
  const uint64_t i = static_cast<uint64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
  if (i >= n || fail[i / nip] > 0) return;
  const TestElasticBlock& c = const_test_elastic;
  const double* d = deps + 6 * i;
  double* s = stress + 6 * i;
  const double tr = d[0] + d[1] + d[2];
  const double m = tr / 3.0;
  for (int k = 0; k < 3; ++k) s[k] += 2.0 * c.shear_modulus * (d[k] - m) + c.bulk_modulus * tr;
  for (int k = 3; k < 6; ++k) s[k] += c.shear_modulus * d[k];
  shear[i] = c.shear_modulus;
  bulk[i] = c.bulk_modulus;
  weight[i] = 0.0;
  const double mean = (s[0] + s[1] + s[2]) / 3.0;
  const bool failed = c.failure_pressure > 0.0 && fabs(mean) > c.failure_pressure;
  if (failed) ip_fail[i] = 1;
  // The instance's damage model would live here; the test unit records the
  // failed state as damage 1 where the elastic type keeps its damage.
  if (history_size > 7 && failed) history[i * history_size + 7] = 1.0;
}

template <int32_t N>
bool launch_instance(int32_t selector, int32_t* ip_fail, const int32_t* elem_fail, const double* deps,
                     double* stress, double* shear, double* bulk, double* weight, double* history,
                     uint64_t history_size, uint64_t nip, uint64_t n, cudaStream_t stream) {
  if (selector != N) {
    if constexpr (N < 12)
      return launch_instance<N + 1>(selector, ip_fail, elem_fail, deps, stress, shear, bulk, weight, history,
                                    history_size, nip, n, stream);
    else
      return false;
  }
  launch_kernel<kernel_mat_test_elastic<N>>("kernel_mat_test_elastic", dim3(static_cast<uint32_t>(blocks_for(n, 192))),
                                            dim3(192), 0, stream, ip_fail, elem_fail, deps, stress, shear, bulk,
                                            weight, history, history_size, nip, n);
  return true;
}

MaterialUnitRow test_rows[material_unit_table_size];
// The row each test row replaced, put back when the test unit goes.
const MaterialUnitRow* replaced_rows[material_unit_table_size] = {};

}  // namespace

void launch_mat_test_elastic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain_inc, double* stress,
                             double* ip_shear, double* ip_bulk, double* ip_weight, double* history,
                             const TestElasticBlock& block, uint64_t history_size, uint64_t nip, uint64_t n,
                             cudaStream_t stream) {
  check_cuda(cudaMemcpyToSymbolAsync(const_test_elastic, &block, sizeof(TestElasticBlock), 0,
                                     cudaMemcpyHostToDevice, stream),
             __FILE__, __LINE__);
  if (n > 0) {
    last_kernel_shape = {"kernel_mat_test_elastic", blocks_for(n, 192), 192};
    launch_instance<0>(block.damage_type, ip_fail, elem_fail, strain_inc, stress, ip_shear, ip_bulk, ip_weight,
                       history, history_size, nip, n, stream);
  }
  // Checked whether or not an instance launched.
  check_kernel_launch("kernel_mat_test_elastic", __FILE__, __LINE__);
}

cudaError_t run_material_test_elastic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                      cudaStream_t stream) {
  const double* prm = a.mat_parm;
  TestElasticBlock block;
  block.shear_modulus = prm[slot_elastic_shear_modulus - 1];
  block.bulk_modulus = prm[slot_bulk_modulus - 1];
  block.failure_pressure = prm[test_elastic_failure_slot - 1];
  block.damage_type = rounded_setting(prm[slot_damage_type - 1]);
  block.erosion_flag = rounded_setting(prm[slot_erosion_flag - 1]);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  const uint64_t type = 1;  // the elastic history layout
  const MaterialHistorySlots slots = material_history_slots(type);
  const bool bracket = v.thermal != 0 && slots.temperature >= 0 && a.temperature != nullptr;
  if (bracket) launch_mat_modify_thermal(a.temperature, a.history, n, type, stream);
  launch_mat_test_elastic(a.ip_fail, a.elem_fail, a.strain_inc, a.stress, a.ip_shear, a.ip_bulk, a.ip_work_d,
                          a.history, block, static_cast<uint64_t>(slots.length), nip, n, stream);
  if (bracket) launch_mat_extract_thermal(a.temperature, a.history, n, type, stream);
  if (v.damage_output != 0 && a.ip_damage != nullptr) launch_mat_extract_damage(a.ip_damage, a.history, n, type, stream);
  if (block.erosion_flag > 0) launch_mat_check_failure(a.ip_fail, a.elem_fail, nip, n, v.family_code);
  if (a.elem_stiffness != nullptr)
    launch_mat_stiff_max_elastic(a.ip_shear, a.ip_bulk, a.ip_work_d, a.elem_stiffness, nip, n, v.family_code);
  return cudaGetLastError();
}

void install_test_elastic_unit(int32_t type, bool on) {
  if (type <= 0 || type >= material_unit_table_size) return;
  const MaterialUnitRow* current = material_unit_row(type);
  if (!on) {
    if (current == &test_rows[type]) set_material_unit_row(type, replaced_rows[type]);
    return;
  }
  if (current != &test_rows[type]) replaced_rows[type] = current;
  test_rows[type] = MaterialUnitRow{run_material_test_elastic, material_unit_traits(type),
                                 type == 2 || type == 3 || type == 41, true};
  set_material_unit_row(type, &test_rows[type]);
}
