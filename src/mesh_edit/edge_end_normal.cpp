#include "mesh_edit/edge_end_normal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/element_relations.h"
#include "database/face_queries.h"
#include "database/split_services.h"
#include "mesh_edit/surface_geometry.h"
#include "database/element_topology.h"
#include "maths/vector_routines.h"

namespace {

struct FaceNormal {
  int32_t face;
  double n[3];
  double weight;
  int32_t group;
};

struct Collected {
  std::vector<FaceNormal> faces;
  double edge_sum[3] = {0, 0, 0};
  bool linear = false;  // a free face of a linear element at a split edge
};

bool is_corner(int32_t node, const int32_t corners[4]) {
  return node != 0 && (corners[0] == node || corners[1] == node || corners[2] == node ||
                       corners[3] == node);
}

void add_to(double sum[3], const double n[3]) {
  for (int32_t i = 0; i < 3; ++i) sum[i] += n[i];
}

// Angle at the node between the edges to the triangle's two other corners.
double triangle_corner_angle(int32_t node, const int32_t corners[4]) {
  int32_t others[2], count = 0;
  for (int32_t k = 0; k < 3; ++k)
    if (corners[k] != node && count < 2) others[count++] = corners[k];
  const double* x = &ra[ip_node_coord + 3 * int64_t{node - 1}];
  double e[2][3];
  for (int32_t j = 0; j < 2; ++j) {
    const double* y = &ra[ip_node_coord + 3 * int64_t{others[j] - 1}];
    for (int32_t i = 0; i < 3; ++i) e[j][i] = y[i] - x[i];
    double length = 0.0;
    normalize3(e[j], length);
  }
  return clamped_acos(dot3(e[0], e[1]));
}

// The normals of the faces around the end node: boundary faces, and (for a
// node with the interior mark) faces between two elements of one family of
// which exactly one belongs to the edge's part, turned to point out of it.
void collect_node_face_normals(const EdgeEnd& end, const SmoothingSettings& settings,
                               Collected& out) {
  const int32_t node = end.node;
  for (int32_t p = ia[ip_node_ccon1 + node - 1]; p < ia[ip_node_ccon1 + node]; ++p) {
    const int32_t element = ia[ip_node_ccon2 + 2 * int64_t{p - 1}];
    const int32_t family = ia[ip_node_ccon2 + 2 * int64_t{p - 1} + 1];
    for (int32_t k = 1; k <= family_face_count(family); ++k) {
      const int32_t f = element_face(k, element, family);
      if (f == 0) continue;
      const int64_t record = face_record(f);
      int32_t corners[4];
      for (int32_t c = 0; c < 4; ++c) corners[c] = split_representative(ia[record + c]);
      if (!is_corner(node, corners)) continue;
      const int32_t first = ia[ip_face_2 + f - 1], owners = ia[ip_face_2 + f] - first;
      double sign = 1.0;
      if (owners == 2) {
        const int32_t e1 = ia[ip_face_3 + 2 * int64_t{first - 1}];
        const int32_t f1 = ia[ip_face_3 + 2 * int64_t{first - 1} + 1];
        const int32_t e2 = ia[ip_face_3 + 2 * int64_t{first}];
        const int32_t f2 = ia[ip_face_3 + 2 * int64_t{first} + 1];
        const bool in1 = element_part(e1, f1) == end.part, in2 = element_part(e2, f2) == end.part;
        if (settings.interior_mark_at(node) != 1 || f1 != f2 || in1 == in2)
          continue;
        sign = in1 ? 1.0 : -1.0;
      } else if (owners != 1) {
        continue;
      }
      FaceNormal entry{f, {0, 0, 0}, 1.0, 0};
      // A face without area has no direction to contribute.
      if (corner_face_normal(corners, ip_node_coord, entry.n) == 0.0) continue;
      for (double& c : entry.n) c *= sign;
      if (corners[3] == 0) entry.weight = triangle_corner_angle(node, corners);
      out.faces.push_back(entry);
      if (is_corner(end.other, corners)) add_to(out.edge_sum, entry.n);
    }
  }
}

// The free faces of the split group's records (faces in fields 7 to 9),
// with corners taken through their representatives.
void collect_split_face_normals(const EdgeEnd& end, Collected& out) {
  const int32_t g = end.split_group;
  for (int32_t r = ia[ip_split_ptr + g - 1]; r < ia[ip_split_ptr + g]; ++r) {
    for (int32_t field = 7; field <= 9; ++field) {
      const int32_t f = ia[ip_split_list + 12 * int64_t{r - 1} + field - 1];
      if (f <= 0 || split_face_neighbor(f) != 0) continue;
      const int64_t record = face_record(f);
      int32_t corners[4];
      for (int32_t c = 0; c < 4; ++c) corners[c] = ia[record + c];
      if (corners[3] == 0) corners[3] = corners[2];
      for (int32_t& c : corners) c = split_representative(c);
      FaceNormal entry{f, {0, 0, 0}, 1.0, 0};
      corner_face_normal(corners, ip_node_coord, entry.n);
      out.faces.push_back(entry);
      if (is_corner(end.other, corners)) {
        add_to(out.edge_sum, entry.n);
        if (ia[ip_face_3 + 2 * int64_t{ia[ip_face_2 + f - 1] - 1} + 1] < 3) out.linear = true;
      }
    }
  }
}

// Grows group g from its members: a face joins when its normal is within
// the angle of a member's or nearly opposite to it.
void grow_group(std::vector<FaceNormal>& faces, int32_t g, double cos_limit) {
  for (bool added = true; added;) {
    added = false;
    for (const FaceNormal& member : faces) {
      if (member.group != g) continue;
      for (FaceNormal& other : faces) {
        if (other.group != 0) continue;
        const double c = dot3(member.n, other.n);
        if (c > cos_limit || std::fabs(c) > 0.999) {
          other.group = g;
          added = true;
        }
      }
    }
  }
}

void remove_component(double v[3], const double along[3]) {
  const double c = dot3(v, along);
  for (int32_t i = 0; i < 3; ++i) v[i] -= c * along[i];
}

void normalize(double v[3]) {
  double length = 0.0;
  normalize3(v, length);
}

}  // namespace

