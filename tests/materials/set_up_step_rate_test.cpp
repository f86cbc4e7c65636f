// The set-up cycle runs the stress update at time 0 with the step still at
// 1e-20. A round-off strain there (about 1e-16) is no strain rate: read as
// one it is about 1e4/s, and a viscous law turns it into stresses of up to
// 1e9 Pa. Each rate-dependent type runs the same path twice, with its
// viscosity and without (rate filters off): a 1e-20 step to a round-off
// strain, then a normal step of uniaxial compression at 1e4/s. After the
// first the two runs agree (no viscous stress); after the second they
// differ by the type's viscous law at the step's rate.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_composite_rate.h"
#include "materials/mat_crushable_foam.h"
#include "materials/mat_fabric.h"
#include "materials/mat_fluid.h"
#include "materials/mat_glass.h"
#include "materials/mat_hss.h"
#include "materials/mat_jc_field.h"
#include "materials/mat_johnson_cook.h"
#include "materials/mat_orthotropic.h"
#include "materials/mat_visco_plastic.h"
#include "materials/material_common.h"
#include "state/run_control.h"
#include "verification_cases.h"

namespace set_up_step_rate_test {

using namespace material_driver;
using verification::material_of;

struct RateCase {
  const char* name;
  Material material;
  int32_t viscosity;  // parameter slot of the viscous coefficient (0 in it turns it off)
  // The viscous stresses (11, 22) at the axial strain rate r and the axial
  // strain e.
  std::function<std::pair<double, double>(double r, double e)> viscous;
  double tolerance = 1e-9;  // relative
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

// 2 c dev(r) of a uniaxial rate r: (4/3 c r, -2/3 c r).
std::pair<double, double> deviatoric(double c, double r) {
  return {4.0 / 3.0 * c * r, -2.0 / 3.0 * c * r};
}

std::vector<RateCase> rate_cases() {
  std::vector<RateCase> cases;
  {
    Material m = material_of(8);
    set_slot(m.prm.data(), fluid::viscosity, 10.0);
    cases.push_back({"fluid", m, fluid::viscosity, [](double r, double) { return std::pair{2.0 * 10.0 * r, 0.0}; }});
  }
  {
    Material m = material_of(32);
    set_slot(m.prm.data(), visco::viscosity_curve, 1.0);  // curve 1: 1e4 + q
    set_slot(m.prm.data(), visco::filter_time, 0.0);      // no rate filter
    set_slot(m.prm.data(), visco::stiffening, 0.0);       // no elastic stiffening
    m.curves = {{{0.0, 1e4}, {1e5, 1e4 + 1e5}}};
    cases.push_back({"visco-plastic", m, visco::viscosity_curve, [](double r, double) {
                       return std::pair{(1e4 + std::sqrt(2.0 / 3.0) * std::fabs(r)) * r, 0.0};
                     }});
  }
  {
    Material m = material_of(47);
    set_slot(m.prm.data(), glass::c_dec, 0.0);  // no rate filter
    const double c = slot(m.prm.data(), glass::c);
    cases.push_back({"glass", m, glass::c, [c](double r, double) { return deviatoric(c, r); }});
  }
  {
    Material m = material_of(50);
    set_slot(m.prm.data(), hss::cdec, 0.0);  // no rate filter
    const double c = slot(m.prm.data(), hss::c);
    cases.push_back({"HSS", m, hss::c, [c](double r, double) { return deviatoric(c / 2.0, r); }});
  }
  {
    // Damping rho c h r with rho = rho0 / J and c = sqrt((K + 4G/3) / rho).
    // The foam rebuilds its stress from principal values (a double root
    // here), good to about 8 digits.
    Material m = material_of(22);
    const double damping = slot(m.prm.data(), foam::damping),
                 rho0 = slot(m.prm.data(), slot_density), h = m.element_size;
    const double modulus = slot(m.prm.data(), slot_bulk_modulus) +
                           4.0 * slot(m.prm.data(), slot_shear_modulus) / 3.0;
    cases.push_back({"crushable foam", m, foam::damping,
                     [=](double r, double e) {
                       const double rho = rho0 / std::exp(e);
                       return std::pair{damping * rho * std::sqrt(modulus / rho) * h * r, 0.0};
                     },
                     1e-7});
  }
  {
    Material m = material_of(44);
    const double c = slot(m.prm.data(), fabric::c);
    cases.push_back({"fabric", m, fabric::c, [c](double r, double) { return deviatoric(c, r); }});
  }
  return cases;
}

// The rows after the set-up step and after the normal step.
std::pair<Row, Row> run(const Material& material) {
  PointDriver driver(material);
  const Row set_up = driver.step(uniaxial_strain(std::nextafter(1.0, 0.0)), identity, 1e-20);
  const Row normal = driver.step(uniaxial_strain(1.0 - 1e-4), identity, 1e-8);
  return {set_up, normal};
}

class SetUpStepRate : public verification::DriverTest<testing::TestWithParam<RateCase>> {};

TEST_P(SetUpStepRate, RoundOffStrainHasNoRateANormalStepHasItsViscousLaw) {
  const RateCase& rc = GetParam();
  ASSERT_NE(rc.material.type, 0) << "a type of the table";
  Material plain = rc.material;
  set_slot(plain.prm.data(), rc.viscosity, 0.0);
  const auto [plain_set_up, plain_normal] = run(plain);
  const auto [set_up, normal] = run(rc.material);

  // The set-up step carried a round-off strain, and no viscous stress.
  ASSERT_NE(set_up.strain[0], 0.0);
  ASSERT_LT(std::fabs(set_up.strain[0]), 1e-15);
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(set_up.stress[k], plain_set_up.stress[k], 1e-6) << k;

  // The normal step: the difference is the viscous law at the step's rate.
  const double e = normal.strain[0], r = (e - set_up.strain[0]) / 1e-8;
  const auto [v11, v22] = rc.viscous(r, e);
  ASSERT_LT(v11, -1e3) << "a measurable viscous stress";
  const double scale = std::fabs(plain_normal.stress[0]) + std::fabs(v11) + std::fabs(v22);
  EXPECT_NEAR(normal.stress[0] - plain_normal.stress[0], v11, rc.tolerance * scale);
  EXPECT_NEAR(normal.stress[1] - plain_normal.stress[1], v22, rc.tolerance * scale);
  EXPECT_NEAR(normal.stress[2] - plain_normal.stress[2], v22, rc.tolerance * scale);
  for (size_t k = 3; k < 6; ++k)
    EXPECT_NEAR(normal.stress[k] - plain_normal.stress[k], 0.0, rc.tolerance * scale) << k;
}

INSTANTIATE_TEST_SUITE_P(Types, SetUpStepRate, testing::ValuesIn(rate_cases()),
                         verification::CaseName());

// The types that filter or take a logarithm of the step's rate: the
// Johnson-Cook metals (filtered equivalent rate, the rate factor's
// argument), the orthotropic solid's viscous rate with no decay time
// (cdec = 0 keeps none of the old rate), and the rate-dependent composites
// (moduli and strengths scaled by the logarithm of the rate). After the
// set-up step their filtered rates are 0 and their stress equals that of
// the same card with the rate terms off; a normal step at 1e4/s has a rate
// (a filtered rate, or a stress apart from the card's without rate terms).
struct FilterCase {
  const char* name;
  Material material;
  std::vector<int32_t> rate_slots;   // parameter slots of the rate terms
  std::vector<size_t> rate_history;  // history indices of the filtered rates
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

std::vector<FilterCase> filter_cases() {
  std::vector<FilterCase> cases;
  {
    Material m = material_of(2);
    set_slot(m.prm.data(), jc::c, 0.1);
    cases.push_back({"Johnson-Cook", m, {jc::c}, {1}});
  }
  {
    Material m = material_of(29);
    set_slot(m.prm.data(), jc_field::c, 0.1);
    cases.push_back({"field Johnson-Cook", m, {jc_field::c}, {19}});
  }
  {
    Material m = material_of(9);
    set_slot(m.prm.data(), orthotropic::c, 1e3);
    set_slot(m.prm.data(), orthotropic::cdec, 0.0);  // no memory
    cases.push_back({"orthotropic without decay time", m, {orthotropic::c}, {0, 1, 2, 3, 4, 5}});
  }
  for (int32_t type : {36, 37}) {
    Material m = material_of(type);
    const std::vector<int32_t> rate_terms = {composite_rate::cral, composite_rate::cra2,
                                             composite_rate::cra3, composite_rate::cra4};
    for (int32_t k : rate_terms) set_slot(m.prm.data(), k, 0.1);
    cases.push_back({type == 36 ? "composite" : "woven composite", m, rate_terms, {}});
  }
  return cases;
}

class SetUpStepFilters : public verification::DriverTest<testing::TestWithParam<FilterCase>> {};

TEST_P(SetUpStepFilters, RoundOffStrainLeavesNoRateInTheFilters) {
  const FilterCase& fc = GetParam();
  ASSERT_NE(fc.material.type, 0) << "a type of the table";
  Material plain = fc.material;
  for (int32_t k : fc.rate_slots) set_slot(plain.prm.data(), k, 0.0);
  const auto [plain_set_up, plain_normal] = run(plain);
  const auto [set_up, normal] = run(fc.material);

  ASSERT_NE(set_up.strain[0], 0.0);
  const double scale = 1e-9 * (std::fabs(plain_set_up.stress[0]) + 1.0);
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(set_up.stress[k], plain_set_up.stress[k], scale) << k;
  for (size_t k : fc.rate_history) EXPECT_EQ(set_up.history[k], 0.0) << "history " << k + 1;

  bool rate = false;
  for (size_t k = 0; k < 6; ++k) rate = rate || normal.stress[k] != plain_normal.stress[k];
  for (size_t k : fc.rate_history) rate = rate || normal.history[k] != 0.0;
  EXPECT_TRUE(rate);
}

INSTANTIATE_TEST_SUITE_P(Types, SetUpStepFilters, testing::ValuesIn(filter_cases()),
                         verification::CaseName());

}  // namespace set_up_step_rate_test
