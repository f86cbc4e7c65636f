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
#include "mesh_edit/trim_displacements.h"
#include "mesh_edit/trim_fill.h"
#include "mesh_edit/trim_reshape.h"
#include "mesh_edit/trim_segments.h"
#include "state/family_codes.h"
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

// Work data of one trim_mesh call and the line being applied.
struct TrimWork {
  std::vector<int32_t> side;         // per node: +1 / -1 at its last classification
  std::vector<int32_t> marks;        // per face: the last selected element at it
  std::vector<int32_t> segment;      // per node: nearest segment of a cut element's corner, 0 none
  std::vector<double> seg_normal;    // per node: c of its nearest segment
  std::vector<double> crossing;      // per node: the sum of its nearest edge crossings (3 reals)
  std::vector<int32_t> crossings;    // per node: their number
  std::vector<double> crossing_gap;  // per node: its distance from them; -1 none
  std::vector<uint8_t> on_surface;   // per node: a cut element's corner at s = 0
  std::vector<int32_t> parts;        // per part: 1 in the line's part list
  std::vector<double> work[10];      // per family and element: step_work
  std::vector<uint8_t> removed[10];  // per family and element: removed by this line
  // The cut elements of the line: family, element and the corners' s.
  struct Cut {
    int32_t family, element;
    double s[8];
  };
  std::vector<Cut> cut;
  const double* points = nullptr;
  int32_t point_count = 0;
  double n[3] = {0.0, 0.0, 0.0};
  int32_t seed = 0;
  int32_t seed_side = 0;
};

bool selected(const TrimWork& w, int32_t element, int32_t family) {
  return w.parts[static_cast<size_t>(element_part(element, family))] != 0;
}

void fail_element(const TrimServices& s, TrimWork& w, int32_t element, int32_t family) {
  if (element_fail_get(element, family) == 1) return;
  s.remove_element(element, family, w.work[family][static_cast<size_t>(element - 1)]);
  w.removed[family][static_cast<size_t>(element - 1)] = 1;
}

// This step's stress work of the live elements of the line's parts: the
// stress update booked it, but a removed element's forces never act on the
// nodes, so it goes with the element's removed energy.
void record_step_work(const TrimServices& s, TrimWork& w) {
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
    w.work[family].assign(static_cast<size_t>(element_count[family]), 0.0);
    w.removed[family].assign(static_cast<size_t>(element_count[family]), 0);
    for (int32_t e = 1; e <= element_count[family]; ++e)
      if (selected(w, e, family) && element_fail_get(e, family) != 1)
        w.work[family][static_cast<size_t>(e - 1)] = s.step_work(e, family);
  }
}

// The corners of the selected elements against the line: the side flags,
// the face marks, and for every element the surface cuts, where each of
// its edges from a seed-side corner (s > 0) to a far corner (s < 0) crosses
// the surface (linearly in s along the straight edge: on a planar surface
// the crossing itself). The far corner keeps the crossing nearest to it
// (the mean of equally near ones), so that it moves as little as it can
// and every element that shares it agrees; a corner at s = 0 lies in the
// surface already.
void classify_family(TrimWork& w, int32_t family) {
  const int32_t corners = family_corner_count(family), edges = family_edge_count(family);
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
        normals[l][i] = ra[ip_node_norm + 3 * int64_t{node - 1} + i];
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
    TrimWork::Cut cut{family, e, {}};
    for (int32_t l = 0; l < corners; ++l) {
      cut.s[l] = out.s[l];
      w.segment[static_cast<size_t>(nodes[l] - 1)] = out.segment[l];
      if (out.s[l] == 0.0) w.on_surface[static_cast<size_t>(nodes[l] - 1)] = 1;
    }
    w.cut.push_back(cut);
    for (int32_t k = 1; k <= edges; ++k) {
      const int32_t* ends = local_edge_nodes(family, k);
      int32_t a = ends[0] - 1, b = ends[1] - 1;
      if (out.s[a] < 0.0) std::swap(a, b);
      if (!(out.s[a] > 0.0 && out.s[b] < 0.0)) continue;
      const double t = out.s[a] / (out.s[a] - out.s[b]);
      const size_t far = static_cast<size_t>(nodes[b] - 1);
      double point[3], gap = 0.0;
      for (int i = 0; i < 3; ++i) {
        point[i] = x[a][i] + t * (x[b][i] - x[a][i]);
        gap += (x[b][i] - point[i]) * (x[b][i] - point[i]);
      }
      double& best = w.crossing_gap[far];
      if (best >= 0.0 && gap > best * (1.0 + 1e-9)) continue;
      if (best < 0.0 || gap < best * (1.0 - 1e-9)) {
        for (int i = 0; i < 3; ++i) w.crossing[3 * far + i] = 0.0;
        w.crossings[far] = 0;
        best = gap;
      }
      for (int i = 0; i < 3; ++i) w.crossing[3 * far + i] += point[i];
      ++w.crossings[far];
    }
  }
}

