// A run continued from its restart dump writes the result states of the
// run that was never interrupted: the same states at the same times, the
// particles in them alike. It wrote the state at the restart time once
// more (again, where the dump's step had written one), so every later
// state stood one index further on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particle_result_states.h"
#include "run/kestova_run.h"

namespace restart_result_states_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

class RestartResultStates : public KestovaRun {};

TEST_F(RestartResultStates, ARestartWritesTheStatesOfTheUninterruptedRun) {
  // Air leaving an open box over 10 us, restart dumps every 5 us.
  const struct {
    const char* name;
    const char* output;  // result interval, history interval, dump interval
    size_t states;
  } cases[] = {
      {"states_at_the_dumps", "   5.0e-6, 1.0e-6, 5.0e-6", 3},  // states at 0, 5 and 10 us
      {"states_between_the_dumps", "   1.0e-5, 1.0e-6, 5.0e-6", 2},  // states at 0 and 10 us
  };
  copy_deck("particle_air_box.k", "restart");
  const std::string deck = read(folder_ / "particle_air_box.k");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path whole = fs::path(c.name) / "whole", from = fs::path(c.name) / "from";
    fs::create_directories(folder_ / whole);
    fs::create_directories(folder_ / from);
    write(whole / "deck.k", kestova_run::replaced_once(deck, "   1.0e-5, 1.0e-6, 5.0e-6", c.output));
    RunResult r = run_in(whole, {"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    bring_result_states(whole, from);
    r = run_in(from, {"d=../whole/kestova_database1.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<ParticleState> a = particle_states(folder_ / whole), b = particle_states(folder_ / from);
    ASSERT_EQ(a.size(), c.states);
    ASSERT_EQ(b.size(), a.size()) << "the restarted run's states";
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(b[k].time, a[k].time) << "state " << k;
      EXPECT_TRUE(b[k].x == a[k].x) << "positions of state " << k;
    }
  }
}

}  // namespace restart_result_states_run_test
