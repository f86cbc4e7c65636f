// The contact worker threads of a step: which threads run, the join, and
// the longest thread time on the contact timer.
#include <gtest/gtest.h>

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "database/model_fixture.h"
#include "platform/thread_teams.h"
#include "input/deck_cards.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "run/contact_threads.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// The legacy stubs run at the same time on several threads, so the set needs the mutex; the search
// count is atomic instead.
std::mutex seen_mutex;
std::set<int32_t> seen_legacy;
std::atomic<int32_t> searches{0};

void legacy_stub(int32_t interface_number) {
  // Interface 3 sleeps longest, 15 ms, against 30 ms for all three together. The sleep comes
  // before the lock: inside it the threads would wait for each other and no longer overlap.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * interface_number));
  std::lock_guard<std::mutex> lock(seen_mutex);
  seen_legacy.insert(interface_number);
}
void search_stub() { ++searches; }

}  // namespace

TEST(ContactThreads, WhichThreadsRunAndWhatTheContactTimerGets) {
  legacy_contact_thread = legacy_stub;
  contact_search_thread_hook = search_stub;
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
    // Timer and records are cleared for each case, so what is checked afterwards comes from this
    // start and join alone.
    timers_init();
    seen_legacy.clear();
    searches = 0;
    start_worker_threads(c.legacy, c.search);
    // The join takes the same two counts as the start. After it no stub is running, so the set can
    // be read without the mutex.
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
      // Exact equality holds because the timer starts the case at zero and receives this one
      // value.
      EXPECT_EQ(timing_totals[timer_contact_update], contact_thread_times[0]) << c.why;
    }
  }
  legacy_contact_thread = nullptr;
  contact_search_thread_hook = nullptr;
}

// While the search thread runs, the teams of the element phases beside it
// leave it a core: a whole team and the thread never outnumber the cores.
// The size holds for the steps that follow (teams do not change size from
// phase to phase) and is back to every core once a step starts no thread.
TEST(ContactThreads, TheTeamsLeaveTheSearchThreadACore) {
  // The test sets the thread count to the number of cores, so that its result does not depend on
  // the environment, and puts the old count back at the end.
  const int32_t offered = omp_get_max_threads();
  const int32_t cores = omp_get_num_procs();
  omp_set_num_threads(cores);
  std::atomic<int32_t> team_beside_search{0};
  // Static variables can be used in the lambda without a capture. As they outlive the test, they
  // are set to false again before the thread starts, in case the test is repeated in one process.
  static std::atomic<bool> searching{false}, may_finish{false};
  contact_search_thread_hook = [] {
    // The thread reports that it runs and then waits for permission to end, so the team size is
    // surely taken while it is alive.
    searching = true;
    while (!may_finish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  searching = false;
  may_finish = false;
  start_worker_threads(0, 1);
  while (!searching) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  team_beside_search = team_size(100000000, 1000);
  // This must come before the join, which would otherwise wait forever.
  may_finish = true;
  wait_worker_threads(0, 1);
  // With 8 cores the team has 7 threads; on a single core it still has 1.
  EXPECT_EQ(team_beside_search.load(), std::max(1, cores - 1));
  EXPECT_EQ(team_size(100000000, 1000), std::max(1, cores - 1)) << "the same team after the join";
  start_worker_threads(0, 0);
  wait_worker_threads(0, 0);
  EXPECT_EQ(team_size(100000000, 1000), cores) << "no worker thread: every core";
  contact_search_thread_hook = nullptr;
  omp_set_num_threads(offered);
}

TEST(ContactThreads, AFatalReportOfAThreadStopsTheRunAfterTheJoin) {
  // The thread only records the code. The stop happens in the join on the main thread, where the
  // exception of the hook can be caught; one leaving a thread function would terminate the
  // process.
  contact_search_thread_hook = [] { worker_fatal_exit_code = 1; };
  exit_program_hook = [](int32_t code) { throw code; };
  int32_t stopped = -1;
  start_worker_threads(0, 1);
  try {
    wait_worker_threads(0, 1);
  } catch (int32_t code) {
    stopped = code;
  }
  exit_program_hook = nullptr;
  contact_search_thread_hook = nullptr;
  // The recorded code is cleared so that the joins of later tests do not stop on it.
  worker_fatal_exit_code = 0;
  EXPECT_EQ(stopped, 1) << "the main thread ends the run with the recorded code";
}

namespace {

// A deck whose *CONTACT_LEGACY entry k starts at line 10 + 4 k of deck.k.
class ContactKinds : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    enter_input_file("deck.k", 1, 1);
  }
  void TearDown() override {
    legacy_contact_count = contact_count = 0;
    close_error_file();
    ModelTest::TearDown();
  }
  // Reads the file unchanged, line ends included, for comparison with a whole record; a file that
  // cannot be opened gives an empty text.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Stores two integers per entry, a 1 and the line where the entry starts: 14 for the first, 18
  // for the second.
  static void legacy_entries(int32_t count) {
    std::vector<int32_t> positions;
    for (int32_t k = 1; k <= count; ++k) positions.insert(positions.end(), {1, 10 + 4 * k});
    put_i("ip_ipos", positions, command_contact_legacy);
  }
};

}  // namespace

TEST_F(ContactKinds, LegacyInterfacesBesideContactDefinitionsAreIgnoredWithAWarning) {
  struct Case {
    int32_t legacy, search;
    bool warning;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, false, "no contact"},
      {3, 0, false, "legacy interfaces alone act"},
      {0, 2, false, "*CONTACT alone"},
      {3, 2, true, "both kinds: the legacy interfaces are ignored"},
      {250, 1, true, "ignored interfaces need no thread: no limit"},
      {200, 0, false, "200 legacy interfaces fit the threads of a step"},
  };
  for (const Case& c : cases) {
    legacy_contact_count = c.legacy;
    contact_count = c.search;
    testing::internal::CaptureStdout();
    check_contact_kinds();
    // The warning is looked for on the screen output, and its absence is checked as well: 200
    // interfaces alone pass silently, while 250 beside one *CONTACT give the warning but no error.
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(screen.find(" Warning: *CONTACT_LEGACY interfaces are ignored") != std::string::npos,
              c.warning)
        << c.why << ": " << screen;
  }
}

// The check runs in a child process, which inherits the entries and counts set up here. If it
// returned without an error, the exit with 0 would fail the test.
TEST_F(ContactKinds, MoreThan200LegacyInterfacesAloneAreAnInputError) {
  legacy_entries(201);
  legacy_contact_count = 201;
  contact_count = 0;
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        check_contact_kinds();
        std::exit(0);
      },
      testing::ExitedWithCode(1),
      "Error in command \\*CONTACT_LEGACY\n More than 200 contact interfaces \\(201\\)");
  EXPECT_EQ(read(file("kestova.err")),
            "#E#CONTACT_LEGACY#deck.k#814#More than 200 contact interfaces (201): one step runs "
            "at most 200#\n")
      << "the record names the first entry too many";
}
