// Rebar in every step: the truss forces (elasto-plastic axial stress with
// rate, damage, erosion and kink bending), the bond-slip transfer of the
// rebar node forces and masses to the host elements, and the rebar node
// velocities from the hosts.
#include "connectors/rebar_step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/rebar_contact.h"
#include "connectors/rebar_location.h"
#include "connectors/rebar_records.h"
#include "database/element_queries.h"
#include "database/integration_point_state.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "materials/eroded_elements.h"
#include "maths/solid_shape.h"
#include "maths/vector_routines.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "model/split_groups.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/nodal_state.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

// What the parallel pass over the trusses hands to the ordered pass.
struct TrussStep {
  double e[3];     // unit vector from end 1 to end 2
  double bond;     // bond weight w
  double elastic;  // axial elastic energy
  double plastic;  // plastic work of the step
  double step;     // smaller of the axial and bending stable steps
  // Stays false for a truss that failed earlier, so the ordered pass skips its record and nothing
  // of it reaches forces, energies, bond sums or the step limit.
  bool live;
  // The small step is only noted here. The ordered pass sets the failed flag and reports the
  // truss, so the report order does not depend on the threads.
  bool eroded;
};
// Entry t - 1 belongs to truss t. The parallel pass overwrites every entry before the ordered pass
// reads it, so nothing carries over between steps.
std::vector<TrussStep> truss_steps;

// ip_node_addmass of the nodes the transfer changed, as they were before
// it: restored once the accelerations are formed, so that the added masses
// return to their base every step.
std::vector<double> saved_added_mass;
// Entry node - 1 is 1 while saved_added_mass holds that node's base value. It keeps a second
// transfer to the same node from saving an already raised mass.
std::vector<char> added_mass_touched;
// Holds each changed node once, so the release walks these nodes instead of the whole model.
std::vector<int32_t> touched_nodes;

// Nodes count from 1 and own three consecutive reals of the segment. The product is formed in 64
// bits so that large node numbers do not overflow.
double* node_row(int64_t segment, int32_t n) { return ra + segment + 3 * int64_t{n - 1}; }

// Plastic strain increment of the rate-dependent return: the flow stress is
// y (1 + rate / eps0)^C, the rate bracketed between 0 and the rate of the
// rate-free return.
double rate_return(double trial, double y0, double y1, double d0, double young, double c, double eps0) {
  const double dt = time_step;
  // The first pass runs with r = 0 and k = 1, which is the rate-free return. With trial 500, y0
  // 400, y1 420, young 200000 and dt 1e-6, hi starts at 500, delta is 0.000416667 and its rate
  // 416.67, so hi drops to 416.67 and the next r is 208.33.
  double lo = 0.0, hi = d0 / dt, r = 0.0, k = 1.0, delta = 0.0;
  for (int32_t pass = 0; pass < 100; ++pass) {
    // Stays 1 when the branch below is not taken, so a pass whose scaled yield stress exceeds the
    // trial stress cannot end the loop.
    double err = 1.0;
    if (y0 * k <= trial) {
      const double o = trial - y0 * k;
      // Secant return with both yield values scaled by k. For k = 1 it equals the closed form used
      // by rebar_stress_update without rate.
      delta = o / (k * y1 - y0 * k + o) * (o / young);
      const double rho = delta / dt;
      // A higher assumed rate r raises the flow stress and lowers the resulting rate rho, so the
      // solution lies between the two. Whichever is smaller may lift lo and the larger may lower
      // hi.
      if (rho > r) {
        lo = std::max(lo, r);
        hi = std::min(hi, rho);
      } else if (rho < r) {
        lo = std::max(lo, rho);
        hi = std::min(hi, r);
      }
      // Convergence compares the factor this delta implies with the factor it was computed from.
      // Both must be formed before k moves on to the new midpoint.
      const double k_new = std::pow(rho / eps0 + 1.0, c);
      err = std::abs(k_new / k - 1.0);
      r = 0.5 * (lo + hi);
      k = std::pow(r / eps0 + 1.0, c);
    } else {
      // The scaled yield stress lies above the trial stress, so r is too high. It becomes the
      // upper bound, and the next guess sits close to the lower one; delta keeps its earlier
      // value.
      hi = std::min(hi, r);
      r = 0.9 * lo + 0.1 * hi;
      k = std::pow(r / eps0 + 1.0, c);
    }
    if (err <= 1e-4) break;
  }
  return delta;
}

}  // namespace

