#include "device_point_group.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/history_tables.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/cuda_checks.h"
#include "gpu/kernels/material_global.h"
#include "gpu/kernels/point_state_kernels.h"
#include "gpu/material_units.h"
#include "gpu/stress_job.h"
#include "materials/device/material_device_units.h"
#include "materials/eroded_elements.h"
#include "materials/mat_lee_tarver.h"
#include "materials/mat_lee_tarver_point.h"
#include "materials/pressure_update.h"
#include "model/parts/part_tables.h"
#include "numerics/curves/curve_table.h"
#include "platform/device_api.h"
#include "platform/device_emulation.h"
#include "state/material_slots.h"
#include "state/physics_counts.h"
#include "state/run_control.h"

namespace material_driver {

namespace {

constexpr int32_t tet = 1;  // the driver's family: one point an element

#define CHECK(call) check_cuda((call), __FILE__, __LINE__)

// One device block of count values.
template <typename T>
class Block {
 public:
  explicit Block(size_t count) : count_(std::max<size_t>(count, 1)) {
    CHECK(cudaMalloc(reinterpret_cast<void**>(&at_), count_ * sizeof(T)));
    CHECK(cudaMemset(at_, 0, count_ * sizeof(T)));
  }
  ~Block() { cudaFree(at_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  T* get() const { return at_; }
  void put(const T* from, size_t count) {
    CHECK(cudaMemcpy(at_, from, count * sizeof(T), cudaMemcpyHostToDevice));
  }
  void take(T* to, size_t count) const {
    CHECK(cudaMemcpy(to, at_, count * sizeof(T), cudaMemcpyDeviceToHost));
  }

 private:
  size_t count_;
  T* at_ = nullptr;
};

const FamilySegments& element() { return family_segments[tet]; }
double* real(int64_t* start) { return ra + *start; }

// The internal energy of the element's point with its present stress: the
// half of the step's stress work of the given end (the dispatch's
// bookkeeping).
void book_stress_work_half(StressWorkEnd end) {
  const FamilySegments& s = element();
  double total = 0.0;
  add_internal_energy(real(s.stress), ra + ip_tetl_deps, real(s.volume), sa + *s.eint, total, 1, end);
  ra[ip_part_rdata + 11] += total;
}

}  // namespace

struct DevicePointGroup::Arrays {
  explicit Arrays(int32_t history_length)
      : ip_fail(1), elem_fail(1), strain(6), strain_inc(6), stress(6), volume0(1), volume(1),
        history(static_cast<size_t>(history_length)), eos_data(3), defgrad(9), rotation(9),
        stretch(6), elem_size(1), elem_stiffness(6), ip_bulk(1), ip_shear(1), ip_work(1),
        ip_work_c(1), ip_work_d(1), temperature(1), elem_value(1),
        curve_head(static_cast<size_t>(lc_record_width) * std::max(n_curves, 1)),
        curve_points(2 * static_cast<size_t>(std::max(curve_pairs(), 1))) {}

  // The pairs the curve records reach.
  static int32_t curve_pairs() {
    return n_curves > 0 ? ia[ip_lc_idat + lc_record_width * (n_curves - 1) + lc_last_pair - 1] : 0;
  }

