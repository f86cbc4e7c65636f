// The device material units of a slice: the grouping of the slice's
// elements into runs of one material (MaterialGroup), the records every
// unit's host driver receives (MaterialGroupArrays, MaterialGroupValues),
// the traits a unit declares and the dispatch table from material type to
// the unit's driver. A material type without a row in the table has no
// device unit: its elements' stresses are updated on the host, and a slice
// that holds one does not update stresses on its device.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/job_records.h"
#include "platform/device_api.h"

// What a unit declares of itself: whether the material keeps the point
// temperature in its history (at temperature_slot, counted from 0), and
// whether its driver writes the element stiffness records that go back to
// the host after the group's material work.
struct MaterialUnitTraits {
  bool has_temperature = true;
  bool writes_stiffness = false;
  int32_t temperature_slot = 0;
};

// One run of consecutive elements of a slice that share a material and
// their part's two erosion limits.
struct MaterialGroup {
  int32_t material_type = 0;
  int32_t material_index = 0;   // zero-based row of 100 parameters
  uint32_t first_element = 0;   // within the slice
  int32_t element_count = 0;
  int32_t history_offset = 0;   // of its first value within the slice's history
  uint32_t history_size = 0;    // values per point of the material type
  int32_t eos_id = 0;           // one-based, of the first element's part; 0 none
  uint32_t eos_offset = 0;      // (eos_id - 1) x 50; 0 without
  double erosion_strain_limit = 0.0;
  double erosion_volume_limit = 0.0;
  int32_t part_index = 0;       // one-based, of the first element
  MaterialUnitTraits traits;    // writes_stiffness forced on with an eos_id
};

// The step values of one group, read-only for the unit.
struct MaterialGroupValues {
  int32_t thermal = 0;
  int32_t damage_output = 0;
  int32_t eos_id = 0;
  uint64_t ips_per_element = 0;
  uint64_t element_count = 0;
  uint64_t family_code = 0;
  uint64_t ip_count = 0;        // of the group
  uint64_t slice_ip_count = 0;  // of the slice: the stride of plane arrays
  double time_step = 0.0;
  double sim_time = 0.0;
  uint8_t option_flag = 0;
  uint8_t temperature_transfer = 0;
};

// The arrays of one group, each advanced to the group's first point or
// element (the curve tables are whole). Host: mat_parm, eos_parm; all
// others device. An array the slice does not hold is null.
struct MaterialGroupArrays {
  const double* mat_parm = nullptr;   // 100 parameters of the material
  const double* eos_parm = nullptr;   // 50 of the part's equation of state
  int32_t* ip_fail = nullptr;         // 1 per point: 1 failed
  int32_t* elem_fail = nullptr;       // 1 per element: the erosion code
  const int32_t* curve_head = nullptr;
  const double* curve_points = nullptr;
  double* ip_work_a = nullptr;        // work plane 0 (strain rate, volumetric increment)
  double* strain = nullptr;           // 6 per point, engineering shears
  double* ip_work_b = nullptr;        // the same address as ip_work_a
  double* strain_inc = nullptr;       // 6 per point, engineering shears
  double* stress = nullptr;           // 6 per point
  double* volume0 = nullptr;
  double* volume = nullptr;
  double* history = nullptr;          // history_size per point
  double* eos_data = nullptr;         // planes: pressure, energy, third value
  double* defgrad = nullptr;          // 9 planes
  double* rotation = nullptr;         // 9 per point
  double* stretch = nullptr;          // 6 per point
  double* elem_size = nullptr;
  double* elem_stiffness = nullptr;   // 6 per element
  double* ip_bulk = nullptr;          // into stiffness slot 1
  double* ip_shear = nullptr;         // into stiffness slot 0
  double* ip_work_c = nullptr;        // into stiffness slot 2
  double* ip_work_d = nullptr;        // into stiffness slot 3
  double* temperature = nullptr;
  float* ip_damage = nullptr;
  float* ip_plastic_strain = nullptr;
  float* elem_value = nullptr;        // regularization factor per element
  // Host, 1 per point: where a unit that reports points (the sheet-forming
  // unit's unconverged returns) leaves each point's value, 0 for none; null
  // when the job takes none.
  double* notice = nullptr;
};

// A unit's host driver: queues the group's material work on the stream and
// returns the status of its last call. Every launch it makes is checked.
using MaterialDriver = cudaError_t (*)(const MaterialGroupArrays&, const MaterialGroupValues&, cudaStream_t);

// A row of the dispatch table. takes_eos: a part's equation of state
// replaces the unit's mean stress after the unit (the host's rule).
// damage_instances: the unit has one kernel instance a damage type 0..12,
// and a material of another damage type stays on the host.
struct MaterialUnitRow {
  MaterialDriver driver = nullptr;
  MaterialUnitTraits traits;
  bool takes_eos = false;
  bool damage_instances = false;
};

// Material types 1 to 99 (0 unused).
inline constexpr int32_t material_unit_table_size = 100;

// The row of a material type, null when the type has no device unit.
const MaterialUnitRow* material_unit_row(int32_t type);
// Sets (or, with null, clears) the row of a type: each unit installs its
// row; tests install their own.
void set_material_unit_row(int32_t type, const MaterialUnitRow* row);

// The traits of a material type's unit ({true, false, 0} for a type that
// declares none).
MaterialUnitTraits material_unit_traits(int32_t type);

// Integer settings held in real parameters: floor(x + 0.5) (a value beyond
// the int32 range or NaN gives the smallest int32, which no setting
// means); a curve number (one-based, 0 none) as its zero-based reference,
// -1 for none (and for such a value).
inline int32_t rounded_setting(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(r);
}
inline int32_t curve_reference(double x) {
  const int32_t r = rounded_setting(x);
  return r == INT32_MIN ? -1 : r - 1;
}

// The groups of a slice and the flags the grouping sets.
struct MaterialGrouping {
  std::vector<MaterialGroup> groups;
  std::vector<int32_t> rigid_flags;  // per element: 1 for material type 4
  bool has_eos = false;              // some part has an equation of state
  bool all_rigid = true;             // every group of type 4, or no group
  bool has_stiffness_trait = false;  // some group writes stiffness records
};

// Groups the slice's elements (slice.first_elem on, slice.n_elem of them):
// a new group starts where the material or either erosion limit (reals 7
// and 8 of the part record) differs from the element before (a NaN limit
// always differs). A group takes its first element's part and equation of
// state; its history offset is its first element's history index less the
// slice's first (slice.lochis, advanced to the slice).
MaterialGrouping build_material_groups(const ElemProcessInitParam& slice);

// 1 when every group's material type has a row (and, for a unit with one
// instance a damage type, its material's damage type, parameter
// slot_damage_type of mat_parm (100 a material), lies in 0..12): the
// slice's stresses are updated on its device; 0 sends the whole slice's
// stress update to the host.
int32_t slice_stresses_on_device(const MaterialGrouping& grouping, const double* mat_parm);
