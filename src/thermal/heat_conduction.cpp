/*
 * Conducts heat between neighbouring solid elements through two tables in the work arrays, one
 * record per conducting element and one per face between two of them. init_heat_flux counts and
 * then fills the tables. In each step conduct_heat takes the mean temperature of every live
 * element, evens out the points within it, sets the face temperatures and lets exchange_pass turn
 * face heat into new means; only then are the points shifted by the change of their mean.
 * refresh_trip_thermal_properties replaces conductivity and capacity for the one material type
 * that keeps them in its history, and has to run before conduct_heat to count in that step.
 */
#include "thermal/heat_conduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "database/identifier_maps.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/material_type_codes.h"
#include "state/split_counts.h"
#include "geometry_update/geometry_state.h"
#include "state/physics_counts.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "state/mesh_counts.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_state.h"

namespace {


// Integer fields of an element record: 1 element, 2 family, 3 temperature position, 4 conductivity
// curve, 5 capacity curve, 10 highest slot in use, 11 to 16 face records and 17 to 22 the matching
// local faces. Records and fields count from 1.
int32_t& ie(int32_t record, int32_t field) { return ia[ip_hflux_ielement + 22 * int64_t{record - 1} + field - 1]; }
// Real fields of an element record: 1 conductivity, 2 capacity, 3 mean temperature at the start of
// the step, 4 new mean, 5 temperature change found by the trial pass.
double& re(int32_t record, int32_t field) { return ra[ip_hflux_relement + 10 * int64_t{record - 1} + field - 1]; }
// Integer fields of a face record: 1 face, 2 and 3 the element records on its sides, 4 and 5 their
// conductivity curves. The real fields are 1 conductivity and 2 face temperature.
int32_t& iface(int32_t record, int32_t field) { return ia[ip_hflux_iface + 10 * int64_t{record - 1} + field - 1]; }
double& rface(int32_t record, int32_t field) { return ra[ip_hflux_rface + 10 * int64_t{record - 1} + field - 1]; }

const double* face_centre(int32_t face) { return &ra[ip_face_center + 3 * int64_t{face - 1}]; }
const double* node_xyz(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

bool record_failed(int32_t record) { return element_fail_get(ie(record, 1), ie(record, 2)) == 1; }

int32_t record_part(int32_t record) { return element_part(ie(record, 1), ie(record, 2)); }

// Volume-weighted mean temperature of the record's element.
double mean_temperature(int32_t record) {
  const int32_t e = ie(record, 1), f = ie(record, 2), position = ie(record, 3);
  double tv = 0.0, v = 0.0;
  for (int32_t q = 1; q <= points_per_element[f]; ++q) {
    const double vq = ip_volume(e, f, q);
    tv += ip_temperature(e, f, q, position) * vq;
    v += vq;
  }
  return v != 0.0 ? tv / v : 0.0;
}

// Whether the element takes part in conduction, and its k and C at set-up.
bool conducting(int32_t e, int32_t f, double& k, double& capacity) {
  const int32_t position = element_temperature_position(e, f);
  if (position == 0) return false;
  const int32_t material = element_material(e, f);
  const int32_t type = element_material_type(e, f);
  k = material_parameter(material, parm_conductivity);
  const int32_t k_curve = material_curve(material, parm_conductivity_curve);
  const int32_t c_curve = material_curve(material, parm_heat_capacity_curve);
  if (k == 0.0 && k_curve == 0 && type != material_type_trip) return false;
  const double rho = material_parameter(material, slot_density);
  const double c = material_heat_capacity(material);
  // With a capacity curve this holds density times volume only, because conduct_heat and
  // exchange_pass multiply by the curve value at the current temperature. Using the constant here
  // as well would count the heat capacity twice.
  capacity = rho * (c_curve != 0 ? 1.0 : c) * element_volume(e, f);
  // An element that stores no heat cannot take part: its temperature change
  // would be Q / 0. Type 48 takes its capacity from its history.
  return capacity != 0.0 || type == material_type_trip;
}

// The two elements on the sides of face f, with their local faces; false
// when the face does not lie between two elements.
bool face_sides(int32_t face, int32_t& ea, int32_t& fa, int32_t& face_a, int32_t& eb, int32_t& fb,
                int32_t& face_b) {
  const int32_t first = ia[ip_face_2 + face - 1];
  const int32_t after = ia[ip_face_2 + face];
  auto pair = [](int32_t q, int32_t& e, int32_t& f) {
    e = ia[ip_face_3 + 2 * int64_t{q - 1}];
    f = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
  };
  if (after - first >= 2) {
    pair(first, ea, fa);
    pair(after - 1, eb, fb);
    face_a = face_b = face;
    return true;
  }
  // A face with a single element can still conduct where the mesh is split: the partner face
  // supplies the second element, and each side then keeps its own face number.
  if (after - first == 1 && n_split_groups > 0 && ip_split_face_neigh != 0) {
    const int32_t partner = ia[ip_split_face_neigh + face - 1];
    if (partner == 0) return false;
    pair(first, ea, fa);
    pair(ia[ip_face_2 + partner - 1], eb, fb);
    face_a = face;
    face_b = partner;
    return true;
  }
  return false;
}

// What one pass of the face exchange does with the heat it finds.
enum class ExchangePass { explicit_update, trial, damped_update };

// Face positions of the element relative to its centre: opposite hexahedron
// faces about their own midpoint, other families about the mean centre.
int32_t relative_face_positions(int32_t e, int32_t f, double x[6][3]) {
  const int32_t n = element_local_face_count(f);
  for (int32_t k = 0; k < n; ++k) {
    const double* c = face_centre(element_face(k + 1, e, f));
    for (int32_t d = 0; d < 3; ++d) x[k][d] = c[d];
  }
  // Local faces 1 and 2, 3 and 4, 5 and 6 are opposite. Centres at 2 and 5 along an axis become
  // -1.5 and 1.5, so both lie equally far from the origin.
  if (n == 6) {
    for (int32_t p = 0; p < 6; p += 2) {
      for (int32_t d = 0; d < 3; ++d) {
        const double mid = 0.5 * (x[p][d] + x[p + 1][d]);
        x[p][d] -= mid;
        x[p + 1][d] -= mid;
      }
    }
  } else {
    for (int32_t d = 0; d < 3; ++d) {
      double mean = 0.0;
      for (int32_t k = 0; k < n; ++k) mean += x[k][d];
      mean /= n;
      for (int32_t k = 0; k < n; ++k) x[k][d] -= mean;
    }
  }
  return n;
}

// Area and unit normal of the face from its four corners (the third
// standing in for a missing fourth).
double face_area_normal(int32_t face, double normal[3]) {
  const int32_t* corners = &ia[face_record(face)];
  // Half the cross product of the diagonals is the area. For a unit square the diagonals (1, 1, 0)
  // and (-1, 1, 0) give length 2 and area 1. With the third corner used twice the diagonals become
  // two triangle edges, and the same formula gives the triangle's area.
  const int32_t fourth = corners[3] != 0 ? corners[3] : corners[2];
  const double* x1 = node_xyz(corners[0]);
  const double* x2 = node_xyz(corners[1]);
  const double* x3 = node_xyz(corners[2]);
  const double* x4 = node_xyz(fourth);
  const double a[3] = {x3[0] - x1[0], x3[1] - x1[1], x3[2] - x1[2]};
  const double b[3] = {x4[0] - x2[0], x4[1] - x2[1], x4[2] - x2[2]};
  normal[0] = a[1] * b[2] - a[2] * b[1];
  normal[1] = a[2] * b[0] - a[0] * b[2];
  normal[2] = a[0] * b[1] - a[1] * b[0];
  double length = 0.0;
  normalize3(normal, length);
  return 0.5 * length;
}

// Reads only the means in field 3, which no pass changes, and adds results to field 4 or 5, so the
// order of the records does not affect the heat found. Both loops over the slots skip the same
// entries, so a record without usable faces moves no heat.
void exchange_pass(ExchangePass pass) {
  const double dt = thermal_step_time;
  for (int32_t r = 1; r <= heat_flux_element_count; ++r) {
    if (record_failed(r)) continue;
    const int32_t e = ie(r, 1), f = ie(r, 2);
    double x[6][3] = {};
    const int32_t n = relative_face_positions(e, f, x);
    // The gradient is fitted to the faces shared with a conducting
    // neighbour only. A face without one (the outer surface, a neighbour
    // that does not conduct) knows nothing of the temperature beyond it:
    // taken as level with the element it would halve the gradient towards
    // it, and so the heat an end element gives to or takes from its only
    // neighbour. Directions that no shared face spans get no gradient.
    double shared[6][3] = {};
    double jump[6] = {};
    int32_t count = 0;
    const int32_t slots = ie(r, 10);
    for (int32_t j = 1; j <= slots; ++j) {
      const int32_t lf = ie(r, 16 + j);
      if (ie(r, 10 + j) == 0 || lf < 1 || lf > n) continue;
      for (int32_t d = 0; d < 3; ++d) shared[count][d] = x[lf - 1][d];
      // The face temperature is the average of both means: an element at 100 beside one at 60 sees
      // 80 at the face and a jump of -20.
      jump[count++] = rface(ie(r, 10 + j), 2) - re(r, 3);
    }
    double g[3] = {};
    least_squares_pseudo_inverse(&shared[0][0], g, jump, count, 1);
    const double g_length = std::sqrt(dot3(g, g));
    for (int32_t j = 1; j <= slots; ++j) {
      const int32_t face_record_number = ie(r, 10 + j);
      const int32_t lf = ie(r, 16 + j);
      if (face_record_number == 0 || lf < 1 || lf > n) continue;
      const int32_t a = iface(face_record_number, 2), b = iface(face_record_number, 3);
      const double ta = re(a, 3), tb = re(b, 3);
      const double mid = 0.5 * (ta + tb);
      const double k_face = rface(face_record_number, 1);
      // Without a curve on either side both values are k_face, and harmonic_conductivity returns
      // k_face again.
      const double ka = iface(face_record_number, 4) != 0 ? load_curve_value(iface(face_record_number, 4), mid) : k_face;
      const double kb = iface(face_record_number, 5) != 0 ? load_curve_value(iface(face_record_number, 5), mid) : k_face;
      double ca = re(a, 2), cb = re(b, 2);
      if (ie(a, 5) != 0) ca *= load_curve_value(ie(a, 5), ta);
      if (ie(b, 5) != 0) cb *= load_curve_value(ie(b, 5), tb);
      if (record_failed(a) || record_failed(b)) continue;
      // Only the hotter side works a face, so each face is done once.
      if (!((a == r && ta > tb) || (b == r && tb > ta))) continue;
      double unit[3] = {};
      for (int32_t d = 0; d < 3; ++d) unit[d] = g[d] / std::max(1e-20, g_length);
      const double reach = x[lf - 1][0] * unit[0] + x[lf - 1][1] * unit[1] + x[lf - 1][2] * unit[2];
      // Caps the gradient so that from the centre to the face it accounts for no more than half
      // the difference of the means. With means of 100 and 60 and a reach of 2 the limit is 20 / 2
      // = 10; a fitted gradient of 25 is scaled by 0.4.
      const double limit = 0.5 * std::fabs(tb - ta) / std::max(1e-20, std::fabs(reach));
      const double factor = g_length > limit ? limit / g_length : 1.0;
      // This element is the hotter one, so a fitted temperature that does not fall towards the
      // face would drive heat the wrong way; the face is left out.
      if (dot3(g, x[lf - 1]) >= 0.0) continue;
      double normal[3] = {};
      const double area = face_area_normal(iface(face_record_number, 1), normal);
      double q = area * dt * harmonic_conductivity(ka, kb) * factor * std::fabs(dot3(normal, g));
      const int32_t hot = ta > tb ? a : b, cold = ta > tb ? b : a;
      const double c_hot = ta > tb ? ca : cb, c_cold = ta > tb ? cb : ca;
      if (c_hot == 0.0 || c_cold == 0.0) continue;
      if (pass == ExchangePass::trial) {
        re(hot, 5) -= q / c_hot;
        re(cold, 5) += q / c_cold;
        continue;
      }
      if (pass == ExchangePass::damped_update) {
        // Relative speed at which the trial changes the difference of the two means. For a
        // difference of 10, trial changes of -8 and 4 and dt = 0.5 the rate is 2.4, and q is
        // scaled by (1 - exp(-1.2)) / 1.2 = 0.58. Equal means were passed over above, so the
        // divisor is not 0.
        const double rate = std::fabs(re(a, 5) / dt - re(b, 5) / dt) / std::fabs(ta - tb);
        if (rate > 1.0) q *= (1.0 - std::exp(-rate * dt)) / (rate * dt);
      }
      re(hot, 4) -= q / c_hot;
      re(cold, 4) += q / c_cold;
      part_field(record_part(hot), part_slot_thermal_energy) -= q;
      part_field(record_part(cold), part_slot_thermal_energy) += q;
    }
  }
}

}  // namespace

// A side that does not conduct blocks the face: 0 with anything gives 0, while 10 with 40 gives
// 16.
double harmonic_conductivity(double a, double b) { return a + b != 0.0 ? 2.0 * a * b / (a + b) : 0.0; }

// Pass 1 only counts and leaves the tables alone; pass 2 repeats the same walk and writes. The
// tables must have room for the counts of pass 1 before pass 2 runs.
void init_heat_flux(int32_t pass, int32_t& element_count_out, int32_t& face_count_out) {
  if (pass == 1) reset_thermal_run_state();
  int32_t elements = 0, faces = 0;
  // Heat records by element map slot (slots follow the user IDs).
  std::vector<int32_t> record_of(static_cast<size_t>(element_map_slots()) + 1, 0);
  for (int64_t id = 1; id <= element_map_slots(); ++id) {
    int32_t e = 0, f = 0;
    element_at_slot(id, e, f);
    if (e == 0 || !is_solid_family(f)) continue;
    double k = 0.0, capacity = 0.0;
    if (!conducting(e, f, k, capacity)) continue;
    record_of[static_cast<size_t>(id)] = ++elements;
    if (pass != 2) continue;
    const int32_t material = element_material(e, f);
    // The slots must start at 0, since the face loop below takes a 0 as a free slot.
    for (int32_t field = 1; field <= 22; ++field) ie(elements, field) = 0;
    for (int32_t field = 1; field <= 10; ++field) re(elements, field) = 0.0;
    ie(elements, 1) = e;
    ie(elements, 2) = f;
    ie(elements, 3) = element_temperature_position(e, f);
    ie(elements, 4) = material_curve(material, parm_conductivity_curve);
    ie(elements, 5) = material_curve(material, parm_heat_capacity_curve);
    re(elements, 1) = k;
    re(elements, 2) = capacity;
  }
  for (int32_t face = 1; face <= n_faces; ++face) {
    int32_t ea = 0, fa = 0, face_a = 0, eb = 0, fb = 0, face_b = 0;
    if (!face_sides(face, ea, fa, face_a, eb, fb, face_b)) continue;
    const int64_t ua = element_slot(ELEMENT_I2U(&ea, &fa)), ub = element_slot(ELEMENT_I2U(&eb, &fb));
    const int32_t ra_ = record_of[static_cast<size_t>(ua)];
    const int32_t rb_ = record_of[static_cast<size_t>(ub)];
    if (ra_ == 0 || rb_ == 0) continue;
    ++faces;
    if (pass != 2) continue;
    for (int32_t field = 1; field <= 10; ++field) {
      iface(faces, field) = 0;
      rface(faces, field) = 0.0;
    }
    iface(faces, 1) = face;
    iface(faces, 2) = ra_;
    iface(faces, 3) = rb_;
    iface(faces, 4) = ie(ra_, 4);
    iface(faces, 5) = ie(rb_, 4);
    rface(faces, 1) = harmonic_conductivity(re(ra_, 1), re(rb_, 1));
    // Each element looks up its own face number, as the two differ at a split face.
    const int32_t local[2] = {local_face_of(ea, fa, face_a), local_face_of(eb, fb, face_b)};
    const int32_t records[2] = {ra_, rb_};
    for (int32_t s = 0; s < 2; ++s) {
      const int32_t r = records[s];
      for (int32_t j = 1; j <= 6; ++j) {
        // Takes the first free of the six slots and raises field 10, the upper bound of the slot
        // loops in exchange_pass.
        if (ie(r, 10 + j) != 0) continue;
        ie(r, 10 + j) = faces;
        ie(r, 16 + j) = local[s];
        ie(r, 10) = std::max(ie(r, 10), j);
        break;
      }
    }
  }
  element_count_out = elements;
  face_count_out = faces;
}

void conduct_heat() {
  const double dt = thermal_step_time;
  for (int32_t r = 1; r <= heat_flux_element_count; ++r) {
    if (record_failed(r)) continue;
    const int32_t e = ie(r, 1), f = ie(r, 2), position = ie(r, 3);
    const double mean = mean_temperature(r);
    double k = re(r, 1);
    double capacity = re(r, 2);
    if (ie(r, 4) != 0) k = load_curve_value(ie(r, 4), mean);
    if (ie(r, 5) != 0) capacity *= load_curve_value(ie(r, 5), mean);
    // A record without conductivity or capacity only refreshes its mean, so
    // that the shift below does not repeat an old change.
    re(r, 3) = re(r, 4) = mean;
    if ((re(r, 1) == 0.0 && ie(r, 4) == 0) || capacity == 0.0) continue;
    const double volume = element_volume(e, f);
    element_tstiff_set(e, f, k > 0.0 && volume > 0.0 ? capacity / (k * volume) : 0.0);
    double decay = 1.0;
    if (f == family_hexl || f == family_hexq || f == family_hexc) {
      double h2 = 1e300;
      for (int32_t p = 1; p <= 5; p += 2) {
        const double* c1 = face_centre(element_face(p, e, f));
        const double* c2 = face_centre(element_face(p + 1, e, f));
        const double d[3] = {c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]};
        h2 = std::min(h2, dot3(d, d));
      }
      // Deviations from the mean decay with the shortest distance h between opposite face centres.
      // As capacity over volume is density times heat capacity, the exponent is -12 times
      // diffusivity times dt over h squared; at -1.2 a point 20 above the mean ends about 6 above
      // it.
      if (h2 > 0.0) decay = std::exp(-12.0 * k * dt * volume / (capacity * h2));
    } else {
      // The same law with the cube root of the volume as h, since volume over its square is the
      // cube root.
      decay = std::exp(-12.0 * k * dt * std::cbrt(volume) / capacity);
    }
    for (int32_t q = 1; q <= points_per_element[f]; ++q) {
      const double t = ip_temperature(e, f, q, position);
      // Scaling the deviations leaves the volume-weighted mean as it was, so the mean stored in
      // field 3 still holds for the exchange.
      set_ip_temperature(e, f, q, position, mean + decay * (t - mean));
    }
  }
  // Needs the means of both sides, so it waits until the loop over all elements is done.
  for (int32_t n = 1; n <= heat_flux_face_count; ++n) rface(n, 2) = 0.5 * (re(iface(n, 2), 3) + re(iface(n, 3), 3));
  if (thermal_time_step > time_step) {
    exchange_face_heat();
  } else {
    exchange_face_heat_damped();
  }
  for (int32_t r = 1; r <= heat_flux_element_count; ++r) {
    if (record_failed(r)) continue;
    // Adding the change of the mean to every point keeps the temperature profile within the
    // element.
    const double shift = re(r, 4) - re(r, 3);
    if (shift == 0.0) continue;
    const int32_t e = ie(r, 1), f = ie(r, 2), position = ie(r, 3);
    for (int32_t q = 1; q <= points_per_element[f]; ++q)
      set_ip_temperature(e, f, q, position, ip_temperature(e, f, q, position) + shift);
  }
}

