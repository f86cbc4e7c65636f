#include "nodes/nodal_accelerations.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "database/split_copies.h"
#include "state/split_counts.h"
#include "materials/eroded_elements.h"
#include "state/setup_counts.h"
#include "model/sets/output_lists.h"
#include "nodes/constraint_work.h"
#include "nodes/interior_weights.h"
#include "state/nodal_state.h"
#include "state/expression_state.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "state/timing_gates.h"
#include "model/run_controls.h"
#include "platform/thread_teams.h"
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
  if (rebar_node_count != 0 && rebar_force_transfer == nullptr) stop_not_available("rebar embedded in solids");
}

// Single-core nanoseconds of the phase per node (the check pass and the
// assembly pass of a model without constraints), for the size of its team.
constexpr int64_t phase_ns_per_node = 30;

// Nodes a thread takes at a time: the passes hand out chunks as threads come
// free, so that a thread the system holds back delays the pass by one chunk
// at most.
constexpr int32_t node_chunk = 2048;

// What the assembly of a node reads: the separately accumulated forces of
// the step (steps 4 to 8) and the masses (steps 14 and 15).
struct AssemblyInputs {
  const int32_t* free_flag;
  int32_t blocks;  // legacy contact force blocks, and the rebar block
  bool all_nodes;  // contact blocks act on free nodes too
  const double* cforce;
  const float* csup;
  const double* eforce;
  const double* dforce;
  const double* mforce;
  const double* body;
  const double* mass;
  const double* added;
  bool contact_mass;
  int32_t definitions;
};

AssemblyInputs assembly_inputs() {
  AssemblyInputs in;
  in.free_flag = ia + ip_node_free;
  in.blocks = legacy_contact_count + (contact_rebar_option == 1 ? 1 : 0);
  in.all_nodes = contact_on_free_nodes == 1;
  in.cforce = in.blocks > 0 ? ra + ip_node_cforce : nullptr;
  in.csup = contact_count != 0 ? sa + ip_csup_force : nullptr;
  in.eforce = ra + ip_node_eforce;
  in.dforce = mass_damping_count != 0 ? ra + ip_node_dforce : nullptr;
  in.mforce = merge_failure_record_count != 0 ? ra + ip_node_mforce : nullptr;
  in.body = node_body_force.size() == 3 * static_cast<size_t>(std::max(n_nodes, 0)) && n_nodes > 0
                ? node_body_force.data()
                : nullptr;
  in.mass = ra + ip_node_mass;
  in.added = ra + ip_node_addmass;
  in.contact_mass = contact_mass_added == 1;
  in.definitions = contact_count;
  return in;
}

// Steps 2 and 4 to 8 for node i: the contributions accumulated apart go
// into ip_node_force (a free node's own force is dropped first).
inline void assemble_node_force(const AssemblyInputs& in, int64_t i, double* force) {
  const int64_t n = n_nodes;
  double* f = force + 3 * i;
  if (in.free_flag[i] == 1) f[0] = f[1] = f[2] = 0.0;
  const bool held = in.free_flag[i] != 1;
  if (held || in.all_nodes)
    for (int32_t b = 0; b < in.blocks; ++b)
      for (int d = 0; d < 3; ++d) f[d] += in.cforce[3 * (int64_t{b} * n + i) + d];
  if (in.csup != nullptr && held)
    for (int d = 0; d < 3; ++d) f[d] += static_cast<double>(in.csup[3 * i + d]);
  for (int d = 0; d < 3; ++d) f[d] += in.eforce[3 * i + d];
  if (in.dforce != nullptr)
    for (int d = 0; d < 3; ++d) f[d] += in.dforce[3 * i + d];
  if (in.mforce != nullptr)
    for (int d = 0; d < 3; ++d) f[d] += in.mforce[3 * i + d];
}

// Steps 14 and 15 for node i: nodal + added (+ contact) mass.
inline double total_node_mass(const AssemblyInputs& in, int64_t i) {
  const int64_t n = n_nodes;
  double total = in.mass[i] + in.added[i];
  if (in.contact_mass) {
    for (int32_t b = 0; b < legacy_contact_count; ++b) total += ra[ip_node_cmass + int64_t{b} * n + i];
    for (int32_t c = 0; c < in.definitions; ++c)
      total += static_cast<double>(sa[ip_csup_addmass + i * in.definitions + c]);
  }
  return total;
}

