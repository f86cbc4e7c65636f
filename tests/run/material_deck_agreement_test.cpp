// The cube decks of tests/decks/materials/ on both paths: each deck as
// written on the host, and again with element processing on one emulated
// device, compared by tools/host-device-compare within the tolerances of
// docs/host-device-agreement.md. A deck with a part of a type without a
// device unit keeps every stress update on the host (the devices form the
// strains and forces only): its row names that type, the test shows the
// stresses stayed on the host, and runs the deck again without those parts,
// every stress on the device. Every deck of the folder with a material type
// that has a device unit must have a row, naming exactly those types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/command_codes.h"
#include "gpu/host_device_agreement.h"
#include "materials/material_types.h"
#include "report/command_codes.h"
#include "run/physics_checks.h"

namespace material_deck_agreement {

namespace fs = std::filesystem;
using host_device_agreement::expect_agree;

struct MaterialDeck {
  const char* deck;
  std::set<int> unit_types;  // its material types with a device unit
  std::set<int> host_types;  // its types without one (they keep every stress on the host)
  std::set<int> host_parts;  // the parts of those types
  // Tolerance against each column's largest magnitude: 1e-8 (to the print)
  // for elastic and hyperelastic decks, 1e-3 with plasticity or damage.
  const char* tolerance;
  // A file the deck includes that its own test writes (name, text).
  const char* include_name;
  const char* include_text;
};

void PrintTo(const MaterialDeck& d, std::ostream* os) { *os << d.deck; }

const MaterialDeck material_decks[] = {
    {"material_paths.k", {1, 2, 22, 28}, {}, {}, "1e-3", nullptr, nullptr},
    {"metal_paths.k", {3, 24, 29}, {6}, {2}, "1e-3", nullptr, nullptr},
    {"viscous_material_paths.k", {1, 32, 40, 41, 50}, {8}, {5}, "1e-3", nullptr, nullptr},
    {"pressure_paths.k", {34, 42, 46, 48, 51}, {49, 52}, {7, 8, 13, 14}, "1e-3", nullptr, nullptr},
    {"brittle_paths.k", {7, 20, 21, 27, 31, 35, 45}, {}, {}, "1e-3", nullptr, nullptr},
    {"aniso_paths.k", {9, 26, 30, 33, 43, 44}, {23, 25, 36, 37}, {2, 3, 7, 8}, "1e-3", nullptr, nullptr},
    {"material_faults.k", {2, 3, 41}, {8}, {3, 6}, "1e-3", nullptr, nullptr},
    {"rubber_block.k", {28}, {}, {}, "1e-8", nullptr, nullptr},
    // Initial damage on part 2, as its deck test gives it.
    {"two_parts_initial_values.k", {2}, {}, {}, "1e-3", "entity_command.k", "*INITIAL_DAMAGE_FUNCTION\n6, 2, 7\n"},
};

// The fields of a data line, blanks trimmed.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) {
    const size_t a = f.find_first_not_of(" \t\r"), b = f.find_last_not_of(" \t\r");
    fields.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
  }
  return fields;
}

// The deck without the elements of the given parts and without their lines
// of *OUTPUT_ELEMENT (its second field the element id): the cubes of the
// other parts, strained as before, with every stress on the device.
std::string without_parts(const std::string& deck, const std::set<int>& parts) {
  std::set<std::string> dropped;
  std::string keyword, out;
  std::istringstream in(deck);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '*') {
      keyword = line.substr(0, line.find_first_of(" \r"));
    } else if (!line.empty() && line[0] != '#') {
      const std::vector<std::string> f = fields_of(line);
      if (keyword == "*ELEMENT_SOLID" && f.size() > 1 && parts.count(std::stoi(f[1])) != 0) {
        dropped.insert(f[0]);
        continue;
      }
      if (keyword == "*OUTPUT_ELEMENT" && f.size() > 1 && dropped.count(f[1]) != 0) continue;
    }
    out += line + "\n";
  }
  return out;
}

// The material types a deck names in its *MAT_ cards.
std::set<int> deck_material_types(const fs::path& deck) {
  std::set<int> types;
  std::ifstream in(deck);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '*') continue;
    const KeywordMatch m = match_keyword(line);
    if (m.kind == KeywordKind::command && m.command_code == command_material && m.subtype > 0) types.insert(m.subtype);
  }
  return types;
}

bool has_device_unit(int type) { return !material_type_table[type].host_only; }

std::string names(const std::set<int>& types) {
  std::ostringstream s;
  for (int t : types) s << " " << t << " (" << material_type_table[t].report_name << ")";
  return s.str();
}

// The largest magnitude of the energies of an "energy.out".
double largest_energy(const std::string& energy_out) {
  double big = 0.0;
  for (const auto& row : physics_checks::rows_of(energy_out))
    for (size_t c = 1; c < row.size(); ++c) big = std::max(big, std::fabs(physics_checks::number(row[c])));
  return big;
}

