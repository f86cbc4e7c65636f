#include "nodes/nodal_velocities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "nodes/interior_weights.h"
#include "nodes/nodal_accelerations.h"
#include "state/nodal_state.h"
#include "state/mesh_counts.h"
#include "numerics/topology/node_constraints.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "platform/thread_teams.h"

namespace {

// Single-core nanoseconds of the phase per node (the velocity pass, the
// level moves and the closing pass of a model without constraints), for the
// size of its team.
constexpr int64_t phase_ns_per_node = 30;

// The closing pass visits the nodes in blocks of a fixed size and sums the
// work per block, then over the blocks in order: the totals are the same on
// any team.
constexpr int32_t work_block = 1024;

// Nodes a thread takes at a time in the other passes: the passes hand out
// chunks as threads come free, so that a thread the system holds back
// delays a pass by one chunk at most.
constexpr int32_t node_chunk = 2048;

// Work sums per block of nodes; grown once to the model.
std::vector<double> block_work;

// Boundary codes outside 0..7 are refused at set-up; a stray one moves freely.
inline const double* mask_of(int32_t code) {
  return bc_direction_mask[(code >= 0 && code <= 7) ? code : 0];
}

// Step 2: a tie whose master became free is released before anything moves.
void release_ties_of_free_masters() {
  const int32_t* free_flag = ia + ip_node_free;
  for (int32_t level = 1; level <= constraint_level_count; ++level)
    for (int32_t p = ia[ip_jcon_ptr_node + level - 1]; p < ia[ip_jcon_ptr_node + level]; ++p) {
      const int32_t node = ia[ip_jcon_node + p - 1];
      int32_t& state = ia[ip_merge_n2f + node - 1];
      if (state < 0) continue;
      for (int32_t k = ia[ip_jcon1 + 2 * (node - 1)]; k < ia[ip_jcon1 + 2 * node]; ++k)
        if (free_flag[ia[ip_jcon2 + k - 1] - 1] == 1) {
          state = -1;
          contact_update_request = 1;
          break;
        }
    }
}

// x += dt * sum of the interpolation list's weighted velocities.
inline void move_by_interpolation(int32_t node, double dt, double* x, const double* v) {
  double s[3] = {0.0, 0.0, 0.0};
  for (int32_t k = ia[ip_icon1 + node - 1]; k < ia[ip_icon1 + node]; ++k) {
    const double weight = ra[ip_rcon2 + k - 1];
    const double* vk = v + 3 * int64_t{ia[ip_icon2 + k - 1] - 1};
    for (int d = 0; d < 3; ++d) s[d] += weight * vk[d];
  }
  for (int d = 0; d < 3; ++d) x[3 * int64_t{node - 1} + d] += dt * s[d];
}

// The loops below are shared out among the threads of the phase's one
// parallel region (orphaned work-sharing); called outside a region they
// run on the calling thread.

// Steps 4 and 5, then step 1 of the positions, node by node: the velocity
// (rigid-body nodes only masked), the speed cap, and the coordinates at the
// start of the update in ip_node_old_coord and P. Without `velocities`
// only the copies. Before the copies, the first half of the external
// forces' work of the step: the force at t along the last step's
// displacement x(t) - x(t - dt_old), summed per block into slot 3 of
// `partial` (see closing_pass for the second half).
void velocity_pass(bool velocities, double h, double cap, double* v, double* old, double* p, double* partial) {
  const int32_t n = n_nodes;
  const int32_t blocks = (n + work_block - 1) / work_block;
  const double* acc = ra + ip_node_acc;
  const double* x = ra + ip_node_coord;
  const double* eforce = ra + ip_node_eforce;
  const int32_t* bc = ia + ip_node_bc;
  const int32_t* rigid = ia + ip_node_rigid;
#pragma omp for schedule(dynamic, 1)
  for (int32_t b = 0; b < blocks; ++b) {
    double entering = 0.0;
    for (int32_t i = b * work_block; i < std::min(n, (b + 1) * work_block); ++i) {
      if (velocities) {
        const double* m = mask_of(bc[i]);
        double* vi = v + 3 * int64_t{i};
        for (int d = 0; d < 3; ++d)
          vi[d] = rigid[i] != 0 ? m[d] * vi[d] : m[d] * (vi[d] + h * acc[3 * int64_t{i} + d]);
        // A NaN cap counts as set; no speed exceeds it.
        if (cap != 0.0 && rigid[i] == 0) {
          const double speed = std::sqrt(vi[0] * vi[0] + vi[1] * vi[1] + vi[2] * vi[2]);
          if (speed > cap)
            for (int d = 0; d < 3; ++d) vi[d] *= cap / speed;
        }
      }
      for (int64_t k = 3 * int64_t{i}; k < 3 * int64_t{i} + 3; ++k) {
        entering += eforce[k] * (x[k] - old[k]);
        old[k] = p[k] = x[k];
      }
    }
    partial[3 * b + 2] = 0.5 * entering;
  }
}

// Step 3 for one level. Every node writes only its own rows and reads rows
// of lower levels (or velocities no step of the level changes), so the
// nodes of a level are shared out. A level without tied nodes does steps a
// and d in one pass: d reads only velocities, a writes only displacements.
void move_level(int32_t level, double dt, double* x, double* v, double* u) {
  const int32_t* free_flag = ia + ip_node_free;
  const int32_t* rigid = ia + ip_node_rigid;
  const int32_t* geofree = ia + ip_node_geofree;
  const int32_t* bc = ia + ip_node_bc;
  const int32_t* n2f = ia + ip_merge_n2f;
  const int32_t free_first = ia[ip_jcon_ptr_free + level - 1], free_end = ia[ip_jcon_ptr_free + level];
  const int32_t tied_first = ia[ip_jcon_ptr_node + level - 1], tied_end = ia[ip_jcon_ptr_node + level];
  auto displace = [&](int32_t p) {
    const int64_t i = ia[ip_jcon_free + p - 1] - 1;
    const double* m = mask_of(bc[i]);
    for (int d = 0; d < 3; ++d) u[3 * i + d] += dt * m[d] * v[3 * i + d];
  };
  auto place = [&](int32_t p) {
    const int32_t node = ia[ip_jcon_free + p - 1];
    const int64_t i = node - 1;
    if (geofree[i] != 0) return;
    if (rigid[i] != 0 || free_flag[i] != 0) {
      for (int d = 0; d < 3; ++d) x[3 * i + d] += dt * v[3 * i + d];
    } else {
      move_by_interpolation(node, dt, x, v);
    }
  };
  if (tied_end <= tied_first) {
#pragma omp for schedule(dynamic, node_chunk)
    for (int32_t p = free_first; p < free_end; ++p) {
      displace(p);
      place(p);
    }
    return;
  }
#pragma omp for schedule(dynamic, node_chunk)
  for (int32_t p = free_first; p < free_end; ++p) displace(p);
#pragma omp for schedule(dynamic, node_chunk)
  for (int32_t p = tied_first; p < tied_end; ++p) {
    const int32_t node = ia[ip_jcon_node + p - 1];
    const int64_t i = node - 1;
    if (n2f[i] < 0) {
      const double* m = mask_of(bc[i]);
      for (int d = 0; d < 3; ++d) u[3 * i + d] += dt * m[d] * v[3 * i + d];
    }
    if (free_flag[i] == 1) {
      for (int d = 0; d < 3; ++d) x[3 * i + d] += dt * v[3 * i + d];
    } else if (n2f[i] < 0) {
      move_by_interpolation(node, dt, x, v);
    } else {
      double vs[3] = {0.0, 0.0, 0.0}, us[3] = {0.0, 0.0, 0.0};
      for (int32_t k = ia[ip_jcon1 + 2 * i]; k < ia[ip_jcon1 + 2 * (i + 1)]; ++k) {
        const double weight = ra[ip_scon2 + 3 * int64_t{k - 1}];
        const int64_t master = ia[ip_jcon2 + k - 1] - 1;
        for (int d = 0; d < 3; ++d) {
          vs[d] += weight * v[3 * master + d];
          us[d] += weight * u[3 * master + d];
        }
      }
      for (int d = 0; d < 3; ++d) {
        v[3 * i + d] = vs[d];
        u[3 * i + d] = us[d];
        x[3 * i + d] += dt * vs[d];
      }
    }
  }
#pragma omp for schedule(dynamic, node_chunk)
  for (int32_t p = free_first; p < free_end; ++p) place(p);
}

// Steps 6 to 9 node by node, in blocks: the prescribed coordinates, the
// symmetry planes in slot order (a node that crossed an active plane is put
// back on its starting side at 1 % of its penetration depth, its normal
// velocity removed), the speed of the step, the work of the external and
// damping forces, and the clearing of the per-step force arrays. Forces at
// points work along half the points' displacement (the other half of their
// work in the step is along the step before: velocity_pass); the damping
// forces along the whole of it; the body forces, which act
// on the nodal values, along the nodal values' displacement dt v (the same
// for a corner node).
void closing_pass(const double* p, double* x, double* v, double dt, double* partial) {
  const int32_t n = n_nodes;
  const int32_t blocks = (n + work_block - 1) / work_block;
  const int32_t* predir = prescribed_coordinates_pending == 1 ? ia + ip_node_predir : nullptr;
  const double* precoord = ra + ip_node_precoord;
  const bool planes = symmetry_plane_flags[0] != 0 || symmetry_plane_flags[1] != 0 ||
                      symmetry_plane_flags[2] != 0;
  const int32_t* rigid = ia + ip_node_rigid;
  const int32_t* codes = ia + ip_symm_plane_node;
  double* vabs = ra + ip_node_vabs;
  double* eforce = ra + ip_node_eforce;
  double* body =
      node_body_force.size() == 3 * static_cast<size_t>(n) ? node_body_force.data() : nullptr;
  double* dforce = mass_damping_count != 0 ? ra + ip_node_dforce : nullptr;
  double* mforce = merge_failure_record_count != 0 ? ra + ip_node_mforce : nullptr;
#pragma omp for schedule(dynamic, 1)
  for (int32_t b = 0; b < blocks; ++b) {
    double external = 0.0, damping = 0.0;
    for (int32_t i = b * work_block; i < std::min(n, (b + 1) * work_block); ++i) {
      double* xi = x + 3 * int64_t{i};
      double* vi = v + 3 * int64_t{i};
      const double* pi = p + 3 * int64_t{i};
      if (predir != nullptr)
        for (int d = 2; d >= 0; --d)
          if (predir[3 * int64_t{i} + d] == 1) xi[d] = precoord[3 * int64_t{i} + d];
      if (planes && rigid[i] == 0)
        for (int32_t plane = 1; plane <= 3; ++plane) {
          if (symmetry_plane_flags[plane - 1] == 0 || symmetry_code_lists_plane(codes[i], plane))
            continue;
          const double* c = ra + ip_symm_plane_coord + 3 * (plane - 1);
          const double* nk = ra + ip_symm_plane_dir + 3 * (plane - 1);
          double s0 = 0.0, s1 = 0.0;
          for (int d = 0; d < 3; ++d) {
            s0 += (pi[d] - c[d]) * nk[d];
            s1 += (xi[d] - c[d]) * nk[d];
          }
          if (s0 * s1 >= 0.0) continue;
          double vn = 0.0;
          for (int d = 0; d < 3; ++d) xi[d] -= 1.01 * s1 * nk[d];
          for (int d = 0; d < 3; ++d) vn += vi[d] * nk[d];
          for (int d = 0; d < 3; ++d) vi[d] -= vn * nk[d];
        }
      double dx[3], length = 0.0;
      for (int d = 0; d < 3; ++d) {
        dx[d] = xi[d] - pi[d];
        length += dx[d] * dx[d];
      }
      vabs[i] = std::sqrt(length) / dt;
      double* fe = eforce + 3 * int64_t{i};
      for (int d = 0; d < 3; ++d) external += 0.5 * fe[d] * dx[d];
      if (body != nullptr)
        for (int d = 0; d < 3; ++d) external += body[3 * int64_t{i} + d] * dt * vi[d];
      if (dforce != nullptr)
        for (int d = 0; d < 3; ++d) damping += dforce[3 * int64_t{i} + d] * dx[d];
      for (int d = 0; d < 3; ++d) fe[d] = 0.0;
      if (body != nullptr)
        for (int d = 0; d < 3; ++d) body[3 * int64_t{i} + d] = 0.0;
      if (dforce != nullptr)
        for (int d = 0; d < 3; ++d) dforce[3 * int64_t{i} + d] = 0.0;
      if (mforce != nullptr)
        for (int d = 0; d < 3; ++d) mforce[3 * int64_t{i} + d] = 0.0;
    }
    partial[3 * b] = external;
    partial[3 * b + 1] = damping;
  }
}

// Step 4: the interior nodes of geometry-free cubic faces move with the
// weighted velocities of the face's sixteen nodes, in single precision.
// Each face moves its own interior nodes only.
void share_face_interior_positions(double* x, const double* v, double dt) {
  const int32_t faces = n_faces;
  if (faces == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
#pragma omp for schedule(dynamic, 64) nowait
  for (int32_t face = 1; face <= faces; ++face) {
    if (ia[ip_face_geofree + face - 1] != 1) continue;
    int32_t nodes[16];
    geofree_face_nodes(face, nodes);
    for (int k = 0; k < 4; ++k) {
      float s[3] = {0.0f, 0.0f, 0.0f};
      for (int j = 0; j < 16; ++j)
        for (int d = 0; d < 3; ++d)
          s[d] += tables.face[j][k] * static_cast<float>(v[3 * int64_t{nodes[j] - 1} + d]);
      for (int d = 0; d < 3; ++d) x[3 * int64_t{nodes[12 + k] - 1} + d] += dt * static_cast<double>(s[d]);
    }
  }
}

// Step 5: the interior nodes 57..64 of every cubic hexahedron, with the
// weighted velocities of its 64 nodes; those of a failed or rigid element
// with their own. Each element moves its own interior nodes only.
void share_hexc_interior_positions(double* x, const double* v, double dt, const RigidParts& rigid) {
  const int32_t count = element_count[6];
  if (count == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  const int32_t* pid = ia + ip_hexc_pid;
#pragma omp for schedule(dynamic, 64) nowait
  for (int32_t e = 0; e < count; ++e) {
    const int32_t* nodes = ia + ip_hexc_node + 64 * int64_t{e};
    const bool own_motion = ia[ip_hexc_fail + e] == 1 || rigid(pid[e]);
    for (int k = 0; k < 8; ++k) {
      const int64_t q = nodes[56 + k] - 1;
      if (own_motion) {
        for (int d = 0; d < 3; ++d) x[3 * q + d] += dt * v[3 * q + d];
        continue;
      }
      float s[3] = {0.0f, 0.0f, 0.0f};
      for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 3; ++d)
          s[d] += tables.hexc[a][k] * static_cast<float>(v[3 * int64_t{nodes[a] - 1} + d]);
      for (int d = 0; d < 3; ++d) x[3 * q + d] += dt * static_cast<double>(s[d]);
    }
  }
}

// The whole phase in one parallel region (one team sized to the model):
// the velocity pass, the levels in order, the interior nodes of cubic
// faces and hexahedra, then the closing pass. Between them the team waits
// for the pass before, whose rows the next one reads.
void advance_nodes(bool velocities) {
  const int32_t n = n_nodes;
  const double dt = time_step;
  const double h = velocity_time_step;
  const double cap = velocity_cap_nodes;
  reserve_nodal_work_room();
  double* x = ra + ip_node_coord;
  double* v = ra + ip_node_velo;
  double* u = ra + ip_node_disp;
  double* old = ra + ip_node_old_coord;
  double* p = ra + ip_scratch_2;
  // Step 2 reads and writes tie states only, which the velocity pass leaves
  // alone: it goes first, on this thread.
  release_ties_of_free_masters();
  const int32_t blocks = (n + work_block - 1) / work_block;
  if (block_work.size() < 3 * static_cast<size_t>(blocks)) block_work.resize(3 * static_cast<size_t>(blocks));
  double* partial = block_work.data();
  const RigidParts rigid = rigid_parts();
  if (n_faces > 0 || element_count[6] > 0) interior_weight_tables();
  const int32_t team = team_size(n, phase_ns_per_node);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    velocity_pass(velocities, h, cap, v, old, p, partial);
    // Rebar nodes move with their host elements: their velocities are set
    // from the hosts' advanced ones before any position moves.
    if (velocities && rebar_kinematics != nullptr) {
#pragma omp master
      rebar_kinematics();
#pragma omp barrier
    }
    for (int32_t level = 1; level <= constraint_level_count; ++level) move_level(level, dt, x, v, u);
    share_face_interior_positions(x, v, dt);
    share_hexc_interior_positions(x, v, dt, rigid);
#pragma omp barrier
    closing_pass(p, x, v, dt, partial);
  }
  double external = 0.0, damping = 0.0, entering = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    external += partial[3 * b];
    damping += partial[3 * b + 1];
    entering += partial[3 * b + 2];
  }
  external_work_entering = entering;
  external_work += entering + external;
  damping_energy -= damping;
}

}  // namespace

