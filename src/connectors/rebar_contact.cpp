/*
 * Pushes rebar nodes out of nearby exterior faces with a penalty force and books the opposite
 * force on the face nodes. The set-up creates the segments; each update then clears the force
 * block, refreshes the face grid when due, feeds the faces of the cells around a node to test_face
 * and computes the force from the best candidate. Penetration, stiffness and free distance stay in
 * the rebar node records between steps, so a step builds on the one before. Grid shape and step
 * totals share the idata and rdata segments.
 */
#include "connectors/rebar_contact.h"

#include <algorithm>
#include <cmath>

#include "connectors/face_projection.h"
#include "connectors/rebar_records.h"
#include "contact/contact_history_file.h"
#include "contact/legacy_node_face_check.h"
#include "contact/node_bucket_grid.h"
#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/vector_routines.h"
#include "model/run_controls.h"
#include "model/setup_support.h"
#include "state/mesh_counts.h"
#include "state/nodal_state.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"
#include "state/timers.h"

namespace {

// Mass factor of a face node by its node type (ip_node_type2, 1 to 13).
constexpr double node_type_mass_factor[14] = {1.0, 1.0, 1.0, 1.0,    1.0,    1.0,    1.0,
                                              0.1, 0.2, 2.5, 0.1406, 0.8438, 5.0625, 0.1};

// Words count from 1: word 1 is the user number of the most deeply penetrated node, words 41 to 43
// the cell counts of the face grid.
int32_t& idata(int32_t word) {
  return ia[ip_rebar_cont_idata + word - 1];
}
// Words 1 to 3 sum the force on the faces, 4 is the deepest penetration, 5 the contact energy; 41
// to 43 hold the grid origin and 44 to 46 the cell sizes, which must survive from step to step.
double& rdata(int32_t word) {
  return ra[ip_rebar_cont_rdata + word - 1];
}

// Odd types are triangles (3, 6, 10 nodes), even types quadrilaterals (4, 9, 16). An unknown type
// gives 0, on which test_face drops the face.
int32_t face_node_total(int32_t type) {
  static constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

// Identity lists: the grid works with list positions, and the search turns a position back into a
// face number through idmf.
void number_lists() {
  for (int32_t k = 1; k <= n_nodes; ++k) ia[ip_rebar_cont_idmn + k - 1] = k;
  for (int32_t f = 1; f <= n_faces; ++f) ia[ip_rebar_cont_idmf + f - 1] = f;
}

// The face grid over the exterior faces, kept in idata/rdata 41 to 46.
void build_face_grid() {
  double cells[3], box[6];
  int32_t n[3] = {1, 1, 1};
  double cell[3] = {1.0, 1.0, 1.0}, origin[3] = {0.0, 0.0, 0.0};
  build_node_buckets(ra + ip_node_coord, ra + ip_node_velo, ia + ip_face_1, ia + ip_face_4,
                     ia + ip_face_5, ia + ip_face_ext, ia + ip_node_ext, ia + ip_node_free,
                     ra + ip_node_vabs, cells, box, ia + ip_rebar_cont_idmn,
                     ia + ip_rebar_cont_idmf, ia + ip_rebar_cont_mfbuk, ia + ip_rebar_cont_buk,
                     ia + ip_rebar_cont_pbuk, n_faces, n_nodes, ra + ip_rebar_cont_vmax, 1, n[0],
                     n[1], n[2], cell[0], cell[1], cell[2], origin[0], origin[1], origin[2]);
  // Steps that do not rebuild the grid read its shape from here, and a non-zero word 41 also tells
  // that a grid has been built.
  for (int d = 0; d < 3; ++d) {
    idata(41 + d) = n[d];
    rdata(41 + d) = origin[d];
    rdata(44 + d) = cell[d];
  }
}

// Cell range [first, last] of [low, high] on one axis of the grid.
void cell_range(double low, double high, int32_t axis, int32_t& first, int32_t& last) {
  const double origin = rdata(41 + axis), cell = rdata(44 + axis);
  const int32_t count = idata(41 + axis);
  // With origin 0, cell 2 and 5 cells, the interval 3 to 12 gives a = 2 and b = 7, hence cells 2
  // to 5. An interval beyond either end gives first > last, so the caller's loop does not run. The
  // limits are compared as doubles, before the cast, because a distant point could overflow an
  // int32_t.
  const double a = std::floor((low - origin) / cell) + 1.0,
               b = std::floor((high - origin) / cell) + 1.0;
  first = a < 1.0 ? 1 : (a > count ? count + 1 : static_cast<int32_t>(a));
  last = b > count ? count : (b < 0.0 ? 0 : static_cast<int32_t>(b));
}

// The penetrated face a node is pushed out of.
struct Candidate {
  bool found = false;
  // Negative when penetrated. Starting at 0 means that only a penetrated face can become the
  // candidate, and after that only a deeper one.
  double gap = 0.0;
  double e[3] = {0.0, 0.0, 0.0};
  int32_t nodes[max_face_nodes] = {};
  int32_t count = 0;
  double shape[max_face_nodes] = {};
};

// State of one node's search, handed to test_face for every face listed in the cells. A face
// listed in several cells may be tested repeatedly: the strict comparison of gaps and the minimum
// give the same result.
struct NodeSearch {
  int32_t node;       // model node
  int32_t host_part;  // faces of this part are skipped
  double radius;
  double penetration;  // of the last search
  double gap_min;      // smallest gap met
  Candidate best;
};

// Tests face f against the node (its own search) and keeps the better
// candidate.
void test_face(NodeSearch& s, int32_t f) {
  const int32_t ext = ia[ip_face_ext + f - 1];
  const int32_t side = ia[ip_face_2 + f - 1] + (ext == -1 ? 1 : 0);
  const int32_t element = ia[ip_face_3 + 2 * int64_t{side - 1}],
                family = ia[ip_face_3 + 2 * int64_t{side - 1} + 1];
  if (element_part(element, family) == s.host_part) return;
  const int32_t type = ia[face_record(f) + 4];
  const int32_t count = face_node_total(type);
  if (count == 0) return;
  int32_t nodes[max_face_nodes];
  face_nodes(f, nodes);
  if (ext == -1) reverse_face_nodes(nodes, type);
  const double* x = ra + ip_node_coord;
  const double* p = x + 3 * int64_t{s.node - 1};
  double local[3] = {0.0, 0.0, 0.0}, distance = 0.0, shape[max_face_nodes] = {}, foot = 0.0;
  if (type % 2 == 1) {
    project_rebar_point_to_tri(x, p, ra + ip_node_norm, nodes, type, local, distance, shape, foot);
  } else {
    project_rebar_point_to_quad(x, p, ra + ip_node_norm, ra + ip_face_norm + 3 * int64_t{f - 1},
                                nodes, type, local, distance, shape, 0, foot);
  }
  // After this loop u points from the contact point on the face (shape values times node
  // positions) to the rebar node; normalize3 leaves the direction in u and the distance in
  // d_length.
  double u[3] = {p[0], p[1], p[2]};
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d) u[d] -= shape[k] * x[3 * int64_t{nodes[k] - 1} + d];
  double d_length = 0.0;
  normalize3(u, d_length);
  // A node exactly on the face has no push-out direction.
  if (!(d_length > 0.0)) return;
  // 0.707 is the cosine of 45 degrees: the node must lie on the side the face normal points to,
  // and within about 45 degrees of it.
  if (dot3(u, ra + ip_face_norm + 3 * int64_t{f - 1}) < 0.707) return;
  // Radius 5 at distance 4 gives gap -1, a penetration; distance 7 gives +2, which only serves
  // gap_min. The minimum is taken before the tests below, so a face that is close but not accepted
  // still shortens the free distance.
  const double gap = d_length - s.radius;
  s.gap_min = std::min(s.gap_min, gap);
  if (!(gap < s.best.gap) || !(gap > -s.radius)) return;
  // The penetration must be explained by this step's relative motion (a
  // new contact) or differ from the last one by no more than it.
  const double* x_old = ra + ip_node_old_coord;
  double w[3];
  for (int d = 0; d < 3; ++d) w[d] = p[d] - x_old[3 * int64_t{s.node - 1} + d];
  for (int32_t k = 0; k < count; ++k)
    for (int d = 0; d < 3; ++d)
      w[d] -= shape[k] * (x[3 * int64_t{nodes[k] - 1} + d] - x_old[3 * int64_t{nodes[k] - 1} + d]);
  // Length of the node's motion relative to the contact point in this step, plus 10 percent. With
  // a last penetration of 0.2 and a relative motion of 0.1, b is 0.11 and depths between 0.09 and
  // 0.31 pass.
  const double b = 1.1 * std::sqrt(dot3(w, w));
  if (!(s.penetration - b < std::fabs(gap) && std::fabs(gap) < s.penetration + b)) return;
  if (type % 2 == 1) {
    if (!(std::min({local[0], local[1], local[2]}) > -1.0)) return;
  } else if (!(std::fabs(local[0]) <= 2.0 && std::fabs(local[1]) <= 2.0)) {
    return;
  }
  s.best.found = true;
  s.best.gap = gap;
  s.best.count = count;
  for (int d = 0; d < 3; ++d) s.best.e[d] = u[d];
  for (int32_t k = 0; k < count; ++k) {
    s.best.nodes[k] = nodes[k];
    s.best.shape[k] = shape[k];
  }
}

}  // namespace

