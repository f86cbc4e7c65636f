// The energy balance of a run as "energy.out" reports it: how far the
// balance column strays from its first row, against the largest energy
// any column of any row holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace energy_balance_check {

// Column of the energy balance in "energy.out" (time is column 0).
inline constexpr size_t balance_column = 25;

struct EnergyBalance {
  size_t rows = 0;
  double largest_energy = 0.0;  // largest magnitude of any energy column
  double largest_drift = 0.0;   // largest |balance - first balance|
  double first = 0.0, last = 0.0;
};

inline EnergyBalance energy_balance(const std::string& energy_out) {
  EnergyBalance b;
  const std::vector<std::vector<double>> rows = kestova_run::number_rows(energy_out);
  b.rows = rows.size();
  if (rows.empty() || rows.front().size() <= balance_column) return b;
  b.first = rows.front()[balance_column];
  b.last = rows.back()[balance_column];
  for (const std::vector<double>& row : rows) {
    for (size_t c = 1; c < row.size() && c <= balance_column; ++c) b.largest_energy = std::max(b.largest_energy, std::fabs(row[c]));
    if (row.size() > balance_column) b.largest_drift = std::max(b.largest_drift, std::fabs(row[balance_column] - b.first));
  }
  return b;
}

// Expects the balance held within the fraction (1 % by default) of the
// largest energy over at least min_rows rows.
inline void expect_balance_held(const std::string& energy_out, size_t min_rows, double fraction = 0.01) {
  const EnergyBalance b = energy_balance(energy_out);
  EXPECT_GE(b.rows, min_rows) << "energy.out rows";
  EXPECT_GT(b.largest_energy, 0.0);
  EXPECT_LE(b.largest_drift, fraction * b.largest_energy)
      << "balance from " << b.first << " to " << b.last << ", largest energy " << b.largest_energy;
}

}  // namespace energy_balance_check
