// *ACTIVATE_ELEMENT through the kestova executable, on a soft bar whose far
// half is switched on at 1 ms (tests/decks/restart/activation_bar.k): no
// stress there before, the wave runs through after; the reduced-stiffness
// mode; switch-offs reported as eroded with their elastic energy booked in
// the energy balance; the set-up's report section and input errors.
#include <cmath>
#include <regex>

#include "run/kestova_run.h"

namespace {

using kestova_run::number_rows;
using kestova_run::RunResult;
using kestova_run::SingleThreadRun;
namespace fs = std::filesystem;

constexpr double wave_stress = 0.5 * 1000.0 * 31.6228 * 0.01;  // rho c v / 2
constexpr double young = 1.0e6;
constexpr double activation_time = 1.0e-3;
constexpr const char* activation_card = "         1,         6,         2,   1.0e-03,       0.0,       0.0\n";

// Rows of element.out of one element: time, stress xx, strain xx.
struct ElementRow {
  double t, sxx, exx;
};

std::vector<ElementRow> element_rows(const std::string& text, int id) {
  std::vector<ElementRow> rows;
  for (const auto& v : number_rows(text))
    if (v.size() >= 10 && static_cast<int>(v[1]) == id) rows.push_back({v[0], v[3], v[9]});
  return rows;
}

// The data rows of eroded_elements.info: element ID, part ID, time, code.
std::vector<std::vector<double>> eroded_rows(const std::string& text) { return number_rows(text); }

class ElementActivationRun : public SingleThreadRun {
 protected:
  std::string deck() {
    return read(fs::path(KESTOVA_DECKS) / "restart" / "activation_bar.k");
  }
  // The deck with its activation card replaced by the given cards.
  std::string deck_with(const std::string& cards) {
    std::string text = deck();
    const size_t at = text.find(activation_card);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, std::string(activation_card).size(), cards);
  }
  RunResult run_deck(const std::string& text) {
    write("deck.k", text);
    return run({"i=deck.k"});
  }
  // The energy balance (last column of energy.out) stays within `share` of
  // the largest kinetic plus internal energy of the run, up to time `until`.
  void expect_energy_balanced(double share = 2e-4, double until = 1.0) {
    const auto energy = number_rows(read(folder_ / "energy.out"));
    ASSERT_GT(energy.size(), 50u);
    double largest = 0.0;
    for (const auto& row : energy) largest = std::max(largest, row[1] + row[2] + row[7]);
    ASSERT_GT(largest, 0.0);
    for (const auto& row : energy)
    if (row[0] < until) {
      EXPECT_NEAR(row[25], energy.front()[25], share * largest) << "at " << row[0];
    }
  }
};

TEST_F(ElementActivationRun, FarHalfCarriesNoStressBeforeItsTimeAndPassesTheWaveAfter) {
  const RunResult r = run_deck(deck());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string element_out = read(folder_ / "element.out");
  const auto moving = element_rows(element_out, 5), far = element_rows(element_out, 15);
  ASSERT_GT(far.size(), 50u);
  // Until 1 ms the moving half flies as a rigid body beside the switched-off
  // half: no stress anywhere. The front from the interface reaches element
  // 15 about 0.14 ms after the switch-on; from then on it carries the
  // impact stress rho c v / 2 (with the overshoot of the coarse mesh).
  const double quiet = 1e-6 * wave_stress;
  double far_after = 0.0;
  for (const ElementRow& row : moving)
    if (row.t < activation_time) {
      EXPECT_LT(std::abs(row.sxx), quiet) << "at " << row.t;
    }
  for (const ElementRow& row : far) {
    if (row.t < activation_time + 0.1e-3) {
      EXPECT_LT(std::abs(row.sxx), quiet) << "at " << row.t;
    }
    if (row.t > activation_time) far_after = std::max(far_after, std::abs(row.sxx));
  }
  EXPECT_GT(far_after, 0.8 * wave_stress) << "the wave passes into the far half";
  EXPECT_LT(far_after, 1.6 * wave_stress);

  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex(" Activating 10 elements at time (\\S+)\n")))
      << r.output;
  const double at = std::stod(m[1]);
  EXPECT_GE(at, activation_time);
  EXPECT_LT(at, activation_time + 30e-6);
  EXPECT_EQ(r.output.find("Deactivating"), std::string::npos) << "the time-zero switch-off prints nothing";
  const std::string report = read(folder_ / "kestova.info");
  EXPECT_NE(report.find(" Activating 10 elements at time " + std::string(m[1])), std::string::npos);

  // The time-zero switch-off lists the ten elements as eroded, code 6.
  const auto eroded = eroded_rows(read(folder_ / "eroded_elements.info"));
  ASSERT_EQ(eroded.size(), 10u);
  for (size_t k = 0; k < eroded.size(); ++k) {
    EXPECT_EQ(eroded[k][0], 11.0 + static_cast<double>(k));
    EXPECT_EQ(eroded[k][1], 2.0);
    EXPECT_EQ(eroded[k][2], 0.0);
    EXPECT_EQ(eroded[k][3], 6.0);
  }
  expect_energy_balanced();
}

