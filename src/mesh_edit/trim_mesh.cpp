#include "mesh_edit/trim_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_queries.h"
#include "database/element_relations.h"
#include "database/element_topology.h"
#include "database/face_queries.h"
#include "database/integration_point_state.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "maths/vector_routines.h"
#include "mesh_edit/surface_projection.h"
#include "mesh_edit/trim_corrections.h"
#include "mesh_edit/trim_displacements.h"
#include "mesh_edit/trim_fill.h"
#include "mesh_edit/trim_reshape.h"
#include "mesh_edit/trim_segments.h"
#include "state/mesh_counts.h"
#include "state/physics_counts.h"
#include "state/run_control.h"

namespace {

constexpr int32_t record_width = 20;
constexpr int32_t hexc = 6, pric = 9;
constexpr double applied = 1e20;

double& trim_time(int32_t k) { return ra[ip_trim_rdata + int64_t{record_width} * (k - 1)]; }
bool due(int32_t k) { return sim_time > trim_time(k); }

double* coord(int32_t node) { return ra + ip_node_coord + 3 * int64_t{node - 1}; }
double* trial(int32_t node) { return ra + ip_trim_xproj + 3 * int64_t{node - 1}; }
int32_t& projected(int32_t node) { return ia[ip_trim_iproj + node - 1]; }

// Corner accessor of the quadrilateral edge collapse.
int32_t hexahedron_corner(int32_t element, int32_t family, int32_t k) {
  int32_t nodes[64];
  ELEMENT_NODES(&element, &family, nodes);
  return nodes[k - 1];
}

// Work data of one trim_mesh call and the line being applied.
struct TrimWork {
  std::vector<int32_t> side;         // per node: +1 / -1 at its last classification
  std::vector<int32_t> marks;        // per face: the last selected element at it
  std::vector<int32_t> segment;      // per node: nearest segment of pass 1, 0 none
  std::vector<double> seg_normal;    // per node: c of its nearest segment
  std::vector<double> normals;       // per node: the trimming node normals
  std::vector<int32_t> parts;        // per part: 1 in the line's part list
  std::vector<double> work[10];      // per family and element: step_work
  const double* points = nullptr;
  int32_t point_count = 0;
  double n[3] = {0.0, 0.0, 0.0};
  int32_t seed = 0;
  int32_t seed_side = 0;
};

bool selected(const TrimWork& w, int32_t element, int32_t family) {
  return w.parts[static_cast<size_t>(element_part(element, family))] != 0;
}

void fail_element(const TrimServices& s, const TrimWork& w, int32_t element, int32_t family) {
  if (element_fail_get(element, family) != 1)
    s.remove_element(element, family, w.work[family][static_cast<size_t>(element - 1)]);
}

// This step's stress work of the live elements of the line's parts: the
// stress update booked it, but a removed element's forces never act on the
// nodes, so it goes with the element's removed energy.
void record_step_work(const TrimServices& s, TrimWork& w) {
  for (int32_t family = 1; family <= 9; ++family) {
    w.work[family].assign(static_cast<size_t>(element_count[family]), 0.0);
    for (int32_t e = 1; e <= element_count[family]; ++e)
      if (selected(w, e, family) && element_fail_get(e, family) != 1)
        w.work[family][static_cast<size_t>(e - 1)] = s.step_work(e, family);
  }
}

// Moves a classified corner's surface point onto the exterior faces around
// it (along n) and makes it the node's trial position.
void project_corner(const TrimWork& w, int32_t node, const double p[3]) {
  double point[3] = {p[0], p[1], p[2]};
  const int32_t first = ia[ip_node_face_ptr + node - 1];
  const int32_t count = ia[ip_node_face_ptr + node] - first;
  project_to_node_faces(point, ra + ip_node_coord, ra + ip_node_norm, ia + ip_node_face_list + first - 1,
                        count, ia + ip_face_1, ra + ip_face_norm, w.n, node);
  for (int i = 0; i < 3; ++i) trial(node)[i] = point[i];
  projected(node) = 1;
}

void classify_family(const TrimServices& s, TrimWork& w, int32_t family, int32_t pass) {
  const int32_t corners = family_corner_count(family);
  int32_t nodes[64];
  double x[8][3], normals[8][3];
  int32_t exterior[8];
  TrimElementClass out;
  for (int32_t e = 1; e <= element_count[family]; ++e) {
    // A failed element is material no longer: cutting it again would move
    // its corners and drag the live elements that share them.
    if (!selected(w, e, family) || element_fail_get(e, family) == 1) continue;
    ELEMENT_NODES(&e, &family, nodes);
    for (int32_t l = 0; l < corners; ++l) {
      const int32_t node = nodes[l];
      for (int32_t p = ia[ip_node_face_ptr + node - 1]; p < ia[ip_node_face_ptr + node]; ++p) {
        const int32_t f = ia[ip_node_face_list + p - 1];
        if (ia[ip_face_ext + f - 1] != 0) w.marks[static_cast<size_t>(f - 1)] = e;
      }
      for (int i = 0; i < 3; ++i) {
        x[l][i] = coord(node)[i];
        normals[l][i] = w.normals[3 * static_cast<size_t>(node - 1) + i];
      }
      exterior[l] = ia[ip_node_ext + node - 1];
    }
    classify_trim_element(x, corners, exterior, normals, w.points, w.point_count, w.n, w.seed_side, out);
    for (int32_t l = 0; l < corners; ++l) {
      const size_t node = static_cast<size_t>(nodes[l] - 1);
      w.side[node] = out.s[l] > 0.0 ? 1 : -1;
      for (int i = 0; i < 3; ++i) w.seg_normal[3 * node + i] = out.c[l][i];
    }
    if (!out.cut) continue;
    if (pass == 1) {
      for (int32_t l = 0; l < corners; ++l) w.segment[static_cast<size_t>(nodes[l] - 1)] = out.segment[l];
      continue;
    }
    if (out.fails) fail_element(s, w, e, family);
    for (int32_t l = 0; l < corners; ++l)
      if (out.moves[l]) project_corner(w, nodes[l], out.p[l]);
  }
}

// The node normals of the projection: the sum of the normals of the faces
// all of whose corners belong to cut elements, made unit; a node without
// such a face keeps its surface normal.
void rebuild_trim_normals(TrimWork& w) {
  std::fill(w.normals.begin(), w.normals.end(), 0.0);
  for (int32_t f = 1; f <= n_faces; ++f) {
    const int32_t* corners = ia + face_record(f);
    bool all = true;
    for (int32_t c = 0; c < 4; ++c)
      if (corners[c] != 0 && w.segment[static_cast<size_t>(corners[c] - 1)] == 0) all = false;
    if (!all) continue;
    for (int32_t c = 0; c < 4; ++c) {
      if (corners[c] == 0) continue;
      for (int i = 0; i < 3; ++i)
        w.normals[3 * static_cast<size_t>(corners[c] - 1) + i] += ra[ip_face_norm + 3 * int64_t{f - 1} + i];
    }
  }
  for (int32_t k = 1; k <= n_nodes; ++k) {
    double* v = &w.normals[3 * static_cast<size_t>(k - 1)];
    double len = 0.0;
    normalize3(v, len);
    if (len == 0.0)
      for (int i = 0; i < 3; ++i) v[i] = ra[ip_node_norm + 3 * int64_t{k - 1} + i];
  }
}

TrimCorners gather_corners(const TrimWork& w, const int32_t* nodes) {
  TrimCorners c{};
  for (int32_t j = 0; j < 8; ++j) {
    const int32_t node = nodes[j];
    const size_t k = static_cast<size_t>(node - 1);
    for (int i = 0; i < 3; ++i) {
      c.x[j][i] = trial(node)[i];
      c.normal[j][i] = w.seg_normal[3 * k + i];
    }
    c.projected[j] = projected(node);
    c.segment[j] = w.segment[k];
    c.side[j] = w.side[k];
  }
  return c;
}

void scatter_corners(const TrimCorners& c, const int32_t* nodes) {
  for (int32_t j = 0; j < 8; ++j)
    for (int i = 0; i < 3; ++i) trial(nodes[j])[i] = c.x[j][i];
}

bool touches_projected(const int32_t* nodes, int32_t corners) {
  for (int32_t c = 0; c < corners; ++c)
    if (projected(nodes[c]) != 0) return true;
  return false;
}

// The corrections of the trial corner positions of cubic hexahedra, the
// volume check before the move between the first and the others.
void correct_trial_positions(const TrimServices& s, TrimWork& w) {
  int32_t family = hexc;
  int32_t nodes[64];
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    TrimCorners c = gather_corners(w, nodes);
    if (trim_sharpen_corner(c, w.points, w.point_count)) scatter_corners(c, nodes);
  }
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    if (touches_projected(nodes, 8) && element_fail_get(e, hexc) != 1 && s.hexc_volume_ratio(e) < 0.1)
      fail_element(s, w, e, hexc);
  }
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    if (!selected(w, e, hexc) || element_fail_get(e, hexc) == 1) continue;
    ELEMENT_NODES(&e, &family, nodes);
    TrimCorners c = gather_corners(w, nodes);
    double face_normals[6][3];
    for (int32_t j = 0; j < 6; ++j) {
      const int32_t f = element_face(j + 1, e, hexc);
      for (int i = 0; i < 3; ++i) face_normals[j][i] = ra[ip_face_norm + 3 * int64_t{f - 1} + i];
    }
    if (trim_repair_folded_faces(c, face_normals)) scatter_corners(c, nodes);
  }
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    TrimCorners c = gather_corners(w, nodes);
    if (trim_fix_collinear(c)) scatter_corners(c, nodes);
  }
  const TrimCollapseArrays collapse{ra + ip_trim_xproj, ia + ip_trim_iproj, ia + ip_face_1, n_faces,
                                    ia + ip_node_ccon1, ia + ip_node_ccon2, hexahedron_corner};
  trim_collapse_quad_edges(collapse, w.n);
}

