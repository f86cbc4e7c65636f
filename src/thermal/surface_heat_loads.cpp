/*
 * Turns surface heat load commands into one record per loaded face, then feeds the prescribed flux
 * into the elements behind those faces at each thermal update. Setup runs twice over the same
 * selection, first to count the records and then to fill them, so both passes must accept the same
 * faces. The update first sums the heat of all active records per face in ip_scratch_2, and then
 * spreads each face's total over the points of its element and books the work of the thermal
 * expansion. The flux is reduced by the contact cover in ip_face_shield, which has to be up to
 * date before the update starts.
 */
#include "thermal/surface_heat_loads.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/message_codes.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/geometry/entity_selection.h"
#include "model/geometry/geometry_selection.h"
#include "state/material_type_codes.h"
#include "state/energy_terms.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "numerics/curves/curve_table.h"
#include "numerics/curves/curve_utilities.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/surface_builtins.h"
#include "state/mesh_counts.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_setup_support.h"
#include "thermal/thermal_state.h"

namespace {


// Records and fields count from 1. The integer fields are 1 global face, 2 element, 3 family, 4
// internal curve index, 5 temperature position and 6 local face number in the element.
int32_t& face_i(int32_t r, int32_t k) { return ia[ip_load_therm_iface + 10 * int64_t{r - 1} + k - 1]; }
// The real fields are 1 scale factor, 2 start time and 3 end time; the others stay 0.
double& face_r(int32_t r, int32_t k) { return ra[ip_load_therm_rface + 10 * int64_t{r - 1} + k - 1]; }

// One command entry as read; type decides whether entity is the ID of a face set, a part, a part
// set, a geometry or a geometry set.
struct Entry {
  int32_t id = 0, type = 0, entity = 0, function_id = 0;
  double scale = 1.0, start = 0.0, end = 1e20;
  std::string title;
  bool has_title = false;
};

Entry read_entry(int32_t k) {
  Entry x;
  x.id = entry_int(command_load_thermal_surface, k, 1);
  x.type = entry_int(command_load_thermal_surface, k, 2);
  x.entity = entry_int(command_load_thermal_surface, k, 3);
  x.function_id = entry_int(command_load_thermal_surface, k, 4);
  x.scale = entry_real(command_load_thermal_surface, k, 1);
  x.start = entry_real(command_load_thermal_surface, k, 2);
  x.end = entry_real(command_load_thermal_surface, k, 3);
  // A zero counts as a field left blank, so a load cannot be switched off with a scale factor of
  // 0. An end time of 0 likewise means no end.
  if (x.scale == 0.0) x.scale = 1.0;
  if (x.end == 0.0) x.end = 1e20;
  const std::string_view title = entry_text(command_load_thermal_surface, k, 1, 80);
  x.title = std::string(title);
  x.has_title = !title.empty() && title[0] != ' ';
  return x;
}

// The first element of the face and its family.
void face_first_element(int32_t face, int32_t& e, int32_t& f) {
  // ip_face_2 points into the list of (element, family) pairs in ip_face_3; the face's pairs run
  // from its own pointer up to the next face's.
  const int32_t q = ia[ip_face_2 + face - 1];
  e = ia[ip_face_3 + 2 * int64_t{q - 1}];
  f = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
}

// A face with exactly one attached element lies on the outside: pointers 5 and 6 mean one element,
// 5 and 7 an inner face between two.
bool outer_face(int32_t face) { return ia[ip_face_2 + face] - ia[ip_face_2 + face - 1] == 1; }

// Flags the selected faces; false when the selection failed.
bool select_faces(int32_t k, const Entry& x, std::vector<int32_t>& flags) {
  // The flags are reused from entry to entry and indexed by face number, with slot 0 idle. A face
  // listed twice in a set is still flagged once, so one entry cannot load it twice.
  std::fill(flags.begin(), flags.end(), 0);
  if (x.type == entity_face_set) {
    for (int32_t s = 1; s <= face_set_count; ++s) {
      if (ia[ip_face_set_id + s - 1] != x.entity) continue;
      // Faces of a set are taken as listed, without the outer-face test that the part and geometry
      // selections apply.
      for (int32_t n = ia[ip_face_set_ptr + s - 1]; n < ia[ip_face_set_ptr + s]; ++n)
        flags[static_cast<size_t>(ia[ip_face_set_list + n - 1])] = 1;
      return true;
    }
    input_error(command_load_thermal_surface, k, 1, 3, message_invalid_face_set, 1);
    return false;
  }
  if (x.type == entity_part || x.type == entity_part_set || x.type == entity_all_parts) {
    std::vector<int32_t> parts;
    if (!selected_parts(command_load_thermal_surface, k, 1, 2, 3, x.type, x.entity, parts)) return false;
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (!outer_face(face)) continue;
      int32_t e = 0, f = 0;
      face_first_element(face, e, f);
      if (times_listed(parts, element_part(e, f)) > 0) flags[static_cast<size_t>(face)] = 1;
    }
    return true;
  }
  if (x.type == entity_geometry_set || x.type == entity_geometry) {
    std::vector<int32_t> nodes(static_cast<size_t>(std::max(n_nodes, 1)), 0);
    // The selection calls signal failure by turning the ID into -1, so they work on a copy of the
    // entry's value.
    int32_t id = x.entity;
    if (x.type == entity_geometry_set) {
      set_geometry_nodes(id, nodes, 0);
    } else {
      geometry_select_nodes(id, nodes, 0);
    }
    if (id == -1) {
      input_error(command_load_thermal_surface, k, 1, 3,
                  x.type == entity_geometry_set ? message_invalid_geometry_set : message_invalid_geometry, 1);
      return false;
    }
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (!outer_face(face)) continue;
      const int32_t* corners = &ia[face_record(face)];
      bool inside = true;
      for (int32_t c = 0; c < 4; ++c) {
        // A triangle has 0 as its fourth corner; testing the third corner again keeps the loop
        // uniform and avoids an index of -1. The face is selected only if all its corners are.
        const int32_t node = corners[c] != 0 ? corners[c] : corners[2];
        if (nodes[static_cast<size_t>(node - 1)] != 1) inside = false;
      }
      if (inside) flags[static_cast<size_t>(face)] = 1;
    }
    return true;
  }
  input_error(command_load_thermal_surface, k, 1, 2, message_invalid_entity_type, 1);
  return false;
}

