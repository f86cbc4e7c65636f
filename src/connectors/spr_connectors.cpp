#include "connectors/spr_connectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "connectors/connector_points.h"
#include "database/command_codes.h"
#include "database/element_families.h"
#include "database/element_topology.h"
#include "database/identifier_maps.h"
#include "database/message_codes.h"
#include "database/work_arrays.h"
#include "maths/solid_shape.h"
#include "maths/vector_routines.h"
#include "model/parts/node_marking.h"
#include "model/setup_support.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/output_units.h"
#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/coordinate_system_record.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "database/model_counts.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

constexpr int32_t spr_out_unit = 112;

int32_t* sint(int32_t c) { return ia + ip_spr_idata + 50 * int64_t{c - 1}; }
double* sreal(int32_t c) { return ra + ip_spr_rdata + 60 * int64_t{c - 1}; }
const double* coord(int64_t node) { return &ra[ip_node_coord + 3 * (node - 1)]; }

// A side's group: its members and, for a carrier element, the element, its
// family, the crossing direction and the local point.
struct SprGroup {
  std::vector<int32_t> members;
  int32_t element = 0, family = 0, direction = 0;
  double local[3] = {};
};

struct SprFrame {
  double origin[3], a[3], b[3], c[3];
};

void element_local_point(int32_t element, int32_t family, const double p[3], double local[4]) {
  locate_connector_point(p, element, family, local);
}

// The first element of the part, by user ID, whose middle surface across
// the direction of the axis segment the segment crosses within the element.
bool carrier_element(int32_t part, const SprFrame& f, double h, SprGroup& g) {
  double p1[3], p2[3];
  for (int k = 0; k < 3; ++k) p1[k] = f.origin[k] - h * f.a[k], p2[k] = f.origin[k] + h * f.a[k];
  for (int64_t slot = 1; slot <= element_map_slots(); ++slot) {
    const int32_t element = ia[element_u2i_record(slot)], family = ia[element_u2i_record(slot) + 1];
    if (element <= 0 || !is_solid_family(family)) continue;
    if (ia[*family_segments[family].pid + element - 1] != part) continue;
    double xa[4], xb[4], mid[3], delta[3];
    element_local_point(element, family, p1, xa);
    element_local_point(element, family, p2, xb);
    for (int k = 0; k < 3; ++k) mid[k] = 0.5 * (xa[k] + xb[k]), delta[k] = std::abs(xb[k] - xa[k]);
    const double largest = std::max({delta[0], delta[1], delta[2]});
    const int d = delta[0] == largest ? 0 : (delta[1] == largest ? 1 : 2);
    mid[d] = 0.0;
    if (xa[d] * xb[d] > 0.0 || !(largest > 0.0)) continue;
    if (!(std::abs(mid[0]) <= 1.0 && std::abs(mid[1]) < 1.0 && std::abs(mid[2]) < 1.0)) continue;
    const double s = 2.0 * h / largest;
    double p3[3], p4[3], x3[4], x4[4];
    for (int k = 0; k < 3; ++k) p3[k] = f.origin[k] - s * f.a[k], p4[k] = f.origin[k] + s * f.a[k];
    element_local_point(element, family, p3, x3);
    element_local_point(element, family, p4, x4);
    const double t = std::abs(x3[d]) / (std::abs(x4[d]) + std::abs(x3[d]));
    double p[3], x[4];
    for (int k = 0; k < 3; ++k) p[k] = (1.0 - t) * p3[k] + t * p4[k];
    element_local_point(element, family, p, x);
    if (std::max({std::abs(x[0]), std::abs(x[1]), std::abs(x[2])}) > 1.01) continue;
    x[d] = 0.0;
    g.element = element;
    g.family = family;
    g.direction = d + 1;
    for (int k = 0; k < 3; ++k) g.local[k] = x[k];
    const int32_t count = family_node_count(family);
    for (int32_t k = 1; k <= count; ++k) g.members.push_back(element_node(element, family, k));
    return true;
  }
  return false;
}

