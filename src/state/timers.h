// Wall-clock bookkeeping of the run: 50 numbered timer slots that accumulate
// seconds per phase, the three-slot TimingRecord of the GPU log, the process
// clock, the console progress bar of start-up, the estimate of the time still
// needed, and the date stamp of the run report.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Timer ids of the phases, as the timing report labels them.
enum TimerId : int32_t {
  timer_output = 1,
  timer_strains_rotations = 2,
  timer_stress_update = 3,
  timer_internal_forces = 4,
  timer_external_forces = 5,
  timer_contact_update = 6,
  timer_acceleration = 7,
  timer_time_step = 8,
  timer_rigid_body = 9,
  timer_prescribed_motion = 10,
  timer_time_integration = 11,
  timer_total = 12,
  timer_discrete_particles = 13,
  timer_geometry_functions = 14,
  timer_sph = 15,
  timer_particle_contact = 16,
  timer_sph_contact = 17,
  timer_contact_setup = 19,
  timer_contact_search = 21,
  timer_thermal_conduction = 23,
  timer_thermal_contact = 24,
  timer_thermal_loads = 25,
};

inline constexpr int32_t timer_slot_count = 50;

// One timer: counter readings of the last start and stop, the seconds of the
// last measurement, and the accumulator each positive measurement adds to.
struct TimerSlot {
  std::chrono::steady_clock::time_point start{};
  std::chrono::steady_clock::time_point stop{};
  float last = 0.0f;
  float* total = nullptr;
};

// Accumulated seconds of timer ids 1..50 (entry 0 unused); entry 51 holds the
// simulation time and entry 52 the process seconds of the last
// time-to-complete estimate.
// Writers: the timers, the contact thread join and the restart dump's reader.
inline float timing_totals[53] = {};

// The 50 slots, indexed by timer id 1..50 (entry 0 unused).
// Writers: the timers (timers_init, start and stop).
inline TimerSlot timer_slots[timer_slot_count + 1];

// 1 while the console progress bar is shown.
// Writers: set_progress_display (the check mode turns it off).
inline int32_t progress_display = 1;

// Binds slot i to timing_totals[i] and zeroes the accumulators.
void timers_init();
// Unbinds the slots; later stops measure but accumulate nowhere.
void timers_free();

inline void timer_start(int32_t timer_id) {
  timer_slots[timer_id].start = std::chrono::steady_clock::now();
}
// Adds the time since the slot's last start to its accumulator.
void timer_stop(int32_t timer_id);
// The same measurement on a slot given directly.
void timer_record_stop(TimerSlot& slot);

// Three slots (compute, send, receive) of a GPU component, reported as one
// line of its log file.
struct TimingRecord {
  TimerSlot compute, send, receive;
  float totals[3] = {0.0f, 0.0f, 0.0f};
  std::string file_name;

  explicit TimingRecord(std::string report_file = "gpu.info");
  TimingRecord(const TimingRecord&) = delete;
  TimingRecord& operator=(const TimingRecord&) = delete;

  // Appends "   name  total  compute  send  receive" to the report file.
  void write(std::string_view row_name) const;
};

// Wall time since the process started: seconds out, milliseconds returned.
int64_t elapsed_seconds(float& seconds);

// Switches the progress bar on for 1, off for any other value.
void set_progress_display(int32_t on);
// Draws " pp% |====...    | label" and a carriage return.
void print_progress(int32_t percent, std::string_view label);
// Blanks the progress line.
void clear_progress_line();

// Whether standard output is a terminal (set at start-up). Elsewhere (a log
// file, a pipe) the screen gets whole lines only: no progress bars, and the
// estimate of the time to complete as a line of its own.
// Writer: the main program's start-up.
inline bool screen_is_terminal = true;

// The estimate of the time to complete: the wall time per simulated time
// over the last `window` intervals between estimates. One interval alone
// makes the estimate jump with every slow or fast stretch of the run.
class CompletionEstimate {
 public:
  static constexpr size_t window = 8;
  // Starts anew from the point (simulation time, wall seconds).
  void start(float t, float seconds);
  // Whether the last point added is this one.
  bool ends_at(float t, float seconds) const;
  // Adds a point; the seconds still needed to reach t_end (0 without progress).
  int32_t add(float t, float seconds, double t_end);

 private:
  std::vector<std::pair<float, float>> points_;
};

// Estimates the time still needed (CompletionEstimate; the simulation time
// and wall time of the last estimate in timing_totals 51 and 52) and prints
// it; nothing without an end time or progress.
void update_time_to_complete();
// Prints " Estimated time to complete: 1h:2m:3s " and a carriage return (a
// line end when the screen is no terminal).
void print_time_to_complete(int32_t remaining_seconds);

// The date stamp "12/16/2026 4:27:05 AM" for the given local time.
std::string date_stamp_text(int year, int month, int day, int hour, int minute, int second);
// The 80-column date stamp line for the given local time: the stamp between
// rulers.
std::string date_stamp_line(int year, int month, int day, int hour, int minute, int second);

// Removes trailing blanks, tabs, form and line feeds and carriage returns.
std::string right_trim(std::string_view text);
