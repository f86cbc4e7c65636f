// The device unit of material type 24 (creep_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/creep_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(CreepUnitBlock, constMatCreep);

// The model reports no failed points (its damage is an output): ip_fail is
// left as it is.
template <int32_t N>
__global__ void kernel_mat_creep(int32_t* /*ip_fail*/, const int32_t* elem_fail,
                                 const double* strain, const double* strain_inc, double* stress,
                                 double* history, double* bulk, double* shear, uint64_t nip,
                                 uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const CreepUnitBlock& c = constMatCreep;
  double* his = history + i * creep::history_length;
  const double thermal = thermal_volumetric_strain_constant(
      his[creep::his_temperature], c.point.reference_temperature, c.point.heat_expansion);
  const creep::PointResult r = creep::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i, his, c.time_step, thermal,
      [&](double& d, double& state, const double* s, double& equivalent, double p, const double* e,
          double plastic_strain, double increment, double& rate, double temperature, double ev) {
        instance_damage<N>(c.point.damage.parameters, c.point.damage.erosion_flag, c.time_step, d,
                           state, s, equivalent, p, e, plastic_strain, increment, rate, temperature,
                           ev, nullptr);
      });
  bulk[i] = r.bulk_stiffness;
  shear[i] = r.shear_stiffness;
}

}  // namespace material

namespace {

constexpr uint32_t creep_block_threads = 192;

}  // namespace

void launch_mat_creep(int32_t* ip_fail, const int32_t* elem_fail, const double* strain,
                      const double* strain_inc, double* stress, double* history, double* bulk,
                      double* shear, const CreepUnitBlock& block, uint64_t nip, uint64_t n,
                      cudaStream_t stream) {
  const uint64_t grid = blocks_for(n, creep_block_threads);
  material::launch_unit_instance(material::constMatCreep, block, n, stream, __FILE__, __LINE__, [&]<int32_t N>() {
    launch_checked<material::kernel_mat_creep<N>>(
        "kernel_mat_creep", __FILE__, __LINE__, grid, creep_block_threads, stream, ip_fail,
        elem_fail, strain, strain_inc, stress, history, bulk, shear, nip, n);
  });
}

cudaError_t run_material_creep(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                               cudaStream_t stream) {
  CreepUnitBlock block;
  block.point = creep::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  material::run_unit_steps(
      a, v, stream, material_type_creep, block.point.damage.erosion_flag, true, [&] {
        launch_mat_creep(a.ip_fail, a.elem_fail, a.strain, a.strain_inc, a.stress, a.history,
                         a.ip_bulk, a.ip_shear, block, nip, n, stream);
      });
  if (a.elem_stiffness != nullptr) {
    launch_mat_stiff_max(a.ip_shear, a.elem_stiffness, 0, nip, n, v.family_code, stream);
    launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  }
  return cudaGetLastError();
}

const MaterialUnitRow& creep_unit_row() {
  return material::unit_row<run_material_creep, material_type_creep, false, true>();
}

void install_creep_unit() {
  set_material_unit_row(material_type_creep, &creep_unit_row());
}
