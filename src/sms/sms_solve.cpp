#include "sms/sms_solve.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "state/connector_counts.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "gpu/gpu_solver.h"
#include "state/setup_counts.h"
#include "state/run_control.h"
#include "sms/sms_matrix.h"

namespace {

// Per boundary code 1..7 the free flags of x, y, z.
constexpr int32_t boundary_table[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0},
                                          {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};

// The solve's own work vectors (the nodal phase's scratch holds the masses
// that later phases read); grown once.
std::vector<double> work;

double dot(int32_t n, const double* a, const double* b) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// The coupled groups of the matrix (connected by nonzero off-diagonal
// entries, a node without couplings a group of its own) and the work of
// their rigid translations: per node its group, y = 1/p on free nodes (the
// translation in the scaled unknowns) and w = S y; per group the
// translation's mass E = y.S.y and a group sum. Grown once.
struct RigidGroups {
  std::vector<int32_t> group, parent;
  std::vector<double> y, w, mass, sum;
  int32_t count = 0;

  int32_t root(int32_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  }

  void find(int32_t n, const int32_t* row, const int32_t* col, const float* val) {
    if (parent.size() < static_cast<size_t>(n)) {
      parent.resize(n);
      group.resize(n);
      y.resize(n);
      w.resize(n);
      mass.resize(n);
      sum.resize(n);
    }
    for (int32_t k = 0; k < n; ++k) parent[k] = k;
    for (int32_t k = 0; k < n; ++k)
      for (int32_t e = row[k]; e < row[k + 1] - 1; ++e) {  // past the diagonal
        if (val[e] == 0.0f) continue;
        const int32_t a = root(k), b = root(col[e] - 1);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    count = 0;
    for (int32_t k = 0; k < n; ++k) group[k] = root(k) == k ? count++ : group[root(k)];
  }

  // Per group the sum of a[k] * b[k] over its nodes.
  void group_sums(int32_t n, const double* a, const double* b) {
    for (int32_t g = 0; g < count; ++g) sum[g] = 0.0;
    for (int32_t k = 0; k < n; ++k) sum[group[k]] += a[k] * b[k];
  }

  // sum[g] becomes sum[g] / mass[g], 0 for a group without mass.
  void divide_by_mass() {
    for (int32_t g = 0; g < count; ++g) sum[g] = mass[g] > 0.0 ? sum[g] / mass[g] : 0.0;
  }
};

RigidGroups rigid_groups;

}  // namespace

int32_t sms_boundary_table(int32_t code, int32_t direction) {
  if (code < 1 || code > 7 || direction < 1 || direction > 3) return 1;
  return boundary_table[code][direction - 1];
}

void sms_matrix_product(int32_t n, const int32_t* row, const int32_t* col, const float* val, int32_t device,
                        const double* x, double* q) {
  for (int32_t k = 0; k < n; ++k) q[k] = 0.0;
  const int32_t base = device != 0 ? 0 : 1;
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t e = row[k] - base; e < row[k + 1] - base; ++e) {
      const int32_t j = col[e] - base;
      const double v = val[e];
      q[k] += v * x[j];
      if (device == 0) q[j] += v * x[k];
    }
  }
}

