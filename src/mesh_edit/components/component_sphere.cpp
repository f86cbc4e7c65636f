// Sphere components: a solid ball (a core cube and six blocks out to the
// sphere), a hollow ball with one element through its wall, or a slice of
// either between two half-planes through its y axis, whose cells at the
// axis become prisms. Built from structured blocks in unit coordinates.
#include <cmath>
#include <vector>

#include "mesh_edit/components/component_support.h"
#include "mesh_edit/components/structured_blocks.h"
#include "report/report_writers.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr float stitch_tolerance = 1e-4f;
constexpr double core = 0.3;
constexpr double slice_core = 0.1;
constexpr double slice_skin = 0.100001;

// The hexahedron faces by their corner positions (1-based), and the face
// opposite each.
constexpr int hex_faces[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};

Block make_block(int32_t ni, int32_t nj, int32_t nk, const double start[3], const double extent[3]) {
  Block b;
  b.resize(ni, nj, nk);
  b.fill(start, extent);
  return b;
}

void project_sphere(Block& b, int32_t face, double radius) {
  const double origin[3] = {0, 0, 0}, sphere[7] = {0, 0, 0, radius, 0, 0, 0};
  block_face_project(b, face, 0, origin, block_sphere, sphere);
}

// Onto the cylinder of the radius whose axis runs from (cx, cy, 0) along z,
// along rays from the origin.
void project_cylinder(Block& b, int32_t face, double cx, double cy, double radius) {
  const double origin[3] = {0, 0, 0}, cylinder[7] = {cx, cy, 0, cx, cy, 1, radius};
  block_face_project(b, face, 1, origin, block_cylinder, cylinder);
}

void bend(Block& b, double alpha) {
  const double origin[3] = {0, 0, 0}, amplitude[7] = {alpha, 0, 0, 0, 0, 0, 0};
  block_face_project(b, 0, 0, origin, block_bend, amplitude);
}

}  // namespace

// A cell with a repeated node is a prism: its quadrilateral face first,
// then its collapsed edge with each end twice. A degenerate cell that
// collapses along no face keeps its order. True for a degenerate cell.
bool degenerate_hex_to_prism(int32_t nodes[8]) {
  bool degenerate = false;
  for (int a = 0; a < 8 && !degenerate; ++a)
    for (int b = a + 1; b < 8; ++b)
      if (nodes[a] == nodes[b]) degenerate = true;
  if (!degenerate) return false;
  for (int face = 0; face < 6; ++face) {
    const int opposite = face % 2 == 0 ? face + 1 : face - 1;
    const int32_t f = nodes[hex_faces[face][0] - 1], g = nodes[hex_faces[face][1] - 1],
                  h = nodes[hex_faces[face][2] - 1], i = nodes[hex_faces[face][3] - 1];
    int32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = nodes[hex_faces[opposite][c] - 1];
    if (f == g && h == i) {
      const int32_t order[8] = {s[0], s[3], s[2], s[1], f, f, h, h};
      for (int c = 0; c < 8; ++c) nodes[c] = order[c];
      return true;
    }
    if (f == i && g == h) {
      const int32_t order[8] = {s[3], s[2], s[1], s[0], g, g, f, f};
      for (int c = 0; c < 8; ++c) nodes[c] = order[c];
      return true;
    }
  }
  return true;
}

