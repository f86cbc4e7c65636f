// The blast pressure fits and the face visibility that the air-blast and
// shadowed pressure set-ups use.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "database/model_fixture.h"
#include "loads/air_blast_pressure.h"
#include "loads/face_visibility.h"
#include "model/unit_systems.h"
#include "numerics/mesh_counts.h"
#include "run/run_control.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class BlastPressure : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::vector<double>(std::begin(current_unit_factors), std::end(current_unit_factors));
    si();
    sim_time = 0.0;
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), std::begin(current_unit_factors));
    sim_time = 0.0;
  }
  static void si() {
    for (double& f : current_unit_factors) f = 1.0;
  }
  // Millimetres, tonnes, seconds: lengths times 1000, pressures and
  // impulses in MPa.
  static void millimetres() {
    si();
    current_unit_factors[2] = 1000.0;
    current_unit_factors[5] = 1e-6;
    current_unit_factors[11] = 1e-6;
  }
  // The pressure at time delta after arrival.
  static double pressure_after_arrival(double w, double r, double theta, double delta) {
    return air_blast_pressure(w, blast_arrival_time(w, r) + delta, r, theta);
  }
  std::vector<double> saved_;
};

TEST_F(BlastPressure, PeakAtArrivalByAngleOfIncidence) {
  const double w = 10.0, r = 8.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  ASSERT_GT(peaks.reflected, peaks.side_on);
  EXPECT_DOUBLE_EQ(pressure_after_arrival(w, r, 0.0, 0.0), peaks.reflected);
  EXPECT_NEAR(pressure_after_arrival(w, r, pi / 2, 0.0), peaks.side_on, 1e-9 * peaks.side_on);
  EXPECT_LT(pressure_after_arrival(w, r, 2.0, 0.0), peaks.side_on);
  EXPECT_EQ(air_blast_pressure(w, blast_arrival_time(w, r) - 1e-6, r, 0.0), 0.0) << "before arrival";
}

TEST_F(BlastPressure, PositiveAndNegativePhases) {
  const double w = 10.0, r = 8.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  EXPECT_NEAR(pressure_after_arrival(w, r, 0.0, peaks.duration), 0.0, 1e-9 * peaks.reflected)
      << "the positive phase ends at 0";
  EXPECT_GT(pressure_after_arrival(w, r, 0.0, 0.5 * peaks.duration), 0.0);
  const double later = pressure_after_arrival(w, r, 0.0, peaks.duration + 1e-4);
  EXPECT_LT(later, 0.0) << "a negative phase follows";
  EXPECT_EQ(pressure_after_arrival(w, r, 0.0, peaks.duration + 1.0), 0.0) << "and ends";
}

TEST_F(BlastPressure, MillimetreModelAgreesWithTheMetreModel) {
  const double w = 5.0, r = 6.0;
  const double arrival = blast_arrival_time(w, r);
  const double p = pressure_after_arrival(w, r, 0.3, 2e-4);
  const double z = blast_scaled_distance(w, r);
  millimetres();
  EXPECT_NEAR(blast_scaled_distance(w, 1000.0 * r), z, 1e-12);
  EXPECT_NEAR(blast_arrival_time(w, 1000.0 * r), arrival, 1e-15);
  EXPECT_NEAR(pressure_after_arrival(w, 1000.0 * r, 0.3, 2e-4), 1e-6 * p, 1e-9 * std::fabs(1e-6 * p));
}

TEST_F(BlastPressure, DoublingTheChargeAtEqualScaledDistanceScalesTimesAndImpulse) {
  const double scale = std::cbrt(2.0);
  for (const double z : {0.8, 1.5, 2.5, 5.0, 30.0}) {
    SCOPED_TRACE(z);
    const double w = 3.0, r = z * std::cbrt(w);
    const BlastPeaks one = blast_peaks(w, r), two = blast_peaks(2.0 * w, r * scale);
    EXPECT_NEAR(two.reflected, one.reflected, 1e-9 * one.reflected);
    EXPECT_NEAR(two.side_on, one.side_on, 1e-9 * one.side_on);
    EXPECT_NEAR(two.duration, scale * one.duration, 1e-9 * one.duration);
    EXPECT_NEAR(two.impulse, scale * one.impulse, 1e-9 * one.impulse);
    EXPECT_NEAR(blast_arrival_time(2.0 * w, r * scale), scale * blast_arrival_time(w, r), 1e-12);
  }
}

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

