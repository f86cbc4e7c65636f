// Rows of the history files of contact runs: the part rows of "part.out"
// (the TOTAL rows left out) with the values the contact tests follow, and
// the thermal energy of a part.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

namespace contact_test {

struct PartRow {
  double time;
  int part;
  double vz, cz;  // z velocity and z centre of gravity
};

// (time, thermal energy) of one part's rows of "part.out".
inline std::vector<std::pair<double, double>> thermal_energy_rows(const std::string& text, int part) {
  std::vector<std::pair<double, double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || std::stoi(line.substr(13, 10)) != part) continue;
    rows.emplace_back(std::stod(line.substr(0, 13)), std::stod(line.substr(23 + 9 * 13, 13)));
  }
  return rows;
}

inline std::vector<PartRow> part_rows(const std::string& text) {
  std::vector<PartRow> rows;
  for (const auto& v : kestova_run::number_rows(text))
    if (v.size() >= 24 && v[1] != 0.0) rows.push_back({v[0], static_cast<int>(v[1]), v[14], v[23]});
  return rows;
}

}  // namespace contact_test
