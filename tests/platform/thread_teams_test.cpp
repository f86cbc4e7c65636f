// Teams sized to their work: a loop wakes the whole team once the work
// reaches two grains and half a grain per thread, none below, never more
// than OpenMP offers and never a size in between; the grain can be set from
// the environment, and a setting that is not a whole number is ignored.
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
