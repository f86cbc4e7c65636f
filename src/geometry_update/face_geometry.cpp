#include "geometry_update/face_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/face_queries.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/nodal_state.h"
#include "database/model_counts.h"
#include "database/split_copies.h"
#include "state/split_counts.h"
#include "geometry_update/geometry_state.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "state/sph_counts.h"
#include "maths/face_shape.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "platform/thread_teams.h"

namespace {

constexpr int32_t timer_node_normals = 18;

// Per-face or per-node flags that exist only in models that set them.
const int32_t* optional_flags(const char* name, int64_t start, int64_t count) {
  return count > 0 && db_segment_room(name, db_kind_i) >= count ? ia + start : nullptr;
}

inline void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// Quadrature of the node-normal rule (single-precision point data).
constexpr float gauss2 = 0.57735f;
constexpr float gauss3 = 0.7746f;
constexpr float nine_weights[9] = {0.30864f, 0.49383f, 0.30864f, 0.49383f, 0.79012f,
                                   0.49383f, 0.30864f, 0.49383f, 0.30864f};
constexpr float six_points[6][3] = {{0.108104f, 0.445948f, 0.445948f}, {0.445948f, 0.108104f, 0.445948f},
                                    {0.445948f, 0.445948f, 0.108104f}, {0.816848f, 0.091576f, 0.091576f},
                                    {0.091576f, 0.816848f, 0.091576f}, {0.091576f, 0.091576f, 0.816848f}};
// |t1 x t2| of a triangle in area coordinates is twice its area: the
// triangle weights are halved so that a face's measures add up to its area.
constexpr double six_weights[6] = {0.5 * 0.2233815f, 0.5 * 0.2233815f, 0.5 * 0.2233815f,
                                   0.5 * 0.1099517f, 0.5 * 0.1099517f, 0.5 * 0.1099517f};

int32_t face_node_count(int32_t type) {
  constexpr int32_t counts[7] = {0, 3, 4, 6, 9, 10, 16};
  return type >= 1 && type <= 6 ? counts[type] : 0;
}

struct NormalSums {
  double* norm;
  double* area;
  const int32_t* nodes;
};

void add_to_nodes(void* context, const double* weights, int32_t count, double measure,
                  const double unit[3]) {
  auto* sums = static_cast<NormalSums*>(context);
  for (int32_t a = 0; a < count; ++a) {
    const int64_t node = sums->nodes[a] - 1;
    const double share = weights[a] * measure;
    sums->area[node] += share;
    for (int d = 0; d < 3; ++d) sums->norm[3 * node + d] += share * unit[d];
  }
}

}  // namespace

double integrate_face(int32_t type, const double (*x)[3], bool reversed,
                      void (*visit)(void*, const double*, int32_t, double, const double[3]),
                      void* context) {
  const int32_t count = face_node_count(type);
  const bool triangle = type % 2 == 1;
  double area = 0.0;
  auto point = [&](const double* derivs, int32_t stride, const double* weights, double weight) {
    double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0}, m[3];
    for (int32_t a = 0; a < count; ++a)
      for (int d = 0; d < 3; ++d) {
        t1[d] += derivs[a] * x[a][d];
        t2[d] += derivs[stride + a] * x[a][d];
      }
    cross(t1, t2, m);
    if (reversed)
      for (double& c : m) c = -c;
    const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    double unit[3] = {0, 0, 0};
    if (length > 0.0)
      for (int d = 0; d < 3; ++d) unit[d] = m[d] / length;
    const double measure = length * weight;
    area += measure;
    if (visit != nullptr) visit(context, weights, count, measure, unit);
  };
  double values[16], derivs[32], weights[16];
  if (triangle) {
    double d[20];
    if (type == 1) {
      double local[3] = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
      face_weights_tri(weights, local, type);
      face_shape_derivs_tri(values, d, local, type);
      point(d, 10, weights, 0.5);
    } else {
      for (int q = 0; q < 6; ++q) {
        double local[3] = {six_points[q][0], six_points[q][1], six_points[q][2]};
        face_weights_tri(weights, local, type);
        face_shape_derivs_tri(values, d, local, type);
        point(d, 10, weights, six_weights[q]);
      }
    }
  } else if (type == 2) {
    for (float xi : {-gauss2, gauss2})
      for (float eta : {-gauss2, gauss2}) {
        const double local[2] = {xi, eta};
        face_weights_quad(weights, local, type);
        face_shape_derivs_quad(values, derivs, local, type);
        point(derivs, 16, weights, 1.0);
      }
  } else {
    int q = 0;
    for (float xi : {-gauss3, 0.0f, gauss3})
      for (float eta : {-gauss3, 0.0f, gauss3}) {
        const double local[2] = {xi, eta};
        face_weights_quad(weights, local, type);
        face_shape_derivs_quad(values, derivs, local, type);
        point(derivs, 16, weights, nine_weights[q++]);
      }
  }
  return area;
}

