#include "mesh_edit/surface_curving.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_families.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/model_counts.h"
#include "state/family_codes.h"
#include "state/split_counts.h"
#include "database/split_services.h"
#include "mesh_edit/edge_end_normal.h"
#include "mesh_edit/higher_order_nodes.h"
#include "mesh_edit/surface_geometry.h"
#include "state/mesh_counts.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"

namespace {

// Edge nodes of each hexahedron face in the order of its corners; node i of
// face k faces node 5 - i (hexq) or 9 - i (hexc) of the opposite face.
constexpr int32_t hexq_face_edge_nodes[6][4] = {{17, 16, 20, 12}, {10, 19, 14, 18}, {9, 18, 13, 17},
                                                {20, 15, 19, 11}, {12, 11, 10, 9},  {13, 14, 15, 16}};
constexpr int32_t hexc_face_edge_nodes[6][8] = {
    {25, 26, 24, 23, 32, 31, 15, 16}, {11, 12, 29, 30, 20, 19, 28, 27},
    {9, 10, 27, 28, 18, 17, 26, 25},  {31, 32, 22, 21, 30, 29, 13, 14},
    {16, 15, 14, 13, 12, 11, 10, 9},  {17, 18, 19, 20, 21, 22, 23, 24}};
constexpr int32_t opposite_face[6] = {2, 1, 4, 3, 6, 5};
// Pairs of edge nodes (positions in the face's extra-node list) whose third
// points the interior nodes of a 16-node face lie between.
constexpr int32_t cubic_face_pairs[4][2][2] = {
    {{1, 6}, {8, 3}}, {{2, 5}, {3, 8}}, {{5, 2}, {4, 7}}, {{6, 1}, {7, 4}}};

constexpr int32_t relaxation_sweeps = 10;
// The placement iterations of a face interior node stop after this many.
constexpr int32_t max_face_iterations = 1000;

// Per-node room of the curving, made only where it can act: the processed
// marks with split groups (which alone can reach one edge node twice), the
// relaxation tables only when some quadratic or cubic hexahedron can carry
// bowing down to nodes with the interior mark. Without relaxation every
// propagated displacement stays +0.0, so none is stored.
struct Work {
  Work(int32_t n, bool split_groups, bool relaxing) {
    const size_t nodes = static_cast<size_t>(n);
    if (split_groups) processed.assign(nodes, 0);
    if (!relaxing) return;
    direct.assign(3 * nodes, 0.0);
    propagated.assign(3 * nodes, 0.0);
    accumulator.assign(3 * nodes, 0.0);
    count.assign(nodes, 0.0);
    feature.assign(nodes, 0);
  }
  bool relaxing() const { return !propagated.empty(); }
  std::vector<int32_t> processed;
  std::vector<double> direct, propagated, accumulator, count;
  std::vector<int32_t> feature;
};

double* x(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }
double* x0(int32_t node) { return &ra[ip_node_ini_coord + 3 * int64_t{node - 1}]; }
const double* node_normal(int32_t node) { return &ra[ip_node_norm + 3 * int64_t{node - 1}]; }
size_t at(int32_t node) { return static_cast<size_t>(node - 1); }

void place(int32_t node, const double p[3]) {
  for (int32_t i = 0; i < 3; ++i) x(node)[i] = x0(node)[i] = p[i];
}

// The split group of a node (0 without groups).
int32_t split_group(int32_t node) {
  return n_split_groups > 0 ? ia[ip_split_n2g + 2 * int64_t{node - 1} + 1] : 0;
}

// ---- A: edge curving -------------------------------------------------------

void curve_edge(int32_t e, const SmoothingSettings& settings, int32_t input, Work& work) {
  const int64_t record = edge_record(e);
  const int32_t a = split_representative(ia[record]), b = split_representative(ia[record + 1]);
  const int32_t m1 = split_representative(ia[record + 2]), m2 = split_representative(ia[record + 3]);
  const int32_t order = ia[record + 5];
  if (m1 <= input) return;
  double e_hat[3] = {x(a)[0] - x(b)[0], x(a)[1] - x(b)[1], x(a)[2] - x(b)[2]};
  double length = 0.0;
  normalize3(e_hat, length);
  if (!(length <= std::min(settings.max_edge_length_at(a), settings.max_edge_length_at(b)))) return;
  if (n_split_groups > 0) {
    const int32_t stands_for = ia[ip_split_n2m + m1 - 1];
    if ((stands_for != 0 && stands_for <= input) || work.processed[at(m1)] != 0) return;
    work.processed[at(m1)] = 1;
    if (order == 3 && m2 != 0) work.processed[at(m2)] = 1;
  }

  const int32_t first = ia[ip_edge_2 + e - 1];
  EdgeEnd end_a, end_b;
  end_a.node = end_b.other = a;
  end_b.node = end_a.other = b;
  end_a.part = end_b.part =
      element_part(ia[ip_edge_3 + 2 * int64_t{first - 1}], ia[ip_edge_3 + 2 * int64_t{first - 1} + 1]);
  end_a.angle_limit = end_b.angle_limit = std::min(settings.angle_limit_at(a), settings.angle_limit_at(b));
  end_a.split_group = split_group(a);
  end_b.split_group = split_group(b);
  edge_end_normal(end_a, settings);
  edge_end_normal(end_b, settings);
  double s[3] = {end_b.edge_face_normal[0], end_b.edge_face_normal[1], end_b.edge_face_normal[2]};
  // A flat end takes the group that best matches the other end's normal.
  auto again = [&](EdgeEnd& flat, const EdgeEnd& other) {
    std::copy(other.normal, other.normal + 3, flat.reference);
    flat.mode = end_mode_reference;
    edge_end_normal(flat, settings);
    std::copy(flat.edge_face_normal, flat.edge_face_normal + 3, s);
  };
  if (end_a.mode == end_mode_flat && end_b.mode == end_mode_first) {
    again(end_a, end_b);
  } else if (end_b.mode == end_mode_flat && end_a.mode == end_mode_first) {
    again(end_b, end_a);
  }
  double theta_a = end_a.angle, theta_b = end_b.angle;
  if (settings.balancing_at(a) == 0 && settings.balancing_at(b) == 0) {
    if (end_a.cap == 1) theta_a = std::max(theta_a, theta_b);
    if (end_b.cap == 1) theta_b = std::max(theta_a, theta_b);
  }
  const double alpha = end_a.angle_limit;
  const double theta_n = clamped_acos(dot3(end_a.normal, end_b.normal));
  if (theta_n > alpha || std::fabs(theta_a) > alpha || std::fabs(theta_b) > alpha) return;
  double theta = std::min({theta_a, theta_b, theta_n});
  if (dot3(end_a.normal, e_hat) - dot3(end_b.normal, e_hat) < 0.0) theta = -theta;
  if (!(std::fabs(theta) < alpha)) return;
  double nu[3] = {end_a.normal[0] + end_b.normal[0], end_a.normal[1] + end_b.normal[1],
                  end_a.normal[2] + end_b.normal[2]};
  for (double& c : nu) c *= 0.5;
  double nu_length = 0.0;
  normalize3(nu, nu_length);
  if (std::fabs(dot3(nu, s)) < 0.1) theta = 0.0;

  // The relaxation carries each node's move down from where it was bowed.
  auto move_to = [&](int32_t node, const double p[3]) {
    if (work.relaxing())
      for (int32_t i = 0; i < 3; ++i) work.direct[3 * at(node) + i] = p[i] - x0(node)[i];
    place(node, p);
  };
  auto bow = [&](int32_t node, double wa, double wb, double offset) {
    double p[3];
    for (int32_t i = 0; i < 3; ++i) p[i] = wa * x(a)[i] + wb * x(b)[i] + offset * nu[i];
    move_to(node, p);
  };
  if (order == 2) {
    // (a + b) / 2 plus the middle offset of a parabola: theta L / 8.
    double p[3];
    for (int32_t i = 0; i < 3; ++i) p[i] = (x(a)[i] + x(b)[i]) / 2 + (0.125 * theta * length) * nu[i];
    move_to(m1, p);
  } else if (order == 3 && m2 != 0) {
    bow(m1, 2.0 / 3.0, 1.0 / 3.0, theta * length / 9);
    bow(m2, 1.0 / 3.0, 2.0 / 3.0, theta * length / 9);
  }
}

// ---- B: split copies -------------------------------------------------------

void copy_split_positions() {
  if (n_split_groups <= 0) return;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    const int32_t m = ia[ip_split_n2m + k - 1];
    if (m > 0 && m != k) {
      for (int32_t i = 0; i < 3; ++i) {
        x(k)[i] = x(m)[i];
        x0(k)[i] = x0(m)[i];
      }
    }
  }
}

