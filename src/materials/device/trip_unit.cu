// The device unit of material type 48 (trip_unit.h).
#include "gpu/kernels/material_curve.h"
#include "gpu/kernels/material_global.h"
#include "materials/device/material_point_block.h"
#include "materials/device/trip_unit.h"
#include "state/material_type_codes.h"

namespace material {

KESTOVA_DEVICE_CONSTANT(TripUnitBlock, constMatTrip);

__global__ void kernel_mat_trip(const int32_t* elem_fail, const int32_t* curve_head,
                                const double* curve_points, double* stress, const double* strain,
                                const double* strain_inc, double* history, double* shear,
                                double* bulk, uint64_t nip, uint64_t n) {
  const uint64_t i = unit_point_index();
  // The element by integer division: exact for every point count.
  if (i >= n || elem_fail[i / nip] > 0) return;
  const TripUnitBlock& c = constMatTrip;
  const trip::PointResult r = trip::point_update(
      c.point, strain + 6 * i, strain_inc + 6 * i, stress + 6 * i,
      history + i * trip::history_length, [&](int32_t record, double x) {
        return device_curve_lookup(curve_head, curve_points, record - 1, x);
      });
  shear[i] = r.shear_stiffness;
  bulk[i] = r.bulk_stiffness;
}

}  // namespace material

namespace {

constexpr uint32_t trip_block_threads = 256;

}  // namespace

void launch_mat_trip(const int32_t* elem_fail, const int32_t* curve_head, const double* curve_points,
                     double* stress, const double* strain, const double* strain_inc,
                     double* history, double* shear, double* bulk, const TripUnitBlock& block,
                     uint64_t nip, uint64_t n, cudaStream_t stream) {
  material::upload_unit_block(material::constMatTrip, block, stream, __FILE__, __LINE__);
  if (n == 0) return;
  launch_checked<material::kernel_mat_trip>("kernel_mat_trip", __FILE__, __LINE__,
                                            blocks_for(n, trip_block_threads), trip_block_threads,
                                            stream, elem_fail, curve_head, curve_points, stress,
                                            strain, strain_inc, history, shear, bulk, nip, n);
}

cudaError_t run_material_trip(const MaterialGroupArrays& a, const MaterialGroupValues& v,
                              cudaStream_t stream) {
  TripUnitBlock block;
  block.point = trip::point_constants(a.mat_parm);
  block.time_step = v.time_step;
  const uint64_t n = v.ip_count, nip = v.ips_per_element;
  const bool bracket = v.thermal != 0 && a.temperature != nullptr;
  if (bracket) launch_mat_modify_thermal(a.temperature, a.history, n, material_type_trip, stream);
  launch_mat_trip(a.elem_fail, a.curve_head, a.curve_points, a.stress, a.strain, a.strain_inc,
                  a.history, a.ip_shear, a.ip_bulk, block, nip, n, stream);
  if (bracket) launch_mat_extract_thermal(a.temperature, a.history, n, material_type_trip, stream);
  if (a.elem_stiffness != nullptr) {
    launch_mat_stiff_max(a.ip_shear, a.elem_stiffness, 0, nip, n, v.family_code, stream);
    launch_mat_stiff_max(a.ip_bulk, a.elem_stiffness, 1, nip, n, v.family_code, stream);
  }
  return cudaGetLastError();
}

const MaterialUnitRow& trip_unit_row() {
  return material::unit_row<run_material_trip, material_type_trip, false, false>();
}

void install_trip_unit() { set_material_unit_row(material_type_trip, &trip_unit_row()); }
