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

namespace {

constexpr int32_t rigid_material_type = 4;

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

// Step 3 for one level. Every node writes only its own rows and reads rows
// of lower levels (or velocities no step of the level changes), so the
// nodes of a level run in parallel.
void move_level(int32_t level, double dt, double* x, double* v, double* u) {
  const int32_t* free_flag = ia + ip_node_free;
  const int32_t* rigid = ia + ip_node_rigid;
  const int32_t* geofree = ia + ip_node_geofree;
  const int32_t* bc = ia + ip_node_bc;
  const int32_t* n2f = ia + ip_merge_n2f;
  const int32_t free_first = ia[ip_jcon_ptr_free + level - 1], free_end = ia[ip_jcon_ptr_free + level];
  const int32_t tied_first = ia[ip_jcon_ptr_node + level - 1], tied_end = ia[ip_jcon_ptr_node + level];
#pragma omp parallel for schedule(static) if (free_end - free_first > nodal_parallel_threshold)
  for (int32_t p = free_first; p < free_end; ++p) {
    const int64_t i = ia[ip_jcon_free + p - 1] - 1;
    const double* m = mask_of(bc[i]);
    for (int d = 0; d < 3; ++d) u[3 * i + d] += dt * m[d] * v[3 * i + d];
  }
#pragma omp parallel for schedule(static) if (tied_end - tied_first > nodal_parallel_threshold)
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
#pragma omp parallel for schedule(static) if (free_end - free_first > nodal_parallel_threshold)
  for (int32_t p = free_first; p < free_end; ++p) {
    const int32_t node = ia[ip_jcon_free + p - 1];
    const int64_t i = node - 1;
    if (geofree[i] != 0) continue;
    if (rigid[i] != 0 || free_flag[i] != 0) {
      for (int d = 0; d < 3; ++d) x[3 * i + d] += dt * v[3 * i + d];
    } else {
      move_by_interpolation(node, dt, x, v);
    }
  }
}

// Step 7: a node that crossed an active symmetry plane is put back on its
// starting side at 1 % of its penetration depth, its normal velocity removed.
void enforce_symmetry_planes(const double* p, double* x, double* v) {
  const int32_t n = n_nodes;
  const int32_t* rigid = ia + ip_node_rigid;
  const int32_t* codes = ia + ip_symm_plane_node;
  for (int32_t plane = 1; plane <= 3; ++plane) {
    if (symmetry_plane_flags[plane - 1] == 0) continue;
    const double* c = ra + ip_symm_plane_coord + 3 * (plane - 1);
    const double* nk = ra + ip_symm_plane_dir + 3 * (plane - 1);
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
    for (int32_t i = 0; i < n; ++i) {
      if (rigid[i] != 0 || symmetry_code_lists_plane(codes[i], plane)) continue;
      double s0 = 0.0, s1 = 0.0;
      for (int d = 0; d < 3; ++d) {
        s0 += (p[3 * i + d] - c[d]) * nk[d];
        s1 += (x[3 * i + d] - c[d]) * nk[d];
      }
      if (s0 * s1 >= 0.0) continue;
      double vn = 0.0;
      for (int d = 0; d < 3; ++d) x[3 * i + d] -= 1.01 * s1 * nk[d];
      for (int d = 0; d < 3; ++d) vn += v[3 * i + d] * nk[d];
      for (int d = 0; d < 3; ++d) v[3 * i + d] -= vn * nk[d];
    }
  }
}

// Step 8: speeds of the step and the work of the external and damping
// forces. The work is summed per block of nodes of a fixed size, then over
// the blocks in order, so the totals do not depend on the thread count.
// Forces at points work along the points' displacement; the body forces,
// which act on the nodal values, along the nodal values' displacement
// dt v (the same for a corner node).
void book_speeds_and_work(const double* p, const double* x, const double* v, double dt) {
  const int32_t n = n_nodes;
  double* vabs = ra + ip_node_vabs;
  const double* eforce = ra + ip_node_eforce;
  const double* body =
      node_body_force.size() == 3 * static_cast<size_t>(n) ? node_body_force.data() : nullptr;
  const double* dforce = mass_damping_count != 0 ? ra + ip_node_dforce : nullptr;
  constexpr int32_t block = 1024;
  const int32_t blocks = (n + block - 1) / block;
  if (block_work.size() < 2 * static_cast<size_t>(blocks)) block_work.resize(2 * static_cast<size_t>(blocks));
  double* partial = block_work.data();
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
  for (int32_t b = 0; b < blocks; ++b) {
    double external = 0.0, damping = 0.0;
    for (int32_t i = b * block; i < std::min(n, (b + 1) * block); ++i) {
      double dx[3], length = 0.0;
      for (int d = 0; d < 3; ++d) {
        dx[d] = x[3 * i + d] - p[3 * i + d];
        length += dx[d] * dx[d];
      }
      vabs[i] = std::sqrt(length) / dt;
      for (int d = 0; d < 3; ++d) external += eforce[3 * i + d] * dx[d];
      if (body != nullptr)
        for (int d = 0; d < 3; ++d) external += body[3 * i + d] * dt * v[3 * i + d];
      if (dforce != nullptr)
        for (int d = 0; d < 3; ++d) damping += dforce[3 * i + d] * dx[d];
    }
    partial[2 * b] = external;
    partial[2 * b + 1] = damping;
  }
  double external = 0.0, damping = 0.0;
  for (int32_t b = 0; b < blocks; ++b) {
    external += partial[2 * b];
    damping += partial[2 * b + 1];
  }
  external_work += external;
  damping_energy -= damping;
}

void clear_step_forces() {
  const int64_t count = 3 * int64_t{n_nodes};
  auto clear = [count](int64_t start) {
    double* f = ra + start;
#pragma omp parallel for schedule(static) if (count > nodal_parallel_threshold)
    for (int64_t i = 0; i < count; ++i) f[i] = 0.0;
  };
  if (mass_damping_count != 0) clear(ip_node_dforce);
  if (merge_failure_record_count != 0) clear(ip_node_mforce);
  clear(ip_node_eforce);
  if (node_body_force.size() == static_cast<size_t>(count))
    std::fill(node_body_force.begin(), node_body_force.end(), 0.0);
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
  if (n_faces == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  const double dt = time_step;
  double* x = ra + ip_node_coord;
  const double* v = ra + ip_node_velo;
  for (int32_t face = 1; face <= n_faces; ++face) {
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

void update_hexc_interior_positions() {
  const int32_t count = element_count[6];
  if (count == 0) return;
  const InteriorWeightTables& tables = interior_weight_tables();
  const double dt = time_step;
  double* x = ra + ip_node_coord;
  const double* v = ra + ip_node_velo;
#pragma omp parallel for schedule(static) if (count > nodal_parallel_threshold)
  for (int32_t e = 0; e < count; ++e) {
    const int32_t* nodes = ia + ip_hexc_node + 64 * int64_t{e};
    const bool own_motion =
        ia[ip_hexc_fail + e] == 1 || element_material_type(e + 1, 6) == rigid_material_type;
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

void update_nodal_positions() {
  const int32_t n = n_nodes;
  const double dt = time_step;
  reserve_nodal_work_room();
  double* x = ra + ip_node_coord;
  double* v = ra + ip_node_velo;
  double* u = ra + ip_node_disp;
  double* old = ra + ip_node_old_coord;
  double* p = ra + ip_scratch_2;
#pragma omp parallel for schedule(static) if (3 * int64_t{n} > nodal_parallel_threshold)
  for (int64_t i = 0; i < 3 * int64_t{n}; ++i) old[i] = p[i] = x[i];

  release_ties_of_free_masters();
  for (int32_t level = 1; level <= constraint_level_count; ++level) move_level(level, dt, x, v, u);
  update_face_interior_positions();
  update_hexc_interior_positions();

  if (prescribed_coordinates_pending == 1) {
    const int32_t* predir = ia + ip_node_predir;
    const double* precoord = ra + ip_node_precoord;
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
    for (int32_t i = 0; i < n; ++i)
      for (int d = 2; d >= 0; --d)
        if (predir[3 * i + d] == 1) x[3 * i + d] = precoord[3 * i + d];
  }
  enforce_symmetry_planes(p, x, v);
  book_speeds_and_work(p, x, v, dt);
  clear_step_forces();
}

void update_nodal_velocities() {
  timer_start(timer_time_integration);
  if (spr_connector_count != 0) stop_not_available("SPR connectors");
  if (rebar_node_count != 0) stop_not_available("rebar embedded in solids");
  velocity_time_step = 0.5 * (previous_time_step + time_step);
  const double h = velocity_time_step;
  const int32_t n = n_nodes;
  double* v = ra + ip_node_velo;
  const double* acc = ra + ip_node_acc;
  const int32_t* bc = ia + ip_node_bc;
  const int32_t* rigid = ia + ip_node_rigid;
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
  for (int32_t i = 0; i < n; ++i) {
    const double* m = mask_of(bc[i]);
    for (int d = 0; d < 3; ++d)
      v[3 * i + d] = rigid[i] != 0 ? m[d] * v[3 * i + d] : m[d] * (v[3 * i + d] + h * acc[3 * i + d]);
  }
  const double cap = velocity_cap_nodes;
  if (cap != 0.0) {
#pragma omp parallel for schedule(static) if (n > nodal_parallel_threshold)
    for (int32_t i = 0; i < n; ++i) {
      if (rigid[i] != 0) continue;
      double* vi = v + 3 * i;
      const double speed = std::sqrt(vi[0] * vi[0] + vi[1] * vi[1] + vi[2] * vi[2]);
      if (speed > cap)
        for (int d = 0; d < 3; ++d) vi[d] *= cap / speed;
    }
  }
  update_nodal_positions();
  timer_stop(timer_time_integration);
}
