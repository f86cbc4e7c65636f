// The stress-update phase over hand-built elements: erosion checks, the
// quarter rule, the energy bookkeeping, the eroded-element list, and results
// that do not depend on the number of threads.
#include "materials/stress_update.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "element_model.h"
#include "materials/pressure_update.h"
#include "platform/full_teams.h"

namespace stress_update_test {

// Elastic: density 1, E 300, nu 0.25 (G 120, K 200).
std::vector<double> elastic_parameters() {
  std::vector<double> p(100, 0.0);
  p[0] = 1.0;
  p[1] = 300.0;
  p[2] = 0.25;
  p[42] = 120.0;
  p[43] = 200.0;
  return p;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class StressUpdateTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    step_clock.step = 1e-6;
    step_clock.time = 2.5e-3;
  }
  void TearDown() override {
    step_clock.step = 1e-20;
    step_clock.time = 0.0;
    ElementModelTest::TearDown();
  }
};

TEST_F(StressUpdateTest, QuarterRuleFailsAnElementWhenAQuarterOfItsPointsFailed) {
  // Strain damage with a volumetric limit of 0.01 and erosion flag 1: a point
  // whose trace is 0.02 fails.
  std::vector<double> p = elastic_parameters();
  p[79] = 5.0;   // damage type
  p[80] = 1.0;   // erosion flag
  p[84] = 0.01;  // Evol_fail
  material(1, p);
  struct Case {
    int32_t family, element, failing;
    bool fails;
    const char* why;
  };
  const Case cases[] = {
      {1, 1, 1, true, "1 of 1 point"},   {2, 1, 1, false, "1 of 8"},
      {2, 2, 2, true, "2 of 8"},         {6, 1, 15, false, "15 of 64"},
      {6, 2, 16, true, "16 of 64"},
  };
  family(1, 1);
  family(2, 2);
  family(6, 2);
  finish();
  for (const Case& c : cases)
    for (int32_t k = 1; k <= c.failing; ++k) {
      double* x = strain(c.family, c.element, k);
      x[0] = x[1] = x[2] = 0.02 / 3.0;
    }
  stress_update_cpu();
  for (const Case& c : cases) EXPECT_EQ(fail(c.family, c.element), c.fails ? 1 : 0) << c.why;
  const std::vector<std::string> lines = lines_of(file("eroded_elements.info").string());
  ASSERT_EQ(lines.size(), 16u + 3u) << "16 header lines, then one row per failed element";
  EXPECT_EQ(lines[0], "#");
  EXPECT_EQ(lines[4], "# 1 - small time step size                   ") << "legend padded to 45";
  EXPECT_EQ(lines[13], "#------------|-----------|--------------|------|");
  EXPECT_EQ(lines[14], "# element ID |  part ID  |     time     | code |");
  // The tetrahedron (family 1) first: element 1234 of part 7, code 4.
  const std::string& row = lines[16];
  ASSERT_EQ(row.size(), 45u);
  EXPECT_EQ(row.substr(0, 10), "      1234") << "ID ending in column 10";
  EXPECT_EQ(row.substr(10, 12), "           7") << "part ending in column 22";
  EXPECT_EQ(row.substr(26, 13), " 0.250000E-02") << "time in columns 27-39";
  EXPECT_EQ(row.substr(39, 6), "     4") << "code in column 45";
  EXPECT_EQ(lines[17].substr(0, 10), "      1235");
  EXPECT_EQ(surface_rebuild_state, 1);
}

TEST_F(StressUpdateTest, ErosionChecksAtTheirLimits) {
  material(1, elastic_parameters());
  family(1, 4);
  // Element 1: geometric measure exactly the squared limit (erodes, code 2).
  double eg = 0.0, a = 0.75, q = 0.0;
  for (;; a += 0.01) {
    const double m = a / 3.0;
    q = 2.0 / 3.0 * ((a - m) * (a - m) + m * m + m * m);
    eg = std::sqrt(q);
    if (eg * eg == q) break;
  }
  strain(1, 1, 1)[0] = a;
  // Element 2: trace exactly the volumetric limit (stays).
  double* x = strain(1, 2, 1);
  x[0] = x[1] = x[2] = 0.1;
  const double ev = std::fabs(x[0] + x[1] + x[2]);
  // Element 3: an increment of exactly 1 (stays); element 4 just above (8).
  deps(1, 3, 1)[3] = 1.0;
  deps(1, 4, 1)[3] = std::nextafter(1.0, 2.0);
  part_reals(eg, ev);
  finish();
  for (int e = 1; e <= 4; ++e) stress(1, e, 1)[0] = 5.0;
  stress_update_cpu();
  EXPECT_EQ(fail(1, 1), 1);
  EXPECT_EQ(fail(1, 2), 0);
  EXPECT_EQ(fail(1, 3), 0);
  EXPECT_EQ(fail(1, 4), 1);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(stress(1, 1, 1)[c], 0.0) << "failed: stresses zeroed";
  const std::vector<std::string> lines = lines_of(file("eroded_elements.info").string());
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[16].substr(39, 6), "     2");
  EXPECT_EQ(lines[17].substr(39, 6), "     8");
}