TEST_F(ElementActivationRun, ReportSectionListsTheEntry) {
  const RunResult r = run_deck(deck());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  const size_t at = report.find("[ ELEMENT ACTIVATION CRITERIA ]");
  ASSERT_NE(at, std::string::npos);
  const std::string section = report.substr(at, 800);
  // A deactivation time of 0 is reported as never (1e20).
  EXPECT_EQ(section.substr(0, section.find("\n\n", 40)),
            "[ ELEMENT ACTIVATION CRITERIA ]\n\n"
            "  COMMAND ID                  1\n"
            "  TITLE                       Far half\n"
            "  Entity type                 Part\n"
            "  Entity ID                   2\n"
            "  Number of elements          10\n"
            "  Activation time             0.001\n"
            "  De-activation time          1.0000E+20\n"
            "  xi                          0.0");
}

// Entity type 100 (all) is the part set -100: every element of every part
// (a negative value's label field is one column narrower).
TEST_F(ElementActivationRun, AllPartsAreThePartSetOfEveryPart) {
  const RunResult r = run_deck(deck_with("         7,       100,         0,   1.0e-03,       0.0,       0.0\n"));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  const size_t at = report.find("  COMMAND ID                  7\n");
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_EQ(report.substr(at, 200).substr(0, report.substr(at, 200).find("  Activation")),
            "  COMMAND ID                  7\n"
            "  TITLE                       Far half\n"
            "  Entity type                 Part set\n"
            "  Entity ID                  -100\n"
            "  Number of elements          20\n");
  EXPECT_NE(r.output.find(" Activating 20 elements at time "), std::string::npos) << r.output;
}