RebarStressUpdate rebar_stress_update(const RebarStressUpdate& in, double strain_increment, double young,
                                      int32_t curve, double c, double eps0, double wc) {
  RebarStressUpdate out = in;
  out.plastic_increment = 0.0;
  const double trial = in.stress + young * strain_increment;
  const double y0 = rebar_yield_at(curve, in.plastic_strain);
  // Within the yield stress the step is elastic. Plastic strain and damage stay as copied from the
  // input, and the plastic increment stays 0.
  if (std::abs(trial) <= y0) {
    out.stress = trial;
    return out;
  }
  // The strain beyond yield, an upper bound of the plastic increment while the curve hardens. It
  // is positive here because the trial stress exceeds y0, so it can divide the hardening below.
  const double d0 = (std::abs(trial) - y0) / young;
  const double y1 = rebar_yield_at(curve, in.plastic_strain + d0);
  double dep = 0.0;
  if (eps0 == 0.0 || c == 0.0) {
    // The hardening slope is the secant between y0 and y1. With trial 500, y0 400, y1 420 and
    // young 200000, d0 is 0.0005, the slope 40000 and dep 100 / 240000 = 0.000416667.
    dep = d0 * young / ((y1 - y0) / d0 + young);
  } else {
    dep = rate_return(std::abs(trial), y0, y1, d0, young, c, eps0);
  }
  // The plastic part pulls the stress back towards zero from either side. In the example above 500
  // - 200000 * 0.000416667 = 416.67, which is also the secant yield stress at that plastic strain.
  out.stress = trial > 0.0 ? trial - young * dep : trial + young * dep;
  out.plastic_strain = in.plastic_strain + dep;
  out.plastic_increment = dep;
  // Only tension damages the bar.
  if (out.stress > 0.0 && wc != 0.0) out.damage = in.damage + out.stress * dep / wc;
  return out;
}

namespace {

// The axial update of live truss t, writing its own record only.
TrussStep truss_axial_update(int32_t t) {
  TrussStep s{};
  // Damage that reached 1, or a failed flag set by the ordered pass, takes effect here, one step
  // after it arose. The truss still carried its force in the step that caused it.
  if (truss_real(t, truss_rword::damage) >= 1.0 || truss_int(t, truss_iword::failed) != 0) {
    truss_int(t, truss_iword::failed) = 1;
    truss_real(t, truss_rword::stress) = truss_real(t, truss_rword::axial_force) = 0.0;
    return s;
  }
  s.live = true;
  const double* xa = node_row(ip_node_coord, truss_int(t, truss_iword::end_model_node_1));
  const double* xb = node_row(ip_node_coord, truss_int(t, truss_iword::end_model_node_2));
  double e[3] = {xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]};
  const double length = std::sqrt(dot3(e, e));
  for (int d = 0; d < 3; ++d) s.e[d] = length > 0.0 ? e[d] / length : 0.0;
  // The length of the last update must be read before the record is overwritten further down,
  // since the strain increment is taken from it.
  const double previous = truss_real(t, truss_rword::length),
               young = truss_real(t, truss_rword::young);
  RebarStressUpdate state{truss_real(t, truss_rword::stress),
                          truss_real(t, truss_rword::plastic_strain),
                          truss_real(t, truss_rword::damage), 0.0};
  // The increment refers to the last length, not the initial one, so large stretches add up nearly
  // as logarithmic strain. Going from 100 to 100.1 gives 0.001.
  const double strain_increment = (length - previous) / previous;
  if (strain_increment != 0.0)
    state = rebar_stress_update(state, strain_increment, young, truss_int(t, truss_iword::curve),
                                truss_real(t, truss_rword::c), truss_real(t, truss_rword::eps0),
                                truss_real(t, truss_rword::wc));
  // The volume of the bar is kept, so it thins as it stretches: an initial area of 100 and length
  // of 50 give 98.04 at length 51.
  const double area = truss_real(t, truss_rword::initial_area) *
                      truss_real(t, truss_rword::initial_length) / length;
  const double diameter = 2.0 * std::sqrt(area / 3.141592653);
  const double mass = truss_real(t, truss_rword::mass);
  // Mass over current volume is the density, so this is the square root of density over young, the
  // reciprocal of the axial wave speed. Times the length it gives the travel time along the truss.
  const double slowness = std::sqrt(mass / (length * area) / young);
  const double axial = length * slowness;
  const double a = 1.3 * length;
  // Bending governs only stubby trusses. At a length of one diameter this step is about 1.11 times
  // the axial one, at 0.8 diameters about 0.94 times.
  const double bending = slowness * (a * a / diameter) *
                         std::sqrt((16.0 * a * a + 12.0 * diameter * diameter) / (48.0 * a * a + 9.0 * diameter * diameter));
  s.step = std::min(axial, bending);
  const int32_t p = part_u2i(truss_int(t, truss_iword::user_part), 0);
  // Without a part index the limit is 0, and the truss is then not eroded for its step. The slot
  // number counts from 1, hence the - 1.
  const double least = p > 0 ? ra[ip_part_rdata + int64_t{part_rdata_width} * (p - 1) + part_slot_erosion_step - 1] : 0.0;
  s.eroded = least > bending || least > axial;
  const double force = state.stress * area;
  s.elastic = state.stress * state.stress * length * area / (2.0 * young);
  s.plastic = area * std::abs(state.stress) * state.plastic_increment * length;
  // Half the lateral surface of the bar, because the ordered pass adds this weight to both end
  // nodes. Diameter 10 and length 100 give 1570.75 for each end.
  s.bond = 1.57075 * diameter * length;
  truss_real(t, truss_rword::diameter) = diameter;
  truss_real(t, truss_rword::length) = length;
  truss_real(t, truss_rword::damage) = state.damage;
  truss_real(t, truss_rword::plastic_strain) = state.plastic_strain;
  truss_real(t, truss_rword::stress) = state.stress;
  truss_real(t, truss_rword::axial_force) = force;
  truss_real(t, truss_rword::plastic_rate) = state.plastic_increment / time_step;
  return s;
}

