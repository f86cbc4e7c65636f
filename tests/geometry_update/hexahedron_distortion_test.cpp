// The volume gradients of a hexahedron and the distortion factor of its
// size: exact gradients of the volume, and the shapes whose size the factor
// keeps or lowers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "geometry_update/element_sizes.h"

namespace hexahedron_distortion {

using Corners = std::array<std::array<double, 3>, 8>;

// The unit cube's corners in node order.
constexpr int sign[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

Corners mapped(const std::function<std::array<double, 3>(double, double, double)>& map) {
  Corners x;
  for (int a = 0; a < 8; ++a) x[a] = map(sign[a][0], sign[a][1], sign[a][2]);
  return x;
}

void as_array(const Corners& c, double (&x)[8][3]) {
  for (int a = 0; a < 8; ++a)
    for (int i = 0; i < 3; ++i) x[a][i] = c[a][i];
}

// The volume of the trilinear hexahedron by 3 x 3 x 3 Gauss points of
// det J (exact), independent of the gradient formula.
double volume(const Corners& c) {
  const double p[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)}, w[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double v = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        const double xi[3] = {p[i], p[j], p[k]};
        double jac[3][3] = {};
        for (int a = 0; a < 8; ++a) {
          const double s[3] = {2.0 * sign[a][0] - 1, 2.0 * sign[a][1] - 1, 2.0 * sign[a][2] - 1};
          const double d[3] = {s[0] * (1 + s[1] * xi[1]) * (1 + s[2] * xi[2]) / 8,
                               s[1] * (1 + s[0] * xi[0]) * (1 + s[2] * xi[2]) / 8,
                               s[2] * (1 + s[0] * xi[0]) * (1 + s[1] * xi[1]) / 8};
          for (int r = 0; r < 3; ++r)
            for (int q = 0; q < 3; ++q) jac[r][q] += c[a][r] * d[q];
        }
        const double det = jac[0][0] * (jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1]) -
                           jac[0][1] * (jac[1][0] * jac[2][2] - jac[1][2] * jac[2][0]) +
                           jac[0][2] * (jac[1][0] * jac[2][1] - jac[1][1] * jac[2][0]);
        v += w[i] * w[j] * w[k] * det;
      }
  return v;
}

double largest_face_area(const Corners& c) {
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  double largest = 0.0;
  for (const auto& f : faces) {
    double d1[3], d2[3];
    for (int i = 0; i < 3; ++i) {
      d1[i] = c[f[2]][i] - c[f[0]][i];
      d2[i] = c[f[3]][i] - c[f[1]][i];
    }
    const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
    largest = std::max(largest, 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
  }
  return largest;
}

double factor(const Corners& c) {
  double x[8][3];
  as_array(c, x);
  return hexahedron_distortion_factor(x, largest_face_area(c));
}

// The corner cell of a cube-sphere (8 x 8 x 8 cells, every shell blended
// onto its sphere): three faces meet at 120 degrees at its outer corner.
Corners cube_sphere_corner() {
  return mapped([](double u, double v, double w) {
    const double q[3] = {0.75 + 0.25 * u, 0.75 + 0.25 * v, 0.75 + 0.25 * w};
    const double m = std::max({q[0], q[1], q[2]});
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    return std::array<double, 3>{(1 - m) * q[0] + m * m * q[0] / length, (1 - m) * q[1] + m * m * q[1] / length,
                                 (1 - m) * q[2] + m * m * q[2] / length};
  });
}

TEST(HexahedronDistortion, VolumeGradientsAreThoseOfTheVolume) {
  const Corners shapes[] = {
      mapped([](double u, double v, double w) { return std::array<double, 3>{u, v, w}; }),
      cube_sphere_corner(),
      mapped([](double u, double v, double w) {
        return std::array<double, 3>{2 * u + 0.3 * v * w, v - 0.2 * u * w + 0.1 * u, 0.5 * w + 0.4 * u * v};
      }),
  };
  for (const Corners& c : shapes) {
    double x[8][3], b[8][3];
    as_array(c, x);
    hexahedron_volume_gradients(x, b);
    const double h = 1e-6;
    for (int a = 0; a < 8; ++a)
      for (int i = 0; i < 3; ++i) {
        Corners plus = c, minus = c;
        plus[a][i] += h;
        minus[a][i] -= h;
        EXPECT_NEAR(b[a][i], (volume(plus) - volume(minus)) / (2 * h), 1e-8) << "corner " << a << ", axis " << i;
      }
  }
}

TEST(HexahedronDistortion, RegularShapesKeepTheirSizeAndTheCubeSphereCornerLosesSome) {
  const struct {
    Corners corners;
    double factor;
    const char* why;
  } cases[] = {
      {mapped([](double u, double v, double w) { return std::array<double, 3>{u, v, w}; }), 1.0, "the cube"},
      {mapped([](double u, double v, double w) { return std::array<double, 3>{10 * u, v, w}; }), 1.0, "a brick 10:1"},
      {mapped([](double u, double v, double w) { return std::array<double, 3>{0.1 * u, v, w}; }), 1.0, "a plate 1:10"},
      {mapped([](double u, double v, double w) { return std::array<double, 3>{u + 0.5 * v, 0.866 * v, w}; }), 1.0,
       "sheared by 30 degrees"},
      // Its largest face over the |dV/dx| of its outer corner is 0.723 of
      // the cube's ratio; times the allowance 1.2.
      {cube_sphere_corner(), 0.8676, "the cube-sphere corner"},
  };
  for (const auto& c : cases) EXPECT_NEAR(factor(c.corners), c.factor, 1e-4) << c.why;
}

}  // namespace hexahedron_distortion