void reshape_higher_order_nodes(TrimWork& w) {
  const TrimReshapeArrays a{ia + ip_trim_iproj, ra + ip_trim_xproj, ia + ip_face_ext,
                            ra + ip_face_norm,  ra + ip_face_area,  ia + ip_face_1,
                            w.marks.data(),     ra + ip_node_coord, ra + ip_node_norm,
                            ia + ip_node_ext,   ia + ip_node_face_ptr, ia + ip_node_face_list};
  int32_t nodes[64], faces[6];
  int32_t family = hexc;
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    for (int32_t j = 0; j < 6; ++j) faces[j] = element_face(j + 1, e, hexc);
    trim_reshape_hexc(e, nodes, faces, w.n, a);
  }
  family = pric;
  for (int32_t e = 1; e <= element_count[pric]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    trim_reshape_pric(e, nodes, w.n, a);
  }
}

// Coordinates of the moved nodes and their displacements. A node the trim
// did not move keeps its displacement value: for a higher-order node that
// value is a weight coefficient, not coordinate minus initial coordinate.
void commit_positions() {
  for (int32_t k = 1; k <= n_nodes; ++k) {
    double* x = coord(k);
    const double* t = trial(k);
    if (x[0] == t[0] && x[1] == t[1] && x[2] == t[2]) continue;
    for (int i = 0; i < 3; ++i) {
      x[i] = t[i];
      ra[ip_node_disp + 3 * int64_t{k - 1} + i] = t[i] - ra[ip_node_ini_coord + 3 * int64_t{k - 1} + i];
    }
  }
}