// Adds w e to the bond sum of rebar node r, turned to agree with the sum
// (bars entered with opposite end orders add up instead of cancelling).
void add_bond(int32_t r, const double e[3], double w, double tauf) {
  double* sum = &rebar_node_real(r, rebar_node_rword::bond_direction);
  // The first truss at a node fixes the sense. A sum of (2, 0, 0) with e = (-1, 0, 0) and w = 3
  // becomes (5, 0, 0) instead of (-1, 0, 0).
  const double sign = dot3(sum, e) < 0.0 ? -1.0 : 1.0;
  for (int d = 0; d < 3; ++d) sum[d] += sign * w * e[d];
  // The strength is assigned, not summed: where trusses with different values meet, the last one
  // in truss order decides.
  rebar_node_real(r, rebar_node_rword::bond_strength) = tauf;
}

// Treats each rebar node with two bend neighbours as an elastic, perfectly plastic hinge. The
// moment becomes force pairs on the three nodes, with no net force. Its energies go to
// energy_terms alone, not to the rebar parts.
void kink_moments() {
  double* force = ra + ip_node_force;
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    const int32_t r1 = rebar_node_int(r, rebar_node_iword::bend_neighbour_1),
                  r2 = rebar_node_int(r, rebar_node_iword::bend_neighbour_2);
    if (r1 == 0 || r2 == 0) continue;
    const int32_t c = rebar_model_node(r), c1 = rebar_model_node(r1), c2 = rebar_model_node(r2);
    const double* x = node_row(ip_node_coord, c);
    const double* x1 = node_row(ip_node_coord, c1);
    const double* x2 = node_row(ip_node_coord, c2);
    double u1[3] = {x1[0] - x[0], x1[1] - x[1], x1[2] - x[2]};
    double u2[3] = {x2[0] - x[0], x2[1] - x[1], x2[2] - x[2]};
    const double l1 = std::sqrt(dot3(u1, u1)), l2 = std::sqrt(dot3(u2, u2));
    if (l1 == 0.0 || l2 == 0.0) continue;
    const double phi = rebar_kink_angle(u1, u2);
    for (int d = 0; d < 3; ++d) {
      u1[d] /= l1;
      u2[d] /= l2;
    }
    // Normal of the plane of the two legs. On a straight bar the legs are parallel and n stays
    // zero, so both force directions vanish and no kink force acts.
    double n[3] = {u1[1] * u2[2] - u1[2] * u2[1], u1[2] * u2[0] - u1[0] * u2[2], u1[0] * u2[1] - u1[1] * u2[0]};
    const double s = std::sqrt(dot3(n, n));
    for (int d = 0; d < 3; ++d) n[d] = s > 0.0 ? n[d] / s : 0.0;
    // The angle at which the hinge is free of moment. Plastic rotation shifts it, and the shifted
    // value is stored for the next step.
    double reference = rebar_node_real(r, rebar_node_rword::kink_angle);
    const double young = rebar_node_real(r, rebar_node_rword::bend_young),
                 yield = rebar_node_real(r, rebar_node_rword::bend_yield),
                 db = rebar_node_real(r, rebar_node_rword::bend_diameter);
    // Rotation over the mean length of the two legs. Legs of 50 and 50 with a change of 0.01 give
    // a curvature of 0.0002.
    double kappa = 2.0 * (phi - reference) / (l1 + l2);
    // Curvature at which the outer fibre reaches the yield stress. Yield 500, young 200000 and
    // diameter 10 give 0.0005.
    const double kappa_y = 2.0 * yield / (young * db);
    double plastic_rotation = 0.0;
    if (std::abs(kappa) > kappa_y) {
      kappa = (kappa >= 0.0 ? 1.0 : -1.0) * kappa_y;
      // The reference follows until the remaining rotation just gives the capped curvature. With
      // legs of 50 and 50, a rotation of 0.08 and a limit of 0.0005, 0.025 stays elastic and the
      // reference moves by 0.055.
      const double next = phi - 0.5 * (l1 + l2) * kappa;
      plastic_rotation = std::abs(reference - next);
      reference = next;
    }
    // Moment of a round bar: young times the second moment of area, pi / 64 times the fourth power
    // of the diameter, times the curvature.
    const double moment = young * 0.04908738521234052 * db * db * db * db * kappa;
    // Both directions are perpendicular to their leg, lie in the plane of the kink and point
    // towards the other leg. With u1 along x and u2 along y, t1 is y and t2 is x.
    double t1[3] = {n[1] * u1[2] - n[2] * u1[1], n[2] * u1[0] - n[0] * u1[2], n[0] * u1[1] - n[1] * u1[0]};
    double t2[3] = {u2[1] * n[2] - u2[2] * n[1], u2[2] * n[0] - u2[0] * n[2], u2[0] * n[1] - u2[1] * n[0]};
    const double s1 = std::sqrt(dot3(t1, t1)), s2 = std::sqrt(dot3(t2, t2));
    for (int d = 0; d < 3; ++d) {
      t1[d] = s1 > 0.0 ? t1[d] / s1 : 0.0;
      t2[d] = s2 > 0.0 ? t2[d] / s2 : 0.0;
    }
    // A force at the end of a leg, with its opposite on the centre node, makes a couple of force
    // times leg length. Dividing by the length gives both legs the same moment.
    const double f1 = moment / l1, f2 = moment / l2;
    energy_terms.rebar_plastic_work += plastic_rotation * std::abs(moment);
    for (int d = 0; d < 3; ++d) {
      force[3 * int64_t{c1 - 1} + d] -= f1 * t1[d];
      force[3 * int64_t{c2 - 1} + d] -= f2 * t2[d];
      force[3 * int64_t{c - 1} + d] += f1 * t1[d] + f2 * t2[d];
    }
    rebar_node_real(r, rebar_node_rword::kink_angle) = reference;
    energy_terms.rebar_elastic_energy += 0.5 * std::abs(reference - phi) * std::abs(moment);
  }
}

