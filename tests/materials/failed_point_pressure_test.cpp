// A point that failed with the zero-stress failure type (damage 1, erosion
// flag 0) has lost its deviatoric stress and carries no tension: strained
// on in uniaxial tension it has no stress at all, strained on in uniaxial
// compression only its pressure. Every type whose failed points keep a
// pressure, and the Johnson-Cook metal with an equation of state, through
// the single-point driver; the strain damage model (geometric strain limit
// 0.001) fails them in the first steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "database/history_tables.h"
#include "material_point_driver.h"
#include "materials/damage_models.h"
#include "materials/material_common.h"
#include "verification_cases.h"

namespace failed_point_pressure_test {

using namespace material_driver;
using verification::material_of;

struct FailedCase {
  const char* name;
  Material material;
};

void PrintTo(const FailedCase& c, std::ostream* os) { *os << c.name; }

Material with_strain_damage(Material m) {
  set_slot(m.prm.data(), slot_damage_type, 5.0);                    // damage type: strain limits
  set_slot(m.prm.data(), slot_erosion_flag, 0.0);                   // failure type: zero stress
  set_slot(m.prm.data(), damage_slot(strain_damage::egeo), 0.001);  // geometric strain at failure
  return m;
}

std::vector<FailedCase> failed_cases() {
  std::vector<FailedCase> cases;
  const std::pair<const char*, int32_t> types[] = {
      {"elastic", 1},     {"Johnson-Cook", 2},         {"metal", 3},
      {"forming", 6},     {"visco-plastic", 32},       {"Lankford sheet", 33},
      {"Zerilli-Armstrong", 41}, {"HSS", 50},          {"dislocation density", 52}};
  for (const auto& [name, type] : types) cases.push_back({name, with_strain_damage(material_of(type))});
  Material eos = with_strain_damage(material_of(2));
  eos.eos = {1.5, 2.0, 0.0};
  cases.push_back({"Johnson-Cook with a Gruneisen equation of state", eos});
  return cases;
}

class FailedPointPressure : public verification::DriverTest<testing::TestWithParam<FailedCase>> {
 protected:
  // Uniaxial strain to the stretch in 40 steps; the last row.
  static Row strain_to(const Material& m, double stretch) {
    PointDriver driver(m);
    Row row;
    for (int n = 1; n <= 40; ++n)
      row = driver.step(uniaxial_strain(1.0 + (stretch - 1.0) * n / 40), identity, 1e-6);
    return row;
  }
  static double damage(const Material& m, const Row& row) {
    return row.history[static_cast<size_t>(his_pos_damage[m.type] - 1)];
  }
};

TEST_P(FailedPointPressure, NoTensionOnlyCompression) {
  const Material& m = GetParam().material;
  ASSERT_NE(m.type, 0);
  const double k = slot(m.prm.data(), slot_bulk_modulus);

  const Row tension = strain_to(m, 1.004);
  ASSERT_GE(damage(m, tension), 1.0) << "failed";
  for (size_t i = 0; i < 6; ++i)
    EXPECT_NEAR(tension.stress[i], 0.0, 1e-9 * k * 0.004) << "tension, component " << i;

  const Row compression = strain_to(m, 0.996);
  ASSERT_GE(damage(m, compression), 1.0) << "failed";
  const double p = -compression.stress[0];
  EXPECT_GT(p, 0.5 * k * 0.004) << "the pressure of the compression";
  for (size_t i = 1; i < 3; ++i) EXPECT_NEAR(compression.stress[i], -p, 1e-9 * p) << i;
  for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(compression.stress[i], 0.0, 1e-9 * p) << i;
}

INSTANTIATE_TEST_SUITE_P(Types, FailedPointPressure, testing::ValuesIn(failed_cases()),
                         verification::CaseName());

}  // namespace failed_point_pressure_test
