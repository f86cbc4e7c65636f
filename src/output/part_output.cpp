#include "output/part_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "state/connector_counts.h"
#include "connectors/connector_springs.h"
#include "connectors/glue_connectors.h"
#include "connectors/spot_welds.h"
#include "connectors/rigid_bodies.h"
#include "database/element_families.h"
#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/history_access.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "loads/added_mass.h"
#include "loads/cone_contact.h"
#include "materials/mat_concrete_cap.h"
#include "materials/mat_ceramic_point.h"
#include "materials/mat_eight_chain_point.h"
#include "materials/mat_elastic.h"
#include "materials/mat_fabric_point.h"
#include "materials/mat_hjc_concrete_point.h"
#include "materials/mat_hybrix_point.h"
#include "materials/mat_jh_ceramic_point.h"
#include "materials/mat_lee_tarver.h"
#include "materials/mat_multilayer_point.h"
#include "materials/mat_orthotropic.h"
#include "materials/mat_porous_foam.h"
#include "materials/material_common.h"
#include "model/mesh/nodal_masses.h"
#include "nodes/constraint_work.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "state/material_type_codes.h"
#include "state/setup_counts.h"
#include "state/sph_counts.h"
#include "state/timing_gates.h"
#include "state/physics_counts.h"
#include "platform/thread_teams.h"
#include "sms/sms_cluster.h"
#include "sms/sms_matrix.h"
#include "sph/sph_sensors.h"
#include "state/nodal_state.h"
#include "maths/tensor_algebra.h"
#include "maths/vector_routines.h"
#include "report/exponent_field.h"
#include "report/input_errors.h"
#include "report/output_units.h"
#include "report/text_fields.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "thermal/thermal_data.h"

namespace {

// The sum over nodes 0 .. n-1 that add(i, sum) adds node i's terms to,
// formed in fixed blocks of nodes whose sums are added in block order: the
// value does not depend on the thread count. team_work: the work the
// thread team is sized by.
template <typename Add>
double node_block_sum(int64_t n, int64_t team_work, Add add) {
  constexpr int64_t block = 4096;
  const int64_t blocks = (n + block - 1) / block;
  static std::vector<double> partial;
  partial.assign(static_cast<size_t>(blocks), 0.0);
  const int32_t team = team_size(team_work, 1);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int64_t b = 0; b < blocks; ++b) {
    double sum = 0.0;
    for (int64_t i = b * block; i < std::min(n, (b + 1) * block); ++i) add(i, sum);
    partial[static_cast<size_t>(b)] = sum;
  }
  double sum = 0.0;
  for (double p : partial) sum += p;
  return sum;
}

// Kinetic energy of the mass the contacts added in this step (both kinds
// add it only under a minimum time step): 1/2 m_c v.w per node, m_c the
// node's legacy and *CONTACT masses, v = a, w = c as the kinetic sums take
// them (null: the nodal velocities).
bool contact_mass_present() {
  return contact_mass_added == 1 && (legacy_contact_count != 0 || contact_count != 0);
}

double contact_mass_kinetic_energy(const double* a, const double* c) {
  if (!contact_mass_present()) return 0.0;
  const int64_t n = n_nodes;
  const int32_t legacy = legacy_contact_count, definitions = contact_count;
  if (a == nullptr) a = c = ra + ip_node_velo;
  return node_block_sum(n, n, [&](int64_t i, double& sum) {
    double m = 0.0;
    for (int32_t k = 0; k < legacy; ++k) m += ra[ip_node_cmass + int64_t{k} * n + i];
    for (int32_t k = 0; k < definitions; ++k) m += static_cast<double>(sa[ip_csup_addmass + i * definitions + k]);
    if (m == 0.0) return;
    const double* v = a + 3 * i;
    const double* w = c + 3 * i;
    sum += 0.5 * m * (v[0] * w[0] + v[1] * w[1] + v[2] * w[2]);
  });
}

// Output unit of "energy.out".
constexpr int32_t energy_out_unit = 100;
// The material type whose chemical energy the part records carry.

double& slot(int32_t part, int32_t k) {
  return ra[ip_part_rdata + static_cast<int64_t>(part_rdata_width) * (part - 1) + k - 1];
}
// The part's real record; [k] is slot k.
double* part_record(int32_t part) {
  return &ra[ip_part_rdata + static_cast<int64_t>(part_rdata_width) * (part - 1) - 1];
}
double mat_parm(int32_t material, int32_t k) {
  return ra[ip_mat_parm + static_cast<int64_t>(mat_parm_width) * (material - 1) + k - 1];
}
const double* node_velocity(int32_t n) { return &ra[ip_node_velo + 3 * (static_cast<int64_t>(n) - 1)]; }
const double* node_position(int32_t n) { return &ra[ip_node_coord + 3 * (static_cast<int64_t>(n) - 1)]; }
double single(double value) { return static_cast<double>(static_cast<float>(value)); }
double square(double value) { return value * value; }

// The velocities v(t - dt_old/2) of the history output, kept until the
// velocity update of the step, and the velocities the kinetic energies pair
// them with then: v(t - dt_old/2) + dt_old a(t), the velocity a step as long
// as the last one would give (v(t + dt/2) itself while the step size holds).
std::vector<double> staged_velocity;
std::vector<double> centred_velocity;
// The velocities entering the velocity update (after the springback reset
// and the prescribed motions): the update's own change is measured from
// them. The nodes of rigid bodies take the velocities that entered the
// rigid-body motion, which moves them to v(t + dt/2) by the forces on the
// body before the update: their change is the body's acceleration, as the
// update's is for the other nodes.
std::vector<double> entering_velocity;
// The rigid-body nodes' velocities entering the rigid-body motion of the
// step (node index and velocity), while rows are held.
std::vector<int32_t> rigid_entering_nodes;
std::vector<double> rigid_entering_velocity;
// The mean of the staged and the paired velocities: the velocities at the
// row's time.
std::vector<double> row_time_velocity;
// The pair of the first rows, v(0) -+ dt/2 a(0), for the springs and the
// added mass.
std::vector<double> first_pair;

// True while the rows of the first step of a run are finished: their
// velocities are those of the row's time itself (the initial velocities),
// and the paired velocities lie half a step on either side of them.
bool pair_about_row_time = false;

// Half the product of node n's velocity v(t - dt_old/2) with its change to
// the paired velocity: added to 1/2 |v(t - dt_old/2)|^2 it gives the
// step-centred 1/2 v(t - dt_old/2).v(t + dt_old/2). In the first rows the
// pair is v(0) -+ dt/2 a(0), whose product lies 1/8 dt^2 |a(0)|^2 below
// 1/2 |v(0)|^2.
double half_change_product(int32_t n) {
  const size_t at = 3 * (static_cast<size_t>(n) - 1);
  const double* a = &staged_velocity[at];
  const double* c = &centred_velocity[at];
  if (pair_about_row_time) return -0.125 * (square(c[0] - a[0]) + square(c[1] - a[1]) + square(c[2] - a[2]));
  return 0.5 * (a[0] * (c[0] - a[0]) + a[1] * (c[1] - a[1]) + a[2] * (c[2] - a[2]));
}

// An eighth of the square of node n's velocity change to the paired
// velocity: added to the step-centred 1/2 a.c it gives 1/2 |(a + c) / 2|^2,
// the kinetic energy at the row's time.
double eighth_change_square(int32_t n) {
  const size_t at = 3 * (static_cast<size_t>(n) - 1);
  const double* a = &staged_velocity[at];
  const double* c = &centred_velocity[at];
  return 0.125 * (square(c[0] - a[0]) + square(c[1] - a[1]) + square(c[2] - a[2]));
}

// What matrix_mass_sums and the lumped sums form: the sums of the history
// output, their move to the step centre, or the further move from there to
// the row's time.
enum class KineticSums { history, centred, row_time };

// Whether part p owns a cone record (mass without nodes).
bool owns_cone_record(int32_t p) {
  for (int32_t k = 1; k <= efc_record_count; ++k)
    if (ia[ip_efc_idata + 100 * int64_t{k - 1} + 1] == p) return true;
  return false;
}

