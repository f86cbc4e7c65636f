/*
 * Finds and changes the history values of integration points directly in the real work array ra. A
 * call resolves the element's material type, turns element, family, point and type into a position
 * and, for a named value, adds the offset that the position table gives for the type. Position 0
 * stands for a value that is not kept, so the named getters answer 0 and the setters leave ra
 * alone. The history tables and the elements' start offsets must be filled before the first call.
 * Density takes this path for one material type only and otherwise comes from the material
 * parameters.
 */
#include "database/history_access.h"

#include "database/element_families.h"
#include "database/element_relations.h"
#include "gpu/gpu_element_data.h"
#include "database/history_tables.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace {

// Position in ra of history value 1 of point ip of a solid element of
// material type t.
int64_t history_at(int32_t e, int32_t f, int32_t ip, int32_t t) {
  // The start read from ia is 1-based within the family's segment, hence the - 1. With the segment
  // at 1000, a start of 41, 20 values per point and ip = 3, the result is 1000 + 41 - 1 + 2 x 20 =
  // 1080. The caller must have checked that f is solid.
  const FamilySegments& s = family_segments[f];
  return *s.history + ia[*s.lochis + e - 1] - 1 + static_cast<int64_t>(ip - 1) * his_length[t];
}

// Position in ra of the named value of the table for a solid element, or 0
// when its type keeps none (or the code is not a solid one).
int64_t named_at(int32_t e, int32_t f, int32_t ip, const int32_t* table) {
  if (!is_solid_family(f)) return 0;
  const int32_t t = element_material_type(e, f);
  const int32_t p = history_position(table, t);
  if (p == 0) return 0;
  return history_at(e, f, ip, t) + p - 1;
}

double named_get(int32_t e, int32_t f, int32_t ip, const int32_t* table) {
  const int64_t at = named_at(e, f, ip, table);
  return at == 0 ? 0.0 : ra[at];
}

void named_set(int32_t e, int32_t f, int32_t ip, const int32_t* table, double value) {
  const int64_t at = named_at(e, f, ip, table);
  if (at != 0) ra[at] = value;
}

double material_parameter_1(int32_t material) {
  return ra[ip_mat_parm + static_cast<int64_t>(material - 1) * 100];
}

}  // namespace

void element_ip_history_get(int32_t e, int32_t f, int32_t ip, int32_t k, double& value) {
  if (!is_solid_family(f)) {
    value = 0.0;
    return;
  }
  // k must lie within 1..his_length: with 8 values per point, k = 9 of point 1 is already value 1
  // of point 2.
  value = ra[history_at(e, f, ip, element_material_type(e, f)) + k - 1];
}

void element_ip_history_set(int32_t e, int32_t f, int32_t ip, int32_t k, double value) {
  if (!is_solid_family(f)) return;
  ra[history_at(e, f, ip, element_material_type(e, f)) + k - 1] = value;
}

void element_ip_history_copy(int32_t e, int32_t f, int32_t ip, int32_t k1, int32_t k2,
                             double* out) {
  // On this return out keeps its old contents; otherwise value k1 lands in out[0].
  if (!is_solid_family(f) || k2 < k1) return;
  const int64_t at = history_at(e, f, ip, element_material_type(e, f));
  for (int32_t k = k1; k <= k2; ++k) out[k - k1] = ra[at + k - 1];
}

double element_ip_damage_get(int32_t e, int32_t f, int32_t ip) {
  return named_get(e, f, ip, his_pos_damage);
}

void element_ip_damage_set(int32_t e, int32_t f, int32_t ip, double value) {
  named_set(e, f, ip, his_pos_damage, value);
}

void element_ip_damage_add(int32_t e, int32_t f, int32_t ip, double increment) {
  // The damage position decides whether anything is added, even when the increment goes elsewhere.
  // Type 34 lists damage at 8 and increments at 6, so value 6 grows; type 2 lists only damage at
  // 4, so value 4 grows.
  if (named_at(e, f, ip, his_pos_damage) == 0) return;
  int64_t at = named_at(e, f, ip, his_pos_damage_increment);
  if (at == 0) at = named_at(e, f, ip, his_pos_damage);
  ra[at] += increment;
}

double element_ip_crack_damage_get(int32_t e, int32_t f, int32_t ip) {
  return named_get(e, f, ip, his_pos_crack_damage);
}

void element_ip_crack_damage_set(int32_t e, int32_t f, int32_t ip, double value) {
  named_set(e, f, ip, his_pos_crack_damage, value);
}

double element_ip_yield_stress_get(int32_t e, int32_t f, int32_t ip) {
  return named_get(e, f, ip, his_pos_yield_stress);
}

void element_ip_yield_stress_set(int32_t e, int32_t f, int32_t ip, double& value) {
  if (!is_solid_family(f)) {
    value = 0.0;
    return;
  }
  named_set(e, f, ip, his_pos_yield_stress, value);
}

void element_ip_yield_stress_put(int32_t e, int32_t f, int32_t ip, double value) {
  named_set(e, f, ip, his_pos_yield_stress, value);
}

double element_ip_plastic_strain_get(int32_t e, int32_t f, int32_t ip) {
  const int64_t at = named_at(e, f, ip, his_pos_plastic_strain);
  if (at == 0) return 0.0;
  if (gpu_run != 1) return ra[at];
  // The buffer starts with the host value, so that an element no device
  // holds (or a build without a GPU solver) answers with it.
  double buffer[max_element_points];
  // Just this point's entry is preset, so no other entry may be relied on after the call.
  buffer[ip - 1] = ra[at];
  gpu_get_element_data(f, gpu_array_plastic_strain, e, buffer);
  return buffer[ip - 1];
}

double element_ip_plastic_strain(int32_t e, int32_t f, int32_t ip) {
  return named_get(e, f, ip, his_pos_plastic_strain);
}

double element_density(int32_t e, int32_t f) {
  if (!is_solid_family(f) && f != family_shell) return 0.0;
  const int32_t t = element_material_type(e, f);
  if (t != material_type_jc_field) return material_parameter_1(element_material(e, f));
  // history_at works for solid families only, so shells must leave before it.
  if (f == family_shell) return 0.0;
  return ra[history_at(e, f, 1, t)];
}

double part_density(int32_t part) { return material_parameter_1(part_material(part)); }

void element_density_store(int32_t e, int32_t f, double value) {
  if (!is_solid_family(f)) return;
  for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
    // The stride is that of this one type, so the element must be of it.
    ra[history_at(e, f, ip, material_type_jc_field)] = value;
  }
}
