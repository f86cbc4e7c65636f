// The initial damage commands on a row of hand-built linear tetrahedra:
// the draws, the reseeding, the radius filter and the input checks.
#include "materials/initial_damage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "database/history_access.h"
#include "element_model.h"
#include "input/card_reader.h"
#include "report/report_files.h"

namespace initial_damage_test {

// One row length serves the family's element count, the coordinates, the volumes and the damage
// reads, so these stay in step when it changes.
constexpr int32_t tets = 30;

// Fixture that writes the model straight into the shared arrays instead of reading a deck. A test
// registers one command entry, calls the init function and reads the damage or the report back.
// Entry widths, the seed flag and the report stream are globals, so SetUp and TearDown must put
// them back between tests.
class InitialDamageTest : public ElementModelTest {
 protected:
  void SetUp() override {
    ElementModelTest::SetUp();
    std::vector<double> p(100, 0.0);
    p[0] = 1.0;
    material(1, p);  // elastic: damage at history 8
    family(1, tets);
    finish();
    // Four equal weights of 0.25 place the point at the mean of its nodes, (x + 0.25, 0.25, 0.25),
    // so neighbouring points lie exactly 1 apart.
    for (double& v : ip_shape_value_tables.tetl) v = 0.25;
    // Tetrahedron e spans nodes 4e-3 .. 4e, one unit apart along x.
    std::vector<int32_t> nodes;
    std::vector<double> coords;
    for (int32_t e = 0; e < tets; ++e) {
      const double x = e;
      const double c[12] = {x, 0, 0, x + 1, 0, 0, x, 1, 0, x, 0, 1};
      coords.insert(coords.end(), c, c + 12);
      // Node numbers start at 1 and no two tetrahedra share a node: e = 2 takes nodes 9 to 12.
      for (int32_t k = 1; k <= 4; ++k) nodes.push_back(4 * e + k);
    }
    put_i(seg(1, "node"), nodes);
    put_r("ip_node_coord", coords);
    n_nodes = 4 * tets;
    // The volumes are set by hand, from 0.51 for element 1 to 0.80 for element 30, and do not
    // follow from the coordinates, which would give 1/6.
    for (int32_t e = 1; e <= tets; ++e) ra[*family_segments[family_tetl].volume + e - 1] = 0.5 + 0.01 * e;
    // Without this the draws would depend on which tests ran earlier in the same process.
    random_seeded = 0;
    report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  }
  void TearDown() override {
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    report_files.run_report = nullptr;
    entry_width[command_initial_damage_random][0] = entry_width[command_initial_damage_random][1] = 0;
    entry_width[command_initial_damage_function][0] = 0;
    ElementModelTest::TearDown();
  }
  // One *INITIAL_DAMAGE_RANDOM entry on part 7.
  void random_entry(double a, double b, double d_max, double r) {
    put_i("ip_ikey", {6, 7, 0}, command_initial_damage_random);
    put_r("ip_rkey", {a, b, d_max, r}, command_initial_damage_random);
    // The widths must match the lengths of the two lists above, 3 integers and 4 reals.
    entry_width[command_initial_damage_random][0] = 3;
    entry_width[command_initial_damage_random][1] = 4;
    ++command_count[command_initial_damage_random];
  }
  // Elements count from 1 but the vector from 0, so entry e belongs to element e + 1.
  static std::vector<double> damages() {
    std::vector<double> d;
    for (int32_t e = 1; e <= tets; ++e) d.push_back(element_ip_damage_get(e, 1, 1));
    return d;
  }
  // Resets the damage and the seed flag together, so that a second initialisation starts from the
  // state the first one had.
  void clear_damage() {
    for (int32_t e = 1; e <= tets; ++e) element_ip_damage_set(e, 1, 1, 0.0);
    random_seeded = 0;
  }
  std::string report() {
    // The stream is still open and buffered; unflushed text would be absent from the file, and a
    // test that expects no heading would pass for the wrong reason.
    std::fflush(report_files.run_report);
    std::ifstream in(file("kestova.info"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(InitialDamageTest, ZeroDamageLimitChangesAndReportsNothing) {
  random_entry(1.0, 1.0, 0.0, 0.0);
  init_damage_random();
  for (double d : damages()) EXPECT_EQ(d, 0.0);
  EXPECT_EQ(report().find("INITIAL DAMAGE RANDOM"), std::string::npos);
}

TEST_F(InitialDamageTest, PositiveBKeepsEveryDrawBelowTheLimitAndSeedOneRepeats) {
  random_entry(2.0, 3.0, 0.4, 0.0);
  init_damage_random();
  const std::vector<double> first = damages();
  for (double d : first) {
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 0.4);
  }
  // A row left at zero would also satisfy the bounds above, so at least one draw must be positive.
  EXPECT_GT(*std::max_element(first.begin(), first.end()), 0.0);
  EXPECT_NE(report().find("[ INITIAL DAMAGE RANDOM ]"), std::string::npos);
  clear_damage();
  init_damage_random();
  EXPECT_EQ(damages(), first) << "seed 1 again: the same values";
}

TEST_F(InitialDamageTest, RadiusFilterRaisesToTheNeighbourhoodMaximumAndNeverLowers) {
  random_entry(2.0, 3.0, 0.4, 0.0);
  init_damage_random();
  const std::vector<double> plain = damages();
  clear_damage();
  // Only R changes, in place at offset 3 of the entry, so the second pass repeats the same draws.
  // A radius of 1.5 reaches the points at distance 1 but not those at 2.
  ra[ip_rkey[command_initial_damage_random] + 3] = 1.5;  // R: the neighbours one unit away
  init_damage_random();
  const std::vector<double> filtered = damages();
  for (int32_t e = 0; e < tets; ++e) {
    EXPECT_GE(filtered[e], plain[e]) << e;
    // The maximum is taken over the unfiltered draws: 0.3, 0.1, 0.05, 0.02 becomes 0.3, 0.3, 0.1,
    // 0.05. Filtering in place would carry the 0.3 further along the row.
    double expected = plain[e];
    if (e > 0) expected = std::max(expected, plain[e - 1]);
    if (e + 1 < tets) expected = std::max(expected, plain[e + 1]);
    EXPECT_DOUBLE_EQ(filtered[e], expected) << e;
  }
}

TEST_F(InitialDamageTest, ASingleGridElementKeepsItsValue) {
  // A single point spans no distance in any direction, so dividing by the extent of the points
  // would show as a damage that is not finite.
  element_count[family_tetl] = 1;
  random_entry(2.0, 3.0, 0.4, 5.0);
  init_damage_random();
  const double d = element_ip_damage_get(1, 1, 1);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_LT(d, 0.4);
}

TEST_F(InitialDamageTest, NonPositiveBIsAnInputError) {
  random_entry(2.0, 0.0, 0.4, 0.0);
  // The death test matches its pattern against stderr only, so the child first sends stdout there.
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_damage_random();
      },
      testing::ExitedWithCode(1), "Invalid value");
}

TEST_F(InitialDamageTest, FunctionWithoutAnIDIsAnInputError) {
  // The third integer is the function ID, left at 0 here.
  put_i("ip_ikey", {6, 7, 0}, command_initial_damage_function);
  entry_width[command_initial_damage_function][0] = 3;
  command_count[command_initial_damage_function] = 1;
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        init_damage_function();
      },
      testing::ExitedWithCode(1), "Invalid curve/function ID");
}

TEST(YieldFactor, DrawsStayWithinTheirBounds) {
  random_reseed(7);
  for (int i = 0; i < 1000; ++i) {
    const double v = yield_factor_draw(1.0, 1.0, 2.0, 0.8, 1.2);
    // ASSERT ends the test at the first bad draw instead of reporting up to a thousand.
    ASSERT_GE(v, 0.8);
    ASSERT_LE(v, 1.2);
  }
}

}  // namespace initial_damage_test
