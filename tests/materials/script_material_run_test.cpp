// The JavaScript user material through the whole program: a script with
// the elastic law against the built-in elastic material, the script
// interface's conversions and checks, the script's path, its stops and a
// restart. A build without V8 stops at *MAT_USER_JS instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../restart/history_rows.h"
#include "run/kestova_run.h"

namespace script_material_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;
namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The two stretched cubes of the user-material deck, their materials the
// scripts named (a second *MAT_USER_JS shares the first one's script).
std::string script_deck(const std::string& first, const std::string& second) {
  const std::string deck = text_of(fs::path(KESTOVA_DECKS) / "materials" / "user_elastic_blocks.k");
  return replaced(replaced(deck, "*MAT_USER_1\n\"Elastic one\"", "*MAT_USER_JS\n" + first),
                  "*MAT_USER_2\n\"Elastic two\"", "*MAT_USER_JS\n" + second);
}

class ScriptMaterialRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    fs::create_directories(folder_ / "scripts");
    for (const char* script : {"elastic.js", "probes.js", "throws.js", "trial.js"})
      fs::copy_file(fs::path(KESTOVA_DECKS) / "materials" / "scripts" / script, folder_ / "scripts" / script);
  }
};

#ifdef KESTOVA_V8

TEST_F(ScriptMaterialRun, ElasticScriptGivesTheBuiltInStressesOnAnyThreadCount) {
  // The second keyword names a script that does not exist: the first
  // script is the run's.
  write("deck.k", script_deck("\"scripts/elastic.js\"", "\"scripts/missing.js\""));
  std::string first;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", threads, 1);
    const std::string out = std::string("threads") + threads + "/";
    const RunResult r = run({"i=deck.k", "o=" + out});
    ::unsetenv("OMP_NUM_THREADS");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string element = read(folder_ / out / "element.out");
    if (first.empty()) first = element;
    EXPECT_TRUE(element == first) << "element.out differs between 1 and 4 threads";
  }
  const std::string deck = text_of(fs::path(KESTOVA_DECKS) / "materials" / "user_elastic_blocks.k");
  write("builtin.k", replaced(replaced(deck, "*MAT_USER_1", "*MAT_ELASTIC"), "*MAT_USER_2", "*MAT_ELASTIC"));
  const RunResult builtin = run({"i=builtin.k", "o=builtin/"});
  ASSERT_EQ(builtin.exit_code, 0) << builtin.output;
  EXPECT_TRUE(read(folder_ / "builtin" / "element.out") == first)
      << "the script's elastic law differs from the built-in one";
  // Uniaxial tension: sig_xx = E eps_xx; the work of the pulling faces is
  // the internal energy.
  const auto rows = number_rows(first);
  ASSERT_GE(rows.size(), 16u);
  EXPECT_NEAR(rows.back()[3], 2.1e8 * rows.back()[9], 0.01 * rows.back()[3]);
  const auto energy = number_rows(read(folder_ / "threads1" / "energy.out"));
  ASSERT_FALSE(energy.empty());
  EXPECT_LT(std::fabs(energy.back()[25]), 0.03 * energy.back()[11]) << "the balance";
  // The script's history name reaches the result database.
  EXPECT_NE(read(folder_ / "threads1" / "kestova.kes").find("Volumetric strain"), std::string::npos);
  EXPECT_NE(read(folder_ / "threads1" / "kestova.info").find("  Type                        user defined (javascript)"),
            std::string::npos);
}

TEST_F(ScriptMaterialRun, ConversionsAndChecksOfTheScriptInterface) {
  write("deck.k", script_deck("\"scripts/probes.js\"", "\"scripts/probes.js\""));
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const char* const lines[] = {
      "\ncmat 42: 80769230.76923077\n",
      "\ncmat 100: Error fetching array value (double): index 100 out of range\n",
      "\nstrain at set-up: Error fetching array value (double)\n",
      "\ndouble into fail: Error assigning array value (double) fail is 0\n",
      // true is no 1: the elastic update stays off and there are no rates.
      "\nstrain_rate: Error fetching array value (double)\n",
      "\nstress past the group: Error fetching array value (double): index 48 out of range\n",
      // "4.7" gives four values per point.
      "\nhistory past the count: Error assigning array value (double): index 32 out of range\n",
  };
  for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  // Four values: the named ones among them reach the result database, the
  // fifth name lies past the count.
  const std::string database = read(folder_ / "kestova.kes");
  for (const char* name : {"First value", "Third value", "Fourth value"})
    EXPECT_NE(database.find(name), std::string::npos) << name;
  EXPECT_EQ(database.find("Fifth value"), std::string::npos);
}

