// The device unit of material type 3 (metal_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/metal_unit.h"
#include "state/family_codes.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(MetalUnitBlock, constMatMetal);

template <int32_t N>
__global__ void kernel_mat_metal(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                                 const double* curve_points, const double* strain,
                                 const double* strain_inc, double* stress, double* history,
                                 uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  // The element by integer division: exact for every point count.
  if (i >= n || elem_fail[i / nip] > 0) return;
  const MetalUnitBlock& c = constMatMetal;
  const double contrast =
      c.family == family_hexc && c.regularization != 0.0
          ? metal::strain_contrast(strain + 6 * (i / nip) * nip, c.regularization, c.regularization_cap)
          : 0.0;
  DeviceCurveTables curves{curve_head, curve_points};
  const bool failed = metal::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, history + i * metal::history_length,
      c.time_step, contrast, curves,
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev,
          const double* axes) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                           ev, axes);
      });
  if (failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t metal_block_threads = 256;

}  // namespace

void launch_mat_metal(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                      const double* curve_points, const double* strain, const double* strain_inc,
                      double* stress, double* history, const MetalUnitBlock& block, uint64_t nip,
                      uint64_t n, cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, metal_block_threads);
  material::launch_unit_instance(material::constMatMetal, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_metal<N>>("kernel_mat_metal", __FILE__, __LINE__, grid,
                                                  metal_block_threads, stream, ip_fail, elem_fail,
                                                  curve_head, curve_points, strain, strain_inc,
                                                  stress, history, nip, n);
  });
}

cudaError_t run_material_metal(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                               cudaStream_t stream) {
  MetalUnitBlock block;
  block.point = metal::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  block.regularization = a.mat_parm[slot_damage_regularization - 1];
  block.regularization_cap = a.mat_parm[slot_damage_cap - 1];
  block.family = static_cast<int32_t>(v.family_code);
  return material::run_unit_steps(
      a, v, stream, material_type_metal, block.point.damage.erosion_flag, true, [&] {
        launch_mat_metal(a.ip_fail, a.elem_fail, a.curve_head, a.curve_points, a.strain,
                         a.strain_inc, a.stress, a.history, block, v.ips_per_element, v.ip_count,
                         stream);
      });
}

const MaterialUnitRow& metal_unit_row() {
  return material::unit_row<run_material_metal, material_type_metal, true, true>();
}

void install_metal_unit() { set_material_unit_row(material_type_metal, &metal_unit_row()); }
