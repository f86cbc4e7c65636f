// The device unit of material type 41 (zerilli_armstrong_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/damage_point_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(ZerilliArmstrongUnitBlock, constMatZA);

// The rate search runs in single precision.
struct ZerilliArmstrongPoint {
  using Block = ZerilliArmstrongUnitBlock;
  static constexpr uint64_t history_length = za::history_length;
  __device__ static const Block& block() { return constMatZA; }
  template <typename Damage>
  __device__ static bool update(const Block& c, const double* strain, const double* strain_inc,
                                double* stress, double* history, Damage damage) {
    return za::point_update<float>(c.point, strain, strain_inc, stress, history, c.time_step,
                                   damage);
  }
};

}  // namespace material

void launch_mat_za(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                   const double* strain_inc, double* stress, double* history,
                   const ZerilliArmstrongUnitBlock& block, uint64_t nip, uint64_t n,
                   cudaStream_t stream) {
  material::launch_damage_point_unit<material::ZerilliArmstrongPoint>(
      material::constMatZA, "kernel_mat_za", __FILE__, __LINE__, ip_fail, elem_fail, strain,
      strain_inc, stress, history, block, nip, n, stream);
}

cudaError_t run_material_za(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                            cudaStream_t stream) {
  const ZerilliArmstrongUnitBlock block{za::point_constants(a.mat_parm), v.time_step};
  return material::run_damage_point_unit(a, v, stream, material_type_zerilli_armstrong, block,
                                         launch_mat_za);
}

const MaterialUnitRow& zerilli_armstrong_unit_row() {
  return material::unit_row<run_material_za, material_type_zerilli_armstrong, true, true>();
}

void install_zerilli_armstrong_unit() {
  set_material_unit_row(material_type_zerilli_armstrong, &zerilli_armstrong_unit_row());
}
