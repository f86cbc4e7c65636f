// The device unit of material type 22 (foam_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/foam_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(FoamUnitBlock, constMatFoam);

template <int32_t N>
__global__ void kernel_mat_foam(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                                const double* curve_points, const double* elem_size,
                                const double* strain, const double* strain_inc, double* stress,
                                double* history, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const FoamUnitBlock& c = constMatFoam;
  // Only an undamped foam runs without the element sizes (the set-up keeps
  // a damped one out of such a family).
  const double size = elem_size != nullptr ? elem_size[i / nip] : 0.0;
  const bool failed = foam::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, size,
      history + i * foam::history_length, c.time_step,
      [&](double x) { return device_curve_lookup(curve_head, curve_points, c.point.curve - 1, x); },
      [&](double& d, double& r, double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d, r, s,
                           equivalent, p, e, plastic_strain, increment, rate, temperature, ev, nullptr);
      });
  if (failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t foam_block_threads = 256;

}  // namespace

void launch_mat_foam(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                     const double* curve_points, const double* elem_size, const double* strain,
                     const double* strain_inc, double* stress, double* history,
                     const FoamUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, foam_block_threads);
  material::launch_unit_instance(material::constMatFoam, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_foam<N>>("kernel_mat_foam", __FILE__, __LINE__, grid,
                                                 foam_block_threads, stream, ip_fail, elem_fail,
                                                 curve_head, curve_points, elem_size, strain,
                                                 strain_inc, stress, history, nip, n);
  });
}

cudaError_t run_material_foam(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                              cudaStream_t stream) {
  FoamUnitBlock block;
  block.point = foam::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  return material::run_unit_steps(a, v, stream, material_type_foam, block.point.damage.erosion_flag,
                                  true, [&] {
                                    launch_mat_foam(a.ip_fail, a.elem_fail, a.curve_head,
                                                    a.curve_points, a.elem_size, a.strain,
                                                    a.strain_inc, a.stress, a.history, block,
                                                    v.ips_per_element, v.ip_count, stream);
                                  });
}

const MaterialUnitRow& foam_unit_row() {
  return material::unit_row<run_material_foam, material_type_foam, false, true>();
}

void install_foam_unit() { set_material_unit_row(material_type_foam, &foam_unit_row()); }