void exchange_face_heat() { exchange_pass(ExchangePass::explicit_update); }

void exchange_face_heat_damped() {
  // The trial pass adds to this field, and the damped pass needs the finished sums of both sides
  // of a face, hence two full sweeps.
  for (int32_t r = 1; r <= heat_flux_element_count; ++r) re(r, 5) = 0.0;
  exchange_pass(ExchangePass::trial);
  exchange_pass(ExchangePass::damped_update);
}

void refresh_trip_thermal_properties() {
  for (int32_t r = 1; r <= heat_flux_element_count; ++r) {
    const int32_t e = ie(r, 1), f = ie(r, 2);
    if (element_material_type(e, f) != material_type_trip) continue;
    double kv = 0.0, cv = 0.0, v = 0.0;
    for (int32_t q = 1; q <= points_per_element[f]; ++q) {
      const double vq = ip_volume(e, f, q);
      double h9 = 0.0, h11 = 0.0;
      element_ip_history_get(e, f, q, 9, h9);
      element_ip_history_get(e, f, q, 11, h11);
      kv += h11 * vq;
      cv += h9 * vq;
      v += vq;
    }
    // Conductivity is averaged over the volume: values of 20 and 40 on volumes 1 and 3 give 140 /
    // 4 = 35. The capacity belongs to the whole element, so its sum is not divided.
    re(r, 1) = v != 0.0 ? kv / v : 0.0;
    re(r, 2) = material_parameter(element_material(e, f), slot_density) * cv;
  }
  // Only the faces of type-48 records change; the others keep the harmonic
  // mean of the set-up.
  for (int32_t n = 1; n <= heat_flux_face_count; ++n) {
    const int32_t a = iface(n, 2), b = iface(n, 3);
    if (element_material_type(ie(a, 1), ie(a, 2)) != material_type_trip &&
        element_material_type(ie(b, 1), ie(b, 2)) != material_type_trip)
      continue;
    // Runs after all element records are refreshed, because either side may have changed.
    rface(n, 1) = harmonic_conductivity(re(a, 1), re(b, 1));
  }
}
