// The gas collision pass on all cores against the one-by-one pass, and the
// bucket grid and flow cells on any team, on a random gas: the results must
// be the same to the bit.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "particle_arrays_fixture.h"
#include "particles/particle_collision_pass.h"
#include "particles/particle_step.h"
#include "platform/thread_teams.h"

namespace gas_collision_pass_test {

constexpr double step = 2e-4;
const double unit_box[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
const int32_t reflecting[6] = {1, 1, 1, 1, 1, 1};

// 3,000 particles in a unit box: air (the first 400 crowded into a cube of
// 0.06 at the centre, where the buckets hold many), high explosive (every
// third one not yet lit, half of those with an ignition temperature that
// the gas around some of them exceeds), soil grains and SPH-type
// particles; radii, masses, energy ratios and internal energies spread,
// speeds of some 50 m/s, so that about a tenth of them collide in a step.
// 4 x 4 x 4 flow cells.
PhaseParticles random_gas() {
  PhaseParticles s(1800, 600, 300, 300);
  s.flow_cells(4, 4, 4);
  std::mt19937 g(73);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int32_t p = 1; p <= s.a.total(); ++p) {
    s.rad[p - 1] = static_cast<float>(0.01 + 0.01 * u(g));
    s.mass[p - 1] = static_cast<float>(0.5 + 1.5 * u(g));
    s.xi[p - 1] = static_cast<float>(3.0 * u(g));
    s.eint[p - 1] = static_cast<float>(50.0 * u(g));
    const double crowd = p <= 400 ? 0.06 : 1.0;
    const double x = 0.5 + crowd * (u(g) - 0.5), y = 0.5 + crowd * (u(g) - 0.5), z = 0.5 + crowd * (u(g) - 0.5);
    s.place(p, x, y, z, 100.0 * (u(g) - 0.5), 100.0 * (u(g) - 0.5), 100.0 * (u(g) - 0.5) + 20.0 * x);
  }
  for (int32_t p = s.a.first(2); p <= s.a.last(2); p += 3) {
    s.active[p - 1] = 0;
    if (p % 2 == 0) {
      s.cinit[5 * (p - 1)] = 2.0f;        // ignition temperature
      s.cinit[5 * (p - 1) + 1] = 1e-3f;  // ignition delay
    }
  }
  return s;
}

// What one way of running leaves: the particle state, the collisions of
// each update and how the searches were answered.
struct Outcome {
  std::vector<float> coord, velo, eint, tdet;
  std::vector<int64_t> collisions;
  GasCollisionRecord searches;
};

// Four updates of the random gas: flow cells, buckets, collisions and the
// integration with the box's reflecting faces, as the particle update runs
// them; on `threads` threads, in rounds with the searches on all cores
// (2), one by one (0) or as the size of the pass and its timings decide (-1).
Outcome run_updates(int32_t threads, int32_t speculation, int32_t members = 0) {
  const int64_t grain = thread_work_grain_ns;
  const int32_t before = omp_get_max_threads();
  const int32_t speculation_before = gas_collision_speculation;
  thread_work_grain_ns = 0;
  omp_set_num_threads(threads);
  gas_collision_speculation = speculation;
  gas_rounds_member_limit = members;
  PhaseParticles s = random_gas();
  FlowBox box;
  for (int c = 0; c < 3; ++c) {
    box.lo[c] = 0.0;
    box.hi[c] = 1.0;
    box.cell[c] = 0.25;
  }
  Outcome o;
  for (int update = 0; update < 4; ++update) {
    std::fill(s.cell_mass.begin(), s.cell_mass.end(), 0.0f);
    std::fill(s.cell_velocity.begin(), s.cell_velocity.end(), 0.0f);
    std::fill(s.cell_pressure.begin(), s.cell_pressure.end(), 0.0f);
    ParticleTotals t;
    bin_flow_cells(s.a, box, t);
    ParticleBuckets b = s.buckets();
    build_particle_buckets(s.a, 1, s.a.total(), b);
    o.collisions.push_back(gas_collisions(s.a, b, box, particle_extremes(s.a), step, 1e-3 * update));
    o.searches.searches += gas_collision_record.searches;
    o.searches.searched_again += gas_collision_record.searched_again;
    o.searches.rounds += gas_collision_record.rounds;
    o.searches.ignition_tests_ahead += gas_collision_record.ignition_tests_ahead;
    integrate_particles(s.a, unit_box, reflecting, step, step, step, t);
    reset_clamped_particles(s.a);
  }
  o.coord = s.coord;
  o.velo = s.velo;
  o.eint = s.eint;
  o.tdet = s.tdet;
  gas_collision_speculation = speculation_before;
  gas_rounds_member_limit = 0;
  omp_set_num_threads(before);
  thread_work_grain_ns = grain;
  return o;
}

// Bit for bit.
bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

TEST(GasCollisionPass, SearchesOnAllCoresGiveWhatTheOneByOnePassGives) {
  const Outcome one_by_one = run_updates(1, 0);
  int64_t total = 0;
  for (int64_t c : one_by_one.collisions) total += c;
  // A gas where collisions change partners that later searches examine.
  ASSERT_GT(total, 300);
  EXPECT_EQ(one_by_one.searches.searched_again, 0);
  // Each update's tdet changes where an unlit charge particle ignited.
  int32_t ignited = 0;
  for (float t : one_by_one.tdet) ignited += t < 1.0f ? 1 : 0;
  EXPECT_GT(ignited, 0);
  const struct {
    int32_t threads, speculation, members;
    const char* why;
  } cases[] = {
      {3, -1, 0, "a team of three taking the way its timings find faster"},
      {8, -1, 0, "eight threads taking the way their timings find faster"},
      {1, 2, 0, "the rounds on one thread"},
      {2, 2, 0, "the rounds on two threads"},
      {3, 2, 0, "the rounds on a team of three"},
      {4, 2, 0, "the rounds on four threads"},
      {8, 2, 0, "the rounds on eight threads"},
      {8, 2, 3, "the rounds on three members of a team of eight, the others idle"},
      {1, 3, 0, "the windows worked to a fixed point on one thread"},
      {2, 3, 0, "the windows worked to a fixed point on two threads"},
      {3, 3, 0, "the windows worked to a fixed point on a team of three"},
      {8, 3, 0, "the windows worked to a fixed point on eight threads"},
      {8, 3, 3, "the windows worked to a fixed point on three members of a team of eight"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome o = run_updates(c.threads, c.speculation, c.members);
    EXPECT_EQ(o.collisions, one_by_one.collisions);
    EXPECT_TRUE(same_bits(o.coord, one_by_one.coord));
    EXPECT_TRUE(same_bits(o.velo, one_by_one.velo));
    EXPECT_TRUE(same_bits(o.eint, one_by_one.eint));
    EXPECT_TRUE(same_bits(o.tdet, one_by_one.tdet));
    EXPECT_EQ(o.searches.searches, one_by_one.searches.searches);
    if (c.speculation < 0) continue;
    // Several rounds an update, and answers searched again because a
    // collision before them in their window changed what they read.
    EXPECT_GT(o.searches.rounds, 4);
    EXPECT_GT(o.searches.searched_again, 10);
    EXPECT_LT(o.searches.searched_again, o.searches.searches);
    // Ignition tests worked out with the searches and taken as they were
    // (the others made again as their collision is written); the windows
    // worked to a fixed point make every test as the collision is written.
    if (c.speculation == 2) EXPECT_GT(o.searches.ignition_tests_ahead, 0);
    else EXPECT_EQ(o.searches.ignition_tests_ahead, 0);
  }
}

TEST(GasCollisionPass, BucketListsAndFlowCellsAreTheSameOnAnyTeam) {
  const int64_t grain = thread_work_grain_ns;
  const int32_t before = omp_get_max_threads();
  thread_work_grain_ns = 0;
  FlowBox box;
  for (int c = 0; c < 3; ++c) {
    box.lo[c] = 0.1;
    box.hi[c] = 0.9;  // some particles outside the flow box
    box.cell[c] = 0.2;
  }
  struct Built {
    std::vector<int32_t> start, list;
    std::vector<float> mass, velocity, pressure;
    double flow_air = 0.0, flow_he = 0.0;
  };
  const auto build = [&](int32_t threads) {
    omp_set_num_threads(threads);
    PhaseParticles s = random_gas();
    for (int32_t p = 1; p <= s.a.total(); p += 7) s.leak[p - 1] = 1;  // left the domain
    ParticleBuckets b = s.buckets();
    build_particle_buckets(s.a, 1, s.a.total(), b);
    ParticleTotals t;
    bin_flow_cells(s.a, box, t);
    return Built{s.start, s.list, s.cell_mass, s.cell_velocity, s.cell_pressure, t.flow_air, t.flow_he};
  };
  const Built one = build(1);
  ASSERT_GT(one.flow_air, 0.0);
  ASSERT_GT(one.flow_he, 0.0);
  for (int32_t threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    const Built many = build(threads);
    EXPECT_EQ(many.start, one.start);
    EXPECT_EQ(many.list, one.list);
    EXPECT_TRUE(same_bits(many.mass, one.mass));
    EXPECT_TRUE(same_bits(many.velocity, one.velocity));
    EXPECT_TRUE(same_bits(many.pressure, one.pressure));
    EXPECT_EQ(many.flow_air, one.flow_air);
    EXPECT_EQ(many.flow_he, one.flow_he);
  }
  omp_set_num_threads(before);
  thread_work_grain_ns = grain;
}

// The counting sort of the buckets and cells on teams of 1 to 9: every
// bucket lists its items in descending order, as one thread lists them,
// with more members than buckets, items all in one member's buckets,
// unsorted items (key 0) and no items at all.
TEST(GasCollisionPass, TheCountingSortListsEveryBucketAsOneThreadDoes) {
  std::mt19937 g(17);
  const struct {
    int64_t n, buckets;
    int32_t crowd;  // 0: keys anywhere; 1: all in the first 5 buckets
    const char* why;
  } cases[] = {
      {5000, 4000, 0, "about one item a bucket"},
      {5000, 3, 0, "fewer buckets than members"},
      {5000, 4000, 1, "every item in one member's buckets"},
      {0, 10, 0, "no items"},
      {1, 1, 0, "one item, one bucket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<int64_t> key(static_cast<size_t>(c.n));
    for (int64_t& k : key) {
      const int64_t range = c.crowd == 1 ? std::min<int64_t>(5, c.buckets) : c.buckets;
      k = g() % 7 == 0 ? 0 : 1 + static_cast<int64_t>(g() % static_cast<uint32_t>(range));
    }
    // One thread's lists: bucket by bucket, items descending.
    std::vector<int32_t> want_start(static_cast<size_t>(c.buckets) + 1, 1), want_list;
    for (int64_t b = 1; b <= c.buckets; ++b) {
      for (int64_t k = c.n - 1; k >= 0; --k)
        if (key[static_cast<size_t>(k)] == b) want_list.push_back(static_cast<int32_t>(100 + k));
      want_start[static_cast<size_t>(b)] = static_cast<int32_t>(want_list.size()) + 1;
    }
    for (int32_t team = 1; team <= 9; ++team) {
      SCOPED_TRACE(team);
      std::vector<int32_t> start(static_cast<size_t>(c.buckets) + 1, 0), list(static_cast<size_t>(c.n), -1);
      reserve_counting_sort(team, c.n);
#pragma omp parallel num_threads(team)
      team_counting_sort(key.data(), c.n, 100, c.buckets, start.data(), list.data());
      EXPECT_EQ(start, want_start);
      list.resize(want_list.size());
      EXPECT_EQ(list, want_list);
    }
  }
}

// The way a team runs the pass follows the timings: each way tried at the
// start, then the fastest one, the others tried again in turn once every
// probe_every passes, and a change of cost turns the choice.
TEST(GasCollisionPass, TeamTakesTheWayTheTimingsFindFaster) {
  GasSpeculationChooser chooser;
  // Two ways: one by one (0) and rounds on the whole team (1).
  const auto run = [&](int32_t passes, double on_all_cores, double one_by_one) {
    int32_t speculated = 0;
    for (int32_t k = 0; k < passes; ++k) {
      const int32_t way = chooser.choose(2);
      chooser.record(way, (way == 1 ? on_all_cores : one_by_one) * 1000.0, 1000);
      speculated += way == 1 ? 1 : 0;
    }
    return speculated;
  };
  // Searches on all cores twice as slow (dense collisions, two threads):
  // after the first tries only the probes take them.
  const int32_t passes = 4 * GasSpeculationChooser::probe_every;
  EXPECT_EQ(run(passes, 2e-6, 1e-6), GasSpeculationChooser::first_tries + 4);
  // Now faster (sparse collisions): the next probe turns the choice and it
  // stays, but for the probes of the one-by-one way.
  const int32_t turned = run(passes, 0.4e-6, 1e-6);
  EXPECT_GE(turned, passes - GasSpeculationChooser::probe_every - 4);
  EXPECT_LT(turned, passes);
  // A pass without searchers or with an unreadable time moves nothing:
  // the first tries are still owed, then the faster way is taken.
  GasSpeculationChooser fresh;
  fresh.record(1, 1.0, 0);
  fresh.record(0, std::nan(""), 10);
  std::vector<int32_t> ways;
  for (int k = 0; k < 5; ++k) {
    ways.push_back(fresh.choose(2));
    fresh.record(ways.back(), ways.back() == 1 ? 2e-3 : 1e-3, 1000);
  }
  EXPECT_EQ(ways, (std::vector<int32_t>{1, 1, 0, 0, 0}));
}

// Rounds that gain little on one by one (a few per cent, within what the
// timings of a busy machine vary) are not taken: on two threads the pass
// never settles on a way slower than one by one.
TEST(GasCollisionPass, RoundsOnlyWhenClearlyFasterThanOneByOne) {
  struct Case {
    int32_t ways;
    double seconds_per_searcher[4];
    int32_t kept;
    const char* why;
  };
  const Case cases[] = {
      {2, {1.0e-6, 0.95e-6}, 0, "rounds on two members 5 % faster: one by one"},
      {2, {1.0e-6, 1.0e-6}, 0, "as fast: one by one"},
      {2, {1.0e-6, 0.6e-6}, 1, "rounds clearly faster"},
      {4, {1.0e-6, 0.97e-6, 0.95e-6, 0.93e-6}, 0, "no way of rounds clearly faster"},
      {4, {1.0e-6, 0.97e-6, 0.7e-6, 0.93e-6}, 2, "rounds on four members"},
  };
  for (const Case& c : cases) {
    GasSpeculationChooser chooser;
    std::vector<int32_t> taken(static_cast<size_t>(c.ways), 0);
    const int32_t passes = 4 * GasSpeculationChooser::probe_every;
    for (int32_t k = 0; k < passes; ++k) {
      const int32_t way = chooser.choose(c.ways);
      chooser.record(way, c.seconds_per_searcher[way] * 1000.0, 1000);
      taken[static_cast<size_t>(way)] += 1;
    }
    // Only the first tries and the probes take the other ways.
    EXPECT_GE(taken[static_cast<size_t>(c.kept)], passes - c.ways * GasSpeculationChooser::first_tries - 4) << c.why;
  }
}

// On eight threads: one by one, or rounds on 2, 4 or all 8 members. Where
// four members are fastest (eight meet at more cost than they search
// faster) the pass takes four, and the probes visit each other way in turn.
TEST(GasCollisionPass, TheRoundsTakeTheTeamSizeTheTimingsFindFastest) {
  ASSERT_EQ(gas_collision_ways(8), 4);
  EXPECT_EQ(gas_rounds_members(1, 8), 2);
  EXPECT_EQ(gas_rounds_members(2, 8), 4);
  EXPECT_EQ(gas_rounds_members(3, 8), 8);
  EXPECT_EQ(gas_collision_ways(3), 3);
  EXPECT_EQ(gas_rounds_members(2, 3), 3);
  EXPECT_EQ(gas_collision_ways(1), 1);
  GasSpeculationChooser chooser;
  const double seconds_per_searcher[4] = {1.0e-6, 0.7e-6, 0.4e-6, 0.5e-6};
  std::vector<int32_t> taken(4, 0), first;
  const int32_t passes = 6 * GasSpeculationChooser::probe_every;
  for (int32_t k = 0; k < passes; ++k) {
    const int32_t way = chooser.choose(4);
    if (k < 4 * GasSpeculationChooser::first_tries) first.push_back(way);
    chooser.record(way, seconds_per_searcher[way] * 1000.0, 1000);
    taken[static_cast<size_t>(way)] += 1;
  }
  EXPECT_EQ(first, (std::vector<int32_t>{3, 3, 2, 2, 1, 1, 0, 0}));
  // 8 first tries and 6 probes, two for each of the three other ways.
  EXPECT_EQ(taken[2], passes - 8 - 6 + 2);
  EXPECT_EQ(taken[0], 2 + 2);
  EXPECT_EQ(taken[1], 2 + 2);
  EXPECT_EQ(taken[3], 2 + 2);
}

// The master of the rounds waits for the searches of a round, not for the
// members: with no helper awake it searches the whole window itself, and a
// helper that wakes late joins the round then open, never the one it missed.
TEST(TeamGate, TheMasterFinishesARoundWithoutItsHelpers) {
  TeamGate gate;
  gate.open_round(100);
  int32_t first = 0, end = 0, taken = 0;
  while (gate.take(1, 30, first, end)) {
    EXPECT_EQ(first, taken);
    taken = end;
    gate.searched(end - first);
  }
  EXPECT_EQ(taken, 100);
  gate.wait_for_searches(100);  // returns: every searcher is searched
  gate.open_round(80);
  // A helper still in round 1 finds nothing of it left, and takes nothing
  // of round 2 for it.
  EXPECT_FALSE(gate.take(1, 30, first, end));
  int32_t count = 0;
  EXPECT_EQ(gate.wait_for_round(0, count), 2u);
  EXPECT_EQ(count, 80);
  ASSERT_TRUE(gate.take(2, 30, first, end));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 30);
  gate.open_round(0);
  EXPECT_EQ(gate.wait_for_round(2, count), 3u);
  EXPECT_EQ(count, 0);
}

// Helpers that sleep at random between rounds: every searcher of every
// round is taken exactly once, and only within its own round.
TEST(TeamGate, EverySearcherOfARoundIsTakenOnceByWhoeverIsAwake) {
  constexpr int32_t rounds = 300, helpers = 3;
  std::vector<int32_t> sizes(rounds);
  std::mt19937 g(5);
  for (int32_t& n : sizes) n = 1 + static_cast<int32_t>(g() % 2000);
  std::vector<std::atomic<int32_t>> taken(2000);
  std::atomic<int32_t> wrong_round{0};
  std::atomic<int32_t> current{0};
  TeamGate gate;
  const auto work = [&](uint64_t round, int32_t piece) {
    int32_t first = 0, end = 0;
    while (gate.take(round, piece, first, end)) {
      if (current.load() != static_cast<int32_t>(round)) wrong_round += 1;
      for (int32_t k = first; k < end; ++k) taken[static_cast<size_t>(k)] += 1;
      gate.searched(end - first);
    }
  };
  std::vector<std::thread> team;
  for (int32_t h = 0; h < helpers; ++h)
    team.emplace_back([&, h] {
      std::mt19937 own(static_cast<uint32_t>(11 + h));
      uint64_t seen = 0;
      for (;;) {
        int32_t count = 0;
        seen = gate.wait_for_round(seen, count);
        if (count == 0) return;
        if (own() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(own() % 200));
        work(seen, 7);
      }
    });
  int32_t wrong_count = 0;
  for (int32_t k = 0; k < rounds; ++k) {
    const int32_t n = sizes[static_cast<size_t>(k)];
    for (std::atomic<int32_t>& t : taken) t = 0;
    current = k + 1;
    gate.open_round(n);
    work(static_cast<uint64_t>(k + 1), 5);
    gate.wait_for_searches(n);
    for (int32_t q = 0; q < 2000; ++q) wrong_count += taken[static_cast<size_t>(q)] != (q < n ? 1 : 0) ? 1 : 0;
  }
  current = rounds + 1;
  gate.open_round(0);
  for (std::thread& t : team) t.join();
  EXPECT_EQ(wrong_count, 0);
  EXPECT_EQ(wrong_round, 0);
}

TEST(GasCollisionPass, GridIndexTruncatesTowardZeroWithinBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double u;
    int32_t index;
    const char* why;
  } cases[] = {
      {0.0, 1, "the first bucket"},
      {0.999, 1, "still the first"},
      {2.5, 3, "down to the whole number"},
      {-0.5, 1, "toward zero, not down: slightly below the grid is bucket 1"},
      {-1.5, 0, "toward zero below the grid"},
      {1e9, 1000000001, "the upper bound itself"},
      {1e9 + 0.5, 1000000001, "beyond it: held at the bound"},
      {inf, 1000000001, "infinity: held at the bound"},
      {-1e9, -999999999, "the lower bound itself"},
      {-1e9 + 0.5, -999999998, "just inside it"},
      {-inf, -999999999, "minus infinity: held at the bound"},
      {nan, -999999999, "NaN counts as very low"},
  };
  for (const auto& c : cases) EXPECT_EQ(particle_grid::truncated_index(c.u), c.index) << c.why;
}

}  // namespace gas_collision_pass_test