void reset_moved_geometry(const TrimServices& s, const TrimWork& w) {
  int32_t nodes[64];
  for (int32_t family : {hexc, pric}) {
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      ELEMENT_NODES(&e, &family, nodes);
      if (!touches_projected(nodes, family_corner_count(family))) continue;
      const bool live = element_fail_get(e, family) != 1;
      const double elastic = live ? s.elastic_energy(e, family) : 0.0;
      double ratio = 1.0;
      s.reset_geometry(e, family, ratio);
      if (ratio < 0.1) {
        fail_element(s, w, e, family);
      } else if (live && ratio < 1.0 && selected(w, e, family)) {
        s.remove_share(e, family, 1.0 - ratio, elastic, w.work[family][static_cast<size_t>(e - 1)]);
      }
    }
  }
}

void remove_cut_off_side(const TrimServices& s, const TrimWork& w) {
  const TrimFillArrays fill{ia + ip_node_ccon1, ia + ip_node_ccon2, ia + ip_hexc_node, ia + ip_pric_node,
                            ia + ip_trim_iproj, ia + ip_trim_keep,  ia + ip_trim_tmp,  n_nodes};
  trim_kept_nodes(w.seed, fill);
  int32_t nodes[64];
  for (int32_t family = 1; family <= 9; ++family) {
    for (int32_t e = 1; e <= element_count[family]; ++e) {
      if (!selected(w, e, family) || element_fail_get(e, family) == 1) continue;
      ELEMENT_NODES(&e, &family, nodes);
      if (trim_removes_element(nodes, family_corner_count(family), ia + ip_trim_keep, ia + ip_trim_iproj))
        fail_element(s, w, e, family);
    }
  }
}

