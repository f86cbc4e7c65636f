#include "database/element_geometry.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/gpu_element_state.h"
#include "database/history_access.h"
#include "database/model_counts.h"
#include "gpu/gpu_element_data.h"
#include "state/physics_counts.h"
#include "state/set_counts.h"
#include "state/setup_counts.h"
#include "maths/solid_shape.h"
#include "state/run_control.h"

namespace {

// Sum over the element's nodes of factor(k) times the node's three values
// in the node segment starting at `values`.
void gather(int32_t e, int32_t f, const double* factor, int64_t values, double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  const int64_t nodes = element_node_slot(e, f);
  for (int32_t k = 0; k < nodes_per_element[f]; ++k) {
    const int64_t at = values + 3 * static_cast<int64_t>(ia[nodes + k] - 1);
    for (int d = 0; d < 3; ++d) out[d] += factor[k] * ra[at + d];
  }
}

// Value at a local point of the node quantity in `values`, interpolated
// with the nodal functions of the family (shape values or weights).
using NodalFunctions = void (*)(const double local[4], int32_t family, double* factors);
void point_value(int32_t e, int32_t f, const double local[4], NodalFunctions functions,
                 int64_t values, double out[3]) {
  if (!is_solid_family(f)) {
    out[0] = out[1] = out[2] = 0.0;
    return;
  }
  double factors[max_element_nodes];
  functions(local, f, factors);
  gather(e, f, factors, values, out);
}

void corner_mean(int32_t e, int32_t f, int64_t coords, double xyz[3]) {
  xyz[0] = xyz[1] = xyz[2] = 0.0;
  const int32_t c = element_corner_count(f);
  if (c == 0) return;
  const int64_t nodes = element_node_slot(e, f);
  for (int32_t k = 0; k < c; ++k) {
    const int32_t node = ia[nodes + k];
    if (node == 0) continue;
    for (int d = 0; d < 3; ++d) xyz[d] += ra[coords + 3 * static_cast<int64_t>(node - 1) + d];
  }
  for (int d = 0; d < 3; ++d) xyz[d] /= c;
}

// Squared von Mises stress of the six stresses at s.
double von_mises_squared(const double* s) {
  const double m = (s[0] + s[1] + s[2]) / 3.0;
  return 1.5 * ((s[0] - m) * (s[0] - m) + (s[1] - m) * (s[1] - m) + (s[2] - m) * (s[2] - m)) +
         3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
}

}  // namespace

void element_point_coords(int32_t e, int32_t f, const double local[4], double xyz[3]) {
  point_value(e, f, local, element_shape, ip_node_coord, xyz);
}

void element_point_coords_at(int32_t e, int32_t f, const double local[4], double xyz[3]) {
  element_point_coords(e, f, local, xyz);
}

void element_point_velocity(int32_t e, int32_t f, const double local[4], double v[3]) {
  point_value(e, f, local, element_weights, ip_node_velo, v);
}

void element_centroid(int32_t e, int32_t f, double xyz[3]) {
  corner_mean(e, f, ip_node_coord, xyz);
}

void element_initial_centroid(int32_t e, int32_t f, double xyz[3]) {
  corner_mean(e, f, ip_node_ini_coord, xyz);
}

void element_bounding_box(int32_t e, int32_t f, double box[6]) {
  for (int d = 0; d < 3; ++d) {
    box[d] = 1e20;
    box[3 + d] = -1e20;
  }
  const int32_t n = element_node_count(f);
  if (n == 0) return;
  const int64_t nodes = element_node_slot(e, f);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t node = ia[nodes + k];
    if (node == 0) continue;  // the missing fourth node of a triangular shell
    const int64_t at = ip_node_coord + 3 * static_cast<int64_t>(node - 1);
    for (int d = 0; d < 3; ++d) {
      box[d] = std::min(box[d], ra[at + d]);
      box[3 + d] = std::max(box[3 + d], ra[at + d]);
    }
  }
}

double max_node_speed() {
  double largest = 0.0;
  for (int64_t j = 0; j < n_nodes; ++j) {
    const double* v = &ra[ip_node_velo + 3 * j];
    largest = std::max(largest, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  return std::sqrt(largest);
}

double max_stress_magnitude(int32_t part) {
  if (gpu_run == 1) {
    for (int32_t f = 1; f <= 9; ++f) {
      if (element_count[f] > 0) {
        gpu_get_element_array(f, gpu_array_stress, &ra[*family_segments[f].stress]);
      }
    }
  }
  double largest = 0.0;
  for_each_solid_of_part(part, [&largest](int32_t f, int32_t e) {
    const int32_t p = points_per_element[f];
    const int64_t block = *family_segments[f].stress + 6 * static_cast<int64_t>(e - 1) * p;
    for (int32_t i = 0; i < p; ++i) {
      largest = std::max(largest, von_mises_squared(&ra[block + 6 * i]));
    }
  });
  return std::sqrt(largest);
}

double element_set_max_value(int32_t set_id) {
  int32_t set = 0;
  for (int32_t s = 1; s <= n_element_sets && set == 0; ++s) {
    if (ia[ip_element_set_id + s - 1] == set_id) set = s;
  }
  if (set == 0) return 0.0;
  // With element processing on the devices the damage is the devices'
  // copy of each step when they update the stresses and return it (the
  // element output asks for it); without that copy the history is fetched
  // first. With the stresses on the host the host history has it (and the
  // copies' segments have no room).
  const bool device_copy = elements_on_gpu == 1 && gpu_run == 1 && gpu_damage_copy == 1;
  if (elements_on_gpu == 1 && gpu_run == 1 && !device_copy) fetch_device_material_state();
  double largest = 0.0;
  const int32_t first = ia[ip_element_set_ptr + set - 1];
  const int32_t after = ia[ip_element_set_ptr + set];
  for (int32_t b = first; b < after; ++b) {
    const int32_t e = ia[ip_element_set_list + 2 * static_cast<int64_t>(b) - 2];
    const int32_t f = ia[ip_element_set_list + 2 * static_cast<int64_t>(b) - 1];
    if (!is_solid_family(f)) continue;
    const int32_t p = points_per_element[f];
    for (int32_t i = 1; i <= p; ++i) {
      const double value =
          device_copy
              ? static_cast<double>(
                    sa[*family_segments[f].gpu_dmg + static_cast<int64_t>(e - 1) * p + i - 1])
              : element_ip_damage_get(e, f, i);
      largest = std::max(largest, value);
    }
  }
  return largest;
}