bool symmetry_code_lists_plane(int32_t code, int32_t plane) {
  switch (code) {
    case 1: return plane == 1;
    case 2: return plane == 2;
    case 3: return plane == 3;
    case 4: return plane == 1 || plane == 2;
    case 5: return plane == 2 || plane == 3;
    case 6: return plane == 1 || plane == 3;
    case 7: return true;
    default: return false;
  }
}

void update_face_interior_positions() {
  const int32_t team = team_size(n_faces, 20);
#pragma omp parallel num_threads(team) if (team > 1)
  share_face_interior_positions(ra + ip_node_coord, ra + ip_node_velo, time_step);
}

void update_hexc_interior_positions() {
  const RigidParts rigid = rigid_parts();
  const int32_t team = team_size(element_count[6], 1000);
#pragma omp parallel num_threads(team) if (team > 1)
  share_hexc_interior_positions(ra + ip_node_coord, ra + ip_node_velo, time_step, rigid);
}

void update_nodal_positions() { advance_nodes(false); }

void update_nodal_velocities() {
  timer_start(timer_time_integration);
  if (rebar_node_count != 0 && rebar_kinematics == nullptr) stop_not_available("rebar embedded in solids");
  velocity_time_step = 0.5 * (previous_time_step + time_step);
  advance_nodes(true);
  timer_stop(timer_time_integration);
}