// Two more entries: elements 1 and 2 go off at 1 ms, in the pass that
// switches the far half on (reported after it); elements 11 and 12, just
// past the interface, go off at 1.3 ms while the wave strains them. Both
// are listed as eroded (code 6); the elastic energy that 11 and 12 held
// leaves the internal energy into the balance, which stays put.
TEST_F(ElementActivationRun, SwitchOffIsReportedAfterTheSwitchOnAndItsEnergyBooked) {
  const std::string cards = std::string(activation_card) +
                            "*ACTIVATE_ELEMENT\n         2,         1,        12,       0.0,   1.0e-03,       0.0\n"
                            "*ACTIVATE_ELEMENT\n         3,         1,        11,       0.0,   1.3e-03,       0.0\n"
                            "*SET_NODE\n   12\n 1, 2, 3, 4, 5, 6, 7, 8\n 9, 10, 11, 12\n"
                            "*SET_NODE\n   11\n 41, 42, 43, 44, 45, 46, 47, 48\n 49, 50, 51, 52\n";
  const RunResult r = run_deck(deck_with(cards));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::regex off_line(" Deactivating 2 elements at time (\\S+)\n");
  std::vector<double> off_times;
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), off_line); it != std::sregex_iterator(); ++it)
    off_times.push_back(std::stod((*it)[1]));
  ASSERT_EQ(off_times.size(), 2u) << r.output;
  const size_t on = r.output.find(" Activating 10 elements at time ");
  ASSERT_NE(on, std::string::npos) << r.output;
  EXPECT_LT(on, r.output.find(" Deactivating 2 elements")) << "switch-ons are reported first";
  EXPECT_GE(off_times[0], activation_time);
  EXPECT_LT(off_times[0], activation_time + 30e-6);
  EXPECT_GE(off_times[1], 1.3e-3);
  const auto eroded = eroded_rows(read(folder_ / "eroded_elements.info"));
  ASSERT_EQ(eroded.size(), 14u);
  const double ids[4] = {1, 2, 11, 12};
  for (size_t k = 10; k < 14; ++k) {
    EXPECT_EQ(eroded[k][0], ids[k - 10]);
    EXPECT_NEAR(eroded[k][2], k < 12 ? off_times[0] : off_times[1], 1e-8);
    EXPECT_EQ(eroded[k][3], 6.0);
  }
  const auto energy = number_rows(read(folder_ / "energy.out"));
  double held = 0.0;
  for (const auto& row : energy)
    if (row[0] < off_times[1]) held = row[1];
  // Elements 11 and 12 held about 2.5e-11 (5 % of the run's energy) when
  // they went off: left out of the balance it would drop by that much. The
  // step-centred rows leave a few per cent of it as the switch-off's trace.
  EXPECT_GT(held, 1e-10);
  expect_energy_balanced(2e-3);
}

// With xi = 0.01 the far half stays in the mesh while off, its stresses a
// hundredth of what its material computes from its strain (E eps for this
// elastic bar with Poisson's ratio 0). It keeps a hundredth of the energy
// increments its material integrates, the work its nodes did on it, so the
// energy stays balanced while it is off (counting the material's energy
// would create 20 times the run's energy by 1 ms).
TEST_F(ElementActivationRun, ReducedStiffnessHalfStoresXiTimesItsMaterialStress) {
  std::string cards = activation_card;
  cards.replace(cards.rfind("0.0"), 3, "0.01");
  std::string text = deck_with(cards);
  const std::string moving_element = "    4,   5\n";
  text.replace(text.find(moving_element), moving_element.size(), "    4,   11\n");
  const RunResult r = run_deck(text);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "eroded_elements.info")) << "reduced-stiffness elements never erode";
  const auto rows = element_rows(read(folder_ / "element.out"), 11);
  int checked = 0;
  for (const ElementRow& row : rows) {
    if (row.t >= activation_time || std::abs(row.exx) < 1e-5) continue;
    EXPECT_NEAR(row.sxx / (young * row.exx), 0.01, 0.001) << "at " << row.t;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  EXPECT_NE(r.output.find(" Activating 10 elements at time "), std::string::npos);
  expect_energy_balanced(2e-4, activation_time);
}

// Input errors name the card and the field.
TEST_F(ElementActivationRun, BadEntriesAreInputErrorsAtTheirField) {
  const struct {
    std::string card;
    std::string record;
  } cases[] = {
      {"1, 6, 2, [crv(99)], 0.0, 0.0\n", "Invalid curve/function ID"},
      {"1, 6, 2, 0.0, [crv(98)], 0.0\n", "Invalid curve/function ID"},
      {"1, 4, 2, 0.0, 0.0, 0.0\n", "Invalid entity type"},
      {"1, 6, 77, 0.0, 0.0, 0.0\n", "Invalid entity ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const RunResult r = run_deck(deck_with(c.card));
    EXPECT_NE(r.exit_code, 0);
    const std::string errors = read(folder_ / "kestova.err");
    EXPECT_NE(errors.find("#E#ACTIVATE_ELEMENT#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors;
  }
}

}  // namespace