TEST_F(StressUpdateTest, EnergyIsTheTrapezoidOfOldAndNewStress) {
  material(1, elastic_parameters());
  family(1, 1);
  finish();
  ra[*family_segments[family_tetl].volume] = 2.0;
  const double d = 1e-3;
  strain(1, 1, 1)[0] = d;
  deps(1, 1, 1)[0] = d;
  stress(1, 1, 1)[0] = 0.1;  // old stress
  stress_update_cpu();
  const double s_new = (200.0 + 4.0 * 120.0 / 3.0) * d;
  // The old stress's half in the volume before the step (2 exp(-d)), each
  // with its end's rate of deformation d +- d^2 / 2.
  const double expected = 0.5 * 0.1 * (d + 0.5 * d * d) * 2.0 * std::exp(-d) + 0.5 * s_new * (d - 0.5 * d * d) * 2.0;
  EXPECT_NEAR(energy(1, 1, 1), expected, 1e-9);
  EXPECT_NEAR(part_energy(), expected, 1e-15);
}

TEST_F(StressUpdateTest, APointWithANaNBeyondItsFirstComponentsAddsNoEnergy) {
  double s[6] = {1, 1, std::nan(""), 0, 0, 0}, d[6] = {1, 1, 1, 0, 0, 0}, v = 1.0, total = 3.0;
  float e = 0.5f;
  add_internal_energy(s, d, &v, &e, total, 1, StressWorkEnd::end);
  EXPECT_EQ(e, 0.5f);
  EXPECT_EQ(total, 3.0) << "the part total stays finite";
  double s2[6] = {1, 0, 0, 0, 0, 0}, d2[6] = {1, 0, 0, 0, 0, std::nan("")};
  add_internal_energy(s2, d2, &v, &e, total, 1, StressWorkEnd::start);
  EXPECT_EQ(total, 3.0);
}

// The points are summed in blocks of eight side by side; every point's
// energy and the part total must keep the bits of summing one point after
// the other, for any count (whole blocks, a short block, a tail) and with
// NaN points anywhere in a block.
TEST_F(StressUpdateTest, TheEnergyOfManyPointsHasTheBitsOfOnePointAtATime) {
  struct Case {
    int count;
    std::vector<int> nan_points;
  };
  const Case cases[] = {{1, {}}, {7, {}}, {8, {}}, {9, {}}, {27, {}}, {8, {0}}, {16, {7, 8}}, {27, {26}}, {11, {3, 9}}};
  for (const Case& c : cases) {
    const size_t n = static_cast<size_t>(c.count);
    std::vector<double> s(6 * n), d(6 * n), v(n);
    std::vector<float> blocked(n), single(n);
    for (size_t i = 0; i < n; ++i) {
      v[i] = 0.3 + 0.01 * static_cast<double>(i);
      blocked[i] = single[i] = 0.25f * static_cast<float>(i);
      for (size_t k = 0; k < 6; ++k) {
        s[6 * i + k] = 1e8 * std::sin(1.3 * static_cast<double>(6 * i + k) + 0.7);
        d[6 * i + k] = 1e-4 * std::cos(0.9 * static_cast<double>(6 * i + k));
      }
    }
    for (int p : c.nan_points) s[6 * static_cast<size_t>(p) + static_cast<size_t>(p % 6)] = std::nan("");
    double total_blocked = 1.5, total_single = 1.5;
    const StressWorkEnd end = c.count % 2 == 0 ? StressWorkEnd::start : StressWorkEnd::end;
    add_internal_energy(s.data(), d.data(), v.data(), blocked.data(), total_blocked, c.count, end);
    // One point after the other: the half of the end from sigma . deps.
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
      double w = 0.0;
      bool finite = true;
      for (size_t k = 0; k < 6; ++k) {
        finite = finite && !std::isnan(s[6 * i + k]) && !std::isnan(d[6 * i + k]);
        w += s[6 * i + k] * d[6 * i + k];
      }
      if (!finite) continue;
      w = stress_work_half(w, stress_work_square(&s[6 * i], &d[6 * i]), &d[6 * i], v[i], end);
      single[i] = static_cast<float>(single[i] + w);
      sum += w;
    }
    total_single += sum;
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(blocked[i], single[i]) << c.count << " points, point " << i;
    EXPECT_EQ(total_blocked, total_single) << c.count << " points";
    EXPECT_TRUE(std::isfinite(total_blocked)) << c.count << " points";
  }
}