// The deck's class (elastic 1e-8, plasticity or damage 1e-3) for every
// column of element.out and part.out, energies and works 1e-4 of their
// column, round-off against the largest column of its unit (1e-7), spin
// 1e-5 rad/s; the id of the element of the smallest step is left out (the
// cubes tie). The balance and the bulk viscosity's work of these decks,
// strained quasi-statically, hold round-off only (the host's balance stays
// within 1e-8 of the largest energy): the device's point energies, summed
// per element in single precision, move them by up to 3.3e-7 of the
// largest energy, so both agree within 1e-6 of it.
std::vector<std::string> deck_options(const MaterialDeck& d, double energy_floor) {
  std::ostringstream floor_text;
  floor_text.precision(3);
  floor_text << energy_floor;
  const std::string floor = floor_text.str();
  return {"--files", "element.out,part.out,energy.out", "--tolerance", d.tolerance, "--column",
          "energy.out:*=1e-4", "--column", "part.out:*energy*=1e-4", "--column", "part.out:*work*=1e-4",
          "--unit-floor", "1e-7", "--last-digit", "--floor", "part.out:Spin vector*=1e-5", "--floor",
          "*:Energy balance=" + floor, "--floor", "*:*lastic and viscous work=" + floor, "--skip",
          "*:Id of element with the smallest critical time step size"};
}

class MaterialDeckAgreement : public host_device_agreement::AgreementRun,
                              public ::testing::WithParamInterface<MaterialDeck> {
 protected:
  // Runs `deck` (its text) on the host and on one device in folders
  // `name`/host and `name`/gpu1, shows where the stresses were updated and
  // compares the two runs.
  void run_pair(const MaterialDeck& d, const std::string& deck, const std::string& name, bool device_stresses) {
    write(name + "/" + d.deck, deck);
    write(name + "/gpu_" + d.deck, host_device_agreement::on_device(deck));
    if (d.include_name != nullptr) write(name + "/" + d.include_name, d.include_text);
    const fs::path at = folder_ / name;
    const kestova_run::RunResult host = run_side(name + "/" + d.deck, 0, 2, name + "/host");
    ASSERT_EQ(host.exit_code, 0) << host.output;
    const kestova_run::RunResult gpu = run_side(name + "/gpu_" + d.deck, 1, 2, name + "/gpu1");
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    // The devices form the strains either way; the stresses on the device
    // only when every type of the deck has a unit.
    const std::string info = read(at / "gpu1" / "gpu.info");
    EXPECT_NE(info.find("   lhex strains"), std::string::npos) << info;
    if (device_stresses)
      EXPECT_NE(info.find("   lhex stress"), std::string::npos) << "the device updates the stresses\n" << info;
    else
      EXPECT_EQ(info.find("   lhex stress"), std::string::npos)
          << "types" << names(d.host_types) << " keep the stresses on the host\n" << info;
    // Erosion: counts within 2 % and the same first eroded element.
    const fs::path eroded = at / "host" / "eroded_elements.info";
    ASSERT_EQ(fs::exists(eroded), fs::exists(at / "gpu1" / "eroded_elements.info"));
    if (fs::exists(eroded)) {
      const auto host_rows = physics_checks::rows_of(read(eroded));
      const auto gpu_rows = physics_checks::rows_of(read(at / "gpu1" / "eroded_elements.info"));
      ASSERT_FALSE(host_rows.empty());
      ASSERT_FALSE(gpu_rows.empty());
      EXPECT_LE(std::fabs(double(host_rows.size()) - double(gpu_rows.size())), 0.02 * double(host_rows.size()));
      EXPECT_EQ(gpu_rows.front(), host_rows.front()) << "the first eroded element";
    }
    const double floor = 1e-6 * largest_energy(read(at / "host" / "energy.out"));
    expect_agree(at / "host", at / "gpu1", deck_options(d, floor));
  }
};

// The deck as written; a deck with types without a unit again without their
// parts, so that every type with a unit is compared with its stresses on
// the device.
TEST_P(MaterialDeckAgreement, HostAndOneDeviceAgree) {
  const MaterialDeck& d = GetParam();
  const std::string deck = read(fs::path(KESTOVA_DECKS) / "materials" / d.deck);
  {
    SCOPED_TRACE("as written");
    run_pair(d, deck, "written", d.host_types.empty());
  }
  if (!d.host_types.empty()) {
    SCOPED_TRACE("without the parts of the types without a unit");
    const std::string units_only = without_parts(deck, d.host_parts);
    EXPECT_LT(units_only.size(), deck.size());
    run_pair(d, units_only, "units", true);
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, MaterialDeckAgreement, ::testing::ValuesIn(material_decks),
                         [](const ::testing::TestParamInfo<MaterialDeck>& info) {
                           return host_device_agreement::deck_test_name(info.param.deck);
                         });

// Every deck of the folder whose types include one with a device unit has a
// row, and a row names the deck's types as they are.
TEST(MaterialDeckAgreementTable, EveryDeckOfATypeWithAUnitHasItsRow) {
  int decks = 0;
  for (const fs::directory_entry& f : fs::directory_iterator(fs::path(KESTOVA_DECKS) / "materials")) {
    if (f.path().extension() != ".k") continue;
    std::set<int> units, others;
    for (int t : deck_material_types(f.path())) (has_device_unit(t) ? units : others).insert(t);
    const std::string name = f.path().filename().string();
    const MaterialDeck* row = nullptr;
    for (const MaterialDeck& d : material_decks)
      if (name == d.deck) row = &d;
    if (units.empty()) {
      EXPECT_EQ(row, nullptr) << name << " has no type with a device unit";
      continue;
    }
    ++decks;
    ASSERT_NE(row, nullptr) << f.path() << " holds types with a device unit" << names(units)
                            << " and no row in material_decks";
    EXPECT_EQ(row->unit_types, units) << name << ": the deck's types with a unit are" << names(units);
    EXPECT_EQ(row->host_types, others) << name << ": its types without one are" << names(others);
  }
  EXPECT_EQ(decks, static_cast<int>(std::size(material_decks)));
}

}  // namespace material_deck_agreement