namespace hexahedron_distortion {

// The factor by its definition, min(1, allowance x A / (4 / sqrt(3) x
// |dV/dx_a|max)), from the exact gradients.
double defined_factor(const double (&x)[8][3], double area) {
  double b[8][3];
  hexahedron_volume_gradients(x, b);
  double largest = 0.0;
  for (const auto& g : b) largest = std::max(largest, g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const double length = std::sqrt(largest);
  if (!(length > 0.0)) return 1.0;
  return std::min(1.0, hexahedron_distortion_allowance * area / (2.3094010767585030 * length));
}

// Elements that clearly keep their size skip the exact gradient lengths:
// at the cut and on either side of it, on regular and distorted shapes and
// with a face area that is not a number, the factor keeps the bits of its
// definition.
TEST(HexahedronDistortion, TheFactorHasTheBitsOfItsDefinitionAtTheCut) {
  const Corners shapes[] = {
      mapped([](double u, double v, double w) { return std::array<double, 3>{u, v, w}; }),
      cube_sphere_corner(),
      mapped([](double u, double v, double w) {
        return std::array<double, 3>{2e-3 * u + 3e-4 * v * w, 1e-3 * v - 2e-4 * u * w, 5e-4 * w + 4e-4 * u * v};
      }),
  };
  const double offsets[] = {-1e-3, -1e-12, -1e-15, 0.0, 1e-15, 1e-14, 1e-13, 1e-12, 2e-12, 1e-9, 0.5};
  for (const Corners& c : shapes) {
    double x[8][3], b[8][3];
    as_array(c, x);
    hexahedron_volume_gradients(x, b);
    double largest = 0.0;
    for (const auto& g : b) largest = std::max(largest, g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    // The face area at which the ratio is 1.
    const double at_cut = 2.3094010767585030 * std::sqrt(largest) / hexahedron_distortion_allowance;
    for (double offset : offsets) {
      const double area = at_cut * (1.0 + offset);
      EXPECT_EQ(hexahedron_distortion_factor(x, area), defined_factor(x, area)) << "offset " << offset;
    }
    for (double area : {0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
      const double factor = hexahedron_distortion_factor(x, area), defined = defined_factor(x, area);
      if (std::isnan(defined))
        EXPECT_TRUE(std::isnan(factor)) << "area " << area;
      else
        EXPECT_EQ(factor, defined) << "area " << area;
    }
  }
  double point[8][3] = {};
  EXPECT_EQ(hexahedron_distortion_factor(point, 1.0), 1.0) << "a hexahedron collapsed to a point";
}

}  // namespace hexahedron_distortion
