// The result output scheduler with its three clocks, driven through the
// time loop's observer: which steps write history rows, result states and
// state outputs (restart dump and state files) for a table of intervals,
// step sizes, end times and requests.
#include "output/result_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/model_counts.h"
#include "input/temp_folder.h"
#include "model/run_controls.h"
#include "state/setup_counts.h"
#include "output/history_output.h"
#include "report/output_file_names.h"
#include "state/particle_counts.h"
#include "report/input_errors.h"
#include "state/run_control.h"
#include "run/time_loop.h"
#include "state/timers.h"

namespace {

struct Schedule {
  double end, dt, result_interval, history_interval, dump_interval;
  int32_t no_state_output = 0;
  int dump_request_step = 0;  // the command letter "d" read in this step (0: never)
};

// What each step wrote, step 0 being the set-up before the first step.
struct Written {
  std::vector<int> row_steps, state_steps, dump_steps;
  std::vector<int32_t> digits;
  int32_t states_after_setup = 0;
  double state_clock_after_request = 0.0;
};

Schedule schedule;
Written* written = nullptr;
int step = 0;
int32_t rows_before = 0, states_before = 0, digit_before = 0;

void observe(std::string_view call) {
  if (call == "timer_start(12)") {
    ++step;
    rows_before = history_output_count;
    states_before = result_output_count;
    digit_before = state_cycle_index;
    if (step == schedule.dump_request_step) dump_request = 1;
  }
  if (call == "compute_time_step") step_clock.step = schedule.dt;
  if (call == "install_console_handler") written->states_after_setup = result_output_count;
  if (call == "timer_stop(12)") {
    if (history_output_count > rows_before) written->row_steps.push_back(step);
    if (result_output_count > states_before) written->state_steps.push_back(step);
    if (state_cycle_index != digit_before) {
      written->dump_steps.push_back(step);
      written->digits.push_back(state_cycle_index);
      if (step == schedule.dump_request_step) written->state_clock_after_request = dump_elapsed;
    }
  }
}

class ResultScheduler : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    timers_init();
    for (int32_t& flag : check_mode_flags) flag = 0;
    springback_active = surface_rebuild_state = erosion_pending = 0;
    legacy_contact_count = contact_count = contact_on_gpu = gpu_element_processing = 0;
    particles_active = n_nodes = benchmark_mode = 0;
    for (auto& c : element_count) c = 0;
    result_output_curve = history_output_curve = termination_curve = 0;
    orlu_temba_option = 0;
    input_error_state = 0;
    analysis_type = analysis_explicit;
    output_enabled = 1;
    output_prefix = "out";
    set_output_file_names();
    std::filesystem::create_directories("out");
    step_phase_observer = observe;
  }
  void TearDown() override {
    step_phase_observer = nullptr;
    written = nullptr;
    dump_beyond_end = 0;
    dump_interval = 1e20;
    max_time_step = 1e10;
    output_prefix.clear();
    set_output_file_names();
    TempFolderTest::TearDown();
  }
  Written run(const Schedule& s) {
    schedule = s;
    end_time = s.end;
    // The step size of a model without elements: the largest step allowed.
    max_time_step = s.dt;
    result_output_interval = s.result_interval;
    history_output_interval = s.history_interval;
    dump_interval = s.dump_interval;
    dump_beyond_end = s.no_state_output;
    Written w;
    written = &w;
    step = 0;
    testing::internal::CaptureStdout();
    run_time_loop();
    testing::internal::GetCapturedStdout();
    return w;
  }
};

std::vector<int> range(int first, int last, int by = 1) {
  std::vector<int> steps;
  for (int s = first; s <= last; s += by) steps.push_back(s);
  return steps;
}

}  // namespace

TEST_F(ResultScheduler, InitialStateAndRowsAtTheFirstStep) {
  const Written w = run({1.0, 0.25, 0.5, 0.5, 1e20});
  EXPECT_EQ(w.states_after_setup, 1) << "the initial call writes result state 1";
  EXPECT_EQ(w.row_steps, (std::vector<int>{1, 3, 4})) << "rows at the first step, then by the clock and at the end";
  EXPECT_EQ(w.state_steps, (std::vector<int>{2, 4})) << "a state every half, the last one at termination";
  EXPECT_EQ(w.dump_steps, (std::vector<int>{4})) << "state output only at termination";
  EXPECT_EQ(result_output_count, 3);
}

TEST_F(ResultScheduler, ClockTable) {
  const struct {
    const char* why;
    Schedule s;
    std::vector<int> rows, states, dumps;
  } cases[] = {
      {"history interval above the end time: the first and the last steps",
       {1.0, 0.125, 0.5, 10.0, 1e20}, {1, 7, 8}, {4, 8}, {8}},
      {"step larger than the history interval: every step",
       {1.0, 0.25, 1.0, 0.1, 1e20}, {1, 2, 3, 4}, {4}, {4}},
      {"dump interval of two steps", {1.0, 0.125, 0.25, 0.25, 0.25}, {1, 3, 5, 7, 8}, {2, 4, 6, 8},
       {2, 4, 6, 8}},
  };
  for (const auto& c : cases) {
    const Written w = run(c.s);
    EXPECT_EQ(w.row_steps, c.rows) << c.why;
    EXPECT_EQ(w.state_steps, c.states) << c.why;
    EXPECT_EQ(w.dump_steps, c.dumps) << c.why;
  }
}