// The face count and area cover the whole selection, including faces that got no record because
// their element cannot be heated.
void echo(int32_t k, const Entry& x, int32_t faces, double area) {
  if (k == 1) {
    report_int("[ LOAD THERMAL SURFACE ]", 0, 24, 0);
    report_blank_line();
  }
  report_int(label_text("DEFINITION"), k, label_width, 10);
  if (x.id != 0) {
    report_int(label_text("COMMAND ID"), x.id, label_width, 10);
  } else {
    report_text(label_text("COMMAND ID"), "not defined", label_width);
  }
  report_text(label_text("TITLE"), x.has_title ? std::string_view(x.title) : "not defined", label_width);
  if (x.type == entity_face_set) report_int(label_text("Face set ID"), x.entity, label_width, 10);
  if (x.type == entity_geometry_set) report_int(label_text("Geometry set ID"), x.entity, label_width, 10);
  if (x.type == entity_geometry) report_int(label_text("Geometry ID"), x.entity, label_width, 10);
  report_int(label_text("Number of faces"), faces, label_width, 10);
  report_int(label_text("Function ID"), x.function_id, label_width, 10);
  report_real(label_text("Function scale factor"), x.scale, label_width);
  report_real(label_text("Start time"), x.start, label_width);
  report_real(label_text("End time"), x.end, label_width);
  report_real(label_text("Initial area"), area, label_width);
  report_blank_line();
}

// The state a function of the loaded face reads.
void publish_face_state(int32_t face, int32_t e, int32_t f, int32_t lf, int32_t position) {
  const int32_t* corners = &ia[face_record(face)];
  const int32_t n = corners[3] != 0 ? 4 : 3;
  double velocity[3] = {};
  for (int32_t c = 0; c < n; ++c)
    for (int32_t d = 0; d < 3; ++d) velocity[d] += ra[ip_node_velo + 3 * int64_t{corners[c] - 1} + d] / n;
  const double* normal = &ra[ip_face_norm + 3 * int64_t{face - 1}];
  double initial[3] = {};
  face_initial_centre(face, initial);
  set_position_variables(&ra[ip_face_center + 3 * int64_t{face - 1}], initial);
  set_motion_variables(velocity, normal);
  int32_t points[16] = {}, count = 0;
  face_integration_points(f, lf, points, count);
  double tw = 0.0, w = 0.0;
  // The temperature given to the function is the mean over the integration points belonging to the
  // face, weighted by their integration weights, not the mean of the element.
  for (int32_t k = 0; k < count; ++k) {
    const double wq = element_ip_weight(points[k], f);
    tw += ip_temperature(e, f, points[k], position) * wq;
    w += wq;
  }
  set_temperature_variable(w != 0.0 ? tw / w : 0.0);
}

