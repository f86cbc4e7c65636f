#include "thermal/contact_heat_exchange.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "model/setup/physics_counts.h"
#include "model/setup/setup_support.h"
#include "model/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "numerics/mesh_counts.h"
#include "numerics/vector_routines.h"
#include "run/run_control.h"
#include "run/time_loop.h"
#include "run/timers.h"
#include "thermal/thermal_data.h"

namespace {

constexpr double stencil_weight_floor = 1e-5;

// The element of a face: its first pair, or the next when the face belongs
// to the second of its elements.
void face_element(int32_t face, int32_t& element, int32_t& family) {
  int32_t q = ia[ip_face_2 + face - 1];
  if (ia[ip_face_ext + face - 1] == -1 && ia[ip_face_2 + face] - q > 1) ++q;
  element = ia[ip_face_3 + 2 * int64_t{q - 1}];
  family = ia[ip_face_3 + 2 * int64_t{q - 1} + 1];
}

const double* face_normal(int32_t face) { return &ra[ip_face_norm + 3 * int64_t{face - 1}]; }

bool face_element_live(int32_t face) {
  int32_t e = 0, f = 0;
  face_element(face, e, f);
  return element_fail_get(e, f) == 0;
}

bool triangular(int32_t face) { return face_type(face) % 2 == 1; }

// Heat capacity per unit mass of the element's material at temperature t.
double capacity_at(int32_t material, double t) {
  const int32_t curve = material_curve(material, parm_heat_capacity_curve);
  if (curve == 0) return material_heat_capacity(material);
  double c = 0.0;
  load_curve(curve, t, c);
  return c;
}

}  // namespace

double exchange_heat(double c1, double t1, double c2, double t2, double k) {
  if (c1 <= 0.0 || c2 <= 0.0 || k == 0.0) return 0.0;
  const double a = k * (1.0 / c1 + 1.0 / c2);
  const double f = std::min(0.5, 1.0 - std::exp(-a));
  return (t1 - t2) * k * f / a;
}

void master_stencil(int32_t face, double xi, double eta, const int32_t neighbours[4], bool share_corner_weight,
                    std::vector<StencilFace>& stencil) {
  stencil.clear();
  const int32_t* stored = &ia[face_record(face)];
  int32_t corners[4] = {stored[0], stored[1], stored[2], stored[3]};
  int32_t slots[4] = {neighbours[0], neighbours[1], neighbours[2], neighbours[3]};
  const bool triangle = triangular(face);
  if (ia[ip_face_ext + face - 1] == -1) {
    // The face belongs to its second element: its corners run the other
    // way, and the neighbour slots follow the edges.
    if (triangle) {
      std::swap(corners[0], corners[2]);
      std::swap(slots[0], slots[1]);
    } else {
      std::swap(corners[0], corners[3]);
      std::swap(corners[1], corners[2]);
      std::swap(slots[0], slots[2]);
    }
  }
  if (triangle) {
    stencil.push_back({face, 1, 1.0});
    return;
  }
  xi = std::clamp(xi, -1.0, 1.0);
  eta = std::clamp(eta, -1.0, 1.0);
  const double ax = std::fabs(xi), ay = std::fabs(eta);
  const double w1 = 1.0 - 0.499 * (ax + ay), w2 = 0.499 * (ax - ay), w3 = 0.499 * (ay - ax), w4 = 1.0 - w1;
  stencil.push_back({face, 1, w1});
  const double* n = face_normal(face);
  const auto joins = [&](int32_t other, double w) {
    return other != 0 && dot3(face_normal(other), n) > 0.5 && w > stencil_weight_floor && face_element_live(other);
  };
  const int32_t xi_slot = slots[xi > 0.0 ? 1 : 3], eta_slot = slots[eta > 0.0 ? 2 : 0];
  if (joins(xi_slot, w2)) stencil.push_back({xi_slot, 2, w2});
  if (joins(eta_slot, w3)) stencil.push_back({eta_slot, 3, w3});
  if (!(w4 > stencil_weight_floor)) return;
  const int32_t corner = xi < 0.0 ? (eta < 0.0 ? corners[0] : corners[3]) : (eta < 0.0 ? corners[1] : corners[2]);
  const size_t first_corner_face = stencil.size();
  for (int32_t p = ia[ip_node_face_ptr + corner - 1]; p < ia[ip_node_face_ptr + corner]; ++p) {
    const int32_t other = ia[ip_node_face_list + p - 1];
    if (ia[ip_face_ext + other - 1] == 0 || dot3(face_normal(other), n) < 0.5 || !face_element_live(other)) continue;
    stencil.push_back({other, 4, w4});
  }
  if (share_corner_weight) {
    const double count = std::max<double>(1.0, static_cast<double>(stencil.size() - first_corner_face));
    for (size_t k = first_corner_face; k < stencil.size(); ++k) stencil[k].weight = w4 / count;
  }
}

