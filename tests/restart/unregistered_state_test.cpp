// Models whose run state the restart dump does not carry: which feature
// each command or switch names, and the runs that stop on it.
#include "restart/unregistered_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "../run/kestova_run.h"
#include "database/work_arrays.h"
#include "model/setup/physics_counts.h"
#include "numerics/mesh_counts.h"
#include "output/sensor_counts.h"

namespace {

struct FeatureCase {
  const char* what;
  std::function<void(int32_t)> set;
  const char* feature;
};

auto command(int32_t code) {
  return [code](int32_t value) { command_count[code] = value; };
}

TEST(UnregisteredState, EachAreaInUseIsNamed) {
  const FeatureCase cases[] = {
      {"*INITIAL_CONTACT", command(116), "*INITIAL_CONTACT"},
      {"*INITIAL_CONTACT_LEGACY", command(71), "*INITIAL_CONTACT_LEGACY"},
      {"*SPRINGBACK", command(40), "*SPRINGBACK"},
      {"*SPECIMEN", command(155), "*SPECIMEN"},
  };
  // A model of parts (1), materials (9), curves (23), external loads (52,
  // 79), thermal analysis, *CONTACT (110), *CONTACT_LEGACY (25), selective
  // mass scaling (37, 66, 131), output sensors (100), output sections (157),
  // *KWIL (138), *REGULARIZE (129) and field functions is carried whole.
  const int32_t carried[] = {1, 9, 23, 52, 79, 110, 25, 37, 66, 131, 100, 157, 138, 129};
  for (const int32_t code : carried) command_count[code] = 1;
  n_sensors = 1;
  n_fields = 1;
  thermal_active = 1;
  EXPECT_EQ(unregistered_state_feature(), "");
  for (const FeatureCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(1);
    EXPECT_EQ(unregistered_state_feature(), c.feature);
    c.set(0);
    EXPECT_EQ(unregistered_state_feature(), "");
  }
  for (const int32_t code : carried) command_count[code] = 0;
  n_sensors = 0;
  n_fields = 0;
  thermal_active = 0;
}

using namespace kestova_run;

class UnregisteredStateRun : public KestovaRun {};

// A specimen test: a dump asked for by the output interval stops the run;
// the dump written at the end is kept, and a run continued from it stops.
TEST_F(UnregisteredStateRun, DumpAndRestartOfASpecimenModelStop) {
  const std::string message =
      " Error: restart dumps of models with *SPECIMEN are not available in this build";
  std::ifstream in(fs::path(KESTOVA_DECKS) / "output" / "hardening_fit.k");
  std::stringstream text;
  text << in.rdbuf();
  const std::string deck = text.str();
  const std::string output_card = "0, 0, 1.0\n";
  const size_t at = deck.find(output_card);
  ASSERT_NE(at, std::string::npos);
  auto with_dump_interval = [&](const char* interval) {
    return deck.substr(0, at) + "0, 0, " + interval + "\n" + deck.substr(at + output_card.size());
  };

  fs::create_directories(folder_ / "interval");
  std::ofstream(folder_ / "interval" / "model.k") << with_dump_interval("5.0e-4");
  RunResult r = run_in("interval", {"i=model.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "interval" / "kestova_database1.bin"));

  // Dump interval 0: the only dump is the one written at the end.
  fs::create_directories(folder_ / "whole");
  std::ofstream(folder_ / "whole" / "model.k") << with_dump_interval("0.0");
  r = run_in("whole", {"i=model.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find(message), std::string::npos) << r.output;
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database1.bin"));

  fs::create_directories(folder_ / "again");
  r = run_in("again", {"d=../whole/kestova_database1.bin"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
}

}  // namespace
