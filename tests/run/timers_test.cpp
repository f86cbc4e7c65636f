// Timer slots, progress bar, time-to-complete estimate and date stamp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "state/run_control.h"
#include "state/timers.h"

TEST(Timers, StopAccumulatesOnlyPositiveMeasurements) {
  timers_init();
  timer_start(timer_stress_update);
  timer_slots[timer_stress_update].start -= std::chrono::milliseconds(250);
  timer_stop(timer_stress_update);
  // At least the 250 ms put in front of the start; a loaded machine may add more.
  EXPECT_GE(timing_totals[timer_stress_update], 0.25f);
  EXPECT_LT(timing_totals[timer_stress_update], 10.0f);
  const float total = timing_totals[timer_stress_update];

  // A start in the future gives a negative measurement: recorded, not added.
  timer_slots[timer_stress_update].start = std::chrono::steady_clock::now() + std::chrono::hours(1);
  timer_stop(timer_stress_update);
  EXPECT_LT(timer_slots[timer_stress_update].last, 0.0f);
  EXPECT_EQ(timing_totals[timer_stress_update], total);
  EXPECT_EQ(timing_totals[timer_output], 0.0f) << "other slots untouched";
}

TEST(Timers, ProgressLine) {
  const struct {
    int percent;
    const char* label;
    const char* expected;
    const char* why;
  } cases[] = {
      {99, "Reading", "  99% |=================================| Reading\r", "99 % fills all 33 cells"},
      {2, "Start", "   2% |                                 | Start\r", "2 % fills none"},
      {50, "Allocating GPU memory and so on",
       "  50% |================                 | Allocating GPU memory an\r",
       "label cut to 24 characters"},
      {10, "Model setup            x", "  10% |===                              | Model setup            x\r",
       "a label of exactly 24 characters stays"},
      {10, "Model setup             xyz", "  10% |===                              | Model setup\r",
       "cut, then trimmed"},
  };
  set_progress_display(1);
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    print_progress(c.percent, c.label);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.why;
  }
  set_progress_display(0);
  testing::internal::CaptureStdout();
  print_progress(40, "hidden");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  set_progress_display(1);
}

TEST(Timers, TimeToCompleteOnlyWithProgressTowardsAnEndTime) {
  const struct {
    double t, t_end;
    float last_t;
    bool printed;
    const char* why;
  } cases[] = {
      {0.5, 1.0, 0.25f, true, "progress made, end ahead"},
      {0.5, 1e20, 0.25f, false, "no end time"},
      {0.5, 1.0, 0.5f, false, "no progress since the last estimate"},
      {1.0, 1.0, 0.5f, false, "at the end time"},
  };
  for (const auto& c : cases) {
    step_clock.time = c.t;
    end_time = c.t_end;
    timing_totals[51] = c.last_t;
    timing_totals[52] = 0.0f;
    testing::internal::CaptureStdout();
    update_time_to_complete();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(" Estimated time to complete: ", 0) == 0, c.printed) << c.why;
  }
  step_clock.time = end_time = 0.0;
  timing_totals[51] = timing_totals[52] = 0.0f;
}

TEST(Timers, TimeToCompleteText) {
  testing::internal::CaptureStdout();
  print_time_to_complete(3723);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Estimated time to complete: 1h:2m:3s \r");
}

TEST(Timers, DateStampOnATwelveHourDial) {
  const struct {
    int year, hour, minute, second;
    const char* stamp;
    const char* why;
  } cases[] = {
      {2026, 0, 5, 7, "12/13/2026 0:05:07 AM|", "midnight hour shows 0, AM"},
      {2026, 12, 0, 0, "12/13/2026 12:00:00 PM|", "noon shows 12, PM"},
      {2026, 13, 30, 0, "12/13/2026 1:30:00 PM|", "afternoon hours on the dial"},
      {26, 9, 1, 2, "12/13/2026 9:01:02 AM|", "two-digit year gets 2000"},
  };
  for (const auto& c : cases) {
    const std::string line = date_stamp_line(c.year, 12, 13, c.hour, c.minute, c.second);
    const std::string stamp = c.stamp;
    const std::string expected = std::string(29, '-') + "|" + stamp + std::string(50 - stamp.size(), '-');
    EXPECT_EQ(line, expected) << c.why;
    // The date alone, without the rulers (the run information of the result
    // database).
    EXPECT_EQ(date_stamp_text(c.year, 12, 13, c.hour, c.minute, c.second) + "|", stamp) << c.why;
  }
}

// Off a terminal (a log file) the screen gets whole lines: no progress bar
// redrawn through carriage returns but one line per stage, when the label
// changes, and the estimate on a line of its own.
TEST(Timers, WholeLinesWhenTheScreenIsNoTerminal) {
  set_progress_display(1);
  screen_is_terminal = false;
  testing::internal::CaptureStdout();
  print_progress(40, "Reading");
  print_progress(42, "Reading");
  print_progress(60, "Boundary conditions      ");
  clear_progress_line();
  print_time_to_complete(3723);
  const std::string screen = testing::internal::GetCapturedStdout();
  screen_is_terminal = true;
  EXPECT_EQ(screen,
            "  40% Reading\n  60% Boundary conditions\n Estimated time to complete: 1h:2m:3s \n");
}

// The estimate follows the wall time per simulated time over several
// intervals: one slow interval among steady ones moves it a little, where
// the rate of that interval alone would make it jump fivefold.
TEST(Timers, TimeToCompleteIsSmoothedOverRecentIntervals) {
  CompletionEstimate estimate;
  estimate.start(0.0f, 0.0f);
  // Ten steady intervals: 1 s of wall time per 0.01 of simulated time.
  int32_t steady = 0;
  for (int k = 1; k <= 10; ++k) steady = estimate.add(0.01f * k, 1.0f * k, 1.0);
  EXPECT_NEAR(steady, 90, 1) << "0.9 left at 100 s per unit";
  // One interval five times as slow.
  const int32_t after_slow = estimate.add(0.11f, 15.0f, 1.0);
  EXPECT_LT(after_slow, 2 * steady) << "a single interval's rate would give " << 5 * 89;
  EXPECT_GT(after_slow, steady - 2) << "the slow interval counts";
  // A run that stays slow is followed within the window.
  int32_t slow = 0;
  for (int k = 12; k <= 20; ++k) slow = estimate.add(0.01f * k, 15.0f + 5.0f * (k - 11), 1.0);
  EXPECT_NEAR(slow, 400, 5) << "0.8 left at 500 s per unit";
}

TEST(Timers, TimingRecordLine) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kestova_timing_record_" + std::to_string(::getpid()) + ".info");
  std::filesystem::remove(path);
  TimingRecord record(path.string());
  record.totals[0] = 1.5f;
  record.totals[1] = 0.25f;
  record.totals[2] = 0.125f;
  record.write("ElementProcessing");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "   ElementProcessing         1.875       1.500       0.250       0.125\n");
  std::filesystem::remove(path);
}

TEST(Timers, RightTrim) {
  EXPECT_EQ(right_trim("abc \t\r\n\f\v"), "abc");
  EXPECT_EQ(right_trim(" \t "), "");
  EXPECT_EQ(right_trim(" a b"), " a b");
}