class Visibility : public ModelTest {
 protected:
  void TearDown() override {
    n_faces = 0;
    ModelTest::TearDown();
  }
  // Triangles given by their corners; each gets nodes of its own.
  void triangles(const std::vector<std::array<Vec, 3>>& list) {
    std::vector<double> coords, centres, normals, areas;
    std::vector<int32_t> records;
    for (const auto& t : list) {
      const int32_t first = static_cast<int32_t>(coords.size() / 3) + 1;
      for (const Vec& p : t) coords.insert(coords.end(), p.begin(), p.end());
      records.insert(records.end(), {first, first + 1, first + 2, 0, 1, 1});
      const Vec n = cross(sub(t[1], t[0]), sub(t[2], t[0]));
      const double length = std::sqrt(dot(n, n));
      for (int c = 0; c < 3; ++c) {
        centres.push_back((t[0][c] + t[1][c] + t[2][c]) / 3.0);
        normals.push_back(n[c] / length);
      }
      areas.push_back(0.5 * length);
    }
    corners_ = list;
    n_nodes = static_cast<int32_t>(coords.size() / 3);
    n_faces = static_cast<int32_t>(list.size());
    put_r("ip_node_coord", coords);
    put_i("ip_face_1", records);
    put_r("ip_face_center", centres);
    put_r("ip_face_norm", normals);
    put_r("ip_face_area", areas);
  }
  std::vector<int32_t> all_faces() const {
    std::vector<int32_t> faces;
    for (int32_t f = 1; f <= n_faces; ++f) faces.push_back(f);
    return faces;
  }
  // The plain ray test against every other face seen from its front.
  bool brute_force_visible(const Vec& eye, int32_t k) const {
    const auto& t = corners_[static_cast<size_t>(k - 1)];
    const Vec c = centre(k), n = normal(k);
    const Vec d = sub(c, eye);
    const double q = std::sqrt(dot(d, d));
    const Vec dh = {d[0] / q, d[1] / q, d[2] / q};
    if (dot(dh, n) >= 0.0) return false;
    (void)t;
    for (int32_t j = 1; j <= n_faces; ++j) {
      if (j == k) continue;
      const auto& o = corners_[static_cast<size_t>(j - 1)];
      bool front = false;
      for (const Vec& p : o) front = front || dot(sub(p, eye), normal(j)) < 0.0;
      if (!front) continue;
      const Vec e = sub(centre(j), eye);
      const double p_n = std::sqrt(dot(e, e));
      if (dot(dh, e) < 0.0 || p_n >= q) continue;
      const Vec x = {eye[0] + p_n * dh[0], eye[1] + p_n * dh[1], eye[2] + p_n * dh[2]};
      Vec proj[3];
      for (int i = 0; i < 3; ++i) {
        const double s = dot(sub(o[i], x), dh);
        proj[i] = {o[i][0] - s * dh[0], o[i][1] - s * dh[1], o[i][2] - s * dh[2]};
      }
      const Vec v0 = sub(proj[1], proj[0]), v1 = sub(proj[2], proj[0]), v2 = sub(x, proj[0]);
      const double d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1), d20 = dot(v2, v0), d21 = dot(v2, v1);
      const double den = d00 * d11 - d01 * d01;
      if (den == 0.0) continue;
      const double b1 = (d11 * d20 - d01 * d21) / den, b2 = (d00 * d21 - d01 * d20) / den, b0 = 1.0 - b1 - b2;
      if (b0 > -0.01 && b0 < 1.01 && b1 > -0.01 && b1 < 1.01 && b2 > -0.01 && b2 < 1.01) return false;
    }
    return true;
  }
  Vec centre(int32_t f) const {
    return {ra[ip_face_center + 3 * (f - 1)], ra[ip_face_center + 3 * (f - 1) + 1], ra[ip_face_center + 3 * (f - 1) + 2]};
  }
  Vec normal(int32_t f) const {
    return {ra[ip_face_norm + 3 * (f - 1)], ra[ip_face_norm + 3 * (f - 1) + 1], ra[ip_face_norm + 3 * (f - 1) + 2]};
  }
  std::vector<std::array<Vec, 3>> corners_;
};

