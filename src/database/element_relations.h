// The chain element -> part -> material (-> material type) and part ->
// equation of state, and per-part summaries over the solid elements.
//
// Element-level accessors take (index within family, family code) and answer
// 0 (0.0 for the mass) for codes they do not handle: the part and the
// equation of state follow solids, shells and rebar trusses (200, whose part
// is found from the user part ID in integer 10 of its 100-integer record); the material and its type
// follow solids and shells only.
#pragma once

#include <cstdint>

#include "database/element_families.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/material_type_codes.h"

inline int32_t element_part(int32_t e, int32_t f) {
  if (is_solid_family(f)) return ia[*family_segments[f].pid + e - 1];
  if (f == family_shell) return ia[ip_shell_pid + e - 1];
  if (f == family_rebar) return part_u2i(ia[ip_rebar_itruss + 100 * static_cast<int64_t>(e - 1) + 9], 0);
  return 0;
}

inline int32_t part_material(int32_t part) { return ia[ip_part_matid + part - 1]; }
inline int32_t material_type_of(int32_t material) { return ia[ip_mat_type + material - 1]; }
inline int32_t part_material_type(int32_t part) { return material_type_of(part_material(part)); }

inline int32_t element_material(int32_t e, int32_t f) {
  if (!is_solid_family(f) && f != family_shell) return 0;
  return part_material(element_part(e, f));
}

inline int32_t element_material_type(int32_t e, int32_t f) {
  if (!is_solid_family(f) && f != family_shell) return 0;
  return material_type_of(element_material(e, f));
}

// The rigid flag of every part, index 1..n_parts (entry 0, for an element
// without a part, is 0): 1 when the part's material is the rigid one (type
// 4). A phase takes the table once, outside its loop over elements, and
// then reads one byte per element where element_material_type makes two
// dependent look-ups; `any` is false when no part is rigid, so that the
// loop need not read the element's part at all. Refreshed by every call
// (materials may change between phases); the table is grown, never shrunk.
struct RigidParts {
  const uint8_t* flag;
  bool any;
  bool operator()(int32_t part) const { return any && flag[part] != 0; }
};
RigidParts rigid_parts();

inline int32_t element_eos(int32_t e, int32_t f) {
  if (!is_solid_family(f) && f != family_shell && f != family_rebar) return 0;
  return ia[ip_part_eosid + element_part(e, f) - 1];
}

inline double element_mass(int32_t e, int32_t f) {
  if (is_solid_family(f)) return ra[*family_segments[f].mass + e - 1];
  if (f == family_shell) return ra[ip_shell_mass + e - 1];
  return 0.0;
}

// Calls visit(family, element) for every solid element of the part, families
// in code order, elements in index order.
template <class Visit>
void for_each_solid_of_part(int32_t part, Visit visit) {
  for (int32_t f = 1; f <= 9; ++f) {
    const int64_t pid = *family_segments[f].pid;
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (ia[pid + e - 1] == part) visit(f, e);
    }
  }
}

// 1 when no solid element and no shell belongs to the part, else 0.
int32_t part_is_empty(int32_t part);
// Sum of the current point volumes of the part's solid elements.
double part_volume(int32_t part);
// Number of solid elements of the part.
int32_t part_element_count(int32_t part);
