// Cylinder components: a solid cylinder or truncated cone of hexahedra
// between two end points. The cross-section is an O-grid of five blocks (a
// centre square with bulging sides and four blocks around it) built in unit
// coordinates, stitched, and swept along the axis with the radius varying
// linearly. Both division counts 0 make an exact truncated-cone record
// instead of a mesh.
#include <cmath>
#include <vector>

#include "database/identifier_maps.h"
#include "mesh_edit/components/component_support.h"
#include "mesh_edit/components/structured_blocks.h"
#include "maths/vector_routines.h"
#include "report/report_writers.h"

namespace {

constexpr int32_t block_count = 5;
constexpr double block_side = 0.6;
// The centre block starts as a small square: the single-precision 0.01.
const double centre_half = static_cast<double>(0.01f);
constexpr float stitch_tolerance = 1e-4f;

// Cylinder frame: unit axis a, e1 perpendicular from a's largest component,
// e2 = a x e1.
void cylinder_frame(const double p0[3], const double p1[3], double a[3], double e1[3], double e2[3],
                    double& length) {
  for (int c = 0; c < 3; ++c) a[c] = p1[c] - p0[c];
  normalize3(a, length);
  const double x = std::fabs(a[0]), y = std::fabs(a[1]), z = std::fabs(a[2]);
  if (x >= y && x >= z) {
    e1[0] = a[1]; e1[1] = -a[0]; e1[2] = 0.0;
  } else if (y >= z) {
    e1[0] = 0.0; e1[1] = a[2]; e1[2] = -a[1];
  } else {
    e1[0] = -a[2]; e1[1] = 0.0; e1[2] = a[0];
  }
  double unused = 0.0;
  normalize3(e1, unused);
  cross3(a, e1, e2);
}

// Projects face of block b onto the unit-radius cylinder about the axis
// through (cx, cy) parallel to z, along rays from the origin.
void project(Block& b, int32_t face, double cx, double cy) {
  const double origin[3] = {0.0, 0.0, 0.0};
  const double parameters[7] = {cx, cy, 0.0, cx, cy, 1.0, 1.0};
  block_face_project(b, face, 1, origin, block_cylinder, parameters);
}

}  // namespace

