// The device unit of material type 50 (hss_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/hss_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(HssUnitBlock, constMatHss);

template <int32_t N>
__global__ void kernel_mat_hss(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                               const double* curve_points, const double* strain,
                               const double* strain_inc, double* stress, double* history,
                               double* filter, double* viscous, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const HssUnitBlock& c = constMatHss;
  const hss::PointResult r = hss::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, history + i * hss::history_length,
      c.time_step, DeviceCurveTables{curve_head, curve_points},
      [&](double& d1, double& d2, double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d1, d2,
                           s, equivalent, p, e, plastic_strain, increment, rate, temperature, ev,
                           nullptr);
      });
  // The host's element words start at 0 and take the largest viscous term
  // and the filter factor of the points it updates.
  filter[i] = r.updated ? r.filter : 0.0;
  viscous[i] = r.updated ? std::max(0.0, r.viscous) : 0.0;
  if (r.failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t hss_block_threads = 256;

}  // namespace

void launch_mat_hss(int32_t* ip_fail, const int32_t* elem_fail, const int32_t* curve_head,
                    const double* curve_points, const double* strain, const double* strain_inc,
                    double* stress, double* history, double* filter, double* viscous,
                    const HssUnitBlock& block, uint64_t nip, uint64_t n, cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, hss_block_threads);
  material::launch_unit_instance(material::constMatHss, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_hss<N>>("kernel_mat_hss", __FILE__, __LINE__, grid,
                                                hss_block_threads, stream, ip_fail, elem_fail,
                                                curve_head, curve_points, strain, strain_inc, stress,
                                                history, filter, viscous, nip, n);
  });
}

cudaError_t run_material_hss(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                             cudaStream_t stream) {
  HssUnitBlock block;
  block.point = hss::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  const cudaError_t status = material::run_unit_steps(
      a, v, stream, material_type_hss, block.point.damage.erosion_flag, true, [&] {
        launch_mat_hss(a.ip_fail, a.elem_fail, a.curve_head, a.curve_points, a.strain, a.strain_inc,
                       a.stress, a.history, a.ip_work_d, a.ip_work_c, block, nip, n, stream);
      });
  if (status != cudaSuccess) return status;
  launch_mat_stiff_max(a.ip_work_c, a.elem_stiffness, 2, nip, n, v.family_code, stream);
  launch_mat_stiff_max(a.ip_work_d, a.elem_stiffness, 3, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& hss_unit_row() {
  return material::unit_row<run_material_hss, material_type_hss, false, true>();
}

void install_hss_unit() { set_material_unit_row(material_type_hss, &hss_unit_row()); }
