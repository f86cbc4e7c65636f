#include "mesh_edit/components/bolt_reference_meshes.h"

#include <cmath>

namespace {

using Point = std::array<double, 2>;  // (x, z) of a cross-section node
using Quad = std::array<int32_t, 4>;  // 0-based cross-section node indices

constexpr double pi = 3.141592653589793;
constexpr double shank_radius = 6.0;
constexpr double shank_core_radius = 3.0;
// Corner radius of the hexagon: across flats 18 (1.5 d).
constexpr double hexagon_radius = 10.392304845413264;
constexpr double washer_inner = 6.33;
constexpr double washer_outer = 11.28;

Point polar(double radius, double degrees) {
  const double a = degrees * pi / 180.0;
  return {radius * std::cos(a), radius * std::sin(a)};
}

// A cross-section: its nodes and quadrilaterals.
struct Section {
  std::vector<Point> nodes;
  std::vector<Quad> quads;

  int32_t add(const Point& p) {
    nodes.push_back(p);
    return static_cast<int32_t>(nodes.size()) - 1;
  }
};

// Twelve nodes on a circle at 30-degree steps.
std::array<int32_t, 12> circle(Section& s, double radius) {
  std::array<int32_t, 12> ring{};
  for (int k = 0; k < 12; ++k) ring[static_cast<size_t>(k)] = s.add(polar(radius, 30.0 * k));
  return ring;
}

// The shank's disk: a centre node, a 12-gon core in six quadrilaterals and
// a ring of twelve out to the shank radius (25 nodes, 18 quadrilaterals).
std::array<int32_t, 12> shank_disk(Section& s) {
  const int32_t centre = s.add({0.0, 0.0});
  const std::array<int32_t, 12> core = circle(s, shank_core_radius);
  const std::array<int32_t, 12> rim = circle(s, shank_radius);
  for (size_t k = 0; k < 12; k += 2) s.quads.push_back({centre, core[k], core[k + 1], core[(k + 2) % 12]});
  for (size_t k = 0; k < 12; ++k) s.quads.push_back({core[k], rim[k], rim[(k + 1) % 12], core[(k + 1) % 12]});
  return rim;
}

// The ring from twelve nodes on a circle out to a hexagon with corners at
// 0, 60, ... degrees and two nodes on each side (18 nodes, 15
// quadrilaterals): per 120 degrees four quadrilaterals across and one
// around the hexagon corner between them.
void hexagon_ring(Section& s, const std::array<int32_t, 12>& inner) {
  std::array<int32_t, 18> outer{};
  for (int side = 0; side < 6; ++side) {
    const Point a = polar(hexagon_radius, 60.0 * side), b = polar(hexagon_radius, 60.0 * (side + 1));
    for (int t = 0; t < 3; ++t) {
      const double f = t / 3.0;
      outer[static_cast<size_t>(3 * side + t)] = s.add({a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1])});
    }
  }
  const auto in = [&inner](int k) { return inner[static_cast<size_t>(k % 12)]; };
  const auto out = [&outer](int k) { return outer[static_cast<size_t>(k % 18)]; };
  for (int sector = 0; sector < 3; ++sector) {
    const int i = 4 * sector, o = 6 * sector;
    s.quads.push_back({in(i), out(o), out(o + 1), in(i + 1)});
    s.quads.push_back({in(i + 1), out(o + 1), out(o + 2), in(i + 2)});
    // Across the hexagon's corner at 60 degrees into the sector.
    s.quads.push_back({in(i + 2), out(o + 2), out(o + 3), out(o + 4)});
    s.quads.push_back({in(i + 2), out(o + 4), out(o + 5), in(i + 3)});
    s.quads.push_back({in(i + 3), out(o + 5), out(o + 6), in(i + 4)});
  }
}

// Twelve quadrilaterals between two circles of twelve nodes.
void circle_ring(Section& s, const std::array<int32_t, 12>& inner, const std::array<int32_t, 12>& outer) {
  for (size_t k = 0; k < 12; ++k) s.quads.push_back({inner[k], outer[k], outer[(k + 1) % 12], inner[(k + 1) % 12]});
}