TEST_F(Visibility, LoneFaceIsVisibleFromItsFrontOnly) {
  // Seen straight along its normal: the ray runs along the automatic axis.
  triangles({{Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{0, 1, 0}}});
  for (const double z : {3.0, -3.0}) {
    SCOPED_TRACE(z);
    VisibilityQuery query;
    query.viewpoint[0] = query.viewpoint[1] = 1.0 / 3.0;
    query.viewpoint[2] = z;
    std::vector<int32_t> faces = all_faces();
    const double r_min = face_visibility(query, faces);
    if (z > 0) {
      EXPECT_EQ(faces[0], 1);
      EXPECT_DOUBLE_EQ(r_min, 3.0);
    } else {
      EXPECT_EQ(faces[0], -1) << "seen from its back";
      EXPECT_EQ(r_min, 1e20);
    }
  }
}

TEST_F(Visibility, NearerSquareHidesTheFartherOneUntilMovedAside) {
  for (const double shift : {0.0, 3.0}) {
    SCOPED_TRACE(shift);
    // Two unit squares of two triangles each, facing the viewpoint at z = 5.
    auto square = [](double x0, double z) {
      return std::vector<std::array<Vec, 3>>{{Vec{x0, 0, z}, Vec{x0 + 1, 0, z}, Vec{x0 + 1, 1, z}},
                                             {Vec{x0, 0, z}, Vec{x0 + 1, 1, z}, Vec{x0, 1, z}}};
    };
    auto list = square(shift, 0.0);
    for (const auto& t : square(0.0, 2.0)) list.push_back(t);
    triangles(list);
    VisibilityQuery query;
    query.viewpoint[0] = query.viewpoint[1] = 0.5;
    query.viewpoint[2] = 5.0;
    std::vector<int32_t> faces = all_faces();
    face_visibility(query, faces);
    const bool hidden = shift == 0.0;
    EXPECT_EQ(faces[0] < 0, hidden);
    EXPECT_EQ(faces[1] < 0, hidden);
    EXPECT_GT(faces[2], 0);
    EXPECT_GT(faces[3], 0);
    TearDown();
    SetUp();
  }
}

TEST_F(Visibility, BinnedTestEqualsTheBruteForceRayTestOnRandomMeshes) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    // Small triangles around the viewpoint, all well away from the axis.
    std::vector<std::array<Vec, 3>> list;
    for (int f = 0; f < 40; ++f) {
      const double angle = 2.0 * pi * unit(random), r = 2.0 + 3.0 * unit(random);
      const Vec c = {r * std::cos(angle), r * std::sin(angle), (unit(random) - 0.5) * 0.6 * r};
      std::array<Vec, 3> t;
      for (Vec& p : t)
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(k)] = c[static_cast<size_t>(k)] + 0.8 * (unit(random) - 0.5);
      list.push_back(t);
    }
    triangles(list);
    VisibilityQuery query;
    query.axis[2] = 2.0;
    std::vector<int32_t> faces = all_faces();
    double nearest = 1e20;
    const double r_min = face_visibility(query, faces);
    int32_t visible = 0;
    for (int32_t k = 1; k <= n_faces; ++k) {
      const bool expected = brute_force_visible({0, 0, 0}, k);
      EXPECT_EQ(faces[static_cast<size_t>(k - 1)] > 0, expected) << k;
      if (expected) {
        ++visible;
        nearest = std::min(nearest, std::sqrt(dot(centre(k), centre(k))));
      }
    }
    EXPECT_GT(visible, 0);
    EXPECT_DOUBLE_EQ(r_min, nearest);
    EXPECT_DOUBLE_EQ(query.axis[2], 1.0) << "the axis comes back normalised";
    TearDown();
    SetUp();
  }
}

}  // namespace
