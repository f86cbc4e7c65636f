// Specimen test: the flow-stress table look-up behind "specimen" and the
// grid fit of the hardening law.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "output/hardening_fit.h"

namespace {

// Checks the flow stress that specimen_value reads from a table and the grid search that recovers
// hardening parameters. The fixture lays out the integer record and table of one specimen in the
// shared ia and ra arrays and fills the first specimen_bins entries with a straight line. A
// look-up also updates the requested index in that record, so the order of calls inside a test
// matters. The fit test needs none of this state: it builds rows, forces and displacements from a
// known law and expects the parameters back.
class SpecimenTable : public ModelTest {
 protected:
  static constexpr double sigma0 = 250.0, slope = 800.0;
  void SetUp() override {
    ModelTest::SetUp();
    n_specimens = 1;
    room("ip_specimen_idata", "i", specimen_record_size);
    room("ip_specimen_val", "r", specimen_table_size);
    ia[ip_specimen_idata + 5] = 1;  // requested index
    // The table before the first fit: the straight line of the initial slope.
    for (int32_t k = 1; k <= specimen_bins; ++k) ra[ip_specimen_val + k - 1] = sigma0 + (k - 1) * 0.01 * slope;
  }
  void TearDown() override {
    n_specimens = 0;
    ModelTest::TearDown();
  }
  static int32_t requested() { return ia[ip_specimen_idata + 5]; }
};

TEST_F(SpecimenTable, BeforeTheFirstFitTheFlowStressIsTheInitialLine) {
  for (const double e : {0.0, 0.004, 0.37, 1.234, 4.99})
    EXPECT_NEAR(specimen_value(e), sigma0 + slope * e, 1e-9) << e;
}

TEST_F(SpecimenTable, RequestedIndexRisesToTheEntryAboveTheStrain) {
  // Entry k stands for the strain (k - 1) * 0.01. A strain of 0.015 lies between entries 2 and 3
  // and requests 3; 0.051 lies between 6 and 7 and requests 7. The cases must run in this order,
  // because the smaller strains after each rise show that the index stays.
  const struct {
    double strain;
    int32_t index;
  } cases[] = {{0.015, 3}, {0.02, 3}, {0.0, 3}, {0.051, 7}, {0.03, 7}};
  for (const auto& c : cases) {
    specimen_value(c.strain);
    EXPECT_EQ(requested(), c.index) << c.strain << ": the index never falls";
  }
  EXPECT_NEAR(specimen_value(0.02), sigma0 + slope * 0.02, 1e-9) << "entry 3 itself";
}

TEST_F(SpecimenTable, StrainsOutsideTheTableReadItsEnds) {
  EXPECT_EQ(specimen_value(150.0), 0.0) << "the last entry, never filled";
  EXPECT_EQ(requested(), specimen_table_size);
  EXPECT_EQ(specimen_value(-1.0), sigma0);
}

double law(double s0, double h, double q, double c, double e) { return s0 + h * e + q * (1.0 - std::exp(-c * e)); }

TEST(SpecimenFit, GridSearchRecoversAKnownLaw) {
  const double s0 = 100.0;
  const double q = (20 / 100.0) * 2.0 * s0, c = 0.3 * 10, h = (30 / 100.0) * s0;
  const int32_t bins = specimen_bins, n = 4;
  // A unit volume whose plastic strain grows from fit to fit.
  const double strains[n] = {0.025, 0.043, 0.061, 0.087};
  std::vector<double> rows(static_cast<size_t>(n * bins), 0.0);
  // Row j holds the share of the volume that has passed through each bin of 0.01. A strain of
  // 0.025 gives y = 2.5, so bins 0 and 1 hold 1 and bin 2 holds 0.5.
  for (int32_t j = 0; j < n; ++j) {
    const double y = strains[j] / 0.01;
    const int32_t b = static_cast<int32_t>(y);
    for (int32_t k = 0; k < b; ++k) rows[static_cast<size_t>(j * bins + k)] = 1.0;
    rows[static_cast<size_t>(j * bins + b)] = y - b;
  }
  std::vector<double> u(n), force(n, 0.0);
  for (int32_t i = 0; i < n; ++i) u[static_cast<size_t>(i)] = 0.1 * (i + 1);
  // The force is the plastic work between two fits divided by the displacement step, so it starts
  // at the second fit and force[0] stays 0. From 0.025 to 0.043 the bins gain 0.5, 1 and 0.3,
  // which is the strain step of 0.018.
  for (int32_t i = 2; i <= n; ++i) {
    double work = 0.0;
    for (int32_t k = 0; k < bins && rows[static_cast<size_t>((i - 1) * bins + k)] > 0.0; ++k)
      work += (rows[static_cast<size_t>((i - 1) * bins + k)] - rows[static_cast<size_t>((i - 2) * bins + k)]) * 0.01 *
              law(s0, h, q, c, 0.01 * k);
    force[static_cast<size_t>(i - 1)] = work / (u[static_cast<size_t>(i - 1)] - u[static_cast<size_t>(i - 2)]);
  }
  std::vector<double> table(bins, 0.0);
  double qf = 0, cf = 0, hf = 0;
  const double misfit = fit_specimen_hardening(rows.data(), table.data(), force.data(), u.data(), n, bins, 0.01, s0,
                                               qf, cf, hf);
  EXPECT_NEAR(misfit, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(qf, q);
  EXPECT_DOUBLE_EQ(cf, c);
  EXPECT_DOUBLE_EQ(hf, h);
  for (const int32_t k : {1, 2, 50, 500}) EXPECT_NEAR(table[static_cast<size_t>(k - 1)], law(s0, h, q, c, 0.01 * (k - 1)), 1e-9);
}

}  // namespace
