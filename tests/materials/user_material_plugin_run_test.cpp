// The native user-material library through the whole program: two slots of
// one library in one model, each implementing the small-strain elastic law,
// against the built-in elastic material and the closed form of uniaxial
// tension; the calls the library receives; its stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace user_material_plugin_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;

const std::string plugin = USER_ELASTIC_PLUGIN;

class UserMaterialPluginRun : public KestovaRun {
 protected:
  std::string deck() { return read(std::filesystem::path(KESTOVA_DECKS) / "materials" / "user_elastic_blocks.k"); }
  RunResult run_with(const std::string& text, std::vector<std::string> arguments) {
    write("deck.k", text);
    arguments.insert(arguments.begin(), "i=deck.k");
    return run(arguments);
  }
  // The lines of the library's call log that start with the word.
  std::vector<std::vector<std::string>> calls(const std::string& word) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(read(folder_ / "calls.txt"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string x; fields >> x;) f.push_back(x);
      if (!f.empty() && f[0] == word) lines.push_back(f);
    }
    return lines;
  }
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(UserMaterialPluginRun, TwoSlotsGiveTheBuiltInElasticStressesOnAnyThreadCount) {
  const std::string text = deck();
  std::string first;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", threads, 1);
    ::setenv("PLUGIN_CALL_LOG", "calls.txt", 1);
    const std::string out = std::string("threads") + threads + "/";
    const RunResult r = run_with(text, {"dll=" + plugin, "o=" + out});
    ::unsetenv("PLUGIN_CALL_LOG");
    ::unsetenv("OMP_NUM_THREADS");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string element = read(folder_ / out / "element.out");
    if (first.empty()) first = element;
    EXPECT_TRUE(element == first) << "element.out differs between 1 and 4 threads";
  }
  // The same deck with the built-in law: the same stresses, bit for bit.
  const RunResult builtin = run_with(replaced(replaced(text, "*MAT_USER_1", "*MAT_ELASTIC"),
                                              "*MAT_USER_2", "*MAT_ELASTIC"),
                                     {"o=builtin/"});
  ASSERT_EQ(builtin.exit_code, 0) << builtin.output;
  EXPECT_TRUE(read(folder_ / "builtin" / "element.out") == first)
      << "the library's elastic law differs from the built-in one";

  // Uniaxial tension of both cubes at the end: sig_xx = E eps_xx, no
  // lateral stress, lateral strain -nu eps_xx.
  const auto rows = number_rows(first);
  ASSERT_GE(rows.size(), 16u);
  for (size_t i = rows.size() - 16; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 18u);
    EXPECT_GT(row[9], 0.05);
    EXPECT_NEAR(row[3], 2.1e8 * row[9], 0.01 * row[3]) << "element " << row[1];
    EXPECT_LT(std::fabs(row[4]), 1e-3 * row[3]);
    EXPECT_NEAR(row[10], -0.3 * row[9], 0.01 * row[9]);
  }
  // The work of the pulling faces is the internal energy: the balance.
  const auto energy = number_rows(read(folder_ / "threads1" / "energy.out"));
  ASSERT_FALSE(energy.empty());
  const auto& last = energy.back();
  ASSERT_EQ(last.size(), 26u);
  EXPECT_GT(last[11], 1.0);
  EXPECT_NEAR(last[1] + last[2] + last[7], last[11], 0.03 * last[11]);
  EXPECT_LT(std::fabs(last[25]), 0.03 * last[11]) << "the balance";

  // The library declared its names once; each slot's routines ran for its
  // own element, at set-up with the element's stiffness values at G and K,
  // the node coordinates and the point numbers, and in the update with the
  // step and the time.
  EXPECT_EQ(calls("declare").size(), 1u);
  const double g = 2.1e8 / 2.6, k = 2.1e8 / 1.2;
  const auto init = calls("init");
  ASSERT_EQ(init.size(), 16u);
  for (size_t i = 0; i < init.size(); ++i) {
    const int slot = i < 8 ? 1 : 2;
    EXPECT_EQ(std::stoi(init[i][1]), slot);
    EXPECT_EQ(std::stoi(init[i][2]), slot) << "element";
    EXPECT_EQ(std::stoi(init[i][3]), static_cast<int>(i % 8) + 1) << "point";
    EXPECT_EQ(std::stoi(init[i][4]), 2) << "family code of the linear hexahedron";
    EXPECT_NEAR(std::stod(init[i][5]), g, 1e-6 * g);
    EXPECT_NEAR(std::stod(init[i][6]), k, 1e-6 * k);
    EXPECT_EQ(std::stod(init[i][7]), 0.01) << "x of node 2";
  }
  const auto update = calls("update");
  ASSERT_EQ(update.size(), 32u);
  int slot_two_after_one = 0;
  for (size_t i = 0; i < update.size(); ++i) {
    const int slot = std::stoi(update[i][1]);
    EXPECT_EQ(std::stoi(update[i][2]), slot) << "slot " << slot << " updates its own element";
    EXPECT_EQ(std::stoi(update[i][5]), 0) << "failure flag";
    if (i > 0 && slot == 2 && std::stoi(update[i - 1][1]) == 1) ++slot_two_after_one;
  }
  EXPECT_GE(slot_two_after_one, 2) << "each step calls slot 1, then slot 2";
  EXPECT_EQ(std::stod(update[0][7]), 0.0) << "the first update runs at time 0";
  EXPECT_GT(std::stod(update.back()[6]), 1e-6) << "time step";
  EXPECT_GT(std::stod(update.back()[7]), 0.0) << "time";

  // The report lines of the user types; the names the library declared
  // reach the result database.
  const std::string info = read(folder_ / "threads1" / "kestova.info");
  EXPECT_NE(info.find("  Type                        user defined 2\n"
                      "  Density                     7850.0\n"
                      "  Young's modulus             2.1000E+08\n"
                      "  Poisson's ratio             0.3\n"
                      "  c1                          0.0\n"),
            std::string::npos);
  EXPECT_NE(info.find("  c16                         6.0\n"), std::string::npos);
  const std::string database = read(folder_ / "threads1" / "kestova.kes");
  EXPECT_NE(database.find("Volumetric strain"), std::string::npos);
  EXPECT_NE(database.find("Updates of slot 2"), std::string::npos);
}

