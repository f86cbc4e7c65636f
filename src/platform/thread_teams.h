// Thread teams sized to their work.
//
// Waking waiting threads costs far more than a short loop takes. With
// OMP_WAIT_POLICY=passive (make run and make test set it) a parallel region
// of 8 threads costs about 100 us on these machines and a barrier inside it
// about 60 us, the time one thread needs for a pass over some 5,000 nodes;
// spinning threads (active) wake within microseconds, but hold their cores
// while they wait. A loop that wakes the whole team for a few microseconds
// of work per thread is slower on 8 threads than on 1.
//
// Every parallel loop of the step therefore asks for a team sized to its
// estimated work (the loop's items times their single-core cost): the
// calling thread alone while the work is below two `thread_work_grain_ns`
// or below half a grain for every thread OpenMP offers (OMP_NUM_THREADS),
// the whole team beyond, so that a model too small to gain from threads
// never wakes them. A team is never of some size in between: the OpenMP
// runtime (libgomp) ends the threads a smaller team leaves idle and starts
// new ones for the next larger team, which cost more than they save (a
// 9,000-node model started 280 threads in 200 steps):
//
//   const int32_t team = team_size(count, cost_per_item_ns);
//   #pragma omp parallel for num_threads(team) if (team > 1)
//
// The results of a loop never depend on its team (the same rule as for the
// thread count): sums are formed per item or per fixed block in a fixed
// order, reductions are minima and maxima with ties broken by the index.
//
// A loop whose estimate reaches the grain may still lose on the team: its
// items' cost on a team (their data last written on other cores, members
// the system puts off while other work holds the cores) is not their cost
// on one thread. Such a loop keeps a TimedTeam, which times its runs on
// the calling thread alone and on the whole team and takes the faster,
// trying the other again now and then (see there).
//
// The environment variable KESTOVA_THREAD_WORK (a whole number of
// nanoseconds, 0 to 10^9) replaces the grain: 0 gives every loop of two or
// more items the full team, which the tests of thread-count independence
// use on their small models. Anything else is ignored.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace thread_teams {

// Work per thread that pays for waking it: waking costs some 15 us a thread
// on a quiet machine with passive waiting, and ten times that and more when
// other work holds the cores; 300 us of work a thread keeps the team's cost
// small in the first case and in bounds in the second.
inline constexpr int64_t default_grain_ns = 300000;

inline int64_t grain_from_environment() {
  const char* text = std::getenv("KESTOVA_THREAD_WORK");
  if (text == nullptr || *text == '\0') return default_grain_ns;
  int64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || value > 100000000) return default_grain_ns;
    value = 10 * value + (*c - '0');
  }
  return value <= 1000000000 ? value : default_grain_ns;
}

}  // namespace thread_teams

// Estimated single-core nanoseconds of work that one more thread must get.
// Tests set it to 0 to run their small models on the full team.
inline int64_t thread_work_grain_ns = thread_teams::grain_from_environment();

// Threads of the process that work beside the teams of the main thread in
// every step (the contact worker threads): the teams leave them their cores.
// The count is set when the workers start and stays while they start in
// every step, so that the teams keep one size through the run (see above:
// a team that changes size from phase to phase restarts threads).
inline std::atomic<int32_t> threads_beside_teams{0};

// The largest team: the threads OpenMP offers, less those that would share
// a core with a thread beside the teams, and at least 1.
inline int32_t largest_team() {
  const int32_t offered = omp_get_max_threads();
  const int32_t beside = threads_beside_teams.load(std::memory_order_relaxed);
  if (beside <= 0) return offered;
  return std::max(1, std::min(offered, omp_get_num_procs() - beside));
}

// Threads for a loop of `items` items of about `ns_per_item` nanoseconds
// each on one core: 1 below two grains of work and below half a grain per
// thread of largest_team(), else all of them.
inline int32_t team_size(int64_t items, int64_t ns_per_item) {
  const int32_t most = largest_team();
  if (items < 2 || most < 2) return 1;
  const int64_t grain = thread_work_grain_ns;
  if (grain <= 0) return most;
  const int64_t work = items * ns_per_item;
  return work < std::max<int64_t>(2 * grain, most * grain / 2) ? 1 : most;
}

