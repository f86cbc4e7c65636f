// State binaries read through *INCLUDE_BINARY: an entry that no point can
// have (a zero or inverted deformation gradient, a volume that is not
// positive, a value that is no number) or whose keys are out of range (a
// family, point, material type or ID that cannot be) stops the run at the
// include, naming the file, block and entry, instead of eroding elements at
// time 0 or being skipped without a word.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../run/kestova_run.h"

namespace state_binary_checks_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// The cube, its point states read from "state.bin".
const std::string deck = kestova_run::unit_cube_deck(false, "*TIME\n1.0e-5\n*INCLUDE_BINARY\nstate.bin\n*END\n");

// The states of the cube's eight points (element 1, family 2), undeformed,
// and the velocities of its eight nodes: the blocks of a state file.
struct States {
  std::vector<std::array<int32_t, 4>> keys;
  std::vector<double> words;  // 54 per point
  std::vector<int32_t> nodes{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> velocities = std::vector<double>(24, 0.5);

  States() {
    for (int32_t p = 1; p <= 8; ++p) {
      keys.push_back({1, 2, p, 1});
      std::vector<double> w(54, 0.0);
      w[0] = 0.125;
      w[1] = w[5] = w[9] = 1.0;
      words.insert(words.end(), w.begin(), w.end());
    }
  }
};

void record(std::string& out, const void* data, size_t bytes) {
  const int32_t length = static_cast<int32_t>(bytes);
  out.append(reinterpret_cast<const char*>(&length), 4);
  out.append(static_cast<const char*>(data), bytes);
  out.append(reinterpret_cast<const char*>(&length), 4);
}

std::string state_file(const States& s) {
  std::string out;
  const int32_t kind = 1, elements[2] = {1001, 8}, nodes[2] = {1002, 8};
  record(out, &kind, 4);
  record(out, elements, 8);
  record(out, s.keys.data(), s.keys.size() * 16);
  record(out, s.words.data(), s.words.size() * 8);
  record(out, nodes, 8);
  record(out, s.nodes.data(), s.nodes.size() * 4);
  record(out, s.velocities.data(), s.velocities.size() * 8);
  return out;
}

class StateBinaryChecks : public KestovaRun {};

TEST_F(StateBinaryChecks, UnusableEntriesAreRefusedNamingTheRecord) {
  struct Case {
    const char* what;
    std::function<void(States&)> damage;
    const char* message;  // empty: the file applies
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"the file as written", [](States&) {}, ""},
      {"a zero deformation gradient", [](States& s) { std::fill(s.words.begin() + 55, s.words.begin() + 64, 0.0); },
       "block 1 (tag 1001), entry 2 of 8: the deformation gradient has the determinant 0, not positive"},
      {"an inverted deformation gradient", [](States& s) { s.words[1] = -1.0; },
       "entry 1 of 8: the deformation gradient has the determinant -1, not positive"},
      {"a negative volume", [](States& s) { s.words[54 * 7] = -0.125; },
       "entry 8 of 8: the initial volume -0.125 is not positive"},
      {"a NaN stress", [nan](States& s) { s.words[54 * 3 + 10] = nan; }, "entry 4 of 8: word 11 is not a finite number"},
      {"family 99", [](States& s) { s.keys[0][1] = 99; }, "entry 1 of 8: family 99 is not one of the solid families"},
      {"point -3", [](States& s) { s.keys[5][2] = -3; }, "entry 6 of 8: point -3 is not one of the 8 points of family 2"},
      {"material type 2^31 - 1", [](States& s) { s.keys[2][3] = 2147483647; },
       "entry 3 of 8: material type 2147483647 is not one of 1 to 99"},
      {"a negative element ID", [](States& s) { s.keys[4][0] = -5; }, "entry 5 of 8: element ID -5 is not positive"},
      {"a negative node ID", [](States& s) { s.nodes[6] = -2; },
       "block 2 (tag 1002), entry 7 of 8: node ID -2 is not positive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    States states;
    c.damage(states);
    write("d.k", deck);
    write("state.bin", state_file(states));
    const RunResult r = run({"i=d.k"});
    if (*c.message == '\0') {
      EXPECT_EQ(r.exit_code, 0) << r.output;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Error in command *INCLUDE_BINARY at line 21,1 in file d.k\n The state file state.bin, "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_NE(read(folder_ / "kestova.err").find("#E#INCLUDE_BINARY#d.k#"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "kestova.kes")) << "no result written";
  }
}

}  // namespace state_binary_checks_run_test
