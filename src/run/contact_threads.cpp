#include "run/contact_threads.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "contact/contact_search_thread.h"
#include "contact/legacy_interface_step.h"
#include "database/work_arrays.h"
#include "platform/thread_teams.h"
#include "state/setup_counts.h"
#include "report/command_codes.h"
#include "report/input_errors.h"
#include "report/report_writers.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

// Never destroyed: a fatal stop on the main thread while a contact thread
// runs ends the process through exit(), which must not meet the destructor
// of a thread that is still joinable (that would abort the process).
std::thread* const contact_threads = new std::thread[max_contact_threads];
TimerSlot contact_thread_timers[max_contact_threads];

int32_t threads_of_step(int32_t legacy_count, int32_t search_count) {
  return search_count > 0 ? 1 : legacy_count;
}

// Times the contact routine of one thread into its own slot and total.
void run_timed(int32_t slot, int32_t interface_number) {
  TimerSlot& timer = contact_thread_timers[slot];
  timer.start = std::chrono::steady_clock::now();
  if (interface_number == 0) {
    if (contact_search_thread_hook != nullptr) {
      contact_search_thread_hook();
    } else {
      contact_search_thread();
    }
  } else if (legacy_contact_thread != nullptr) {
    legacy_contact_thread(interface_number);
  } else {
    legacy_contact_thread_body(interface_number);
  }
  timer_record_stop(timer);
}

// The search of the *CONTACT definitions runs on the main thread's team,
// before the element phases: its points are spread over all the cores the
// run was given, and on one thread it runs on the calling thread, so that a
// run never puts more threads to work than it was offered. A test's
// stand-in search and the device search run in their thread.
bool search_on_team(int32_t search_count) {
  return search_count > 0 && contact_on_gpu == 0 && contact_search_thread_hook == nullptr;
}

}  // namespace

void start_worker_threads(const int32_t& legacy_count, const int32_t& search_count) {
  contact_search_on_team = search_on_team(search_count);
  if (contact_search_on_team) {
    threads_beside_teams = 0;
    contact_thread_times[0] = 0.0f;
    TimerSlot& timer = contact_thread_timers[0];
    timer = TimerSlot{};
    timer.total = &contact_thread_times[0];
    timer.start = std::chrono::steady_clock::now();
    contact_search_step(largest_team());
    timer_record_stop(timer);
    return;
  }
  const int32_t n = threads_of_step(legacy_count, search_count);
  if (n > max_contact_threads) stop_not_available("contact with more than 200 legacy interfaces");
  // The element phases that run beside the workers take the cores the
  // workers leave; the teams of the other phases keep that size too.
  threads_beside_teams = n;
  if (n > 0) db_worker_threads_running = 1;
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
  db_worker_threads_running = 0;
  // The threads overlap each other and the element work: the longest counts.
  const float longest = *std::max_element(contact_thread_times, contact_thread_times + n);
  contact_thread_times[0] = longest;
  timing_totals[timer_contact_update] += longest;
  stop_after_worker_errors();
}
