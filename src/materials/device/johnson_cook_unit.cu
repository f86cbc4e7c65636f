// The device unit of material type 2 (johnson_cook_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/damage_point_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(JohnsonCookUnitBlock, constMatJC);

struct JohnsonCookPoint {
  using Block = JohnsonCookUnitBlock;
  static constexpr uint64_t history_length = jc::history_length;
  __device__ static const Block& block() { return constMatJC; }
  template <typename Damage>
  __device__ static bool update(const Block& c, const double* strain, const double* strain_inc,
                                double* stress, double* history, Damage damage) {
    return jc::point_update(c.point, strain, strain_inc, stress, history, c.time_step, damage);
  }
};

}  // namespace material

void launch_mat_jc(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                   const double* strain_inc, double* stress, double* history,
                   const JohnsonCookUnitBlock& block, uint64_t nip, uint64_t n,
                   cudaStream_t stream) {
  material::launch_damage_point_unit<material::JohnsonCookPoint>(
      material::constMatJC, "kernel_mat_jc", __FILE__, __LINE__, ip_fail, elem_fail, strain,
      strain_inc, stress, history, block, nip, n, stream);
}

cudaError_t run_material_jc(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                            cudaStream_t stream) {
  const JohnsonCookUnitBlock block{jc::point_constants(a.mat_parm), v.time_step};
  return material::run_damage_point_unit(a, v, stream, material_type_johnson_cook, block,
                                         launch_mat_jc);
}

const MaterialUnitRow& johnson_cook_unit_row() {
  return material::unit_row<run_material_jc, material_type_johnson_cook, true, true>();
}

void install_johnson_cook_unit() {
  set_material_unit_row(material_type_johnson_cook, &johnson_cook_unit_row());
}
