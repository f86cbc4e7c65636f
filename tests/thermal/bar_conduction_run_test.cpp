// A bar of hexahedra between two prescribed end temperatures, through the
// executable: the heat of every element (its part's thermal energy in
// "part.out") after the conduction has settled.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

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

class BarRun : public KestovaRun {
 protected:
  // Writes bar_20.k as "bar.k" with each text `from` replaced by its `to`.
  void write_bar(std::initializer_list<std::pair<std::string, std::string>> changes) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "thermal" / "bar_20.k");
    for (const auto& [from, to] : changes) deck.replace(deck.find(from), from.size(), to);
    write("bar.k", deck);
  }
};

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
  // element, the held ones included (the hot end is no different from the
  // cold one): the bar carries one flux, and element 2 is at 100 - 100 / 19.
  for (int i = 2; i < 20; ++i)
    EXPECT_NEAR(e.at(i), 100.0 - (i - 1) * 100.0 / 19.0, 1e-3) << "element " << i;
}

TEST_F(BarRun, BarStartedOnTheLinearProfileKeepsItAndCarriesTheFluxOfItsGradient) {
  // The patch test of conduction: the bar starts on the steady profile
  // between its held ends (the initial temperature a linear function of x,
  // 100 at the hot element's centre, 0 at the cold one's) and keeps it for
  // a hundred diffusion times of an element; both ends pass the heat
  // k A dT/dx = 1e6 * 1e-4 * 100 / 0.19 = 52631.6 W.
  write_bar({{"*TIME\n   0.2, 0.7",
              "*INITIAL_TEMPERATURE\n  100,    0,   12\n*FUNCTION\n\"Linear profile\"\n12\n"
              "100.0 - (x - 0.005) * 100.0 / 0.19\n*TIME\n   0.01, 0.7"},
             {"*OUTPUT\n   0.1, 0.02, 1.0", "*OUTPUT\n   0.01, 0.002, 1.0"}});
  const RunResult r = run({"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<int, double> e = last_thermal_energies(read(folder_ / "part.out"));
  ASSERT_EQ(e.size(), 21u);
  for (int i = 1; i <= 20; ++i)
    EXPECT_NEAR(e.at(i), 100.0 - (i - 1) * 100.0 / 19.0, 6e-4) << "element " << i << ", to the digits printed";
  // Heat put in at the hot end and taken out at the cold end between the
  // second and the last history row of "prescribed_thermal.out" (time,
  // entry, heat in, heat out), after the first update has levelled the
  // held elements.
  std::vector<std::vector<double>> rows[3];
  for (const auto& row : kestova_run::number_rows(read(folder_ / "prescribed_thermal.out")))
    rows[static_cast<int>(row.at(1))].push_back(row);
  for (const int entry : {1, 2}) {
    SCOPED_TRACE(entry);
    ASSERT_GE(rows[entry].size(), 3u);
    const auto& a = rows[entry][1];
    ASSERT_GT(a[0], 0.0);
    const auto& b = rows[entry].back();
    const double heat = entry == 1 ? b[2] - a[2] : a[3] - b[3];
    EXPECT_NEAR(heat / (b[0] - a[0]), 52631.6, 0.001 * 52631.6);
  }
}

TEST_F(BarRun, HeatFromAHeldEndFollowsTheConductingContinuum) {
  // The bar at 0, its hot element held at 100 from the start: for 2 ms
  // (the heat has not reached the cold end) it is a half-space held at 100
  // at the hot element's centre. The heat through that element's face is
  // the heat the half-space takes in, 2 k T sqrt(t / (pi a)) per unit area,
  // less what it stores between the centre and the face (half an element):
  // rho c A T integral of erfc(x / (2 sqrt(a t))) over that half element.
  write_bar({{"*TIME\n   0.2, 0.7", "*TIME\n   0.002, 0.7"},
             {"*OUTPUT\n   0.1, 0.02, 1.0", "*OUTPUT\n   0.002, 0.0001, 1.0"}});
  const RunResult r = run({"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::vector<double> last;
  for (const auto& row : kestova_run::number_rows(read(folder_ / "prescribed_thermal.out")))
    if (row.at(1) == 1.0) last = row;
  ASSERT_EQ(last.size(), 4u);
  const double t = last[0];
  ASSERT_GT(t, 0.0019);
  // c M = 1 per element: 100 of the heat in raised the held element itself.
  const double through_face = last[2] - 100.0;
  const double pi = 3.14159265358979323846, a = 2.0 * std::sqrt(t), u = 0.005 / a;
  const auto ierfc = [pi](double x) { return std::exp(-x * x) / std::sqrt(pi) - x * std::erfc(x); };
  const double rho_c_area_temperature = 1e6 * 1e-4 * 100.0;
  const double expected =
      2.0 * 1e6 * 1e-4 * 100.0 * std::sqrt(t / pi) - rho_c_area_temperature * a * (ierfc(0.0) - ierfc(u));
  EXPECT_NEAR(through_face, expected, 0.005 * expected);
}

TEST_F(KestovaRun, HeldShellKeepsTheCentreOfALinearFieldInAnyDirection) {
  // The outer elements of the cube are held on a linear field with a
  // gradient along no axis; each of them fits its gradient to the faces it
  // shares, so the heat the centre takes from its hotter neighbours is the
  // heat it gives to its colder ones.
  copy_deck("block_27.k", "thermal");
  const RunResult r = run({"i=block_27.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<int, double> e = last_thermal_energies(read(folder_ / "part.out"));
  ASSERT_EQ(e.count(2), 1u);
  EXPECT_NEAR(e.at(2), 130.0, 0.01);
}

TEST_F(BarRun, NegativeHeatCapacityOrConductivityIsAnInputErrorAtItsCard) {
  // A negative capacity would make the thermal step negative (the run
  // stalls at time 0) and heating cool; a negative conductivity runs heat
  // uphill without bound. Line 180 is the card of *PROP_THERMAL.
  const struct {
    const char* card;
    const char* error;
  } cases[] = {{"    7, 0.0, -1000.0, 1.0e6,", "#E#PROP_THERMAL#bar.k#180,3#Invalid value#"},
               {"    7, 0.0, 1000.0, -1.0e6,", "#E#PROP_THERMAL#bar.k#180,4#Invalid value#"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    write_bar({{"    7, 0.0, 1000.0, 1.0e6,", c.card}});
    const RunResult r = run({"i=bar.k", "m=4"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(read(folder_ / "kestova.err").find(c.error), std::string::npos) << read(folder_ / "kestova.err");
  }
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