bool face_geometry_due() {
  if (particle_fixed_grid != 0 && sim_time != 0.0) return false;
  return surface_rebuild_state != 0 || rhythm_step_count % 3 == 0 || legacy_contact_count != 0 ||
         sim_time == 0.0 || powder_burn_active == 1 || sph_contact_part_count != 0;
}

void update_face_geometry() {
  timer_start(timer_geometry_functions);
  if (!face_geometry_due() || n_faces == 0) {
    timer_stop(timer_geometry_functions);
    return;
  }
  const int32_t faces = n_faces;
  const int32_t* statics = optional_flags("ip_face_static", ip_face_static, faces);
  const int32_t* ext = ia + ip_face_ext;
  const double* x = ra + ip_node_coord;
  double* centre = ra + ip_face_center;
  double* size = ra + ip_face_size;
  double* norm = ra + ip_face_norm;
  double* area = ra + ip_face_area;
  const int32_t team = team_size(faces, 15);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t i = 0; i < faces; ++i) {
    const int32_t flag = statics != nullptr ? statics[i] : 0;
    if (flag == 2) continue;
    const int32_t* corner = ia + ip_face_1 + 6 * int64_t{i};
    // Named corners, and a branch each for the quadrilateral and the
    // triangle, keep the positions in registers.
    const double* p0 = x + 3 * int64_t{corner[0] - 1};
    const double* p1 = x + 3 * int64_t{corner[1] - 1};
    const double* p2 = x + 3 * int64_t{corner[2] - 1};
    double d1[3], d2[3], c[3];
    if (corner[3] != 0) {
      const double* p3 = x + 3 * int64_t{corner[3] - 1};
      for (int d = 0; d < 3; ++d) {
        d1[d] = p2[d] - p0[d];
        d2[d] = p3[d] - p1[d];
        c[d] = (p0[d] + p1[d] + p2[d] + p3[d]) * 0.25;
      }
    } else {
      for (int d = 0; d < 3; ++d) {
        d1[d] = p2[d] - p0[d];
        d2[d] = p2[d] - p1[d];
        c[d] = (p0[d] + p1[d] + p2[d]) * 0.3333333333333333;
      }
    }
    for (int d = 0; d < 3; ++d) centre[3 * i + d] = c[d];
    if (flag == 1) continue;
    const double l1 = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2];
    const double l2 = d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2];
    size[i] = std::sqrt(std::max(l1, l2));
    double n[3];
    cross(d1, d2, n);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    area[i] = 0.5 * length;
    // Only external faces keep a normal: the others skip the division.
    const int32_t side = ext[i];
    if (side == 1 || side == -1) {
      if (length > 0.0)
        for (double& component : n) component /= length;
      for (int d = 0; d < 3; ++d) norm[3 * i + d] = side * n[d];
    }
  }

  if (legacy_contact_count != 0 || n_particle_domains != 0 || water_entry_lab_on != 0 ||
      sph_contact_part_count != 0) {
    const double* v = ra + ip_node_velo;
    float* box = sa + ip_face_velo;
    double* vmax = ra + ip_face_vmax;
    double* padding = ra + ip_face_padding;
    const int32_t box_team = team_size(faces, 30);
#pragma omp parallel for schedule(static) num_threads(box_team) if (box_team > 1)
    for (int32_t i = 0; i < faces; ++i) {
      if (ext[i] == 0) continue;
      float* b = box + 6 * int64_t{i};
      if (statics != nullptr && statics[i] == 2) {
        for (int k = 0; k < 6; ++k) b[k] = 0.0f;
        vmax[i] = 0.0;
        continue;
      }
      const double* n = norm + 3 * i;
      const double nc = n[0] * centre[3 * i] + n[1] * centre[3 * i + 1] + n[2] * centre[3 * i + 2];
      double low[3] = {1e20, 1e20, 1e20}, high[3] = {-1e20, -1e20, -1e20};
      double speed2 = 0.0, distance = 0.0;
      auto visit = [&](int32_t node, bool corner) {
        const double* vn = v + 3 * int64_t{node - 1};
        const double* xn = x + 3 * int64_t{node - 1};
        if (corner)
          for (int d = 0; d < 3; ++d) {
            low[d] = std::min(low[d], vn[d]);
            high[d] = std::max(high[d], vn[d]);
          }
        speed2 = std::max(speed2, vn[0] * vn[0] + vn[1] * vn[1] + vn[2] * vn[2]);
        distance = std::max(distance, std::fabs(n[0] * xn[0] + n[1] * xn[1] + n[2] * xn[2] - nc));
      };
      const int32_t* corner = ia + ip_face_1 + 6 * int64_t{i};
      for (int c = 0; c < 4; ++c)
        if (corner[c] != 0) visit(corner[c], true);
      for (int32_t k = ia[ip_face_4 + i]; k < ia[ip_face_4 + i + 1]; ++k) visit(ia[ip_face_5 + k - 1], false);
      for (int d = 0; d < 3; ++d) {
        b[d] = static_cast<float>(low[d]);
        b[3 + d] = static_cast<float>(high[d]);
      }
      vmax[i] = std::sqrt(speed2);
      padding[i] = 1.3 * distance;
    }
  }
  timer_stop(timer_geometry_functions);
}

