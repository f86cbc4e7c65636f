/*
 * Derives the geometry of the contact triangles from the current nodal coordinates and passes
 * results on through shared arrays. One pass stores normal, area and edge frames per triangle,
 * another measures how far the nodes of the parent faces stand out of plane, and the last combines
 * both into curvature allowance, search thickness and a mesh length. The last pass reads the areas
 * and bulges of the other two, so it has to run after them. The first two write only slots of the
 * face at hand and can share their loops among threads, while the last runs serially.
 */
#include "contact/contact_face_geometry.h"

#include <algorithm>
#include <cmath>

#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/history_access.h"
#include "maths/vector_routines.h"
#include "platform/thread_teams.h"
#include "state/contact_state.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"

namespace {

// Factor of the curvature allowance by face type code 1..6.
constexpr double curvature_factor[7] = {0.0, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5};

inline const double* node_xyz(int32_t node) { return &ra[ip_node_coord + 3 * int64_t{node - 1}]; }

// Faces and nodes count from 1 but k counts from 0, so the three corners are k = 0, 1, 2.
inline int32_t corner(int32_t face, int32_t k) { return ia[ip_csup_conn + 3 * int64_t{face - 1} + k]; }

inline int32_t parent_face(int32_t face) { return ia[ip_csup_face + face - 1]; }

// Unit frame and height of one corner from n x e (|n x e| = |e| for the
// unit normal n); a zero edge gives a zero frame and height.
void corner_frame(const double n[3], const double e[3], double sign, double area, float* out) {
  // The cross product lies in the plane and normal to the edge; sign turns it towards the opposite
  // corner. The height follows from area = edge * height / 2.
  double v[3];
  cross3(n, e, v);
  double length = 0.0;
  normalize3(v, length);
  for (int d = 0; d < 3; ++d) out[d] = static_cast<float>(sign * v[d]);
  out[3] = length > 0.0 ? static_cast<float>(2.0 * area / length) : 0.0f;
}

void one_face_geometry(int32_t j) {
  const double* x1 = node_xyz(corner(j, 0));
  const double* x2 = node_xyz(corner(j, 1));
  const double* x3 = node_xyz(corner(j, 2));
  double a[3], b[3], n[3];
  for (int d = 0; d < 3; ++d) {
    a[d] = x1[d] - x3[d];
    b[d] = x2[d] - x3[d];
  }
  // The cross product has twice the triangle's area as its length, hence the factor 0.5 below.
  // Reversing the corner order flips this normal.
  cross3(a, b, n);
  double length = 0.0;
  normalize3(n, length);
  const double area = 0.5 * length;
  float* h1 = &contact_face_word(ip_csup_h1, j, 1);
  float* h2 = &contact_face_word(ip_csup_h2, j, 1);
  float* h3 = &contact_face_word(ip_csup_h3, j, 1);
  if (area > 0.0) {
    double e[3];
    // Example: x1 = (0,0,0), x2 = (2,0,0), x3 = (0,1,0) give n = +z and area 1. Here b = (2,-1,0),
    // n x b = (1,2,0), and the sign -1 turns it towards corner 1; the height is 2 / sqrt(5) =
    // 0.894. The other two edges already yield vectors towards their corners, with heights 2 and
    // 1.
    corner_frame(n, b, -1.0, area, h1);  // edge x2 - x3, opposite corner 1
    corner_frame(n, a, 1.0, area, h2);   // edge x1 - x3, opposite corner 2
    for (int d = 0; d < 3; ++d) e[d] = x2[d] - x1[d];
    corner_frame(n, e, 1.0, area, h3);  // edge x2 - x1, opposite corner 3
  }
  // A degenerate face stores zeros throughout (heights 0 mark it), never
  // the NaN of a division by its zero edge lengths.
  if (area <= 0.0 || h1[3] == 0.0f || h2[3] == 0.0f || h3[3] == 0.0f) {
    for (float* h : {h1, h2, h3})
      for (int k = 0; k < 4; ++k) h[k] = 0.0f;
    for (double& c : n) c = 0.0;
  }
  float* norm = &contact_face_word(ip_csup_norm, j, 1);
  for (int d = 0; d < 3; ++d) norm[d] = static_cast<float>(n[d]);
  // Taken from the stored height, because a height can vanish in single precision while the area
  // is still positive; normal, area and frames then become 0 together.
  const float stored_area = h1[3] == 0.0f ? 0.0f : static_cast<float>(area);
  norm[3] = stored_area;
  sa[ip_csup_area + j - 1] = stored_area;
}

}  // namespace

void contact_face_geometry() {
  const int32_t n = n_contact_faces;
  const int32_t team = team_size(n, 150);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t j = 1; j <= n; ++j) {
    // A triangle whose parent face has left the exterior is skipped and keeps the values of its
    // last update.
    if (ia[ip_face_ext + parent_face(j) - 1] != 0) one_face_geometry(j);
  }
}