void apply_trim_line(const TrimServices& s, TrimWork& w, int32_t k) {
  for (int32_t node = 1; node <= n_nodes; ++node)
    for (int i = 0; i < 3; ++i) trial(node)[i] = coord(node)[i];
  trim_time(k) = applied;
  const double* rdata = &ra[ip_trim_rdata + int64_t{record_width} * (k - 1)];
  for (int i = 0; i < 3; ++i) w.n[i] = rdata[1 + i];
  w.seed = ia[ip_trim_idata + int64_t{record_width} * (k - 1)];
  const int32_t first_point = ia[ip_trim_ptr_line + k - 1];
  w.point_count = ia[ip_trim_ptr_line + k] - first_point;
  w.points = ra + ip_trim_line + 3 * int64_t{first_point - 1};
  std::fill(w.parts.begin(), w.parts.end(), 0);
  for (int32_t j = ia[ip_trim_ptr_plist + k - 1]; j < ia[ip_trim_ptr_plist + k]; ++j)
    w.parts[static_cast<size_t>(ia[ip_trim_plist + j - 1])] = 1;
  for (int32_t node = 1; node <= n_nodes; ++node)
    for (int i = 0; i < 3; ++i) w.normals[3 * static_cast<size_t>(node - 1) + i] = ra[ip_node_norm + 3 * int64_t{node - 1} + i];
  std::fill(w.segment.begin(), w.segment.end(), 0);
  record_step_work(s, w);
  w.seed_side = trim_seed_side(w.points, w.point_count, w.n, w.seed > 0 ? coord(w.seed) : nullptr);

  for (int32_t family : {hexc, pric}) classify_family(s, w, family, 1);
  rebuild_trim_normals(w);
  for (int32_t family : {hexc, pric}) classify_family(s, w, family, 2);
  correct_trial_positions(s, w);
  reshape_higher_order_nodes(w);
  commit_positions();
  reset_moved_geometry(s, w);
  higher_order_disp_from_coords();
  remove_cut_off_side(s, w);
}

}  // namespace

bool trim_line_due() {
  for (int32_t k = 1; k <= trim_count; ++k)
    if (due(k)) return true;
  return false;
}

void trim_mesh(const TrimServices& services) {
  if (!trim_line_due()) return;
  const size_t nodes = static_cast<size_t>(n_nodes);
  TrimWork w;
  w.side.assign(nodes, 0);
  w.marks.assign(static_cast<size_t>(n_faces), 0);
  w.segment.assign(nodes, 0);
  w.seg_normal.assign(3 * nodes, 0.0);
  w.normals.assign(3 * nodes, 0.0);
  w.parts.assign(static_cast<size_t>(n_parts) + 1, 0);
  for (int32_t k = 1; k <= trim_count; ++k) {
    for (int32_t node = 1; node <= n_nodes; ++node) projected(node) = ia[ip_trim_keep + node - 1] = 0;
    if (!due(k)) continue;
    apply_trim_line(services, w, k);
  }
  services.surface_changed();
}