// Heat capacity per unit mass of the element: type 48 the volume average
// of its points' history value 9.
double element_heat_capacity(int32_t e, int32_t f) {
  const int32_t material = element_material(e, f);
  if (element_material_type(e, f) != material_type_trip) return material_heat_capacity(material);
  double cv = 0.0, v = 0.0;
  for (int32_t q = 1; q <= points_per_element[f]; ++q) {
    double h9 = 0.0;
    element_ip_history_get(e, f, q, 9, h9);
    const double vq = ip_volume(e, f, q);
    cv += h9 * vq;
    v += vq;
  }
  // An element without volume yields 0, which the update treats as nothing to heat.
  return v != 0.0 ? cv / v : 0.0;
}

}  // namespace

void init_load_thermal_surface(int32_t pass) {
  const int32_t entries = entries_of(command_load_thermal_surface);
  std::vector<int32_t> flags(static_cast<size_t>(n_faces) + 1, 0);
  int32_t records = 0;
  for (int32_t k = 1; k <= entries; ++k) {
    const Entry x = read_entry(k);
    set_error_context(command_load_thermal_surface, k, 1, 0);
    // Warned in pass 1 only, so that the message is not repeated. The curve is needed no further
    // than the earlier of the load's end and the run's end: 1e20 and 0.01 check up to 0.01.
    if (pass == 1) warn_curve_beyond_data("LOAD_THERMAL_SURFACE", x.function_id, std::min(x.end, end_time));
    const int32_t function = curve_u2i(x.function_id, 0);
    if (function == 0) input_error(command_load_thermal_surface, k, 1, 4, message_invalid_curve, 1);
    if (x.start > x.end) input_error(command_load_thermal_surface, k, 1, 6, message_times, 1);
    // An entry whose selection failed adds no records and is not echoed.
    if (!select_faces(k, x, flags)) continue;
    int32_t selected = 0;
    double area = 0.0;
    for (int32_t face = 1; face <= n_faces; ++face) {
      if (flags[static_cast<size_t>(face)] == 0) continue;
      ++selected;
      area += ra[ip_face_area + face - 1];
      int32_t e = 0, f = 0;
      face_first_element(face, e, f);
      // A face whose element keeps no temperature, or stores no heat, has
      // nothing to raise: it gets no record.
      const int32_t position = element_temperature_position(e, f);
      if (position == 0 || !is_solid_family(f)) continue;
      const int32_t material = element_material(e, f);
      // Type 48 is exempt because its heat capacity comes from the points' history, not from the
      // material constant tested here.
      if (element_material_type(e, f) != material_type_trip &&
          material_parameter(material, slot_density) * material_heat_capacity(material) == 0.0)
        continue;
      // Counted in both passes: in pass 1 it gives the size, in pass 2 it is also the index of the
      // record being written. A test that depends on the pass must not come before it.
      ++records;
      if (pass != 2) continue;
      for (int32_t field = 1; field <= 10; ++field) {
        face_i(records, field) = 0;
        face_r(records, field) = 0.0;
      }
      face_i(records, 1) = face;
      face_i(records, 2) = e;
      face_i(records, 3) = f;
      face_i(records, 4) = function;
      face_i(records, 5) = position;
      face_i(records, 6) = local_face_of(e, f, face);
      face_r(records, 1) = x.scale;
      face_r(records, 2) = x.start;
      face_r(records, 3) = x.end;
    }
    if (pass == 2) echo(k, x, selected, area);
  }
  thermal_surface_face_count = records;
}

