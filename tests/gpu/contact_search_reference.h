// A brute-force host reference of the contact search, in double precision:
// every polygon against every point with the candidate rules of the broad
// phase (no grid), and the fine search over a given candidate list. Each
// decision keeps its margin, so that a comparison with the single-precision
// device search can leave out the decisions that rounding may flip.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "contact_test_model.h"
#include "gpu/kernels/contact_geometry.h"

namespace contact_test {

// Works out, for one contact point at a time, which polygons a contact search should find and
// which slots they should fill. A Reference is built from a model, node coordinates and activity
// flags; candidates() gives 0-based polygon indices in rising order, and fine() takes such a list
// and returns at most four slots with 1-based polygon ids. Both rebuild points, normals and planes
// from the node positions on each call, so nothing is cached and calls may come in any order once
// the tolerances are set. Shape functions are evaluated in float through the contact geometry
// header, while the remaining geometry stays in double.
struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }

// A decision near its threshold (relative to the scale given).
inline bool close_call(double margin, double scale) { return std::fabs(margin) < 2e-5 * scale; }

// Holds the model by reference, so the model must outlive this object; coordinates and activity
// flags are copied, and later changes to the caller's vectors are not seen.
struct Reference {
  const Model& m;
  std::vector<V3> x;             // nodes, this step
  // Only the value 1 lets a polygon take part, either as the owner of a point or as a candidate.
  std::vector<int32_t> active;   // per polygon
  // Read by candidates() alone, and 0 until the caller sets it. The band test there reaches twice
  // this distance.
  double half_tolerance = 0.0;
  double tolerance = 0.0;        // the fine search's
  // Only its sign matters: fine() widens the edge tolerances with depth when it is above 0.
  double sim_time = 1.0;

  Reference(const Model& model, const std::vector<double>& coords, const std::vector<int32_t>& flags)
      : m(model), active(flags) {
    for (size_t n = 0; n < coords.size() / 3; ++n) x.push_back({coords[3 * n], coords[3 * n + 1], coords[3 * n + 2]});
  }

  V3 node(int32_t one_based) const { return x[static_cast<size_t>(one_based - 1)]; }
  std::array<V3, 3> corners(int32_t q) const {
    return {node(m.conn[3 * q]), node(m.conn[3 * q + 1]), node(m.conn[3 * q + 2])};
  }
  // Unit normal and twice the area.
  V3 normal(int32_t q, double& twice_area) const {
    // The cross product fixes the orientation: corners (1,0,0), (0,1,0), (0,0,0) give a normal
    // along +z and a twice-area of 1. A polygon without area yields a zero normal instead of a
    // division by zero.
    const auto c = corners(q);
    const V3 n = cross(c[0] - c[1], c[0] - c[2]);
    twice_area = norm(n);
    return twice_area > 0 ? (1.0 / twice_area) * n : V3{};
  }
  int32_t face_type(int32_t q) const {
    // Faces are numbered from 1 with six record entries each; entry 4 holds a type code from 1,
    // while the shape functions count types from 0.
    return m.face_records[6 * static_cast<size_t>(m.faces[static_cast<size_t>(q)] - 1) + 4] - 1;
  }
  const std::array<int32_t, 16>& face_list(int32_t q) const {
    return m.lists[static_cast<size_t>(m.faces[static_cast<size_t>(q)] - 1)];
  }
  // Takes a 0-based point, while the ranges hold 1-based starts. With ranges {1, 4, 7}, point 3
  // passes polygon 0 because 4 - 1 <= 3, and stops at polygon 1 because 7 - 1 > 3. The scan has no
  // end check, so the point must exist in the model.
  int32_t polygon_of(int32_t point) const {
    int32_t q = 0;
    while (m.ranges[static_cast<size_t>(q) + 1] - 1 <= point) ++q;
    return q;
  }
  // Interpolates over all nodes of the parent face, not just the three polygon corners, so on a
  // curved face the point may lie off the polygon's plane.
  V3 point(int32_t i) const {
    const int32_t q = polygon_of(i);
    float w[16];
    contact::shape_weights(face_type(q), static_cast<float>(m.xi[3 * static_cast<size_t>(i)]),
                           static_cast<float>(m.xi[3 * static_cast<size_t>(i) + 1]), w);
    V3 p;
    const auto& list = face_list(q);
    for (int32_t k = 0; k < contact::face_type_nodes(face_type(q)); ++k) p = p + static_cast<double>(w[k]) * node(list[k]);
    return p;
  }

