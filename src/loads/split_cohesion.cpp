#include "loads/split_cohesion.h"

#include <algorithm>

#include "database/face_queries.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "state/energy_terms.h"
#include "state/mesh_counts.h"
#include "state/split_counts.h"

int32_t cohesive_face_weights(int32_t face_type, double weights[16]) {
  // Corners, edge nodes, inner nodes of each type.
  struct Shares {
    int32_t corners, edges, inner;
    double corner, edge, centre;
  };
  static constexpr Shares table[7] = {{0, 0, 0, 0.0, 0.0, 0.0},
                                      {3, 0, 0, 1.0 / 3, 0.0, 0.0},
                                      {4, 0, 0, 0.25, 0.0, 0.0},
                                      {3, 3, 0, 1.0 / 3, 0.0, 0.0},
                                      {4, 4, 1, 0.027778, 0.111111, 0.444444},
                                      {3, 6, 1, 0.032, 0.07533, 0.452},
                                      {4, 8, 4, 0.015625, 0.046875, 0.140625}};
  if (face_type < 1 || face_type > 6) return 0;
  const Shares& s = table[face_type];
  int32_t k = 0;
  for (int32_t i = 0; i < s.corners; ++i) weights[k++] = s.corner;
  for (int32_t i = 0; i < s.edges; ++i) weights[k++] = s.edge;
  for (int32_t i = 0; i < s.inner; ++i) weights[k++] = s.centre;
  return k;
}

namespace {

// Spreads P n over the face's nodes with the weights of its type.
void load_face(int32_t face, double p, const double n[3]) {
  int32_t nodes[max_face_nodes];
  double weights[16];
  face_nodes(face, nodes);
  const int32_t count = cohesive_face_weights(face_type(face), weights);
  for (int32_t i = 0; i < count; ++i) {
    if (nodes[i] <= 0 || weights[i] == 0.0) continue;
    double* f = ra + ip_node_force + 3 * int64_t{nodes[i] - 1};
    for (int d = 0; d < 3; ++d) f[d] += weights[i] * p * n[d];
  }
}

}  // namespace

void apply_split_cohesive_forces() {
  if (cohesive_active == 0) return;
  double held = 0.0;
  for (int32_t l = 1; l <= n_faces; ++l) {
    const int32_t m = ia[ip_split_face_neigh + l - 1];
    if (m == 0 || l > m) continue;
    double* data = ra + ip_split_csoft + 5 * int64_t{l - 1};
    const double c1 = data[0], sigma = data[1];
    if (c1 == 0.0 || sigma <= 0.0) continue;
    const double delta_c = c1 / sigma;
    const double area = ra[ip_face_area + l - 1];
    // The work of the rise to the floor and of the secant excursions that
    // the dissipation below does not book: sigma A / 2 (0.09 delta_c -
    // (1 - t/delta_c) t) once the pair has been engaged, plus T F A / 2 of
    // the current state.
    double traction_work = 0.0;
    // Exterior either way round: an opened face may be flagged for reversal.
    const bool open = ia[ip_face_ext + l - 1] != 0 && ia[ip_face_ext + m - 1] != 0;
    const double t_stored = data[2];
    if (open) {
      const double t_b = std::max(t_stored, 0.1 * delta_c);
      if (t_b < delta_c) {
        const double* n = ra + ip_face_norm + 3 * int64_t{l - 1};
        const double* cl = ra + ip_face_center + 3 * int64_t{l - 1};
        const double* cm = ra + ip_face_center + 3 * int64_t{m - 1};
        const double opening = (cm[0] - cl[0]) * n[0] + (cm[1] - cl[1]) * n[1] + (cm[2] - cl[2]) * n[2];
        if (opening >= 0.0 && opening <= delta_c) {
          double t = t_b, traction = 0.0;
          if (opening <= t) {
            traction = sigma * (1.0 - t / delta_c) * opening / t;
          } else {
            const double g = 1.0 - opening / delta_c;
            traction = sigma * g;
            t = opening;
            const double before = 1.0 - t_b / delta_c;
            energy_terms.fracture_energy += sigma * 0.5 * delta_c * area * (before * before - g * g);
          }
          data[2] = t;
          const double p = traction * area;
          load_face(l, p, n);
          load_face(m, -p, n);
          traction_work = 0.5 * traction * opening * area;
        }
      }
    }
    const double t = data[2];
    if (t != 0.0) held += 0.5 * sigma * area * (0.09 * delta_c - (1.0 - std::min(t, delta_c) / delta_c) * std::min(t, delta_c)) + traction_work;
  }
  energy_terms.cohesive_elastic_energy = held;
}