void face_bulge_heights() {
  const int32_t faces = n_faces;
  // Cleared for all faces first, so that those skipped in the loop read as flat.
  std::fill(&sa[ip_csup_fcrv], &sa[ip_csup_fcrv] + 2 * int64_t{faces}, 0.0f);
  const int32_t team = team_size(faces, 150);
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t type = face_type(f);
    if (ia[ip_face_ext + f - 1] == 0 || type == 1) continue;
    int32_t nodes[max_face_nodes];
    face_nodes(f, nodes);
    const double* c = &ra[ip_face_center + 3 * int64_t{f - 1}];
    const double* nf = &ra[ip_face_norm + 3 * int64_t{f - 1}];
    double out = 0.0, in = 0.0;
    const int32_t count = face_type_node_count(type);
    for (int32_t k = 0; k < count; ++k) {
      if (nodes[k] == 0) continue;
      const double* x = node_xyz(nodes[k]);
      // Signed distance from the mean plane. Distances of 0.2 and -0.1 give out = 0.2 and in =
      // 0.1; both start at 0 and so never turn negative.
      const double d = (x[0] - c[0]) * nf[0] + (x[1] - c[1]) * nf[1] + (x[2] - c[2]) * nf[2];
      out = std::max(out, d);
      in = std::max(in, -d);
    }
    sa[ip_csup_fcrv + 2 * int64_t{f - 1}] = static_cast<float>(out);
    sa[ip_csup_fcrv + 2 * int64_t{f - 1} + 1] = static_cast<float>(in);
  }
}

double contact_face_search_sizes() {
  const int32_t n = n_contact_faces;
  // Inactive faces are skipped below and keep this 0.
  std::fill(&sa[ip_csup_gpu_pene], &sa[ip_csup_gpu_pene] + n, 0.0f);
  double area_sum = 0.0, smallest = 1e20;
  int32_t count = 0;
  // Serial: the area sum is a reduction in face order.
  for (int32_t j = 1; j <= n; ++j) {
    if (ia[ip_csup_active + j - 1] != 1) continue;
    const int32_t f = parent_face(j);
    // The clamp keeps the table index within 1..6 whatever type code comes back.
    const double factor = curvature_factor[std::clamp(face_type(f), 1, 6)];
    const double bulge = std::max(sa[ip_csup_fcrv + 2 * int64_t{f - 1}], sa[ip_csup_fcrv + 2 * int64_t{f - 1} + 1]);
    sa[ip_csup_crv + j - 1] = static_cast<float>(factor * bulge);
    const double area = sa[ip_csup_area + j - 1];
    area_sum += area;
    smallest = std::min(smallest, area);
    ++count;
  }
  // The mean area puts a floor under the length, so one sliver cannot shrink it. Areas 4, 4 and
  // 0.01 give max(0.1, 0.2 * sqrt(2.67)) = 0.327. Without active faces the start value 1e20 yields
  // 1e10.
  const double length =
      std::max(std::sqrt(smallest), static_cast<double>(0.2f) * std::sqrt(area_sum / std::max(1, count)));
  for (int32_t j = 1; j <= n; ++j) {
    if (ia[ip_csup_active + j - 1] != 1) continue;
    const int32_t f = parent_face(j);
    const double factor = curvature_factor[std::clamp(face_type(f), 1, 6)];
    double v = 0.0;
    // The points of face j run from its own pointer up to, but not including, that of face j + 1;
    // a face without points leaves v at 0.
    for (int32_t p = ia[ip_csup_ptr_pene + j - 1]; p < ia[ip_csup_ptr_pene + j]; ++p)
      v = std::max(v, static_cast<double>(sa[ip_csup_pene + p - 1]));
    // Both sides of the bulge are kept apart here, whereas the allowance stored above takes the
    // larger of the two.
    sa[ip_csup_gpu_crv + 2 * int64_t{j - 1}] = static_cast<float>(factor * sa[ip_csup_fcrv + 2 * int64_t{f - 1}]);
    sa[ip_csup_gpu_crv + 2 * int64_t{j - 1} + 1] =
        static_cast<float>(factor * sa[ip_csup_fcrv + 2 * int64_t{f - 1} + 1]);
    double deepest = 0.0, fastest = 0.0;
    for (int k = 0; k < 3; ++k) {
      const int32_t node = corner(j, k);
      deepest = std::max(deepest, static_cast<double>(sa[ip_csup_npene + 5 * int64_t{node - 1}]));
      fastest = std::max(fastest, ra[ip_node_vabs + node - 1]);
    }
    sa[ip_csup_gpu_pene + j - 1] = static_cast<float>(deepest);
    const double area = sa[ip_csup_area + j - 1];
    // In the first step the depth taken from the nodes is replaced by a thickness estimate. The
    // area test keeps degenerate faces out of the division.
    if (sim_time == 0.0 && area > 0.0) {
      const double density = part_density(std::abs(ia[ip_csup_part + j - 1]));
      const double thickness = sa[ip_csup_dens + j - 1] / (area * density);
      const double s = 0.01 * std::sqrt(area) + (v + sa[ip_csup_crv + j - 1] + fastest * time_step);
      // The thickness is capped by the face size but never falls below s. With sqrt(area) = 10 and
      // thickness 4, s = 1 gives 4 and s = 6 gives 6.
      sa[ip_csup_gpu_pene + j - 1] = static_cast<float>(std::max(std::min(thickness, std::sqrt(area)), s));
    }
  }
  return length;
}
