#include "boundary/rigid_constraint_flags.h"

#include <algorithm>
#include <cmath>

#include "boundary/constraint_codes.h"
#include "maths/vector_routines.h"

void rigid_body_constraint_flags(std::span<const int32_t> body_ptr,
                                 std::span<const int32_t> body_nodes,
                                 std::span<const double> coords, std::span<int32_t> selection,
                                 int32_t translational_code, int32_t rotational_code,
                                 int32_t body, int32_t flags[6], int32_t& covered) {
  for (int k = 0; k < 6; ++k) flags[k] = 0;
  covered = 0;
  const int32_t first = body_ptr[static_cast<size_t>(body - 1)];
  const int32_t after = body_ptr[static_cast<size_t>(body)];
  auto position = [&](int32_t node, double x[3]) {
    for (int c = 0; c < 3; ++c) x[c] = coords[3 * static_cast<size_t>(node - 1) + c];
  };
  auto selected = [&](int32_t node) { return selection[static_cast<size_t>(node - 1)] == 1; };

  // Frame: the first selected node is the origin, the second gives e1, and
  // of the others the one most nearly perpendicular to e1 gives e2.
  double p1[3] = {0, 0, 0}, e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0}, e3[3] = {0, 0, 0};
  int32_t seen = 0;
  double best = 2.0, kept[3] = {0, 0, 0};
  bool have_kept = false;
  for (int32_t p = first; p < after; ++p) {
    const int32_t node = body_nodes[static_cast<size_t>(p - 1)];
    if (!selected(node)) continue;
    double x[3];
    position(node, x);
    ++seen;
    if (seen == 1) {
      std::copy(x, x + 3, p1);
    } else if (seen == 2) {
      for (int c = 0; c < 3; ++c) e1[c] = x[c] - p1[c];
      double length = 0.0;
      normalize3(e1, length);
    } else {
      double v[3] = {x[0] - p1[0], x[1] - p1[1], x[2] - p1[2]};
      double length = 0.0;
      normalize3(v, length);
      if (length == 0.0) continue;
      const double c = std::fabs(dot3(v, e1));
      if (c < best) {
        best = c;
        std::copy(v, v + 3, kept);
        have_kept = true;
      }
    }
  }
  if (have_kept) {
    const double c = dot3(kept, e1);
    for (int k = 0; k < 3; ++k) e2[k] = kept[k] - c * e1[k];
    double length = 0.0;
    normalize3(e2, length);
    // Nodes on one line leave only rounding noise of the unit vector v
    // here; normalised, it would point anywhere and fake a spread.
    if (length <= 1e-10) e2[0] = e2[1] = e2[2] = 0.0;
    cross3(e1, e2, e3);
  }

  // Extent of the selected group along the three axes.
  double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
  int32_t count = 0, only = 0;
  for (int32_t p = first; p < after; ++p) {
    const int32_t node = body_nodes[static_cast<size_t>(p - 1)];
    if (!selected(node)) continue;
    double x[3];
    position(node, x);
    const double r[3] = {x[0] - p1[0], x[1] - p1[1], x[2] - p1[2]};
    const double s[3] = {dot3(r, e1), dot3(r, e2), dot3(r, e3)};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], s[k]);
      hi[k] = std::max(hi[k], s[k]);
    }
    ++count;
    only = node;
  }
  if (count < 2) {
    if (count == 1) selection[static_cast<size_t>(only - 1)] = 2;
    return;
  }

  covered = 1;
  const auto& t = constraint_flags[static_cast<size_t>(translational_code & 7)];
  const auto& r = constraint_flags[static_cast<size_t>(rotational_code & 7)];
  for (int k = 0; k < 3; ++k) {
    flags[k] = t[static_cast<size_t>(k)];
    flags[3 + k] = r[static_cast<size_t>(k)];
  }
  const double l1 = hi[0] - lo[0], l2 = hi[1] - lo[1], l3 = hi[2] - lo[2];
  if (l2 > 1e-4 * std::max({l1, l2, l3})) {
    // Spread over a plane or a volume: a held translation resists turning
    // about the two axes perpendicular to it.
    if (t[0] != 0) flags[4] = flags[5] = 1;
    if (t[1] != 0) flags[3] = flags[5] = 1;
    if (t[2] != 0) flags[3] = flags[4] = 1;
  } else if (std::fabs(e1[0]) > 0.999) {
    // On a line along a global axis only the translation along that axis
    // adds rotational flags; a line in any other direction adds none.
    if (t[0] != 0) flags[4] = flags[5] = 1;
  } else if (std::fabs(e1[1]) > 0.999) {
    if (t[1] != 0) flags[3] = flags[5] = 1;
  } else if (std::fabs(e1[2]) > 0.999) {
    if (t[2] != 0) flags[3] = flags[4] = 1;
  }
}
