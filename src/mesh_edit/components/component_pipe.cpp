// Pipe components: a polar grid of hexahedra between two end points - a
// thick-walled or tapered tube, a sector of one, or with an inner radius of
// 0 a solid rod whose innermost ring of elements are prisms about the axis.
#include <algorithm>
#include <cmath>

#include "mesh_edit/components/component_support.h"
#include "maths/vector_routines.h"
#include "report/report_writers.h"

namespace {

constexpr double two_pi = 6.283185307179586;

}  // namespace

void component_pipe(const ComponentEntry& entry) {
  const int32_t part = entry.integer(1, 2);
  const int32_t n1 = entry.integer(1, 3), n2 = entry.integer(1, 4), n3 = entry.integer(1, 5);
  const double angle = entry.field(1, 7);
  const double p0[3] = {entry.field(2, 1), entry.field(2, 2), entry.field(2, 3)};
  const double p1[3] = {entry.field(2, 4), entry.field(2, 5), entry.field(2, 6)};
  const double r0 = std::min(entry.field(2, 7), entry.field(2, 8));
  const double r1 = std::max(entry.field(2, 7), entry.field(2, 8));
  double r0_end = std::min(entry.field(3, 1), entry.field(3, 2));
  double r1_end = std::max(entry.field(3, 1), entry.field(3, 2));
  if (r1_end == 0.0) {
    r0_end = r0;
    r1_end = r1;
  }

  entry.require_part(1, 2, true);
  if (angle == 0.0 && n2 < 4) entry.fail(1, 4, message_component_circumference);
  for (int d = 0; d < 3; ++d) {
    const int32_t n = d == 0 ? n1 : (d == 1 ? n2 : n3);
    if (n < 1) entry.fail(1, 3 + d, message_component_discretization);
  }
  double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  double length = 0.0;
  normalize3(a, length);
  if (r0 >= r1 || length == 0.0) entry.fail(2, 0, message_component_zero_volume);
  // The wall at P1 needs a thickness as well.
  if (r0_end >= r1_end) entry.fail(3, 0, message_component_zero_volume);
  // A solid rod has its axis nodes at both ends; an inner radius of 0 at one
  // end only would need prisms at one end and hexahedra at the other.
  const bool solid = r0 == 0.0;
  if (solid != (r0_end == 0.0)) entry.fail(3, 1, message_invalid_value);
  const int32_t largest = std::max({n1, n2, n3});
  entry.require_size(1, largest == n1 ? 3 : (largest == n2 ? 4 : 5), static_cast<double>(n1) * n2 * n3,
                     (n1 + 1.0) * (n2 + 1.0) * (n3 + 1.0));

  if (entry.pass == 1) {
    echo_heading(entry, "pipe      ");
    echo_int("  Part ID", part);
    echo_int("  N1", n1);
    echo_int("  N2", n2);
    echo_int("  N3", n3);
    echo_end_points(p0, p1);
    echo_real("  R0", r0);
    echo_real("  R1", r1);
    echo_int("  Coordinate system ID", entry.integer(1, 6));
    report_blank_line();
  }

  const double f = angle != 0.0 ? angle / 360.0 : 1.0;
  const int32_t open = f == 1.0 ? 0 : 1;  // an open ring has one more column
  const int32_t columns = n2 + open;
  const int64_t layer_nodes = solid ? int64_t{columns} * n3 + 1 : int64_t{columns} * (n3 + 1);
  const int64_t nodes = (n1 + 1) * layer_nodes;
  const int64_t solids = solid ? int64_t{n1} * n2 * (n3 - 1) : int64_t{n1} * n2 * n3;
  const int64_t prisms = solid ? int64_t{n1} * n2 : 0;

  // e1 from the axis: along the x-z plane when |a_z| alone is the largest.
  const double ax = std::fabs(a[0]), ay = std::fabs(a[1]), az = std::fabs(a[2]);
  double e1[3] = {a[1], -a[0], 0.0};
  if (az > ax && az > ay) {
    e1[0] = a[2];
    e1[1] = 0.0;
    e1[2] = -a[0];
  }
  double unused = 0.0, e2[3];
  normalize3(e1, unused);
  cross3(a, e1, e2);
  const ComponentFrame frame = component_frame(entry, 6, false);

  if (entry.pass == 2) {
    int32_t local = 0;
    for (int32_t i = 0; i <= n1; ++i) {
      const double s = fraction(i, n1);
      const double rin = (1.0 - s) * r0 + s * r0_end, rout = (1.0 - s) * r1 + s * r1_end;
      for (int32_t j = 0; j < columns; ++j) {
        const double t = fraction(j, n2) * f * two_pi;
        for (int32_t k = solid && j > 0 ? 1 : 0; k <= n3; ++k) {
          const double q = fraction(k, n3);
          const double r = rout * q + (1.0 - q) * rin;
          double local_point[3], x[3];
          for (int c = 0; c < 3; ++c)
            local_point[c] = p0[c] + s * length * a[c] + r * std::cos(t) * e1[c] + r * std::sin(t) * e2[c];
          frame.place(local_point, x);
          write_component_node(entry, ++local, x);
        }
      }
    }
    // Local node of layer i, column j (column n2 of a closed ring is
    // column 0), radial index k; k = 0 of a solid rod is the axis node.
    const auto nd = [&](int32_t i, int32_t j, int32_t k) -> int32_t {
      if (j == columns) j = 0;
      const int64_t base = int64_t{i} * layer_nodes;
      if (!solid) return static_cast<int32_t>(base + int64_t{j} * (n3 + 1) + k + 1);
      if (k == 0) return static_cast<int32_t>(base + 1);
      return static_cast<int32_t>(base + 1 + int64_t{j} * n3 + k);
    };
    for (int32_t i = 0; i < n1; ++i)
      for (int32_t j = 0; j < n2; ++j)
        for (int32_t k = 1; k <= n3; ++k) {
          if (solid && k == 1) {
            const int32_t prism[8] = {nd(i, j + 1, 1), nd(i, j, 1), nd(i + 1, j, 1), nd(i + 1, j + 1, 1),
                                      nd(i, 0, 0),     nd(i, 0, 0), nd(i + 1, 0, 0), nd(i + 1, 0, 0)};
            write_component_element(part, prism, true);
            continue;
          }
          const int32_t cell[8] = {nd(i, j, k - 1),     nd(i, j, k),     nd(i, j + 1, k),     nd(i, j + 1, k - 1),
                                   nd(i + 1, j, k - 1), nd(i + 1, j, k), nd(i + 1, j + 1, k), nd(i + 1, j + 1, k - 1)};
          write_component_element(part, cell, false);
        }
  }
  finish_component(entry, nodes, solids, prisms);
}
