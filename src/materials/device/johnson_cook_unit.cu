// The device unit of material type 2 (johnson_cook_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(JohnsonCookUnitBlock, constMatJC);

template <int32_t N>
__global__ void kernel_mat_jc(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                              const double* strain_inc, double* stress, double* history,
                              uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  // The element by integer division: exact for every point count.
  if (i >= n || elem_fail[i / nip] > 0) return;
  const JohnsonCookUnitBlock& c = constMatJC;
  const bool failed = jc::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, history + i * jc::history_length,
      c.time_step,
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                           ev, nullptr);
      });
  if (failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t jc_block_threads = 256;

}  // namespace

void launch_mat_jc(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                   const double* strain_inc, double* stress, double* history,
                   const JohnsonCookUnitBlock& block, uint64_t nip, uint64_t n,
                   cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, jc_block_threads);
  material::launch_unit_instance(material::constMatJC, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_jc<N>>("kernel_mat_jc", __FILE__, __LINE__, grid,
                                               jc_block_threads, stream, ip_fail, elem_fail, strain,
                                               strain_inc, stress, history, nip, n);
  });
}

cudaError_t run_material_jc(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                            cudaStream_t stream) {
  JohnsonCookUnitBlock block;
  block.point = jc::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  return material::run_unit_steps(
      a, v, stream, material_type_johnson_cook, block.point.damage.erosion_flag, true, [&] {
        launch_mat_jc(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stress, a.history, block,
                      v.ips_per_element, v.ip_count, stream);
      });
}

const MaterialUnitRow& johnson_cook_unit_row() {
  return material::unit_row<run_material_jc, material_type_johnson_cook, true, true>();
}

void install_johnson_cook_unit() {
  set_material_unit_row(material_type_johnson_cook, &johnson_cook_unit_row());
}