void sms_solve(int32_t n, int32_t directions, const int32_t* row, const int32_t* col, const float* val,
               const double* p, double* acc, int32_t* bc, const double* f, double* d, double* r, double* q,
               const int32_t* node_bc, const int32_t* rigid_ptr, const int32_t* rigid_node,
               int32_t rigid_count, double tolerance) {
  // The rigid translation of each coupled group is solved exactly (its
  // acceleration is the group's force over its mass), and conjugate
  // gradients iterate on the rest only, with every search direction kept
  // free of group translations. So the momentum of each group follows its
  // forces to round-off, whatever share of the forces its translation has;
  // the stop rule of the iteration is unchanged.
  RigidGroups& groups = rigid_groups;
  groups.find(n, row, col, val);
  double* y = groups.y.data();
  double* w = groups.w.data();
  const int32_t* group = groups.group.data();
  for (int32_t g = 1; g <= directions; ++g) {
    sms_last_iterations[g - 1] = 0;
    // x lives in the acceleration array, component g.
    auto x = [&](int32_t k) -> double& { return acc[3 * int64_t{k} + g - 1]; };
    for (int32_t k = 0; k < n; ++k) {
      x(k) = 0.0;
      r[k] = f[3 * int64_t{k} + g - 1] * p[k];
    }
    int32_t* flag = bc;
    for (int32_t k = 0; k < n; ++k)
      if (node_bc[k] != 0) flag[3 * int64_t{k} + g - 1] = sms_boundary_table(node_bc[k], g);
    for (int32_t b = 0; b < rigid_count; ++b)
      for (int32_t i = rigid_ptr[b]; i < rigid_ptr[b + 1]; ++i) flag[3 * int64_t{rigid_node[i - 1] - 1} + g - 1] = 0;
    auto fixed = [&](int32_t k) { return flag[3 * int64_t{k} + g - 1] == 0; };
    for (int32_t k = 0; k < n; ++k)
      if (fixed(k)) r[k] = 0.0;
    const double z = dot(n, r, r);
    if (z != 0.0) {
      // The groups' translations: y, w = S y and their masses y.w.
      for (int32_t k = 0; k < n; ++k) y[k] = fixed(k) || p[k] == 0.0 ? 0.0 : 1.0 / p[k];
      sms_matrix_product(n, row, col, val, 0, y, w);
      for (int32_t k = 0; k < n; ++k)
        if (fixed(k)) w[k] = 0.0;
      groups.group_sums(n, y, w);
      for (int32_t c = 0; c < groups.count; ++c) groups.mass[c] = groups.sum[c];
      // The translations solved exactly: x = sum_c (y.r / y.w) y on group c.
      groups.group_sums(n, y, r);
      groups.divide_by_mass();
      for (int32_t k = 0; k < n; ++k) {
        const double t = groups.sum[group[k]];
        x(k) = t * y[k];
        r[k] -= t * w[k];
      }
      double rho = dot(n, r, r);
      if (rho / z > tolerance) {
        // The first search direction without group translations.
        groups.group_sums(n, w, r);
        groups.divide_by_mass();
        for (int32_t k = 0; k < n; ++k) d[k] = r[k] - groups.sum[group[k]] * y[k];
        for (int32_t i = 1;; ++i) {
          sms_last_iterations[g - 1] = i;
          sms_matrix_product(n, row, col, val, 0, d, q);
          for (int32_t k = 0; k < n; ++k)
            if (fixed(k)) q[k] = 0.0;
          const double dq = dot(n, d, q);
          // No curvature along d (free nodes without mass): the direction
          // keeps its iterate rather than dividing by zero.
          if (!(dq > 0.0)) break;
          const double alpha = rho / dq;
          for (int32_t k = 0; k < n; ++k) {
            x(k) += alpha * d[k];
            r[k] -= alpha * q[k];
          }
          const double rho_new = dot(n, r, r);
          if (rho_new / z <= tolerance || i == sms_iteration_limit) break;
          groups.group_sums(n, w, r);
          groups.divide_by_mass();
          for (int32_t k = 0; k < n; ++k) d[k] = r[k] + rho_new / rho * d[k] - groups.sum[group[k]] * y[k];
          rho = rho_new;
        }
        // What is left of the groups' forces in the residual goes to their
        // translations, so that each group's momentum balance holds.
        groups.group_sums(n, y, r);
        groups.divide_by_mass();
        for (int32_t k = 0; k < n; ++k) x(k) += groups.sum[group[k]] * y[k];
      }
      if (sms_last_iterations[g - 1] == sms_iteration_limit) {
        std::printf("Warning: Slow convergence in SMS\n");
        std::fflush(stdout);
      }
    }
    for (int32_t k = 0; k < n; ++k) x(k) *= p[k];
  }
}

void sms_gpu_prepare(int32_t n, const double* f, double* sms_force, int32_t* bc, const int32_t* reorder,
                     const int32_t* node_bc, const double* p, const int32_t* rigid_ptr,
                     const int32_t* rigid_node, int32_t rigid_count) {
  auto new_of = [&](int32_t k) { return reorder[2 * int64_t{k}] - 1; };
  for (int32_t k = 0; k < n; ++k)
    if (node_bc[k] != 0)
      for (int32_t g = 1; g <= 3; ++g) bc[3 * int64_t{new_of(k)} + g - 1] = sms_boundary_table(node_bc[k], g);
  for (int32_t b = 0; b < rigid_count; ++b)
    for (int32_t i = rigid_ptr[b]; i < rigid_ptr[b + 1]; ++i)
      for (int32_t g = 0; g < 3; ++g) bc[3 * int64_t{new_of(rigid_node[i - 1] - 1)} + g] = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = new_of(k);
    for (int32_t g = 0; g < 3; ++g) sms_force[3 * int64_t{j} + g] = f[3 * int64_t{k} + g] * p[j];
  }
}

void sms_gpu_finish(int32_t n, double* acc, const double* p, const double* sms_acc, const int32_t* reorder) {
  for (int32_t j = 0; j < n; ++j) {
    const int32_t node = reorder[2 * int64_t{j} + 1] - 1;
    for (int32_t g = 0; g < 3; ++g) acc[3 * int64_t{node} + g] = sms_acc[3 * int64_t{j} + g] * p[j];
  }
}

void sms_accelerations(const double* force) {
  const int32_t n = n_nodes;
  const int32_t* rigid_ptr = n_rigid_bodies > 0 ? ia + ip_rigid_nptr : nullptr;
  const int32_t* rigid_node = n_rigid_bodies > 0 ? ia + ip_rigid_node : nullptr;
  if (sms_device_form()) {
    sms_gpu_prepare(n, force, ra + ip_sms_force, ia + ip_sms_bc, ia + ip_sms_reorder, ia + ip_node_bc,
                    ra + ip_sms_precon, rigid_ptr, rigid_node, n_rigid_bodies);
    gpu_cg_solve(ra + ip_sms_acc, ra + ip_sms_force, ia + ip_sms_bc);
    sms_gpu_finish(n, ra + ip_node_acc, ra + ip_sms_precon, ra + ip_sms_acc, ia + ip_sms_reorder);
    return;
  }
  if (work.size() < 3 * static_cast<size_t>(n)) work.resize(3 * static_cast<size_t>(n));
  double* d = work.data();
  sms_solve(n, 3, ia + ip_sms_row, ia + ip_sms_col, sa + ip_sms_val, ra + ip_sms_precon, ra + ip_node_acc,
            ia + ip_sms_bc, force, d, d + n, d + 2 * int64_t{n}, ia + ip_node_bc, rigid_ptr, rigid_node,
            n_rigid_bodies, 1e-8);
}