// The choice of a loop between the calling thread alone and the whole
// team, made by timing both. A loop whose estimated work is below one
// grain runs on the calling thread and is not timed; above it, the loop
// runs twice on the team and twice alone, then the way with the smaller
// seconds per item, the team only while it is clearly faster (below
// `team_margin` of the time alone: at equal speed one thread leaves the
// other cores free), and once every `probe_every` runs the other way, so
// that the choice follows the cost as the run and the machine change. The
// results of a loop never depend on its team, so the choice changes none.
// With a grain of 0 (the tests of thread-count independence) every loop of
// two items or more takes the whole team, untimed. The timed choice tries
// the team from one grain, below team_size's two grains and half a grain a
// member: what the timing finds slower it leaves, and loops of one to a few
// grains gain from the team on a quiet machine (starting the timed choice
// at team_size's answer made the 2*10^5-particle detonation 10 to 25 %
// slower on 2 to 8 threads).
//
//   static TimedTeam choice;  // one per loop
//   const TimedTeamRun run(choice, items, ns_per_item);
//   #pragma omp parallel for num_threads(run.team) if (run.team > 1)
class TimedTeam {
 public:
  static constexpr int32_t first_tries = 2;
  static constexpr int32_t probe_every = 32;
  static constexpr double team_margin = 0.9;

  // The team of the next run of a loop of `items` items of about
  // `ns_per_item` nanoseconds each on one core; times it when `timed`.
  int32_t choose(int64_t items, int64_t ns_per_item, bool& timed) {
    timed = false;
    const int32_t most = largest_team();
    if (items < 2 || most < 2) return 1;
    const int64_t grain = thread_work_grain_ns;
    if (grain <= 0) return most;
    if (items * ns_per_item < grain) return 1;
    timed = true;
    way_ = next_way();
    return way_ == 1 ? most : 1;
  }
  // The seconds the run of `items` items just chosen took.
  void record(double seconds, int64_t items) {
    if (items <= 0 || !(seconds >= 0.0)) return;
    const double per = seconds / static_cast<double>(items);
    mean_[way_] = tries_[way_] < first_tries || probing_ ? per : 0.75 * mean_[way_] + 0.25 * per;
    ++tries_[way_];
  }
  // 1 when the team is the faster way so far.
  int32_t faster() const { return mean_[1] < team_margin * mean_[0] ? 1 : 0; }

 private:
  int32_t next_way() {
    ++runs_;
    probing_ = false;
    if (tries_[1] < first_tries) return 1;
    if (tries_[0] < first_tries) return 0;
    const int32_t best = faster();
    if (runs_ % probe_every != 0) return best;
    probing_ = true;
    return 1 - best;
  }
  double mean_[2] = {};  // seconds per item alone (0) and on the team (1)
  int32_t tries_[2] = {};
  int64_t runs_ = 0;
  int32_t way_ = 0;
  bool probing_ = false;
};

// One run of a loop with a TimedTeam: the team chosen, and the run's time
// recorded when it ends (the scope of the object).
class TimedTeamRun {
  // Declared (so set) before the team, which the choice sets with it.
  bool timed_ = false;
  TimedTeam& choice_;
  int64_t items_;

 public:
  TimedTeamRun(TimedTeam& choice, int64_t items, int64_t ns_per_item)
      : choice_(choice), items_(items), team(choice.choose(items, ns_per_item, timed_)),
        started_(timed_ ? omp_get_wtime() : 0.0) {}
  ~TimedTeamRun() {
    if (timed_) choice_.record(omp_get_wtime() - started_, items_);
  }
  TimedTeamRun(const TimedTeamRun&) = delete;
  TimedTeamRun& operator=(const TimedTeamRun&) = delete;

  const int32_t team;

 private:
  double started_;
};