void touch_added_mass(int32_t node) {
  const auto i = static_cast<size_t>(node - 1);
  // A node can serve several rebar nodes as host. Only the first touch sees the base value; saving
  // again would make the added mass grow from step to step.
  if (added_mass_touched[i] != 0) return;
  added_mass_touched[i] = 1;
  saved_added_mass[i] = ra[ip_node_addmass + node - 1];
  touched_nodes.push_back(node);
}

// Host nodes of rebar node r and their shape values and weights at its
// local coordinates; the node count.
int32_t host_values(int32_t r, int32_t nodes[64], double shape[64], double weights[64]) {
  // The caller must make sure that the node has a host and pass arrays of 64 entries. Only the
  // returned count of them is filled with meaning.
  int32_t h = rebar_node_int(r, rebar_node_iword::host_element),
          f = rebar_node_int(r, rebar_node_iword::host_family);
  ELEMENT_NODES(&h, &f, nodes);
  const double* local = &rebar_node_real(r, rebar_node_rword::local);
  element_shape(local, f, shape);
  element_weights(local, f, weights);
  return nodes_per_element[f];
}

}  // namespace

void compute_rebar_forces() {
  if (rebar_truss_count == 0) return;
  timer_start(timer_stress_update);
  // The elastic energy starts afresh here and the kink pass adds to it at the end, so this reset
  // has to come first. Plastic work is not reset, as it accumulates.
  energy_terms.rebar_elastic_energy = 0.0;
  for (int32_t g = 1; g <= rebar_part_count; ++g)
    rebar_part_real(g, rebar_part_word::mass) =
        rebar_part_real(g, rebar_part_word::elastic_energy) = 0.0;
  for (int32_t r = 1; r <= rebar_node_count; ++r)
    for (int32_t w : {rebar_node_rword::bond_direction, rebar_node_rword::bond_direction + 1,
                      rebar_node_rword::bond_direction + 2, rebar_node_rword::radius})
      rebar_node_real(r, w) = 0.0;
  truss_steps.resize(static_cast<size_t>(rebar_truss_count));
  const int32_t trusses = rebar_truss_count;
  // Each truss updates its own record; the sums and the scatter to the
  // nodes follow in truss order, so any team gives the same bits.
#pragma omp parallel for schedule(static) if (trusses > 1000)
  for (int32_t t = 1; t <= trusses; ++t) truss_steps[static_cast<size_t>(t - 1)] = truss_axial_update(t);
  double* force = ra + ip_node_force;
  for (int32_t t = 1; t <= trusses; ++t) {
    const TrussStep& s = truss_steps[static_cast<size_t>(t - 1)];
    if (!s.live) continue;
    const int32_t r1 = truss_int(t, truss_iword::end_node_1),
                  r2 = truss_int(t, truss_iword::end_node_2), g = truss_int(t, truss_iword::part);
    // The radius was cleared above and is raised by live trusses only. It stays 0 at a node whose
    // trusses have all failed, which apply_rebar_forces reads as nothing to transfer.
    const double radius = 0.5 * truss_real(t, truss_rword::initial_diameter);
    for (int32_t r : {r1, r2})
      rebar_node_real(r, rebar_node_rword::radius) =
          std::max(rebar_node_real(r, rebar_node_rword::radius), radius);
    connector_time_step_limit = std::min(connector_time_step_limit, s.step);
    // The force of this step is still applied below. The flag makes truss_axial_update drop the
    // truss in the next step.
    if (s.eroded) {
      truss_int(t, truss_iword::failed) = 1;
      report_eroded_element(t, family_rebar, erosion_small_time_step);
    }
    rebar_part_real(g, rebar_part_word::elastic_energy) += s.elastic;
    energy_terms.rebar_elastic_energy += s.elastic;
    rebar_part_real(g, rebar_part_word::plastic_work) += s.plastic;
    energy_terms.rebar_plastic_work += s.plastic;
    rebar_part_real(g, rebar_part_word::mass) += truss_real(t, truss_rword::mass);
    add_bond(r1, s.e, s.bond, truss_real(t, truss_rword::bond_strength));
    add_bond(r2, s.e, s.bond, truss_real(t, truss_rword::bond_strength));
    const double n = truss_real(t, truss_rword::axial_force);
    const int32_t a = truss_int(t, truss_iword::end_model_node_1),
                  b = truss_int(t, truss_iword::end_model_node_2);
    for (int d = 0; d < 3; ++d) {
      // A tensile force is positive and pulls the two end nodes towards each other.
      force[3 * int64_t{a - 1} + d] += n * s.e[d];
      force[3 * int64_t{b - 1} + d] -= n * s.e[d];
    }
  }
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    double* v = &rebar_node_real(r, rebar_node_rword::bond_direction);
    // The length of the direction sum serves as the bond area. Two collinear trusses of 300 give
    // 600, while at a right-angled corner they give 424.26.
    const double area = std::sqrt(dot3(v, v));
    for (int d = 0; d < 3; ++d) v[d] = area > 0.0 ? v[d] / area : 0.0;
    rebar_node_real(r, rebar_node_rword::bond_area) = area;
  }
  kink_moments();
  timer_stop(timer_stress_update);
}