bool rebar_contact_enabled() {
  return contact_rebar_option == 1 && rebar_truss_count > 0;
}

// Each legacy interface owns three reals per node: with 2 interfaces and 1000 nodes the rebar
// block starts 6000 reals into the segment.
double* rebar_contact_force_block() {
  if (!rebar_contact_enabled()) return nullptr;
  return ra + ip_node_cforce + 3 * int64_t{legacy_contact_count} * n_nodes;
}

void setup_rebar_contact() {
  if (!rebar_contact_enabled()) return;
  const int64_t f = n_faces, n = n_nodes;
  create_segment("ip_rebar_cont_idata", "i", 100);
  create_segment("ip_rebar_cont_rdata", "r", 100);
  create_segment("ip_rebar_cont_idmf", "i", f);
  create_segment("ip_rebar_cont_idmn", "i", n);
  create_segment("ip_rebar_cont_mfbuk", "i", 6 * f);
  create_segment("ip_rebar_cont_buk", "i", int64_t{bucket_members_per_face} * f);
  // One entry more than cells, because a cell's list ends where the next cell's list begins.
  create_segment("ip_rebar_cont_pbuk", "i", std::max<int64_t>(f, 1) + 1);
  create_segment("ip_rebar_cont_vmax", "r", 2 * f);
  create_segment("ip_node_cforce", "r", 3 * n);
  number_lists();
  write_rebar_contact_title();
}

