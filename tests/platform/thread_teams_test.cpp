// Teams sized to their work: a loop wakes one thread per grain of work, none
// below two grains, never more than OpenMP offers; the grain can be set from
// the environment, and a setting that is not a whole number is ignored.
#include "platform/thread_teams.h"

#include <gtest/gtest.h>
#include <omp.h>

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
  }
  void TearDown() override {
    omp_set_num_threads(threads_);
    thread_work_grain_ns = grain_;
    ::unsetenv("KESTOVA_THREAD_WORK");
  }
  int threads_ = 1;
  int64_t grain_ = 0;
};

TEST_F(ThreadTeams, OneThreadPerGrainOfWork) {
  struct Case {
    int64_t items, ns;
    int32_t team;
    const char* why;
  };
  const Case cases[] = {
      {9261, 30, 1, "a nodal pass of a 9,000-node model: 0.28 ms, under two grains"},
      {20000, 30, 2, "two grains"},
      {20000, 44, 2, "just under three grains"},
      {100000, 30, 8, "ten grains: all 8 threads"},
      {64000, 50, 8, "the kinematics of 8,000 linear hexahedra"},
      {1, 1000000000, 1, "a single item is never shared out"},
      {0, 100, 1, "nothing to do"},
  };
  for (const Case& c : cases) EXPECT_EQ(team_size(c.items, c.ns), c.team) << c.why;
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