// Every far corner that some edge crossing reached moves to its nearest
// crossing (the mean of equally near ones); a corner in the surface stays. Both count as projected.
// Seed-side corners never move.
void place_far_corners(TrimWork& w) {
  for (int32_t node = 1; node <= n_nodes; ++node) {
    const size_t k = static_cast<size_t>(node - 1);
    if (w.crossing_gap[k] >= 0.0) {
      for (int i = 0; i < 3; ++i) trial(node)[i] = w.crossing[3 * k + i] / w.crossings[k];
      projected(node) = 1;
    } else if (w.on_surface[k] != 0) {
      projected(node) = 1;
    }
  }
}

// A cut element keeps the material on the seed side when every far corner
// of it found a place in the surface; one with a far corner that no
// crossing reached (a seed-side corner or edge cut off, the rest far) is
// removed, its corners left where they are.
void remove_uncovered_cut_elements(const TrimServices& s, TrimWork& w) {
  int32_t nodes[64];
  for (const TrimWork::Cut& cut : w.cut) {
    int32_t family = cut.family, e = cut.element;
    ELEMENT_NODES(&e, &family, nodes);
    for (int32_t l = 0; l < family_corner_count(family); ++l) {
      if (cut.s[l] < 0.0 && projected(nodes[l]) == 0) {
        fail_element(s, w, e, family);
        break;
      }
    }
  }
}

bool touches_projected(const int32_t* nodes, int32_t corners) {
  for (int32_t c = 0; c < corners; ++c)
    if (projected(nodes[c]) != 0) return true;
  return false;
}

// Cubic hexahedra already strongly compressed (under a tenth of their
// stored volume) that the move would touch fail before it.
void fail_compressed_elements(const TrimServices& s, TrimWork& w) {
  int32_t family = hexc;
  int32_t nodes[64];
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    ELEMENT_NODES(&e, &family, nodes);
    if (touches_projected(nodes, 8) && element_fail_get(e, hexc) != 1 && s.hexc_volume_ratio(e) < 0.1)
      fail_element(s, w, e, hexc);
  }
}

void reshape_higher_order_nodes(TrimWork& w) {
  const TrimReshapeArrays a{ia + ip_trim_iproj, ra + ip_trim_xproj, ia + ip_face_ext,
                            ra + ip_face_norm,  ra + ip_face_area,  ia + ip_face_1,
                            w.marks.data(),     ra + ip_node_coord, ra + ip_node_norm,
                            ia + ip_node_ext,   ia + ip_node_face_ptr, ia + ip_node_face_list};
  int32_t nodes[64], faces[6];
  int32_t family = hexc;
  // The elements this line removed place nothing: their nodes shared with
  // kept elements are those elements' to place.
  for (int32_t e = 1; e <= element_count[hexc]; ++e) {
    if (w.removed[hexc][static_cast<size_t>(e - 1)] != 0) continue;
    ELEMENT_NODES(&e, &family, nodes);
    for (int32_t j = 0; j < 6; ++j) faces[j] = element_face(j + 1, e, hexc);
    trim_reshape_hexc(e, nodes, faces, w.n, a);
  }
  family = pric;
  for (int32_t e = 1; e <= element_count[pric]; ++e) {
    if (w.removed[pric][static_cast<size_t>(e - 1)] != 0) continue;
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

void reset_moved_geometry(const TrimServices& s, TrimWork& w) {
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

void remove_cut_off_side(const TrimServices& s, TrimWork& w) {
  const TrimFillArrays fill{ia + ip_node_ccon1,    ia + ip_node_ccon2, ia + ip_hexc_node,
                            ia + ip_pric_node,     ia + ip_trim_iproj, ia + ip_trim_keep,
                            ia + ip_trim_tmp,      n_nodes,            w.removed[hexc].data(),
                            w.removed[pric].data()};
  trim_kept_nodes(w.seed, fill);
  int32_t nodes[64];
  for (int32_t family = first_solid_family; family <= last_solid_family; ++family) {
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
  std::fill(w.segment.begin(), w.segment.end(), 0);
  std::fill(w.crossing_gap.begin(), w.crossing_gap.end(), -1.0);
  std::fill(w.crossings.begin(), w.crossings.end(), 0);
  std::fill(w.on_surface.begin(), w.on_surface.end(), 0);
  w.cut.clear();
  record_step_work(s, w);
  w.seed_side = trim_seed_side(w.points, w.point_count, w.n, w.seed > 0 ? coord(w.seed) : nullptr);

  for (int32_t family : {hexc, pric}) classify_family(w, family);
  place_far_corners(w);
  remove_uncovered_cut_elements(s, w);
  fail_compressed_elements(s, w);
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
  w.crossing.assign(3 * nodes, 0.0);
  w.crossings.assign(nodes, 0);
  w.crossing_gap.assign(nodes, -1.0);
  w.on_surface.assign(nodes, 0);
  w.parts.assign(static_cast<size_t>(n_parts) + 1, 0);
  for (int32_t k = 1; k <= trim_count; ++k) {
    for (int32_t node = 1; node <= n_nodes; ++node) projected(node) = ia[ip_trim_keep + node - 1] = 0;
    if (!due(k)) continue;
    apply_trim_line(services, w, k);
  }
  services.surface_changed();
}