void component_sphere(const ComponentEntry& entry) {
  const int32_t part = entry.integer(1, 2), n = entry.integer(1, 3), nc = entry.integer(1, 4);
  const double angle = entry.field(1, 6);
  const double centre[3] = {entry.field(2, 1), entry.field(2, 2), entry.field(2, 3)};
  const double first = entry.field(2, 4), second = entry.field(2, 5);
  const double r = std::fmax(first, second), ri = std::fmin(first, second);
  const double alpha = pi * angle / 180.0;
  const bool slice = alpha != 0.0;

  entry.require_part(1, 2, false);
  if (n < 1) entry.fail(1, 3, message_component_discretization);
  if (r <= 0.0) entry.fail(2, 4, message_component_zero_volume);
  // A slice needs layers about its axis and an opening below a full turn; a
  // negative radius is no sphere.
  if (slice && nc < 1) entry.fail(1, 4, message_component_discretization);
  if (std::fabs(angle) >= 360.0) entry.fail(1, 6, message_component_discretization);
  if (ri < 0.0) entry.fail(2, first < 0.0 ? 4 : 5, message_component_zero_volume);
  // Two equal radii leave a wall without thickness.
  if (ri == r) entry.fail(2, 5, message_component_zero_volume);
  {
    // The cells of the blocks built below: a core cube and six blocks, six
    // blocks one cell thick, or the slices' blocks of m = n / 2 cells.
    const double m = std::max(1.0, std::floor(0.5 * n + 0.1));
    const double cells = !slice ? (ri == 0.0 ? 7.0 * n * n * n : 6.0 * n * n)
                                : (ri == 0.0 ? 10.0 * m * m * nc : 4.0 * m * nc);
    entry.require_size(1, slice && nc > n ? 4 : 3, cells, cells);
  }

  if (entry.pass == 1) {
    echo_heading(entry, "sphere    ");
    echo_int("  Part ID", part);
    echo_int("  N", n);
    echo_int("  Nc", nc);
    echo_int("  Coordinate system ID", entry.integer(1, 5));
    echo_real("  x0", centre[0]);
    echo_real("  y0", centre[1]);
    echo_real("  z0", centre[2]);
    echo_real("  R", r);
    report_blank_line();
  }
  const ComponentFrame frame = component_frame(entry, 5, true);

  std::vector<Block> blocks;
  const double inner = ri / r;
  if (!slice) {
    const double c = core;
    // The six faces of the core cube as flat squares, in the order x = -c,
    // x = +c, y = -c, y = +c, z = -c, z = +c; face b + 1 of square b is
    // its outward one.
    const double starts[6][3] = {{-c, -c, -c}, {c, -c, -c}, {-c, -c, -c}, {-c, c, -c}, {-c, -c, -c}, {-c, -c, c}};
    const double extent[6][3] = {{0, 2 * c, 2 * c}, {0, 2 * c, 2 * c}, {2 * c, 0, 2 * c},
                                 {2 * c, 0, 2 * c}, {2 * c, 2 * c, 0}, {2 * c, 2 * c, 0}};
    if (ri == 0.0) {
      const double cube_start[3] = {-c, -c, -c}, cube[3] = {2 * c, 2 * c, 2 * c};
      blocks.push_back(make_block(n, n, n, cube_start, cube));
      for (int b = 0; b < 6; ++b) {
        blocks.push_back(make_block(n, n, n, starts[b], extent[b]));
        project_sphere(blocks.back(), b + 1, 1.0);
      }
    } else {
      for (int b = 0; b < 6; ++b) {
        const int d = b / 2;
        const int32_t ni = d == 0 ? 1 : n, nj = d == 1 ? 1 : n, nk = d == 2 ? 1 : n;
        blocks.push_back(make_block(ni, nj, nk, starts[b], extent[b]));
        // Outward face to the sphere, the opposite face to the inner one.
        const int32_t outer_face = b + 1, inner_face = b % 2 == 0 ? b + 2 : b;
        project_sphere(blocks.back(), outer_face, 1.0);
        project_sphere(blocks.back(), inner_face, inner);
      }
    }
  } else {
    const int32_t m = std::max(1, static_cast<int32_t>(0.5 * n + 0.1));
    const double a = slice_core, s = slice_skin;
    if (ri == 0.0) {
      const double starts[4][3] = {{0, -a, 0}, {0, -s, 0}, {0, a, 0}, {a, -a, 0}};
      const double extents[4][3] = {{a, 2 * a, 1}, {a, s - a, 1}, {a, s - a, 1}, {s - a, 2 * a, 1}};
      blocks.push_back(make_block(m, 2 * m, nc, starts[0], extents[0]));
      blocks.push_back(make_block(m, 2 * m, nc, starts[1], extents[1]));
      blocks.push_back(make_block(m, 2 * m, nc, starts[2], extents[2]));
      blocks.push_back(make_block(2 * m, 2 * m, nc, starts[3], extents[3]));
      project_cylinder(blocks[1], 3, 0, 0, 1.0);
      project_cylinder(blocks[2], 4, 0, 0, 1.0);
      project_cylinder(blocks[3], 2, 0, 0, 1.0);
      project_cylinder(blocks[0], 2, -0.6, 0, 1.0);
      project_cylinder(blocks[3], 1, -0.6, 0, 1.0);
      project_cylinder(blocks[0], 3, 0, 0.6, 1.0);
      project_cylinder(blocks[1], 4, 0, 0.6, 1.0);
      project_cylinder(blocks[0], 4, 0, -0.6, 1.0);
      project_cylinder(blocks[2], 3, 0, -0.6, 1.0);
    } else {
      const double starts[3][3] = {{0, -s, 0}, {a, -a, 0}, {0, a, 0}};
      const double extents[3][3] = {{a, s - a, 1}, {s - a, 2 * a, 1}, {a, s - a, 1}};
      blocks.push_back(make_block(m, 1, nc, starts[0], extents[0]));
      blocks.push_back(make_block(1, 2 * m, nc, starts[1], extents[1]));
      blocks.push_back(make_block(m, 1, nc, starts[2], extents[2]));
      project_cylinder(blocks[0], 4, 0, 0, inner);
      project_cylinder(blocks[0], 3, 0, 0, 1.0);
      project_cylinder(blocks[1], 1, 0, 0, inner);
      project_cylinder(blocks[1], 2, 0, 0, 1.0);
      project_cylinder(blocks[2], 3, 0, 0, inner);
      project_cylinder(blocks[2], 4, 0, 0, 1.0);
    }
    for (Block& b : blocks) bend(b, alpha);
  }

  int32_t next = 0;
  for (Block& b : blocks)
    for (int32_t& number : b.number) number = ++next;
  const auto stitch = [&blocks](size_t p, size_t q, bool self) {
    block_mark_coincident_nodes(blocks[p - 1], blocks[q - 1], self ? -stitch_tolerance : stitch_tolerance);
  };
  if (!slice) {
    for (size_t p = 1; p < blocks.size(); ++p)
      for (size_t q = p + 1; q <= blocks.size(); ++q) stitch(p, q, false);
  } else if (ri == 0.0) {
    for (size_t p : {1, 2, 3}) stitch(p, p, true);
    stitch(1, 2, false);
    stitch(1, 3, false);
    stitch(1, 4, false);
    stitch(2, 4, false);
    stitch(3, 4, false);
  } else {
    stitch(1, 1, true);
    stitch(3, 3, true);
    stitch(1, 2, false);
    stitch(3, 2, false);
  }

  int32_t nodes = 0;
  const std::vector<int32_t> local = block_node_numbers(blocks, nodes);
  int64_t solids = 0, prisms = 0;
  size_t first_point = 0;
  for (const Block& b : blocks) {
    for (int32_t k = 0; k < b.nk; ++k)
      for (int32_t j = 0; j < b.nj; ++j)
        for (int32_t i = 0; i < b.ni; ++i) {
          const int32_t corners[8][3] = {{i, j, k},         {i + 1, j, k},     {i + 1, j + 1, k},
                                         {i, j + 1, k},     {i, j, k + 1},     {i + 1, j, k + 1},
                                         {i + 1, j + 1, k + 1}, {i, j + 1, k + 1}};
          int32_t cell[8];
          for (int c = 0; c < 8; ++c)
            cell[c] = local[first_point + b.at(corners[c][0], corners[c][1], corners[c][2]) + 1];
          const bool prism = slice && degenerate_hex_to_prism(cell);
          (prism ? prisms : solids) += 1;
          write_component_element(part, cell, prism);
        }
    first_point += b.points();
  }
  if (entry.pass == 2) {
    first_point = 0;
    for (const Block& b : blocks) {
      for (size_t p = 0; p < b.points(); ++p) {
        if (b.number[p] <= 0) continue;
        double unit[3], x[3];
        for (int c = 0; c < 3; ++c) unit[c] = r * b.x[3 * p + c] + centre[c];
        frame.place(unit, x);
        write_component_node(entry, local[first_point + p + 1], x);
      }
      first_point += b.points();
    }
  }
  finish_component(entry, nodes, solids, prisms);
}
