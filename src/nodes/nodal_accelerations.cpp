#include "nodes/nodal_accelerations.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/split_counts.h"
#include "materials/eroded_elements.h"
#include "state/setup_counts.h"
#include "model/sets/output_lists.h"
#include "nodes/interior_weights.h"
#include "state/nodal_state.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "state/timing_gates.h"
#include "sms/sms_cluster.h"
#include "sms/sms_linear.h"
#include "sms/sms_matrix.h"
#include "sms/sms_solve.h"

namespace {

bool has_nan(const double* v) { return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]); }

// Erodes the live solid elements around the node that hold a NaN stress sum
// at one of their points. An element already failed (an earlier NaN node of
// the same element reported it) is not reported again.
void erode_nan_elements_around(int32_t node) {
  for (int32_t k = ia[ip_node_ccon1 + node - 1]; k < ia[ip_node_ccon1 + node]; ++k) {
    const int32_t element = ia[ip_node_ccon2 + 2 * (k - 1)];
    const int32_t family = ia[ip_node_ccon2 + 2 * (k - 1) + 1];
    if (!is_solid_family(family)) continue;
    if (ia[*family_segments[family].fail + element - 1] == 1) continue;
    const int32_t points = points_per_element[family];
    const double* stress =
        ra + *family_segments[family].stress + int64_t{element - 1} * points * 6;
    for (int32_t p = 0; p < points; ++p) {
      const double* s = stress + 6 * p;
      if (std::isnan(s[0] + s[1] + s[2] + s[3] + s[4] + s[5])) {
        report_eroded_element(element, family, erosion_invalid_stress);
        break;
      }
    }
  }
}

void stop_if_unbuilt() {
  if (rebar_node_count != 0) stop_not_available("rebar embedded in solids");
  if (n_split_groups != 0) stop_not_available("node splitting");
}

// Steps 2 to 9: the contributions accumulated apart go into ip_node_force,
// and W starts as a copy of it.
void assemble_forces(double* force, double* w) {
  const int32_t n = n_nodes;
  const int32_t* free_flag = ia + ip_node_free;
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
  for (int32_t i = 0; i < n; ++i)
    if (free_flag[i] == 1) force[3 * i] = force[3 * i + 1] = force[3 * i + 2] = 0.0;

  // Output nodes receive the node's legacy contact force sum.
  for (int32_t r = 0; r < output_node_count; ++r) {
    double* words = ra + ip_output_rnode + 10 * int64_t{r};
    words[0] = words[1] = words[2] = 0.0;
    const int64_t node = ia[ip_output_inode + r] - 1;
    for (int32_t b = 0; b < legacy_contact_count; ++b)
      for (int d = 0; d < 3; ++d) words[d] += ra[ip_node_cforce + 3 * (int64_t{b} * n + node) + d];
  }
  const int32_t blocks = legacy_contact_count + (rebar_contact_active != 0 ? 1 : 0);
  const bool all_nodes = contact_on_free_nodes == 1;
  const double* eforce = ra + ip_node_eforce;
  const double* dforce = mass_damping_count != 0 ? ra + ip_node_dforce : nullptr;
  const double* mforce = merge_failure_record_count != 0 ? ra + ip_node_mforce : nullptr;
  const float* csup = contact_count != 0 ? sa + ip_csup_force : nullptr;
  const double* cforce = blocks > 0 ? ra + ip_node_cforce : nullptr;
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
  for (int32_t i = 0; i < n; ++i) {
    double* f = force + 3 * i;
    const bool held = free_flag[i] != 1;
    if (held || all_nodes)
      for (int32_t b = 0; b < blocks; ++b)
        for (int d = 0; d < 3; ++d) f[d] += cforce[3 * (int64_t{b} * n + i) + d];
    if (csup != nullptr && held)
      for (int d = 0; d < 3; ++d) f[d] += static_cast<double>(csup[3 * i + d]);
    for (int d = 0; d < 3; ++d) f[d] += eforce[3 * i + d];
    if (dforce != nullptr)
      for (int d = 0; d < 3; ++d) f[d] += dforce[3 * i + d];
    if (mforce != nullptr)
      for (int d = 0; d < 3; ++d) f[d] += mforce[3 * i + d];
    for (int d = 0; d < 3; ++d) w[3 * i + d] = f[d];
  }
}

// The body forces of the step go to W after the spreading of the point
// forces (which reads ip_node_force, where they are not): they act on the
// nodal values with the nodes' own masses. ip_node_force takes them with W
// at the end of the phase.
void add_body_forces(double* w) {
  const int64_t count = 3 * int64_t{n_nodes};
  if (node_body_force.size() != static_cast<size_t>(count)) return;
  const double* body = node_body_force.data();
#pragma omp parallel for schedule(static) if (count > nodal_parallel_threshold)
  for (int64_t i = 0; i < count; ++i) w[i] += body[i];
}

