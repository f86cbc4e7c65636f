// The contact worker threads of a step: which threads run, the join, and
// the longest thread time on the contact timer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "report/input_errors.h"
#include "run/contact_threads.h"
#include "run/run_control.h"
#include "run/timers.h"

namespace {

std::mutex seen_mutex;
std::set<int32_t> seen_legacy;
std::atomic<int32_t> searches{0};

void legacy_stub(int32_t interface_number) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * interface_number));
  std::lock_guard<std::mutex> lock(seen_mutex);
  seen_legacy.insert(interface_number);
}
void search_stub() { ++searches; }

}  // namespace

TEST(ContactThreads, WhichThreadsRunAndWhatTheContactTimerGets) {
  legacy_contact_thread = legacy_stub;
  contact_search_thread = search_stub;
  struct Case {
    int32_t legacy, search;
    std::set<int32_t> legacy_run;
    int32_t search_runs;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, {}, 0, "no contact: no thread, nothing on the timer"},
      {3, 0, {1, 2, 3}, 0, "one thread per legacy interface, numbered from 1"},
      {0, 2, {}, 1, "one search thread for all *CONTACT definitions"},
      {3, 2, {}, 1, "both kinds: only the search thread"},
  };
  for (const Case& c : cases) {
    timers_init();
    seen_legacy.clear();
    searches = 0;
    start_worker_threads(c.legacy, c.search);
    wait_worker_threads(c.legacy, c.search);
    EXPECT_EQ(seen_legacy, c.legacy_run) << c.why;
    EXPECT_EQ(searches.load(), c.search_runs) << c.why;
    if (c.legacy == 0 && c.search == 0) {
      EXPECT_EQ(timing_totals[timer_contact_update], 0.0f) << c.why;
    }
    if (c.legacy == 3 && c.search == 0) {
      // The threads overlap: the timer gets the longest one (about 15 ms),
      // not the sum of all three.
      EXPECT_GE(timing_totals[timer_contact_update], 0.015f) << c.why;
      EXPECT_EQ(timing_totals[timer_contact_update], contact_thread_times[0]) << c.why;
    }
  }
  legacy_contact_thread = nullptr;
  contact_search_thread = nullptr;
}

TEST(ContactThreads, AFatalReportOfAThreadStopsTheRunAfterTheJoin) {
  contact_search_thread = [] { worker_fatal_exit_code = 1; };
  exit_program_hook = [](int32_t code) { throw code; };
  int32_t stopped = -1;
  start_worker_threads(0, 1);
  try {
    wait_worker_threads(0, 1);
  } catch (int32_t code) {
    stopped = code;
  }
  exit_program_hook = nullptr;
  contact_search_thread = nullptr;
  worker_fatal_exit_code = 0;
  EXPECT_EQ(stopped, 1) << "the main thread ends the run with the recorded code";
}
