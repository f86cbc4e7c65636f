// A ball of hexahedra for deck tests: the cube [-1, 1]^3 of n x n x n cells
// blended onto spheres. A point whose largest coordinate is m moves to
// (1 - m) times its place in a cube of half-width core R plus m times its
// place on the sphere of radius m R, so the outer layer is the sphere. With
// core 1 every shell of the cube lies on its sphere (a cube-sphere: three
// faces meet at 120 degrees at the eight outer corners); with a smaller core
// the middle stays a cube.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ball_mesh {

// "*NODE" and "*ELEMENT_SOLID" of the ball (part 1), nodes and elements
// numbered from `first`, the centre at (0, 0, centre_z).
inline std::string blended_ball(int n, double radius, double core, int first, double centre_z) {
  std::string text = "*NODE\n";
  const auto id = [n, first](int i, int j, int k) { return first + i + (n + 1) * (j + (n + 1) * k); };
  char line[128];
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double p[3] = {2.0 * i / n - 1.0, 2.0 * j / n - 1.0, 2.0 * k / n - 1.0};
        const double m = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        double x[3];
        for (int d = 0; d < 3; ++d) {
          const double sphere = length > 0.0 ? p[d] / length * m * radius : 0.0;
          x[d] = (1.0 - m) * core * radius * p[d] + m * sphere;
        }
        x[2] += centre_z;
        std::snprintf(line, sizeof line, "%d, %.10g, %.10g, %.10g\n", id(i, j, k), x[0], x[1], x[2]);
        text += line;
      }
  text += "*ELEMENT_SOLID\n";
  int element = first;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%d, 1, %d, %d, %d, %d, %d, %d, %d, %d\n", element++, id(i, j, k),
                      id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        text += line;
      }
  return text;
}

}  // namespace ball_mesh