namespace {

// The node normals' work of one exterior face: for each of its nodes (up
// to 16) the measure it takes and the measure times the unit normal,
// formed face by face in parallel and then gathered by every node over its
// faces in face order: the sums are those of adding the faces one after the
// other in face order, on any team. A row holds as many nodes as the
// largest listed face (width): four for a mesh of linear elements, a
// quarter of the room of sixteen.
struct NormalRows {
  std::vector<int32_t> faces;   // the exterior, moving faces in face order
  std::vector<double> rows;     // per listed face, width x (measure, 3 normal parts)
  std::vector<int64_t> first;   // per node its incidences: first[i] .. first[i + 1] - 1
  std::vector<int32_t> entries; // an incidence: listed face x width + local node
};
NormalRows normal_rows;

// Single-core nanoseconds of the integration of one face, per node of the
// face and once more (some 500 for a four-node face, 1,700 for a cubic
// one), and of the pass over one node, for the teams. A node's pass reads
// the rows of its faces, which lie far apart (a row per face): about 100 ns
// a node measured on a surface of 51,000 nodes, mostly waiting for memory.
constexpr int64_t face_normal_ns_per_node = 100;
constexpr int64_t node_normal_ns = 100;

}  // namespace

void update_node_normals() {
  const int32_t n = n_nodes;
  const int32_t* node_static = optional_flags("ip_node_static", ip_node_static, n);
  const int32_t* face_static = optional_flags("ip_face_static", ip_face_static, n_faces);
  double* norm = ra + ip_node_norm;
  double* area = ra + ip_node_area;
  const int32_t* free_flag = ia + ip_node_free;
  const double* x = ra + ip_node_coord;
  NormalRows& r = normal_rows;

  // The faces that add to their nodes, and every node's incidences in face
  // order (a counting sort, rebuilt on every call: the surface changes with
  // erosion).
  r.faces.clear();
  for (int32_t face = 1; face <= n_faces; ++face) {
    const int32_t ext = ia[ip_face_ext + face - 1];
    if (ext == 0 || (face_static != nullptr && face_static[face - 1] != 0)) continue;
    r.faces.push_back(face);
  }
  const int32_t listed = static_cast<int32_t>(r.faces.size());
  r.first.assign(static_cast<size_t>(n) + 1, 0);
  int64_t face_work_ns = 0;
  // Counted and entered by the team; each node's incidences are then put in
  // face order, the order of entering them one face after the other.
  const int32_t list_team = team_size(listed, 20);
  int64_t* counts = r.first.data();
  int32_t width = 1;
#pragma omp parallel for schedule(static) num_threads(list_team) if (list_team > 1) \
    reduction(+ : face_work_ns) reduction(max : width)
  for (int32_t k = 0; k < listed; ++k) {
    int32_t nodes[max_face_nodes];
    face_nodes(r.faces[k], nodes);
    const int32_t count = face_node_count(face_type(r.faces[k]));
    face_work_ns += face_normal_ns_per_node * (count + 1);
    width = std::max(width, count);
    for (int32_t a = 0; a < count; ++a)
      if (nodes[a] >= 1 && nodes[a] <= n) {
#pragma omp atomic
        ++counts[nodes[a]];
      }
  }
  for (int32_t i = 0; i < n; ++i) r.first[i + 1] += r.first[i];
  r.entries.resize(static_cast<size_t>(r.first[n]));
  {
    std::vector<int64_t>& next = r.first;  // advanced, then restored below
    int64_t* ahead = next.data();
    int32_t* entered = r.entries.data();
#pragma omp parallel for schedule(static) num_threads(list_team) if (list_team > 1)
    for (int32_t k = 0; k < listed; ++k) {
      int32_t nodes[max_face_nodes];
      face_nodes(r.faces[k], nodes);
      const int32_t count = face_node_count(face_type(r.faces[k]));
      for (int32_t a = 0; a < count; ++a) {
        if (nodes[a] < 1 || nodes[a] > n) continue;
        int64_t at;
#pragma omp atomic capture
        at = ahead[nodes[a] - 1]++;
        entered[at] = width * k + a;
      }
    }
    for (int32_t i = n; i > 0; --i) next[i] = next[i - 1];
    next[0] = 0;
    const int32_t sort_team = team_size(n, 10);
#pragma omp parallel for schedule(static) num_threads(sort_team) if (sort_team > 1)
    for (int32_t i = 0; i < n; ++i)
      if (next[i + 1] - next[i] > 1) std::sort(entered + next[i], entered + next[i + 1]);
  }
  const size_t row_room = 4 * static_cast<size_t>(width) * static_cast<size_t>(listed);
  if (r.rows.size() < row_room) r.rows.resize(row_room);
  double* rows = r.rows.data();
  const int32_t* faces = r.faces.data();
  const int64_t* first = r.first.data();
  const int32_t* entries = r.entries.data();

  const int32_t face_team = team_size(listed, listed > 0 ? face_work_ns / listed : 0);
#pragma omp parallel for schedule(dynamic, 64) num_threads(face_team) if (face_team > 1)
  for (int32_t k = 0; k < listed; ++k) {
    const int32_t face = faces[k];
    int32_t own[max_face_nodes];
    face_nodes(face, own);
    const int32_t type = face_type(face);
    double xyz[max_face_nodes][3] = {};
    const int32_t count = face_node_count(type);
    for (int32_t a = 0; a < count; ++a)
      for (int d = 0; d < 3; ++d) xyz[a][d] = x[3 * int64_t{own[a] - 1} + d];
    double face_norm[max_face_nodes * 3] = {}, face_area[max_face_nodes] = {};
    int32_t local[max_face_nodes];
    for (int32_t a = 0; a < count; ++a) local[a] = a + 1;
    NormalSums sums{face_norm, face_area, local};
    integrate_face(type, xyz, ia[ip_face_ext + face - 1] == -1, add_to_nodes, &sums);
    double* row = rows + 4 * int64_t{width} * k;
    for (int32_t a = 0; a < count; ++a) {
      row[4 * a] = face_area[a];
      for (int d = 0; d < 3; ++d) row[4 * a + 1 + d] = face_norm[3 * a + d];
    }
  }

  const bool planes =
      symmetry_plane_flags[0] == 1 || symmetry_plane_flags[1] == 1 || symmetry_plane_flags[2] == 1;
  const int32_t* plane_of = planes ? ia + ip_symm_plane_node : nullptr;
  const int32_t node_team = team_size(n, node_normal_ns);
#pragma omp parallel for schedule(static) num_threads(node_team) if (node_team > 1)
  for (int32_t i = 0; i < n; ++i) {
    double* m = norm + 3 * int64_t{i};
    if (node_static == nullptr || node_static[i] == 0) {
      m[0] = m[1] = m[2] = 0.0;
      area[i] = 0.0;
    }
    if (free_flag[i] == 1) {
      const double radius = ra[ip_node_rad + 3 * int64_t{i}];  // three values per node
      area[i] = 3.1416 * radius * radius;
    }
    for (int64_t e = first[i]; e < first[i + 1]; ++e) {
      const double* row = rows + 4 * int64_t{entries[e]};
      area[i] += row[0];
      for (int d = 0; d < 3; ++d) m[d] += row[1 + d];
    }
    const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (length > 0.0)
      for (int d = 0; d < 3; ++d) m[d] /= length;
    if (plane_of == nullptr) continue;
    // A node on a symmetry plane: its normal in the plane, unless nearly
    // along the plane's normal.
    const int32_t p = plane_of[i];
    if (p < 1 || p > 3) continue;
    const double* e = ra + ip_symm_plane_dir + 3 * (p - 1);
    const double d = m[0] * e[0] + m[1] * e[1] + m[2] * e[2];
    if (std::fabs(d) >= 0.98) continue;
    for (int k = 0; k < 3; ++k) m[k] -= d * e[k];
    const double along = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (along > 0.0)
      for (int k = 0; k < 3; ++k) m[k] /= along;
  }
}

void periodic_geometry_update() {
  timer_start(timer_geometry_functions);
  timer_start(timer_node_normals);
  if (!(particle_fixed_grid != 0 && sim_time != 0.0)) {
    if (surface_rebuild_state != 0 || rhythm_step_count % 3 == 0) update_node_normals();
    node_splitting_step(nullptr, 2);  // mode 2 reads no masses
  }
  timer_stop(timer_node_normals);
  timer_stop(timer_geometry_functions);
}