// Steps 14 to 16: T = nodal + added (+ contact) mass, M = T.
void assemble_masses(double* t, double* m) {
  const int32_t n = n_nodes;
  const double* mass = ra + ip_node_mass;
  const double* added = ra + ip_node_addmass;
  const bool contact_mass = contact_mass_added == 1;
  const int32_t definitions = contact_count;
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
  for (int32_t i = 0; i < n; ++i) {
    double total = mass[i] + added[i];
    if (contact_mass) {
      for (int32_t b = 0; b < legacy_contact_count; ++b) total += ra[ip_node_cmass + int64_t{b} * n + i];
      for (int32_t c = 0; c < definitions; ++c)
        total += static_cast<double>(sa[ip_csup_addmass + int64_t{i} * definitions + c]);
    }
    t[i] = total;
    m[i] = total;
  }
}

// Steps 17 to 19, levels from the highest down. Forces scatter into other
// nodes, so this stays serial in list order.
void transfer_constraints(const double* force, double* w, double* t, double* m) {
  const int32_t* free_flag = ia + ip_node_free;
  const int32_t* geofree = ia + ip_node_geofree;
  const int32_t* n2f = ia + ip_merge_n2f;
  for (int32_t level = constraint_level_count; level >= 1; --level) {
    for (int32_t p = ia[ip_jcon_ptr_free + level - 1]; p < ia[ip_jcon_ptr_free + level]; ++p) {
      const int32_t node = ia[ip_jcon_free + p - 1];
      if (geofree[node - 1] != 0 || free_flag[node - 1] == 1) continue;
      const double* f = force + 3 * (node - 1);
      double sum = 0.0;
      for (int32_t k = ia[ip_icon1 + node - 1]; k < ia[ip_icon1 + node]; ++k) {
        const double weight = ra[ip_rcon2 + k - 1];
        const int32_t target = ia[ip_icon2 + k - 1];
        for (int d = 0; d < 3; ++d) w[3 * (target - 1) + d] += weight * f[d];
        sum += weight;
      }
      for (int d = 0; d < 3; ++d) w[3 * (node - 1) + d] -= sum * f[d];
    }
    const int32_t first = ia[ip_jcon_ptr_node + level - 1], last = ia[ip_jcon_ptr_node + level];
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      if (n2f[node - 1] >= 0 || free_flag[node - 1] == 1) continue;
      const double* f = force + 3 * (node - 1);
      for (int32_t k = ia[ip_icon1 + node - 1]; k < ia[ip_icon1 + node]; ++k) {
        const double weight = ra[ip_rcon2 + k - 1];
        const int32_t target = ia[ip_icon2 + k - 1];
        for (int d = 0; d < 3; ++d) {
          w[3 * (target - 1) + d] += weight * f[d];
          w[3 * (node - 1) + d] -= weight * f[d];
        }
      }
    }
    for (int32_t p = first; p < last; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      if (free_flag[node - 1] == 1 || n2f[node - 1] < 0) continue;
      double* wj = w + 3 * (node - 1);
      if (const int32_t record = n2f[node - 1]; record > 0)
        for (int d = 0; d < 3; ++d) ra[ip_merge_rfail + 20 * int64_t{record - 1} + 9 + d] = wj[d];
      const int32_t begin = ia[ip_jcon1 + 2 * (node - 1)], end = ia[ip_jcon1 + 2 * node];
      for (int32_t k = begin; k < end; ++k) {
        const int32_t master = ia[ip_jcon2 + k - 1];
        const double* weights = ra + ip_scon2 + 3 * int64_t{k - 1};
        m[master - 1] += weights[2] * t[node - 1];
        for (int d = 0; d < 3; ++d) w[3 * (master - 1) + d] += weights[0] * wj[d];
      }
      wj[0] = wj[1] = wj[2] = 0.0;
      t[node - 1] = 0.0;
    }
  }
}

}  // namespace

void reserve_nodal_work_room() {
  const int64_t n = n_nodes;
  const int64_t room = db_segment_room("ip_scratch_2", db_kind_r);
  if (room < 6 * n) db_resize_by("ip_scratch_2", 1, 6 * n - room, "r");
  // The tie states are read for every tied node, also where no *MERGE made
  // them (the transition nodes of mixed-order meshes): 0, tied.
  const int64_t states = db_segment_room("ip_merge_n2f", db_kind_i);
  if (states < n) db_resize_by("ip_merge_n2f", 1, n - states, "i");
}

int32_t nodal_force_check() {
  const int32_t n = n_nodes;
  double* force = ra + ip_node_force;
  int32_t nan_nodes = 0;
#pragma omp parallel for schedule(static) reduction(+ : nan_nodes) if (n > nodal_parallel_threshold)
  for (int32_t i = 0; i < n; ++i)
    if (has_nan(force + 3 * i)) ++nan_nodes;
  if (nan_nodes == 0) return 0;
  // Rare: the reports go out serially in node order.
  for (int32_t i = 0; i < n; ++i) {
    double* f = ra + ip_node_force + 3 * int64_t{i};
    if (!has_nan(f)) continue;
    f[0] = f[1] = f[2] = 0.0;
    erode_nan_elements_around(i + 1);
  }
  return nan_nodes;
}

