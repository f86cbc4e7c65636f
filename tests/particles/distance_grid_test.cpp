// The signed distance grid of the particle contact surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "particles/particle_contact_surface.h"
#include "state/mesh_counts.h"

namespace {

class DistanceGrid : public ModelTest {};

TEST_F(DistanceGrid, OneFlatFaceGivesTheSignedDistanceUpToTheCap) {
  // A square face of 0.6 in the plane z = 0.5, normal +z, over a grid of
  // 11^3 points 0.1 apart on the unit cube; cap 4 h = 0.4.
  n_nodes = 4;
  put_r("ip_node_coord", {0.2, 0.2, 0.5, 0.8, 0.2, 0.5, 0.8, 0.8, 0.5, 0.2, 0.8, 0.5});
  n_faces = 1;
  put_i("ip_face_1", {1, 2, 3, 4, 2, 2});
  put_i("ip_face_ext", {1});
  put_r("ip_face_center", {0.5, 0.5, 0.5});
  put_r("ip_face_norm", {0.0, 0.0, 1.0});
  put_r("ip_face_size", {0.6});
  const double box[6] = {0, 0, 0, 1, 1, 1};
  const int32_t n[3] = {11, 11, 11};
  const std::vector<int32_t> faces = {1};
  std::vector<float> values(11 * 11 * 11);
  const double cap = 0.4;
  build_structure_distance_grid(box, n, faces, values.data(), cap);
  for (int k = 0; k < 11; ++k)
    for (int j = 0; j < 11; ++j)
      for (int i = 0; i < 11; ++i) {
        const double x = 0.1 * i, y = 0.1 * j, z = 0.1 * k;
        // Distance to the square: its in-plane offset beyond the edges and
        // the height above the plane.
        const double dx = std::max({0.2 - x, 0.0, x - 0.8}), dy = std::max({0.2 - y, 0.0, y - 0.8});
        const double d = std::sqrt(dx * dx + dy * dy + (z - 0.5) * (z - 0.5));
        // The face search ranks distances over a face at 0.999 of the
        // height (and corners 0.1 % nearer), the tolerance here; points at
        // the cap itself may fall either way.
        const double value = values[static_cast<size_t>(i + 11 * (j + 11 * k))];
        if (d > cap * 1.001) {
          EXPECT_EQ(value, static_cast<float>(cap)) << i << " " << j << " " << k;
        } else if (d < cap * 0.998) {
          EXPECT_NEAR(value, z > 0.5 + 1e-12 ? d : -d, 1e-3 * d + 1e-6) << i << " " << j << " " << k;
        }
      }
}

}  // namespace
