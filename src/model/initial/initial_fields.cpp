/*
 * Fills integration-point temperatures and stresses from user functions, entry by entry. Both
 * routines resolve the entry's parts and functions, walk the elements of those parts, and set the
 * position variables at a point just before evaluating a function there, because the functions
 * read the position from that shared state. The stress routine then derives strain, initial volume
 * or volumetric strain from the combined stress, so that the material state agrees with it.
 */
#include "model/initial/initial_fields.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/point_accessors.h"
#include "model/sets/part_selection.h"
#include "numerics/expression/point_variables.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "model/sets/set_records.h"
#include "model/setup_support.h"
#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

constexpr int32_t metal_volumetric_strain = 6;

// Parts of an *INITIAL_STRESS_FUNCTION entry: a part or a part set, other
// types nothing; unknown IDs are the look-up routines' errors.
std::vector<int32_t> stress_function_parts(int32_t type, int32_t id) {
  std::vector<int32_t> parts;
  if (type == entity_part) {
    const int32_t part = part_u2i(id, command_initial_stress_function);
    if (part != 0) parts.push_back(part);
  } else if (type == entity_part_set) {
    // At least one entry, so the buffer is not empty in a model without parts.
    std::vector<int32_t> ids(static_cast<size_t>(std::max(n_parts, 1)), 0);
    // The look-up takes the ID by reference and can overwrite it, so it works on a copy.
    int32_t count = 0, set_id = id;
    part_set_parts(ids, count, set_id, command_initial_stress_function);
    for (int32_t k = 0; k < count; ++k) {
      // The set delivers user part IDs, which must become internal indices before they can be
      // compared with element_part.
      const int32_t part = part_u2i(ids[static_cast<size_t>(k)], command_initial_stress_function);
      if (part != 0) parts.push_back(part);
    }
  }
  return parts;
}

// The elastic strain of a stress (engineering shears) and the initial
// volume that makes the current volume its stretched form.
void elastic_point_state(int32_t e, int32_t f, int32_t p, const double s[6], double shear, double bulk) {
  const double pressure = -(s[0] + s[1] + s[2]) / 3.0;
  double strain[6];
  // Deviatoric part over 2G plus a third of the volumetric strain. For s = (3, 0, 0) with both
  // moduli 100, the pressure is -1 and the strains are 0.01333, -0.00167 and -0.00167.
  for (int32_t k = 0; k < 3; ++k) strain[k] = (s[k] + pressure) / (2.0 * shear) - pressure / (3.0 * bulk);
  for (int32_t k = 3; k < 6; ++k) strain[k] = s[k] / shear;
  element_ip_strain_set(e, f, p, strain);
  // The strains are logarithmic, so the exponential of their sum is the volume ratio. A sum of
  // 0.01 makes the initial volume the current one divided by about 1.01.
  element_ip_initial_volume_set(e, f, p, ip_volume(e, f, p) / std::exp(strain[0] + strain[1] + strain[2]));
}

}  // namespace

void init_temperature() {
  const int32_t entries = entries_of(command_initial_temperature);
  std::vector<int32_t> parts;
  for (int32_t k = 1; k <= entries; ++k) {
    set_error_context(command_initial_temperature, k, 1, 0);
    const int32_t type = entry_int(command_initial_temperature, k, 1);
    const int32_t id = entry_int(command_initial_temperature, k, 2);
    const int32_t curve = curve_u2i(entry_int(command_initial_temperature, k, 3), command_initial_temperature);
    // The parts are resolved even when the function is unknown; either failure skips the entry.
    if (!selected_parts(command_initial_temperature, k, 1, 1, 2, type, id, parts) || curve == 0) continue;
    for (int64_t slot = 1; slot <= element_map_slots(); ++slot) {
      int32_t e = 0, f = 0;
      element_at_slot(slot, e, f);
      // A slot can come back without an element (e is 0), and that test must precede the look-ups
      // that use e.
      if (e == 0 || !is_solid_family(f) || times_listed(parts, element_part(e, f)) == 0) continue;
      const int32_t position = element_temperature_position(e, f);
      if (position == 0) continue;
      for (int32_t p = 1; p <= points_per_element[f]; ++p) {
        double xyz[3], xyz0[3];
        IP_COORD(&e, &f, &p, xyz);
        ip_coord_initial(e, f, p, xyz0);
        // Current and initial coordinates are passed separately, so a function can refer to
        // either.
        set_position_variables(xyz, xyz0);
        set_ip_temperature(e, f, p, position, load_curve_value(curve, sim_time));
      }
    }
  }
}

void init_stress_function() {
  const int32_t entries = entries_of(command_initial_stress_function);
  for (int32_t k = 1; k <= entries; ++k) {
    set_error_context(command_initial_stress_function, k, 1, 0);
    int32_t curves[6];
    for (int32_t c = 0; c < 6; ++c) {
      const int32_t id = entry_int(command_initial_stress_function, k, 3 + c);
      // An ID of 0 is a component without a function, not an unknown one, and is kept out of the
      // look-up.
      curves[c] = id != 0 ? curve_u2i(id, command_initial_stress_function) : 0;
    }
    const int32_t mode = entry_int(command_initial_stress_function, k, 9);
    const std::vector<int32_t> parts = stress_function_parts(entry_int(command_initial_stress_function, k, 1),
                                                             entry_int(command_initial_stress_function, k, 2));
    if (parts.empty()) continue;
    for (int32_t f = 1; f <= 9; ++f) {
      for (int32_t e = 1; e <= element_count[f]; ++e) {
        if (times_listed(parts, element_part(e, f)) == 0) continue;
        const int32_t material = element_material(e, f);
        const int32_t type = element_material_type(e, f);
        const double shear = material_parameter(material, slot_shear_modulus);
        const double bulk = material_parameter(material, slot_bulk_modulus);
        for (int32_t p = 1; p <= points_per_element[f]; ++p) {
          double xyz[3];
          IP_COORD(&e, &f, &p, xyz);
          set_position_variables(xyz, xyz);
          double s[6];
          // Starts from the stored stress because modes 1 and 2 combine with it and components
          // without a function must keep it. Entries that select the same point therefore build on
          // each other in input order.
          element_ip_stress_get(e, f, p, s);
          for (int32_t c = 0; c < 6; ++c) {
            if (curves[c] == 0) continue;
            const double v = load_curve_value(curves[c], 0.0);
            if (mode == 1) {
              s[c] += v;
            } else if (mode == 2) {
              // The sign survives: a stored -8 stays against a value of 5 and becomes 9 against 9.
              // Equal magnitudes keep the stored value.
              if (std::fabs(v) > std::fabs(s[c])) s[c] = v;
            } else {
              s[c] = v;
            }
          }
          element_ip_stress_set(e, f, p, s);
          // Taken after all six components are combined, so it also covers normal stresses that
          // this entry left alone.
          const double pressure = -(s[0] + s[1] + s[2]) / 3.0;
          if (type == material_type_metal && bulk != 0.0) {
            // With all normal stresses at -3 and a bulk modulus of 100, the pressure is 3 and the
            // stored strain -0.03.
            element_ip_history_set(e, f, p, metal_volumetric_strain, -pressure / bulk);
          } else if (type == material_type_elastic && shear != 0.0 && bulk != 0.0) {
            // Both moduli are divisors in the strain, hence the tests for zero above. Other
            // material types receive the stress alone.
            elastic_point_state(e, f, p, s, shear, bulk);
          }
        }
      }
    }
  }
}
