// Models whose run state the restart dump does not carry: which feature
// each command or switch names, and the runs that stop on it.
#include "restart/unregistered_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "../run/kestova_run.h"
#include "database/work_arrays.h"
#include "state/physics_counts.h"
#include "state/mesh_counts.h"
#include "state/sensor_counts.h"
#include "state/run_control.h"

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
      {"*SPRINGBACK", command(40), "*SPRINGBACK"},
      {"springback switch", [](int32_t v) { springback_active = v; }, "*SPRINGBACK"},
  };
  // A model of parts (1), materials (9), curves (23), external loads (52,
  // 79), thermal analysis, *CONTACT (110), *CONTACT_LEGACY (25), selective
  // mass scaling (37, 66, 131), output sensors (100), output sections (157),
  // *KWIL (138), *REGULARIZE (129), *SPECIMEN (155), *INITIAL_CONTACT (116),
  // *INITIAL_CONTACT_LEGACY (71) and field functions is carried whole.
  const int32_t carried[] = {1, 9, 23, 52, 79, 110, 25, 37, 66, 131, 100, 157, 138, 129, 155, 116, 71};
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

// A springback relaxation: a dump asked for by the output interval stops the
// run before anything is written. (A springback run writes no other dump: a
// dump interval beyond the end time writes none, and the relaxation runs
// past the end time.)
TEST_F(UnregisteredStateRun, DumpOfASpringbackModelStops) {
  const std::string message =
      " Error: restart dumps of models with *SPRINGBACK are not available in this build";
  std::ifstream in(fs::path(KESTOVA_DECKS) / "run" / "springback_bar.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  const std::string output_card = "   1.0, 1.0e-5, 1.0\n";
  const size_t at = deck.find(output_card);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, output_card.size(), "   1.0, 1.0e-5, 2.0e-6\n");
  std::ofstream(folder_ / "model.k") << deck;
  const RunResult r = run({"i=model.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova_database1.bin"));
}

}  // namespace