  Block<int32_t> ip_fail, elem_fail;
  Block<double> strain, strain_inc, stress, volume0, volume, history, eos_data, defgrad, rotation,
      stretch, elem_size, elem_stiffness, ip_bulk, ip_shear, ip_work, ip_work_c, ip_work_d,
      temperature;
  Block<float> elem_value;
  Block<int32_t> curve_head;
  Block<double> curve_points;
};

DevicePointGroup::DevicePointGroup(int32_t type, int32_t history_length)
    : type_(type), history_length_(history_length) {
  if (material_unit_row(type) == nullptr) install_material_device_units();
  const MaterialUnitRow* row = material_unit_row(type);
  if (row == nullptr || row->driver == nullptr)
    throw std::invalid_argument("material type " + std::to_string(type) + " has no device unit");
  if (!device_unit_takes_material(type, ra + ip_mat_parm))
    throw std::invalid_argument("the device unit of material type " + std::to_string(type) +
                                " leaves this material on the host");
  int32_t devices = 0;
  if (cudaGetDeviceCount(&devices) != cudaSuccess || devices == 0) {
    device_emulation::configure_devices({device_emulation::EmulatedDevice{}});
    // The failed count query is no error of the driver's work.
    (void)cudaGetLastError();
  }
  CHECK(cudaSetDevice(0));
  d_ = std::make_unique<Arrays>(history_length);
  if (n_curves > 0) {
    d_->curve_head.put(ia + ip_lc_idat, static_cast<size_t>(lc_record_width) * n_curves);
    d_->curve_points.put(ra + ip_lc_val, 2 * static_cast<size_t>(Arrays::curve_pairs()));
  }
}

DevicePointGroup::~DevicePointGroup() = default;

void DevicePointGroup::update() {
  const FamilySegments& s = element();
  Arrays& d = *d_;
  const int32_t eos_id = ia[ip_part_eosid];
  const size_t hl = static_cast<size_t>(history_length_);
  double* history = real(s.history) + ia[*s.lochis] - 1;

  // The pressure work of the step's first half, as the host dispatch books it.
  eos_volume_work(ra + ip_tetl_deps, real(s.volume), real(s.eosdata), 1);
  d.elem_fail.put(ia + *s.fail, 1);
  const int32_t no_point_failure = 0;
  d.ip_fail.put(&no_point_failure, 1);
  d.strain.put(real(s.strain), 6);
  d.strain_inc.put(ra + ip_tetl_deps, 6);
  d.stress.put(real(s.stress), 6);
  d.volume0.put(real(s.inivol), 1);
  d.volume.put(real(s.volume), 1);
  if (hl > 0) d.history.put(history, hl);
  d.eos_data.put(real(s.eosdata), 3);
  d.defgrad.put(real(s.fmat), 9);
  d.rotation.put(real(s.rmat), 9);
  d.stretch.put(real(s.umat), 6);
  d.elem_size.put(real(s.esize), 1);
  d.elem_stiffness.put(real(s.stiffness), 6);

  // The group's erosion checks (the part's limits and the increment bound);
  // an element failed before carries no stress.
  const double* part = ra + ip_part_rdata;
  launch_strain_erosion(d.elem_fail.get(), d.strain.get(), d.strain_inc.get(), part[6], part[7], true, 1, 1,
                        nullptr, d.stress.get());
  CHECK(cudaDeviceSynchronize());
  d.stress.take(real(s.stress), 6);
  d.elem_fail.take(ia + *s.fail, 1);
  book_stress_work_half(StressWorkEnd::start);

  MaterialGroup g;
  g.material_type = type_;
  g.element_count = 1;
  g.history_size = static_cast<uint32_t>(hl);
  g.eos_id = eos_id;
  g.traits = material_unit_traits(type_);
  MaterialGroupArrays a;
  a.mat_parm = ra + ip_mat_parm;
  a.eos_parm = eos_id > 0 ? ra + ip_eos_parm : nullptr;
  a.ip_fail = d.ip_fail.get();
  a.elem_fail = d.elem_fail.get();
  a.curve_head = d.curve_head.get();
  a.curve_points = d.curve_points.get();
  a.ip_work_a = a.ip_work_b = d.ip_work.get();
  a.strain = d.strain.get();
  a.strain_inc = d.strain_inc.get();
  a.stress = d.stress.get();
  a.volume0 = d.volume0.get();
  a.volume = d.volume.get();
  a.history = d.history.get();
  a.eos_data = d.eos_data.get();
  a.defgrad = d.defgrad.get();
  a.rotation = d.rotation.get();
  a.stretch = d.stretch.get();
  a.elem_size = d.elem_size.get();
  a.elem_stiffness = d.elem_stiffness.get();
  a.ip_bulk = d.ip_bulk.get();
  a.ip_shear = d.ip_shear.get();
  a.ip_work_c = d.ip_work_c.get();
  a.ip_work_d = d.ip_work_d.get();
  a.temperature = d.temperature.get();
  a.elem_value = d.elem_value.get();
  MaterialGroupValues v;
  v.thermal = thermal_active;
  v.eos_id = eos_id;
  v.ips_per_element = 1;
  v.element_count = 1;
  v.family_code = tet;
  v.ip_count = 1;
  v.slice_ip_count = 1;
  v.time_step = time_step;
  v.sim_time = sim_time;
  // A failed element keeps its state: the unit's kernels skip it.
  if (ia[*s.fail] == 0) {
    CHECK(run_group_material(g, a, v, eos_id > 0 ? ia[ip_eos_type] : 0, nullptr));
    CHECK(cudaDeviceSynchronize());
  }
  d.stress.take(real(s.stress), 6);
  if (hl > 0) d.history.take(history, hl);
  d.eos_data.take(real(s.eosdata), 3);
  d.elem_stiffness.take(real(s.stiffness), 6);
  int32_t code = 0;
  d.elem_fail.take(&code, 1);
  // An element that leaves the update failed does no work with its new
  // stress (its forces are skipped): its point energy and its part take no
  // second half, as on the host and in the device's stress job.
  if (code == 0) book_stress_work_half(StressWorkEnd::end);
  eos_volume_work(ra + ip_tetl_deps, real(s.volume), real(s.eosdata), 1);
  // The unit's codes as the host's run reports them after the device job.
  if (code == lee_tarver::stop_flag) lee_tarver_stop_from_history(1, tet);
  if (code > 1) report_eroded_element(1, tet, code);
}

}  // namespace material_driver
