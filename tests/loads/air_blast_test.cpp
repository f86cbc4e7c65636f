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
#include "numerics/unit_systems.h"
#include "state/mesh_counts.h"
#include "state/run_control.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The unit factors and the step clock are globals, so the fixture saves the factors, runs each
// test in SI and puts them back; otherwise the millimetre test would change the units of whatever
// runs next in the same process.
class BlastPressure : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::vector<double>(std::begin(current_unit_factors), std::end(current_unit_factors));
    si();
    step_clock.time = 0.0;
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), std::begin(current_unit_factors));
    step_clock.time = 0.0;
  }
  static void si() {
    for (double& f : current_unit_factors) f = 1.0;
  }
  // Millimetres, tonnes, seconds: lengths times 1000, pressures and
  // impulses in MPa.
  static void millimetres() {
    // Starting from SI resets every other factor to 1, so the result does not depend on the units
    // set before. A factor multiplies the SI value: 6 m becomes 6000, and 1 Pa becomes 1e-6 MPa.
    si();
    current_unit_factors[2] = 1000.0;
    current_unit_factors[5] = 1e-6;
    current_unit_factors[11] = 1e-6;
  }
  // The pressure at time delta after arrival.
  static double pressure_after_arrival(double w, double r, double theta, double delta) {
    // The pressure function takes absolute time, so the arrival time for the same charge and
    // distance is added; a delta of 0 is the moment the front arrives.
    return air_blast_pressure(w, blast_arrival_time(w, r) + delta, r, theta);
  }
  std::vector<double> saved_;
};

TEST_F(BlastPressure, PeakAtArrivalByAngleOfIncidence) {
  const double w = 10.0, r = 8.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  ASSERT_GT(peaks.reflected, peaks.side_on);
  EXPECT_DOUBLE_EQ(pressure_after_arrival(w, r, 0.0, 0.0), peaks.reflected);
  // The rounded pi / 2 is not exactly a right angle, hence a relative tolerance here where the
  // head-on case above can be compared to the last digits.
  EXPECT_NEAR(pressure_after_arrival(w, r, pi / 2, 0.0), peaks.side_on, 1e-9 * peaks.side_on);
  EXPECT_LT(pressure_after_arrival(w, r, 2.0, 0.0), peaks.side_on);
  EXPECT_EQ(air_blast_pressure(w, blast_arrival_time(w, r) - 1e-6, r, 0.0), 0.0) << "before arrival";
}

TEST_F(BlastPressure, PositiveAndNegativePhases) {
  const double w = 10.0, r = 8.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  // The expected value is 0, so the tolerance is scaled by the peak rather than by the value
  // itself.
  EXPECT_NEAR(pressure_after_arrival(w, r, 0.0, peaks.duration), 0.0, 1e-9 * peaks.reflected)
      << "the positive phase ends at 0";
  EXPECT_GT(pressure_after_arrival(w, r, 0.0, 0.5 * peaks.duration), 0.0);
  const double later = pressure_after_arrival(w, r, 0.0, peaks.duration + 1e-4);
  EXPECT_LT(later, 0.0) << "a negative phase follows";
  // One second is far past the negative phase, which for 10 kg lasts at most 0.0139 times the cube
  // root of 10, about 0.03 s.
  EXPECT_EQ(pressure_after_arrival(w, r, 0.0, peaks.duration + 1.0), 0.0) << "and ends";
}

TEST_F(BlastPressure, MillimetreModelAgreesWithTheMetreModel) {
  const double w = 5.0, r = 6.0;
  const double arrival = blast_arrival_time(w, r);
  const double p = pressure_after_arrival(w, r, 0.3, 2e-4);
  // Arrival, pressure and scaled distance must all be taken before the units change, because the
  // functions read the current factors at each call.
  const double z = blast_scaled_distance(w, r);
  millimetres();
  EXPECT_NEAR(blast_scaled_distance(w, 1000.0 * r), z, 1e-12);
  EXPECT_NEAR(blast_arrival_time(w, 1000.0 * r), arrival, 1e-15);
  // The charge and the time stay the same numbers in both systems; only the distance goes in times
  // 1000 and the pressure comes out times 1e-6.
  EXPECT_NEAR(pressure_after_arrival(w, 1000.0 * r, 0.3, 2e-4), 1e-6 * p, 1e-9 * std::fabs(1e-6 * p));
}