// A body whose mass properties *RIGID_BODY_INERTIA gave, or whose mass lies
// partly in cone records that have no nodes, reports them on its master
// part in place of the element sums, so that its mass and kinetic energy
// are in the part rows and in the energy balance.
void rigid_body_part_sums() {
  for (int32_t b = 1; b <= n_rigid_bodies; ++b) {
    const double* w = &ra[ip_rigid_rdata + int64_t{rigid_rdata_width} * (b - 1)] - 1;  // w[k] is word k
    const int32_t p = ia[ip_rigid_pid + b - 1];
    if (p <= 0 || (w[rigid_rword::given_inertia] == 0.0 && !owns_cone_record(p))) continue;
    const double mass = w[rigid_rword::mass];
    double jw[3];
    for (int i = 0; i < 3; ++i)
      jw[i] = w[rigid_rword::inertia + i] * w[rigid_rword::spin] +
              w[rigid_rword::inertia + 3 + i] * w[rigid_rword::spin + 1] +
              w[rigid_rword::inertia + 6 + i] * w[rigid_rword::spin + 2];
    slot(p, part_slot_mass) = mass;
    for (int k = 0; k < 3; ++k) {
      slot(p, part_slot_momentum + k) = w[rigid_rword::velocity + k];
      slot(p, part_slot_centre + k) = w[rigid_rword::centre + k];
      slot(p, part_slot_total_momentum + k) = mass * w[rigid_rword::velocity + k];
    }
    slot(p, part_slot_kinetic_energy) =
        0.5 * (mass * (w[rigid_rword::velocity] * w[rigid_rword::velocity] +
                       w[rigid_rword::velocity + 1] * w[rigid_rword::velocity + 1] +
                       w[rigid_rword::velocity + 2] * w[rigid_rword::velocity + 2]) +
               w[rigid_rword::spin] * jw[0] + w[rigid_rword::spin + 1] * jw[1] +
               w[rigid_rword::spin + 2] * jw[2]);
  }
}

// Slots rebuilt from scratch by every call.
void clear_part_sums() {
  for (int32_t p = 1; p <= n_parts; ++p) {
    slot(p, part_slot_mass) = 0.0;
    for (int32_t k = part_slot_kinetic_energy; k <= part_slot_momentum + 2; ++k) slot(p, k) = 0.0;
    for (int32_t k = part_slot_eroded_kinetic; k <= part_slot_inertia_sums + 5; ++k)
      slot(p, k) = 0.0;
    for (int32_t k = 0; k < 3; ++k) slot(p, part_slot_eroded_momentum + k) = 0.0;
    slot(p, part_slot_added_mass) = slot(p, part_slot_added_mass_seed);
  }
}

// Adds one element's lumped nodal masses to part p (lumped-mass variant).
void add_element(int32_t p, const int32_t* nodes, int32_t count, const double* m, const double* s) {
  double* r = part_record(p);
  for (int32_t i = 0; i < count; ++i) {
    r[part_slot_mass] += m[i];
    r[part_slot_added_mass] += s[i];
  }
  for (int32_t i = 0; i < count; ++i) {
    const double* v = node_velocity(nodes[i]);
    const double* x = node_position(nodes[i]);
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double mi = m[i], ms = m[i] + s[i];
    r[part_slot_kinetic_energy] += 0.5 * mi * v2;
    r[part_slot_nonphysical_kinetic] += 0.5 * s[i] * v2;
    for (int32_t d = 0; d < 3; ++d) {
      r[part_slot_momentum + d] += mi * v[d];
      r[part_slot_centre + d] += ms * x[d];
      r[part_slot_total_momentum + d] += ms * v[d];
    }
    r[part_slot_angular_momentum] += mi * (x[1] * v[2] - x[2] * v[1]);
    r[part_slot_angular_momentum + 1] += mi * (x[2] * v[0] - x[0] * v[2]);
    r[part_slot_angular_momentum + 2] += mi * (x[0] * v[1] - x[1] * v[0]);
    r[part_slot_inertia_sums] += mi * (x[1] * x[1] + x[2] * x[2]);
    r[part_slot_inertia_sums + 1] += mi * (x[2] * x[2] + x[0] * x[0]);
    r[part_slot_inertia_sums + 2] += mi * (x[0] * x[0] + x[1] * x[1]);
    r[part_slot_inertia_sums + 3] -= mi * x[0] * x[1];
    r[part_slot_inertia_sums + 4] -= mi * x[1] * x[2];
    r[part_slot_inertia_sums + 5] -= mi * x[2] * x[0];
  }
}

// The kinetic energy of the cluster nodes' motion relative to their cluster,
// with the cluster's scale factor, goes to the non-physical share.
void add_cluster_energy(int32_t p, const int32_t* nodes, int32_t count, const double* m, const double* s) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = ia[ip_sms_cluster_n2c + nodes[i] - 1];
    if (c == 0) continue;
    const double* record = ra + ip_sms_cluster_data + int64_t{sms_cluster_record} * (c - 1);
    const double sf = ra[ip_sms_cluster_sf + static_cast<int64_t>(record[0]) - 1];
    const double* v = node_velocity(nodes[i]);
    const double dv[3] = {v[0] - record[5], v[1] - record[6], v[2] - record[7]};
    slot(p, part_slot_nonphysical_kinetic) +=
        0.5 * (m[i] + s[i]) * sf * (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
  }
}

// Mass, kinetic energies and momenta with the selective mass matrix: each
// live element's coupling block gives the kinetic energy of the added mass.
// Angular momentum, inertia, spin and the eroded columns are not formed.
// After the velocity update only the kinetic energies move: to the step
// centre each adds 1/2 a.M.(c - a), a the staged and c the centred
// velocities, so that it becomes the step-centred 1/2 a.M.c; from there to
// the row's time each adds 1/8 (c - a).M.(c - a).
void matrix_mass_sums(KineticSums sums) {
  const bool centre = sums != KineticSums::history;
  const bool row_time = sums == KineticSums::row_time;
  static std::vector<float> block(sms_block_size * sms_block_size);
  std::vector<double> added(sms_block_size * sms_block_size);
  int32_t nodes[max_element_nodes];
  double m[max_element_nodes], s[max_element_nodes];
  double change[max_element_nodes][3];
  const auto earlier = [](int32_t n) { return &staged_velocity[3 * (static_cast<size_t>(n) - 1)]; };
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t n = nodes_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_fail_get(e, f) == 1) continue;
      element_nodal_masses(e, f, m, s);
      const int32_t p = element_part(e, f);
      sms_element_matrix(e, f, element_sms_factor(e, f), 1.0, 0.0, nodes, block.data());
      for (int32_t k = 0; k < n; ++k) {
        double off = 0.0;
        for (int32_t j = 0; j < n; ++j) {
          if (j == k) continue;
          added[n * j + k] = -static_cast<double>(block[sms_block_size * j + k]);
          off += block[sms_block_size * k + j];
        }
        added[n * k + k] = off;
      }
      for (int32_t k = 0; k < n; ++k) {
        if (ia[ip_jcon1 + 2 * (nodes[k] - 1)] >= ia[ip_jcon1 + 2 * nodes[k]]) continue;
        for (int32_t j = 0; j < n; ++j)
          if (j != k) added[n * j + k] = added[n * k + j] = 0.0;
      }
      double* r = part_record(p);
      if (centre) {
        for (int32_t j = 0; j < n; ++j) {
          const double* a = earlier(nodes[j]);
          const double* c = &centred_velocity[3 * (static_cast<size_t>(nodes[j]) - 1)];
          for (int32_t d = 0; d < 3; ++d) change[j][d] = c[d] - a[d];
        }
        for (int32_t l = 0; l < n; ++l) {
          // From the staged velocity a: 1/2 a.A.(c - a) to the step centre;
          // from the row's velocity (first rows): -1/8 (c - a).A.(c - a);
          // from the step centre to the row's time: 1/8 (c - a).A.(c - a).
          const bool about_row = row_time || pair_about_row_time;
          const double* a = about_row ? change[l] : earlier(nodes[l]);
          const double share = row_time ? 0.125 : pair_about_row_time ? -0.125 : 0.5;
          double w[3] = {0.0, 0.0, 0.0};
          for (int32_t j = 0; j < n; ++j)
            for (int32_t d = 0; d < 3; ++d) w[d] += added[n * j + l] * change[j][d];
          r[part_slot_nonphysical_kinetic] += share * (a[0] * w[0] + a[1] * w[1] + a[2] * w[2]);
          r[part_slot_kinetic_energy] +=
              m[l] * (row_time ? eighth_change_square(nodes[l]) : half_change_product(nodes[l]));
        }
        continue;
      }
      for (int32_t l = 0; l < n; ++l) {
        const double* v = node_velocity(nodes[l]);
        const double* x = node_position(nodes[l]);
        double w[3] = {m[l] * v[0], m[l] * v[1], m[l] * v[2]};
        for (int32_t j = 0; j < n; ++j) {
          const double* vj = node_velocity(nodes[j]);
          for (int32_t d = 0; d < 3; ++d) w[d] += added[n * j + l] * vj[d];
        }
        r[part_slot_mass] += m[l];
        r[part_slot_added_mass] += s[l];
        r[part_slot_nonphysical_kinetic] += 0.5 * (v[0] * w[0] + v[1] * w[1] + v[2] * w[2]);
        r[part_slot_kinetic_energy] += 0.5 * m[l] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int32_t d = 0; d < 3; ++d) {
          r[part_slot_momentum + d] += m[l] * v[d];
          r[part_slot_total_momentum + d] += (m[l] + s[l]) * v[d];
          r[part_slot_centre + d] += (m[l] + s[l]) * x[d];
        }
      }
      r[part_slot_volume] += ELEMENT_VOLUME(&e, &f);
    }
  }
  int32_t shell = family_shell;
  for (int32_t e = 1; e <= n_shells; ++e) {
    ELEMENT_NODES(&e, &shell, nodes);
    element_nodal_masses(e, shell, m, s);
    double* r = part_record(element_part(e, shell));
    for (int32_t l = 0; l < shell_nodes; ++l) {
      if (centre) {
        const double h = row_time ? eighth_change_square(nodes[l]) : half_change_product(nodes[l]);
        r[part_slot_kinetic_energy] += m[l] * h;
        r[part_slot_nonphysical_kinetic] += s[l] * h;
        continue;
      }
      const double* v = node_velocity(nodes[l]);
      const double* x = node_position(nodes[l]);
      const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      r[part_slot_mass] += m[l];
      r[part_slot_added_mass] += s[l];
      r[part_slot_kinetic_energy] += 0.5 * m[l] * v2;
      r[part_slot_nonphysical_kinetic] += 0.5 * (m[l] + s[l]) * v2;
      for (int32_t d = 0; d < 3; ++d) {
        r[part_slot_momentum + d] += m[l] * v[d];
        r[part_slot_total_momentum + d] += (m[l] + s[l]) * v[d];
        r[part_slot_centre + d] += (m[l] + s[l]) * x[d];
      }
    }
    if (!centre) r[part_slot_volume] += ELEMENT_VOLUME(&e, &shell);
  }
  if (centre) return;
  for (int32_t p = 1; p <= n_parts; ++p) {
    double* r = part_record(p);
    if (r[part_slot_mass] == 0.0) continue;
    for (int32_t d = 0; d < 3; ++d) {
      r[part_slot_momentum + d] /= r[part_slot_mass];
      r[part_slot_centre + d] /= r[part_slot_mass] + r[part_slot_added_mass];
    }
    r[part_slot_nonphysical_kinetic] -= r[part_slot_kinetic_energy];
  }
}

