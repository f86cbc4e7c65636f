// The unit-system table and the conversion between systems.
#include "numerics/unit_systems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The selected system is a global, so each test starts from 0 (none selected) with tables built
// for that, and puts 0 back afterwards.
class UnitSystems : public testing::Test {
 protected:
  void SetUp() override {
    model_unit_system = 0;
    init_unit_systems();
  }
  void TearDown() override { model_unit_system = 0; }
};

TEST_F(UnitSystems, FactorsAgreeWithTheTableOfEachSystem) {
  // Factors turn SI values into the system's own, for example 7850 * 1e-12 = 7.85e-9 for density
  // in MMTONS. The tolerance is relative, so the row with factor 0 must match exactly.
  const struct {
    int32_t quantity, system;
    double factor;
    const char* why;
  } cases[] = {
      {4, 2, 1e-12, "density in MMTONS"},
      {5, 4, 0.0001450377669, "stress in IPS"},
      {6, 6, 1e7, "energy in CMGS"},
      {14, 2, 3.16227766e-05, "square root of length"},
      {18, 4, 861.1128333, "heat capacity in IPS"},
      {19, 3, 1e-13, "conductivity in CMGUS"},
      {30, 7, 1000, "moment in MMGMS"},
      {17, 4, 0.5555555556, "per temperature in IPS"},
      {28, 2, 0.0, "strain has no rule"},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(unit_factor_table[c.system][c.quantity], c.factor, std::abs(c.factor) * 1e-9) << c.why;
}

TEST_F(UnitSystems, ConversionIntoTheRunsSystem) {
  // Temperature needs an offset as well as a factor: (300 - 273.15) * 1.8 + 32 = 80.33. System 0
  // means SI as the target but "leave unchanged" as the source. Strain has factor 0 in the table,
  // which must not be multiplied in.
  const struct {
    int32_t run, quantity, from;
    double value, expected;
    const char* why;
  } cases[] = {
      {4, 8, 1, 300.0, 80.33, "kelvin into Fahrenheit"},
      {1, 8, 4, 80.33, 300.0, "Fahrenheit into kelvin: the way back of the row above"},
      {1, 8, 4, 32.0, 273.15, "freezing point"},
      {2, 4, 1, 7850.0, 7.85e-9, "steel density into MMTONS"},
      {1, 2, 2, 25.0, 0.025, "millimetres into an SI run"},
      {0, 2, 2, 25.0, 0.025, "no system given counts as SI"},
      {2, 0, 1, 3.5, 3.5, "quantity 0 is never converted"},
      {2, 41, 1, 3.5, 3.5, "codes above 40 are not converted"},
      {2, 2, 0, 3.5, 3.5, "source system 0: unchanged"},
      {2, 2, 2, 3.5, 3.5, "same system: unchanged"},
      {2, 28, 1, 0.2, 0.2, "a quantity without a rule stays as it is"},
  };
  for (const auto& c : cases) {
    // The tables are not rebuilt after this change, so unit_factor() has to look up the selected
    // system at the call.
    model_unit_system = c.run;
    EXPECT_NEAR(unit_factor(c.value, c.quantity, c.from), c.expected, std::abs(c.expected) * 1e-12)
        << c.why;
  }
}

TEST_F(UnitSystems, EveryQuantityRoundTripsBetweenEverySystemPair) {
  // Codes 0 to 41: the ones with a rule, the ones without (kept as they are)
  // and one beyond the table.
  for (int32_t q = 0; q <= quantity_code_count + 1; ++q)
    for (int32_t a = 1; a <= unit_system_count; ++a)
      for (int32_t b = 1; b <= unit_system_count; ++b) {
        const double value = 123.456;
        const double there = unit_factor_between(value, q, a, b);
        // A quantity without a rule has factor 0, and dividing by it on the way would show up here
        // as infinity or NaN.
        ASSERT_TRUE(std::isfinite(there)) << "quantity " << q << " from " << a << " to " << b;
        EXPECT_NEAR(unit_factor_between(there, q, b, a), value, 1e-9 * value)
            << "quantity " << q << " from " << a << " to " << b << " and back";
      }
}

TEST_F(UnitSystems, CurrentColumnFollowsTheRunsSystem) {
  EXPECT_EQ(current_unit_factors[2], 1.0) << "SI when no system is selected";
  model_unit_system = 2;
  // SetUp() filled the column with no system selected; this second call refills it for system 2,
  // where a metre is 1000 length units.
  init_unit_systems();
  EXPECT_EQ(current_unit_factors[2], 1000.0);
}

// Names are padded with blanks to 20 characters, and a code without a name still gives a padded
// "unknown".
TEST_F(UnitSystems, QuantityNames) {
  EXPECT_EQ(quantity_name(8), "temperature         ");
  EXPECT_EQ(quantity_name(30), "moment              ");
  EXPECT_EQ(quantity_name(13), "unknown             ");
}

}  // namespace
