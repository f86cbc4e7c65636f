// A bar of hexahedra between two prescribed end temperatures, through the
// executable: the heat of every element (its part's thermal energy in
// "part.out") after the conduction has settled.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The thermal energy of every part in the last rows of "part.out", by part
// ID (part 0 is the total row).
std::map<int, double> last_thermal_energies(const std::string& text) {
  std::map<int, double> energy;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const int part = std::stoi(line.substr(13, 10));
    energy[part] = std::stod(line.substr(23 + 9 * 13, 13));
  }
  return energy;
}

TEST_F(KestovaRun, BarBetweenPrescribedEndTemperaturesApproachesTheLinearProfile) {
  copy_deck("bar_20.k", "thermal");
  const RunResult r = run({"i=bar_20.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<int, double> e = last_thermal_energies(read(folder_ / "part.out"));
  ASSERT_EQ(e.size(), 21u);
  // Heat c M T = T: the held ends.
  EXPECT_NEAR(e.at(1), 100.0, 1e-3);
  EXPECT_NEAR(e.at(20), 0.0, 1e-3);
  // Inside, the temperature falls by the same step from element to
  // element: the bar carries one flux. (The held hot element has no
  // conducting face on its outer side, so its gradient estimate is half the
  // true one and its face to element 2 takes twice the drop.)
  const double step = e.at(2) - e.at(19);
  for (int i = 2; i < 20; ++i) {
    EXPECT_LT(e.at(i + 1), e.at(i)) << "element " << i;
    EXPECT_NEAR(e.at(i) - e.at(i + 1), step / 17.0, 0.02 * step / 17.0) << "element " << i;
  }
  EXPECT_NEAR(e.at(2), 90.0, 0.5);
}

}  // namespace

namespace {

// Zerilli-Armstrong metal needs a thermal property: with one, the deck runs
// and the heat of its plastic work appears as the part's thermal energy.
TEST_F(KestovaRun, ZerilliArmstrongMetalRunsWithItsThermalProperty) {
  copy_deck("zerilli_armstrong_heating.k", "thermal");
  const RunResult r = run({"i=zerilli_armstrong_heating.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::vector<double> thermal;
  std::stringstream in(read(folder_ / "part.out"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#' && std::stoi(line.substr(13, 10)) == 1)
      thermal.push_back(std::stod(line.substr(23 + 9 * 13, 13)));
  ASSERT_GE(thermal.size(), 2u);
  EXPECT_EQ(thermal.front(), 0.0) << "starts at the reference temperature";
  EXPECT_GT(thermal.back(), 0.0) << "plastic work turned into heat";
  EXPECT_EQ(read(folder_ / "kestova.att").find("*PROP_THERMAL is normally used together"), std::string::npos);
}

}  // namespace