void apply_rebar_forces() {
  if (rebar_truss_count == 0) return;
  timer_start(timer_internal_forces);
  // Sized at the first call, and again if the node count changes. The reservation is no limit,
  // since the list grows when hosts have more nodes.
  if (added_mass_touched.size() != static_cast<size_t>(n_nodes)) {
    added_mass_touched.assign(static_cast<size_t>(n_nodes), 0);
    saved_added_mass.assign(static_cast<size_t>(n_nodes), 0.0);
    touched_nodes.reserve(static_cast<size_t>(rebar_node_count) * 9);
  }
  double* force = ra + ip_node_force;
  const double* x = ra + ip_node_coord;
  double* contact_block = rebar_contact_force_block();
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    // A node without live trusses or without a host keeps its own force and mass. Its contact
    // force also stays in the contact block.
    if (rebar_node_real(r, rebar_node_rword::radius) == 0.0 ||
        rebar_node_int(r, rebar_node_iword::host_element) == 0)
      continue;
    const int32_t n = rebar_model_node(r);
    if (element_fail_get(rebar_node_int(r, rebar_node_iword::host_element),
                         rebar_node_int(r, rebar_node_iword::host_family)) != 0) {
      rebar_node_int(r, rebar_node_iword::host_element) = 0;  // detached for the rest of the run
      continue;
    }
    const double m = ra[ip_node_mass + n - 1];
    int32_t nodes[64];
    double shape[64], weights[64];
    int32_t count = host_values(r, nodes, shape, weights);
    double host[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < count; ++k)
      for (int d = 0; d < 3; ++d) host[d] += shape[k] * x[3 * int64_t{nodes[k] - 1} + d];
    double host_move[3], old[3];
    for (int d = 0; d < 3; ++d) {
      // The movement of the host point must be taken in the old host, before a slipping node may
      // be given another one. Otherwise the change of element would count as slip.
      host_move[d] = host[d] - rebar_node_real(r, rebar_node_rword::last_host_point + d);
      old[d] = rebar_node_real(r, rebar_node_rword::last_position + d);
    }
    const double* xn = x + 3 * int64_t{n - 1};
    if (rebar_node_int(r, rebar_node_iword::slip_state) == 1) {
      // A slipping node slides through the mesh: its host is looked for
      // again among the elements around the corners of the old one.
      int32_t found = 0, family = 0;
      double local[4] = {0.0, 0.0, 0.0, 0.0};
      const int32_t corners = corner_node_count[rebar_node_int(r, rebar_node_iword::host_family)];
      for (int32_t k = 0; k < corners && found == 0; ++k)
        element_containing_point_near_node(xn, nodes[k], local, found, family);
      // No element around the old corners contains the node, so it has left the mesh and is
      // uncoupled. Its force and mass then stay its own.
      if (found == 0) {
        rebar_node_int(r, rebar_node_iword::host_element) = 0;
        continue;
      }
      rebar_node_int(r, rebar_node_iword::host_element) = found;
      rebar_node_int(r, rebar_node_iword::host_family) = family;
      for (int32_t w = 0; w < 4; ++w) rebar_node_real(r, rebar_node_rword::local + w) = local[w];
      // The stored host point has to belong to the new host, or the next step would measure its
      // movement between two different elements.
      count = host_values(r, nodes, shape, weights);
      for (int d = 0; d < 3; ++d) host[d] = 0.0;
      for (int32_t k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d) host[d] += shape[k] * x[3 * int64_t{nodes[k] - 1} + d];
    }
    for (int d = 0; d < 3; ++d) {
      rebar_node_real(r, rebar_node_rword::last_host_point + d) = host[d];
      rebar_node_real(r, rebar_node_rword::last_position + d) = xn[d];
    }
    double f[3] = {force[3 * int64_t{n - 1}], force[3 * int64_t{n - 1} + 1], force[3 * int64_t{n - 1} + 2]};
    // The rebar contact force on the node goes to the host with the rest.
    if (contact_block != nullptr)
      for (int d = 0; d < 3; ++d) {
        f[d] += contact_block[3 * int64_t{n - 1} + d];
        // Cleared once it has been added to f, so that the same contact force is not applied a
        // second time.
        contact_block[3 * int64_t{n - 1} + d] = 0.0;
      }
    const double* dir = &rebar_node_real(r, rebar_node_rword::bond_direction);
    const double bond_area = rebar_node_real(r, rebar_node_rword::bond_area),
                 tauf = rebar_node_real(r, rebar_node_rword::bond_strength);
    double correction[3] = {0.0, 0.0, 0.0};
    // A node without bond area (no direction along the bars) has no bond law.
    if (bond_area > 0.0) {
      const double fd = dot3(f, dir);
      const double stress = std::abs(fd) / bond_area;
      // Both conditions are needed: a node that has once slipped follows the slip law even when
      // its stress falls below the strength again. Nothing in this function sets the state back.
      if (stress <= tauf && rebar_node_int(r, rebar_node_iword::slip_state) == 0) {
        rebar_node_real(r, rebar_node_rword::bond_stress) = stress;
      } else {
        // The slip at which the bond stress reaches its full strength. A bond area of 400 gives
        // 0.02.
        const double scale = 0.001 * std::sqrt(bond_area);
        double u = rebar_node_real(r, rebar_node_rword::slip);
        if (rebar_node_int(r, rebar_node_iword::slip_state) == 1) {
          double delta = 0.0;
          for (int d = 0; d < 3; ++d) delta += (xn[d] - old[d] - host_move[d]) * dir[d];
          // Slip carries the opposite sign of the node's movement relative to its host along the
          // bar, so that the bond stress opposes that movement.
          u -= delta;
        } else {
          rebar_node_int(r, rebar_node_iword::slip_state) = 1;
          // Slipping starts at full strength against the pull, so the stress does not drop to zero
          // when the bond gives way.
          u = -scale * (fd >= 0.0 ? 1.0 : -1.0);
        }
        double tau = u / scale * tauf;
        if (std::abs(tau) > tauf) {
          // Beyond the strength the slip is cut back to the scale and the excess is dissipated.
          // With scale 0.02, u = -0.03, tauf 5 and bond area 400, q is 2/3, the energy 20 and u
          // becomes -0.02.
          const double q = tauf / std::abs(tau);
          const double dissipated = tauf * bond_area * std::abs(u) * (1.0 - q);
          rebar_part_real(rebar_node_int(r, rebar_node_iword::part),
                          rebar_part_word::bond_slip_energy) += dissipated;
          energy_terms.rebar_bond_energy += dissipated;
          tau *= q;
          u *= q;
        }
        for (int d = 0; d < 3; ++d) {
          // Replaces the part of f along the bar by what the bond can carry. With fd = 2500, bond
          // area 400 and tau = -5 the correction is -500, so the host receives 2000.
          correction[d] = -(bond_area * tau + fd) * dir[d];
          f[d] += correction[d];
        }
        rebar_node_real(r, rebar_node_rword::slip) = u;
        rebar_node_real(r, rebar_node_rword::bond_stress) = std::abs(tau);
      }
    }
    for (int32_t k = 0; k < count; ++k) {
      const int32_t node = nodes[k];
      for (int d = 0; d < 3; ++d) force[3 * int64_t{node - 1} + d] += shape[k] * f[d];
      touch_added_mass(node);
      ra[ip_node_addmass + node - 1] += weights[k] * m;
    }
    touch_added_mass(n);
    // Cancels the node's own mass, which the host nodes have just taken over. The value before was
    // saved by the touch above, so this one must not come first.
    ra[ip_node_addmass + n - 1] = -m;
    for (int d = 0; d < 3; ++d) {
      force[3 * int64_t{n - 1} + d] = 0.0;
      // What the bond could not carry, 500 in the example above, is kept to drive the node along
      // the bar in the velocity update. It is zero for a bonded node.
      rebar_node_real(r, rebar_node_rword::sliding_force + d) = -correction[d];
    }
  }
  timer_stop(timer_internal_forces);
}