// Appends the section's nodes at level y (first node count nodes only).
int32_t add_level(ReferenceMesh& mesh, const Section& s, double y, size_t count) {
  const int32_t first = static_cast<int32_t>(mesh.nodes.size()) + 1;
  for (size_t k = 0; k < count; ++k) mesh.nodes.push_back({s.nodes[k][0], y, s.nodes[k][1]});
  return first;
}

// One layer of hexahedra over the quads (the first quad_count) between the
// level whose first node is lower and the level whose first node is upper:
// each quad ordered so that its edges 1-2 and 1-4 and the axis +y are
// right-handed.
void add_layer(ReferenceMesh& mesh, const Section& s, size_t quad_count, int32_t lower, int32_t upper) {
  for (size_t q = 0; q < quad_count; ++q) {
    Quad quad = s.quads[q];
    const Point& a = s.nodes[static_cast<size_t>(quad[0])];
    const Point& b = s.nodes[static_cast<size_t>(quad[1])];
    const Point& d = s.nodes[static_cast<size_t>(quad[3])];
    // (b - a) x (d - a) . y with points (x, z): z_ab x_ad - x_ab z_ad.
    const double orientation = (b[1] - a[1]) * (d[0] - a[0]) - (b[0] - a[0]) * (d[1] - a[1]);
    if (orientation < 0.0) quad = {quad[0], quad[3], quad[2], quad[1]};
    std::array<int32_t, 8> hex{};
    for (size_t c = 0; c < 4; ++c) {
      hex[c] = lower + quad[c];
      hex[4 + c] = upper + quad[c];
    }
    mesh.elements.push_back(hex);
  }
}

ReferenceMesh build_bolt() {
  Section s;
  const std::array<int32_t, 12> rim = shank_disk(s);
  const size_t shank_nodes = s.nodes.size(), shank_quads = s.quads.size();
  hexagon_ring(s, rim);
  ReferenceMesh mesh;
  const int32_t top = add_level(mesh, s, 6.25, s.nodes.size());
  const int32_t under = add_level(mesh, s, 0.0, s.nodes.size());
  add_layer(mesh, s, s.quads.size(), under, top);
  int32_t upper = under;
  for (double y : {-10.5, -21.0, -bolt_reference_length}) {
    const int32_t level = add_level(mesh, s, y, shank_nodes);
    add_layer(mesh, s, shank_quads, level, upper);
    upper = level;
  }
  return mesh;
}

ReferenceMesh build_nut() {
  Section s;
  hexagon_ring(s, circle(s, shank_radius));
  ReferenceMesh mesh;
  const int32_t top = add_level(mesh, s, -19.7999, s.nodes.size());
  const int32_t bottom = add_level(mesh, s, -26.05, s.nodes.size());
  add_layer(mesh, s, s.quads.size(), bottom, top);
  return mesh;
}

ReferenceMesh build_washer() {
  Section s;
  const std::array<int32_t, 12> inner = circle(s, washer_inner);
  circle_ring(s, inner, circle(s, washer_outer));
  ReferenceMesh mesh;
  const double top = -0.07722000159323215;
  const int32_t upper = add_level(mesh, s, top, s.nodes.size());
  const int32_t lower = add_level(mesh, s, top - 1.876, s.nodes.size());
  add_layer(mesh, s, s.quads.size(), lower, upper);
  return mesh;
}

}  // namespace

const ReferenceMesh& bolt_reference_mesh() {
  static const ReferenceMesh mesh = build_bolt();
  return mesh;
}

const ReferenceMesh& nut_reference_mesh() {
  static const ReferenceMesh mesh = build_nut();
  return mesh;
}

const ReferenceMesh& washer_reference_mesh() {
  static const ReferenceMesh mesh = build_washer();
  return mesh;
}