void face_heat_points(int32_t face, int32_t& element, int32_t& family, int32_t& position, int32_t points[16],
                      int32_t& count) {
  face_element(face, element, family);
  count = 0;
  position = element_temperature_position(element, family);
  if (position == 0) return;
  const int32_t local = local_face_of(element, family, face);
  if (local == 0) return;
  face_integration_points(family, local, points, count);
}

double spread_face_increment(int32_t face, double dt) {
  int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
  face_heat_points(face, e, f, position, points, count);
  if (count == 0 || dt == 0.0) return 0.0;
  const int32_t material = element_material(e, f);
  const double rho = material_parameter(material, parm_density);
  double t[16], c[16];
  double lo = 1e300, hi = -1e300, sum_c = 0.0, sum_ct = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    t[k] = ip_temperature(e, f, points[k], position);
    c[k] = capacity_at(material, t[k]) * rho * ip_volume(e, f, points[k]);
    lo = std::min(lo, t[k]);
    hi = std::max(hi, t[k]);
    sum_c += c[k];
    sum_ct += c[k] * t[k];
  }
  if (sum_c == 0.0) return 0.0;
  const double range = hi - lo;
  const double spread = std::fabs(dt) <= range ? dt : std::copysign(range, dt);
  const double uniform = dt - spread;
  double stored = 0.0;
  if (dt > 0.0) {
    const double top = hi + 1e-05;
    const double x = sum_c / (sum_c * top - sum_ct) * spread;
    for (int32_t k = 0; k < count; ++k) {
      const double rise = uniform + (top - t[k]) * x;
      set_ip_temperature(e, f, points[k], position, t[k] + rise);
      stored += c[k] * rise;
    }
  } else {
    const double bottom = lo - 1e-05;
    const double x = sum_c / (sum_ct - sum_c * bottom) * spread;
    for (int32_t k = 0; k < count; ++k) {
      const double rise = uniform + (t[k] - bottom) * x;
      set_ip_temperature(e, f, points[k], position, t[k] + rise);
      stored += c[k] * rise;
    }
  }
  return stored;
}

namespace {

constexpr int32_t command_contact = 110;
constexpr int32_t contact_thermal_function_field = 11;

// The legacy contact and *CONTACT exchanges read the contact areas' own
// records; a thermal run that needs either stops until those areas hand
// them over. *CONTACT definitions without a thermal function exchange no
// heat.
void legacy_contact_heat() { stop_not_available("heat exchange across *CONTACT_LEGACY interfaces"); }
void contact_definition_heat() {
  for (int32_t k = 1; k <= entries_of(command_contact); ++k)
    if (entry_int(command_contact, k, contact_thermal_function_field) != 0)
      stop_not_available("heat exchange across *CONTACT surfaces");
}

// Ties come with *MERGE, which this build refuses before set-up: no node is
// ever tied, so the sweep finds nothing to do.
void merge_tie_heat() {
  if (heat_flux_element_count == 0 || ip_merge_n2f == 0) return;
  for (int32_t node = 1; node <= n_nodes; ++node)
    if (ia[ip_merge_n2f + node - 1] > 0) stop_not_available("heat exchange across *MERGE ties");
}

}  // namespace

void update_contact_heat() {
  if (thermal_active == 0 || sim_time == 0.0) return;
  timer_start(timer_thermal_contact);
  if (legacy_contact_count > 0) legacy_contact_heat();
  if (contact_count > 0) contact_definition_heat();
  merge_tie_heat();
  timer_stop(timer_thermal_contact);
}