// The nodes of the part inside the capture cylinder (both bounds strict),
// when at least four; else a carrier element.
bool find_group(int32_t part_id, const SprFrame& f, double radius, double h, SprGroup& g) {
  std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 0);
  mark_part_nodes(part_id, flags);
  for (int32_t node = 1; node <= n_nodes; ++node) {
    if (flags[static_cast<size_t>(node - 1)] == 0) continue;
    const double* x = coord(node);
    const double d[3] = {x[0] - f.origin[0], x[1] - f.origin[1], x[2] - f.origin[2]};
    const double a = dot3(f.a, d);
    const double r = std::sqrt(std::max(0.0, dot3(d, d) - a * a));
    if (radius > r && h > std::abs(a)) g.members.push_back(node);
  }
  if (g.members.size() >= 4) return true;
  g.members.clear();
  return carrier_element(part_u2i(part_id, 0), f, h, g);
}

// Weights of a group, from its carrier element's shape functions, or for a
// cylinder group 1 + alpha u + beta v over the positions (u, v) across the
// axis, chosen so that the weighted centre lies on the axis (equal weights
// when the members lie on one line).
void group_weights(const SprGroup& g, const double b[3], const double c[3], const double origin[3], double* weights) {
  const size_t n = g.members.size();
  if (g.element != 0) {
    double local[4] = {g.local[0], g.local[1], g.local[2], 0.0}, values[max_element_nodes];
    element_shape_eval(g.family, local, values);
    for (size_t k = 0; k < n; ++k) weights[k] = values[k];
    return;
  }
  double su = 0.0, sv = 0.0, suu = 0.0, svv = 0.0, suv = 0.0;
  std::vector<double> u(n), v(n);
  for (size_t k = 0; k < n; ++k) {
    const double* x = coord(g.members[k]);
    const double d[3] = {x[0] - origin[0], x[1] - origin[1], x[2] - origin[2]};
    u[k] = dot3(b, d);
    v[k] = dot3(c, d);
    su += u[k], sv += v[k], suu += u[k] * u[k], svv += v[k] * v[k], suv += u[k] * v[k];
  }
  const double det = suu * svv - suv * suv;
  double alpha = 0.0, beta = 0.0;
  if (det > 0.0001 * std::max(suu, svv)) {
    alpha = -(svv * su - suv * sv) / det;
    beta = -(suu * sv - suv * su) / det;
  }
  double sum = 0.0;
  for (size_t k = 0; k < n; ++k) sum += (weights[k] = 1.0 + alpha * u[k] + beta * v[k]);
  for (size_t k = 0; k < n; ++k) weights[k] /= sum;
}

// The unit normal of a group on the side of r: across the carrier element
// in its crossing direction, or the sum of the members' nodal normals each
// turned to r's side.
void group_normal(int32_t element, int32_t family, int32_t direction, const double* local, const int32_t* members,
                  int32_t count, const double r[3], double n[3]) {
  n[0] = n[1] = n[2] = 0.0;
  if (element != 0) {
    double low[3] = {local[0], local[1], local[2]}, high[3] = {local[0], local[1], local[2]}, a[3], b[3];
    low[direction - 1] = -1.0;
    high[direction - 1] = 1.0;
    element_point_at(element, family, low, a);
    element_point_at(element, family, high, b);
    for (int k = 0; k < 3; ++k) n[k] = b[k] - a[k];
  } else {
    for (int32_t k = 0; k < count; ++k) {
      const double* nk = &ra[ip_node_norm + 3 * int64_t{members[k] - 1}];
      const double sign = dot3(r, nk) < 0.0 ? -1.0 : 1.0;
      for (int c = 0; c < 3; ++c) n[c] += sign * nk[c];
    }
  }
  double length = 0.0;
  normalize3(n, length);
  if (element != 0 && dot3(n, r) < 0.0)
    for (int k = 0; k < 3; ++k) n[k] = -n[k];
}

}  // namespace

