/*
 * Computes the current material directions of live elements and packs them into flat arrays
 * grouped by material. The direction count of a material decides both whether it forms a group and
 * how many vectors each of its elements adds, so the count and the per-element function must agree
 * on the types they handle. Elements are collected over all families, sorted, and then evaluated
 * one by one in group order.
 */
#include "output/result_material_directions.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/point_accessors.h"
#include "database/work_arrays.h"
#include "database/history_tables.h"
#include "model/parts/part_tables.h"
#include "state/material_type_codes.h"
#include "state/run_control.h"

namespace {

// Parameters (1-based) of the layered type: ply count, then seven ply
// angles in radians; of the fabric type: four fibre volume fractions.
constexpr int32_t multilayer_ply_count_slot = 15;
constexpr int32_t multilayer_max_plies = 7;
constexpr int32_t fabric_fraction_slot = 19;
constexpr int32_t fabric_families = 4;

// Returns 0 when there is no direction block, which both callers test before they read any
// history. The range check keeps types outside the history table from being looked up.
int32_t direction_position(int32_t type) {
  if (type < 1 || type >= history_table_size) return 0;
  return history_position(his_pos_material_direction, type);
}

void normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) return;
  for (int k = 0; k < 3; ++k) v[k] /= length;
}

}  // namespace

int32_t material_direction_count(int32_t m) {
  const int32_t type = material_type_of(m);
  if (direction_position(type) == 0) return 0;
  switch (type) {
    case material_type_metal:
    case material_type_forming:
    case material_type_orthotropic:
    case material_type_forming_r:
      return 3;
    case material_type_multilayer: {
      // The clamp matches the seven angle parameters that follow the count (16 to 22) and runs
      // before the cast: 2.9999 gives 3 plies, 9 gives 7.
      const double plies = std::nearbyint(material_parameter(m, multilayer_ply_count_slot));
      return static_cast<int32_t>(std::clamp(plies, 0.0, double{multilayer_max_plies}));
    }
    case material_type_fabric: {
      int32_t count = 0;
      for (int32_t k = 0; k < fabric_families; ++k)
        if (material_parameter(m, fabric_fraction_slot + k) > 0.0) ++count;
      return count;
    }
    default:
      return 0;
  }
}

void element_material_direction(int32_t e, int32_t f, int32_t j, double out[3]) {
  const int32_t m = element_material(e, f);
  const int32_t type = material_type_of(m);
  const int32_t base = direction_position(type);
  // Cleared before the early return, so a type without a direction block yields a zero vector.
  out[0] = out[1] = out[2] = 0.0;
  if (base == 0) return;
  const bool initial = sim_time == 0.0;
  for (int32_t p = 1; p <= points_per_element[f]; ++p) {
    double d[3];
    if (type == material_type_multilayer) {
      const double angle = material_parameter(m, multilayer_ply_count_slot + j);
      double a[3], b[3];
      for (int32_t k = 0; k < 3; ++k) {
        element_ip_history_get(e, f, p, base + k, a[k]);
        element_ip_history_get(e, f, p, base + 3 + k, b[k]);
      }
      for (int32_t k = 0; k < 3; ++k) d[k] = std::cos(angle) * a[k] + std::sin(angle) * b[k];
    } else {
      // Directions lie one after another, three values each: j = 2 reads base + 3 to base + 5.
      for (int32_t k = 0; k < 3; ++k) element_ip_history_get(e, f, p, base + 3 * (j - 1) + k, d[k]);
    }
    double F[9];  // column order
    if (initial) {
      element_ip_initial_f_get(e, f, p, F);
    } else {
      element_ip_deformation_gradient(e, f, p, F);
    }
    double pushed[3];
    for (int32_t i = 0; i < 3; ++i) pushed[i] = F[i] * d[0] + F[i + 3] * d[1] + F[i + 6] * d[2];
    // Normalising before the sum gives every point equal weight, however much its gradient
    // stretches the direction. Pushed vectors (2,0,0) and (0,1,0) give an element direction of
    // about (0.707, 0.707, 0).
    normalise(pushed);
    for (int32_t k = 0; k < 3; ++k) out[k] += pushed[k];
  }
  normalise(out);
}

MaterialDirections material_direction_arrays() {
  MaterialDirections result;
  std::vector<int32_t> counts(static_cast<size_t>(n_materials) + 1, 0);
  for (int32_t m = 1; m <= n_materials; ++m) counts[m] = material_direction_count(m);

  // (material, user ID, index, family) of every live element with directions.
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> members;
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      const int32_t m = element_material(e, f);
      // The range test on m must come before counts[m], which has entries for 0 to n_materials
      // only.
      if (m < 1 || m > n_materials || counts[m] == 0 || element_fail_get(e, f) != 0) continue;
      members.emplace_back(m, solid_element_i2u(e, f), e, f);
    }
  }
  // Tuples compare material first, then user ID. The group loop below relies on this order,
  // because it takes each material's members as one unbroken run and never moves next backwards.
  std::sort(members.begin(), members.end());

  size_t next = 0;
  for (int32_t m = 1; m <= n_materials; ++m) {
    if (counts[m] == 0) continue;
    result.group_count += 1;
    result.material_ids.push_back(mat_i2u(m));
    result.directions_per_element.push_back(counts[m]);
    // Starts are 1-based and taken before the group's elements are added. A material whose
    // elements have all failed still gets a group, with an empty range.
    result.element_start.push_back(static_cast<int32_t>(result.elements.size()) + 1);
    result.vector_start.push_back(static_cast<int32_t>(result.vectors.size() / 3) + 1);
    for (; next < members.size() && std::get<0>(members[next]) == m; ++next) {
      const auto [material, user_id, e, f] = members[next];
      result.elements.push_back(user_id);
      for (int32_t j = 1; j <= counts[m]; ++j) {
        double d[3];
        element_material_direction(e, f, j, d);
        result.vectors.insert(result.vectors.end(), d, d + 3);
      }
    }
  }
  // A closing entry lets the last group's end be read like the others. Two elements with 3
  // directions followed by one with 2 give element starts 1, 3, 4 and vector starts 1, 7, 9.
  result.element_start.push_back(static_cast<int32_t>(result.elements.size()) + 1);
  result.vector_start.push_back(static_cast<int32_t>(result.vectors.size() / 3) + 1);
  return result;
}