TEST_F(StressUpdateTest, ResultsDoNotDependOnTheNumberOfThreads) {
  const FullTeams full;
  auto run = [&](int threads) {
    material(1, elastic_parameters());
    family(2, 40);
    finish();
    for (int e = 1; e <= 40; ++e)
      for (int k = 1; k <= 8; ++k) {
        double* x = strain(2, e, k);
        double* dx = deps(2, e, k);
        for (int c = 0; c < 6; ++c) {
          x[c] = 1e-3 * std::sin(e * 7.0 + k * 3.0 + c);
          dx[c] = 1e-4 * std::cos(e * 5.0 + k + c);
        }
      }
    omp_set_num_threads(threads);
    stress_update_cpu();
    std::vector<double> out;
    for (int e = 1; e <= 40; ++e)
      for (int k = 1; k <= 8; ++k) {
        for (int c = 0; c < 6; ++c) out.push_back(stress(2, e, k)[c]);
        out.push_back(energy(2, e, k));
      }
    out.push_back(part_energy());
    return out;
  };
  const std::vector<double> one = run(1);
  TearDown();
  SetUp();
  const std::vector<double> four = run(4);
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(one.size(), four.size());
  for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << i;
}

TEST_F(StressUpdateTest, MetalWithAnEquationOfStateTakesItsPressure) {
  std::vector<double> p(100, 0.0);
  p[0] = 1.0;
  p[1] = 300.0;
  p[2] = 0.25;
  p[41] = 120.0;
  p[42] = 120.0;
  p[43] = 200.0;
  p[6] = 1.0;  // hardening curve index (not reached: the step stays elastic)
  p[10] = 1.0;
  for (int s : {14, 15, 18}) p[s - 1] = 1e20;
  material(3, p, {0.0, 0.0, 0.0});
  family(1, 1);
  finish();
  ra[*family_segments[family_tetl].eosdata + 2] = 4.0;  // pressure offset
  ra[*family_segments[family_tetl].history + 4] = 1e9;  // yield stress far away
  stress_update_cpu();
  EXPECT_NEAR(stress(1, 1, 1)[0], -4.0, 1e-12) << "V = V0, S = Gamma = 0: the offset alone";
  EXPECT_EQ(ra[*family_segments[family_tetl].stiffness + 1], 200.0) << "bulk stiffness K";
}

TEST_F(StressUpdateTest, AStopOfTheDamageModelComesAfterTheReportsOfEarlierElements) {
  // Metal with the anisotropic work damage, which cannot take a shear strain.
  std::vector<double> p(100, 0.0);
  p[0] = 1.0;
  p[42] = 120.0;
  p[43] = 200.0;
  p[10] = 1.0;
  for (int s : {14, 15, 18}) p[s - 1] = 1e20;
  p[79] = 4.0;   // damage type
  p[80] = 1.0;   // erosion flag
  p[81] = 1.0;   // Aimp
  p[84] = 100.0; // Wimp
  material(3, p);
  family(1, 3);
  finish();
  for (int e = 1; e <= 3; ++e) ra[*family_segments[family_tetl].history + (e - 1) * 26 + 4] = 1e9;
  fail(1, 1) = 6;              // deactivated elsewhere: reported by this update
  strain(1, 2, 1)[3] = 1e-3;   // element 2 stops the run
  // The child is a fork: its loops run on one thread, since the thread pool
  // of the parent does not exist in it.
  omp_set_num_threads(1);
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        stress_update_cpu();
      },
      testing::ExitedWithCode(1), "Error: kestova damage not finished");
  omp_set_num_threads(omp_get_num_procs());
  const std::vector<std::string> lines = lines_of(file("eroded_elements.info").string());
  ASSERT_EQ(lines.size(), 17u) << "element 1 was reported before the stop";
  EXPECT_EQ(lines[16].substr(0, 10), "      1234");
  EXPECT_EQ(lines[16].substr(39, 6), "     6");
}

}  // namespace stress_update_test