TEST_F(ResultScheduler, WithoutOutputCommandStatesEveryHundredthAndRowsEveryThousandth) {
  // The set-up's defaults for a deck without *OUTPUT: end time / 100 and
  // / 1000, no dump interval. Times in whole and half units stay exact.
  const Written w = run({1000.0, 0.5, 10.0, 1.0, 1e20});
  EXPECT_EQ(w.states_after_setup, 1);
  EXPECT_EQ(w.state_steps, range(20, 2000, 20)) << "a state every 10, the last at the end";
  std::vector<int> rows = range(1, 1999, 2);
  rows.push_back(2000);
  EXPECT_EQ(w.row_steps, rows) << "rows every 1 (two steps), and at the last step";
  EXPECT_EQ(w.dump_steps, std::vector<int>{2000}) << "state output only at termination";
}

TEST_F(ResultScheduler, DumpRequestMidwayTakesTheNextDigitAndPostponesTheRegularOne) {
  Schedule s{2.0, 0.125, 1.0, 1.0, 0.5};
  const Written regular = run(s);
  EXPECT_EQ(regular.dump_steps, (std::vector<int>{4, 8, 12, 16}));
  s.dump_request_step = 2;
  const Written w = run(s);
  EXPECT_EQ(w.dump_steps, (std::vector<int>{2, 8, 12, 16})) << "the next regular one a full interval later";
  EXPECT_EQ(w.digits, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(w.state_clock_after_request, -0.25) << "the state clock is left negative";
  EXPECT_EQ(dump_request, 0) << "the request is taken";
}

TEST_F(ResultScheduler, TenStateOutputsRunTheDigitsOneToNineThenOne) {
  const Written w = run({1.25, 0.125, 1.0, 1.0, 0.125});
  EXPECT_EQ(w.digits, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1}));
}

TEST_F(ResultScheduler, DumpIntervalBeyondTheEndWritesNoStateOutputEvenOnRequest) {
  const Written w = run({1.0, 0.25, 0.5, 0.5, 5.0, /*no_state_output=*/1, /*dump_request_step=*/2});
  EXPECT_TRUE(w.dump_steps.empty()) << "neither at termination nor on the command letter d";
  EXPECT_EQ(state_cycle_index, 0);
  EXPECT_EQ(dump_request, 1) << "the request stays: no state output takes it";
  dump_request = 0;
}

TEST_F(ResultScheduler, BenchmarkWithoutOutputFolderWritesNoState) {
  benchmark_mode = 1;
  output_prefix.clear();
  set_output_file_names();
  const Written w = run({1.0, 0.25, 0.5, 0.5, 0.25});
  benchmark_mode = 0;
  EXPECT_EQ(w.states_after_setup, 0);
  EXPECT_TRUE(w.state_steps.empty());
  EXPECT_TRUE(w.dump_steps.empty());
}

TEST(OutputTests, HistoryAndResultTestsTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double clock, interval, t, end;
    int32_t springback, output, terminate;
    bool history, result;
    const char* why;
  } cases[] = {
      {0.5, 0.5, 0.2, 1.0, 0, 0, 0, true, true, "clock reached its interval"},
      {0.4, 0.5, 0.2, 1.0, 0, 0, 0, false, false, "neither"},
      {0.4, 0.5, 1.0, 1.0, 0, 0, 0, true, false, "at the end time: rows; a state only past it"},
      {0.4, 0.5, 1.5, 1.0, 0, 0, 0, true, true, "past the end time"},
      {0.4, 0.5, 1.5, 1.0, 1, 0, 0, false, false, "springback: the end-time clauses do not hold"},
      {0.4, 0.5, nan, 1.0, 0, 0, 0, false, false, "a NaN time: only the clock counts"},
      {nan, 0.5, 0.2, 1.0, 0, 0, 0, false, false, "a NaN clock"},
      {0.4, 0.5, 0.2, 1.0, 0, 1, 0, false, true, "output request: a state"},
      {0.4, 0.5, 0.2, 1.0, 0, 0, 1, false, true, "termination: a state"},
  };
  for (const auto& c : cases) {
    history_elapsed = result_elapsed = c.clock;
    history_interval = result_interval = c.interval;
    step_clock.time = c.t;
    end_time = c.end;
    springback_active = c.springback;
    output_request = c.output;
    terminate_request = c.terminate;
    EXPECT_EQ(history_output_due(), c.history) << c.why;
    EXPECT_EQ(result_state_due(), c.result) << c.why;
  }
  step_clock.time = end_time = 0.0;
  springback_active = output_request = terminate_request = 0;
}
