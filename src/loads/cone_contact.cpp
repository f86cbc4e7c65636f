#include "loads/cone_contact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "loads/vec3.h"
#include "model/setup_support.h"
#include "state/setup_counts.h"
#include "state/energy_terms.h"
#include "state/run_control.h"

namespace {

constexpr int32_t record_width = 100;
constexpr int32_t kind_cone = 5;
constexpr int32_t max_cells = 1000;

using namespace vec3;

Vec node_position(int32_t node) { return read3(ip_node_coord, node); }

// The bucket grid of the outer nodes: at most 1000 cells over their box.
struct NodeGrid {
  double low[3], edge[3];
  int32_t cells[3];
  std::vector<int32_t> start, nodes;

  int32_t cell_of(double value, int axis) const {
    const auto k = static_cast<int32_t>(std::floor((value - low[axis]) / edge[axis]));
    return std::clamp(k, 0, cells[axis] - 1);
  }
  int32_t index(int32_t i, int32_t j, int32_t k) const { return i + cells[0] * (j + cells[1] * k); }
};

bool build_grid(NodeGrid& grid) {
  double high[3] = {-1e30, -1e30, -1e30};
  for (double& v : grid.low) v = 1e30;
  bool any = false;
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (ia[ip_node_ext + n - 1] != 1) continue;
    any = true;
    const Vec x = node_position(n);
    for (int c = 0; c < 3; ++c) {
      grid.low[c] = std::min(grid.low[c], x[c]);
      high[c] = std::max(high[c], x[c]);
    }
  }
  if (!any) return false;
  double extent[3], largest = 0.0;
  for (int c = 0; c < 3; ++c) largest = std::max(largest, high[c] - grid.low[c]);
  for (int c = 0; c < 3; ++c) {
    grid.low[c] -= 0.001 * largest;
    extent[c] = high[c] + 0.001 * largest - grid.low[c];
  }
  // A box without volume (one node, or nodes in a plane or on a line) is
  // one cell along its flat axes.
  const double volume = extent[0] * extent[1] * extent[2];
  const double d = std::cbrt(volume / max_cells);
  for (int c = 0; c < 3; ++c)
    grid.cells[c] = d > 0.0 ? std::max(1, static_cast<int32_t>(std::floor(extent[c] / d))) : 1;
  while (grid.cells[0] * grid.cells[1] * grid.cells[2] > max_cells) {
    const int32_t top = std::max({grid.cells[0], grid.cells[1], grid.cells[2]});
    for (int32_t& count : grid.cells) {
      if (count == top) count -= 1;
    }
  }
  for (int c = 0; c < 3; ++c) grid.edge[c] = extent[c] > 0.0 ? extent[c] / grid.cells[c] : 1.0;
  const int32_t total = grid.cells[0] * grid.cells[1] * grid.cells[2];
  grid.start.assign(static_cast<size_t>(total) + 1, 0);
  std::vector<int32_t> cell_of_node(static_cast<size_t>(n_nodes), -1);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    if (ia[ip_node_ext + n - 1] != 1) continue;
    const Vec x = node_position(n);
    const int32_t cell = grid.index(grid.cell_of(x[0], 0), grid.cell_of(x[1], 1), grid.cell_of(x[2], 2));
    cell_of_node[static_cast<size_t>(n - 1)] = cell;
    grid.start[static_cast<size_t>(cell) + 1] += 1;
  }
  for (int32_t c = 0; c < total; ++c) grid.start[static_cast<size_t>(c) + 1] += grid.start[static_cast<size_t>(c)];
  grid.nodes.assign(static_cast<size_t>(grid.start.back()), 0);
  std::vector<int32_t> fill(grid.start.begin(), grid.start.end() - 1);
  for (int32_t n = 1; n <= n_nodes; ++n) {
    const int32_t cell = cell_of_node[static_cast<size_t>(n - 1)];
    if (cell >= 0) grid.nodes[static_cast<size_t>(fill[static_cast<size_t>(cell)]++)] = n;
  }
  // The grid in the model database, for whoever reads it after the step.
  const int64_t have_ptr = db_segment_room("ip_efc_ptr", db_kind_i);
  if (have_ptr < max_cells + 1) create_segment("ip_efc_ptr", "i", max_cells + 1 - have_ptr);
  const int64_t have_buk = db_segment_room("ip_efc_buk", db_kind_i);
  if (have_buk < n_nodes) create_segment("ip_efc_buk", "i", n_nodes - have_buk);
  for (int32_t c = 0; c <= total; ++c) ia[ip_efc_ptr + c] = grid.start[static_cast<size_t>(c)] + 1;
  for (size_t k = 0; k < grid.nodes.size(); ++k) ia[ip_efc_buk + static_cast<int64_t>(k)] = grid.nodes[k];
  return true;
}

