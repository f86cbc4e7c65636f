// Teams sized to their work: a loop wakes the whole team once the work
// reaches two grains and half a grain per thread, none below, never more
// than OpenMP offers and never a size in between; the grain can be set from
// the environment, and a setting that is not a whole number is ignored. A
// loop with a timed choice takes the team only while the team is faster.
#include "platform/thread_teams.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>

#include "platform/full_teams.h"

namespace {

class ThreadTeams : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_ = omp_get_max_threads();
    grain_ = thread_work_grain_ns;
    omp_set_num_threads(8);
    thread_work_grain_ns = thread_teams::default_grain_ns;
    threads_beside_teams = 0;
  }
  void TearDown() override {
    threads_beside_teams = 0;
    omp_set_num_threads(threads_);
    thread_work_grain_ns = grain_;
    ::unsetenv("KESTOVA_THREAD_WORK");
  }
  int threads_ = 1;
  int64_t grain_ = 0;
};

TEST_F(ThreadTeams, TheWholeTeamOnceEachThreadGetsHalfAGrain) {
  struct Case {
    int32_t threads;
    int64_t items, ns;
    int32_t team;
    const char* why;
  };
  const Case cases[] = {
      {8, 9261, 30, 1, "a nodal pass of a 9,000-node model: 0.28 ms"},
      {8, 20000, 30, 1, "two grains, but under half a grain for each of 8 threads"},
      {8, 39999, 30, 1, "just under half a grain for each of 8 threads"},
      {8, 40000, 30, 8, "half a grain for each of 8 threads: all of them"},
      {8, 64000, 50, 8, "the kinematics of 8,000 linear hexahedra"},
      {2, 20000, 30, 2, "two grains on 2 threads"},
      {2, 19999, 30, 1, "just under two grains on 2 threads"},
      {8, 1, 1000000000, 1, "a single item is never shared out"},
      {8, 0, 100, 1, "nothing to do"},
  };
  for (const Case& c : cases) {
    omp_set_num_threads(c.threads);
    EXPECT_EQ(team_size(c.items, c.ns), c.team) << c.why;
  }
}

// A team of some size between 1 and all would let the OpenMP runtime end
// the threads it leaves idle and start new ones for the next whole team,
// in every step.
TEST_F(ThreadTeams, NoTeamOfASizeInBetween) {
  for (int threads : {3, 8}) {
    omp_set_num_threads(threads);
    for (int64_t items = 1; items < 100000000; items = items * 5 / 4 + 1) {
      const int32_t team = team_size(items, 30);
      EXPECT_TRUE(team == 1 || team == threads) << items << " items: " << team;
    }
  }
}

TEST_F(ThreadTeams, NeverMoreThanOpenMpOffers) {
  omp_set_num_threads(3);
  EXPECT_EQ(team_size(1000000, 1000), 3);
  omp_set_num_threads(1);
  EXPECT_EQ(team_size(1000000, 1000), 1);
}

TEST_F(ThreadTeams, FullTeamsShareOutEveryLoopOfTwoItems) {
  {
    const FullTeams full;
    EXPECT_EQ(team_size(2, 1), 8);
    EXPECT_EQ(team_size(1, 1), 1);
  }
  EXPECT_EQ(team_size(2, 1), 1) << "the grain is back";
}

// Worker threads beside the teams (the contact search thread) keep their
// cores: a team and the workers together never outnumber the cores, and a
// team offered fewer threads than that keeps what it is offered.
TEST_F(ThreadTeams, TeamsLeaveTheCoresOfThreadsBesideThem) {
  const int32_t cores = omp_get_num_procs();
  struct Case {
    int32_t offered, beside, team;
    const char* why;
  };
  const Case cases[] = {
      {cores, 0, cores, "no thread beside: every core"},
      {cores, 1, std::max(1, cores - 1), "the search thread keeps one core"},
      {cores + 4, 1, std::max(1, cores - 1), "more threads offered than cores"},
      {std::max(1, cores - 1), 1, std::max(1, cores - 1), "room enough beside the team"},
      {1, 1, 1, "a team of one stays one"},
      {cores, cores + 3, 1, "more workers than cores: the team is the calling thread"},
  };
  for (const Case& c : cases) {
    omp_set_num_threads(c.offered);
    threads_beside_teams = c.beside;
    EXPECT_EQ(largest_team(), c.team) << c.why;
    EXPECT_EQ(team_size(100000000, 1000), c.team) << c.why;
  }
}

