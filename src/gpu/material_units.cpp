// Grouping, traits and the dispatch table of the device material units
// (material_units.h).
#include "gpu/material_units.h"

#include "gpu/kernels/material_global.h"
#include "state/material_slots.h"
#include "state/material_type_codes.h"
#include "state/part_record.h"

namespace {

// Material type 4 (rigid) updates no stress: on a thermal step its points'
// history (the temperature alone) takes the temperatures.
cudaError_t run_material_rigid(const MaterialGroupArrays& a, const MaterialGroupValues& v, cudaStream_t stream) {
  if (v.thermal != 0 && a.temperature != nullptr && a.history != nullptr)
    launch_mat_modify_thermal(a.temperature, a.history, v.ip_count, 4, stream);
  return cudaSuccess;
}

const MaterialUnitRow rigid_row{run_material_rigid, {true, false, 0}, false};

// The built-in rows; each unit adds its own.
const MaterialUnitRow* unit_rows[material_unit_table_size] = {nullptr, nullptr, nullptr, nullptr, &rigid_row};

}  // namespace

const MaterialUnitRow* material_unit_row(int32_t type) {
  return type > 0 && type < material_unit_table_size ? unit_rows[type] : nullptr;
}

void set_material_unit_row(int32_t type, const MaterialUnitRow* row) {
  if (type > 0 && type < material_unit_table_size) unit_rows[type] = row;
}

MaterialUnitTraits material_unit_traits(int32_t type) {
  // The temperature slot is where the host keeps the point temperature in
  // the type's history (its temperature position less 1); a type whose host
  // history holds none has no temperature (29), and 33 keeps it beside its
  // twenty values.
  switch (type) {
    case material_type_elastic:
      return {true, true, 6};
    case material_type_johnson_cook:
    case material_type_zerilli_armstrong:
      return {true, false, 2};
    case material_type_metal:
      return {true, false, 1};
    case material_type_creep:
    case material_type_visco_plastic:
      return {true, true, 3};
    case material_type_forming_r:
      return {true, false, 20};
    case material_type_trip:
      return {true, true, 4};
    case material_type_hss:
      return {true, true, 1};
    case material_type_jh_ceramic:
    case material_type_hjc_concrete:
    case material_type_mooney_rivlin:
    case material_type_tissue:
    case material_type_ceramic:
    case material_type_concrete:
    case material_type_cable:
    case material_type_bergstrom_boyce:
    case material_type_viscous_foam:
    case material_type_lee_tarver:
    case material_type_glass:
    case material_type_concrete_2018:
    // The orthotropic solid's rate filter factor (word 4) weighs its viscous
    // term (word 3) in the host's time step.
    case material_type_orthotropic:
      return {false, true, 0};
    case material_type_granular:
    case material_type_foam:
    case material_type_multilayer:
    case material_type_granular_cap:
    case material_type_jc_field:
    case material_type_hoek_brown:
    case material_type_hybrix:
    case material_type_fabric:
      return {false, false, 0};
    default:
      return {true, false, 0};
  }
}

MaterialGrouping build_material_groups(const ElemProcessInitParam& slice) {
  MaterialGrouping out;
  const int32_t n = slice.n_elem;
  out.rigid_flags.assign(static_cast<size_t>(n > 0 ? n : 0), 0);
  if (n <= 0) return out;
  const int32_t history_start = slice.lochis != nullptr ? slice.lochis[0] : 1;
  int32_t previous_material = -1;
  double previous_l7 = -1.0, previous_l8 = -1.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = slice.pid[i];
    const int32_t m = slice.part_matid[p - 1];
    const int32_t t = slice.mat_type[m - 1];
    // Without part records (a slice built by hand) no erosion limits.
    const double* part =
        slice.part_rdata != nullptr ? slice.part_rdata + static_cast<int64_t>(part_rdata_width) * (p - 1) : nullptr;
    const double l7 = part != nullptr ? part[part_slot_erosion_strain - 1] : 0.0;
    const double l8 = part != nullptr ? part[part_slot_volumetric_erosion - 1] : 0.0;
    const int32_t q = slice.part_eosid != nullptr ? slice.part_eosid[p - 1] : 0;
    if (q > 0) out.has_eos = true;
    out.rigid_flags[static_cast<size_t>(i)] = t == 4 ? 1 : 0;
    // Compared as doubles: an unordered pair (a NaN) counts as a change.
    const bool same = m == previous_material && l7 == previous_l7 && l8 == previous_l8;
    if (same) continue;
    if (!out.groups.empty()) {
      MaterialGroup& last = out.groups.back();
      last.element_count = i - static_cast<int32_t>(last.first_element);
    }
    MaterialGroup g;
    g.material_type = t;
    g.material_index = m - 1;
    g.first_element = static_cast<uint32_t>(i);
    g.element_count = n - i;
    g.history_offset = slice.lochis != nullptr ? slice.lochis[i] - history_start : 0;
    g.history_size = static_cast<uint32_t>(slice.mat_history_size != nullptr ? slice.mat_history_size[t - 1] : 0);
    g.eos_id = q;
    g.eos_offset = q > 0 ? static_cast<uint32_t>(q - 1) * 50u : 0u;
    g.erosion_strain_limit = l7;
    g.erosion_volume_limit = l8;
    g.part_index = p;
    g.traits = material_unit_traits(t);
    if (q > 0) g.traits.writes_stiffness = true;
    if (g.traits.writes_stiffness) out.has_stiffness_trait = true;
    if (t != 4) out.all_rigid = false;
    out.groups.push_back(g);
    previous_material = m;
    previous_l7 = l7;
    previous_l8 = l8;
  }
  return out;
}

int32_t slice_stresses_on_device(const MaterialGrouping& grouping, const double* mat_parm) {
  for (const MaterialGroup& g : grouping.groups) {
    const MaterialUnitRow* row = material_unit_row(g.material_type);
    if (row == nullptr) return 0;
    if (row->damage_instances && mat_parm != nullptr) {
      const int32_t damage = rounded_setting(mat_parm[100 * static_cast<int64_t>(g.material_index) + slot_damage_type - 1]);
      if (damage < 0 || damage > 12) return 0;
    }
  }
  return 1;
}