void apply_surface_heat_loads() {
  if (thermal_surface_face_count == 0) return;
  double* heat = ra + ip_scratch_2;
  for (int32_t face = 0; face < n_faces; ++face) heat[face] = 0.0;
  const double t = sim_time;
  for (int32_t r = 1; r <= thermal_surface_face_count; ++r) {
    const int32_t face = face_i(r, 1), e = face_i(r, 2), f = face_i(r, 3), function = face_i(r, 4);
    if (element_fail_get(e, f) == 1) continue;
    if (!(face_r(r, 2) <= t && t <= face_r(r, 3))) continue;
    const double shield = ra[ip_face_shield + face - 1];
    // The shield is a sum of contact shares that nothing caps at 1, so this also keeps 1 - shield
    // from going negative and reversing the flux.
    if (shield > 0.99) continue;
    // Only functions evaluated on demand read the face state, so the averaging is skipped for
    // other curves. It has to come before load_curve.
    if (curve_kind(function) == kind_on_demand) publish_face_state(face, e, f, face_i(r, 6), face_i(r, 5));
    double flux = 0.0;
    load_curve(function, t, flux);
    if (flux == 0.0) continue;
    // With a step of 0.1, scale 1, shield 0.25, area 2 and flux 100 this gives 0.1 * 0.75 * 2 *
    // 100 = 15. A negative flux draws heat out.
    const double q = thermal_step_time * face_r(r, 1) * (1.0 - shield) * ra[ip_face_area + face - 1] * flux;
    energy_terms.total_heat_input += q;
    heat[face - 1] += q;
    part_field(element_part(e, f), part_slot_thermal_energy) += q;
  }
  for (int32_t r = 1; r <= thermal_surface_face_count; ++r) {
    const int32_t face = face_i(r, 1), e = face_i(r, 2), f = face_i(r, 3), position = face_i(r, 5);
    const int32_t lf = face_i(r, 6);
    if (element_fail_get(e, f) == 1 || heat[face - 1] == 0.0) continue;
    const double q = heat[face - 1];
    // The first record of a face takes the total of all its loads and clears it, so later records
    // of that face are skipped. Loads of 15 and 5 are applied once as 20.
    heat[face - 1] = 0.0;
    const int32_t material = element_material(e, f);
    const double bulk = material_parameter(material, slot_bulk_modulus);
    const double alpha = material_parameter(material, parm_expansion);
    const double c = element_heat_capacity(e, f);
    const double mass = element_mass(e, f);
    if (c == 0.0 || mass == 0.0) continue;
    const double rise = q / (mass * c);
    const int32_t n = points_per_element[f];
    double v_sum = 0.0, vw_sum = 0.0, w_min = 1e300, w_max = -1e300;
    double w[max_element_points] = {}, v[max_element_points] = {};
    for (int32_t p = 1; p <= n; ++p) {
      v[p - 1] = ip_volume(e, f, p);
      // The weight describes the point's place relative to the loaded face; points with a smaller
      // weight are heated more below.
      w[p - 1] = face_distance_weight(f, p, lf);
      v_sum += v[p - 1];
      vw_sum += v[p - 1] * w[p - 1];
      w_min = std::min(w_min, w[p - 1]);
      w_max = std::max(w_max, w[p - 1]);
    }
    // Measuring from the volume-weighted mean makes the deviations cancel, so the tilt moves heat
    // within the element without changing its mean rise.
    const double w_mean = v_sum != 0.0 ? vw_sum / v_sum : 0.0;
    // The hottest and coldest points differ by twice the mean rise. Two equal volumes with weights
    // 0 and 1 and a rise of 10 get a slope of 20, hence changes of 20 and 0. Equal weights, as
    // with a single point, give a uniform rise.
    const double slope = w_max != w_min ? 2.0 * rise / (w_max - w_min) : 0.0;
    float energies[max_element_points] = {};
    element_ip_energies_get(e, f, energies);
    double work_sum = 0.0;
    for (int32_t p = 1; p <= n; ++p) {
      const double delta = (w_mean - w[p - 1]) * slope + rise;
      set_ip_temperature(e, f, p, position, ip_temperature(e, f, p, position) + delta);
      // alpha * delta acts as a volume strain, and the pressure used is the present one plus half
      // the thermal increase. With v = 1, alpha * delta = 0.001, bulk = 1000 and pressure 2, the
      // work is 0.001 * (0.5 + 2) = 0.0025.
      const double work = v[p - 1] * alpha * delta * (0.5 * bulk * alpha * delta + element_ip_pressure(e, f, p));
      energies[p - 1] = static_cast<float>(energies[p - 1] + work);
      // Summed in double precision, so the part and global totals do not carry the rounding of the
      // single-precision point energies.
      work_sum += work;
    }
    element_ip_energies_set(e, f, energies);
    part_field(element_part(e, f), part_slot_internal_energy) += work_sum;
    energy_terms.thermal_work += work_sum;
  }
}