void update_rebar_contact() {
  if (!rebar_contact_enabled()) return;
  const int64_t n = n_nodes;
  double* block = rebar_contact_force_block();
  std::fill(block, block + 3 * n, 0.0);
  timer_start(timer_contact_setup);
  for (int32_t w = 1; w <= 10; ++w) rdata(w) = 0.0;
  if (sim_time == 0.0) number_lists();
  const double* v = ra + ip_node_velo;
  // Largest speed of the surfaces and of the rebar nodes themselves: a
  // free distance counted down by the surface speed alone would never run
  // out for a rebar node that moves towards a resting surface.
  double vmax = 0.0;
  for (int64_t i = 0; i < n; ++i)
    if (ia[ip_node_ext + i] == 1 && ia[ip_node_free + i] == 0)
      vmax = std::max(vmax, std::sqrt(dot3(v + 3 * i, v + 3 * i)));
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    if (rebar_node_real(r, rebar_node_rword::radius) == 0.0) continue;
    const double* vr = v + 3 * int64_t{rebar_model_node(r) - 1};
    vmax = std::max(vmax, std::sqrt(dot3(vr, vr)));
  }
  // The grid is reused for up to two further steps unless the surface was rebuilt; idata(41) is 0
  // until the first build.
  if (step_count % 3 == 0 || surface_rebuild_state != 0 || idata(41) == 0) build_face_grid();
  idata(1) = 0;
  double p_max = 0.0;
  const double dt = time_step;
  const double* x = ra + ip_node_coord;
  const double* mass = ra + ip_node_mass;
  for (int32_t r = 1; r <= rebar_node_count; ++r) {
    const int32_t node = rebar_model_node(r);
    const double radius = rebar_node_real(r, rebar_node_rword::radius);
    const double t = rebar_node_real(r, rebar_node_rword::penetration);
    double k0 = rebar_node_real(r, rebar_node_rword::contact_stiffness);
    // For a new contact 1e20 leaves the choice to the mass-based stiffness below. While contact
    // lasts, the previous stiffness is the upper limit, so it can fall but not rise.
    if (t == 0.0 || k0 == 0.0) k0 = 1e20;
    // Node and surface may approach each other, each at vmax, hence the factor 2, with 10 percent
    // in reserve. With free distance 1, dt 0.001 and vmax 100, 0.22 is used up and the node skips
    // the search with 0.78 left.
    const double s = rebar_node_real(r, rebar_node_rword::free_distance) - 1.1 * dt * 2.0 * vmax;
    if (s > 0.0) {
      rebar_node_real(r, rebar_node_rword::free_distance) = s;
      continue;
    }
    if (radius == 0.0) continue;
    // The smallest gap starts at a tenth of the radius, which matches the search box of 1.1 radii:
    // a face outside the box may be just beyond that distance, so no larger free distance may be
    // granted.
    NodeSearch search{node, rebar_node_int(r, rebar_node_iword::host_part), radius, t, 0.1 * radius,
                      {}};
    // The old value is already in t and in the search; without a new contact the zero stays and
    // marks the next one as new.
    rebar_node_real(r, rebar_node_rword::penetration) = 0.0;
    const double* p = x + 3 * int64_t{node - 1};
    const double* vn_node = v + 3 * int64_t{node - 1};
    int32_t first[3], last[3];
    for (int a = 0; a < 3; ++a) {
      const double low =
          p[a] - 1.1 * radius + std::min(0.0, vn_node[a]) * 10.0 * previous_time_step;
      const double high =
          p[a] + 1.1 * radius + std::max(0.0, vn_node[a]) * 10.0 * previous_time_step;
      cell_range(low, high, a, first[a], last[a]);
    }
    const int32_t nx = idata(41), ny = idata(42);
    for (int32_t i = first[0]; i <= last[0]; ++i)
      for (int32_t j = first[1]; j <= last[1]; ++j)
        for (int32_t k = first[2]; k <= last[2]; ++k) {
          // x runs fastest: with nx = 4 and ny = 3, cell (2, 3, 2) has number 2 + 8 + 12 = 22.
          const int32_t b = i + nx * (j - 1) + nx * ny * (k - 1);
          for (int32_t e = ia[ip_rebar_cont_pbuk + b - 1]; e < ia[ip_rebar_cont_pbuk + b]; ++e)
            test_face(search, ia[ip_rebar_cont_idmf + ia[ip_rebar_cont_buk + e - 1] - 1]);
        }
    const Candidate& c = search.best;
    if (c.found) {
      const double depth = std::fabs(c.gap);
      if (depth > p_max) {
        idata(1) = node_i2u(node);
        p_max = depth;
      }
      double m = mass[node - 1];
      double relative[3] = {vn_node[0], vn_node[1], vn_node[2]};
      for (int32_t q = 0; q < c.count; ++q) {
        const int32_t i = c.nodes[q];
        const int32_t type = ia[ip_node_type2 + i - 1];
        // The lightest partner governs the stiffness, so a heavy rebar node does not put too stiff
        // a spring on a light face node.
        m = std::min(m, node_type_mass_factor[type >= 1 && type <= 13 ? type : 1] * mass[i - 1]);
        for (int d = 0; d < 3; ++d) relative[d] -= c.shape[q] * v[3 * int64_t{i - 1} + d];
      }
      const double normal_speed = dot3(relative, c.e);
      // With k = 0.1 m / dt^2 the spring's time scale sqrt(m / k) is about 3.2 time steps, so the
      // explicit integration can resolve it.
      const double k = std::min(k0, 0.1 * m / (dt * dt));
      rebar_node_real(r, rebar_node_rword::contact_stiffness) = k;
      rebar_node_real(r, rebar_node_rword::penetration) = depth;
      double force[3];
      // This is the force on the faces. At gap -0.1 and k = 1000 the spring part is -100 along e;
      // the node receives the opposite, +100, and moves outwards. The damping part strengthens the
      // push while the node approaches (negative normal speed) and weakens it while it leaves.
      for (int d = 0; d < 3; ++d)
        force[d] = c.gap * k * c.e[d] + 0.01 * k * dt * normal_speed * c.e[d];
      rdata(5) += 0.5 * depth * std::sqrt(dot3(force, force));
      for (int d = 0; d < 3; ++d) {
        rdata(1 + d) += force[d];
        block[3 * int64_t{node - 1} + d] -= force[d];
      }
      rdata(4) = p_max;
      for (int32_t q = 0; q < c.count; ++q)
        for (int d = 0; d < 3; ++d) block[3 * int64_t{c.nodes[q] - 1} + d] += c.shape[q] * force[d];
    }
    // A penetrated face makes gap_min negative, so the stored distance is 0 and the node is
    // searched again in the next step.
    rebar_node_real(r, rebar_node_rword::free_distance) = std::max(0.0, search.gap_min);
  }
  timer_stop(timer_contact_setup);
}
