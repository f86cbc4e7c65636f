// The impact decks of tests/decks/agreement/ for the families beyond the
// metals: a cube of each type with a device unit hitting a fixed plane, on
// the host and on one emulated device, compared by tools/host-device-compare
// within the tolerances of docs/host-device-agreement.md, once without
// failure and once with the types' failure settings on.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gpu/host_device_agreement.h"
#include "run/energy_balance_check.h"
#include "run/physics_checks.h"

namespace family_impact_agreement {

namespace fs = std::filesystem;
using host_device_agreement::expect_agree;

// Plasticity and damage 1e-3 of each column's largest magnitude, energies
// and works 1e-4, round-off against the largest column of its unit (1e-7);
// the id of the element of the smallest step is left out (corner elements
// tie). `spin` is the floor of the spin columns (rad/s), `stress` that of
// element.out's stresses (Pa).
std::vector<std::string> family_options(const std::string& spin, const std::string& stress) {
  std::vector<std::string> o{"--files", "element.out,part.out,energy.out", "--tolerance", "1e-3", "--column",
                             "energy.out:*=1e-4", "--column", "part.out:*energy*=1e-4", "--column",
                             "part.out:*work*=1e-4", "--unit-floor", "1e-7", "--last-digit", "--floor",
                             "part.out:Spin vector*=" + spin, "--skip",
                             "*:Id of element with the smallest critical time step size"};
  if (!stress.empty()) {
    o.push_back("--floor");
    o.push_back("element.out:Stress*=" + stress);
  }
  return o;
}

struct ImpactDeck {
  const char* deck;
  std::set<int> parts;   // the parts of the deck
  std::set<int> eroded;  // parts that must lose elements (none: no failure)
  // Floors (see family_options). The geomaterials: the Hoek-Brown cube's
  // iterated return (a pass apart on round-off) turns the cube by up to
  // 0.34 rad/s on the host and shears its corner point, so the spin is held
  // to 2 rad/s (2e-3 m/s across the cube, 2e-5 of the strike speed) and
  // the stresses to 1e-3 of the deck's largest (3.9e8 Pa). The soft cubes
  // keep their spin within round-off (3e-7 rad/s).
  const char* spin;
  const char* stress;
  double strike;  // the strike speed (m/s)
  // The energy balance's largest drift, a fraction of the largest energy:
  // 0.2 % (the ceramic's, the largest, 0.11 % on both paths while its
  // points crush and crack in the first microseconds).
  double balance;
};

void PrintTo(const ImpactDeck& d, std::ostream* os) { *os << d.deck; }

const ImpactDeck impact_decks[] = {
    {"geo_impact.k", {1, 2, 3, 4, 6, 7, 8, 9}, {}, "2", "4e5", 100.0, 0.002},
    {"geo_impact_failure.k", {1, 2, 3, 4, 6, 7, 8, 9}, {1, 2, 3, 4, 6, 7, 8, 9}, "2", "4e5", 100.0, 0.002},
    {"soft_impact.k", {1, 2, 4, 5, 6, 7}, {}, "1e-5", "", 10.0, 0.002},
    {"soft_impact_failure.k", {1, 2, 4, 5, 6, 7}, {2}, "1e-5", "", 10.0, 0.002},
    {"bergstrom_boyce_impact.k", {3}, {}, "1e-5", "", 10.0, 0.002},
    {"aniso_impact.k", {1, 2, 3, 4}, {}, "1e-5", "", 10.0, 0.002},
    {"aniso_impact_failure.k", {1, 2, 3, 4}, {1, 2, 3}, "1e-5", "", 10.0, 0.002},
    // The ceramic cube on a mesh without a mirror between x and y: its
    // fully damaged points crack their nodes on both paths alike.
    {"ceramic_impact.k", {5}, {}, "1e-5", "", 100.0, 0.002},
    // That ceramic cube beside the concrete cube (no mirror left in the
    // ceramic: see the deck).
    {"ceramic_concrete_impact.k", {5, 6}, {}, "1e-5", "", 100.0, 0.002},
};

class FamilyImpactAgreement : public host_device_agreement::AgreementRun,
                              public ::testing::WithParamInterface<ImpactDeck> {
 protected:
  void bring(const std::string& deck) {
    for (const fs::directory_entry& f : fs::directory_iterator(fs::path(KESTOVA_DECKS) / "agreement"))
      fs::copy_file(f.path(), folder_ / f.path().filename(), fs::copy_options::overwrite_existing);
    write("gpu_" + deck, host_device_agreement::on_device(read(folder_ / deck)));
  }
};

TEST_P(FamilyImpactAgreement, HostAndOneDeviceAgree) {
  const ImpactDeck& d = GetParam();
  bring(d.deck);
  const kestova_run::RunResult host = run_side(d.deck, 0, 2, "host");
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const kestova_run::RunResult gpu = run_side(std::string("gpu_") + d.deck, 1, 2, "gpu1");
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  EXPECT_NE(read(folder_ / "gpu1" / "gpu.info").find("   lhex stress"), std::string::npos)
      << "the device updates the stresses";
  // Every cube was struck: each part's last row moves slower than 99 % of
  // the strike speed, or lost all its elements.
  std::set<int> struck;
  std::vector<std::vector<std::string>> last(10);
  for (const auto& row : physics_checks::rows_of(read(folder_ / "host" / "part.out"))) {
    const int part = std::stoi(row[1]);
    if (part >= 1 && part <= 9) last[static_cast<size_t>(part)] = row;
  }
  // "part.out" fields: mass 3, velocity in z 14.
  const double strike = d.strike;
  for (int part : d.parts) {
    const auto& row = last[static_cast<size_t>(part)];
    ASSERT_FALSE(row.empty()) << "part " << part;
    const double mass = physics_checks::number(row[3]);
    if (mass == 0.0 || physics_checks::number(row[14]) > -0.99 * strike) struck.insert(part);
  }
  EXPECT_EQ(struck, d.parts);
  for (const char* side : {"host", "gpu1"}) {
    SCOPED_TRACE(side);
    energy_balance_check::expect_balance_held(read(folder_ / side / "energy.out"), 50, d.balance);
  }
  if (!d.eroded.empty()) {
    const std::string eroded = read(folder_ / "host" / "eroded_elements.info");
    EXPECT_EQ(read(folder_ / "gpu1" / "eroded_elements.info"), eroded);
    std::set<int> parts;
    for (const auto& row : physics_checks::rows_of(eroded)) parts.insert(std::stoi(row[1]));
    EXPECT_EQ(parts, d.eroded);
  }
  expect_agree(folder_ / "host", folder_ / "gpu1", family_options(d.spin, d.stress));
}

// The ceramic deck's balance moves by 0.11 % of the strike energy (both
// paths alike) while its points crush, swell and crack in the first
// microsecond. That is the time integration's, not energy a model or the
// node splitting makes or loses: it shrinks with the step (none left in
// the printed digits at half the deck's step), where energy lost or made
// by a booking fault would stay. Before the stress work was booked as the
// work of each end's nodal forces it was 0.6 %, 0.22 % at half the step.
// Host runs of ceramic_impact.k at both scales.
class CeramicBalanceWithTheStep : public host_device_agreement::AgreementRun {};

TEST_F(CeramicBalanceWithTheStep, TheDriftMoreThanHalvesAtHalfTheStep) {
  for (const fs::directory_entry& f : fs::directory_iterator(fs::path(KESTOVA_DECKS) / "agreement"))
    fs::copy_file(f.path(), folder_ / f.path().filename(), fs::copy_options::overwrite_existing);
  const std::string controls = read(folder_ / "impact_controls.inc");
  const std::string scale_line = "    6.0e-5, 0.9\n";
  const size_t at = controls.find(scale_line);
  ASSERT_NE(at, std::string::npos) << "the step scale line of impact_controls.inc";
  double drift[2] = {};
  const char* scales[2] = {"0.9", "0.45"};
  for (int k = 0; k < 2; ++k) {
    std::string c = controls;
    c.replace(at, scale_line.size(), std::string("    6.0e-5, ") + scales[k] + "\n");
    write("impact_controls.inc", c);
    const std::string out = std::string("scale_") + scales[k];
    const kestova_run::RunResult r = run_side("ceramic_impact.k", 0, 2, out);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const energy_balance_check::EnergyBalance b = energy_balance_check::energy_balance(read(folder_ / out / "energy.out"));
    ASSERT_GE(b.rows, 50u);
    drift[k] = b.largest_drift / b.largest_energy;
  }
  EXPECT_LE(drift[0], 0.002) << "at the deck's step";
  EXPECT_LT(drift[1], 0.5 * drift[0]) << "a drift that stays at half the step is no integration error: "
                                      << drift[0] << " at 0.9, " << drift[1] << " at 0.45";
}

INSTANTIATE_TEST_SUITE_P(Decks, FamilyImpactAgreement, ::testing::ValuesIn(impact_decks),
                         [](const ::testing::TestParamInfo<ImpactDeck>& info) {
                           return host_device_agreement::deck_test_name(info.param.deck);
                         });

}  // namespace family_impact_agreement
