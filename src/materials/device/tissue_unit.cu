// The device unit of material type 30 (tissue_unit.h).
#include <cassert>

#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/tissue_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(TissueUnitBlock, constMatTissue);

__global__ void kernel_mat_tissue_dispersed(const int32_t* elem_fail, const double* defgrad, uint64_t stride,
                                            const double* stretch, double* stress, const double* history,
                                            double* shear, double* bulk, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  if (i >= n || elem_fail[i / nip] > 0) return;
  const TissueUnitBlock& c = constMatTissue;
  double f[9];
  for (uint64_t k = 0; k < 9; ++k) f[k] = defgrad[i + k * stride];
  double k1 = 0.0, k2 = 0.0;
  tissue::point_update(c.point, stress + 6 * i, f, stretch + 6 * i, history + i * tissue::history_length, k1, k2);
  shear[i] = k1;
  bulk[i] = k2;
}

__global__ void kernel_tissue_stiffness(const int32_t* elem_fail, const double* shear, const double* bulk,
                                        double* elem_stiffness, uint64_t nip, uint64_t elements) {
  const uint64_t e = unit_point_index();
  if (e >= elements || elem_fail[e] > 0) return;
  double k1 = 0.0, k2 = 0.0;
  for (uint64_t p = e * nip; p < (e + 1) * nip; ++p) {
    k1 = tissue::larger(k1, shear[p]);
    k2 = tissue::larger(k2, bulk[p]);
  }
  if (k1 != 0.0) elem_stiffness[6 * e] = k1;
  if (k2 != 0.0) elem_stiffness[6 * e + 1] = k2;
}

}  // namespace material

namespace {

constexpr uint32_t tissue_block_threads = 256;

}  // namespace

void launch_mat_tissue_dispersed(const int32_t* elem_fail, const double* defgrad, uint64_t stride,
                                 const double* stretch, double* stress, const double* history, double* shear,
                                 double* bulk, const TissueUnitBlock& block, uint64_t nip, uint64_t n,
                                 cudaStream_t stream) {
  // The set-up stops a two-family material without a separation angle.
  assert(block.point.families == 1 || block.point.sin_t[0] != 0.0 || block.point.cos_t[0] != 1.0);
  material::upload_unit_block(material::constMatTissue, block, stream, __FILE__, __LINE__);
  if (n == 0 || nip == 0) return;
  launch_checked<material::kernel_mat_tissue_dispersed>(
      "kernel_mat_tissue_dispersed", __FILE__, __LINE__, blocks_for(n, tissue_block_threads), tissue_block_threads,
      stream, elem_fail, defgrad, stride, stretch, stress, history, shear, bulk, nip, n);
}

void launch_tissue_stiffness(const int32_t* elem_fail, const double* shear, const double* bulk,
                             double* elem_stiffness, uint64_t nip, uint64_t n, cudaStream_t stream) {
  if (n == 0 || nip == 0) return;
  const uint64_t elements = n / nip;
  launch_checked<material::kernel_tissue_stiffness>("kernel_tissue_stiffness", __FILE__, __LINE__,
                                                    blocks_for(elements, tissue_block_threads),
                                                    tissue_block_threads, stream, elem_fail, shear, bulk,
                                                    elem_stiffness, nip, elements);
}

cudaError_t run_material_tissue_dispersed(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                                          cudaStream_t stream) {
  TissueUnitBlock block;
  block.point = tissue::point_constants(a.mat_parm);
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  launch_mat_tissue_dispersed(a.elem_fail, a.defgrad, v.slice_ip_count, a.stretch, a.stress, a.history, a.ip_shear,
                              a.ip_bulk, block, nip, n, stream);
  launch_tissue_stiffness(a.elem_fail, a.ip_shear, a.ip_bulk, a.elem_stiffness, nip, n, stream);
  return cudaGetLastError();
}

const MaterialUnitRow& tissue_unit_row() {
  return material::unit_row<run_material_tissue_dispersed, material_type_tissue, false, false>();
}

void install_tissue_unit() { set_material_unit_row(material_type_tissue, &tissue_unit_row()); }
