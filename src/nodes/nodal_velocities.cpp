#include "nodes/nodal_velocities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "nodes/constraint_work.h"
#include "nodes/interior_weights.h"
#include "nodes/nodal_accelerations.h"
#include "state/boundary_state.h"
#include "state/energy_terms.h"
#include "state/family_codes.h"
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

// Faces a thread takes at a time in the pass over the faces' interior nodes.
constexpr int32_t face_chunk = 2048;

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

// Values each block of the position update sums: the work of the external
// and damping forces, the constraint work of the step and its share that
// belongs before a row written in the step, and the kinetic energy the mass
// scaling gave (the closing pass), then the first half of the external
// forces' work (the velocity pass).
constexpr int32_t block_sums = 6;

// Steps 4 and 5, then step 1 of the positions, node by node: the velocity
// (rigid-body nodes only masked), the speed cap, and the coordinates at the
// start of the update in ip_node_old_coord, which the closing pass reads
// back as P (no second copy: the phase moves fewer bytes). Without
// `velocities` only the copy. Before the copy, the first half of the external
// forces' work of the step: the force at t along the last step's
// displacement x(t) - x(t - dt_old), summed per block into slot 5 of
// `partial` (closing_pass books the second half).
void velocity_pass(bool velocities, double h, double cap, double* v, double* old,
                   const ConstraintLedger& ledger, double* partial) {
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
        // A node the boundary phase changed, a node with fixed directions and,
        // under a speed cap, every node: the ledger keeps what enters the
        // update.
        if (ledger.active() && rigid[i] == 0 && (ledger.noted[i] != 0 || bc[i] != 0 || cap != 0.0) &&
            (ledger.noted[i] != 0 || !ledger_skips_node(i))) {
          double* start = ledger.start + 6 * int64_t{i};
          if (ledger.noted[i] == 0) {
            ledger.noted[i] = 1;
            for (int d = 0; d < 3; ++d) {
              start[d] = vi[d];
              start[3 + d] = acc[3 * int64_t{i} + d];
            }
          }
          for (int d = 0; d < 3; ++d) ledger.entering[3 * int64_t{i} + d] = vi[d];
        }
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
        old[k] = x[k];
      }
    }
    partial[block_sums * int64_t{b} + 5] = 0.5 * entering;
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


inline double square_of(double x) { return x * x; }

// The ledger's bookings of node i at the end of the step (see
// constraint_work.h): the constraint work and its row share, from the
// node's values before the constraints (start), entering the update and
// after the step, and, for a node put back (`moved`), its displacement dx
// in the step, whose part beyond dt v1 is carried to the next step.
void book_constraint_work(const ConstraintLedger& ledger, int64_t i, const double* v1, const double* dx,
                          bool moved, double& work, double& row_share) {
  const double* v0 = ledger.start + 6 * i;
  const double* a0 = v0 + 3;
  const double* w = ledger.entering + 3 * i;
  const double* a1 = ra + ip_node_acc + 3 * i;
  const double* f = ra + ip_node_force + 3 * i;
  const double mass = ledger.mass[i];
  const double q = previous_time_step, dt = time_step, h = velocity_time_step;
  // The balance takes the step-change shift of this node's f.a1 out already.
  const bool shifted = q > 1e-20 && q != dt;
  // The first rows of a run pair v(0) -+ dt/2 f0 / m: their step-centred
  // energy lies 1/8 M dt^2 |f0 / m|^2 below 1/2 M |v0|^2.
  const bool first = !(q > 1e-20);
  double kinetic = 0.0, forced = 0.0, shift = 0.0, extra = 0.0, start = 0.0;
  for (int d = 0; d < 3; ++d) {
    kinetic += v1[d] * v1[d] - v0[d] * v0[d];
    forced += a0[d] * (q * v0[d] + dt * v1[d]);
    if (moved) {
      const double u = dx[d] - dt * v1[d];
      forced += a0[d] * u;
      ledger.carry[3 * i + d] = u;
    }
    if (shifted) shift += f[d] * a1[d];
    if (first) start += square_of(first_row_acceleration(i, d));
    if (h > 0.0) extra += v0[d] * ((v1[d] - w[d]) / h - a0[d]);
  }
  work += 0.5 * mass * (kinetic - forced) - (shifted ? 0.125 * (q * q - dt * dt) * shift : 0.0) +
          (first ? 0.125 * mass * dt * dt * start : 0.0);
  ledger.carried[i] = moved ? 1 : 0;
  row_share += 0.5 * mass * q * extra;
}

