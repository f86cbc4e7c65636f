// The materials of the verification table: one parameter block per material
// type this build runs, as the material report completes it (the derived
// moduli in slots 43 and 44), with the curves and pre-set history values
// each needs. Steel-like metals share E = 200 GPa, nu = 0.3.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "material_point_driver.h"
#include "materials/mat_lee_tarver.h"
#include "state/run_control.h"

namespace verification {

using material_driver::Material;

inline std::vector<double> slots(std::initializer_list<std::pair<int32_t, double>> values) {
  std::vector<double> p(100, 0.0);
  for (const auto& [k, v] : values) p[static_cast<size_t>(k - 1)] = v;
  return p;
}

inline constexpr double e_steel = 2e11, nu_steel = 0.3;
inline constexpr double g_steel = e_steel / 2.6, k_steel = e_steel / 1.2;

// Density, E, nu and the derived shear and bulk moduli of steel, plus more.
inline Material steel(int32_t type, std::initializer_list<std::pair<int32_t, double>> more) {
  Material m;
  m.type = type;
  m.prm = slots({{1, 7850.0}, {2, e_steel}, {3, nu_steel}, {42, g_steel}, {43, g_steel},
                 {44, k_steel}});
  for (const auto& [k, v] : more) m.prm[static_cast<size_t>(k - 1)] = v;
  return m;
}

struct Case {
  const char* name;
  Material material;
  double range;  // largest strain of the standard paths
  bool elastic;  // no dissipation, no rate, a closed form in G and K
  // History slots first..last that hold the components of one tensor (a
  // stress or a strain rate): compared on the tensor's largest component.
  std::pair<int32_t, int32_t> tensor_history{0, -1};
  // A nonlinear elastic response: the trapezoidal work of a closed cycle is
  // nil only in the limit of small steps (second order in the step).
  bool nonlinear_elastic = false;
  // Relative agreement of the history under rigid rotation.
  double history_tolerance = 1e-7;
  // History slots that hold pressures: compared as the stress is.
  std::vector<int32_t> pressure_history{};
};

inline Material with_history(Material m, std::initializer_list<std::pair<int32_t, double>> h) {
  m.initial_history = h;
  return m;
}
inline Material with_curve(Material m, std::vector<std::pair<double, double>> c) {
  m.curves.push_back(std::move(c));
  return m;
}

// The dislocation-density model's block (slots 7 to 35) on steel's
// elasticity, its Burgers vector curve 1.
inline Material tervane() {
  Material m = steel(52, {});
  const double p[29] = {50e6, 0.3, 3.06, 1e-7, 1e-3, 50e-6, 1.0, 1.0, 30.0, 5.0,
                        0.0,  1e-3, 1e3, 1e4,  1e-5, 2e5,   1.1e5, 0.0, 1e12, 1e10,
                        1.0,  0.3, 1.0, 1e-4, 0.5,  1.0,   2e5, 1e20, 1.0};
  for (size_t i = 0; i < 29; ++i) m.prm[6 + i] = p[i];
  return m;
}

// The elastic and metal types.
inline std::vector<Case> metal_cases() {
  const std::vector<std::pair<double, double>> hardening = {{0.0, 300e6}, {1.0, 800e6}};
  return {
      {"elastic", steel(1, {}), 0.01, true},
      {"Johnson-Cook", steel(2, {{7, 300e6}, {8, 500e6}, {9, 1.0}, {12, 300.0}, {13, 1300.0},
                                 {14, 1.0}, {16, 0.9}}),
       0.01, false},
      {"metal", with_curve(steel(3, {{7, 1}, {11, 1.0}, {18, 1e20}}), {{0.0, 300e6}, {1.0, 800e6}}), 0.01,
       false},
      {"creep", steel(24, {{7, 1e9}}), 0.01, false},
      {"visco-plastic", steel(32, {{7, 300e6}, {14, 50.0}}), 0.01, false},
      {"Zerilli-Armstrong",
       with_history(steel(41, {{7, 100e6}, {9, 1.0}, {12, 500e6}, {17, 0.002}, {19, 1.0}}),
                    {{3, 300.0}}),
       0.01, false},
      {"TRIP", with_history(steel(48, {{7, 200e6}, {15, 1e9}, {23, 700.0}}), {{5, 900.0}}), 0.01,
       false},
      {"HSS", with_history(steel(50, {{7, 400e6}, {10, 1e4}, {11, 1e-5}}), {{2, 293.0}}), 0.01,
       false},
      // a0 = a1 = 0.5: the texture weights act once the point flows.
      {"forming", with_curve(steel(6, {{7, 1}, {9, 0.5}, {10, 0.5}}), hardening), 0.01, false},
      // The point's density h1 as the element set-up leaves it.
      {"Johnson-Cook field",
       with_history(steel(29, {{7, 300e6}, {8, 500e6}, {9, 1.0}, {12, 300.0}, {13, 1300.0},
                               {14, 1.0}, {16, 0.9}}),
                    {{1, 7850.0}}),
       0.01, false},
      {"Lankford sheet", with_curve(steel(33, {{7, 1}, {9, 1.5}, {10, 1.0}, {11, 0.8}}), hardening),
       0.01, false},
      // Hot aluminium-like dislocation densities on steel's elasticity;
      // Burgers vector from curve 1 over the temperature.
      {"dislocation density", with_curve(with_history(tervane(), {{2, 700.0}}),
                                         {{0.0, 2.5e-10}, {3000.0, 2.5e-10}}),
       0.01, false},
  };
}

// Material axes turned 30 degrees about z, placed at history slot `at`.
inline Material with_axes(Material m, int32_t at) {
  const double c = std::cos(0.5236), s = std::sin(0.5236);
  const double q[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  for (int32_t i = 0; i < 9; ++i) m.initial_history.emplace_back(at + i, q[i]);
  return m;
}
inline Material block(int32_t type, std::initializer_list<std::pair<int32_t, double>> values) {
  Material m;
  m.type = type;
  m.prm = slots(values);
  return m;
}

// The anisotropic, composite, foam, fabric, laminate, rubber, cable and
// tissue types.
inline std::vector<Case> aniso_cases() {
  const double g = 1e9 / 2.6, k = 1e9 / 1.2;
  const std::vector<std::pair<double, double>> crush = {{0.0, 1e6}, {1.0, 3e6}};
  return {
      {"orthotropic elastic", with_axes(block(9, {{1, 1600}, {2, 140e9}, {3, 10e9}, {4, 5e9}, {5, 0.3}, {6, 0.4}, {43, 4e9}, {44, 9e9}}), 11), 0.005, true},
      {"foam", with_curve(block(22, {{1, 100}, {2, 1e8}, {3, 0.25}, {7, 1}, {8, 1e6}, {9, 0.1}, {43, 4e7}, {44, 6.7e7}}), crush), 0.05, false, {1, 6}},
      {"composite damage", block(23, {{1, 1600}, {2, 130e9}, {3, 9e9}, {4, 9e9}, {5, 0.02}, {6, 0.02}, {7, 0.4}, {8, 5e9}, {9, 3e9}, {10, 5e9}, {13, 2e9}, {14, 1.5e9}, {15, 50e6}, {16, 200e6}, {18, 300e6}, {19, 100e6}, {20, 70e6}, {21, 60e6}, {27, 0.9}, {28, 0.1}, {29, 10}, {32, 2}, {33, 2}, {34, 2}, {35, 2}, {53, 1}, {54, 1}, {43, 5e9}, {44, 10e9}}), 0.005, false},
      {"orthotropic for fiber composites", with_curve(block(25, {{1, 1800}, {2, 1e9}, {3, 0.3}, {4, 200e9}, {10, 1}, {11, 0.5}, {15, 1}, {16, 0.3}, {18, 1e5}, {19, 1e10}, {43, g}, {44, k}}), crush), 0.01, false, {7, 12}},
      {"multi-layer orthotropic", with_axes(block(26, {{1, 1500}, {2, 60e9}, {3, 20e9}, {4, 5e9}, {5, 0.3}, {7, 10e9}, {8, 4e9}, {10, 0.25}, {11, 0.3}, {12, 0.05}, {13, -0.05}, {15, 2}, {17, 1.0}, {43, 5e9}, {44, 20e9}}), 2), 0.005, false},
      {"Mooney-Rivlin", block(28, {{1, 1100}, {2, 3e6}, {7, 0.4e6}, {8, 0.1e6}, {9, 1e6}, {10, 1e-4}, {11, 2e6}, {12, 1e-3}, {43, 1e6}, {44, 1e9}}), 0.05, false},
      {"tissue dispersed", with_axes(block(30, {{1, 1000}, {2, 1e4}, {7, 0.2}, {8, 0.5}, {9, 1e6}, {16, 1e5}, {17, 2}, {19, 2}, {20, 0.5}, {43, 1e4}, {44, 1e6}}), 1), 0.05, false, {0, -1}, true},
      {"cable", block(35, {{1, 1500}, {2, 1e9}, {3, 0.3}, {7, 5e9}, {8, 2e10}, {43, g}, {44, k}}), 0.01, false, {0, -1}, true},
      {"composite", with_axes(block(36, {{1, 1600}, {2, 130e9}, {3, 9e9}, {4, 9e9}, {7, 0.02}, {8, 0.02}, {9, 0.4}, {10, 5e9}, {11, 3e9}, {12, 5e9}, {13, 2e9}, {14, 1.5e9}, {15, 50e6}, {16, 200e6}, {18, 100e6}, {19, 70e6}, {21, 0.02}, {22, 0.9}, {23, 0.1}, {24, 10}, {25, 0.1}, {26, 1}, {27, 2}, {28, 2}, {29, 2}, {30, 2}, {31, 0.1}, {32, 0.1}, {33, 0.1}, {34, 20}}), 1), 0.005, false},
      {"woven composite", with_axes(block(37, {{1, 1600}, {2, 60e9}, {3, 60e9}, {4, 9e9}, {7, 0.05}, {8, 0.02}, {9, 0.02}, {10, 5e9}, {11, 3e9}, {12, 3e9}, {13, 1e9}, {14, 0.8e9}, {15, 1e9}, {16, 0.8e9}, {18, 100e6}, {19, 70e6}, {21, 0.02}, {22, 0.9}, {23, 0.1}, {24, 10}, {25, 0.1}, {26, 1}, {27, 2}, {28, 2}, {29, 2}, {30, 2}}), 1), 0.005, false},
      {"Bergstrom-Boyce", block(40, {{1, 1100}, {2, 3e6}, {3, 0.49}, {7, 1e6}, {8, 3}, {9, 0.5}, {10, 1}, {11, 0.3}, {12, 1}, {13, 0.05}, {14, -1}, {15, 2e5}, {18, 2}, {19, 1e-5}, {21, 1e3}, {43, 1e6}, {44, 1e9}}), 0.05, false},
      {"Hybrix", with_axes(block(43, {{1, 2000}, {2, 70e9}, {3, 0.3}, {7, 1e9}, {8, 0.05}, {9, 2}, {10, 0.5}, {11, 0.01}, {12, 0.03}, {13, 0.2}, {14, 0.5}, {43, 70e9 / 2.6}, {44, 70e9 / 1.2}}), 1), 0.005, false},
      {"fabric", with_axes(block(44, {{1, 1200}, {2, 1e7}, {3, 0.3}, {7, 50e9}, {8, 0.01}, {9, 0.05}, {10, 0.07}, {11, 0.06}, {12, 1e6}, {16, 1.5708}, {19, 0.3}, {20, 0.2}, {23, 10}, {43, 1e7 / 2.6}, {44, 1e7 / 1.2}}), 17), 0.01, false},
      {"viscous foam", with_curve(block(45, {{1, 50}, {2, 20e6}, {3, 0.2}, {7, 0.6}, {8, 1}, {11, 0.5e6}, {12, 1}, {14, 1e5}, {43, 20e6 / 2.4}, {44, 20e6 / 1.8}}), crush), 0.05, false},
  };
}

// The reactive explosive's block: unreacted explosive and products with the
// pressure law A e^(-R1 V) + B e^(-R2 V) + ohm e of each phase; the bulk
// modulus slot from the unreacted law at zero pressure.
inline Material explosive() {
  Material m = block(46, {{1, 1842}, {7, 0.2e9}, {10, 7.781e13}, {11, -5.031e9}, {12, 11.3},
                          {13, 1.13}, {14, 0.8938}, {15, 8.524e11}, {16, 1.802e10}, {17, 4.6},
                          {18, 1.3}, {19, 0.38}, {20, 8.5e9}, {23, 0.05}, {24, 0.667},
                          {25, 0.667}, {26, 0.333}, {29, 1e12}, {30, 4.0}, {31, 2.0}, {33, 0.3},
                          {34, 1.0}, {35, 1.0}, {36, 1e-18}, {43, 3.54e9}});
  const double eur0 = lee_tarver_zero_pressure_energy(m.prm.data());
  m.prm[43] = lee_tarver_jwl_pressure(7.781e13, -5.031e9, 11.3, 1.13, 0.8938, 1.0, eur0, 0.0);
  return m;
}

// The pressure-dependent, brittle and reactive types and the fluid.
inline std::vector<Case> brittle_cases() {
  const double g = 12e9, k0 = 14e9, ft = 4e6, fc = 40e6, p0 = 30e6;
  const double nu = (3.0 * k0 - 2.0 * g) / (6.0 * k0 + 2.0 * g);
  const double eta = 3.0 * (0.5 * fc - ft) / (ft + fc);
  const double hel = 2.79e9, phel = 1.46e9;
  return {
      {"granular", with_curve(with_curve(block(7, {{1, 1800}, {7, 1}, {8, 2}, {11, 0.01}, {43, 3e9}, {44, 5e9}}), {{0.0, 0.0}, {0.1, 1e8}}), {{-1e9, 0.0}, {0.0, 1e5}, {1e9, 5e8}}), 0.005, false},
      {"fluid", block(8, {{1, 1000}, {2, 2e9}, {3, 1e-3}, {4, -1e5}, {7, 1e6}, {43, 1e6}, {44, 2e9}}), 0.005, false},
      {"Johnson-Holmquist ceramic", block(20, {{1, 3700}, {7, 0.93}, {8, 0.31}, {10, 0.6}, {11, 0.6}, {13, 0.2e9}, {15, hel}, {16, phel}, {17, 1.0}, {18, 0.005}, {19, 1.0}, {20, 130.95e9}, {25, 1.5 * (hel - phel)}, {43, 90.16e9}, {44, 130.95e9}}), 0.005, false},
      {"Holmquist-Johnson-Cook concrete", block(21, {{1, 2300}, {7, 0.79}, {8, 1.6}, {9, 0.61}, {10, 0.007}, {11, 48e6}, {12, 4e6}, {13, 1.0}, {14, 0.01}, {15, 7.0}, {16, 16e6}, {17, 0.001}, {18, 800e6}, {19, 0.1}, {20, 0.04}, {21, 1.0}, {22, 85e9}, {43, g}, {44, k0}}), 0.002, false},
      {"granular with cap", with_curve(block(27, {{1, 1800}, {7, 1}, {9, 0.5}, {10, 0.5}, {11, 1e20}, {43, 3e9}, {44, 5e9}}), {{0.0, 1e7}, {1.0, 1e7}}), 0.005, false},
      {"ceramic", block(31, {{1, 3800}, {7, 2e9}, {8, 1.0}, {9, 0.2e9}, {10, 1.0}, {11, 0.02}, {12, 0.3e9}, {14, 1.0}, {15, 200e9}, {19, 1e20}, {20, 1e20}, {21, 1e20}, {80, 8.0}, {81, 3.0}, {83, 1e20}, {43, 150e9}, {44, 200e9}}), 0.002, false},
      {"Hoek-Brown", block(42, {{1, 2600}, {7, 100e6}, {8, 10.0}, {9, 50.0}, {10, 0.0}, {11, 0.0}, {12, 20e6}, {43, 10e9}, {44, 15e9}}), 0.002, false},
      {"glass", block(47, {{1, 2300}, {2, 30e9}, {7, 10.0}, {8, 1e-5}, {9, 50e6}, {43, g}, {44, k0}}), 0.001, false},
      {"modified Cam clay", block(49, {{1, 2300}, {3, 0.3}, {7, 1.2}, {8, 0.2}, {9, 0.05}, {10, 1.0}, {11, 1e6}, {12, 2e5}, {43, g}, {44, k0}}), 0.002, false},
      // The same damage-plasticity model as the 2018 concrete, its older card
      // (its history compared as the 2018 concrete's, below).
      {"concrete", block(34, {{1, 2300}, {2, 2.0 * g * (1.0 + nu)}, {3, nu}, {7, k0}, {8, 30e9}, {9, p0}, {10, 500e6}, {11, 0.05}, {13, ft}, {14, fc}, {16, 1.0}, {17, 0.001}, {18, 0.01}, {21, fc / (2.0 * p0)}, {31, -3.0 * ft * fc / ((ft + fc) * 2.0 * eta)}, {32, eta}, {43, g}, {44, k0}}), 0.002, false, {13, 18}, false, 1e-6, {11, 19}},
      // Unreacted explosive below its ignition compression (0.05): the
      // paths of the table stay below it, the reaction is not exercised.
      // Its phase pressures h7, h8 and bulk-viscosity pressure h14 are
      // compared as the stress is (under shear they are the round-off of a
      // zero pressure and of a zero volume rate).
      {"Lee-Tarver explosive", explosive(), 0.005, false, {0, -1}, false, 1e-7, {7, 8, 14}},
      {"concrete 2018", block(51, {{1, 2300}, {2, 2.0 * g * (1.0 + nu)}, {3, nu}, {7, k0}, {8, 30e9}, {9, p0}, {10, 500e6}, {11, 0.05}, {13, ft}, {14, fc}, {16, 1.0}, {17, 0.001}, {18, 0.01}, {21, fc / (2.0 * p0)}, {31, -3.0 * ft * fc / ((ft + fc) * 2.0 * eta)}, {32, eta}, {43, g}, {44, k0}}), 0.002, false, {13, 18}, false,
       // The strength rises with a power of the filtered strain rate, which
       // carries the strain increments' round-off divided by the step.
       1e-6,
       // The bulk-viscosity pressure h11 (from the round-off of a zero
       // volume rate under shear) and the strength h19 compare as stresses.
       {11, 19}},
  };
}

// Every type of the table, in one list.
inline std::vector<Case> all_cases() {
  std::vector<Case> all = metal_cases();
  for (auto* part : {&aniso_cases, &brittle_cases})
    for (Case& c : (*part)()) all.push_back(std::move(c));
  return all;
}

// The table's material of a type; type 0 and no parameters when the table
// has none.
inline Material material_of(int32_t type) {
  for (Case& c : all_cases())
    if (c.material.type == type) return std::move(c.material);
  Material none;
  none.type = 0;
  return none;
}

// The table's material of a type; a test asking for a type the table lacks
// fails.
inline Material table_material(int32_t type) {
  Material m = material_of(type);
  if (m.type == 0) ADD_FAILURE() << "type " << type << " not in the table";
  return m;
}

// A test name from a text: every character that is not a letter or a digit
// becomes '_'.
inline std::string test_name(std::string text) {
  for (char& ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return text;
}
// The name of a parameterised test from its case's name.
struct CaseName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return test_name(info.param.name);
  }
};

// A test of the single-point driver, whose steps set the run's time step and
// time: both go back to their start values after each test.
template <class Base = testing::Test>
class DriverTest : public Base {
 protected:
  void TearDown() override {
    time_step = 1e-20;
    sim_time = 0.0;
  }
};

}  // namespace verification