// Pushes the outer nodes out of one cone record; returns the penalty energy
// stored in the record's contact.
double push_out_of_cone(int32_t record, const NodeGrid& grid) {
  const int64_t r = ip_efc_rdata + record_width * int64_t{record - 1};
  const Vec a = {ra[r], ra[r + 1], ra[r + 2]}, b = {ra[r + 3], ra[r + 4], ra[r + 5]};
  const double r_a = ra[r + 6], r_b = ra[r + 7], lambda = ra[r + 8];
  const Vec axis_vector = sub(b, a);
  const double length = std::sqrt(dot(axis_vector, axis_vector));
  if (!(length > 0.0)) return 0.0;
  const Vec u = unit(axis_vector);
  const Vec p = {lambda * a[0] + (1.0 - lambda) * b[0], lambda * a[1] + (1.0 - lambda) * b[1],
                 lambda * a[2] + (1.0 - lambda) * b[2]};
  int32_t first[3], last[3];
  for (int c = 0; c < 3; ++c) {
    first[c] = grid.cell_of(std::min(a[c] - r_a, b[c] - r_b), c);
    last[c] = grid.cell_of(std::max(a[c] + r_a, b[c] + r_b), c);
  }
  // The cone's penalty stiffness per unit of true depth: the lateral push
  // k (r - rho) along the surface normal is (k / cos a) times the normal
  // depth (r - rho) cos a, a the cone's half-angle; the caps take the same
  // stiffness, so the push is continuous where the nearest surface changes.
  const double slant = std::sqrt(length * length + (r_b - r_a) * (r_b - r_a));
  const double cos_half_angle = length / slant;
  const double dt2 = time_step * time_step;
  double energy = 0.0;
  for (int32_t k = first[2]; k <= last[2]; ++k) {
    for (int32_t j = first[1]; j <= last[1]; ++j) {
      for (int32_t i = first[0]; i <= last[0]; ++i) {
        const int32_t cell = grid.index(i, j, k);
        for (int32_t q = grid.start[static_cast<size_t>(cell)]; q < grid.start[static_cast<size_t>(cell) + 1]; ++q) {
          const int32_t node = grid.nodes[static_cast<size_t>(q)];
          const Vec x = node_position(node);
          const Vec rel = sub(x, a);
          const double s = dot(rel, u), along = s / length;
          if (along < 0.0 || along > 1.0) continue;
          const double rho = std::sqrt(std::max(0.0, dot(rel, rel) - s * s));
          const double radius = (1.0 - along) * r_a + along * r_b;
          if (!(radius > rho)) continue;
          // The node leaves through the nearest surface: the lateral one by
          // its normal depth, or a cap by the depth below the cap's plane.
          const double lateral_depth = (radius - rho) * cos_half_angle;
          const double cap_depth = std::min(s, length - s);
          double depth = lateral_depth;
          Vec n;
          if (lateral_depth <= cap_depth) {
            const Vec e = unit({rel[0] - s * u[0], rel[1] - s * u[1], rel[2] - s * u[2]});
            // A node on the axis has no radial direction.
            if (dot(e, e) == 0.0) continue;
            n = e;
            if (r_a != r_b) {
              const Vec g = {length * u[0] + (r_b - r_a) * e[0], length * u[1] + (r_b - r_a) * e[1],
                             length * u[2] + (r_b - r_a) * e[2]};
              n = unit(cross(cross(g, e), g));
            }
          } else {
            depth = cap_depth;
            const double side = s <= length - s ? -1.0 : 1.0;
            n = {side * u[0], side * u[1], side * u[2]};
          }
          const double stiffness =
              cone_node_factor(ia[ip_node_type2 + node - 1]) * 0.2 * ra[ip_node_mass + node - 1] / dt2;
          const double f = stiffness / cos_half_angle * depth;
          energy += 0.5 * f * depth;
          float* contact = &sa[ip_csup_force + 3 * int64_t{node - 1}];
          const Vec arm = sub(x, p);
          const Vec moment = cross(n, arm);
          for (int c = 0; c < 3; ++c) {
            contact[c] += static_cast<float>(f * n[c]);
            ra[r + 50 + c] -= f * n[c];
            ra[r + 53 + c] += f * moment[c];
          }
        }
      }
    }
  }
  return energy;
}

}  // namespace

double cone_node_factor(int32_t node_class) {
  static constexpr double factors[14] = {0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};
  return node_class >= 0 && node_class <= 13 ? factors[node_class] : 0.0;
}

void efc_node_grid() {
  energy_terms.cone_contact_energy = 0.0;
  if (efc_record_count == 0 || contact_count == 0 || sim_time == 0.0) return;
  NodeGrid grid;
  if (!build_grid(grid)) return;
  for (int32_t record = 1; record <= efc_record_count; ++record) {
    if (ia[ip_efc_idata + record_width * int64_t{record - 1}] == kind_cone)
      energy_terms.cone_contact_energy += push_out_of_cone(record, grid);
  }
}
