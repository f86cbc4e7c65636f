// The rows of "particle_contact.out" for the deck tests of the particle
// folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

// The x impulse of the total rows (part 0: the sum over the contact parts,
// zero without a contact part) of a "particle_contact.out" text, by time.
inline std::vector<std::pair<double, double>> contact_x_impulse(const std::string& text) {
  std::vector<std::pair<double, double>> rows;
  for (const auto& row : kestova_run::number_rows(text))
    if (row.size() == 18 && row[1] == 0.0) rows.emplace_back(row[0], row[2]);
  return rows;
}
