#include "thermal/contact_definition_heat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "state/contact_state.h"
#include "contact/contact_update_gpu.h"
#include "contact/contact_update.h"
#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "thermal/contact_heat_exchange.h"
#include "thermal/thermal_data.h"

namespace {

// One side of an exchange: the element and global face of a contact face,
// the temperature position and points of that face, capacity C and C T.
struct ContactSide {
  int32_t element = 0, family = 0, face = 0, position = 0, count = 0;
  int32_t points[16] = {};
  double c = 0.0, ct = 0.0;
  double mean() const { return ct / c; }
};

// The side of contact face j; false when its material keeps no temperature,
// the face has no points or no heat capacity.
bool contact_side(int32_t j, ContactSide& s) {
  s.element = ia[ip_csup_element + 2 * int64_t{j - 1}];
  s.family = ia[ip_csup_element + 2 * int64_t{j - 1} + 1];
  s.face = ia[ip_csup_face + j - 1];
  s.c = s.ct = 0.0;
  s.count = 0;
  if (s.element <= 0 || s.face <= 0) return false;
  s.position = element_temperature_position(s.element, s.family);
  if (s.position == 0) return false;
  const int32_t local = local_face_of(s.element, s.family, s.face);
  if (local == 0) return false;
  face_integration_points(s.family, local, s.points, s.count);
  const int32_t material = element_material(s.element, s.family);
  const double rho = material_parameter(material, slot_density);
  for (int32_t k = 0; k < s.count; ++k) {
    const double t = ip_temperature(s.element, s.family, s.points[k], s.position);
    const double capacity = capacity_at(material, t) * rho * ip_volume(s.element, s.family, s.points[k]);
    s.c += capacity;
    s.ct += capacity * t;
  }
  return s.c != 0.0;
}

int32_t contact_face_part(int32_t j) { return std::abs(ia[ip_csup_part + j - 1]); }

bool any_thermal_function() {
  for (int32_t d = 1; d <= contact_count; ++d)
    if (contact_idat(d, contact_iword::thermal_function) != 0) return true;
  return false;
}

// The contact pressure of contact face `face` against contact face
// `opposing`: the definition's penalty stiffness (or the smaller automatic
// stiffness of the two parts) times the face's mean penetration; definition
// receives the governing definition, 0 when the two parts make no contact.
// share receives the part of the face's area that this pass exchanges
// across: in contact both ways the opposing face's points exchange across
// the same touching area in their own pass, so each pass takes half of it
// and the heat per area stays h times the temperature difference.
double contact_face_pressure(int32_t face, int32_t opposing, double mean_penetration, int32_t& definition,
                             double& share) {
  const int32_t a = contact_face_part(face), b = contact_face_part(opposing);
  definition = 0;
  if (a <= 0 || b <= 0) return 0.0;
  definition = std::abs(ia[ip_csup_p2p_cid + int64_t{b - 1} * n_parts + a - 1]);
  if (definition == 0) return 0.0;
  share = ia[ip_csup_p2p_cid + int64_t{a - 1} * n_parts + b - 1] != 0 ? 0.5 : 1.0;
  double stiffness = contact_rdat(definition, contact_rword::stiffness);
  if (stiffness == 0.0)
    stiffness = std::min(static_cast<double>(sa[ip_csup_pstiff + a - 1]), static_cast<double>(sa[ip_csup_pstiff + b - 1]));
  return stiffness * mean_penetration;
}

// Sweeps the contact faces and collects each face's increment.
void exchange_contact_faces(double* increment) {
  for (int32_t i = 1; i <= n_contact_faces; ++i) {
    const int32_t first = ia[ip_csup_ptr_pene + i - 1], last = ia[ip_csup_ptr_pene + i];
    const int32_t n = last - first;
    if (n <= 0) continue;
    bool opposed = false;
    double sum = 0.0;
    for (int32_t j = first; j < last; ++j) {
      opposed = opposed || contact_master_face(j) != 0;
      sum += sa[ip_csup_pene + j - 1];
    }
    if (!opposed) continue;
    const double mean_penetration = sum / n;
    const double area = static_cast<double>(sa[ip_csup_area + i - 1]) / n;
    ContactSide own;
    if (!contact_side(i, own)) continue;
    for (int32_t j = first; j < last; ++j) {
      // The opposing face (with the device's slots the master is a slot).
      const int32_t u = contact_master_face(j);
      if (u == 0) continue;
      int32_t definition = 0;
      double share = 1.0;
      const double p = contact_face_pressure(i, u, mean_penetration, definition, share);
      if (definition == 0) continue;
      const int32_t curve = contact_idat(definition, contact_iword::thermal_function);
      if (curve == 0) continue;
      ContactSide other;
      if (!contact_side(u, other)) continue;
      evaluation_context().cell[cell_p] = p;
      double h = 0.0;
      load_curve(curve, p, h);
      if (h == 0.0) continue;
      const double touching = share * area;
      const double q = exchange_heat(other.c, other.mean(), own.c, own.mean(), h * time_step * touching);
      increment[other.face - 1] -= q / other.c;
      increment[own.face - 1] += q / own.c;
      ra[ip_face_shield + other.face - 1] += touching / ra[ip_face_area + other.face - 1];
      ra[ip_face_shield + own.face - 1] += touching / ra[ip_face_area + own.face - 1];
    }
  }
}

// Spreads each face's increment over its points and books the heat,
// c at each point's new temperature times the face's increment, in the
// thermal energy of the face's part.
void apply_spread_increments(const double* increment) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    const double dt = increment[face - 1];
    if (dt == 0.0) continue;
    int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
    face_heat_points(face, e, f, position, points, count);
    if (count == 0) continue;
    spread_face_increment(face, dt);
    const int32_t material = element_material(e, f);
    const double rho = material_parameter(material, slot_density);
    double& energy = part_field(element_part(e, f), part_slot_thermal_energy);
    for (int32_t k = 0; k < count; ++k) {
      const double t = ip_temperature(e, f, points[k], position);
      energy += capacity_at(material, t) * dt * rho * ip_volume(e, f, points[k]);
    }
  }
}

}  // namespace

void contact_definition_heat() {
  if (!any_thermal_function()) return;
  double* increment = ra + ip_scratch_2;
  for (int32_t face = 0; face < n_faces; ++face) {
    increment[face] = 0.0;
    ra[ip_face_shield + face] = 0.0;
  }
  exchange_contact_faces(increment);
  apply_spread_increments(increment);
}