// Visits the elements the lumped-mass sums take, solids in family and index
// order, then the shells: visit(e, f, p, nodes, count, m, s, failed). A
// failed solid is left out when its nodes split off (perode_active).
template <class Visit>
void visit_lumped_elements(Visit visit) {
  int32_t nodes[max_element_nodes];
  double m[max_element_nodes], s[max_element_nodes];
  for (int32_t f = 1; f <= 9; ++f) {
    const int32_t count = nodes_per_element[f];
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      ELEMENT_NODES(&e, &f, nodes);
      element_nodal_masses(e, f, m, s);
      const int32_t p = element_part(e, f);
      const bool failed = element_fail_get(e, f) == 1;
      if (failed && perode_active != 0) continue;
      visit(e, f, p, nodes, count, m, s, failed);
    }
  }
  int32_t shell = family_shell;
  for (int32_t e = 1; e <= n_shells; ++e) {
    ELEMENT_NODES(&e, &shell, nodes);
    element_nodal_masses(e, shell, m, s);
    visit(e, shell, element_part(e, shell), nodes, shell_nodes, m, s, false);
  }
}

// Mass, kinetic energies, momenta and inertia sums of the solid and shell
// elements with lumped masses; failed elements go to the eroded columns.
void lumped_mass_sums() {
  eroded_mass_total = 0.0;
  visit_lumped_elements([](int32_t e, int32_t f, int32_t p, const int32_t* nodes, int32_t count, const double* m,
                           const double* s, bool failed) {
    if (failed) {
      for (int32_t i = 0; i < count; ++i) {
        const double* v = node_velocity(nodes[i]);
        slot(p, part_slot_eroded_kinetic) += 0.5 * m[i] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int32_t d = 0; d < 3; ++d) slot(p, part_slot_eroded_momentum + d) += m[i] * v[d];
        eroded_mass_total += m[i];
      }
      return;
    }
    if (f != family_shell && sms_cluster_count != 0) add_cluster_energy(p, nodes, count, m, s);
    add_element(p, nodes, count, m, s);
    slot(p, part_slot_volume) += ELEMENT_VOLUME(&e, &f);
  });
}

// The lumped-mass kinetic energies (slots 13, 14 and 19) moved to the step
// centre once v(t + dt/2) is known, or from there on to the row's time. The
// cluster term keeps its value of the history output.
void move_lumped_kinetic_sums(KineticSums sums) {
  const bool row_time = sums == KineticSums::row_time;
  visit_lumped_elements([row_time](int32_t, int32_t, int32_t p, const int32_t* nodes, int32_t count,
                                   const double* m, const double* s, bool failed) {
    double* r = part_record(p);
    for (int32_t i = 0; i < count; ++i) {
      const double h = row_time ? eighth_change_square(nodes[i]) : half_change_product(nodes[i]);
      if (failed) {
        r[part_slot_eroded_kinetic] += m[i] * h;
      } else {
        r[part_slot_kinetic_energy] += m[i] * h;
        r[part_slot_nonphysical_kinetic] += s[i] * h;
      }
    }
  });
}

// Velocity and centre of gravity of each part, then its spin from the
// angular momentum and inertia about the centre of gravity.
void finish_part_kinematics() {
  for (int32_t p = 1; p <= n_parts; ++p) {
    double* r = part_record(p);
    const double m = r[part_slot_mass];
    if (m != 0.0) {
      for (int32_t d = 0; d < 3; ++d) {
        r[part_slot_momentum + d] /= m;
        r[part_slot_centre + d] /= m + r[part_slot_added_mass];
      }
    }
    const double vx = r[part_slot_momentum], vy = r[part_slot_momentum + 1],
                 vz = r[part_slot_momentum + 2];
    const double cx = r[part_slot_centre], cy = r[part_slot_centre + 1],
                 cz = r[part_slot_centre + 2];
    const double l[3] = {r[part_slot_angular_momentum] - m * (cy * vz - cz * vy),
                         r[part_slot_angular_momentum + 1] - m * (cz * vx - cx * vz),
                         r[part_slot_angular_momentum + 2] - m * (cx * vy - cy * vx)};
    const double ixx = r[part_slot_inertia_sums] - m * (cy * cy + cz * cz);
    const double iyy = r[part_slot_inertia_sums + 1] - m * (cz * cz + cx * cx);
    const double izz = r[part_slot_inertia_sums + 2] - m * (cx * cx + cy * cy);
    const double ixy = r[part_slot_inertia_sums + 3] + m * cx * cy;
    const double iyz = r[part_slot_inertia_sums + 4] + m * cy * cz;
    const double ixz = r[part_slot_inertia_sums + 5] + m * cx * cz;
    if (ixx == 0.0) continue;
    const double inertia[9] = {ixx, ixy, ixz, ixy, iyy, iyz, ixz, iyz, izz};
    double inverse[9], det = 0.0;
    INV_3X3(inertia, inverse, &det);
    // An inertia without an inverse (the part's nodes on a line, or masses
    // so small that the determinant vanishes) leaves the spin at 0.
    if (!std::isnormal(det)) continue;
    for (int32_t i = 0; i < 3; ++i)
      r[part_slot_spin + i] = inverse[i] * l[0] + inverse[3 + i] * l[1] + inverse[6 + i] * l[2];
  }
}

std::string real_column(double value) { return exponent_field(value, 13, 5); }

void write_line(int32_t unit, const std::string& line) {
  std::FILE* file = output_units[unit].file;
  if (file != nullptr) std::fprintf(file, "%s\n", line.c_str());
}

// One "part.out" row: time, part ID, 27 reals, element ID.
using PartRowValues = std::array<double, 27>;
using EnergyRowValues = std::array<double, 25>;

std::string part_row(double time, int32_t id, const PartRowValues& values, int64_t element) {
  std::string row = exponent_field(time, 13, 6) + pad_left(integer_text(id, 10), 10);
  for (double v : values) row += real_column(v);
  return row + pad_left(integer_text(element, 10), 10);
}

// Nearest integer, halves away from zero.
int64_t element_id_of(double value) { return static_cast<int64_t>(std::llround(value)); }

// The sums over the parts counted in a call.
struct PartTotals {
  double mass = 0.0, added = 0.0, volume = 0.0;
  double kinetic = 0.0, nonphysical = 0.0, eroded = 0.0;
  double elastic = 0.0, internal = 0.0;
  double thermal = 0.0, chemical = 0.0, chemical_work = 0.0, elastic_start = 0.0;
  double momentum[3] = {}, eroded_momentum[3] = {}, mass_velocity[3] = {}, mass_position[3] = {};
  double contact_mass_kinetic = 0.0;
};

