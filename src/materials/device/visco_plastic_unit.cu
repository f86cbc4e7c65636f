// The device unit of material type 32 (visco_plastic_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/visco_plastic_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(ViscoPlasticUnitBlock, constMatViscoPlastic);

template <int32_t N>
__global__ void kernel_mat_visco_plastic(int32_t* ip_fail, const int32_t* elem_fail,
                                         const int32_t* curve_head, const double* curve_points,
                                         double* stress, const double* strain,
                                         const double* strain_inc, double* history, double* shear,
                                         double* viscous, double* decay, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  // The element by integer division: exact for every point count.
  if (i >= n || elem_fail[i / nip] > 0) return;
  const ViscoPlasticUnitBlock& c = constMatViscoPlastic;
  const visco::PointResult r = visco::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
      history + i * visco::history_length, c.time_step,
      [&](double rate, double, double, double, double, double) {
        return device_curve_lookup(curve_head, curve_points, c.point.viscosity_curve - 1, rate);
      },
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                           ev, nullptr);
      });
  shear[i] = r.shear_stiffness;
  viscous[i] = r.has_viscous_stiffness ? r.viscous_stiffness : 0.0;
  decay[i] = r.has_viscous ? r.filter_factor : 0.0;
  if (r.failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t visco_plastic_block_threads = 256;

}  // namespace

void launch_mat_visco_plastic(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                              const double* curve_points, double* stress, const double* strain,
                              const double* strain_inc, double* history, double* shear,
                              double* viscous, double* decay, const ViscoPlasticUnitBlock& block,
                              uint64_t nip, uint64_t n, cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, visco_plastic_block_threads);
  material::launch_unit_instance(material::constMatViscoPlastic, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_visco_plastic<N>>(
        "kernel_mat_visco_plastic", __FILE__, __LINE__, grid, visco_plastic_block_threads, stream,
        ip_fail, elem_fail, curve_head, curve_points, stress, strain, strain_inc, history, shear,
        viscous, decay, nip, n);
  });
}

cudaError_t run_material_visco_plastic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                       cudaStream_t stream) {
  ViscoPlasticUnitBlock block;
  block.point = visco::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  material::run_unit_steps(
      a, v, stream, material_type_visco_plastic, block.point.damage.erosion_flag, true, [&] {
        launch_mat_visco_plastic(a.ip_fail, a.elem_fail, a.curve_head, a.curve_points, a.stress,
                                 a.strain, a.strain_inc, a.history, a.ip_shear, a.ip_work_c,
                                 a.ip_work_d, block, nip, n, stream);
      });
  if (a.elem_stiffness != nullptr) {
    launch_mat_stiff_max(a.ip_shear, a.elem_stiffness, 0, nip, n, v.family_code, stream);
    launch_mat_stiff_max(a.ip_work_c, a.elem_stiffness, 2, nip, n, v.family_code, stream);
    launch_mat_stiff_max(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  }
  return cudaGetLastError();
}

const MaterialUnitRow& visco_plastic_unit_row() {
  return material::unit_row<run_material_visco_plastic, material_type_visco_plastic, false, true>();
}

void install_visco_plastic_unit() {
  set_material_unit_row(material_type_visco_plastic, &visco_plastic_unit_row());
}
