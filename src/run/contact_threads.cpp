#include "run/contact_threads.h"

#include <algorithm>
#include <thread>

#include "report/input_errors.h"
#include "run/run_control.h"
#include "run/timers.h"

namespace {

std::thread contact_threads[max_contact_threads];
TimerSlot contact_thread_timers[max_contact_threads];

int32_t threads_of_step(int32_t legacy_count, int32_t search_count) {
  return search_count > 0 ? 1 : legacy_count;
}

// Times the contact routine of one thread into its own slot and total.
void run_timed(int32_t slot, int32_t interface_number) {
  TimerSlot& timer = contact_thread_timers[slot];
  timer.start = std::chrono::steady_clock::now();
  if (interface_number == 0) {
    if (contact_search_thread != nullptr) contact_search_thread();
  } else if (legacy_contact_thread != nullptr) {
    legacy_contact_thread(interface_number);
  }
  timer_record_stop(timer);
}

}  // namespace

void start_worker_threads(const int32_t& legacy_count, const int32_t& search_count) {
  const int32_t n = threads_of_step(legacy_count, search_count);
  if (n > max_contact_threads) stop_not_available("contact with more than 200 legacy interfaces");
  for (int32_t i = 0; i < n; ++i) {
    contact_thread_times[i] = 0.0f;
    contact_thread_timers[i] = TimerSlot{};
    contact_thread_timers[i].total = &contact_thread_times[i];
    contact_threads[i] = std::thread(run_timed, i, search_count > 0 ? 0 : i + 1);
  }
}

void wait_worker_threads(const int32_t& legacy_count, const int32_t& search_count) {
  const int32_t n = std::min(threads_of_step(legacy_count, search_count), max_contact_threads);
  if (n <= 0) return;
  for (int32_t i = 0; i < n; ++i)
    if (contact_threads[i].joinable()) contact_threads[i].join();
  // The threads overlap each other and the element work: the longest counts.
  const float longest = *std::max_element(contact_thread_times, contact_thread_times + n);
  contact_thread_times[0] = longest;
  timing_totals[timer_contact_update] += longest;
  stop_after_worker_errors();
}
