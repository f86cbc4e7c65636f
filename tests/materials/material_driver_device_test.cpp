// The single-point driver on the device side: the point's stresses updated
// by its material type's device unit on an emulated device follow the host
// models' along the standard paths (uniaxial strain both ways, a strain
// cycle, hydrostatic compression, simple shear under a turning frame,
// uniaxial stress), every quantity of the driver's rows within a share of
// its largest magnitude on the path: 1e-9 for the units that reach their
// result without an iteration, 1e-3 for those with one (round-off may end
// it a pass apart), a millionth for the single-precision energy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/temp_folder.h"
#include "material_point_driver.h"
#include "materials/damage_models.h"
#include "materials/mat_lee_tarver.h"
#include "materials/material_common.h"
#include "verification_cases.h"

namespace material_driver_device_test {

using namespace material_driver;
// Declared here so that these, not same-named helpers of other material
// tests, are found.
using material_driver::hydrostatic;
using material_driver::product;
using verification::material_of;

struct UnitCase {
  const char* name;
  Material material;
  double range;      // largest strain of the paths
  double tolerance;  // share of each quantity's largest magnitude
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

// The strain damage model failing the point at a geometric strain of
// 0.001, with the zero-stress failure type: failed points keep only a
// compressive pressure.
Material with_strain_damage(Material m) {
  set_slot(m.prm.data(), slot_damage_type, 5.0);
  set_slot(m.prm.data(), slot_erosion_flag, 0.0);
  set_slot(m.prm.data(), damage_slot(strain_damage::egeo), 0.001);
  return m;
}

std::vector<UnitCase> unit_cases() {
  std::vector<UnitCase> cases;
  const struct {
    const char* name;
    int32_t type;
    double tolerance;
  } types[] = {{"elastic", 1, 1e-9},           {"Johnson-Cook", 2, 1e-9},
               {"metal", 3, 1e-9},
               {"creep", 24, 1e-9},            {"Mooney-Rivlin", 28, 1e-9},
               {"visco-plastic", 32, 1e-9},    {"concrete", 34, 1e-3},
               {"Zerilli-Armstrong", 41, 1e-3}, {"Lee-Tarver explosive", 46, 1e-3},
               {"TRIP", 48, 1e-9},
               // Granular and ceramic units.
               {"granular", 7, 1e-9},        {"Johnson-Holmquist ceramic", 20, 1e-9},
               {"ceramic", 31, 1e-9},
               // Holmquist-Johnson-Cook concrete unit.
               {"Holmquist-Johnson-Cook concrete", 21, 1e-9},
               // Units C.
               {"concrete 2018", 51, 1e-3}, {"crushable foam", 22, 1e-9},
               {"HSS", 50, 1e-9},                {"Hoek-Brown", 42, 1e-3},
               // Field Johnson-Cook unit.
               {"field Johnson-Cook", 29, 1e-9},
               // Glued laminate unit.
               {"glued laminate", 43, 1e-9},
               // Rubber unit.
               {"Bergstrom-Boyce", 40, 1e-9},
               // Granular cap unit.
               {"granular cap", 27, 1e-9},
               // Fabric unit.
               {"fabric", 44, 1e-9},
               // Stretch-tensor units.
               {"cable", 35, 1e-9},              {"viscous foam", 45, 1e-9},
               // Tissue, sheet forming and glass units.
               {"tissue dispersed", 30, 1e-9},  {"sheet forming", 33, 1e-3},
               {"glass", 47, 1e-9}};
  for (const auto& t : types) {
    double range = 0.01;
    for (verification::Case& c : verification::all_cases())
      if (c.material.type == t.type) range = c.range;
    cases.push_back({t.name, material_of(t.type), range, t.tolerance});
  }
  Material eos = material_of(2);
  eos.eos = {1.5, 2.0, 0.0};
  cases.push_back({"Johnson-Cook with a Gruneisen equation of state", eos, 0.01, 1e-9});
  cases.push_back({"Johnson-Cook failing by strain damage", with_strain_damage(material_of(2)), 0.01, 1e-9});
  // The Johnson-Cook damage (its failure strain over the triaxiality) with
  // an equation of state: the unit's own pressure drives the damage, the
  // equation of state's replaces the mean stress after it.
  Material jc_damage = material_of(2);
  jc_damage.eos = {1.5, 2.0, 0.0};
  set_slot(jc_damage.prm.data(), slot_damage_type, 1.0);
  set_slot(jc_damage.prm.data(), slot_erosion_flag, 1.0);
  set_slot(jc_damage.prm.data(), damage_slot(jc_damage::d1), 0.002);
  set_slot(jc_damage.prm.data(), damage_slot(jc_damage::d2), 0.004);
  set_slot(jc_damage.prm.data(), damage_slot(jc_damage::d3), -1.5);
  set_slot(jc_damage.prm.data(), damage_slot(jc_damage::eps0), 1.0);
  cases.push_back({"Johnson-Cook with an equation of state and Johnson-Cook damage", jc_damage, 0.01, 1e-9});
  Material failing_eos = with_strain_damage(material_of(2));
  failing_eos.eos = {1.5, 2.0, 0.0};
  cases.push_back({"Johnson-Cook with an equation of state failing", failing_eos, 0.01, 1e-9});
  // The metal with each equation of state the solids take (Gruneisen S,
  // Gamma; polynomial A, B, C; Tait gamma), heated and softened, and failing.
  const struct {
    const char* name;
    int32_t type;
    std::vector<double> values;
  } laws[] = {{"metal with a Gruneisen equation of state", 1, {1.5, 2.0, 0.0}},
              {"metal with a polynomial equation of state", 2, {1e11, 1.0, 0.5}},
              {"metal with a Tait equation of state", 3, {7.0}}};
  for (const auto& law : laws) {
    Material m = material_of(3);
    m.eos = law.values;
    m.eos_type = law.type;
    cases.push_back({law.name, m, 0.01, 1e-9});
  }
  Material heated = material_of(3);
  set_slot(heated.prm.data(), slot_heat_capacity, 450.0);
  set_slot(heated.prm.data(), slot_work_conversion, 0.9);
  set_slot(heated.prm.data(), metal::m, 1.0);
  set_slot(heated.prm.data(), metal::t0, 293.0);
  set_slot(heated.prm.data(), metal::tm, 1800.0);
  set_slot(heated.prm.data(), slot_reference_temperature, 293.0);
  heated.initial_history = {{metal::his_temperature + 1, 700.0}};
  cases.push_back({"metal, heated", heated, 0.01, 1e-9});
  Material failing_metal = with_strain_damage(material_of(3));
  failing_metal.eos = {1.5, 2.0, 0.0};
  cases.push_back({"metal with an equation of state failing", failing_metal, 0.01, 1e-9});
  // Erosion flag 1: the element fails in its step, whose pressure is still
  // the equation of state's (in compression) on both sides.
  set_slot(failing_metal.prm.data(), slot_erosion_flag, 1.0);
  cases.push_back({"metal with an equation of state eroding", failing_metal, 0.01, 1e-9});
  return cases;
}

// The rows of one path: the step(driver, n) of the 30 steps.
using Rows = std::vector<Row>;
using Path = std::function<Row(PointDriver&, int)>;
constexpr int steps = 30;

Rows run(const Material& m, Side side, const Path& path) {
  PointDriver driver(m, side);
  Rows rows;
  for (int n = 1; n <= steps; ++n) rows.push_back(path(driver, n));
  return rows;
}

// The standard paths for the largest strain x.
std::vector<std::pair<std::string, Path>> paths(double x) {
  const double axis[3] = {0.0, 0.6, 0.8};
  auto s = [](int n) { return static_cast<double>(n) / steps; };
  return {
      {"uniaxial tension",
       [=](PointDriver& d, int n) { return d.step(uniaxial_strain(1.0 + x * s(n)), identity, 1e-6); }},
      {"uniaxial compression",
       [=](PointDriver& d, int n) { return d.step(uniaxial_strain(1.0 - x * s(n)), identity, 1e-6); }},
      // 0 -> x -> -x -> 0 in uniaxial strain.
      {"strain cycle",
       [=](PointDriver& d, int n) {
         const double t = 4.0 * s(n);
         const double e = t <= 1.0 ? t : (t <= 3.0 ? 2.0 - t : t - 4.0);
         return d.step(uniaxial_strain(1.0 + x * e), identity, 1e-6);
       }},
      {"hydrostatic compression",
       [=](PointDriver& d, int n) { return d.step(hydrostatic(1.0 - 0.3 * x * s(n)), identity, 1e-6); }},
      {"simple shear, turning",
       [=](PointDriver& d, int n) {
         const double g = 2.0 * x * s(n);
         return d.step(simple_shear_stretch(g), product(rotation(axis, 0.1 * n), simple_shear_rotation(g)),
                       1e-6);
       }},
      {"uniaxial stress",
       [=](PointDriver& d, int n) { return d.step_uniaxial_stress(1.0 + x * s(n), identity, 1e-6); }},
  };
}

// The quantities of a row, each a group compared on the group's largest
// magnitude over the path: the stress, each history value, the energy, the
// stiffness slots, the equation-of-state data and the fail flag.
std::vector<std::vector<double>> quantities(const Row& r) {
  std::vector<std::vector<double>> q;
  q.emplace_back(r.corotational_stress.begin(), r.corotational_stress.end());
  for (double h : r.history) q.push_back({h});
  q.push_back({r.energy});
  q.emplace_back(r.stiffness.begin(), r.stiffness.end());
  q.emplace_back(r.eos.begin(), r.eos.end());
  q.push_back({static_cast<double>(r.fail)});
  return q;
}

void expect_rows_follow(const Rows& host, const Rows& device, double tolerance, const std::string& where) {
  ASSERT_EQ(host.size(), device.size());
  std::vector<double> largest;
  for (const Row& r : host) {
    const auto q = quantities(r);
    largest.resize(q.size(), 0.0);
    for (size_t k = 0; k < q.size(); ++k)
      for (double v : q[k]) largest[k] = std::max(largest[k], std::fabs(v));
  }
  const size_t energy = 1 + host.front().history.size();
  for (size_t n = 0; n < host.size(); ++n) {
    const auto a = quantities(host[n]), b = quantities(device[n]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      const double share = k == energy ? std::max(tolerance, 1e-6) : tolerance;
      for (size_t i = 0; i < a[k].size(); ++i)
        ASSERT_NEAR(b[k][i], a[k][i], share * largest[k])
            << where << ", step " << n + 1 << ", quantity " << k << " (0 stress, 1.. history), value " << i;
    }
  }
}

class DeviceDriver : public verification::DriverTest<testing::TestWithParam<UnitCase>> {};

TEST_P(DeviceDriver, FollowsTheHostModelOnTheStandardPaths) {
  const UnitCase& c = GetParam();
  ASSERT_NE(c.material.type, 0);
  bool moved = false;
  for (const auto& [name, path] : paths(c.range)) {
    const Rows host = run(c.material, Side::host, path);
    const Rows device = run(c.material, Side::device, path);
    expect_rows_follow(host, device, c.tolerance, name);
    for (const Row& r : host) moved = moved || r.corotational_stress[0] != 0.0;
  }
  EXPECT_TRUE(moved) << "the paths strain the point";
}

INSTANTIATE_TEST_SUITE_P(Units, DeviceDriver, testing::ValuesIn(unit_cases()), verification::CaseName());

// The strain damage fails the Johnson-Cook and the metal point on the
// device, and a failed point keeps only a compressive pressure there too.
TEST(DeviceDriverFailure, AFailedPointKeepsOnlyItsCompression) {
  for (const int32_t type : {2, 3}) {
    SCOPED_TRACE(type);
    const Material m = with_strain_damage(material_of(type));
    for (const double stretch : {1.004, 0.996}) {
      PointDriver driver(m, Side::device);
      Row row;
      for (int n = 1; n <= 40; ++n)
        row = driver.step(uniaxial_strain(1.0 + (stretch - 1.0) * n / 40), identity, 1e-6);
      const double k = slot(m.prm.data(), slot_bulk_modulus);
      EXPECT_GE(row.history[static_cast<size_t>(his_pos_damage[type] - 1)], 1.0);
      if (stretch > 1.0) {
        for (double s : row.stress) EXPECT_NEAR(s, 0.0, 1e-9 * k * 0.004);
      } else {
        EXPECT_GT(-row.stress[0], 0.5 * k * 0.004);
        EXPECT_NEAR(row.stress[3], 0.0, 1e-9 * k * 0.004);
      }
    }
  }
  step_clock.step = 1e-20;
  step_clock.time = 0.0;
}

// A type without a device unit, and a material that its unit leaves on the
// host (damage type 4), stop the device side at construction with the type
// named; the database is free again for the next driver.
TEST(DeviceDriverRefusal, ATypeWithoutAUnitOrAHostOnlyMaterialIsRefused) {
  auto message = [](const Material& m) {
    try {
      PointDriver driver(m, Side::device);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(message(material_of(49)), "material type 49 has no device unit");
  Material general = material_of(2);
  set_slot(general.prm.data(), slot_damage_type, 4.0);
  EXPECT_EQ(message(general), "the device unit of material type 2 leaves this material on the host");
  PointDriver host(material_of(1));
  EXPECT_NE(host.step(uniaxial_strain(1.001), identity, 1e-6).corotational_stress[0], 0.0);
  step_clock.step = 1e-20;
  step_clock.time = 0.0;
}

// An explosive whose pressure equilibrium does not converge within its 100
// passes (pressures that follow only the energies, no chemical energy)
// stops the driver with exit code 1 and the host's message naming the
// element, the point and the residual, on both sides.
class DeviceDriverStopDeathTest : public TempFolderTest {
 protected:
  static void stuck_step(Side side, const char* output) {
    if (std::freopen(output, "w", stdout) == nullptr) std::_Exit(3);
    Material m;
    m.type = 46;
    m.prm.assign(100, 0.0);
    set_slot(m.prm.data(), slot_density, 1842.0);
    set_slot(m.prm.data(), lee_tarver::ohm_ur, 0.5);
    set_slot(m.prm.data(), lee_tarver::a_burn, 0.5);
    set_slot(m.prm.data(), slot_shear_modulus, 3.54e9);
    PointDriver driver(m, side);
    double* h = driver.history();
    h[lee_tarver::his_f] = 0.5;
    h[lee_tarver::his_energy_unreacted] = h[lee_tarver::his_energy_products] = 1e6;
    h[lee_tarver::his_v_unreacted] = h[lee_tarver::his_v_products] = 1.0;
    driver.step(identity, identity, 1e-7);
    std::_Exit(0);  // not reached: the step stops the program
  }
};

TEST_F(DeviceDriverStopDeathTest, AnExplosiveWithoutEquilibriumStopsBothSidesWithTheHostMessage) {
  EXPECT_EXIT(stuck_step(Side::host, "host.txt"), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(stuck_step(Side::device, "device.txt"), testing::ExitedWithCode(1), "");
  const std::string host = read_file("host.txt"), device = read_file("device.txt");
  const std::string head = "Error: no pressure equilibrium of the reactive explosive in element 1, integration point 1: F = ";
  ASSERT_NE(host.find(head), std::string::npos) << host;
  ASSERT_NE(device.find(head), std::string::npos) << device;
  // The same message (F, the residual of the 100th pass); the host's
  // diagnostics of passes 51 on come before it on the host alone.
  EXPECT_EQ(device.substr(device.find("Error:")), host.substr(host.find("Error:")));
}

}  // namespace material_driver_device_test