// Each stop prints its lines and writes its record into the error file.
TEST_F(UserMaterialPluginRun, StopsWithTheirMessages) {
  const std::string text = deck();
  const struct {
    const char* why;
    std::string deck;
    std::vector<std::string> arguments;
    std::string message, record;
  } cases[] = {
      {"the library has no routines for slot 5", replaced(text, "*MAT_USER_2", "*MAT_USER_5"),
       {"dll=" + plugin}, "\n Error, couldn't find subroutine: init_mat_user_5 in " + plugin + "\n",
       "#E# # # #Error, couldn't find subroutine: init_mat_user_5 in " + plugin + "#"},
      // Also what a restart without dll= meets.
      {"a user material needs a library", text, {},
       "\n Error, couldn't find user material file: a native user material (*MAT_USER_1 to 9) needs its "
       "library, named with dll= on the command line (a restart needs dll= again)\n",
       "#E# # # #Error, couldn't find user material file: a native user material"},
      {"a library that does not load", text, {"dll=missing/libmat.so"},
       "\n Error loading missing/libmat.so\n missing/libmat.so: cannot open shared object file",
       "#E# # # #Error loading missing/libmat.so: missing/libmat.so: cannot open shared object file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult r = run_with(c.deck, c.arguments);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(("\n" + r.output).find(c.message), std::string::npos) << r.output;
    EXPECT_NE(read(folder_ / "kestova.err").find(c.record), std::string::npos) << read(folder_ / "kestova.err");
  }
}

TEST_F(UserMaterialPluginRun, ACurveTheLibraryDeclaresMustExist) {
  // Slot 2 reads c16 (line 3, field 8 of the entry) as a curve.
  const std::string text = replaced(deck(), "0.0,  0.0,    6\n", "0.0,  0.0,   99\n");
  const RunResult r = run_with(text, {"dll=" + plugin});
  EXPECT_EQ(r.exit_code, 1);
  // (The line is counted as for every titled material entry.)
  const std::regex error(" Error in command \\*MAT_USER_2 at line +4[34],8 in file deck.k\n"
                         " Invalid curve/function ID\n");
  EXPECT_TRUE(std::regex_search(r.output, error)) << r.output;
}

TEST_F(UserMaterialPluginRun, DeclarationsOfValuesThatDoNotExistStopTheSetUp) {
  const struct {
    const char* fault;
    const char* what;
  } cases[] = {
      {"count", "negative history count -1"},
      {"direction", "material-direction position 1 leaves no room for nine values in a history count of 2"},
      {"damage", "damage position 5 past the history count 2"},
      {"name", "history value 4 has a name but the count is 2"},
      {"curve", "curve position 101 is not a material parameter (1 to 100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ::setenv("PLUGIN_BAD_DECLARATION", c.fault, 1);
    const RunResult r = run_with(deck(), {"dll=" + plugin});
    ::unsetenv("PLUGIN_BAD_DECLARATION");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(" Error: user-material slot 3 (material type 12) of library " + plugin +
                            ": " + c.what + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(read(folder_ / "kestova.err").find("#E# # # #Error: user-material slot 3 (material type 12) of library " +
                                                  plugin + ": " + c.what + "#"),
              std::string::npos);
  }
}

}  // namespace user_material_plugin_run_test