void add_to_totals(PartTotals& t, const double* r) {
  t.mass += r[part_slot_mass];
  t.added += r[part_slot_added_mass];
  t.volume += r[part_slot_volume];
  t.kinetic += r[part_slot_kinetic_energy];
  t.nonphysical += r[part_slot_nonphysical_kinetic];
  t.eroded += r[part_slot_eroded_kinetic];
  t.elastic += r[part_slot_elastic_energy];
  t.internal += r[part_slot_internal_energy];
  t.thermal += r[part_slot_thermal_energy];
  t.chemical += r[part_slot_chemical_energy];
  t.chemical_work += r[part_slot_chemical_work];
  t.elastic_start += r[part_slot_start_elastic_energy];
  for (int32_t d = 0; d < 3; ++d) {
    t.momentum[d] += r[part_slot_total_momentum + d];
    t.eroded_momentum[d] += r[part_slot_eroded_momentum + d];
    t.mass_velocity[d] += r[part_slot_mass] * r[part_slot_momentum + d];
    t.mass_position[d] += (r[part_slot_mass] + r[part_slot_added_mass]) * r[part_slot_centre + d];
  }
}

// The masses that spot welds and glue points put on the nodes belong to no
// element, so no part's sums hold them; yet they move with their nodes and
// carry momentum and kinetic energy. The TOTAL row of "part.out" and
// energy.out count them: per node, spread again from the connector
// records, once per process (a restart rebuilds them).
struct ConnectorMasses {
  std::vector<int32_t> nodes;
  std::vector<double> mass;
  int32_t built_for = -1;
};
ConnectorMasses connector_masses;

const ConnectorMasses& node_connector_masses() {
  ConnectorMasses& c = connector_masses;
  if (c.built_for == n_nodes) return c;
  c.nodes.clear();
  c.mass.clear();
  c.built_for = n_nodes;
  if (spot_weld_count == 0 && glue_line_count == 0 && glue_surface_count == 0) return c;
  std::vector<double> per_node(static_cast<size_t>(n_nodes), 0.0);
  add_spot_weld_masses(per_node.data());
  add_glue_masses(per_node.data());
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (per_node[static_cast<size_t>(n - 1)] == 0.0) continue;
    c.nodes.push_back(n);
    c.mass.push_back(per_node[static_cast<size_t>(n - 1)]);
  }
  return c;
}

// Adds the connector masses at the current velocities to the totals.
void add_connector_masses(PartTotals& t) {
  const ConnectorMasses& c = node_connector_masses();
  for (size_t k = 0; k < c.nodes.size(); ++k) {
    const double m = c.mass[k];
    const double* v = node_velocity(c.nodes[k]);
    const double* x = node_position(c.nodes[k]);
    t.mass += m;
    t.kinetic += 0.5 * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int32_t d = 0; d < 3; ++d) {
      t.momentum[d] += m * v[d];
      t.mass_velocity[d] += m * v[d];
      t.mass_position[d] += m * x[d];
    }
  }
}

// The step-centred kinetic energy 1/2 m a.c of the connector masses (a and
// c velocities of all nodes).
double connector_mass_kinetic_energy(const double* a, const double* c) {
  const ConnectorMasses& cm = node_connector_masses();
  double kinetic = 0.0;
  for (size_t k = 0; k < cm.nodes.size(); ++k) {
    const size_t at = 3 * (static_cast<size_t>(cm.nodes[k]) - 1);
    kinetic += 0.5 * cm.mass[k] * (a[at] * c[at] + a[at + 1] * c[at + 1] + a[at + 2] * c[at + 2]);
  }
  return kinetic;
}

// Columns of a part's row; the kinetic energies are columns 5 to 7.
PartRowValues part_record_values(int32_t p, double min_step) {
  const double* r = part_record(p);
  const float quotient =
      static_cast<float>(r[part_slot_added_mass] / std::max(r[part_slot_mass], 1e-20));
  return {r[part_slot_volume],
          r[part_slot_mass],
          r[part_slot_added_mass],
          static_cast<double>(quotient * 100.0f),
          single(r[part_slot_kinetic_energy]),
          single(r[part_slot_nonphysical_kinetic]),
          single(r[part_slot_eroded_kinetic]),
          single(r[part_slot_elastic_energy]),
          single(r[part_slot_internal_energy] - r[part_slot_elastic_energy] +
                 r[part_slot_chemical_work] + r[part_slot_start_elastic_energy]),
          single(r[part_slot_thermal_energy]),
          single(r[part_slot_momentum]),
          single(r[part_slot_momentum + 1]),
          single(r[part_slot_momentum + 2]),
          single(r[part_slot_total_momentum]),
          single(r[part_slot_total_momentum + 1]),
          single(r[part_slot_total_momentum + 2]),
          single(r[part_slot_eroded_momentum]),
          single(r[part_slot_eroded_momentum + 1]),
          single(r[part_slot_eroded_momentum + 2]),
          r[part_slot_centre],
          r[part_slot_centre + 1],
          r[part_slot_centre + 2],
          r[part_slot_spin],
          r[part_slot_spin + 1],
          r[part_slot_spin + 2],
          r[part_slot_largest_mass_factor],
          min_step};
}

// Columns of the TOTAL row; the kinetic energies are columns 5 to 7.
PartRowValues total_values(const PartTotals& t, double lmax, double dmin, int64_t eid) {
  const ModelEnergyTerms& g = energy_terms;
  const double mass = t.mass + g.added_mass_total;
  double velocity[3], centre[3];
  for (int32_t d = 0; d < 3; ++d) {
    velocity[d] = t.mass_velocity[d] + g.added_mass_momentum[d];
    centre[d] = t.mass_position[d] + g.added_mass_moment[d];
    if (mass > 0.0) {
      velocity[d] /= mass;
      centre[d] /= mass + t.added;
    }
  }
  return {t.volume, mass, t.added, single(100.0 * t.added / std::max(mass, 1e-20)),
          t.kinetic, t.nonphysical, single(t.eroded + g.added_mass_kinetic_energy), single(t.elastic),
          g.rebar_plastic_work + std::max(0.0, t.internal - t.elastic + t.elastic_start + t.chemical_work),
          t.thermal, single(velocity[0]), single(velocity[1]), single(velocity[2]),
          single(t.momentum[0]), single(t.momentum[1]), single(t.momentum[2]),
          single(t.eroded_momentum[0]), single(t.eroded_momentum[1]), single(t.eroded_momentum[2]),
          centre[0], centre[1], centre[2], 0.0, 0.0, 0.0, lmax, eid == 0 ? 0.0 : dmin};
}

// The kinetic columns of the "energy.out" row (7, 8 and 10) from the part
// totals; the TOTAL row of "part.out" takes the same sums.
void set_kinetic_energy_columns(EnergyRowValues& values, const PartTotals& t, double blend) {
  const ModelEnergyTerms& g = energy_terms;
  values[6] = g.spring_kinetic_energy + g.rebar_kinetic_energy + t.kinetic - g.rigid_body_kinetic_energy;
  values[7] = t.nonphysical + blend;
  values[9] = t.eroded + g.added_mass_kinetic_energy;
}

EnergyRowValues energy_values(const PartTotals& t, double balance) {
  const ModelEnergyTerms& g = energy_terms;
  // The SPR connectors' work is elastic up to the triangle under their
  // secant; only the rest is dissipated.
  const double spr_elastic = g.spr_elastic_energy;
  EnergyRowValues values = {
      g.spring_elastic_energy + t.elastic + g.glue_elastic_energy + g.spot_weld_elastic_energy +
          g.rebar_elastic_energy - g.sph_viscosity_energy + g.cohesive_elastic_energy + spr_elastic,
      t.internal - t.elastic + t.chemical_work + t.elastic_start + g.rebar_plastic_work + g.rebar_bond_energy,
      single(t.thermal),
      single(t.chemical),
      g.fracture_energy + g.glue_fracture_energy,
      g.rigid_body_kinetic_energy,
      0.0,            // kinetic columns: set_kinetic_energy_columns
      0.0,
      t.contact_mass_kinetic,
      0.0,
      g.external_work + g.constraint_work,
      g.thermal_work + g.total_heat_input + g.prescribed_heat_total,  // heat loads and prescribed temperatures
      g.sms_linear_relaxation_energy + g.damping_energy + g.spring_damping_energy - g.mass_scaling_kinetic_energy,
      g.contact_elastic_column() + g.cone_contact_energy,
      g.contact_friction_column() + g.particle_contact_friction_energy,
      g.contact.damping + g.particle_contact_damping_energy,
      g.particle_internal_energy,
      g.particle_kinetic_energy,
      g.powder_burn_unburned_energy,
      g.particle_flux_energy,
      g.sph_viscosity_energy,
      g.joint_elastic_energy,
      g.joint_dissipated_energy,
      g.spr_connector_energy - spr_elastic + g.spot_weld_dissipated_energy,
      balance};
  set_kinetic_energy_columns(values, t, g.sms_linear_blend_work);
  return values;
}

