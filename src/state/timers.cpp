/*
 * Measures wall time for numbered timer slots and for the three slots of a TimingRecord, and
 * prints start-up progress, the estimated time to complete and date stamps. A start reading goes
 * into a slot, and the stop turns it into seconds and adds them to the float the slot points to.
 * The estimate keeps its last point twice, in timing_totals 51 and 52 and in completion_estimate,
 * and a mismatch between the two restarts its window. Screen output takes one form on a terminal
 * and another elsewhere, chosen by screen_is_terminal.
 */
#include "state/timers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "state/run_control.h"

namespace {

// The process clock starts when the program's static data is set up.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

// The start reading stays in place, so a second stop without a new start adds the whole span
// again. With a null total just slot.last is updated.
void measure(TimerSlot& slot) {
  slot.stop = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(slot.stop - slot.start).count();
  slot.last = static_cast<float>(seconds);
  if (slot.last > 0.0f && slot.total) *slot.total += slot.last;
}

// Lives across calls of update_time_to_complete, which compares its last point with timing_totals
// 51 and 52.
CompletionEstimate completion_estimate;

}  // namespace

// Clears entries 1 to 50 and leaves 51 and 52, the last estimate's point, as they are.
void timers_init() {
  for (int32_t id = 1; id <= timer_slot_count; ++id) {
    timing_totals[id] = 0.0f;
    timer_slots[id] = TimerSlot{};
    timer_slots[id].total = &timing_totals[id];
  }
}

void timers_free() {
  for (TimerSlot& slot : timer_slots) slot.total = nullptr;
}

void timer_stop(int32_t timer_id) { measure(timer_slots[timer_id]); }

void timer_record_stop(TimerSlot& slot) { measure(slot); }

// The slots point into this object's own totals, which is why copying is deleted: a copy's slots
// would still add to the original.
TimingRecord::TimingRecord(std::string report_file) : file_name(std::move(report_file)) {
  compute.total = &totals[0];
  send.total = &totals[1];
  receive.total = &totals[2];
}

void TimingRecord::write(std::string_view row_name) const {
  std::FILE* file = std::fopen(file_name.c_str(), "a");
  if (!file) return;
  const float sum = totals[1] + totals[0] + totals[2];
  // The precision argument cuts row_name at its own length, since a string_view need not end in a
  // null character.
  std::fprintf(file, "   %-21.*s%10.3f  %10.3f  %10.3f  %10.3f\n", static_cast<int>(row_name.size()),
               row_name.data(), static_cast<double>(sum), static_cast<double>(totals[0]),
               static_cast<double>(totals[1]), static_cast<double>(totals[2]));
  std::fclose(file);
}

// Both results come from whole milliseconds, so 1234.9 ms gives 1234 and 1.234 s.
int64_t elapsed_seconds(float& seconds) {
  const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - process_start)
                                   .count();
  seconds = static_cast<float>(milliseconds) / 1000.0f;
  return milliseconds;
}

void set_progress_display(int32_t on) { progress_display = on == 1 ? 1 : 0; }

std::string right_trim(std::string_view text) {
  const size_t last = text.find_last_not_of(" \t\f\v\n\r");
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

void print_progress(int32_t percent, std::string_view label) {
  if (progress_display != 1) return;
  // A bar redrawn in place through carriage returns is for a terminal; a
  // log file would get every bar on one line. It gets a whole line for each
  // stage instead, when the label changes.
  if (!screen_is_terminal) {
    // Remembers the stage between calls, so repeated calls with the same label print one line.
    static std::string last_label;
    const std::string text = right_trim(label.substr(0, 24));
    if (text == last_label) return;
    last_label = text;
    std::printf(" %3d%% %s\n", percent, text.c_str());
    std::fflush(stdout);
    return;
  }
  std::string bar(33, ' ');
  // One cell stands for three percent: 50 fills 16 cells and 99 or more fills all 33.
  for (int32_t i = 0; i < 33 && i < percent / 3; ++i) bar[i] = '=';
  std::printf(" %3d%% |%s| %s\r", percent, bar.c_str(), right_trim(label.substr(0, 24)).c_str());
  std::fflush(stdout);
}

void clear_progress_line() {
  if (!screen_is_terminal) return;
  // The bar line takes at most 66 columns for percentages up to 999 (7 before the bar, 33 cells, 2
  // after, 24 of label), so 70 blanks cover it.
  std::printf("%70s\r\n", "");
  std::fflush(stdout);
}

void print_time_to_complete(int32_t remaining_seconds) {
  // On a terminal the next line overwrites the estimate; elsewhere it is a
  // line of its own.
  std::printf(" Estimated time to complete: %dh:%dm:%ds %s", remaining_seconds / 3600,
              remaining_seconds % 3600 / 60, remaining_seconds % 60, screen_is_terminal ? "\r" : "\n");
  std::fflush(stdout);
}

void update_time_to_complete() {
  const double t = sim_time, t_end = end_time;
  const double t_last = timing_totals[51];
  // Written as a negated condition so that a NaN time also returns here. An end time of 1e20 or
  // more counts as none.
  if (!(t > t_last && t < t_end && t_end < 1e20)) return;
  float seconds = 0.0f;
  elapsed_seconds(seconds);
  // A clock set anew (a restart, a reset) starts a new window.
  if (!completion_estimate.ends_at(timing_totals[51], timing_totals[52]))
    completion_estimate.start(timing_totals[51], timing_totals[52]);
  const int32_t remaining = completion_estimate.add(static_cast<float>(t), seconds, t_end);
  // Stores the same float values that add received, so the exact comparison in ends_at holds at
  // the next call.
  timing_totals[51] = static_cast<float>(t);
  timing_totals[52] = seconds;
  print_time_to_complete(remaining);
}

void CompletionEstimate::start(float t, float seconds) { points_.assign(1, {t, seconds}); }

bool CompletionEstimate::ends_at(float t, float seconds) const {
  return !points_.empty() && points_.back().first == t && points_.back().second == seconds;
}

int32_t CompletionEstimate::add(float t, float seconds, double t_end) {
  if (points_.empty()) start(0.0f, 0.0f);
  points_.emplace_back(t, seconds);
  // Nine points bound eight intervals; the oldest point goes first.
  if (points_.size() > window + 1) points_.erase(points_.begin());
  const auto& [t_first, seconds_first] = points_.front();
  const double gained = static_cast<double>(t) - static_cast<double>(t_first);
  if (!(gained > 0.0)) return 0;
  // Wall seconds per unit of simulation time over the window. From (0, 0) to (0.5, 10) the rate is
  // 20, and with t_end 2.0 the result is 20 * 1.5 = 30 s. The upper clamp of 2.0e9 keeps the cast
  // within int32_t.
  const double rate = static_cast<double>(seconds - seconds_first) / gained;
  return static_cast<int32_t>(std::clamp(rate * (t_end - static_cast<double>(t)), 0.0, 2.0e9));
}

std::string date_stamp_text(int year, int month, int day, int hour, int minute, int second) {
  char stamp[64];
  const int dial_hour = hour > 12 ? hour - 12 : hour;
  std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%02d:%02d %s", month, day,
                year < 2000 ? year + 2000 : year, dial_hour, minute, second, hour < 12 ? "AM" : "PM");
  return stamp;
}

std::string date_stamp_line(int year, int month, int day, int hour, int minute, int second) {
  std::string line(80, '-');
  line[29] = '|';
  const std::string stamp = date_stamp_text(year, month, day, hour, minute, second) + "|";
  // Replaces as many dashes as the stamp has characters, so the line stays 80 long.
  line.replace(30, stamp.size(), stamp);
  return line;
}

