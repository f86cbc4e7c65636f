/*
 * Moves heat across touching faces and holds the helpers that the contact exchanges share.
 * update_contact_heat runs the exchanges one after the other. In the tie exchange merge_tie_heat
 * only reads temperatures and collects one increment per face in a scratch array;
 * apply_face_increments changes the points after the whole sweep, so the result does not depend on
 * the order of the ties. Face and node numbers start at 1, which is why the index expressions
 * subtract 1.
 */
#include "thermal/contact_heat_exchange.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/gpu_element_state.h"
#include "database/integration_point_state.h"
#include "database/work_arrays.h"
#include "state/physics_counts.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "numerics/curves/curve_table.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "maths/vector_routines.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "thermal/contact_definition_heat.h"
#include "thermal/legacy_contact_heat.h"
#include "thermal/thermal_data.h"

namespace {

constexpr double stencil_weight_floor = 1e-5;

// The element of a face: its first pair, or the next when the face belongs
// to the second of its elements.
void face_element(int32_t face, int32_t& element, int32_t& family) {
  // ip_face_2 gives the start of each face's run of element and family pairs, and the next face's
  // entry ends it. The second pair is taken only when the run has one, so the index stays within
  // this face's pairs.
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

}  // namespace

double capacity_at(int32_t material, double t) {
  const int32_t curve = material_curve(material, parm_heat_capacity_curve);
  if (curve == 0) return material_heat_capacity(material);
  double c = 0.0;
  load_curve(curve, t, c);
  return c;
}

// The temperature difference of two lumped capacities decays as exp(-a), so the heat moved is (t1
// - t2) k f / a with f = 1 - exp(-a). With c1 = c2 = 2, k = 1, t1 = 100 and t2 = 20, a is 1 and f
// drops from 0.63 to the cap 0.5: q is 40, the sides end at 80 and 40, and the difference has
// halved. A negative result is heat entering side 1.
double exchange_heat(double c1, double t1, double c2, double t2, double k) {
  if (c1 <= 0.0 || c2 <= 0.0 || k == 0.0) return 0.0;
  const double a = k * (1.0 / c1 + 1.0 / c2);
  const double f = std::min(0.5, 1.0 - std::exp(-a));
  return (t1 - t2) * k * f / a;
}

// The caller's list is cleared first. The weights can add up to more than 1, so merge_tie_heat
// divides by the weighted capacity instead of relying on their sum.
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
      // With the corners reversed, the old third edge comes first and the old first edge third;
      // the second and fourth keep their places.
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
  // w3 is -w2, so at most one edge neighbour passes the floor. At (0.8, 0.2) w1 = 0.501, w2 =
  // 0.2994, w3 = -0.2994 and w4 = 0.499: the xi neighbour joins, the eta neighbour does not.
  const double w1 = 1.0 - 0.499 * (ax + ay), w2 = 0.499 * (ax - ay), w3 = 0.499 * (ay - ax), w4 = 1.0 - w1;
  stencil.push_back({face, 1, w1});
  const double* n = face_normal(face);
  // Keeps the stencil from running around a sharp edge: for unit normals 0.5 is the cosine of 60
  // degrees. Slot value 0 means no neighbour and must be tested before it is used as an index.
  const auto joins = [&](int32_t other, double w) {
    return other != 0 && dot3(face_normal(other), n) > 0.5 && w > stencil_weight_floor && face_element_live(other);
  };
  const int32_t xi_slot = slots[xi > 0.0 ? 1 : 3], eta_slot = slots[eta > 0.0 ? 2 : 0];
  if (joins(xi_slot, w2)) stencil.push_back({xi_slot, 2, w2});
  if (joins(eta_slot, w3)) stencil.push_back({eta_slot, 3, w3});
  if (!(w4 > stencil_weight_floor)) return;
  const int32_t corner = xi < 0.0 ? (eta < 0.0 ? corners[0] : corners[3]) : (eta < 0.0 ? corners[1] : corners[2]);
  const size_t first_corner_face = stencil.size();
  // Neither the face itself nor an edge neighbour is left out of this ring, so a face can stand in
  // the list twice; users must add up its entries.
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
  // element and family are set even when count stays 0; face_sums relies on that to reach the
  // material.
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
  const double rho = material_parameter(material, slot_density);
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
    // The small offset keeps the divisor above zero when all points have the same temperature;
    // spread is then 0 and uniform carries all of dt.
    const double top = hi + 1e-05;
    // x makes the sum of c times rise equal sum_c times dt. Two points of capacity 1 at 10 and 20
    // with dt = 4 give x = 2 / (40 - 30) * 4 = 0.8, so they rise by about 8 and 0 and the mean
    // goes from 15 to 19.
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

// Slave faces whose normal has a larger dot product with the tie face's normal are passed over;
// for unit normals the two must be at least about 107 degrees apart.
constexpr double facing_limit = -0.30000001192092896;

// The conductivity of the element's material at temperature t.
double conductivity_at(int32_t material, double t) {
  const int32_t curve = material_curve(material, parm_conductivity_curve);
  if (curve == 0) return material_parameter(material, parm_conductivity);
  double k = 0.0;
  load_curve(curve, t, k);
  return k;
}

// Sums of one face over its points: capacity C, C T and volume, with the
// capacity curve at each point's temperature; lowers k_min by the
// conductivity met at each point. False when the face has no temperature.
struct FaceSums {
  int32_t face = 0, part = 0;
  double weight = 0.0, c = 0.0, ct = 0.0, volume = 0.0;
  double mean() const { return c != 0.0 ? ct / c : 0.0; }
};

bool face_sums(int32_t face, FaceSums& sums, double& k_min) {
  int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
  face_heat_points(face, e, f, position, points, count);
  const int32_t material = element_material(e, f);
  sums.face = face;
  sums.part = element_part(e, f);
  sums.c = sums.ct = sums.volume = 0.0;
  if (count == 0) {
    // A face that keeps no temperature still limits the conductivity through the material's
    // constant, though it adds no capacity or volume.
    k_min = std::min(k_min, material_parameter(material, parm_conductivity));
    return false;
  }
  const double rho = material_parameter(material, slot_density);
  for (int32_t k = 0; k < count; ++k) {
    const double t = ip_temperature(e, f, points[k], position);
    const double v = ip_volume(e, f, points[k]);
    const double c = capacity_at(material, t) * rho * v;
    sums.c += c;
    sums.ct += c * t;
    sums.volume += v;
    k_min = std::min(k_min, conductivity_at(material, t));
  }
  return true;
}

// Weighted sums of a side: capacity and C T.
void side_sums(const std::vector<FaceSums>& faces, double& c, double& ct) {
  c = ct = 0.0;
  for (const FaceSums& s : faces) {
    c += s.weight * s.c;
    ct += s.weight * s.ct;
  }
}

// Stencils and face lists of the tie exchange, kept between calls so that
// the sweep allocates only when a node needs more room than before.
struct TieWorkspace {
  std::vector<StencilFace> stencil;
  std::vector<FaceSums> master, slave;
};
// One instance serves the whole program, so only one tie sweep may run at a time.
TieWorkspace tie_workspace;

// Adds each face's increment to its points, with the heat to the points'
// internal energies.
void apply_face_increments(const double* increment) {
  for (int32_t face = 1; face <= n_faces; ++face) {
    const double dt = increment[face - 1];
    if (dt == 0.0) continue;
    int32_t e = 0, f = 0, position = 0, points[16] = {}, count = 0;
    face_heat_points(face, e, f, position, points, count);
    const int32_t material = element_material(e, f);
    const double rho = material_parameter(material, slot_density);
    for (int32_t k = 0; k < count; ++k) {
      // Every point gets the same dt here, unlike in spread_face_increment, and the capacity below
      // is taken at the new temperature.
      const double t = ip_temperature(e, f, points[k], position) + dt;
      set_ip_temperature(e, f, points[k], position, t);
      element_ip_energy_add(e, f, points[k], capacity_at(material, t) * dt * rho * ip_volume(e, f, points[k]));
    }
  }
}

// Heat across the faces of *MERGE ties: each tied node's faces (slave side)
// exchange with a stencil around its point on the tie face (master side).
void merge_tie_heat() {
  if (heat_flux_element_count == 0) return;
  // contact_definition_heat collects in this scratch array too, so without the clearing its
  // increments would be applied a second time.
  double* increment = ra + ip_scratch_2;
  for (int32_t face = 0; face < n_faces; ++face) {
    increment[face] = 0.0;
    ra[ip_face_shield + face] = 0.0;
  }
  TieWorkspace& w = tie_workspace;
  for (int32_t level = 1; level <= constraint_level_count; ++level) {
    for (int32_t p = ia[ip_jcon_ptr_node + level - 1]; p < ia[ip_jcon_ptr_node + level]; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      const int32_t record = ia[ip_merge_n2f + node - 1];
      if (ia[ip_node_free + node - 1] == 1 || record <= 0) continue;
      const int32_t tie_face = ia[ip_merge_ifail + 10 * int64_t{record - 1} + 1];
      const double* r = &ra[ip_merge_rfail + 20 * int64_t{record - 1}];
      const double area = r[8];
      const int32_t* neighbours = &ia[ip_face_neigh + 4 * int64_t{tie_face - 1}];
      master_stencil(tie_face, r[0], r[1], neighbours, true, w.stencil);
      double k_master = 1e20, k_slave = 1e20, v_master = 0.0, v_slave = 0.0, weighted_area = 0.0;
      w.master.clear();
      for (const StencilFace& s : w.stencil) {
        FaceSums sums;
        // The result is not tested: a master face without temperature stays in the list with zero
        // capacity, and the increment booked for it later reaches no points.
        face_sums(s.face, sums, k_master);
        sums.weight = s.weight;
        v_master += sums.volume;
        weighted_area += s.weight * ra[ip_face_area + s.face - 1];
        w.master.push_back(sums);
      }
      double c_master = 0.0, s_master = 0.0;
      side_sums(w.master, c_master, s_master);
      if (c_master == 0.0) continue;
      double t_master = s_master / c_master;
      const double* n = face_normal(tie_face);
      w.slave.clear();
      double slave_area = 0.0;
      for (int32_t q = ia[ip_node_face_ptr + node - 1]; q < ia[ip_node_face_ptr + node]; ++q) {
        const int32_t face = ia[ip_node_face_list + q - 1];
        if (ia[ip_face_ext + face - 1] == 0 || dot3(face_normal(face), n) > facing_limit) continue;
        FaceSums sums;
        if (!face_sums(face, sums, k_slave)) continue;
        slave_area += ra[ip_face_area + face - 1];
        v_slave += sums.volume;
        w.slave.push_back(sums);
      }
      if (w.slave.empty()) continue;
      const double share = 1.0 / static_cast<double>(w.slave.size());
      for (FaceSums& s : w.slave) s.weight = share;
      double c_slave = 0.0, s_slave = 0.0;
      for (const FaceSums& s : w.slave) {
        c_slave += s.c;
        s_slave += s.ct;
      }
      if (c_slave == 0.0) continue;
      double t_slave = s_slave / c_slave;
      // Only faces on the hotter side that are not colder than the other
      // side take part.
      if (t_master > t_slave) {
        // The factor leaves a margin of 0.1 percent: against a slave side at 300, a master face at
        // 299.8 stays and one at 299.5 gets weight 0. Capacity and mean are then summed again.
        for (FaceSums& s : w.master)
          if (s.mean() < 0.999 * t_slave) s.weight = 0.0;
        side_sums(w.master, c_master, s_master);
        if (c_master == 0.0) continue;
        t_master = s_master / c_master;
        // The slave weights are all 1/n, so the weighted capacity is the plain sum over n: three
        // faces of capacity 2 give 6 / 3 = 2. The increments below need this scale.
        c_slave /= static_cast<double>(w.slave.size());
      } else {
        for (FaceSums& s : w.slave)
          if (s.mean() < 0.999 * t_master) s.weight = 0.0;
        side_sums(w.slave, c_slave, s_slave);
        if (c_slave == 0.0) continue;
        t_slave = s_slave / c_slave;
      }
      // Twice the smaller volume over the area serves as the conduction path. Volumes 4 and 6 on
      // an area of 2 give a thickness of 4, and a lower conductivity of 40 then gives h = 10.
      const double thickness = 2.0 * std::min(v_slave, v_master) / area;
      const double h = thickness > 0.0 ? std::min(k_slave, k_master) / thickness : 0.0;
      if (h == 0.0) continue;
      const double q = exchange_heat(c_master, t_master, c_slave, t_slave, time_step * area * h);
      for (const FaceSums& s : w.master) {
        if (s.face == 0 || s.part == 0) continue;
        // c_master is the sum of weight times capacity, so the faces together give up q whatever
        // their weights add up to, provided no entry is skipped.
        increment[s.face - 1] -= q * s.weight / c_master;
        if (weighted_area > 0.0) ra[ip_face_shield + s.face - 1] += s.weight * area / weighted_area;
      }
      for (const FaceSums& s : w.slave) {
        increment[s.face - 1] += q * s.weight / c_slave;
        if (slave_area > 0.0) ra[ip_face_shield + s.face - 1] += s.weight * area / slave_area;
      }
    }
  }
  apply_face_increments(increment);
}

}  // namespace

void update_contact_heat() {
  if (thermal_active == 0 || sim_time == 0.0) return;
  fetch_device_material_state();
  timer_start(timer_thermal_contact);
  if (legacy_contact_count > 0) legacy_contact_heat();
  if (contact_count > 0) contact_definition_heat();
  // contact_definition_heat applies its increments before it returns, so the ties start from the
  // temperatures it has left.
  merge_tie_heat();
  timer_stop(timer_thermal_contact);
}
