#include "geometry_update/element_sizes.h"

#include <algorithm>
#include <cmath>

#include "database/element_families.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "elements/element_kernels.h"
#include "geometry_update/face_geometry.h"
#include "model/run_controls.h"
#include "state/family_codes.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timers.h"
#include "platform/thread_teams.h"

namespace {


// The faces of a hexahedron by its corners (0-based), each counter-clockwise
// seen from outside.
constexpr int hexahedron_faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

inline void cross_add(const double (&u)[3], const double (&v)[3], double (&sum)[3]) {
  sum[0] += u[1] * v[2] - u[2] * v[1];
  sum[1] += u[2] * v[0] - u[0] * v[2];
  sum[2] += u[0] * v[1] - u[1] * v[0];
}

}  // namespace

namespace {

// Twelve times dV/dx_a: the sums of hexahedron_volume_gradients before
// their division.
void twelve_volume_gradients(const double (&x)[8][3], double (&b)[8][3]) {
  // The volume of the trilinear hexahedron is a cubic form of its corner
  // positions. Its gradient at a corner sums, over the three faces at the
  // corner, (x_1 + x_2) x (x_2 + x_3) / 12, with x_1, x_2, x_3 the face's
  // other corners counter-clockwise from outside: on a face with corners
  // c_0 .. c_3 and edge sums s_k = x_k + x_k+1, corner c_k receives
  // s_k+1 x s_k+2.
  for (auto& row : b) row[0] = row[1] = row[2] = 0.0;
  for (const auto& face : hexahedron_faces) {
    double edge[4][3];
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i) edge[k][i] = x[face[k]][i] + x[face[(k + 1) % 4]][i];
    for (int k = 0; k < 4; ++k) cross_add(edge[(k + 1) % 4], edge[(k + 2) % 4], b[face[k]]);
  }
}

// A cube of side L has faces of L^2 and |dV/dx_a| = sqrt(3) L^2 / 4.
constexpr double cube_ratio = 2.3094010767585030;  // 4 / sqrt(3)

// The factor from the largest squared gradient length.
double factor_of(double largest_square, double largest_face_area) {
  const double b = std::sqrt(largest_square);
  if (!(b > 0.0)) return 1.0;
  return std::min(1.0, hexahedron_distortion_allowance * largest_face_area / (cube_ratio * b));
}

}  // namespace

void hexahedron_volume_gradients(const double (&x)[8][3], double (&b)[8][3]) {
  twelve_volume_gradients(x, b);
  for (auto& row : b)
    for (double& v : row) v /= 12.0;
}