std::string energy_row(double time, const EnergyRowValues& values) {
  std::string row = exponent_field(time, 13, 6);
  for (double v : values) row += real_column(v);
  return row;
}

double energy_balance(const PartTotals& t) {
  const ModelEnergyTerms& g = energy_terms;
  double b = t.eroded + t.chemical + t.chemical_work + t.internal + (t.kinetic + t.nonphysical) + t.contact_mass_kinetic +
             g.added_mass_kinetic_energy + g.rebar_plastic_work + g.rebar_elastic_energy +
             g.rebar_kinetic_energy + g.rebar_bond_energy + g.particle_internal_energy +
             g.particle_kinetic_energy + g.fracture_energy + g.cohesive_elastic_energy + g.deactivated_energy + g.particle_flux_energy + g.damping_energy +
             g.spring_elastic_energy + g.spring_kinetic_energy + g.spring_damping_energy + g.contact_elastic_column() +
             g.cone_contact_energy + g.contact_friction_column() + g.contact.damping + g.joint_elastic_energy +
             g.joint_dissipated_energy + g.spr_connector_energy + g.particle_contact_damping_energy +
             g.particle_contact_friction_energy + g.glue_elastic_energy + g.glue_fracture_energy +
             g.spot_weld_elastic_energy + g.spot_weld_dissipated_energy - g.external_work - g.particle_gravity_work -
             g.sph_gravity_work - g.step_change_kinetic_shift - g.constraint_work - g.mass_scaling_kinetic_energy -
             g.thermal_work;
  // The chemical energy still in the powder grains.
  if (powder_burn_active == 1) b += g.powder_burn_unburned_energy;
  return b + g.sms_linear_blend_work + g.sms_linear_relaxation_energy;
}

// Chemical energy (slot 45) and chemical work term (slot 47) of the parts'
// reactive-explosive elements, rebuilt on every call when the model has any.
void chemical_energies() {
  bool present = false;
  for (int32_t p = 1; p <= n_parts; ++p) present = present || part_material_type(p) == material_type_lee_tarver;
  if (!present) return;
  for (int32_t p = 1; p <= n_parts; ++p)
    slot(p, part_slot_chemical_energy) = slot(p, part_slot_chemical_work) = 0.0;
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_material_type(e, f) != material_type_lee_tarver) continue;
      const int32_t mat = element_material(e, f), p = element_part(e, f);
      const double e0 = mat_parm(mat, lee_tarver_chemical_energy_parameter);
      const double unreacted = mat_parm(mat, lee_tarver_unreacted_energy_parameter);
      for (int32_t ip = 1; ip <= points_per_element[f]; ++ip) {
        double volume = 0.0, total = 0.0;
        element_ip_history_get(e, f, ip, lee_tarver_setup_volume_history, volume);
        element_ip_history_get(e, f, ip, lee_tarver_total_energy_history, total);
        slot(p, part_slot_chemical_energy) += lee_tarver_unburned_energy(e, f, ip, e0);
        slot(p, part_slot_chemical_work) += total - volume * unreacted;
      }
    }
  }
}

// Pressure and deviatoric measure Q of a stress state.
void pressure_and_q(const double s[6], double& p, double& q) {
  p = -(s[0] + s[1] + s[2]) / 3.0;
  q = (square(s[0] + p) + square(s[1] + p) + square(s[2] + p) +
       2.0 * (square(s[3]) + square(s[4]) + square(s[5]))) /
      4.0;
}

// Rows of a history output, held until the velocity update of the step has
// formed v(t + dt/2) for their kinetic energies. Every other column is taken
// at the history output.
struct StagedRows {
  bool staged = false;
  double time = 0.0;
  std::vector<int32_t> parts;  // the parts counted, in order
  std::vector<int32_t> ids;
  std::vector<int64_t> elements;
  std::vector<PartRowValues> part_values;
  PartRowValues total{};
  int64_t total_element = 0;
  EnergyRowValues energy{};
  PartTotals totals;
  double blend = 0.0;
  double last_step = 0.0;  // the step that ended at `time`
  // The rebar energies in the row: elastic, plastic and bond-slip, kinetic.
  double rebar[3] = {};
  // The spring energies in the row: elastic, kinetic.
  double spring[2] = {};
  // The glue and spot-weld energies in the row: glue elastic, glue
  // fracture, weld elastic, weld dissipated.
  double glue[4] = {};
  // The erosion's booked energy in the row: an element that erodes into
  // particles before the row is written belongs to the next row, with the
  // particles and the chemical energy it hands over.
  double unconverted = 0.0;
};
StagedRows staged_rows;

// Writes the staged rows as they stand.
void write_staged_rows() {
  StagedRows& st = staged_rows;
  if (!st.staged) return;
  st.staged = false;
  for (size_t k = 0; k < st.parts.size(); ++k)
    write_line(part_out_unit, part_row(st.time, st.ids[k], st.part_values[k], st.elements[k]));
  write_line(part_out_unit, part_row(st.time, 0, st.total, st.total_element));
  write_line(energy_out_unit, energy_row(st.time, st.energy));
}

// A run stopped by a fatal error between the history output and the velocity
// update keeps the rows of its last history time, with the kinetic energies
// of the history output.
void write_staged_rows_at_exit() { write_staged_rows(); }

// Holds this call's rows (write_flag 1) and the velocities v(t - dt/2).
void stage_rows() {
  static bool exit_writer_registered = false;
  if (!exit_writer_registered) exit_writer_registered = std::atexit(write_staged_rows_at_exit) == 0;
  StagedRows& st = staged_rows;
  st.staged = true;
  st.time = sim_time;
  st.last_step = time_step;
  st.parts.clear();
  st.ids.clear();
  st.elements.clear();
  st.part_values.clear();
  const double* v = ra + ip_node_velo;
  staged_velocity.assign(v, v + 3 * static_cast<int64_t>(n_nodes));
  entering_velocity.clear();
  // The first rows pair their velocities about time 0 with the elements'
  // forces of this moment (contact and loads are assembled later).
  if (time_step <= 1e-20) {
    const double* f = ra + ip_node_force;
    first_row_forces.assign(f, f + 3 * static_cast<int64_t>(n_nodes));
  }
}

}  // namespace

void write_part_output(int32_t write_flag) {
  // Element energies are kept on the host in this build; the part thermal
  // energies (slot 42) are rebuilt from the temperatures.
  compute_part_thermal_energy();
  chemical_energies();
  compute_part_energies(write_flag);
}