void init_spr_connectors(int32_t pass, int32_t& slave_length, int32_t& master_length) {
  slave_length = master_length = 0;
  if (pass == 2) {
    report_int("[ SPR CONNECTORS ]", 0, 18, 0);
    report_blank_line();
  }
  for (int32_t c = 1; c <= spr_connector_count; ++c) {
    int32_t has_title = 0;
    const std::string title = title_or_default(entry_text(command_connector_spr, c, 1, 80), 80, has_title);
    const int32_t card1 = 1 + has_title, card2 = 2 + has_title, card3 = 3 + has_title;
    const int32_t id = entry_int(command_connector_spr, c, 1), slave = entry_int(command_connector_spr, c, 2), master = entry_int(command_connector_spr, c, 3);
    const int32_t system_id = entry_int(command_connector_spr, c, 4);
    double v[12];
    for (int32_t k = 0; k < 12; ++k) v[k] = entry_real(command_connector_spr, c, k + 1);
    const double radius = v[0], h = v[1], mass = v[2];
    // The law divides by dn, dt, the mixity factors, 1 - xin and 1 - xit.
    const int32_t positive[5][3] = {{5, card2, 6}, {6, card2, 7}, {9, card3, 2}, {10, card3, 3}, {11, card3, 4}};
    for (const auto& [k, line, field] : positive)
      if (!(v[k] > 0.0)) input_error(command_connector_spr, c, line, field, message_invalid_value, 1);
    if (!(v[7] >= 0.0 && v[7] < 1.0)) input_error(command_connector_spr, c, card2, 8, message_invalid_value, 1);
    if (!(v[8] >= 0.0 && v[8] < 1.0)) input_error(command_connector_spr, c, card3, 1, message_invalid_value, 1);
    const int32_t system = csys_u2i(system_id, 0);
    if (system == 0) input_error(command_connector_spr, c, card1, 4, message_invalid_csys, 1);
    if (part_u2i(slave, 0) == 0) input_error(command_connector_spr, c, card1, 2, message_invalid_part, 1);
    if (part_u2i(master, 0) == 0) input_error(command_connector_spr, c, card1, 3, message_invalid_part, 1);
    if (input_error_state != 0) continue;
    SprFrame f{};
    const double* cs =
        &ra[ip_csys_rdat + int64_t{csys_record_width} * (system - 1) - 1];  // cs[k] is word k
    for (int k = 0; k < 3; ++k) {
      f.origin[k] = cs[csys_rword::origin + k];
      f.a[k] = cs[csys_rword::x_axis + k];
      f.b[k] = cs[csys_rword::y_axis + k];
      f.c[k] = cs[csys_rword::z_axis + k];
    }
    SprGroup sg, mg;
    if (!find_group(slave, f, radius, h, sg) || !find_group(master, f, radius, h, mg)) {
      input_error(command_connector_spr, c, card1, 4, message_no_nodes_near_origin, 1);
      continue;
    }
    if (pass == 1) {
      ia[ip_spr_ptr_snode + c - 1] = slave_length + 1;
      ia[ip_spr_ptr_mnode + c - 1] = master_length + 1;
    }
    const int32_t s0 = ia[ip_spr_ptr_snode + c - 1], m0 = ia[ip_spr_ptr_mnode + c - 1];
    slave_length += static_cast<int32_t>(sg.members.size());
    master_length += static_cast<int32_t>(mg.members.size());
    if (pass == 1) continue;
    std::copy(sg.members.begin(), sg.members.end(), ia + ip_spr_snode + s0 - 1);
    std::copy(mg.members.begin(), mg.members.end(), ia + ip_spr_mnode + m0 - 1);
    int32_t* si = sint(c);
    double* sr = sreal(c);
    si[0] = id;
    si[1] = 1;
    const SprGroup* groups[2] = {&sg, &mg};
    for (int side = 0; side < 2; ++side) {
      si[2 + 3 * side] = groups[side]->element;
      si[3 + 3 * side] = groups[side]->family;
      si[4 + 3 * side] = groups[side]->direction;
      for (int k = 0; k < 3; ++k) sr[50 + 3 * side + k] = groups[side]->local[k];
    }
    for (int32_t k = 0; k < 9; ++k) sr[19 + k] = v[3 + k];
    sr[29] = h;
    // The frame around the master group's normal.
    double n[3], cn[3], bn[3], length = 0.0;
    group_normal(mg.element, mg.family, mg.direction, mg.local, mg.members.data(),
                 static_cast<int32_t>(mg.members.size()), f.a, n);
    cross3(n, f.b, cn);
    cross3(cn, n, bn);
    normalize3(bn, length);
    normalize3(cn, length);
    group_weights(sg, bn, cn, f.origin, ra + ip_spr_sfun + s0 - 1);
    group_weights(mg, bn, cn, f.origin, ra + ip_spr_mfun + m0 - 1);
    double xs[3] = {}, xm[3] = {};
    for (size_t k = 0; k < sg.members.size(); ++k)
      for (int d = 0; d < 3; ++d) xs[d] += ra[ip_spr_sfun + s0 - 1 + int64_t(k)] * coord(sg.members[k])[d];
    for (size_t k = 0; k < mg.members.size(); ++k)
      for (int d = 0; d < 3; ++d) xm[d] += ra[ip_spr_mfun + m0 - 1 + int64_t(k)] * coord(mg.members[k])[d];
    for (int d = 0; d < 3; ++d) {
      sr[d] = xs[d];
      sr[3 + d] = xm[d];
      sr[11 + d] = xm[d] - xs[d];
      sr[30 + d] = xs[d] - 0.5 * h * n[d];
      sr[33 + d] = xs[d] + 0.5 * h * n[d];
      sr[36 + d] = xm[d] - 0.5 * h * n[d];
      sr[39 + d] = xm[d] + 0.5 * h * n[d];
    }
    sr[9] = 0.5 * mass;
    sr[10] = 0.5 * mass * h * h;
    sr[14] = std::sqrt(dot3(&sr[11], &sr[11]));
    sr[15] = sr[16] = sr[42] = sr[43] = radius;
    const auto label = [](std::string_view text) { return pad_right(text, connector_label_width); };
    report_int(label("  CONNECTOR ID"), id, connector_label_width, 10);
    report_text(label("  TITLE"), title, connector_label_width);
    report_int(label("  Slave part ID"), slave, connector_label_width, 10);
    report_int(label("  Master part ID"), master, connector_label_width, 10);
    report_int(label("  Coordinate system ID"), system_id, connector_label_width, 10);
    const char* names[12] = {"  R", "  h", "  mass", "  Fn", "  Ft", "  dn", "  dt", "  xin", "  xit", "  a1", "  a2", "  a3"};
    for (int32_t k = 0; k < 12; ++k) report_real(label(names[k]), k == 2 ? 0.5 * mass : v[k], connector_label_width);
    report_blank_line();
  }
  if (pass == 1) {
    ia[ip_spr_ptr_snode + spr_connector_count] = slave_length + 1;
    ia[ip_spr_ptr_mnode + spr_connector_count] = master_length + 1;
  }
}

