// The device unit of material type 46 (lee_tarver_unit.h).
#include "gpu/kernels/material_global.h"
#include "materials/device/lee_tarver_unit.h"
#include "materials/device/material_point_block.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(LeeTarverUnitBlock, constMatLeeTarver);

struct NoDiagnostics {
  KESTOVA_HOST_DEVICE void operator()(const lee_tarver::PassState&) const {}
};

__global__ void kernel_mat_lee_tarver(int32_t* ip_fail, const int32_t* elem_fail, double* stress,
                                      const double* strain_inc, double* history, double* bulk,
                                      uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const LeeTarverUnitBlock& c = constMatLeeTarver;
  double* his = history + i * lee_tarver::history_length;
  // The update works on copies: a point whose equilibrium fails keeps the
  // state of the step's start, which the message of the stop reports.
  double h[lee_tarver::history_length], s[6];
  for (int k = 0; k < lee_tarver::history_length; ++k) h[k] = his[k];
  for (int k = 0; k < 6; ++k) s[k] = stress[6 * i + k];
  const lee_tarver::PointResult r = lee_tarver::point_update(
      c.point, strain_inc + 6 * i, s, h, c.time_step, c.sim_time, NoDiagnostics{});
  // The host's element bound starts at 0 and passes a NaN by.
  bulk[i] = 0.0 < r.bulk ? r.bulk : 0.0;
  if (r.unconverged) {
    his[lee_tarver::his_stop_residual] = r.residual;
    ip_fail[i] = 1;
    return;
  }
  for (int k = 0; k < lee_tarver::history_length; ++k) his[k] = h[k];
  for (int k = 0; k < 6; ++k) stress[6 * i + k] = s[k];
}

// One thread an element: an active element with a flagged point gets the
// stop flag.
__global__ void kernel_mat_lee_tarver_stop(const int32_t* ip_fail, int32_t* elem_fail,
                                           uint64_t nip, uint64_t elements) {
  const uint64_t e = unit_point_index();
  if (e >= elements || elem_fail[e] > 0) return;
  for (uint64_t k = 0; k < nip; ++k)
    if (ip_fail[e * nip + k] != 0) elem_fail[e] = lee_tarver::stop_flag;
}

}  // namespace material

namespace {

constexpr uint32_t lee_tarver_block_threads = 256;

}  // namespace

void launch_mat_lee_tarver(int32_t* ip_fail, int32_t* elem_fail, double* stress,
                           const double* strain_inc, double* history, double* bulk,
                           const LeeTarverUnitBlock& block, uint64_t nip, uint64_t n,
                           cudaStream_t stream) {
  material::upload_unit_block(material::constMatLeeTarver, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_lee_tarver>(
      "kernel_mat_lee_tarver", __FILE__, __LINE__, blocks_for(n, lee_tarver_block_threads),
      lee_tarver_block_threads, stream, ip_fail, static_cast<const int32_t*>(elem_fail), stress,
      strain_inc, history, bulk, nip, n);
  const uint64_t elements = n / nip;
  launch_checked<material::kernel_mat_lee_tarver_stop>(
      "kernel_mat_lee_tarver_stop", __FILE__, __LINE__, blocks_for(elements, lee_tarver_block_threads),
      lee_tarver_block_threads, stream, static_cast<const int32_t*>(ip_fail), elem_fail, nip,
      elements);
}

cudaError_t run_material_lee_tarver(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                    cudaStream_t stream) {
  LeeTarverUnitBlock block;
  block.point = lee_tarver::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  block.sim_time = v.sim_time;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_lee_tarver(a.ip_fail, a.elem_fail, a.stress, a.strain_inc, a.history, a.ip_bulk, block,
                        nip, n, stream);
  launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& lee_tarver_unit_row() {
  return material::unit_row<run_material_lee_tarver, material_type_lee_tarver, false, false>();
}

void install_lee_tarver_unit() {
  set_material_unit_row(material_type_lee_tarver, &lee_tarver_unit_row());
}
