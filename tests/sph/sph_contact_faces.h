// Face data shared by the SPH contact tests: the unit square z = 0 facing
// +z (nodes 1-4) and a nine-node quadrilateral over [-1, 1]^2 bulging to
// z = bulge (1 - x^2) with the parabola's normals at its nodes (nodes 5-13,
// corners, mid-sides 1-2, 2-3, 3-4, 4-1, centre).
#pragma once

#include <cmath>
#include <vector>

namespace sph_contact_faces {

inline constexpr double bulge = 0.2;

// Appends the coordinates and nodal normals of the thirteen nodes.
inline void add_square_and_bulge(std::vector<double>& x, std::vector<double>& n) {
  x.insert(x.end(), {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  n.insert(n.end(), {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  const double q[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
  for (const auto& p : q) {
    const double dz = -2.0 * bulge * p[0];
    const double len = std::sqrt(1.0 + dz * dz);
    x.insert(x.end(), {p[0], p[1], bulge * (1.0 - p[0] * p[0])});
    n.insert(n.end(), {-dz / len, 0.0, 1.0 / len});
  }
}

}  // namespace sph_contact_faces