void release_rebar_added_mass() {
  for (int32_t node : touched_nodes) {
    const auto i = static_cast<size_t>(node - 1);
    ra[ip_node_addmass + node - 1] = saved_added_mass[i];
    // Clearing the flag lets the next transfer save a fresh base value, so this has to run between
    // two transfers.
    added_mass_touched[i] = 0;
  }
  touched_nodes.clear();
}

namespace {

// The kinetic energy of a rebar node is step-centred, as the rows of
// "energy.out" take the solids' (1/2 m a.c with a the velocity of the last
// step and c = a + dt_old (v_new - a) / h); `centred` false takes the
// velocity alone (the start of a fresh run). Real words 45 to 47 keep the
// velocity the node was given.
void move_rebar_nodes(bool centred) {
  if (rebar_truss_count == 0) return;
  timer_start(timer_time_integration);
  const double h = 0.5 * (previous_time_step + time_step);
  // Weight of the velocity change in the centred energy. Equal steps give 1, and a previous step
  // of 2 followed by 1 gives h = 1.5 and 1.333.
  const double ratio = centred && h > 0.0 ? previous_time_step / h : 1.0;
  for (int32_t g = 1; g <= rebar_part_count; ++g)
    rebar_part_real(g, rebar_part_word::kinetic_energy) = 0.0;
  energy_terms.rebar_kinetic_energy = 0.0;
  double* v = ra + ip_node_velo;
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    const int32_t n = rebar_model_node(r);
    const double m = ra[ip_node_mass + n - 1];
    double* vn = v + 3 * int64_t{n - 1};
    // A node without a host keeps the velocity it already has; just its kinetic energy is taken
    // below.
    if (rebar_node_int(r, rebar_node_iword::host_element) != 0) {
      int32_t nodes[64];
      double shape[64], weights[64];
      const int32_t count = host_values(r, nodes, shape, weights);
      double vh[3] = {0.0, 0.0, 0.0};
      for (int32_t k = 0; k < count; ++k)
        for (int d = 0; d < 3; ++d) vh[d] += weights[k] * v[3 * int64_t{nodes[k] - 1} + d];
      if (rebar_node_int(r, rebar_node_iword::slip_state) == 1) {
        const double* dir = &rebar_node_real(r, rebar_node_rword::bond_direction);
        // The node's own speed along the bar must be taken before its velocity is overwritten
        // below.
        const double u = dot3(vn, dir), along = dot3(vh, dir);
        // The transfer set the node's force to zero, so the force left over by the bond has to
        // accelerate it here.
        const double push =
            m > 0.0
                ? time_step * dot3(&rebar_node_real(r, rebar_node_rword::sliding_force), dir) / m
                : 0.0;
        for (int d = 0; d < 3; ++d) {
          // Across the bar the node follows its host, along the bar it keeps its own speed plus
          // the push. With the bar along x, host velocity (3, 1, 0), own speed 5 and push 0.2 the
          // result is (5.2, 1, 0).
          vn[d] = vh[d] - along * dir[d] + u * dir[d] + push * dir[d];
          rebar_node_real(r, rebar_node_rword::axial_velocity + d) = u * dir[d];
        }
      } else {
        for (int d = 0; d < 3; ++d) vn[d] = vh[d];
      }
    }
    // Used up for this step. A node that the next transfer skips would otherwise be pushed again
    // by the old force.
    for (int d = 0; d < 3; ++d) rebar_node_real(r, rebar_node_rword::sliding_force + d) = 0.0;
    double* last = &rebar_node_real(r, rebar_node_rword::last_velocity);
    double kinetic = 0.0;
    for (int d = 0; d < 3; ++d) {
      // The last velocity is read here before it is replaced two lines on. In a fresh start both
      // velocities are the same, so the sum reduces to the plain square.
      const double a = centred ? last[d] : vn[d];
      kinetic += a * (a + ratio * (vn[d] - a));
      last[d] = vn[d];
    }
    kinetic *= 0.5 * m;
    rebar_part_real(rebar_node_int(r, rebar_node_iword::part), rebar_part_word::kinetic_energy) +=
        kinetic;
    energy_terms.rebar_kinetic_energy += kinetic;
  }
  timer_stop(timer_time_integration);
}

}  // namespace

void update_rebar_kinematics() { move_rebar_nodes(true); }

void start_rebar_kinematics() { move_rebar_nodes(false); }

void install_rebar_nodal_calls() {
  // Without trusses the hooks of the nodal update are left as they are. The three belong together:
  // the release undoes the transfer, and the kinematics uses the sliding force it left.
  if (rebar_truss_count == 0) return;
  rebar_force_transfer = apply_rebar_forces;
  rebar_mass_release = release_rebar_added_mass;
  rebar_kinematics = update_rebar_kinematics;
}