  // The plane of polygon q: in-plane edge normals and heights.
  struct Plane {
    std::array<V3, 3> c;
    V3 n;
    std::array<V3, 3> u;
    std::array<double, 3> h;
  };
  Plane plane(int32_t q) const {
    Plane t;
    t.c = corners(q);
    double l2 = 0;
    t.n = normal(q, l2);
    const V3 e[3] = {cross(t.n, t.c[2] - t.c[1]), cross(t.n, t.c[0] - t.c[2]), cross(t.n, t.c[1] - t.c[0])};
    for (int32_t k = 0; k < 3; ++k) {
      t.u[static_cast<size_t>(k)] = (1.0 / norm(e[k])) * e[k];
      // As n is a unit vector, the length of e[k] is the edge length, and twice the area over an
      // edge gives the height. The polygon must have area, or both divisions here fail.
      t.h[static_cast<size_t>(k)] = l2 / norm(e[k]);
    }
    return t;
  }

  // Candidates of point i in polygon order; `unsure` collects the
  // polygons whose decision lies within rounding of a threshold.
  std::vector<int32_t> candidates(int32_t i, std::vector<int32_t>& unsure) const {
    std::vector<int32_t> out;
    const int32_t own = polygon_of(i);
    if (active[static_cast<size_t>(own)] != 1) return out;
    const V3 p = point(i);
    double l2own = 0;
    const V3 n_own = normal(own, l2own);
    const double t_own = 3.0 * m.thickness[static_cast<size_t>(own)];
    for (int32_t q = 0; q < m.polygon_count(); ++q) {
      if (q == own || active[static_cast<size_t>(q)] != 1) continue;
      const int32_t s_own = m.surface[static_cast<size_t>(own)];
      // Surface 0 excludes nothing; any other number keeps a surface from meeting itself. The next
      // test drops polygons whose pair of element entries equals the owner's.
      if (s_own != 0 && m.surface[static_cast<size_t>(q)] == s_own) continue;
      if (m.element[2 * static_cast<size_t>(q)] == m.element[2 * static_cast<size_t>(own)] &&
          m.element[2 * static_cast<size_t>(q) + 1] == m.element[2 * static_cast<size_t>(own) + 1])
        continue;
      double l2 = 0;
      const V3 n = normal(q, l2);
      // Must come before plane(), which divides by edge lengths that may be zero in a degenerate
      // polygon.
      if (l2 < 1e-20) continue;
      // The normals have to oppose each other by a cosine of at most -0.05, so perpendicular faces
      // (0 + 0.05 > 0) are dropped.
      const double facing = dot(n_own, n) + 0.05;
      if (close_call(facing, 1.0)) unsure.push_back(q);
      if (facing > 0) continue;
      // The box of the band.
      const Plane t = plane(q);
      const double c_out = m.curvature[2 * static_cast<size_t>(q)], c_in = m.curvature[2 * static_cast<size_t>(q) + 1];
      const double th = m.thickness[static_cast<size_t>(q)];
      const double d_out = c_out + half_tolerance + th, d_in = c_in + half_tolerance + th;
      V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
      // A second box over the bare corners, kept to measure how much the band adds along each
      // axis.
      V3 wlo = lo, whi = hi;
      for (const V3& c : t.c) {
        for (const V3& y : {c + d_out * n, c - d_in * n}) {
          lo = {std::min(lo.x, y.x), std::min(lo.y, y.y), std::min(lo.z, y.z)};
          hi = {std::max(hi.x, y.x), std::max(hi.y, y.y), std::max(hi.z, y.z)};
        }
        wlo = {std::min(wlo.x, c.x), std::min(wlo.y, c.y), std::min(wlo.z, c.z)};
        whi = {std::max(whi.x, c.x), std::max(whi.y, c.y), std::max(whi.z, c.z)};
      }
      V3 e = hi - lo, w = whi - wlo;
      // Each axis must exceed the bare corners by at least the full tolerance, even where the
      // normal has no component. With an extent of 1 in x, a normal along z and half_tolerance
      // 0.1, e.x grows from 1 to 1.2.
      if (e.x - w.x < 2 * half_tolerance) e.x = 2 * half_tolerance + w.x;
      if (e.y - w.y < 2 * half_tolerance) e.y = 2 * half_tolerance + w.y;
      if (e.z - w.z < 2 * half_tolerance) e.z = 2 * half_tolerance + w.z;
      const V3 centre = 0.5 * (lo + hi);
      // The box serves only through its bounding sphere: half its diagonal plus half_tolerance is
      // the greatest distance allowed from the centre.
      const double in_box = 0.5 * norm(e) + half_tolerance - norm(centre - p);
      if (close_call(in_box, 1.0)) unsure.push_back(q);
      if (in_box <= 0) continue;
      // Corner 2 lies on the edges opposite corners 0 and 1, so one offset serves both barycentric
      // coordinates; the third follows from their sum being 1.
      const V3 d = p - t.c[2];
      const double l1 = dot(d, t.u[0]) / t.h[0], l2b = dot(d, t.u[1]) / t.h[1], l3 = 1 - l1 - l2b;
      const double dn = dot(t.n, d);
      // Scales the curvature allowance over the polygon: 0 at a corner, 1 at the middle of an edge
      // and 4/3 at the centroid.
      const double bulge = 4 * (l1 * l2b + l2b * l3 + l3 * l1);
      // In-plane distance outside the polygon, as the largest of the corner distances (coordinate
      // above 1) and edge distances (coordinate below 0). It stays 0 inside.
      double o = 0;
      if (l1 > 1) o = std::max(o, norm(p - t.c[0]));
      if (l2b > 1) o = std::max(o, norm(p - t.c[1]));
      if (l3 > 1) o = std::max(o, norm(p - t.c[2]));
      if (l1 < 0) o = std::max(o, -t.h[0] * l1);
      if (l2b < 0) o = std::max(o, -t.h[1] * l2b);
      if (l3 < 0) o = std::max(o, -t.h[2] * l3);
      // Distance along the normal beyond the band. Behind the polygon the owner's tripled
      // thickness is allowed as well as the curvature; in front only the curvature counts.
      const double g = std::max({-dn - (bulge * c_in + t_own), dn - bulge * c_out, 0.0});
      // Both distances combine as a squared length against twice half_tolerance. With
      // half_tolerance 0.1 and o = g = 0.1 the margin is 0.04 - 0.02 = 0.02, so the polygon stays.
      // The 1e-12 below keeps the comparison scale above zero when the tolerance is 0.
      const double band = 4 * half_tolerance * half_tolerance - (o * o + g * g);
      if (close_call(band, 4 * half_tolerance * half_tolerance + 1e-12)) unsure.push_back(q);
      if (band < 0) continue;
      out.push_back(q);
    }
    return out;
  }

