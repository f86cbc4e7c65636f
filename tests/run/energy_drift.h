// How far the energy balance of a run (the last column of "energy.out")
// strays from its first row, as a share of the largest energy that any
// column of any row holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace energy_drift {

inline double balance_drift_share(const std::string& energy_out) {
  const std::vector<std::vector<double>> rows = kestova_run::number_rows(energy_out);
  if (rows.empty() || rows.front().size() < 3) return 1.0;
  double largest = 0.0, drift = 0.0;
  for (const std::vector<double>& row : rows) {
    for (size_t c = 1; c + 1 < row.size(); ++c) largest = std::max(largest, std::fabs(row[c]));
    drift = std::max(drift, std::fabs(row.back() - rows.front().back()));
  }
  return largest > 0.0 ? drift / largest : 1.0;
}

}  // namespace energy_drift