// Cube-root scaling: multiplying the charge by 2 and the distance by 1.26 leaves r / cbrt(w)
// unchanged, so the pressures must stay equal while duration, impulse and arrival time grow by
// 1.26.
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

// The free-air charge W and path length R (SI) of a hemispherical scaled
// distance z_h, the distance the fits are written in.
double path_of_surface_burst_distance(double w, double z_h) { return z_h * std::cbrt(w / 1.8); }

// Integral of the pressure over [from, to] after arrival (Simpson's rule).
double pressure_integral(double w, double r, double from, double to) {
  // Simpson's rule needs an even number of intervals; the weights run 1, 4, 2, ..., 4, 1 and the
  // sum is multiplied by h / 3.
  constexpr int n = 20000;
  const double h = (to - from) / n, shift = blast_arrival_time(w, r);
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double weight = k == 0 || k == n ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
    // The angle is fixed at 0, so the integral is that of the head-on pressure and compares with
    // the impulse of the same peaks.
    sum += weight * air_blast_pressure(w, shift + from + k * h, r, 0.0);
  }
  return sum * h / 3.0;
}

TEST_F(BlastPressure, EveryFittedQuantityIsContinuousAsTheDistanceGrows) {
  // Walk the free-air scaled distance from next to the charge to far away
  // in steps of 0.01 %: no quantity may jump by 1 % from one step to the
  // next. The peaks, duration and impulse switch pieces at surface-burst
  // distances 2.0, 2.9, 23.8, 1.02 and 2.8 (1.22 times the free-air ones);
  // the pressure half-way through the positive phase carries the decay.
  const double w = 1.0;
  // The captureless lambdas below convert to this plain function pointer, which lets one loop walk
  // all the quantities.
  struct Quantity {
    const char* name;
    double (*value)(double w, double r);
  };
  const Quantity quantities[] = {
      {"reflected", [](double w, double r) { return blast_peaks(w, r).reflected; }},
      {"side-on", [](double w, double r) { return blast_peaks(w, r).side_on; }},
      {"duration", [](double w, double r) { return blast_peaks(w, r).duration; }},
      {"impulse", [](double w, double r) { return blast_peaks(w, r).impulse; }},
      {"half-way pressure", [](double w, double r) {
         // Dividing by the reflected peak removes the peak's own change with distance, so a jump
         // here comes from the decay or the duration.
         return pressure_after_arrival(w, r, 0.0, 0.5 * blast_peaks(w, r).duration) / blast_peaks(w, r).reflected;
       }},
  };
  for (const Quantity& q : quantities) {
    SCOPED_TRACE(q.name);
    double previous = q.value(w, 0.005), worst = 0.0, worst_z = 0.0;
    // The steps are geometric, about 122,000 of them from 0.005 to 1000. With a charge of 1 the
    // path length equals the scaled distance. A quantity falling with the cube of the distance
    // changes by only 0.03 % per step, so the 1 % limit passes steep slopes but catches a mismatch
    // where two pieces meet.
    for (double z = 0.005 * 1.0001; z < 1000.0; z *= 1.0001) {
      const double value = q.value(w, z);
      // Zero or NaN must stop the walk here: the value is the divisor of the next step, and a NaN
      // jump would never compare greater than the worst one.
      ASSERT_TRUE(std::isfinite(value) && value > 0.0) << "z " << z;
      const double jump = std::fabs(value / previous - 1.0);
      // Only the largest step is kept, so a break gives one failure that names its distance
      // instead of thousands.
      if (jump > worst) {
        worst = jump;
        worst_z = z;
      }
      previous = value;
    }
    EXPECT_LT(worst, 0.01) << "largest step at Z = " << worst_z;
  }
}

TEST_F(BlastPressure, PositivePhaseDeliversTheFittedImpulseAtEveryDistance) {
  // Free-air scaled distances from the near field to beyond the fits'
  // range; the decay coefficient makes the phase carry the fitted impulse.
  const double w = 2.0;
  for (const double z : {0.02, 0.05, 0.1, 0.3, 0.5, 1.0, 2.0, 2.3, 3.0, 5.0, 10.0, 20.0, 40.0, 80.0, 500.0}) {
    SCOPED_TRACE(z);
    const double r = z * std::cbrt(w);
    const BlastPeaks peaks = blast_peaks(w, r);
    const double delivered = pressure_integral(w, r, 0.0, peaks.duration);
    // Integrating the pressure from arrival to the end of the positive phase has to return the
    // impulse of the peaks within 0.5 %, which ties the decay coefficient to the peak, duration
    // and impulse together.
    EXPECT_NEAR(delivered, peaks.impulse, 0.005 * peaks.impulse);
    EXPECT_DOUBLE_EQ(pressure_after_arrival(w, r, 0.0, 0.0), peaks.reflected) << "the peak at arrival";
  }
}

