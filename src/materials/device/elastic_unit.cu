// The device unit of material type 1 (elastic_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(ElasticUnitBlock, constMatElastic);

template <int32_t N>
__global__ void kernel_mat_elastic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                                   const double* strain_inc, double* stress, double* history,
                                   double* bulk, double* shear, double* decay, uint64_t nip,
                                   uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const ElasticUnitBlock& c = constMatElastic;
  double* his = history + i * elastic::history_length;
  const double* eps = strain + 6 * i;
  double s[6];
  const elastic::PointResult r = elastic::point_update(
      c.point, eps, strain_inc + 6 * i, s, his, c.time_step,
      [&](double& d, double& state, const double* dev, double& equivalent, double p,
          const double* e, double ev) {
        double rate = 0.0;
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, dev, equivalent, p, e, 0.0, 0.0, rate,
                           his[elastic::his_temperature], ev, nullptr);
      });
  for (int k = 0; k < 6; ++k) stress[6 * i + k] = s[k];
  bulk[i] = r.bulk_stiffness;
  shear[i] = r.shear_stiffness;
  decay[i] = r.decay;
  if (r.failed) ip_fail[i] = 1;
}

}  // namespace material

namespace {

constexpr uint32_t elastic_block_threads = 192;

}  // namespace

void launch_mat_elastic(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                        const double* strain_inc, double* stress, double* history, double* bulk,
                        double* shear, double* decay, const ElasticUnitBlock& block, uint64_t nip,
                        uint64_t n, cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, elastic_block_threads);
  material::launch_unit_instance(material::constMatElastic, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_elastic<N>>(
        "kernel_mat_elastic", __FILE__, __LINE__, grid, elastic_block_threads, stream, ip_fail,
        elem_fail, strain, strain_inc, stress, history, bulk, shear, decay, nip, n);
  });
}

cudaError_t run_material_elastic(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                 cudaStream_t stream) {
  ElasticUnitBlock block;
  block.point = elastic::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  material::run_unit_steps(
      a, v, stream, material_type_elastic, block.point.damage.erosion_flag, false, [&] {
        launch_mat_elastic(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stress, a.history,
                           a.ip_bulk, a.ip_shear, a.ip_work_d, block, nip, n, stream);
      });
  if (a.elem_stiffness != nullptr)
    launch_mat_stiff_max_elastic(a.ip_shear, a.ip_bulk, a.ip_work_d, a.elem_stiffness, nip, n,
                                 v.family_code);
  return cudaGetLastError();
}

const MaterialUnitRow& elastic_unit_row() {
  return material::unit_row<run_material_elastic, material_type_elastic, false, true>();
}

void install_elastic_unit() {
  set_material_unit_row(material_type_elastic, &elastic_unit_row());
}
