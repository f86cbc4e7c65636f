// Runs of component decks through the kestova executable, with the files
// the component tests read: the run report, the error file and node.out.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace component_runs {

using Vec3 = std::array<double, 3>;

// Determinant of the trilinear map's Jacobian of an 8-node cell (hexahedron
// order) at (r, s, t) in [-1, 1]^3.
inline double cell_jacobian(const std::array<Vec3, 8>& x, double r, double s, double t) {
  static constexpr int sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double j[3][3] = {};
  for (size_t a = 0; a < 8; ++a) {
    const double f[3] = {1 + sign[a][0] * r, 1 + sign[a][1] * s, 1 + sign[a][2] * t};
    const double d[3] = {sign[a][0] * f[1] * f[2] / 8, sign[a][1] * f[0] * f[2] / 8, sign[a][2] * f[0] * f[1] / 8};
    for (size_t row = 0; row < 3; ++row)
      for (size_t col = 0; col < 3; ++col) j[row][col] += x[a][row] * d[col];
  }
  return j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) - j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
         j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
}

struct RunFiles {
  int exit_code = -1;
  std::string output, report, errors, node_out;
};

class ComponentRun : public kestova_run::SingleThreadRun {
 protected:
  // Runs a deck of the test's folder into a folder of its own; with
  // preprocess the run stops after the set-up (m=4).
  RunFiles run_deck(const std::string& deck, bool preprocess = false) {
    const std::string out = deck.substr(0, deck.find('.')) + "_out";
    std::vector<std::string> arguments{"i=" + deck, "o=" + out + "/"};
    if (preprocess) arguments.push_back("m=4");
    const kestova_run::RunResult r = run(arguments);
    RunFiles files;
    files.exit_code = r.exit_code;
    files.output = r.output;
    files.report = read(folder_ / out / "kestova.info");
    files.errors = read(folder_ / out / "kestova.err");
    files.node_out = read(folder_ / out / "node.out");
    return files;
  }

  // The data rows of a history file of a deck's run.
  std::vector<std::vector<double>> rows_of(const std::string& deck, const std::string& history) {
    const std::string out = deck.substr(0, deck.find('.')) + "_out";
    const kestova_run::RunResult r = run({"i=" + deck, "o=" + out + "/"});
    EXPECT_EQ(r.exit_code, 0) << deck << "\n" << r.output;
    return kestova_run::number_rows(read(folder_ / out / history));
  }

  // Node ID to its position in the first node.out row that names it.
  static std::map<int, std::array<double, 3>> first_positions(const std::string& node_out) {
    std::map<int, std::array<double, 3>> at;
    for (const std::vector<double>& row : kestova_run::number_rows(node_out)) {
      if (row.size() < 5) continue;
      const int id = static_cast<int>(row[1]);
      if (!at.count(id)) at[id] = {row[2], row[3], row[4]};
    }
    return at;
  }

  // The "Mass" line of a part in "[ PART DATA ]"; -1 when absent.
  static double part_mass(const std::string& report, int part) {
    const size_t data = report.find("[ PART DATA ]");
    if (data == std::string::npos) return -1.0;
    size_t at = report.find("  PART ID                     " + std::to_string(part) + "\n", data);
    if (at == std::string::npos) return -1.0;
    at = report.find("  Mass ", at);
    if (at == std::string::npos) return -1.0;
    return std::stod(report.substr(at + 30, 30));
  }
};

}  // namespace component_runs