TEST_F(BlastPressure, NegativePhaseNeverCarriesMoreThanThePositivePhase) {
  const double w = 1.0;
  for (const double z : {0.5, 2.0, 5.0, 7.0, 10.0, 20.0, 40.0, 100.0}) {
    SCOPED_TRACE(z);
    const BlastPeaks peaks = blast_peaks(w, z);
    // With a charge of 1 the scaled distance can be passed as the path length, and the cube root
    // that scales the negative duration is 1 as well.
    const double positive = pressure_integral(w, z, 0.0, peaks.duration);
    // The negative phase lasts at most 0.0139 s per cube root of the charge.
    const double negative = pressure_integral(w, z, peaks.duration, peaks.duration + 0.0139);
    EXPECT_LT(negative, 0.0);
    // The two phases may be equal; the small margin only absorbs the error of the numerical
    // integration.
    EXPECT_LE(-negative, positive * (1.0 + 1e-6));
  }
}

TEST_F(BlastPressure, FitsKeepTheirEndValuesBeyondTheirRange) {
  // Surface-burst ranges: reflected pressure and impulse 0.06 to 40,
  // side-on pressure 0.2 to 198.5, duration 0.2 to 40.
  const double w = 1.0;
  const BlastPeaks at_40 = blast_peaks(w, path_of_surface_burst_distance(w, 40.0));
  const BlastPeaks side_end = blast_peaks(w, path_of_surface_burst_distance(w, 198.5));
  // At 50 the side-on fit is still within its range while the other three already hold their
  // values from 40; at 400 and 1e4 all four are held.
  for (const double z_h : {50.0, 400.0, 1e4}) {
    SCOPED_TRACE(z_h);
    const BlastPeaks far = blast_peaks(w, path_of_surface_burst_distance(w, z_h));
    EXPECT_DOUBLE_EQ(far.reflected, at_40.reflected);
    EXPECT_DOUBLE_EQ(far.duration, at_40.duration);
    EXPECT_DOUBLE_EQ(far.impulse, at_40.impulse);
    EXPECT_DOUBLE_EQ(far.side_on, z_h < 198.5 ? blast_peaks(w, path_of_surface_burst_distance(w, z_h)).side_on
                                              : side_end.side_on);
    EXPECT_GE(far.reflected, far.side_on) << "a face met head-on never sees less than side-on";
    EXPECT_LT(far.duration, 0.01) << "a far charge gives a short pulse";
  }
  // The helper turns surface-burst distances into free-air path lengths: for 1 kg, 0.06 becomes
  // 0.06 / 1.216, about 0.049 m.
  const BlastPeaks at_60mm = blast_peaks(w, path_of_surface_burst_distance(w, 0.06));
  const BlastPeaks at_200mm = blast_peaks(w, path_of_surface_burst_distance(w, 0.2));
  // All three distances lie below both lower limits, so reflected pressure and impulse must equal
  // their values at 0.06, side-on pressure and duration theirs at 0.2.
  for (const double z_h : {0.05, 0.01, 1e-4}) {
    SCOPED_TRACE(z_h);
    const BlastPeaks near = blast_peaks(w, path_of_surface_burst_distance(w, z_h));
    EXPECT_DOUBLE_EQ(near.reflected, at_60mm.reflected);
    EXPECT_DOUBLE_EQ(near.impulse, at_60mm.impulse);
    EXPECT_DOUBLE_EQ(near.side_on, at_200mm.side_on);
    EXPECT_DOUBLE_EQ(near.duration, at_200mm.duration);
  }
}