// |F| / m of a node for the largest acceleration; massless nodes have no
// acceleration to report and count 0.
inline double largest_acceleration_of(int64_t i, const double* force, const double* mass) {
  if (!(mass[i] > 0.0)) return 0.0;
  const double* f = force + 3 * i;
  return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) / mass[i];
}

// Step 21 for node i: the final force, and a = W / M where M is not 0 (a
// NaN mass divides); a node without working mass keeps its acceleration.
// Returns the node's |F| / m when the largest acceleration is wanted.
inline double finish_node(int64_t i, const double* w, const double* m, double* force, double* acc,
                          const double* mass, bool largest_wanted) {
  for (int d = 0; d < 3; ++d) force[3 * i + d] = w[3 * i + d];
  if (m[i] != 0.0)
    for (int d = 0; d < 3; ++d) acc[3 * i + d] = w[3 * i + d] / m[i];
  return largest_wanted ? largest_acceleration_of(i, force, mass) : 0.0;
}

// The force check's count of nodes with a NaN force and, for a model that
// may go node by node, the count of nodes that keep it from doing so (a
// node of a cubic interior, or one whose interpolation list names another
// node). The team waits for the counts.
void check_pass(bool check_forces, bool check_lists, int32_t& nan_nodes, int32_t& coupled_nodes) {
  if (!check_forces && !check_lists) return;
  const int32_t n = n_nodes;
  const double* force = ra + ip_node_force;
  const int32_t* geofree = ia + ip_node_geofree;
  const int32_t* icon1 = ia + ip_icon1;
  const int32_t* icon2 = ia + ip_icon2;
  int32_t nan_here = 0, coupled_here = 0;
#pragma omp for schedule(dynamic, node_chunk) nowait
  for (int32_t i = 0; i < n; ++i) {
    if (check_forces && has_nan(force + 3 * int64_t{i})) ++nan_here;
    if (check_lists) {
      const bool own_list = icon1[i + 1] - icon1[i] == 1 && icon2[icon1[i] - 1] == i + 1;
      if (geofree[i] != 0 || !own_list) ++coupled_here;
    }
  }
  if (nan_here != 0 || coupled_here != 0) {
#pragma omp atomic
    nan_nodes += nan_here;
#pragma omp atomic
    coupled_nodes += coupled_here;
  }
#pragma omp barrier
}

// The rare NaN path of the force check: reports in node order.
void zero_nan_forces() {
  const int32_t n = n_nodes;
  for (int32_t i = 0; i < n; ++i) {
    double* f = ra + ip_node_force + 3 * int64_t{i};
    if (!has_nan(f)) continue;
    f[0] = f[1] = f[2] = 0.0;
    erode_nan_elements_around(i + 1);
  }
}

