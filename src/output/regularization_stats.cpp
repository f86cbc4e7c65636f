/*
 * Links regularization entries to elements and condenses integration-point results into a few
 * numbers per element. Set-up writes entry numbers into the family's marker segment in ia; the
 * statistics pass visits only elements whose marker is not 0, so init_regularization must run
 * before it. Results go through set_regularization_stats into ra, and get_regularization_stats
 * reads them back at the same offset. Elements, entries and integration points count from 1, array
 * offsets from 0.
 */
#include "output/regularization_stats.h"

#include <algorithm>
#include <vector>

#include "database/command_codes.h"
#include "database/history_access.h"
#include "database/element_families.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "materials/material_state.h"
#include "model/geometry/entity_selection.h"
#include "state/family_codes.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"

namespace {

// Marker and statistics segments by family code.
int64_t* const marker_segment[10] = {nullptr,      &ip_reg_tetl, &ip_reg_hexl, &ip_reg_tetq, &ip_reg_hexq,
                                     &ip_reg_tetc, &ip_reg_hexc, &ip_reg_pril, &ip_reg_priq, &ip_reg_pric};
// Holds addresses of the segment offsets, not their values, so an offset assigned during set-up is
// seen at the next use.
int64_t* const stats_segment[10] = {nullptr,          &ip_reg_eps_tetl, &ip_reg_eps_hexl, &ip_reg_eps_tetq,
                                    &ip_reg_eps_hexq, &ip_reg_eps_tetc, &ip_reg_eps_hexc, &ip_reg_eps_pril,
                                    &ip_reg_eps_priq, &ip_reg_eps_pric};
// Integration points scanned per family (the first ones of the element).
constexpr int32_t scanned_points[10] = {0, 0, 8, 4, 8, 4, 8, 6, 6, 6};

bool full_record(int32_t family) { return family == family_hexq || family == family_hexc; }

// Element 3 starts at the family's offset + 10, as each element has 5 values.
int64_t stats_at(int32_t e, int32_t f) { return *stats_segment[f] + regularization_stats_width * int64_t{e - 1}; }

// Second damage of point ip: an element keeps one value per corner point, and
// only when a material keeps corner damage (else the segments do not exist).
// Points past the corner values have none and read 0.
double corner_damage(int32_t e, int32_t f, int32_t ip) {
  if (corner_damage_used != 1 || ip > dmgb_values_per_element[f]) return 0.0;
  return element_ip_dmgb_get(e, f, ip);
}

}  // namespace

void init_regularization() {
  const int32_t entries = entries_of(command_regularize);
  for (int32_t d = 1; d <= entries; ++d) {
    for (int32_t k = 1; k <= 6; ++k)
      ra[ip_reg_rdata + regularization_record_width * int64_t{d - 1} + k - 1] = entry_real(command_regularize, d, k);
    // Parameters 1 and 2 double as the selection: the type of entity and its id.
    const int32_t type = entry_int(command_regularize, d, 1);
    const int32_t id = entry_int(command_regularize, d, 2);
    for (int32_t f = 1; f <= 9; ++f) {
      if (element_count[f] <= 0) continue;
      std::vector<int32_t> flags(static_cast<size_t>(element_count[f]), 0);
      select_entity_elements(type, id, f, flags, command_regularize);
      // Only flagged elements are written, so a later entry replaces an earlier mark and leaves
      // the others standing.
      for (int32_t e = 1; e <= element_count[f]; ++e)
        if (flags[static_cast<size_t>(e - 1)] == 1) ia[*marker_segment[f] + e - 1] = d;
    }
  }
}

void regularization_element_stats() {
  if (regularization_active != 1) return;
  for (int32_t f = 2; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (ia[*marker_segment[f] + e - 1] == 0) continue;
      // The minimum starts high so that the first strain replaces it; the maxima start at 0 and
      // cannot fall below it. Strains 0.02, 0.05 and 0.01 give 0.01 and 0.05.
      double stats[5] = {1e20, 0.0, 0.0, 0.0, 0.0};
      for (int32_t ip = 1; ip <= scanned_points[f]; ++ip) {
        const double eps = element_ip_plastic_strain(e, f, ip);
        stats[0] = std::min(stats[0], eps);
        stats[1] = std::max(stats[1], eps);
        stats[2] = std::max(stats[2], corner_damage(e, f, ip));
      }
      // Point 27 lies past the eight scanned points, so it is read separately; the cubic family
      // takes the largest values of points 57 to 64 instead.
      if (f == family_hexq) {
        stats[3] = element_ip_plastic_strain(e, f, 27);
        stats[4] = corner_damage(e, f, 27);
      } else if (f == family_hexc) {
        for (int32_t ip = 57; ip <= 64; ++ip) {
          stats[3] = std::max(stats[3], element_ip_plastic_strain(e, f, ip));
          stats[4] = std::max(stats[4], corner_damage(e, f, ip));
        }
      }
      set_regularization_stats(e, f, stats);
    }
  }
}

// The family test comes first because other codes have no marker segment to index.
int32_t regularization_entry_of_element(int32_t element, int32_t family) {
  if (!is_solid_family(family)) return 0;
  return ia[*marker_segment[family] + element - 1];
}

// Clearing all five first leaves defined values on the early return and in the slots a short
// record does not fill.
void get_regularization_stats(int32_t element, int32_t family, double stats[5]) {
  std::fill(stats, stats + 5, 0.0);
  if (!is_solid_family(family)) return;
  const int32_t n = full_record(family) ? 5 : 2;
  for (int32_t k = 0; k < n; ++k) stats[k] = ra[stats_at(element, family) + k];
}

void set_regularization_stats(int32_t element, int32_t family, const double stats[5]) {
  if (!is_solid_family(family)) return;
  const int32_t n = full_record(family) ? 5 : 2;
  for (int32_t k = 0; k < n; ++k) ra[stats_at(element, family) + k] = stats[k];
}

// Entry numbers start at 1: entry 2 is read from offset 100.
void regularization_record(int32_t d, double parameters[6]) {
  for (int32_t k = 0; k < 6; ++k) parameters[k] = ra[ip_reg_rdata + regularization_record_width * int64_t{d - 1} + k];
}
