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
// search.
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

void print_contact_work(int32_t code) {
  if (code != 0) return;
  const ContactSearchWork& w = contact_search_work;
  std::printf("contact-bench: steps %d faces %d points %d update %.6f search %.6f rebuilds %" PRId64
              " points_searched %" PRId64 " candidate_tests %" PRId64 " cell_visits %" PRId64
              " pair_evaluations %" PRId64 "\n",
              step_count, n_contact_faces, n_contact_points, static_cast<double>(timing_totals[timer_contact_setup]),
              static_cast<double>(timing_totals[timer_contact_search]), w.rebuilds.load(), w.points_searched.load(),
              w.candidate_tests.load(), w.cell_visits.load(), w.pair_evaluations.load());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  exit_program_hook = print_contact_work;
  main_program(std::vector<std::string>(argv + 1, argv + argc));
  exit_program(0);
}