TEST_F(BlastPressure, ChargeOnOrNextToTheFaceGivesFinitePressures) {
  // 1 kg at 1 cm, 1 mm and on the face: the values of the smallest
  // distance, never infinite or NaN.
  const double w = 1.0;
  for (const double r : {0.01, 0.001, 0.0}) {
    SCOPED_TRACE(r);
    const BlastPeaks peaks = blast_peaks(w, r);
    // The three moments fall at arrival, inside the positive phase and just after it, so each part
    // of the pulse is evaluated at zero distance too.
    for (const double delta : {0.0, 0.3 * peaks.duration, peaks.duration + 1e-3}) {
      const double p = pressure_after_arrival(w, r, 0.0, delta);
      EXPECT_TRUE(std::isfinite(p)) << delta;
    }
    // Even 1 cm is only 0.012 as a surface-burst distance, below the 0.06 where the reflected fit
    // starts, so each of these charges must give the same held peak as 0.05.
    EXPECT_DOUBLE_EQ(pressure_after_arrival(w, r, 0.0, 0.0),
                     blast_peaks(w, path_of_surface_burst_distance(w, 0.05)).reflected);
  }
}

TEST_F(BlastPressure, FaceTurnedAwayFromTheChargeIsNeverPulled) {
  // Close in the reflected peak is many times the side-on one: the blend
  // by the angle of incidence stops at zero.
  const double w = 10.0, r = 2.0;
  const BlastPeaks peaks = blast_peaks(w, r);
  // The case only means something when the reflected peak dominates, so the test stops if the fits
  // no longer give that at this distance.
  ASSERT_GT(peaks.reflected, 3.0 * peaks.side_on);
  // The last moment lies after the positive phase: the back of the face must see exactly zero
  // there too, not suction.
  for (const double delta : {0.0, 0.5 * peaks.duration, peaks.duration + 1e-3})
    EXPECT_EQ(pressure_after_arrival(w, r, pi, delta), 0.0);
}

TEST_F(BlastPressure, DecayCoefficientMakesThePhaseCarryTheImpulse) {
  // ratio = P t / i: 2 is the triangle (b = 0), below it the phase must
  // bulge (b < 0), above it decay; 1.2 cannot be reached with the peak at
  // arrival and keeps b = -1.
  for (const double ratio : {1.2, 1.5, 2.0, 2.0001, 3.0, 4.0, 6.0, 15.0, 100.0}) {
    SCOPED_TRACE(ratio);
    const double b = blast_decay_coefficient(ratio);
    // The share of P t the phase carries, by Simpson's rule.
    constexpr int n = 20000;
    double share = 0.0;
    for (int k = 0; k <= n; ++k) {
      // s is the elapsed fraction of the positive phase. The pressure relative to the peak is (1 -
      // s) exp(-b s), and its integral over 0 to 1 is the share i / (P t), which has to equal 1 /
      // ratio.
      const double s = static_cast<double>(k) / n;
      share += (k == 0 || k == n ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0)) * (1.0 - s) * std::exp(-b * s);
    }
    share /= 3.0 * n;
    // At b = -1 the integral is e - 2, about 0.718, so the smallest ratio that can be met is
    // 1.392. Of the listed ratios only 1.2 lies below it and must return the limit itself.
    if (ratio < 1.0 / (std::exp(1.0) - 2.0)) {
      EXPECT_EQ(b, -1.0);
    } else {
      EXPECT_NEAR(share, 1.0 / ratio, 1e-9);
      EXPECT_GE(b, -1.0);
    }
    if (ratio == 2.0) {
      // The closed form of the integral, (b - 1 + exp(-b)) / b^2, becomes 0 / 0 at b = 0, so the
      // ratios 2 and 2.0001 test the solution at and right beside that point.
      EXPECT_NEAR(b, 0.0, 1e-12);
    }
  }
}