// A loop with a timed choice: below a grain of work it runs alone and is
// not timed; above, it is tried twice on the team and twice alone, then
// takes the team only while the team is clearly faster, and tries the other
// way once every probe_every runs, so that a change of cost turns the
// choice.
TEST_F(ThreadTeams, TimedChoiceTakesTheTeamOnlyWhileItIsClearlyFaster) {
  omp_set_num_threads(4);
  // Runs `runs` loops of 1,000 items whose runs take these nanoseconds per
  // item alone and on the team; returns the runs on the team.
  const auto runs_on_team = [](TimedTeam& choice, int32_t runs, double alone_ns, double team_ns) {
    int32_t on_team = 0;
    for (int32_t k = 0; k < runs; ++k) {
      bool timed = false;
      const int32_t team = choice.choose(1000, 1000, timed);
      EXPECT_TRUE(timed);
      EXPECT_TRUE(team == 1 || team == 4) << team;
      on_team += team == 4 ? 1 : 0;
      choice.record(1000 * (team == 4 ? team_ns : alone_ns) * 1e-9, 1000);
    }
    return on_team;
  };
  constexpr int32_t runs = 8 * TimedTeam::probe_every;
  constexpr int32_t probes = runs / TimedTeam::probe_every;
  struct Case {
    double alone_ns, team_ns;
    int32_t low, high;  // runs on the team
    const char* why;
  };
  const Case cases[] = {
      {400, 130, runs - probes - TimedTeam::first_tries, runs - TimedTeam::first_tries,
       "three times faster on the team: the team but for the probes alone"},
      {400, 800, TimedTeam::first_tries, TimedTeam::first_tries + probes,
       "twice as slow on the team (a busy machine): alone but for the probes"},
      {400, 380, TimedTeam::first_tries, TimedTeam::first_tries + probes,
       "5 % faster on the team: not worth the other cores"},
  };
  for (const Case& c : cases) {
    TimedTeam choice;
    const int32_t on_team = runs_on_team(choice, runs, c.alone_ns, c.team_ns);
    EXPECT_GE(on_team, c.low) << c.why;
    EXPECT_LE(on_team, c.high) << c.why;
  }
  // The machine frees up in a run: the probes of the team find it faster,
  // and the team is kept from the first probe on.
  TimedTeam choice;
  EXPECT_LE(runs_on_team(choice, runs, 400, 800), TimedTeam::first_tries + probes);
  EXPECT_GE(runs_on_team(choice, runs, 400, 130), runs - probes - TimedTeam::probe_every);
  EXPECT_EQ(choice.faster(), 1);
}

TEST_F(ThreadTeams, TimedChoiceWakesNoTeamForLittleWork) {
  omp_set_num_threads(8);
  struct Case {
    int64_t grain, items, ns;
    int32_t threads, team;
    bool timed;
    const char* why;
  };
  const Case cases[] = {
      {thread_teams::default_grain_ns, 14999, 20, 8, 1, false, "under a grain: alone, untimed"},
      {thread_teams::default_grain_ns, 15000, 20, 8, 8, true, "a grain: the team is tried first"},
      {thread_teams::default_grain_ns, 1000000, 20, 1, 1, false, "one thread offered"},
      {thread_teams::default_grain_ns, 1, 1000000000, 8, 1, false, "a single item"},
      {0, 2, 1, 8, 8, false, "no grain (the thread-count tests): the team, untimed"},
  };
  for (const Case& c : cases) {
    thread_work_grain_ns = c.grain;
    omp_set_num_threads(c.threads);
    TimedTeam choice;
    bool timed = !c.timed;
    EXPECT_EQ(choice.choose(c.items, c.ns, timed), c.team) << c.why;
    EXPECT_EQ(timed, c.timed) << c.why;
  }
  // A run object records its time only when the choice was timed.
  thread_work_grain_ns = thread_teams::default_grain_ns;
  omp_set_num_threads(8);
  TimedTeam choice;
  for (int k = 0; k < 2 * TimedTeam::first_tries; ++k) {
    const TimedTeamRun run(choice, 100, 20);
    EXPECT_EQ(run.team, 1);
  }
  bool timed = false;
  EXPECT_EQ(choice.choose(100000, 20, timed), 8) << "no try was owed to small runs: the team first";
}

TEST_F(ThreadTeams, GrainFromTheEnvironment) {
  struct Case {
    const char* text;
    int64_t grain;
    const char* why;
  };
  const Case cases[] = {
      {"0", 0, "every loop on the full team"},
      {"50000", 50000, "a smaller grain"},
      {"1000000000", 1000000000, "the largest accepted"},
      {"1000000001", thread_teams::default_grain_ns, "beyond the largest: ignored"},
      {"99999999999999999999999", thread_teams::default_grain_ns, "no overflow"},
      {"-5", thread_teams::default_grain_ns, "not a whole number"},
      {"12ms", thread_teams::default_grain_ns, "not a number"},
      {"", thread_teams::default_grain_ns, "empty"},
  };
  for (const Case& c : cases) {
    ::setenv("KESTOVA_THREAD_WORK", c.text, 1);
    EXPECT_EQ(thread_teams::grain_from_environment(), c.grain) << c.why;
  }
  ::unsetenv("KESTOVA_THREAD_WORK");
  EXPECT_EQ(thread_teams::grain_from_environment(), thread_teams::default_grain_ns);
}

}  // namespace