void compute_part_energies(int32_t write_flag) {
  // Rows still held from an earlier call are never dropped.
  write_staged_rows();
  // The *ADD_MASS mass moves with its nodes: its kinetic energy balances
  // the work the loads do on it.
  energy_terms.added_mass_kinetic_energy = added_mass_kinetic_energy(nullptr, nullptr);
  // The TOTAL row counts the added mass, its momentum and first moment too.
  added_mass_motion(energy_terms.added_mass_total, energy_terms.added_mass_momentum, energy_terms.added_mass_moment);
  clear_part_sums();
  if (n_sph_particles != 0) {
    sph_sensors_output();
    sph_part_sums();
  }
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_fail_get(e, f) != 1)
        slot(element_part(e, f), part_slot_elastic_energy) += element_elastic_energy(e, f);
    }
  }
  if (sms_active == 1) {
    matrix_mass_sums(KineticSums::history);
  } else {
    lumped_mass_sums();
    finish_part_kinematics();
  }
  rigid_body_part_sums();

  StagedRows& st = staged_rows;
  if (write_flag == 1) stage_rows();
  PartTotals totals;
  double dmin = 1e20, lmax = 0.0;
  int64_t eid = 0;
  for (int32_t p = 1; p <= n_parts; ++p) {
    double* r = part_record(p);
    if (sim_time == 0.0) r[part_slot_start_chemical_energy] = r[part_slot_chemical_energy];
    r[part_slot_peak_mass] = std::max(r[part_slot_peak_mass], r[part_slot_mass]);
    // A part all of whose elements are off from the start (element
    // activation) has no live mass, but the kinetic energy of its moving
    // nodes is in the balance from then on.
    if (r[part_slot_peak_mass] == 0.0 && r[part_slot_eroded_kinetic] != 0.0)
      r[part_slot_peak_mass] = -1.0;
    if (r[part_slot_peak_mass] == 0.0) continue;
    if (sim_time == 0.0) r[part_slot_start_elastic_energy] = r[part_slot_elastic_energy];
    add_to_totals(totals, r);
    double step = r[part_slot_smallest_step];
    if (write_flag == 1) {
      step = r[part_slot_smallest_step_element] != 0.0 ? r[part_slot_smallest_step] : 0.0;
      st.parts.push_back(p);
      st.ids.push_back(ia[ip_part_i2u + p - 1]);
      st.elements.push_back(element_id_of(r[part_slot_smallest_step_element]));
      st.part_values.push_back(part_record_values(p, step));
      if (r[part_slot_smallest_step_element] == 0.0) r[part_slot_smallest_step] = 0.0;
    }
    lmax = std::max(lmax, r[part_slot_largest_mass_factor]);
    if (dmin > step && step > 0.0) {
      dmin = step;
      eid = element_id_of(r[part_slot_smallest_step_element]);
    }
    r[part_slot_largest_mass_factor] = r[part_slot_largest_factor_element] = 0.0;
  }
  totals.eroded += energy_terms.perode_unconverted_energy;
  add_connector_masses(totals);
  totals.contact_mass_kinetic = contact_mass_kinetic_energy(nullptr, nullptr);
  internal_energy_total = totals.internal;

  // The springback damping reads these every step before the velocity
  // update: they stay the values of v(t - dt/2).
  const double rigid = energy_terms.rigid_body_kinetic_energy;
  kinetic_energy_totals[0] = totals.kinetic + totals.nonphysical - rigid;
  kinetic_energy_totals[1] = totals.kinetic - rigid;
  if (write_flag != 1) return;
  st.total = total_values(totals, lmax, dmin, eid);
  st.total_element = eid;
  st.energy = energy_values(totals, energy_balance(totals));
  st.rebar[0] = energy_terms.rebar_elastic_energy;
  st.rebar[1] = energy_terms.rebar_plastic_work + energy_terms.rebar_bond_energy;
  st.rebar[2] = energy_terms.rebar_kinetic_energy;
  st.spring[0] = energy_terms.spring_elastic_energy;
  st.glue[0] = energy_terms.glue_elastic_energy;
  st.glue[1] = energy_terms.glue_fracture_energy;
  st.glue[2] = energy_terms.spot_weld_elastic_energy;
  st.glue[3] = energy_terms.spot_weld_dissipated_energy;
  st.spring[1] = energy_terms.spring_kinetic_energy;
  st.unconverted = energy_terms.perode_unconverted_energy;
  st.totals = totals;
  st.blend = energy_terms.sms_linear_blend_work;
}

void hold_rigid_body_velocities_before_motion() {
  rigid_entering_nodes.clear();
  rigid_entering_velocity.clear();
  if (!staged_rows.staged) return;
  const double* v = ra + ip_node_velo;
  for (int32_t b = 1; b <= n_rigid_bodies; ++b) {
    // A prescribed body's change is set, not the work of a force: like a
    // prescribed node's it stays out of the pair, and the rigid-body
    // motion books what it puts in as work.
    if (ia[ip_rigid_pid + b - 1] == 0 || rigid_body_prescribed_in_step(b)) continue;
    for (int32_t k = ia[ip_rigid_nptr + b - 1]; k < ia[ip_rigid_nptr + b]; ++k) {
      const int32_t n = ia[ip_rigid_node + k - 1];
      rigid_entering_nodes.push_back(n);
      rigid_entering_velocity.insert(rigid_entering_velocity.end(), v + 3 * int64_t{n - 1},
                                     v + 3 * int64_t{n - 1} + 3);
    }
  }
}

void hold_velocities_before_update() {
  if (!staged_rows.staged) return;
  const double* v = ra + ip_node_velo;
  entering_velocity.assign(v, v + 3 * static_cast<int64_t>(n_nodes));
  for (size_t k = 0; k < rigid_entering_nodes.size(); ++k)
    for (size_t j = 0; j < 3; ++j)
      entering_velocity[3 * (static_cast<size_t>(rigid_entering_nodes[k]) - 1) + j] =
          rigid_entering_velocity[3 * k + j];
  rigid_entering_nodes.clear();
  rigid_entering_velocity.clear();
}

