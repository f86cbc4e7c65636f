// The solver as the contact-search benchmark runs it (tools/bench-contact):
// a normal run, after whose end one line gives the contact timing and the
// work counts of the contact search:
//   contact-bench: steps S faces F points P update U search T rebuilds R
//   points_searched Q candidate_tests C cell_visits V pair_evaluations E
// U is the time of the main thread's contact update (candidate search
// included) and T that of the point search (the search thread, or the team
// when the run has more than one thread), both in seconds over the run.
// The counts are over the run: R candidate-list rebuilds, Q contact points
// that scanned their grid cell, C faces of those cells tested against a
// point, V grid cells visited filling the face grids (each cell of each
// face's box twice, counted and then entered; the grid of the time-0 search
// for initial penetrations included), E pairs evaluated by the point
// search. Then: main_cpu M process_cpu C, the CPU seconds of the main
// thread and of the whole process, start-up included (the main thread takes
// part in every team and runs alone what is not shared out, so on a loaded
// machine M shows what the run would take on idle cores at best).
#include <sys/resource.h>
#include <time.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "run/main_program.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

void print_contact_work(int32_t code) {
  if (code != 0) return;
  timespec main_cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &main_cpu);
  rusage process{};
  getrusage(RUSAGE_SELF, &process);
  const ContactSearchWork& w = contact_search_work;
  std::printf("contact-bench: steps %d faces %d points %d update %.6f search %.6f rebuilds %" PRId64
              " points_searched %" PRId64 " candidate_tests %" PRId64 " cell_visits %" PRId64
              " pair_evaluations %" PRId64 " main_cpu %.3f process_cpu %.3f\n",
              step_count, n_contact_faces, n_contact_points, static_cast<double>(timing_totals[timer_contact_setup]),
              static_cast<double>(timing_totals[timer_contact_search]), w.rebuilds.load(), w.points_searched.load(),
              w.candidate_tests.load(), w.cell_visits.load(), w.pair_evaluations.load(),
              static_cast<double>(main_cpu.tv_sec) + 1e-9 * static_cast<double>(main_cpu.tv_nsec),
              seconds(process.ru_utime) + seconds(process.ru_stime));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  exit_program_hook = print_contact_work;
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