// Output nodes receive the node's legacy contact force sum.
void sum_output_node_contact_forces() {
  const int64_t n = n_nodes;
  for (int32_t r = 0; r < output_node_count; ++r) {
    double* words = ra + ip_output_rnode + 10 * int64_t{r};
    words[0] = words[1] = words[2] = 0.0;
    const int64_t node = ia[ip_output_inode + r] - 1;
    for (int32_t b = 0; b < legacy_contact_count; ++b)
      for (int d = 0; d < 3; ++d) words[d] += ra[ip_node_cforce + 3 * (int64_t{b} * n + node) + d];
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

// Step 10's spreading: A(face node) += weight * F(interior node) for every
// geometry-free face, in face order.
void scatter_face_interior_forces(const double* force, double* a) {
  if (n_faces == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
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

// Step 11's spreading: W(element node) += weight * F(interior node) for
// every cubic hexahedron, in element order.
void scatter_hexc_interior_forces(const double* force, double* w) {
  if (element_count[family_hexc] == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  for (int32_t e = 0; e < element_count[family_hexc]; ++e) {
    const int32_t* nodes = ia + ip_hexc_node + 64 * int64_t{e};
    for (int a = 0; a < 64; ++a)
      for (int k = 0; k < 8; ++k) {
        const double weight = tables.hexc[a][k];
        const double* fq = force + 3 * int64_t{nodes[56 + k] - 1};
        for (int d = 0; d < 3; ++d) w[3 * int64_t{nodes[a] - 1} + d] += weight * fq[d];
      }
  }
}

// The phase in one parallel region, its team sized to the model. After the
// check pass, a model whose nodes stand for themselves (each interpolation
// list names only its own node, no tied node, no cubic interior, no
// selective mass scaling) assembles, transfers and divides node by node in
// one more pass: every step then reads and writes the node's own rows
// only. Otherwise the passes follow the steps in order, with the team
// waiting between them, and the steps that scatter into other nodes run on
// the team's first thread in their serial order. Either way each value is
// formed by the same operations in the same order, on any team.
void accelerations_phase(bool check_forces) {
  timer_start(timer_acceleration);
  stop_if_unbuilt();
  // The rebar forces and masses move onto their host elements' nodes for
  // this step's accelerations.
  if (check_forces && rebar_force_transfer != nullptr) rebar_force_transfer();
  reserve_nodal_work_room();
  const int32_t n = n_nodes;
  double* force = ra + ip_node_force;
  double* w = ra + ip_scratch_2;
  double* a = w + 3 * int64_t{n};
  double* t = a;
  double* m = w + 4 * int64_t{n};
  double* acc = ra + ip_node_acc;
  const double* mass = ra + ip_node_mass;
  const int32_t* geofree = ia + ip_node_geofree;
  const int32_t* free_flag = ia + ip_node_free;
  const int32_t* icon1 = ia + ip_icon1;
  const double* rcon2 = ra + ip_rcon2;
  const AssemblyInputs in = assembly_inputs();
  sum_output_node_contact_forces();

  const bool matrix_solve = sms_active == 1 && sim_time >= sms_start_time;
  const bool cluster_first = sms_active == 0 || sim_time < sms_start_time;
  const int32_t levels = constraint_level_count;
  const bool ties = levels > 0 && ia[ip_jcon_ptr_node + levels] > 1;
  const int64_t listed = levels > 0 ? ia[ip_jcon_ptr_free + levels] - 1 : 0;
  // Split copies tied by *MERGE take the forces of their untied nodes
  // through the tie (the copy tie then drops what those nodes keep).
  const bool gather = merge_failure_record_count > 0 && n_split_groups > 0;
  const bool may_go_node_by_node = !matrix_solve && sms_cluster_count == 0 && sms_linear_count == 0 && !ties &&
                                   listed == n && !gather;
  const bool largest_wanted = amax_request == 1;
  if (n_faces > 0 || element_count[family_hexc] > 0) interior_weight_tables();
  int32_t nan_nodes = 0, coupled_nodes = 0;
  double largest = 0.0;
  const int32_t team = team_size(n, phase_ns_per_node);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    check_pass(check_forces, may_go_node_by_node, nan_nodes, coupled_nodes);
    if (nan_nodes > 0) {
#pragma omp master
      zero_nan_forces();
#pragma omp barrier
    }
    double largest_here = 0.0;
    if (may_go_node_by_node && coupled_nodes == 0) {
#pragma omp for schedule(dynamic, node_chunk) nowait
      for (int32_t i = 0; i < n; ++i) {
        assemble_node_force(in, i, force);
        const double* f = force + 3 * int64_t{i};
        double* wi = w + 3 * int64_t{i};
        // W = F plus the face shares, none here (W + 0, as the pass adds them).
        for (int d = 0; d < 3; ++d) wi[d] = f[d] + 0.0;
        if (in.body != nullptr)
          for (int d = 0; d < 3; ++d) wi[d] += in.body[3 * int64_t{i} + d];
        t[i] = m[i] = total_node_mass(in, i);
        // The transfer of a node whose list names only itself.
        if (free_flag[i] != 1) {
          const double weight = rcon2[icon1[i] - 1];
          double sum = 0.0;
          for (int d = 0; d < 3; ++d) wi[d] += weight * f[d];
          sum += weight;
          for (int d = 0; d < 3; ++d) wi[d] -= sum * f[d];
        }
        const double r = finish_node(i, w, m, force, acc, mass, largest_wanted);
        largest_here = std::max(largest_here, r);
      }
    } else {
      // Steps 2 to 9, W = F (0 at the cubic interior nodes) and A = 0.
      const auto start_working_force = [&](int32_t i) {
        for (int d = 0; d < 3; ++d) {
          w[3 * int64_t{i} + d] = geofree[i] != 0 ? 0.0 : force[3 * int64_t{i} + d];
          a[3 * int64_t{i} + d] = 0.0;
        }
      };
#pragma omp for schedule(dynamic, node_chunk)
      for (int32_t i = 0; i < n; ++i) {
        assemble_node_force(in, i, force);
        if (!gather) start_working_force(i);
      }
      if (gather) {
#pragma omp master
        split_gather_node_vectors(force);
#pragma omp barrier
#pragma omp for schedule(dynamic, node_chunk)
        for (int32_t i = 0; i < n; ++i) start_working_force(i);
      }
#pragma omp master
      {
        scatter_face_interior_forces(force, a);
        scatter_hexc_interior_forces(force, w);
      }
#pragma omp barrier
#pragma omp for schedule(dynamic, 3 * node_chunk)
      for (int64_t i = 0; i < 3 * int64_t{n}; ++i) {
        w[i] += a[i];
        if (in.body != nullptr) w[i] += in.body[i];
      }
      if (cluster_first && sms_cluster_count > 0) {
#pragma omp master
        sms_cluster_step(w, m, 1);
#pragma omp barrier
      }
#pragma omp for schedule(dynamic, node_chunk)
      for (int32_t i = 0; i < n; ++i) t[i] = m[i] = total_node_mass(in, i);
#pragma omp master
      {
        if (gather) {
          split_gather_node_values(t, 1);
          split_gather_node_values(m, 1);
        }
        transfer_constraints(force, w, t, m);
        if (!matrix_solve) {
          sms_cluster_step(w, m, 2);
          if (sms_linear_count > 0) sms_linear_step(w, m);
        }
      }
#pragma omp barrier
      if (!matrix_solve) {
#pragma omp for schedule(dynamic, node_chunk) nowait
        for (int32_t i = 0; i < n; ++i) {
          const double r = finish_node(i, w, m, force, acc, mass, largest_wanted);
          largest_here = std::max(largest_here, r);
        }
      }
    }
    if (largest_wanted) {
#pragma omp critical(kestova_largest_acceleration)
      largest = std::max(largest, largest_here);
    }
  }
  if (matrix_solve) {
    for (int64_t i = 0; i < 3 * int64_t{n}; ++i) force[i] = w[i];
    sms_accelerations(force);
    if (largest_wanted)
      for (int32_t i = 0; i < n; ++i) largest = std::max(largest, largest_acceleration_of(i, force, mass));
  }
  if (largest_wanted) max_nodal_acceleration = largest;
  // The copies of each split group still glued together move as one body.
  node_splitting_step(m, 1);
  // The constraint ledger weighs each node's kinetic energy with the mass
  // its acceleration took.
  if (!matrix_solve && constraint_ledger().active()) keep_step_masses(m);
  if (check_forces && rebar_mass_release != nullptr) rebar_mass_release();
  timer_stop(timer_acceleration);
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
  int32_t nan_nodes = 0, coupled_nodes = 0;
  const int32_t team = team_size(n_nodes, 2);
#pragma omp parallel num_threads(team) if (team > 1)
  check_pass(true, false, nan_nodes, coupled_nodes);
  if (nan_nodes > 0) zero_nan_forces();
  return nan_nodes;
}

void redistribute_face_interior_forces() {
  const int32_t n = n_nodes;
  double* a = ra + ip_scratch_2 + 3 * int64_t{n};
  std::fill(a, a + 3 * int64_t{n}, 0.0);
  scatter_face_interior_forces(ra + ip_node_force, a);
}

void redistribute_hexc_interior_forces(const double* force, double* w, const int32_t* geofree) {
  const int32_t n = n_nodes;
  for (int32_t i = 0; i < n; ++i)
    if (geofree[i] != 0) w[3 * i] = w[3 * i + 1] = w[3 * i + 2] = 0.0;
  scatter_hexc_interior_forces(force, w);
}

double* node_body_force_rows() {
  const size_t size = 3 * static_cast<size_t>(std::max(n_nodes, 0));
  if (node_body_force.size() != size) node_body_force.assign(size, 0.0);
  return node_body_force.data();
}

void add_interior_force_shares(double* w, const double* a) {
  const int64_t count = 3 * int64_t{n_nodes};
  for (int64_t i = 0; i < count; ++i) w[i] += a[i];
}

void nodal_accelerations_sms() { accelerations_phase(false); }

void update_nodal_accelerations() { accelerations_phase(true); }