  struct Slot {
    // The polygon number counted from 1, unlike the 0-based indices in the candidate list.
    int32_t id;
    double xi, eta, gap, edge;
    // The accepted entries whose gap ties with this one within rounding
    // (itself included): any of them may take the slot.
    std::vector<Slot> tied;
  };

  // The fine search of point i over the candidates in the order given (the
  // point at rest: previous positions equal the present ones). `unsure`
  // is set when a decision lies within rounding of its threshold.
  std::vector<Slot> fine(int32_t i, const std::vector<int32_t>& list, bool& unsure) const {
    const V3 p = point(i);
    const int32_t own = polygon_of(i);
    double l2own = 0;
    normal(own, l2own);
    const V3 a0 = corners(own)[0], a1 = corners(own)[1], a2 = corners(own)[2];
    const double e_own[3] = {norm(cross((1.0 / l2own) * cross(a0 - a1, a0 - a2), a1 - a2)),
                             norm(cross((1.0 / l2own) * cross(a0 - a1, a0 - a2), a0 - a2)),
                             norm(cross((1.0 / l2own) * cross(a0 - a1, a0 - a2), a1 - a0))};
    // The largest height of the point's own polygon; together with the allowance it limits how
    // deep a penetration may be.
    const double h_own = std::max({l2own / e_own[0], l2own / e_own[1], l2own / e_own[2]});
    const double base = 1.1 * m.thickness[static_cast<size_t>(own)] + tolerance;
    std::vector<Slot> accepted;
    for (const int32_t q : list) {
      const Plane t = plane(q);
      const V3 dc = p - t.c[2];
      double l[3] = {dot(dc, t.u[0]) / t.h[0], dot(dc, t.u[1]) / t.h[1], 0};
      l[2] = 1 - l[0] - l[1];
      const V3 flat = l[0] * t.c[0] + l[1] * t.c[1] + l[2] * t.c[2];
      // Positive when the point lies behind the polygon, on the side opposite its normal. The gap
      // further down has the same sign convention.
      const double depth = dot(t.n, flat - p);
      if (close_call(depth, 1.0)) unsure = true;
      // The first edge test is generous and grows with depth: at depth 0.1 and height 0.5 the
      // tolerance is 0.2 + 0.1 = 0.3, so a coordinate down to -0.3 passes.
      double tol[3] = {0.1, 0.1, 0.1};
      if (depth > 0 && sim_time > 0)
        for (int32_t e = 0; e < 3; ++e) tol[e] = std::min(1.0, depth / t.h[static_cast<size_t>(e)]) + 0.1;
      bool inside = true;
      for (int32_t e = 0; e < 3; ++e) {
        if (close_call(l[e] + tol[e], 1.0)) unsure = true;
        // The loop runs over all three edges even after a failure, so that close calls on the
        // later ones are still recorded.
        inside = inside && l[e] >= -tol[e];
      }
      if (!inside) continue;
      const size_t f = 3 * static_cast<size_t>(q);
      // Bit e stands for the edge opposite corner e, matching the index of l and t.h.
      const int32_t bits = (m.edges[f] == 1 ? 1 : 0) + (m.edges[f + 1] == 1 ? 2 : 0) + (m.edges[f + 2] == 1 ? 4 : 0);
      if (depth > 0) {
        for (int32_t e = 0; e < 3; ++e) {
          const bool flagged = ((bits >> e) & 1) != 0;
          // Behind the polygon a stricter test follows. A flagged edge allows no overhang;
          // otherwise depth 0.1, height 0.5 and tol 0.3 give min(0.06, 0.08) = 0.06.
          const double allowed = flagged ? 0.0 : std::min(0.2 * tol[e], 0.4 * depth / t.h[static_cast<size_t>(e)]);
          if (close_call(l[e] + allowed, 1.0)) unsure = true;
          inside = inside && l[e] >= -allowed;
        }
        if (!inside) continue;
      }
      const int32_t type = face_type(q);
      const auto& nodes = face_list(q);
      const int32_t count = contact::face_type_nodes(type);
      const float* c = &m.parloc[6 * static_cast<size_t>(q)];
      V3 n = t.n;
      double outside = 0;
      // Moves the foot point from the flat polygon onto the real face in five fixed passes, with
      // no convergence check. Barycentric coordinates map to face parameters through the polygon's
      // corner parameters in c.
      for (int32_t it = 0; it < 5; ++it) {
        const double xi = l[0] * c[0] + l[1] * c[2] + l[2] * c[4];
        const double eta = l[0] * c[1] + l[1] * c[3] + l[2] * c[5];
        contact::Dual w[16];
        contact::shape_derivatives(type, static_cast<float>(xi), static_cast<float>(eta), w);
        outside = contact::outside_measure(type, static_cast<float>(xi), static_cast<float>(eta));
        V3 xs, ta, tb;
        for (int32_t j = 0; j < count; ++j) {
          xs = xs + static_cast<double>(w[j].v) * node(nodes[static_cast<size_t>(j)]);
          ta = ta + static_cast<double>(w[j].da) * node(nodes[static_cast<size_t>(j)]);
          tb = tb + static_cast<double>(w[j].db) * node(nodes[static_cast<size_t>(j)]);
        }
        const V3 mm = cross(ta, tb);
        n = (1.0 / norm(mm)) * mm;
        // The tangents' order depends on the face's parametrisation, so the normal is turned to
        // the polygon's side to keep the sign of the gap.
        if (dot(n, t.n) < 0) n = -1.0 * n;
        const V3 r = xs - p;
        // Only the tangential part of the offset moves the foot point; the part along the normal
        // is the gap itself. The factor 0.5 below damps each correction.
        const V3 rt = r - dot(n, r) * n;
        l[0] -= 0.5 * dot(t.u[0], rt) / t.h[0];
        l[1] -= 0.5 * dot(t.u[1], rt) / t.h[1];
        l[2] = 1 - l[0] - l[1];
      }
      if (close_call(outside - 0.15, 1.0)) unsure = true;
      if (outside > 0.15) continue;
      // The last pass has changed l, so parameters and surface point are evaluated again; n and
      // `outside` remain those found at the start of that pass.
      const double xi = l[0] * c[0] + l[1] * c[2] + l[2] * c[4];
      const double eta = l[0] * c[1] + l[1] * c[3] + l[2] * c[5];
      float w[16];
      contact::shape_weights(type, static_cast<float>(xi), static_cast<float>(eta), w);
      V3 xs;
      for (int32_t j = 0; j < count; ++j) xs = xs + static_cast<double>(w[j]) * node(nodes[static_cast<size_t>(j)]);
      const double gap = dot(n, xs - p);
      const double allowance = std::max(0.0, base);
      const double hmin = std::min({t.h[0], t.h[1], t.h[2]});
      if (close_call(gap, 1.0) || close_call(gap - (h_own + allowance), 1.0) ||
          (gap > 0 && close_call(gap - (tolerance + 0.001 * hmin), 1.0)))
        unsure = true;
      // A positive gap counts as penetration only up to the own height plus the allowance, so a
      // face far behind the point is not taken for contact.
      const bool penetrating = gap > 0 && gap < h_own + allowance;
      // In front every candidate counts; behind, past the allowance, only
      // within the tolerance.
      if (!penetrating && gap > 0 && !(gap < tolerance + 0.001 * hmin)) continue;
      // At rest every exit speed is 0: the first edge wins the tie.
      accepted.push_back({q + 1, xi, eta, gap, t.h[0] * l[0], {}});
    }
    std::vector<Slot> out;
    std::vector<bool> taken(accepted.size(), false);
    // Returns a copy of the chosen entry with its ties on the same side of the surface. The
    // accepted entries keep empty `tied` lists, so the nesting is one level deep.
    auto with_ties = [&](size_t chosen, bool penetrating) {
      Slot slot = accepted[chosen];
      for (const Slot& other : accepted)
        if ((other.gap > 0) == penetrating && close_call(std::fabs(other.gap) - std::fabs(slot.gap), 1.0))
          slot.tied.push_back(other);
      return slot;
    };
    // Up to three penetrating entries come first, smallest gap first. The strict comparison leaves
    // equal gaps in candidate order.
    for (int32_t s = 0; s < 3; ++s) {
      int32_t best = -1;
      for (size_t k = 0; k < accepted.size(); ++k)
        if (accepted[k].gap > 0 && !taken[k] && (best < 0 || accepted[k].gap < accepted[static_cast<size_t>(best)].gap))
          best = static_cast<int32_t>(k);
      if (best < 0) break;
      taken[static_cast<size_t>(best)] = true;
      out.push_back(with_ties(static_cast<size_t>(best), true));
    }
    // Among entries in front of their face, or exactly on it, only the nearest is sought; it
    // follows the penetrating ones.
    int32_t closest = -1;
    for (size_t k = 0; k < accepted.size(); ++k)
      if (accepted[k].gap <= 0 &&
          (closest < 0 || std::fabs(accepted[k].gap) < std::fabs(accepted[static_cast<size_t>(closest)].gap)))
        closest = static_cast<int32_t>(k);
    if (closest >= 0) {
      const Slot first = with_ties(static_cast<size_t>(closest), false);
      out.push_back(first);
      // Faces in front at the closest gap (a point over a seam) follow it
      // while slots are left; a gap near but not at it is a close call.
      for (const Slot& other : first.tied) {
        if (other.id == first.id) continue;
        if (std::fabs(std::fabs(other.gap) - std::fabs(first.gap)) > 1e-9) {
          unsure = true;
          continue;
        }
        if (out.size() < 4) out.push_back(first);
      }
    }
    return out;
  }
};

}  // namespace contact_test