double hexahedron_distortion_factor(const double (&x)[8][3], double largest_face_area) {
  double gradients[8][3];
  twelve_volume_gradients(x, gradients);
  // Most elements keep their size, and for them the 24 divisions by 12 can
  // be left out: the gradient length from the undivided sums differs from
  // the divided one by a few units in the last place, so a ratio that clears
  // 1 by far more than that clears it either way, and the factor is 1.
  double undivided = 0.0;
  for (const auto& g : gradients) undivided = std::max(undivided, g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const double rough = std::sqrt(undivided) / 12.0;
  if (rough > 0.0 && hexahedron_distortion_allowance * largest_face_area / (cube_ratio * rough) >= 1.0 + 1e-12)
    return 1.0;
  double largest = 0.0;
  for (auto& g : gradients) {
    for (double& v : g) v /= 12.0;
    largest = std::max(largest, g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  }
  return factor_of(largest, largest_face_area);
}

namespace {

// The kept factors of family 2 or 4, formed again from the corner nodes and
// face areas when refresh is true or the family's element count changed.
const double* refreshed_distortion_factors(int32_t family, bool refresh) {
  const int32_t count = element_count[family];
  std::vector<double>& factors = hexahedron_distortion_factors[family];
  if (count == 0) {
    factors.clear();
    return nullptr;
  }
  if (factors.size() != static_cast<size_t>(count)) {
    factors.assign(static_cast<size_t>(count), 1.0);
    refresh = true;
  }
  double* factor = factors.data();
  if (!refresh) return factor;
  const FamilySegments& s = family_segments[family];
  const int32_t* fail = ia + *s.fail;
  const int32_t nodes = nodes_per_element[family];
  const int32_t* node = ia + *s.node;
  const int32_t* faces = ia + *s.face;
  const double* face_area = ra + ip_face_area;
  const double* coord = ra + ip_node_coord;
  const int32_t team = team_size(count, 150);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < count; ++k) {
    if (fail[k] == 1) continue;
    double x[8][3];
    for (int a = 0; a < 8; ++a) {
      const double* p = coord + 3 * int64_t{node[int64_t{k} * nodes + a] - 1};
      for (int i = 0; i < 3; ++i) x[a][i] = p[i];
    }
    double area = 0.0;
    for (int j = 0; j < 6; ++j) area = std::max(area, face_area[faces[6 * int64_t{k} + j] - 1]);
    factor[k] = hexahedron_distortion_factor(x, area);
  }
  return factor;
}

}  // namespace

void element_family_sizes(const double* face_area, const double* volume, const int32_t* faces,
                          double* esize, const double* size_sf, int32_t family, int32_t points,
                          int32_t faces_per_element, int32_t count, double factor,
                          int32_t size_data, const double* distortion, const int32_t* fail) {
  const bool tetrahedron = family == family_tetl || family == family_tetq || family == family_tetc;
  const bool prism = family >= family_pril;
  const int32_t team = team_size(count, 20);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t k = 0; k < count; ++k) {
    const double* s = size_sf + int64_t{k} * size_data;
    // The face factors: one root per direction, shared by its faces.
    double f[6];
    if (tetrahedron) {
      const double all = std::sqrt(s[0] + 1.0) * s[1];
      for (int j = 0; j < 4; ++j) f[j] = all;
    } else if (prism) {
      const double sides = std::sqrt(s[0] + 1.0) * s[2], ends = std::sqrt(s[1] + 1.0) * s[2];
      for (int j = 0; j < 3; ++j) f[j] = sides;
      for (int j = 3; j < 5; ++j) f[j] = ends;
    } else {
      const double r[3] = {std::sqrt(s[0] + 1.0) * s[3], std::sqrt(s[1] + 1.0) * s[3],
                           std::sqrt(s[2] + 1.0) * s[3]};
      for (int j = 0; j < 6; ++j) f[j] = r[j / 2];
    }
    double v = 0.0;
    for (int32_t p = 0; p < points; ++p) v += volume[int64_t{k} * points + p];
    double a = 0.0;
    const int32_t* list = faces + int64_t{k} * faces_per_element;
    for (int32_t j = 0; j < faces_per_element; ++j) {
      const double w = prism && j < 3 ? 0.6 : 1.0;
      // A face factor of 1 (no size factor given) divides exactly.
      const double area = w * face_area[list[j] - 1];
      a = std::max(a, f[j] == 1.0 ? area : area / f[j]);
    }
    esize[k] = factor * v / a;
    if (distortion != nullptr && fail[k] != 1) esize[k] *= distortion[k];
  }
}

double element_size_of(int32_t element, int32_t family) {
  const int64_t k = element - 1;
  if (family == family_hexc) return ra[*family_segments[family_hexc].esize + k];
  for (const ElementSizeFamily& f : element_size_families) {
    if (f.code != family) continue;
    const FamilySegments& s = family_segments[family];
    double size = 0.0;
    element_family_sizes(ra + ip_face_area, ra + *s.volume + k * f.points, ia + *s.face + k * f.faces, &size,
                         ra + *element_kernels::phase_segments[family].size_sf + k * f.size_data, family,
                         f.points, f.faces, 1, f.factor, f.size_data);
    if (family == family_hexl || family == family_hexq) {
      const int32_t* node = ia + *s.node + k * nodes_per_element[family];
      double x[8][3];
      for (int a = 0; a < 8; ++a)
        for (int i = 0; i < 3; ++i) x[a][i] = ra[ip_node_coord + 3 * int64_t{node[a] - 1} + i];
      double area = 0.0;
      for (int j = 0; j < 6; ++j) area = std::max(area, ra[ip_face_area + ia[*s.face + 6 * k + j] - 1]);
      size *= hexahedron_distortion_factor(x, area);
    }
    return size;
  }
  return 0.0;
}

void update_element_sizes() {
  timer_start(timer_time_step);
  if (analysis_type == analysis_forming && sim_time != 0.0 && rhythm_step_count % 3 != 0) return;
  const double* face_area = ra + ip_face_area;
  for (const ElementSizeFamily& family : element_size_families) {
    const int32_t count = element_count[family.code];
    if (count == 0) continue;
    const FamilySegments& s = family_segments[family.code];
    // The hexahedra's distortion factors follow the face areas, on their
    // rhythm; the sizes take them in the same pass.
    const bool hexahedra = family.code == family_hexl || family.code == family_hexq;
    const double* distortion = hexahedra ? refreshed_distortion_factors(family.code, face_geometry_due()) : nullptr;
    element_family_sizes(face_area, ra + *s.volume, ia + *s.face, ra + *s.esize,
                         ra + *element_kernels::phase_segments[family.code].size_sf, family.code,
                         family.points, family.faces, count, family.factor, family.size_data, distortion,
                         ia + *s.fail);
  }
}