void component_cylinder(const ComponentEntry& entry) {
  const int32_t part = entry.integer(1, 2);
  const int32_t n1 = entry.integer(1, 3), n2 = entry.integer(1, 4);
  const double p0[3] = {entry.field(2, 1), entry.field(2, 2), entry.field(2, 3)};
  const double p1[3] = {entry.field(2, 4), entry.field(2, 5), entry.field(2, 6)};
  const double radius1 = entry.field(2, 7);
  const double radius2 = entry.field(2, 8) == 0.0 ? radius1 : entry.field(2, 8);

  entry.require_part(1, 2, false);
  if (n1 <= 0 && n2 > 0) entry.fail(1, 1, message_component_discretization);
  if (n2 <= 0 && n1 > 0) entry.fail(1, 2, message_component_discretization);
  // Negative counts would make neither a mesh nor a cone.
  if (n1 < 0 || n2 < 0) entry.fail(1, n1 < 0 ? 3 : 4, message_component_discretization);
  if (radius1 == 0.0) entry.fail(2, 7, message_component_zero_volume);
  double a[3], e1[3], e2[3], length = 0.0;
  cylinder_frame(p0, p1, a, e1, e2, length);
  if (length == 0.0) entry.fail(2, 0, message_component_zero_volume);
  // Five blocks of n2 x n2 x n1 cells.
  entry.require_size(1, n1 >= n2 ? 3 : 4, 5.0 * n2 * n2 * n1, 5.0 * (n2 + 1.0) * (n2 + 1.0) * (n1 + 1.0));

  if (entry.pass == 1) {
    echo_heading(entry, "cylinder  ");
    echo_int("  Part ID", part);
    echo_int("  N1", n1);
    echo_int("  N2", n2);
    echo_end_points(p0, p1);
    echo_real("  Radius 1", radius1);
    echo_real("  Radius 2", radius2);
    echo_real("  Length", length);
    echo_int("  Coordinate system ID", entry.integer(1, 5));
    report_blank_line();
  }
  const ComponentFrame frame = component_frame(entry, 5, false);
  if (n1 == 0 && n2 == 0) {
    request_cone_record(entry, frame, part_u2i(part, 0));
    return;
  }

  // Initial blocks: the centre square and four flat blocks on its sides.
  std::vector<Block> blocks(block_count);
  const double h = centre_half, s = block_side;
  const double starts[block_count][3] = {{-h, -h, 0.0}, {-s, -s, 0.0}, {s, -s, 0.0}, {-s, -s, 0.0}, {-s, s, 0.0}};
  const double extents[block_count][3] = {
      {2 * h, 2 * h, 1.0}, {0.0, 2 * s, 1.0}, {0.0, 2 * s, 1.0}, {2 * s, 0.0, 1.0}, {2 * s, 0.0, 1.0}};
  int32_t next_number = 0;
  for (int b = 0; b < block_count; ++b) {
    blocks[b].resize(n2, n2, n1);
    blocks[b].fill(starts[b], extents[b]);
    for (int32_t& number : blocks[b].number) number = ++next_number;
  }
  // Each side of the centre block and the facing side of its neighbour go
  // onto the same circle of radius 1 centred beyond the opposite side; the
  // outer faces onto the unit circle.
  project(blocks[0], 1, s, 0.0);
  project(blocks[0], 2, -s, 0.0);
  project(blocks[0], 3, 0.0, s);
  project(blocks[0], 4, 0.0, -s);
  project(blocks[1], 1, 0.0, 0.0);
  project(blocks[1], 2, s, 0.0);
  project(blocks[2], 2, 0.0, 0.0);
  project(blocks[2], 1, -s, 0.0);
  project(blocks[3], 3, 0.0, 0.0);
  project(blocks[3], 4, 0.0, s);
  project(blocks[4], 4, 0.0, 0.0);
  project(blocks[4], 3, 0.0, -s);
  for (int p = 0; p < block_count; ++p)
    for (int q = p + 1; q < block_count; ++q) block_mark_coincident_nodes(blocks[p], blocks[q], stitch_tolerance);

  // Local node numbers of the masters, in block, layer, row, column order.
  int32_t nodes = 0;
  const std::vector<int32_t> local = block_node_numbers(blocks, nodes);
  if (entry.pass == 2) {
    size_t first = 0;
    for (const Block& b : blocks) {
      for (size_t p = 0; p < b.points(); ++p) {
        if (b.number[p] <= 0) continue;
        const double* u = &b.x[3 * p];
        const double z = u[2], r = (1.0 - z) * radius1 + z * radius2;
        double q[3], x[3];
        for (int c = 0; c < 3; ++c) q[c] = p0[c] + u[0] * r * e1[c] + u[1] * r * e2[c] + z * length * a[c];
        frame.place(q, x);
        write_component_node(entry, local[first + p + 1], x);
      }
      first += b.points();
    }
    first = 0;
    for (const Block& b : blocks) {
      for (int32_t k = 0; k < n1; ++k)
        for (int32_t j = 0; j < n2; ++j)
          for (int32_t i = 0; i < n2; ++i) {
            const int32_t corners[8][3] = {{i, j, k},         {i + 1, j, k},     {i + 1, j + 1, k},
                                           {i, j + 1, k},     {i, j, k + 1},     {i + 1, j, k + 1},
                                           {i + 1, j + 1, k + 1}, {i, j + 1, k + 1}};
            int32_t cell[8];
            for (int c = 0; c < 8; ++c)
              cell[c] = local[first + b.at(corners[c][0], corners[c][1], corners[c][2]) + 1];
            write_component_element(part, cell, false);
          }
      first += b.points();
    }
  }
  finish_component(entry, nodes, int64_t{block_count} * n2 * n2 * n1, 0);
}