// Steps 6 to 9 node by node, in blocks: the prescribed coordinates, the
// symmetry planes in slot order (a node that crossed an active plane is put
// back on its starting side at 1 % of its penetration depth, its normal
// velocity removed), the speed of the step, the work of the external and
// damping forces, the ledger's bookings, and the clearing of the per-step
// force arrays. Forces at points work along half the points' displacement
// (the other half of their work in the step is along the step before:
// velocity_pass); the damping forces along the whole of it; the body
// forces, which act on the nodal values, along the nodal values'
// displacement dt v (the same for a corner node).
void closing_pass(const double* p, double* x, double* v, double dt, double* partial,
                  const ConstraintLedger& ledger) {
  const int32_t n = n_nodes;
  const int32_t blocks = (n + work_block - 1) / work_block;
  const int32_t* predir = prescribed_coordinates_pending == 1 ? ia + ip_node_predir : nullptr;
  const double* precoord = ra + ip_node_precoord;
  const bool planes = symmetry_plane_active[0] != 0 || symmetry_plane_active[1] != 0 ||
                      symmetry_plane_active[2] != 0;
  const int32_t* rigid = ia + ip_node_rigid;
  const int32_t* codes = ia + ip_symm_plane_node;
  const double* acc = ra + ip_node_acc;
  const double* added = ra + ip_node_addmass;
  const double h = velocity_time_step;
  double* vabs = ra + ip_node_vabs;
  double* eforce = ra + ip_node_eforce;
  double* body =
      node_body_force.size() == 3 * static_cast<size_t>(n) ? node_body_force.data() : nullptr;
  double* dforce = mass_damping_count != 0 ? ra + ip_node_dforce : nullptr;
  double* mforce = merge_failure_record_count != 0 ? ra + ip_node_mforce : nullptr;
#pragma omp for schedule(dynamic, 1)
  for (int32_t b = 0; b < blocks; ++b) {
    double external = 0.0, damping = 0.0, constraint = 0.0, row_share = 0.0, scaling = 0.0;
    for (int32_t i = b * work_block; i < std::min(n, (b + 1) * work_block); ++i) {
      double* xi = x + 3 * int64_t{i};
      double* vi = v + 3 * int64_t{i};
      const double* pi = p + 3 * int64_t{i};
      // The ledger's view of the node: whether it books it at all, and its
      // velocity at the start of the step.
      const bool booked = ledger.active() && rigid[i] == 0 && (ledger.noted[i] != 0 || !ledger_skips_node(i));
      // The second half of the work over a put-back node's displacement of
      // the last step, with this step's force; it belongs to this step's row.
      if (ledger.active() && ledger.carried[i] != 0) {
        double share = 0.0;
        for (int d = 0; d < 3; ++d) share -= 0.5 * ra[ip_node_force + 3 * int64_t{i} + d] * ledger.carry[3 * int64_t{i} + d];
        constraint += share;
        row_share += share;
        ledger.carried[i] = 0;
      }
      bool moved = false;
      if (booked && ledger.scaled_mass != nullptr) {
        const double grown = added[i] - ledger.scaled_mass[i];
        if (grown != 0.0) {
          double v0[3];
          for (int d = 0; d < 3; ++d)
            v0[d] = ledger.noted[i] != 0 ? ledger.start[6 * int64_t{i} + d] : vi[d] - h * acc[3 * int64_t{i} + d];
          scaling += 0.5 * grown * (v0[0] * v0[0] + v0[1] * v0[1] + v0[2] * v0[2]);
        }
        ledger.scaled_mass[i] = added[i];
      }
      if (predir != nullptr)
        for (int d = 2; d >= 0; --d)
          if (predir[3 * int64_t{i} + d] == 1) {
            xi[d] = precoord[3 * int64_t{i} + d];
            moved = true;
          }
      if (planes && rigid[i] == 0)
        for (int32_t plane = 1; plane <= 3; ++plane) {
          if (symmetry_plane_active[plane - 1] == 0 || symmetry_code_lists_plane(codes[i], plane))
            continue;
          const double* c = ra + ip_symm_plane_coord + 3 * (plane - 1);
          const double* nk = ra + ip_symm_plane_dir + 3 * (plane - 1);
          double s0 = 0.0, s1 = 0.0;
          for (int d = 0; d < 3; ++d) {
            s0 += (pi[d] - c[d]) * nk[d];
            s1 += (xi[d] - c[d]) * nk[d];
          }
          if (s0 * s1 >= 0.0) continue;
          // A free node's velocity entered the update unmasked and uncapped:
          // what entered is what it has less the update's change.
          if (booked && ledger.noted[i] == 0) {
            double* start = ledger.start + 6 * int64_t{i};
            for (int d = 0; d < 3; ++d) {
              start[d] = ledger.entering[3 * int64_t{i} + d] = vi[d] - h * acc[3 * int64_t{i} + d];
              start[3 + d] = acc[3 * int64_t{i} + d];
            }
            ledger.noted[i] = 1;
          }
          moved = true;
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
      if (booked && ledger.noted[i] != 0) {
        book_constraint_work(ledger, i, vi, dx, moved, constraint, row_share);
        ledger.noted[i] = 0;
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
    double* sums = partial + block_sums * int64_t{b};
    sums[0] = external;
    sums[1] = damping;
    sums[2] = constraint;
    sums[3] = row_share;
    sums[4] = scaling;
  }
}

// Step 4: the interior nodes of geometry-free cubic faces move with the
// weighted velocities of the face's sixteen nodes, in single precision.
// Each face moves its own interior nodes only.
void share_face_interior_positions(double* x, const double* v, double dt) {
  const int32_t faces = n_faces;
  if (faces == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  // Most faces (all of a model without cubic faces) are skipped at a flag:
  // large chunks keep the team from queueing for the next one.
#pragma omp for schedule(dynamic, face_chunk) nowait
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
  const int32_t count = element_count[family_hexc];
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
  // P, the coordinates at the start of the update: the copy the velocity
  // pass leaves in ip_node_old_coord, which nothing in the phase changes.
  const double* p = old;
  // Step 2 reads and writes tie states only, which the velocity pass leaves
  // alone: it goes first, on this thread.
  release_ties_of_free_masters();
  const int32_t blocks = (n + work_block - 1) / work_block;
  const size_t sums = block_sums * static_cast<size_t>(blocks);
  if (block_work.size() < sums) block_work.resize(sums);
  double* partial = block_work.data();
  const RigidParts rigid = rigid_parts();
  // The ledger books a velocity update only; a bare position update moves
  // the nodes by the velocities they have.
  const ConstraintLedger ledger = velocities ? constraint_ledger() : ConstraintLedger{};
  if (n_faces > 0 || element_count[family_hexc] > 0) interior_weight_tables();
  const int32_t team = team_size(n, phase_ns_per_node);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    velocity_pass(velocities, h, cap, v, old, ledger, partial);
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
    closing_pass(p, x, v, dt, partial, ledger);
  }
  double total[block_sums] = {};
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t k = 0; k < block_sums; ++k) total[k] += partial[block_sums * int64_t{b} + k];
  external_work_entering = total[5];
  energy_terms.external_work += total[5] + total[0];
  energy_terms.damping_energy -= total[1];
  if (velocities) {
    energy_terms.constraint_work += total[2];
    constraint_work_row_share = total[3];
    energy_terms.mass_scaling_kinetic_energy += total[4];
  }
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
  const int32_t team = team_size(element_count[family_hexc], 1000);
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
