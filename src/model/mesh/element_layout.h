// Layout of the per-family element segments: one segment per solid family
// and quantity (ip_hexl_stress ...), element after element in the family's
// internal order, per-point quantities point after point inside the
// element's slice. The widths below are per element.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/run_control.h"

inline constexpr const char* family_stems[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                                 "tetc", "hexc", "pril", "priq", "pric"};
// Natural-coordinate derivatives kept per point.
inline constexpr int32_t natural_derivative_width[10] = {0, 12, 9, 12, 9, 12, 9, 9, 12, 12};
// Size scale factors and cluster memberships per element.
inline constexpr int32_t size_factor_width[10] = {0, 2, 4, 2, 4, 2, 4, 3, 3, 3};
inline constexpr int32_t cluster_width[10] = {0, 1, 3, 1, 3, 1, 3, 2, 2, 2};
// Local faces and edges of an element.
inline constexpr int32_t family_faces[10] = {0, 4, 6, 4, 6, 4, 6, 5, 5, 5};
inline constexpr int32_t family_edges[10] = {0, 6, 12, 6, 12, 6, 12, 9, 9, 9};

// "ip_" + stem + "_" + quantity.
inline std::string family_segment_name(int32_t family, std::string_view quantity) {
  return "ip_" + std::string(family_stems[family]) + "_" + std::string(quantity);
}

// Creates the quantity's segment of every family (family-code order) with
// element_count(f) x per_element(f) entries.
template <class PerElement>
void create_family_segments(std::string_view quantity, std::string_view kind,
                            PerElement&& per_element);

// Entries per element of a per-point quantity with width values per point.
inline int64_t per_point(int32_t family, int32_t width) {
  return int64_t{points_per_element[family]} * width;
}

#include "database/model_counts.h"
#include "model/setup_support.h"

template <class PerElement>
void create_family_segments(std::string_view quantity, std::string_view kind,
                            PerElement&& per_element) {
  for (int32_t f = 1; f <= 9; ++f) {
    create_segment(family_segment_name(f, quantity), kind,
                   int64_t{element_count[f]} * per_element(f));
  }
}