TEST_F(BlastPressure, NegativePhaseDurationGrowsWithoutJumps) {
  // 0.0104 s per cube root of the charge near it, 0.0139 far away, the
  // logarithmic rise between them without a step.
  double previous = blast_pulse(1.0, 0.01).negative_duration;
  EXPECT_DOUBLE_EQ(previous, 0.0104);
  // The first pass repeats the starting distance, so its difference is 0; this is why equality is
  // allowed. Each step lengthens the distance by 0.01 %, and the duration may rise by less than
  // that same share.
  for (double z = 0.01; z < 10.0; z *= 1.0001) {
    const double tn = blast_pulse(1.0, z).negative_duration;
    ASSERT_GE(tn, previous) << z;
    ASSERT_LT(tn - previous, 1e-4 * previous) << z;
    previous = tn;
  }
  EXPECT_DOUBLE_EQ(previous, 0.0139);
  // A charge of 8 at 0.02 has the same scaled distance, 0.01, as the first call, so only the cube
  // root of 8 separates the two durations.
  EXPECT_DOUBLE_EQ(blast_pulse(8.0, 0.02).negative_duration, 2.0 * 0.0104) << "scales with the cube root";
}

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Each test builds a mesh with triangles(), which fills the global model arrays that the
// visibility search works on. The same corners stay in corners_ for the slower ray test that
// serves as the reference.
class Visibility : public ModelTest {
 protected:
  void TearDown() override {
    // The face count is a global, so it is cleared to keep a later test from seeing faces whose
    // arrays belong to this model.
    n_faces = 0;
    ModelTest::TearDown();
  }
  // Triangles given by their corners; each gets nodes of its own.
  void triangles(const std::vector<std::array<Vec, 3>>& list) {
    std::vector<double> coords, centres, normals, areas;
    std::vector<int32_t> records;
    for (const auto& t : list) {
      // Node numbers start at 1: the first triangle gets 1 to 3, the second 4 to 6. Triangles that
      // touch therefore share positions but no nodes.
      const int32_t first = static_cast<int32_t>(coords.size() / 3) + 1;
      for (const Vec& p : t) coords.insert(coords.end(), p.begin(), p.end());
      records.insert(records.end(), {first, first + 1, first + 2, 0, 1, 1});
      // The corner order sets the front: corners running anticlockwise as seen by the viewer give
      // a normal towards the viewer. The corners must not lie on one line, since the normal is
      // divided by its length.
      const Vec n = cross(sub(t[1], t[0]), sub(t[2], t[0]));
      const double length = std::sqrt(dot(n, n));
      for (int c = 0; c < 3; ++c) {
        centres.push_back((t[0][c] + t[1][c] + t[2][c]) / 3.0);
        normals.push_back(n[c] / length);
      }
      // The cross product's length is the area of the parallelogram, twice that of the triangle.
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
    // A ray that runs along the normal, or at a right angle to it, reaches the face from behind or
    // edge-on, so the face counts as not visible whatever lies in between.
    if (dot(dh, n) >= 0.0) return false;
    (void)t;
    for (int32_t j = 1; j <= n_faces; ++j) {
      if (j == k) continue;
      const auto& o = corners_[static_cast<size_t>(j - 1)];
      bool front = false;
      // A face can block only if at least one of its corners has the eye on its front side; a face
      // seen wholly from behind lets the ray through.
      for (const Vec& p : o) front = front || dot(sub(p, eye), normal(j)) < 0.0;
      if (!front) continue;
      const Vec e = sub(centre(j), eye);
      const double p_n = std::sqrt(dot(e, e));
      // Distances are measured between centres: a face behind the eye, or whose centre is not
      // nearer than that of face k, cannot hide it.
      if (dot(dh, e) < 0.0 || p_n >= q) continue;
      // x is the point on the ray as far from the eye as the blocking face's centre. The corners
      // are then moved along the ray into the plane through x, which turns the question into a
      // flat point-in-triangle test.
      const Vec x = {eye[0] + p_n * dh[0], eye[1] + p_n * dh[1], eye[2] + p_n * dh[2]};
      Vec proj[3];
      for (int i = 0; i < 3; ++i) {
        const double s = dot(sub(o[i], x), dh);
        proj[i] = {o[i][0] - s * dh[0], o[i][1] - s * dh[1], o[i][2] - s * dh[2]};
      }
      const Vec v0 = sub(proj[1], proj[0]), v1 = sub(proj[2], proj[0]), v2 = sub(x, proj[0]);
      const double d00 = dot(v0, v0), d01 = dot(v0, v1), d11 = dot(v1, v1), d20 = dot(v2, v0), d21 = dot(v2, v1);
      const double den = d00 * d11 - d01 * d01;
      // A zero determinant means the projected triangle has collapsed to a line, seen edge-on, and
      // covers nothing.
      if (den == 0.0) continue;
      const double b1 = (d11 * d20 - d01 * d21) / den, b2 = (d00 * d21 - d01 * d20) / den, b0 = 1.0 - b1 - b2;
      // b0, b1 and b2 are barycentric coordinates that add up to 1; all lie between 0 and 1 inside
      // the triangle. The 0.01 margin lets a ray that just misses an edge count as blocked, and
      // the comparison with the binned search depends on it near edges.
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
    // The centre of the triangle is at (1/3, 1/3, 0), so the viewpoint sits exactly above or below
    // it at distance 3.
    query.viewpoint[0] = query.viewpoint[1] = 1.0 / 3.0;
    query.viewpoint[2] = z;
    std::vector<int32_t> faces = all_faces();
    const double r_min = face_visibility(query, faces);
    if (z > 0) {
      EXPECT_EQ(faces[0], 1);
      EXPECT_DOUBLE_EQ(r_min, 3.0);
    } else {
      EXPECT_EQ(faces[0], -1) << "seen from its back";
      // With no visible face the returned distance keeps its large starting value, and the hidden
      // face comes back with its number negated.
      EXPECT_EQ(r_min, 1e20);
    }
  }
}

TEST_F(Visibility, NearerSquareHidesTheFartherOneUntilMovedAside) {
  for (const double shift : {0.0, 3.0}) {
    SCOPED_TRACE(shift);
    // Two unit squares of two triangles each, facing the viewpoint at z = 5.
    auto square = [](double x0, double z) {
      // Both triangles run anticlockwise seen from above, so their normals point to the viewpoint
      // and only the other square can hide them.
      return std::vector<std::array<Vec, 3>>{{Vec{x0, 0, z}, Vec{x0 + 1, 0, z}, Vec{x0 + 1, 1, z}},
                                             {Vec{x0, 0, z}, Vec{x0 + 1, 1, z}, Vec{x0, 1, z}}};
    };
    auto list = square(shift, 0.0);
    // The far square goes in first, so faces 1 and 2 are the far ones and 3 and 4 the near ones.
    // With a shift of 3, the ray to the first far triangle passes the height of the near square at
    // x = 2.4, clear of its edge at 1.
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
    // Each pass needs an empty model. The framework itself calls SetUp before the body and
    // TearDown after it, so the extra pair has to come in this order to stay balanced.
    TearDown();
    SetUp();
  }
}

TEST_F(Visibility, BinnedTestEqualsTheBruteForceRayTestOnRandomMeshes) {
  // The fixed seed repeats the same meshes on every run with one standard library; the
  // distribution's output may differ between libraries.
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    // Small triangles around the viewpoint, all well away from the axis.
    std::vector<std::array<Vec, 3>> list;
    for (int f = 0; f < 40; ++f) {
      const double angle = 2.0 * pi * unit(random), r = 2.0 + 3.0 * unit(random);
      // Centres lie 2 to 5 from the z axis, and a corner strays at most 0.57 sideways, so none
      // comes closer to the axis than about 1.4.
      const Vec c = {r * std::cos(angle), r * std::sin(angle), (unit(random) - 0.5) * 0.6 * r};
      std::array<Vec, 3> t;
      for (Vec& p : t)
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(k)] = c[static_cast<size_t>(k)] + 0.8 * (unit(random) - 0.5);
      list.push_back(t);
    }
    triangles(list);
    VisibilityQuery query;
    // The axis is deliberately given with length 2, to check at the end that the search normalises
    // it. The viewpoint keeps its default, which has to be the origin the ray test below uses.
    query.axis[2] = 2.0;
    std::vector<int32_t> faces = all_faces();
    double nearest = 1e20;
    const double r_min = face_visibility(query, faces);
    int32_t visible = 0;
    for (int32_t k = 1; k <= n_faces; ++k) {
      const bool expected = brute_force_visible({0, 0, 0}, k);
      // Only the sign is compared: a visible face keeps its positive number, a hidden one is
      // negated in place.
      EXPECT_EQ(faces[static_cast<size_t>(k - 1)] > 0, expected) << k;
      if (expected) {
        ++visible;
        // The eye is at the origin, so the length of the centre's position vector is its distance.
        nearest = std::min(nearest, std::sqrt(dot(centre(k), centre(k))));
      }
    }
    // This rules out a mesh where everything is hidden, for which agreement would say little.
    EXPECT_GT(visible, 0);
    EXPECT_DOUBLE_EQ(r_min, nearest);
    EXPECT_DOUBLE_EQ(query.axis[2], 1.0) << "the axis comes back normalised";
    TearDown();
    SetUp();
  }
}

}  // namespace