TEST_F(ScriptMaterialRun, TheElasticTrialUpdateGivesUniaxialTensionAndTheStrainRate) {
  write("deck.k", script_deck("\"scripts/trial.js\"", "\"scripts/trial.js\""));
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The hypoelastic increments of G and K: sig_xx = E eps_xx to the
  // difference of the strain measures at 10 %.
  const auto rows = number_rows(read(folder_ / "element.out"));
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.back()[3], 2.1e8 * rows.back()[9], 0.05 * rows.back()[3]);
  EXPECT_LT(std::fabs(rows.back()[4]), 0.02 * rows.back()[3]);
  // Pulled at 0.5 m/s in uniaxial stress (nu 0.3): a deviatoric strain
  // rate of sqrt(2/3 ((2/3 1.3)^2 + 2 (1/3 1.3)^2)) 0.5 m/s / L = 43.3/s
  // over the current length L, between 10 mm and 11.1 mm past the ramp.
  const size_t at = r.output.rfind("\nrate ");
  ASSERT_NE(at, std::string::npos) << r.output;
  const double rate = std::stod(r.output.substr(at + 6));
  EXPECT_GT(rate, 43.33 / 1.11);
  EXPECT_LT(rate, 43.33);
}

TEST_F(ScriptMaterialRun, ABlankTitleTakesMatUserJsBesideTheDeck) {
  fs::create_directories(folder_ / "model");
  fs::copy_file(folder_ / "scripts" / "elastic.js", folder_ / "model" / "mat_user.js");
  write("model/deck.k", script_deck("\"\"", "\"\""));
  const RunResult r = run({"i=model/deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.kes").find("Volumetric strain"), std::string::npos);
}

TEST_F(ScriptMaterialRun, ScriptsThatCannotRunStopTheRun) {
  const struct {
    const char* script;
    std::string message;
  } cases[] = {
      {"\"scripts/none.js\"",
       " Error reading javascript file: 'scripts/none.js'\n"
       " Please define the correct path to the script file.\n"},
      {"\"scripts/throws.js\"",
       "scripts/throws.js:4: Error: scale 2 is not allowed\n"
       "throw new Error(\"scale \" + scale + \" is not allowed\");\n"
       "^\n"
       "Error: scale 2 is not allowed\n"
       "    at scripts/throws.js:4:7\n"},
      // A throwing update would leave the stresses of the step as they were.
      {"\"scripts/run_throws.js\"", "\nError: the update of element 0 failed\n"},
      // Slot 10 holds 25 names.
      {"\"scripts/late_name.js\"",
       " Error: the script scripts/late_name.js names history variable 27 (\"late\"); at most the first 25 can have names\n"},
  };
  write("scripts/late_name.js",
        "function MatUser() { this.num_history = 30; this.history_names = []; this.history_names[26] = \"late\"; }\n");
  write("scripts/run_throws.js",
        "function MatUser() { this.num_history = 0; }\n"
        "MatUser.prototype.init = function (elem, ip) {};\n"
        "MatUser.prototype.run = function (elem, ip, dt) { throw \"the update of element \" + elem + \" failed\"; };\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    write("deck.k", script_deck(c.script, c.script));
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Each stop has its record in the error file.
    EXPECT_NE(read(folder_ / "kestova.err").find("#E# # # #Error"), std::string::npos)
        << read(folder_ / "kestova.err");
  }
}

TEST_F(ScriptMaterialRun, ARestartAtHalfTimeContinuesBitForBit) {
  // A dump at 1.1 ms of the 2.2 ms.
  fs::create_directories(folder_ / "whole" / "scripts");
  fs::copy_file(folder_ / "scripts" / "elastic.js", folder_ / "whole" / "scripts" / "elastic.js");
  std::ofstream(folder_ / "whole" / "deck.k")
      << replaced(script_deck("\"scripts/elastic.js\"", "\"scripts/elastic.js\""),
                  "   1.0e-3, 1.0e-4, 1.0\n", "   1.1e-3, 1.0e-4, 1.1e-3\n");
  RunResult r = run_in("whole", {"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(folder_ / "from_1");
  bring_result_states("whole", "from_1");
  r = run_in("from_1", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"element.out", "energy.out"}) {
    const std::string whole = restart_history::history_bytes(folder_ / "whole" / file);
    EXPECT_GT(number_rows(whole).size(), 10u) << file;
    EXPECT_EQ(restart_history::history_bytes(folder_ / "from_1" / file), whole) << file;
  }
}

#else

TEST_F(ScriptMaterialRun, WithoutTheEngineTheKeywordStopsTheRun) {
  write("deck.k", script_deck("\"scripts/elastic.js\"", "\"scripts/elastic.js\""));
  const RunResult r = run({"i=deck.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find(" Error: the JavaScript user material (*MAT_USER_JS) is not available in this build\n"),
            std::string::npos)
      << r.output;
}

#endif

}  // namespace script_material_run_test