void redistribute_face_interior_forces() {
  const int32_t n = n_nodes;
  double* a = ra + ip_scratch_2 + 3 * int64_t{n};
  std::fill(a, a + 3 * int64_t{n}, 0.0);
  if (n_faces == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  const double* force = ra + ip_node_force;
  for (int32_t face = 1; face <= n_faces; ++face) {
    if (ia[ip_face_geofree + face - 1] != 1) continue;
    int32_t nodes[16];
    geofree_face_nodes(face, nodes);
    for (int j = 0; j < 16; ++j)
      for (int k = 0; k < 4; ++k) {
        const double weight = tables.face[j][k];
        const double* fq = force + 3 * int64_t{nodes[12 + k] - 1};
        for (int d = 0; d < 3; ++d) a[3 * int64_t{nodes[j] - 1} + d] += weight * fq[d];
      }
  }
}

void redistribute_hexc_interior_forces(const double* force, double* w, const int32_t* geofree) {
  const int32_t n = n_nodes;
  for (int32_t i = 0; i < n; ++i)
    if (geofree[i] != 0) w[3 * i] = w[3 * i + 1] = w[3 * i + 2] = 0.0;
  if (element_count[6] == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  for (int32_t e = 0; e < element_count[6]; ++e) {
    const int32_t* nodes = ia + ip_hexc_node + 64 * int64_t{e};
    for (int a = 0; a < 64; ++a)
      for (int k = 0; k < 8; ++k) {
        const double weight = tables.hexc[a][k];
        const double* fq = force + 3 * int64_t{nodes[56 + k] - 1};
        for (int d = 0; d < 3; ++d) w[3 * int64_t{nodes[a] - 1} + d] += weight * fq[d];
      }
  }
}

double* node_body_force_rows() {
  const size_t size = 3 * static_cast<size_t>(std::max(n_nodes, 0));
  if (node_body_force.size() != size) node_body_force.assign(size, 0.0);
  return node_body_force.data();
}

void add_interior_force_shares(double* w, const double* a) {
  const int64_t count = 3 * int64_t{n_nodes};
#pragma omp parallel for schedule(static) if (count > nodal_parallel_threshold)
  for (int64_t i = 0; i < count; ++i) w[i] += a[i];
}

void nodal_accelerations_sms() {
  timer_start(timer_acceleration);
  stop_if_unbuilt();
  reserve_nodal_work_room();
  const int32_t n = n_nodes;
  double* force = ra + ip_node_force;
  double* w = ra + ip_scratch_2;
  double* a = w + 3 * int64_t{n};
  double* t = a;
  double* m = w + 4 * int64_t{n};
  assemble_forces(force, w);

  redistribute_face_interior_forces();
  redistribute_hexc_interior_forces(force, w, ia + ip_node_geofree);
  add_interior_force_shares(w, a);
  add_body_forces(w);

  const bool matrix_solve = sms_active == 1 && sim_time >= sms_start_time;
  if (sms_active == 0 || sim_time < sms_start_time) sms_cluster_step(w, m, 1);
  assemble_masses(t, m);
  transfer_constraints(force, w, t, m);

  double* acc = ra + ip_node_acc;
  if (matrix_solve) {
    for (int64_t i = 0; i < 3 * int64_t{n}; ++i) force[i] = w[i];
    sms_accelerations(force);
  } else {
    sms_cluster_step(w, m, 2);
    if (sms_linear_count > 0) sms_linear_step(w, m);
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
    for (int32_t i = 0; i < n; ++i) {
      for (int d = 0; d < 3; ++d) force[3 * i + d] = w[3 * i + d];
      // A node without working mass keeps its acceleration (a NaN mass divides).
      if (m[i] != 0.0)
        for (int d = 0; d < 3; ++d) acc[3 * i + d] = w[3 * i + d] / m[i];
    }
  }

  if (amax_request == 1) {
    // Massless nodes have no acceleration to report; they are left out.
    const double* mass = ra + ip_node_mass;
    double largest = 0.0;
#pragma omp parallel for schedule(static) reduction(max : largest) if (n > nodal_parallel_threshold)
    for (int32_t i = 0; i < n; ++i) {
      if (!(mass[i] > 0.0)) continue;
      const double* f = force + 3 * i;
      largest = std::max(largest, std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) / mass[i]);
    }
    max_nodal_acceleration = largest;
  }
  timer_stop(timer_acceleration);
}

void update_nodal_accelerations() {
  nodal_force_check();
  nodal_accelerations_sms();
}