// ---- C: feature marks ------------------------------------------------------

void mark_features(Work& work) {
  for (int32_t f = 1; f <= n_faces; ++f) {
    if (ia[ip_face_ext + f - 1] != 1) continue;
    const int64_t record = face_record(f);
    const int32_t corners[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
    double n[3];
    corner_face_normal(corners, ip_node_coord, n);
    for (int32_t c : corners)
      if (c != 0 && std::fabs(dot3(node_normal(c), n)) < 0.9) work.feature[at(c)] = 1;
  }
  for (int32_t e = 1; e <= n_edges; ++e) {
    const int64_t record = edge_record(e);
    if (work.feature[at(ia[record])] == 0 || work.feature[at(ia[record + 1])] == 0) continue;
    for (int32_t k = 2; k <= 3; ++k)
      if (ia[record + k] != 0) work.feature[at(ia[record + k])] = 1;
  }
}

// ---- D: interior relaxation -------------------------------------------------

// Whether local face k of the element carries displacement between layers:
// a face inside one part and family (or paired across a crack), whose edge
// nodes all carry the interior mark.
bool relaxing_face(int32_t f, const int32_t* edge_nodes, int32_t count, int64_t element_nodes,
                   const SmoothingSettings& settings) {
  const int32_t first = ia[ip_face_2 + f - 1], owners = ia[ip_face_2 + f] - first;
  bool takes_part = false;
  if (owners == 2) {
    const int32_t e1 = ia[ip_face_3 + 2 * int64_t{first - 1}], f1 = ia[ip_face_3 + 2 * int64_t{first - 1} + 1];
    const int32_t e2 = ia[ip_face_3 + 2 * int64_t{first}], f2 = ia[ip_face_3 + 2 * int64_t{first} + 1];
    takes_part = f1 == f2 && element_part(e1, f1) == element_part(e2, f2);
  } else if (owners == 1) {
    takes_part = n_split_groups > 0 && split_face_neighbor(f) != 0;
  }
  if (!takes_part) return false;
  for (int32_t i = 0; i < count; ++i)
    if (settings.interior_mark_at(ia[element_nodes + edge_nodes[i] - 1]) != 1) return false;
  return true;
}

void relax_family(int32_t family, const SmoothingSettings& settings, Work& work) {
  const bool cubic = family == family_hexc;
  const int32_t count = cubic ? 8 : 4;
  for (int32_t e = 1; e <= element_count[family]; ++e) {
    const int64_t nodes = element_node_slot(e, family);
    for (int32_t k = 1; k <= 6; ++k) {
      const int32_t f = element_face(k, e, family);
      if (f == 0) continue;
      const int32_t* own = cubic ? hexc_face_edge_nodes[k - 1] : hexq_face_edge_nodes[k - 1];
      const int32_t* opposite = cubic ? hexc_face_edge_nodes[opposite_face[k - 1] - 1]
                                      : hexq_face_edge_nodes[opposite_face[k - 1] - 1];
      if (!relaxing_face(f, own, count, nodes, settings)) continue;
      const int64_t record = face_record(f);
      const int32_t corners[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
      double n_k[3];
      corner_face_normal(corners, ip_node_coord, n_k);
      for (int32_t i = 0; i < count; ++i) {
        int32_t p = ia[nodes + own[i] - 1], q = ia[nodes + opposite[count - 1 - i] - 1];
        if (cubic) {
          p = split_representative(p);
          q = split_representative(q);
        }
        double v[3];
        for (int32_t c = 0; c < 3; ++c) v[c] = work.direct[3 * at(q) + c] + work.propagated[3 * at(q) + c];
        const double length = std::sqrt(dot3(v, v));
        if (cubic) {
          if (work.feature[at(p)] != 0) continue;
          work.count[at(p)] += 1.0;
        }
        if (length == 0.0) continue;
        const double v_hat[3] = {v[0] / length, v[1] / length, v[2] / length};
        const double* np = node_normal(p);
        if (!(std::fabs(dot3(v_hat, n_k)) > 0.9 && std::fabs(dot3(np, v_hat)) < 0.1)) continue;
        if (cubic) {
          const double along = dot3(v, np);
          for (int32_t c = 0; c < 3; ++c) work.accumulator[3 * at(p) + c] += v[c] - along * np[c];
        } else {
          for (int32_t c = 0; c < 3; ++c) work.accumulator[3 * at(p) + c] += v[c];
          work.count[at(p)] += 1.0;
        }
      }
    }
  }
}

void relax_interior(const SmoothingSettings& settings, Work& work) {
  for (int32_t sweep = 0; sweep < relaxation_sweeps; ++sweep) {
    std::fill(work.accumulator.begin(), work.accumulator.end(), 0.0);
    std::fill(work.count.begin(), work.count.end(), 0.0);
    relax_family(4, settings, work);
    relax_family(6, settings, work);
    for (size_t k = 0; k < work.count.size(); ++k) {
      const double divisor = std::max(1.0, work.count[k]);
      for (size_t c = 3 * k; c < 3 * k + 3; ++c)
        work.propagated[c] = 0.5 * work.accumulator[c] / divisor + 0.5 * work.propagated[c];
    }
  }
}

// ---- E: apply the propagated displacements ----------------------------------

// Without relaxation the displacement added is +0.0, which still turns a
// -0.0 coordinate into +0.0 as the relaxed sum does.
void apply_propagated(const Work& work) {
  const double* shift = work.relaxing() ? work.propagated.data() : nullptr;
  for (int32_t k = 1; k <= n_nodes; ++k) {
    double p[3];
    for (int32_t i = 0; i < 3; ++i) p[i] = x0(k)[i] + (shift != nullptr ? shift[3 * at(k) + i] : 0.0);
    place(k, p);
  }
  copy_split_positions();
}

// ---- F: face interior nodes --------------------------------------------------

// Moves y along d1 or d2 (whichever correction is larger) until it lies on
// the two planes through t1 and t2 normal to them; at most
// max_face_iterations steps. Both directions must have length.
void settle_between(double y[3], const double t1[3], const double d1[3], const double t2[3],
                    const double d2[3]) {
  const double l1 = dot3(d1, d1), l2 = dot3(d2, d2);
  for (int32_t iteration = 0; iteration < max_face_iterations; ++iteration) {
    const double r1[3] = {y[0] - t1[0], y[1] - t1[1], y[2] - t1[2]};
    const double r2[3] = {y[0] - t2[0], y[1] - t2[1], y[2] - t2[2]};
    const double s1 = -dot3(r1, d1) / l1, s2 = -dot3(r2, d2) / l2;
    const bool first = std::fabs(s1) > std::fabs(s2);
    const double t = first ? s1 : s2;
    const double* d = first ? d1 : d2;
    for (int32_t i = 0; i < 3; ++i) y[i] += t * d[i];
    if (std::fabs(t) <= 0.001) return;
  }
}

void place_face_interior(int32_t f, int32_t input) {
  const int64_t record = face_record(f);
  const int32_t type = ia[record + 5];
  if (type != 4 && type != 5 && type != 6) return;
  const int32_t corners[4] = {ia[record], ia[record + 1], ia[record + 2], ia[record + 3]};
  double n[3];
  if (corner_face_normal(corners, ip_node_coord, n) == 0.0) return;
  const int32_t* e = ia + (ip_face_5 + ia[ip_face_4 + f - 1] - 2);  // e[1] is the first extra node
  if (e[1] <= input) return;
  double c[3] = {0, 0, 0};
  const int32_t c4 = corners[3] != 0 ? corners[3] : corners[2];
  for (int32_t i = 0; i < 3; ++i) c[i] = (x(corners[0])[i] + x(corners[1])[i] + x(corners[2])[i] + x(c4)[i]) / 4;

  auto interior = [&](int32_t node, const double q12[3], const double d1[3], const double q34[3],
                      const double d2[3]) {
    const double r12[3] = {q12[0] - c[0], q12[1] - c[1], q12[2] - c[2]};
    const double r34[3] = {q34[0] - c[0], q34[1] - c[1], q34[2] - c[2]};
    const double h = dot3(r12, n) + dot3(r34, n);
    double y[3];
    for (int32_t i = 0; i < 3; ++i) y[i] = x(node)[i] + h * n[i];
    if (dot3(d1, d1) == 0.0 || dot3(d2, d2) == 0.0) return;  // coincident edge nodes
    settle_between(y, q12, d1, q34, d2);
    place(node, y);
  };

  if (type == 4) {
    double q13[3], q24[3], d1[3], d2[3];
    for (int32_t i = 0; i < 3; ++i) {
      q13[i] = (x(e[1])[i] + x(e[3])[i]) / 2;
      q24[i] = (x(e[2])[i] + x(e[4])[i]) / 2;
      d1[i] = x(e[3])[i] - x(e[1])[i];
      d2[i] = x(e[4])[i] - x(e[2])[i];
    }
    interior(e[5], q13, d1, q24, d2);
  } else if (type == 5) {
    double p[3];
    for (int32_t i = 0; i < 3; ++i) {
      double edges = 0.0;
      for (int32_t k = 1; k <= 6; ++k) edges += x(e[k])[i];
      p[i] = 1.5 * edges / 6 - 0.5 * (x(corners[0])[i] + x(corners[1])[i] + x(corners[2])[i]) / 3;
    }
    place(e[7], p);
  } else {
    for (int32_t k = 0; k < 4; ++k) {
      const auto& pairs = cubic_face_pairs[k];
      double q12[3], q34[3], d1[3], d2[3];
      for (int32_t i = 0; i < 3; ++i) {
        const double p1 = x(e[pairs[0][0]])[i], p2 = x(e[pairs[0][1]])[i];
        const double p3 = x(e[pairs[1][0]])[i], p4 = x(e[pairs[1][1]])[i];
        q12[i] = p1 * 2.0 / 3.0 + p2 / 3.0;
        q34[i] = p3 * 2.0 / 3.0 + p4 / 3.0;
        d1[i] = p2 - p1;
        d2[i] = p4 - p3;
      }
      interior(e[9 + k], q12, d1, q34, d2);
    }
  }
}

}  // namespace

void curve_surface_nodes(const SmoothingSettings& settings, int32_t input_node_count) {
  // Only generated nodes (above the input count) are bowed or placed, and
  // the relaxation moves nothing unless some node was bowed into a layer of
  // quadratic or cubic hexahedra whose edge nodes carry the interior mark.
  const bool generated = n_nodes > input_node_count;
  const bool relaxing = generated &&
                        (element_count[family_hexq] > 0 || element_count[family_hexc] > 0) &&
                        !settings.interior_mark.empty();
  Work work(n_nodes, n_split_groups > 0, relaxing);
  if (generated)
    for (int32_t e = 1; e <= n_edges; ++e) curve_edge(e, settings, input_node_count, work);
  copy_split_positions();
  if (relaxing) {
    mark_features(work);
    relax_interior(settings, work);
  }
  apply_propagated(work);
  if (generated)
    for (int32_t f = 1; f <= n_faces; ++f) place_face_interior(f, input_node_count);
}