void edge_end_normal(EdgeEnd& end, const SmoothingSettings& settings) {
  const double* x_end = &ra[ip_node_coord + 3 * int64_t{end.node - 1}];
  const double* x_other = &ra[ip_node_coord + 3 * int64_t{end.other - 1}];
  double w[3], lw = 0.0, e_hat[3], e_length = 0.0;
  for (int32_t i = 0; i < 3; ++i) {
    w[i] = settings.axis_at(end.node, i) + settings.axis_at(end.other, i);
    e_hat[i] = x_end[i] - x_other[i];
  }
  normalize3(w, lw);
  normalize3(e_hat, e_length);
  end.cap = 0;

  Collected collected;
  if (end.split_group != 0) {
    collect_split_face_normals(end, collected);
    if (collected.linear) {
      end.angle = end_angle_not_curved;
      return;
    }
  } else {
    collect_node_face_normals(end, settings, collected);
  }
  std::vector<FaceNormal>& faces = collected.faces;

  // Up to three groups of nearly parallel normals; the rest in group 3.
  const double cos_limit = std::cos(end.angle_limit);
  for (int32_t g = 1; g <= 2; ++g) {
    auto first_free = std::find_if(faces.begin(), faces.end(), [](const FaceNormal& f) { return f.group == 0; });
    if (first_free == faces.end()) break;
    first_free->group = g;
    grow_group(faces, g, cos_limit);
  }
  int32_t members[4] = {0, 0, 0, 0};
  for (FaceNormal& f : faces) {
    if (f.group == 0) f.group = 3;
    ++members[f.group];
  }

  // Spread of each group: the smallest cosine between two of its members.
  double spread[4] = {0, 1, 1, 1};
  for (const FaceNormal& a : faces)
    for (const FaceNormal& b : faces)
      if (a.group == b.group) spread[a.group] = std::min(spread[a.group], dot3(a.n, b.n));
  if (std::min({spread[1], spread[2], spread[3]}) > 0.999 && end.mode == end_mode_first)
    end.mode = end_mode_flat;

  // Group normals: weighted sums with the members turned to agree, without
  // their component along the axis when one is given.
  double group_normal[4][3] = {};
  for (const FaceNormal& f : faces) {
    double* sum = group_normal[f.group];
    const double s = dot3(sum, f.n) < 0.0 ? -f.weight : f.weight;
    for (int32_t i = 0; i < 3; ++i) sum[i] += s * f.n[i];
  }
  for (int32_t g = 1; g <= 3; ++g) {
    if (lw != 0.0) remove_component(group_normal[g], w);
    normalize(group_normal[g]);
  }

  // A group that faces along the edge is a cap: never the one chosen.
  const double cap_limit = std::max(0.8, 1.01 * std::sin(end.angle_limit));
  bool is_cap[4] = {false, false, false, false};
  for (int32_t g = 1; g <= 3; ++g) {
    if (dot3(group_normal[g], e_hat) > cap_limit) {
      is_cap[g] = true;
      spread[g] = 2.0;
    }
    if (spread[g] < 0.0) spread[g] = 2.0;
  }

  double chosen_spread = 0.0;
  if (end.mode == end_mode_reference) {
    const double dg = dot3(group_normal[1], end.reference), dh = dot3(group_normal[2], end.reference);
    const double m = std::max({dg, dh, dot3(group_normal[3], end.reference)});
    spread[1] = dg == m ? 0.9 : 2.0;
    spread[2] = dh == m ? 0.9 : 2.0;
    chosen_spread = 0.9;
  } else {
    chosen_spread = std::min({spread[1], spread[2], spread[3]});
  }
  const int32_t chosen = spread[1] == chosen_spread ? 1 : (spread[2] == chosen_spread ? 2 : 3);
  double v[3] = {group_normal[chosen][0], group_normal[chosen][1], group_normal[chosen][2]};

  // At a crease or corner the normal lies in the chosen surface: made
  // orthogonal to the groups that meet it nearly at right angles.
  const double* G = group_normal[1];
  const double* H = group_normal[2];
  const double* I = group_normal[3];
  const double a1 = std::fabs(dot3(v, G)), a2 = std::fabs(dot3(v, H)), a3 = std::fabs(dot3(v, I));
  const int32_t i = members[1], j = members[2], k = members[3];
  auto cross_oriented = [&](const double* p, const double* q, const double* orient) {
    cross3(p, q, v);
    if (dot3(v, orient) < 0.0)
      for (double& c : v) c = -c;
  };
  if (a1 < 0.2 && a2 < 0.2 && i > 0 && j > 0) {
    cross_oriented(G, H, I);
  } else if (a2 < 0.2 && a3 < 0.2 && j > 0 && k > 0) {
    cross_oriented(H, I, G);
  } else if (a3 < 0.2 && a1 < 0.2 && k > 0 && i > 0) {
    cross_oriented(I, G, H);
  } else if (a1 < 0.2 && i > 0) {
    remove_component(v, G);
  } else if (a2 < 0.2 && j > 0) {
    remove_component(v, H);
  } else if (a3 < 0.2 && k > 0) {
    remove_component(v, I);
  }
  normalize(v);

  if (members[chosen] < 4) {
    for (int32_t g = 1; g <= 3; ++g)
      if (is_cap[g]) remove_component(v, group_normal[g]);
    normalize(v);
  }
  end.cap = (is_cap[1] || is_cap[2] || is_cap[3]) ? 1 : 0;

  for (int32_t c = 0; c < 3; ++c) {
    end.normal[c] = v[c];
    end.edge_face_normal[c] = collected.edge_sum[c];
  }
  end.angle = 2.0 * std::asin(std::min(1.0, std::fabs(dot3(v, e_hat))));
  normalize(end.edge_face_normal);
}
