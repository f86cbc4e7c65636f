// For the tests of thread-count independence: while a FullTeams lives,
// every parallel loop of two or more items runs on all the threads OpenMP
// offers, however small the test's model (no thread grain).
#pragma once

#include <cstdint>

#include "platform/thread_teams.h"

class FullTeams {
 public:
  FullTeams() : grain_(thread_work_grain_ns) { thread_work_grain_ns = 0; }
  ~FullTeams() { thread_work_grain_ns = grain_; }
  FullTeams(const FullTeams&) = delete;
  FullTeams& operator=(const FullTeams&) = delete;

 private:
  int64_t grain_;
};