// The step-centred kinetic energy 1/2 m v(t - dt_old/2).(v(t - dt_old/2) +
// dt_old a(t)) of the rows is 1/2 m |v(t)|^2 - 1/8 m dt_old^2 |a(t)|^2:
// the central differences carry it unchanged from step to step under a
// steady step, but a step that changes from dt_old to dt_new at t shifts
// it by 1/8 (dt_old^2 - dt_new^2) m |a(t)|^2 with no work done. A step cut
// short where a strongly loaded piece comes loose (a split layer, a freed
// element) would show that shift as energy from nothing: it is summed
// here, after the rows of the step are written, and the balance takes it
// out. Called after every velocity update; m a is the nodal force the
// update applied and a the acceleration. The first step (from the initial
// velocities) is left alone.
namespace {
void book_step_change_kinetic_shift() {
  const double dt_old = previous_time_step, dt_new = time_step;
  if (dt_old <= 1e-20 || dt_old == dt_new) return;
  const int64_t n = n_nodes;
  const double* f = ra + ip_node_force;
  const double* a = ra + ip_node_acc;
  const double sum = node_block_sum(n, 3 * n, [&](int64_t i, double& sum_here) {
    for (int64_t k = 3 * i; k < 3 * i + 3; ++k) sum_here += f[k] * a[k];
  });
  energy_terms.step_change_kinetic_shift += 0.125 * (dt_old * dt_old - dt_new * dt_new) * sum;
}

// The kinetic columns of the held rows (part rows, TOTAL row, "energy.out")
// become the kinetic energy at the row's time: 1/2 m |v(t)|^2 with v(t) =
// (a + c) / 2 the mean of v(t - dt_old/2) and the paired velocity, which is
// never negative. It exceeds the step-centred 1/2 m a.c by 1/8 m |c - a|^2
// = 1/8 m dt_old^2 |a(t)|^2; the balance keeps the step-centred value, with
// which the central-difference step conserves energy (a strongly
// accelerated node has a step-centred kinetic energy below zero).
void show_row_time_kinetic_energies(StagedRows& st, const double* a, const double* c) {
  if (sms_active == 1) {
    matrix_mass_sums(KineticSums::row_time);
  } else {
    move_lumped_kinetic_sums(KineticSums::row_time);
  }
  rigid_body_part_sums();
  double kinetic = 0.0, nonphysical = 0.0, eroded = st.unconverted;
  for (size_t k = 0; k < st.parts.size(); ++k) {
    double* r = part_record(st.parts[k]);
    // Sums of squares: a value below zero is the rounding of the moves.
    for (int32_t j :
         {part_slot_kinetic_energy, part_slot_nonphysical_kinetic, part_slot_eroded_kinetic})
      r[j] = std::max(r[j], 0.0);
    kinetic += r[part_slot_kinetic_energy];
    nonphysical += r[part_slot_nonphysical_kinetic];
    eroded += r[part_slot_eroded_kinetic];
    st.part_values[k][4] = single(r[part_slot_kinetic_energy]);
    st.part_values[k][5] = single(r[part_slot_nonphysical_kinetic]);
    st.part_values[k][6] = single(r[part_slot_eroded_kinetic]);
  }
  // The springs', the added mass's and the connector masses' kinetic
  // energies at the row's time take the mean velocities.
  double added = 0.0, spring = 0.0;
  const ModelEnergyTerms& g = energy_terms;
  if (add_mass_count > 0 || spring_count + tied_spring_entry_count > 0 || !node_connector_masses().nodes.empty() ||
      contact_mass_present()) {
    row_time_velocity.resize(staged_velocity.size());
    for (size_t i = 0; i < row_time_velocity.size(); ++i) row_time_velocity[i] = 0.5 * (a[i] + c[i]);
    added = added_mass_kinetic_energy(row_time_velocity.data(), row_time_velocity.data());
    spring = spring_kinetic_energy_of(row_time_velocity.data(), row_time_velocity.data());
    kinetic += connector_mass_kinetic_energy(row_time_velocity.data(), row_time_velocity.data());
    // The artificial contact mass's column too.
    if (contact_mass_present())
      st.energy[8] = contact_mass_kinetic_energy(row_time_velocity.data(), row_time_velocity.data());
  }
  st.total[4] = kinetic;
  st.total[5] = nonphysical;
  st.total[6] = single(eroded + added);
  st.energy[6] = spring + g.rebar_kinetic_energy + kinetic - g.rigid_body_kinetic_energy;
  st.energy[7] = nonphysical + st.blend;
  st.energy[9] = eroded + added;
}

// A run whose energy balance grows by orders of magnitude has come apart
// (a step beyond what its elements bear, energy made from nothing): it
// stops at the row that shows it rather than running on to its end. The
// balance may drift from its first value by at most 100 times the larger
// of the energy the model has been given and a floor: the first balance
// and the largest external, thermal, artificial and chemical energies, the
// particle flux and gravity's work on particles seen so far; the floor is a millionth of the model's
// bulk capacity, the sum of bulk modulus times volume over its solid
// elements (the elastic energy of a volume strain of 0.14 % everywhere), so
// that a model at rest is not stopped by round-off. A balance that is not
// a number is left to the stop on a non-finite internal energy.
struct BalanceWatch {
  bool started = false;
  double first = 0.0;
  double given = 0.0;
  double floor = 0.0;
};
BalanceWatch balance_watch;
constexpr double balance_growth_limit = 100.0;
constexpr double bulk_capacity_share = 1e-6;
// The "energy.out" columns (from 0) of energies given to the model: the
// chemical energy, the external, thermal and artificial work, the unburned
// energy and the particle flux.
constexpr int32_t given_energy_columns[] = {3, 10, 11, 12, 18, 19};

double bulk_capacity() {
  double sum = 0.0;
  for (int32_t f = 1; f <= 9; ++f) {
    for (int32_t e = 1; e <= element_count[f]; ++e) {
      if (element_fail_get(e, f) == 1) continue;
      const double term =
          mat_parm(element_material(e, f), slot_bulk_modulus) * ELEMENT_VOLUME(&e, &f);
      if (std::isfinite(term) && term > 0.0) sum += term;
    }
  }
  return sum;
}

void stop_on_energy_growth(const EnergyRowValues& row) {
  BalanceWatch& w = balance_watch;
  const double balance = row[24];
  if (!w.started) {
    w.started = true;
    w.first = balance;
    w.floor = bulk_capacity_share * bulk_capacity();
  }
  // Gravity's work on the particles and the SPH particles has no column.
  w.given = std::max({w.given, std::fabs(w.first), std::fabs(energy_terms.particle_gravity_work),
                       std::fabs(energy_terms.sph_gravity_work)});
  for (int32_t k : given_energy_columns)
    if (std::isfinite(row[k])) w.given = std::max(w.given, std::fabs(row[k]));
  const double allowed = balance_growth_limit * std::max(w.given, w.floor);
  const double drift = std::fabs(balance - w.first);
  if (!std::isfinite(balance) || allowed == 0.0 || drift <= allowed) return;
  const auto text = [](double value) { return std::string(trim(exponent_field(value, 12, 4))); };
  report_run_time_failure("Error: Automatic termination of simulation: the energy balance grew from " +
                          text(w.first) + " to " + text(balance) + " at time " + text(staged_rows.time) +
                          ", more than 100 times the largest energy given to the model (" +
                          text(std::max(w.given, w.floor)) + ")");
}

// Moves the kinetic sums of the held rows to the step centre and writes them.
void finish_staged_rows() {
  StagedRows& st = staged_rows;
  if (!st.staged) return;
  // Nodes added since the history output have no earlier velocity: the
  // rows keep the kinetic energies of the history output.
  if (staged_velocity.size() != 3 * static_cast<size_t>(n_nodes)) {
    write_staged_rows();
    return;
  }
  // Each kinetic energy becomes the step-centred 1/2 m a.c, with a =
  // v(t - dt_old/2) and c = a + dt_old (v(t + dt/2) - w) / h: w the velocity
  // entering the update and h its interval, so (v(t + dt/2) - w) / h is the
  // acceleration at t. That is 1/2 m |a|^2 plus half the work of the force
  // at t over the last step. With it the central-difference step conserves
  // kinetic plus internal energy minus work (exactly for a linear system
  // under a steady step, and at a row where the step size changes), where
  // the kinetic energy of one half step swings against the internal energy
  // of the whole step. A velocity reset before the update (the start of a
  // springback relaxation) shows in the next row, as it did.
  //
  // The rows of a run's first step (dt_old = 1e-20) have the velocities of
  // their own time, the initial ones: their pair lies half the first step
  // on either side, v(0) -+ dt/2 a(0), a(0) the accelerations the elements'
  // forces at the row give (first_row_forces). Their step-centred energy
  // 1/2 |v(0)|^2 - 1/8 dt^2 |a(0)|^2 is what the later rows carry on, so a
  // model whose elements start stressed (a state deck, initial stresses)
  // keeps its balance from the first row.
  const double h = velocity_time_step;
  const bool first_rows = st.last_step <= 1e-20;
  const double ratio = h > 0.0 ? st.last_step / h : 0.0;
  const double* later = ra + ip_node_velo;
  const double dt = time_step;
  centred_velocity.resize(staged_velocity.size());
  const int64_t values = static_cast<int64_t>(staged_velocity.size());
  const double* a = staged_velocity.data();
  const double* w = entering_velocity.size() == staged_velocity.size() ? entering_velocity.data() : a;
  double* c = centred_velocity.data();
  const int32_t team = team_size(values, 1);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int64_t i = 0; i < values; ++i)
    c[i] = first_rows ? a[i] + dt * first_row_acceleration(i / 3, static_cast<int>(i % 3))
                      : a[i] + ratio * (later[i] - w[i]);
  pair_about_row_time = first_rows;
  if (sms_active == 1) {
    matrix_mass_sums(KineticSums::centred);
  } else {
    move_lumped_kinetic_sums(KineticSums::centred);
  }
  pair_about_row_time = false;
  // The springs, the added mass and the connector masses take the pair
  // itself.
  first_row_forces.clear();
  first_row_forces.shrink_to_fit();
  const double* pair_before = a;
  const double* pair_after = c;
  const bool connector_masses_present = !node_connector_masses().nodes.empty();
  if (first_rows &&
      (add_mass_count > 0 || spring_count + tied_spring_entry_count > 0 || connector_masses_present)) {
    first_pair.resize(2 * staged_velocity.size());
    for (size_t i = 0; i < staged_velocity.size(); ++i) {
      first_pair[i] = a[i] - 0.5 * (c[i] - a[i]);
      first_pair[staged_velocity.size() + i] = a[i] + 0.5 * (c[i] - a[i]);
    }
    pair_before = first_pair.data();
    pair_after = first_pair.data() + staged_velocity.size();
  }
  // Bodies whose mass properties *RIGID_BODY_INERTIA gave keep reporting them
  // in place of the element sums just centred.
  rigid_body_part_sums();
  ModelEnergyTerms& g = energy_terms;
  PartTotals& t = st.totals;
  const double before = t.eroded + t.kinetic + t.nonphysical + g.added_mass_kinetic_energy + t.contact_mass_kinetic;
  g.added_mass_kinetic_energy = added_mass_kinetic_energy(pair_before, pair_after);
  t.contact_mass_kinetic = contact_mass_kinetic_energy(pair_before, pair_after);
  st.energy[8] = t.contact_mass_kinetic;
  t.kinetic = t.nonphysical = t.eroded = 0.0;
  for (size_t k = 0; k < st.parts.size(); ++k) {
    const double* r = part_record(st.parts[k]);
    t.kinetic += r[part_slot_kinetic_energy];
    t.nonphysical += r[part_slot_nonphysical_kinetic];
    t.eroded += r[part_slot_eroded_kinetic];
    st.part_values[k][4] = single(r[part_slot_kinetic_energy]);
    st.part_values[k][5] = single(r[part_slot_nonphysical_kinetic]);
    st.part_values[k][6] = single(r[part_slot_eroded_kinetic]);
  }
  t.eroded += st.unconverted;
  t.kinetic += connector_mass_kinetic_energy(pair_before, pair_after);
  st.total[4] = t.kinetic;
  st.total[5] = t.nonphysical;
  st.total[6] = single(t.eroded + g.added_mass_kinetic_energy);
  // The rebar trusses are evaluated after the history output in the step,
  // at the positions of the row's time: the row takes those energies, and
  // the rebar kinetic energy of this velocity update (step-centred).
  const double rebar_elastic = g.rebar_elastic_energy - st.rebar[0];
  const double rebar_plastic = g.rebar_plastic_work + g.rebar_bond_energy - st.rebar[1];
  st.energy[0] += rebar_elastic;
  st.energy[1] += rebar_plastic;
  st.energy[24] += rebar_elastic + rebar_plastic + g.rebar_kinetic_energy - st.rebar[2];
  // The springs too are evaluated after the history output, at the row's
  // positions: the row takes their elastic energy of this step and the
  // step-centred kinetic energy of their masses, as the nodes' above.
  const double spring_elastic = g.spring_elastic_energy - st.spring[0];
  const double spring_kinetic = spring_kinetic_energy_of(pair_before, pair_after);
  st.energy[0] += spring_elastic;
  st.energy[24] += spring_elastic + spring_kinetic - st.spring[1];
  // So are the glue lines, glue surfaces and spot welds: the row takes
  // their elastic and dissipated energies of this step, at the row's
  // positions, rather than those of the step before.
  const double glue_elastic = g.glue_elastic_energy - st.glue[0];
  const double glue_fracture = g.glue_fracture_energy - st.glue[1];
  const double weld_elastic = g.spot_weld_elastic_energy - st.glue[2];
  const double weld_dissipated = g.spot_weld_dissipated_energy - st.glue[3];
  st.energy[0] += glue_elastic + weld_elastic;
  st.energy[4] += glue_fracture;
  st.energy[23] += weld_dissipated;
  st.energy[24] += glue_elastic + glue_fracture + weld_elastic + weld_dissipated;
  set_kinetic_energy_columns(st.energy, t, st.blend);
  st.energy[6] += spring_kinetic - g.spring_kinetic_energy;
  // The constraint work of this step's update that belongs before the row.
  st.energy[10] += constraint_work_row_share;
  st.energy[24] -= constraint_work_row_share;
  // The step-centred kinetic energy holds half the work of the force at t
  // over the last step: the row takes the external forces' share of it,
  // which the position update of this step has just booked.
  st.energy[10] += external_work_entering;
  st.energy[24] -= external_work_entering;
  st.energy[24] += t.eroded + t.kinetic + t.nonphysical + g.added_mass_kinetic_energy + t.contact_mass_kinetic - before;
  show_row_time_kinetic_energies(st, pair_before, pair_after);
  const EnergyRowValues row = st.energy;
  write_staged_rows();
  stop_on_energy_growth(row);
}

}  // namespace

