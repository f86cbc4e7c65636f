/*
 * Walks the element map once to sum mass, first moment and element count by part, then prints one
 * block for each part. Moments and counts live in local arrays, but the mass accumulates in the
 * part's own row of ra, so that slot must be zero on entry. The centre of gravity is the moment
 * divided by the mass, with negligible components cleared before printing.
 */
#include "model/parts/part_report.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/element_geometry.h"
#include "database/element_relations.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/parts/part_tables.h"
#include "state/setup_counts.h"
#include "numerics/curves/record_text.h"
#include "numerics/expression/function_slots.h"
#include "report/report_writers.h"

namespace {

void real_or_not_active(std::string_view name, double value) {
  if (value == 0.0) {
    report_text(label_text(name), "not active", label_width);
  } else {
    report_real(label_text(name), value, label_width);
  }
}

}  // namespace

void zero_small_components(double centre[3]) {
  const double largest =
      std::max({std::fabs(centre[0]), std::fabs(centre[1]), std::fabs(centre[2])});
  for (int k = 0; k < 3; ++k) {
    // For (250, 0.01, 3) the limit is 0.025, so 0.01 becomes 0 and 3 stays. The strict comparison
    // leaves an all-zero centre alone.
    if (std::fabs(centre[k]) < 1e-4 * largest) centre[k] = 0.0;
  }
}

void part_data_echo() {
  if (n_parts == 0) return;
  std::vector<double> moment(3 * static_cast<size_t>(n_parts), 0.0);
  std::vector<int32_t> elements(static_cast<size_t>(n_parts), 0);
  // Elements count once the element map holds them (the mesh build).
  const int64_t slots = element_map_slots();
  for (int64_t slot = 1; slot <= slots; ++slot) {
    int32_t e = 0;
    int32_t f = 0;
    element_at_slot(slot, e, f);
    if (e == 0 || f == 0) continue;
    const int32_t p = element_part(e, f);
    // p - 1 indexes the local arrays and the part rows, so a part number outside 1..n_parts has to
    // be dropped here.
    if (p < 1 || p > n_parts) continue;
    const double m = element_mass(e, f);
    double c[3];
    element_centroid(e, f, c);
    for (int k = 0; k < 3; ++k) moment[3 * (p - 1) + k] += m * c[k];
    ra[ip_part_rdata + int64_t{p - 1} * part_rdata_width + part_slot_mass - 1] += m;
    ++elements[p - 1];
  }
  report_int("[ PART DATA ]", 0, 13, 0);
  report_blank_line();
  for (int32_t p = 1; p <= n_parts; ++p) {
    // The slot constants count from 1, so row points one place before the part's first value.
    const int64_t row = ip_part_rdata + int64_t{p - 1} * part_rdata_width - 1;
    const int32_t eos = ia[ip_part_eosid + p - 1];
    report_int(label_text("PART ID"), ia[ip_part_i2u + p - 1], label_width, 10);
    report_text(label_text("TITLE"),
                std::string_view(ca + ip_part_title + int64_t{p - 1} * part_title_width,
                                 part_title_width),
                label_width);
    report_int(label_text("Material ID"), mat_i2u(ia[ip_part_matid + p - 1]), label_width, 10);
    // Internal number 0 means no equation of state and is printed as 0 without a lookup.
    report_int(label_text("Equation-of-state ID"), eos == 0 ? 0 : eos_i2u(eos), label_width, 10);
    report_real(label_text("Shell thickness"), ra[row + part_slot_thickness], label_width);
    // part_table_setup stores the angle in radians; the deck's degrees are restored for printing.
    report_real(label_text("Smoothing angle"),
                ra[row + part_slot_smoothing_angle] * 180.0 / 3.141592653589793, label_width);
    report_real(label_text("Erosion time step"), ra[row + part_slot_erosion_step], label_width);
    real_or_not_active("Erosion strain (geometric)", ra[row + part_slot_erosion_strain]);
    real_or_not_active("Volumetric erosion strain", ra[row + part_slot_volumetric_erosion]);
    report_int(label_text("Discrete particles"),
               static_cast<int32_t>(std::lround(ra[row + part_slot_particles])), label_width, 10);
    report_real(label_text("Discrete particle radius"), ra[row + part_slot_particle_radius],
                label_width);
    const double mass = ra[row + part_slot_mass];
    report_real(label_text("Mass"), mass, label_width);
    double centre[3];
    // A part without elements has zero mass and zero moment; the floor of 1e-30 makes its centre 0
    // instead of dividing 0 by 0.
    for (int k = 0; k < 3; ++k) centre[k] = moment[3 * (p - 1) + k] / std::max(mass, 1e-30);
    zero_small_components(centre);
    report_real(label_text("x-center of gravity"), centre[0], label_width);
    report_real(label_text("y-center of gravity"), centre[1], label_width);
    report_real(label_text("z-center of gravity"), centre[2], label_width);
    report_int(label_text("Number of elements"), elements[p - 1], label_width, 10);
    report_blank_line();
  }
}