namespace {

// The connector's row of "spr.out".
void write_spr_row(int32_t c, double damage, const double f[3], const double m[3], double normal, double shear) {
  std::FILE* file = output_units[spr_out_unit].file;
  if (file == nullptr) return;
  std::string row = exponent_field(sim_time, 13, 6) + pad_left(integer_text(sint(c)[0], 10), 10);
  for (const double value : {damage, f[0], f[1], f[2], m[0], m[1], m[2], normal, shear, sreal(c)[49] - sreal(c)[45]})
    row += exponent_field(value, 13, 5);
  write_output_line(file, row);
}

// The couple force factor ck of a master member at x.
double couple_factor(const double x[3], const double xm[3], const double nm[3], const double moment[3], double mm,
                     double big_l) {
  double r[3], rn[3];
  for (int d = 0; d < 3; ++d) r[d] = x[d] - xm[d];
  cross3(r, nm, rn);
  return 2.0 * (dot3(rn, moment) < 0.0 ? 1.0 : -1.0) * mm / big_l;
}

// -half v · f summed over the members of connector c, with their stored
// forces and current velocities.
double member_work(int32_t c, double half) {
  double work = 0.0;
  const int64_t lists[2][3] = {{ip_spr_ptr_snode, ip_spr_snode, ip_spr_sforce},
                               {ip_spr_ptr_mnode, ip_spr_mnode, ip_spr_mforce}};
  for (const auto& list : lists)
    for (int32_t k = ia[list[0] + c - 1]; k < ia[list[0] + c]; ++k) {
      const int64_t node = ia[list[1] + k - 1];
      const float* f = sa + list[2] + 3 * int64_t{k - 1};
      const double* v = &ra[ip_node_velo + 3 * (node - 1)];
      work -= half * (v[0] * f[0] + v[1] * f[1] + v[2] * f[2]);
    }
  return work;
}

void spr_connector(int32_t c, bool due) {
  const int32_t* si = sint(c);
  double* sr = sreal(c);
  const int32_t s0 = ia[ip_spr_ptr_snode + c - 1], s1 = ia[ip_spr_ptr_snode + c];
  const int32_t m0 = ia[ip_spr_ptr_mnode + c - 1], m1 = ia[ip_spr_ptr_mnode + c];
  const int32_t* snode = ia + ip_spr_snode - 1;
  const int32_t* mnode = ia + ip_spr_mnode - 1;
  const double* sfun = ra + ip_spr_sfun - 1;
  const double* mfun = ra + ip_spr_mfun - 1;
  float* sforce = sa + ip_spr_sforce - 3;
  float* mforce = sa + ip_spr_mforce - 3;
  for (int32_t k = s0; k < s1; ++k) std::fill(sforce + 3 * k, sforce + 3 * k + 3, 0.0f);
  for (int32_t k = m0; k < m1; ++k) std::fill(mforce + 3 * k, mforce + 3 * k + 3, 0.0f);
  double xs[3] = {}, xm[3] = {};
  for (int32_t k = s0; k < s1; ++k)
    for (int d = 0; d < 3; ++d) xs[d] += sfun[k] * coord(snode[k])[d];
  for (int32_t k = m0; k < m1; ++k)
    for (int d = 0; d < 3; ++d) xm[d] += mfun[k] * coord(mnode[k])[d];
  const double delta[3] = {xm[0] - xs[0], xm[1] - xs[1], xm[2] - xs[2]};
  double ns[3], nm[3];
  group_normal(si[2], si[3], si[4], &sr[50], snode + s0, s1 - s0, delta, ns);
  group_normal(si[5], si[6], si[7], &sr[53], mnode + m0, m1 - m0, delta, nm);
  if (sim_time == 0.0) {
    sr[14] = dot3(nm, delta);
    return;
  }
  const double fn = sr[19], ft = sr[20], dn = sr[21], dt = sr[22], xin = sr[23], xit = sr[24];
  const double a1 = sr[25], a2 = sr[26], a3 = sr[27], g0 = sr[14], old = sr[28];
  double opening[3], t[3];
  for (int d = 0; d < 3; ++d) opening[d] = delta[d] - g0 * nm[d];
  const double normal = dot3(opening, nm);
  for (int d = 0; d < 3; ++d) t[d] = opening[d] - normal * nm[d];
  const double shear = std::sqrt(dot3(t, t)), un = std::abs(normal) / dn, ut = shear / dt;
  double a;
  if (xit > old) {
    a = a1 * (1.0 - old / xit) + a2 * old / xit;
  } else {
    const double q = (old - xit) / (1.0 - xit);
    a = a2 * (1.0 - q) + a3 * q;
  }
  const double beta = ut == 0.0 ? 0.0 : 2.0 / M_PI * std::atan(un / ut);
  const double w = 1.0 + 6.75 * beta * beta * (beta - 1.0);
  const double now = std::sqrt(un * un + ut * ut) * (w + (1.0 - w) / a);
  const double damage = std::min(1.0, std::max(old, now));
  auto level = [damage](double peak, double at) {
    return damage < at ? peak * (1.0 - std::pow(1.0 - damage / at, 6.0)) : peak * (1.0 - (damage - at) / (1.0 - at));
  };
  double force[3] = {0.0, 0.0, 0.0}, ftv[3] = {0.0, 0.0, 0.0}, elastic = 0.0;
  if (damage > 0.0) {
    const double kn = level(fn, xin) / (dn * damage), kt = level(ft, xit) / (dt * damage);
    for (int d = 0; d < 3; ++d) {
      ftv[d] = kt * t[d];
      force[d] = kn * normal * nm[d] + ftv[d];
    }
    // The law is a secant through zero at fixed damage, so what unloading
    // gives back is the triangle under it.
    elastic = 0.5 * (kn * normal * normal + kt * shear * shear);
  }
  sr[45] = elastic;
  // The couple of the force pair, carried by the master group.
  double moment[3];
  cross3(nm, ftv, moment);
  for (double& m : moment) m *= g0 + normal;
  const double mm = std::sqrt(dot3(moment, moment));
  double lever[3] = {0.0, 0.0, 0.0};
  for (int32_t k = m0; k < m1; ++k) {
    double r[3], rn[3];
    for (int d = 0; d < 3; ++d) r[d] = coord(mnode[k])[d] - xm[d];
    cross3(r, nm, rn);
    const double kappa = mfun[k] * (dot3(rn, moment) < 0.0 ? 2.0 : -2.0);
    for (int d = 0; d < 3; ++d) lever[d] += kappa * rn[d];
  }
  const double big_l = std::max(std::sqrt(dot3(lever, lever)), 1e-20);
  // The couple forces ck nm less their weighted mean: the mean is a net
  // force (the couple would push the pair as a whole), and taking it off
  // leaves the moment about xm as it is, xm being the weighted centre.
  double mean = 0.0;
  for (int32_t k = m0; k < m1; ++k) mean += mfun[k] * couple_factor(coord(mnode[k]), xm, nm, moment, mm, big_l);
  for (int32_t k = s0; k < s1; ++k)
    for (int d = 0; d < 3; ++d) {
      const double f = sfun[k] * force[d];
      sforce[3 * k + d] = static_cast<float>(f);
      ra[ip_node_force + 3 * int64_t{snode[k] - 1} + d] += f;
    }
  for (int32_t k = m0; k < m1; ++k) {
    const double ck = couple_factor(coord(mnode[k]), xm, nm, moment, mm, big_l) - mean;
    for (int d = 0; d < 3; ++d) {
      const double f = -mfun[k] * (force[d] + ck * nm[d]);
      mforce[3 * k + d] = static_cast<float>(f);
      ra[ip_node_force + 3 * int64_t{mnode[k] - 1} + d] += f;
    }
  }
  // The work of the new forces over the interval that brought the nodes
  // here, -½ dt_old v(t - dt_old/2) · f(t), read before anything of this
  // step (a prescribed velocity, a constraint) overwrites the velocities;
  // the row of "spr.out" and a row of energy.out written in the step hold
  // the work up to the step's time with it, as the step-centred kinetic
  // energy holds the force's impulse up to it. time_step is still the last
  // step's size here.
  const double share = member_work(c, 0.5 * time_step);
  sr[49] += share;
  energy_terms.spr_connector_energy += share;
  if (due) write_spr_row(c, damage, force, moment, std::abs(normal), shear);
  for (int d = 0; d < 3; ++d) {
    sr[d] = xs[d];
    sr[3 + d] = xm[d];
    sr[30 + d] = xs[d] - 0.5 * sr[29] * ns[d];
    sr[33 + d] = xs[d] + 0.5 * sr[29] * ns[d];
    sr[36 + d] = xm[d] - 0.5 * sr[29] * nm[d];
    sr[39 + d] = xm[d] + 0.5 * sr[29] * nm[d];
  }
  sr[28] = sr[44] = damage;
}

}  // namespace

void spr_connectors_step() {
  if (spr_connector_count == 0) return;
  timer_start(timer_external_forces);
  const bool due = output_enabled != 0 && history_output_due();
  for (int32_t c = 1; c <= spr_connector_count; ++c) spr_connector(c, due);
  // The recoverable share of their work at the forces of the step (word 46).
  double elastic = 0.0;
  for (int32_t c = 1; c <= spr_connector_count; ++c) elastic += sreal(c)[45];
  energy_terms.spr_elastic_energy = elastic;
  timer_stop(timer_external_forces);
}

void spr_accumulate_work() {
  const double half = 0.5 * time_step;
  for (int32_t c = 1; c <= spr_connector_count; ++c) {
    const double work = member_work(c, half);
    sreal(c)[49] += work;
    energy_terms.spr_connector_energy += work;
  }
}