void finish_part_output() {
  finish_staged_rows();
  book_step_change_kinetic_shift();
}

double element_elastic_energy(int32_t element, int32_t family) {
  const int32_t e = element, f = family;
  if (!is_solid_family(f)) return 0.0;
  const int32_t type = element_material_type(e, f);
  const int32_t mat = element_material(e, f);
  const auto P = [mat](int32_t k) { return mat_parm(mat, k); };
  const double G = P(slot_shear_modulus), K = P(slot_bulk_modulus);
  const int32_t points = points_per_element[f];
  float eip[max_element_points] = {};
  element_ip_energies_get(e, f, eip);
  const auto h = [e, f](int32_t ip, int32_t k) {
    double value = 0.0;
    element_ip_history_get(e, f, ip, k, value);
    return value;
  };
  double sum = 0.0;
  for (int32_t ip = 1; ip <= points; ++ip) {
    const double V = IP_VOLUME(&e, &f, &ip);
    const double ei = static_cast<double>(eip[ip - 1]);
    // Without the nonlinear shear term an elastic point's energy is its stored
    // one; its stress and strain are not needed.
    if (type == material_type_elastic && P(elastic::c) == 0.0) {
      sum += ei;
      continue;
    }
    double sig[6], eps[6], p = 0.0, Q = 0.0;
    element_ip_stress_get(e, f, ip, sig);
    element_ip_strain_get(e, f, ip, eps);
    pressure_and_q(sig, p, Q);
    const double mu = eps[0] + eps[1] + eps[2];
    switch (type) {
      case material_type_elastic: {
        if (P(elastic::c) == 0.0) {
          sum += ei;
          break;
        }
        const double d[3] = {eps[0] - mu / 3.0, eps[1] - mu / 3.0, eps[2] - mu / 3.0};
        const double eq = std::sqrt(2.0 / 3.0 *
                                    (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] +
                                     0.5 * (eps[3] * eps[3] + eps[4] * eps[4] + eps[5] * eps[5])));
        sum += V * (K * (mu - 1.0 + std::exp(-mu)) +
                    3.0 * G * eq * eq *
                        (0.5 + P(elastic::a) * eq / 3.0 + P(elastic::b) * eq * eq / 4.0));
        break;
      }
      case material_type_rigid:
      case material_type_powder_burn: break;
      case material_type_fluid: sum += V * p * p / (2.0 * K); break;
      case material_type_orthotropic: {
        double words[orthotropic_axes_position + 8] = {};
        element_ip_history_copy(e, f, ip, 1, orthotropic_axes_position + 8, words);
        const orthotropic::History o(words);
        if (o.fibre_tension == 1.0 || o.fibre_compression == 1.0 || o.matrix_tension == 1.0 ||
            o.matrix_compression == 1.0)
          break;
        if (P(orthotropic::c) == 0.0) {
          sum += ei;
          break;
        }
        const double half[6] = {eps[0], eps[1], eps[2], 0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]};
        double t[6];
        rotate_sym_tensor(half, o.axes, t, 1);
        const double c11 = P(orthotropic::c11), c22 = P(orthotropic::c22),
                     c12 = P(orthotropic::c12), c23 = P(orthotropic::c23);
        const double s1 = c11 * t[0] + c12 * (t[1] + t[2]);
        const double s2 = c12 * t[0] + c22 * t[1] + c23 * t[2];
        const double s3 = c12 * t[0] + c23 * t[1] + c22 * t[2];
        sum += V * (0.5 * (t[0] * s1 + t[1] * s2 + t[2] * s3) +
                    P(orthotropic::g12x2) * t[3] * t[3] + P(orthotropic::g23x2) * t[4] * t[4] +
                    P(orthotropic::g12x2) * t[5] * t[5]);
        break;
      }
      case material_type_jh_ceramic: {
        // The pressure law's energy at its own volume strain V0/V - 1 of the
        // last update (positive in compression): cubic in compression,
        // linear in tension. A fully damaged point that is not eroded holds
        // no tension, so a cube of rubble that spreads stores nothing.
        const double m = h(ip, jh_ceramic::his_volume_ratio + 1) - 1.0;
        const double k1 = P(jh_ceramic::k1);
        double u = 0.5 * k1 * m * m;
        if (m > 0.0) {
          u += P(jh_ceramic::k2) * m * m * m / 3.0 + P(jh_ceramic::k3) * m * m * m * m / 4.0;
        } else if (rounded(P(jh_ceramic::erode)) < 2 && h(ip, jh_ceramic::his_damage + 1) >= 1.0) {
          u = 0.0;
        }
        sum += V * (u + Q / G);
        break;
      }
      case material_type_hjc_concrete: sum += V * (p * p / (2.0 * P(hjc::k1)) + Q / G); break;
      case material_type_composite_damage: {
        double w = 0.0;
        for (int32_t k = 0; k < 6; ++k) w += sig[k] * eps[k];
        sum += V * 0.5 * w;
        break;
      }
      case material_type_multilayer: sum += V * h(ip, multilayer::his_energy + 1); break;
      case material_type_mooney_rivlin: sum += ei - V * h(ip, 61); break;
      case material_type_tissue:
      case material_type_cable: sum += ei; break;
      case material_type_ceramic:
        sum += std::max(0.0, V * ((0.5 * P(ceramic::k1) * (mu - h(ip, ceramic::his_dilatant + 1)) +
                                   P(ceramic::k2) * mu * mu / 3.0) * mu +
                                  P(ceramic::k3) * std::pow(mu, 4) / 4.0 + Q / G));
        break;
      case material_type_visco_plastic: sum += V * h(ip, 20); break;
      case material_type_concrete: {
        double shifted[6];
        for (int32_t k = 0; k < 6; ++k) shifted[k] = sig[k] - h(ip, 13 + k);
        pressure_and_q(shifted, p, Q);
        const double x = h(ip, 2) / P(concrete::eps_l);
        const double k2 = (1.0 - x) * P(concrete::k0) + x * P(concrete::kl);
        sum += V * (p * p / (2.0 * k2) + Q / G);
        break;
      }
      case material_type_bergstrom_boyce: sum += h(ip, bergstrom_boyce::his_energy + 1); break;
      case material_type_hybrix: sum += ei - h(ip, hybrix::his_released + 1); break;
      case material_type_fabric: sum += ei - h(ip, fabric::his_dissipated + 1); break;
      case material_type_viscous_foam: {
        double words[7] = {};
        element_ip_history_copy(e, f, ip, 1, 7, words);
        sum += ei - viscous_foam::History(words).dissipation;
        break;
      }
      case material_type_lee_tarver: {
        const double h2 = h(ip, 2);
        const double a = h2 < 1.0 ? h(ip, 5) / h(ip, 9) + h(ip, 6) / h(ip, 10) + Q / ((1.0 - h2) * G)
                                  : h(ip, 6) / h(ip, 10);
        sum += V * a - h(ip, 11) * P(lee_tarver::eur0);
        break;
      }
      default: {
        double u = p * p / (2.0 * K);
        if (element_eos(e, f) != 0) {
          double eos[3];
          element_ip_eos_values(e, f, ip, eos);
          u = eos[1];
        }
        sum += V * (u + Q / G);
        break;
      }
    }
  }
  return sum;
}
