// The checks of the physics regression decks of tests/decks/run/ on the
// history files a run wrote: the bar's wave speed and the stress behind its
// front, the patch tests' uniform stress, the rigid rotation without strain
// energy and the spinning cube's momentum. The host runs and the emulated
// device's runs of the same decks share them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace physics_checks {

// The data rows of a time-history file, split into fields.
inline std::vector<std::vector<std::string>> rows_of(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

inline double number(const std::string& field) { return std::stod(field); }

// "element.out" fields: time, element ID, point, six stresses, ...
constexpr int stress_xx = 3;

// bar_wave.k: the front runs at the bar speed sqrt(E / rho) (within 1 %)
// from element 20 to element 80, and behind it the stress rings about
// rho c v (within 2 %).
inline void expect_bar_wave(const std::string& element_out) {
  // Mean axial stress of each element over its eight points, by time.
  std::map<int, std::map<double, double>> mean;
  for (const auto& row : rows_of(element_out))
    mean[std::stoi(row[1])][number(row[0])] += number(row[stress_xx]) / 8.0;
  ASSERT_EQ(mean.size(), 2u);
  const double rho = 7850.0, e = 2.1e11, v = 1.0;
  const double c = std::sqrt(e / rho), front = -rho * c * v;
  // Arrival: the time the mean stress passes half the front stress.
  std::map<int, double> arrival;
  for (const auto& [element, history] : mean) {
    arrival[element] = kestova_run::first_time_below(history, front / 2);
    ASSERT_GT(arrival[element], 0.0) << "the front reached element " << element;
  }
  const double speed = 0.060 / (arrival[80] - arrival[20]);
  EXPECT_NEAR(speed, c, 0.01 * c);
  // Behind the front the stress rings about rho c v: its mean over 2 to 6
  // us after the arrival.
  for (const auto& [element, history] : mean) {
    double sum = 0.0;
    int count = 0;
    for (const auto& [t, s] : history)
      if (t > arrival[element] + 2e-6 && t < arrival[element] + 6e-6) {
        sum += s;
        ++count;
      }
    ASSERT_GT(count, 10);
    EXPECT_NEAR(sum / count, front, 0.02 * std::fabs(front)) << "element " << element;
  }
}

// hex_patch.k, tet_patch.k: every point of every element has the same
// stress, to round-off. The rows hold five digits: equal normal stresses
// print alike, or differ in the last digit when they straddle a rounding
// step (`normal`, of the largest stress); shears stay at round-off
// (`shear`). A single-precision force loop widens both.
inline void expect_uniform_stress(const std::string& element_out, size_t points, double normal = 1e-5,
                                  double shear = 1e-9) {
  std::map<std::string, std::vector<std::vector<std::string>>> by_time;
  for (const auto& row : rows_of(element_out)) by_time[row[0]].push_back(row);
  ASSERT_GT(by_time.size(), 20u);
  double largest = 0.0;
  for (const auto& [time, rows] : by_time) {
    ASSERT_EQ(rows.size(), points) << time;
    for (const auto& row : rows) {
      for (int k = 0; k < 6; ++k) largest = std::max(largest, std::fabs(number(row[stress_xx + k])));
    }
  }
  EXPECT_GT(largest, 1e8) << "the patch was loaded";
  for (const auto& [time, rows] : by_time)
    for (const auto& row : rows) {
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(number(row[stress_xx + k]), number(rows[0][stress_xx + k]), normal * largest) << time;
      for (int k = 3; k < 6; ++k) EXPECT_LT(std::fabs(number(row[stress_xx + k])), shear * largest) << time;
    }
}

// The patch decks' free centre node keeps the velocity of the field, A X.
inline void expect_patch_centre_velocity(const std::string& node_out) {
  for (const auto& row : rows_of(node_out)) {
    EXPECT_EQ(row[8], "0.15600E+01") << row[0];
    EXPECT_EQ(row[9], "-0.73500E+00") << row[0];
    EXPECT_EQ(row[10], "0.45900E+00") << row[0];
  }
}

// rigid_rotation.k: a quarter turn stores no strain energy and keeps the
// kinetic energy; node 3 goes from (5, 5) mm to (-5, 5) mm.
inline void expect_rigid_rotation(const std::string& energy_out, const std::string& node_out) {
  const auto energy = rows_of(energy_out);
  ASSERT_GT(energy.size(), 100u);
  for (const auto& row : energy) {
    // Column 1 internal elastic energy, column 7 physical kinetic energy.
    EXPECT_LT(std::fabs(number(row[1])), 1e-15) << row[0];
    if (number(row[0]) > 0.0) {
      EXPECT_EQ(row[7], "0.19625E+00") << row[0];
    }
  }
  const auto node = rows_of(node_out).back();
  EXPECT_NEAR(number(node[2]), -0.005, 1e-5);
  EXPECT_NEAR(number(node[3]), 0.005, 1e-5);
  EXPECT_NEAR(number(node[0]), 1.5708e-3, 2e-6) << "the run reached its end time";
}

// spinning_cube.k: the free spinning cube keeps its linear momentum to
// round-off.
inline void expect_spinning_cube_momentum(const std::string& part_out) {
  const auto part = rows_of(part_out);
  ASSERT_GT(part.size(), 200u);
  size_t rows = 0;
  for (const auto& row : part) {
    if (row[1] != "1") continue;
    ++rows;
    // Fields 15 to 17: the momentum; its nodes carry |m v| of about 4e-2 in
    // all, so round-off is below 1e-15.
    for (int k = 15; k <= 17; ++k) EXPECT_LT(std::fabs(number(row[k])), 1e-15) << row[0];
  }
  EXPECT_GT(rows, 100u);
}

}  // namespace physics_checks
