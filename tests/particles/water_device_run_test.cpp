// The water decks of SPH-type particles with the particle step on one
// emulated device (*GPU switch 3, KESTOVA_EMULATED_GPUS=1): the device
// computes the host's update, so each deck passes the host test's checks
// unchanged (tests/particles/water_checks.h), each check still fails with
// its cause removed, the dam break's surge front follows the host run's,
// and every history file is the same on one host thread and on all. The
// SPH sensors' rows of a device step, which runs the SPH-type pass and the
// motion in one call, show the step's start beside the pass's pressures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "particles/particle_result_states.h"
#include "particles/particle_sph_update.h"
#include "particles/water_checks.h"
#include "run/kestova_run.h"

namespace water_device_run_test {

namespace fs = std::filesystem;
using namespace water_checks;
using kestova_run::RunResult;

class WaterOnDevice : public kestova_run::PassiveKestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    PassiveKestovaRun::TearDown();
  }
  std::string deck(const std::string& name) {
    copy_deck(name, "particles");
    return read(folder_ / name);
  }
  // Runs the deck text into its own folder: with the particle step on the
  // emulated device, or on the host. The folder of the run.
  fs::path run_deck(const std::string& text, const std::string& name, bool device = true) {
    write(name + ".k", device ? "*GPU\n0, 0, 1\n" + text : text);
    if (device)
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    else
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    if (device) {
      EXPECT_NE(read(folder_ / name / "kestova.info").find("Particle blast              on"), std::string::npos)
          << "the particle step ran on the host";
    }
    return folder_ / name;
  }
  std::vector<ParticleState> states_on_device(const std::string& text, const std::string& name) {
    return particle_states(run_deck(text, name));
  }
  // The deck on the device on one host thread and on every thread of the
  // machine: every history file the same, byte for byte (dt.out but its
  // clock column).
  void expect_the_same_files_on_one_and_all_threads(const std::string& text, const std::string& name) {
    const int all = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    ::setenv("KESTOVA_THREAD_WORK", "0", 1);  // every loop shares its work out
    ::setenv("OMP_NUM_THREADS", "1", 1);
    const fs::path one = run_deck(text, name + "_one");
    ::setenv("OMP_NUM_THREADS", std::to_string(all).c_str(), 1);
    const fs::path many = run_deck(text, name + "_all");
    ::unsetenv("OMP_NUM_THREADS");
    ::unsetenv("KESTOVA_THREAD_WORK");
    int compared = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(one)) {
      const std::string file = e.path().filename().string();
      if (e.path().extension() != ".out") continue;
      SCOPED_TRACE(file);
      ASSERT_TRUE(fs::exists(many / file));
      std::string a = read(one / file), b = read(many / file);
      if (file == "dt.out") a = without_clock(a), b = without_clock(b);
      EXPECT_FALSE(kestova_run::number_rows(a).empty());
      EXPECT_TRUE(a == b) << file << " differs between 1 and " << all << " threads";
      ++compared;
    }
    EXPECT_GE(compared, 4) << "history files of the run";
  }

 private:
  // dt.out's rows without their last field, the wall clock.
  static std::string without_clock(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] != '#') {
        const size_t last = line.find_last_not_of(' ');
        const size_t cut = line.find_last_of(' ', last);
        line = cut == std::string::npos ? line : line.substr(0, cut);
      }
      out += line + "\n";
      at = end + 1;
    }
    return out;
  }
};

TEST_F(WaterOnDevice, TheTankHoldsTheHostChecks) {
  const fs::path run = run_deck(deck("water_tank.k"), "tank");
  expect_tank_checks(particle_states(run));
  expect_tank_energy_checks(run);
}

TEST_F(WaterOnDevice, EachTankCheckFailsWithoutItsCause) {
  expect_tank_checks_fail_without_their_cause(
      deck("water_tank.k"), [this](const std::string& text, const std::string& name) { return states_on_device(text, name); });
}

TEST_F(WaterOnDevice, WaterSettlingHoldsTheHostChecks) {
  expect_water_settling_checks(run_deck(deck("water_settling.k"), "settling"));
}

// The surge front of the device run within 2 % of the host run's at every
// state of 1 <= T <= 2.5: the device computes the host's update in its own
// neighbour order and single-precision sums, and each run is within 1.2 %
// of the frictionless collapse computed apart.
TEST_F(WaterOnDevice, TheDamBreakHoldsTheHostChecksAndFollowsTheHostFront) {
  const std::string text = deck("dam_break.k");
  const auto states = states_on_device(text, "dam");
  expect_whole_column(states);
  EXPECT_EQ(front_behind_ritter(states), "");
  expect_the_column_collapses(states);
  EXPECT_EQ(front_follows_the_inviscid_collapse(states), "");
  const auto host = particle_states(run_deck(text, "dam_host", false));
  ASSERT_EQ(host.size(), states.size());
  const SurgeFront collapse = inviscid_collapse();
  int compared = 0;
  double apart = 0.0, host_off = 0.0, device_off = 0.0;
  for (size_t k = 0; k < host.size(); ++k) {
    ASSERT_NEAR(states[k].time, host[k].time, 1e-9);
    const double T = scaled_time(host[k].time);
    if (T < 1.0 || T > 2.5) continue;
    ++compared;
    EXPECT_NEAR(front(states[k]), front(host[k]), 0.02 * front(host[k])) << "T = " << T;
    apart = std::max(apart, std::fabs(front(states[k]) / front(host[k]) - 1.0));
    host_off = std::max(host_off, std::fabs(front(host[k]) / column_width / collapse.at(T) - 1.0));
    device_off = std::max(device_off, std::fabs(front(states[k]) / column_width / collapse.at(T) - 1.0));
  }
  EXPECT_GE(compared, 10);
  std::printf("dam break, 1 <= T <= 2.5: device front within %.2e of the host's; host within %.2e, device within "
              "%.2e of the frictionless collapse\n",
              apart, host_off, device_off);
}

// The benchmark's dam break (make bench-dam-break) on the device beside
// the host: 20,000 particles, the device's front within 3 % of the
// converged frictionless collapse and never one spacing (2 mm) ahead of
// Ritter's front, within 2 % of the host's for 1 <= T <= 2.5; the cost of
// the particle update ("discrete particles" of the run report) per
// particle-step on both paths printed, all threads.
TEST_F(WaterOnDevice, DISABLED_TwentyThousandParticlesOfTheBenchmark) {
  const std::string text = twenty_thousand_particle_dam_break(deck("dam_break.k"));
  const auto states = states_on_device(text, "dam_fine");
  const auto host = particle_states(run_deck(text, "dam_fine_host", false));
  const SurgeFront collapse = converged_inviscid_collapse();
  ASSERT_EQ(host.size(), states.size());
  double apart = 0.0, closest = 1e30;
  for (size_t k = 0; k < states.size(); ++k) {
    ASSERT_EQ(states[k].in_use.size(), 20000u);
    ASSERT_NEAR(states[k].time, host[k].time, 1e-9);
    const double T = scaled_time(states[k].time), Z = front(states[k]) / column_width;
    closest = std::min(closest, 1.0 + 2.0 * T - Z);
    if (T < 1.0 || T > 2.5) continue;
    apart = std::max(apart, std::fabs(front(states[k]) / front(host[k]) - 1.0));
    EXPECT_NEAR(front(states[k]), front(host[k]), 0.02 * front(host[k])) << "T = " << T;
  }
  EXPECT_EQ(front_within(states, collapse, 0.03), "") << "the converged frictionless collapse within 3 %";
  EXPECT_LE(-closest, 0.002 / column_width) << "one spacing (2 mm) ahead of Ritter's front at most";
  // Microseconds of the particle update per particle-step of a run.
  const auto cost = [this](const std::string& name) {
    const std::string info = read(folder_ / name / "kestova.info");
    const size_t at = info.find("\n discrete particles ");
    const auto steps = kestova_run::number_rows(read(folder_ / name / "dt.out"));
    if (at == std::string::npos || steps.empty()) return -1.0;
    const double seconds = std::stod(info.substr(at + 21));
    return 1e6 * seconds / (20000.0 * steps.back().at(10));
  };
  const double device = cost("dam_fine"), on_host = cost("dam_fine_host");
  std::printf("bench: dam break 20000 SPH-type particles on the device: front within %.2e of the host's for "
              "1 <= T <= 2.5, smallest margin to Ritter's front %.4f a; particle update %.3f us per particle-step "
              "on the device, %.3f on the host (%.1f times)\n",
              apart, closest, device, on_host, device / on_host);
}

TEST_F(WaterOnDevice, EachDamBreakCheckFailsWithoutItsCause) {
  expect_column_checks_fail_without_their_cause(
      deck("dam_break.k"), [this](const std::string& text, const std::string& name) { return states_on_device(text, name); });
}

// A sheet of water (water_settling.k's block cut to one layer of 64
// particles) thrown at 20 m/s at the floor, without gravity. Particles
// that cross the floor within a step stop on it and lose their normal
// kinetic energy: the faces' work (energy.out's column 17, contact
// damping) books it. On the device the balance keeps its start within
// 1e-3 of the sheet's kinetic energy in every row, and the faces took
// what they took on the host. (The device's faces' work once stayed on
// the device: the balance fell by it, 1.3 %.)
TEST_F(WaterOnDevice, WaterStoppedByTheFloorBooksTheFacesWork) {
  std::string text = deck("water_settling.k");
  text = kestova_run::replaced_once(text, "    0,    0,  512\n", "    0,    0,   64\n");
  text = kestova_run::replaced_once(text, "  0.0, 0.0, 0.02, 0.04, 0.04, 0.06", "  0.0, 0.0, 0.02, 0.04, 0.04, 0.025");
  text = kestova_run::replaced_once(
      text, "*LOAD_GRAVITY",
      "*INITIAL_VELOCITY\n    9,    3,   0.0,  0.0, -20.0, 0, 0, 0\n    0,    0,    0,    0,    0,    0\n*LOAD_GRAVITY");
  text = kestova_run::without_keyword(text, "*LOAD_GRAVITY");
  const auto device = kestova_run::number_rows(read(run_deck(text, "sheet") / "energy.out"));
  const auto host = kestova_run::number_rows(read(run_deck(text, "sheet_host", false) / "energy.out"));
  ASSERT_GE(device.size(), 30u);
  ASSERT_EQ(device.size(), host.size());
  const double kinetic = device.front()[18];
  EXPECT_NEAR(kinetic, 0.5 * 0.064 / 8.0 * 20.0 * 20.0, 1e-3 * kinetic);
  for (const auto& row : device) EXPECT_NEAR(row.back(), device.front().back(), 1e-3 * kinetic) << "time " << row[0];
  EXPECT_GT(device.back()[16], 3e-3 * kinetic) << "the floor stopped particles";
  EXPECT_NEAR(device.back()[16], host.back()[16], 1e-3 * kinetic);
}

TEST_F(WaterOnDevice, TheShockTubeHoldsTheHostChecks) {
  expect_the_checks(tube_run(run_deck(deck("water_shock_tube.k"), "tube")));
}

TEST_F(WaterOnDevice, EachShockTubeCheckFailsWithTheBlocksAtRest) {
  expect_tube_checks_fail_with_the_blocks_at_rest(
      deck("water_shock_tube.k"),
      [this](const std::string& text, const std::string& name) { return tube_run(run_deck(text, name)); });
}

class WaterOnDeviceThreads : public WaterOnDevice, public testing::WithParamInterface<const char*> {};

TEST_P(WaterOnDeviceThreads, TheHistoriesAreTheSameOnOneAndAllHostThreads) {
  const std::string name = GetParam();
  expect_the_same_files_on_one_and_all_threads(deck(name + ".k"), name);
}

INSTANTIATE_TEST_SUITE_P(Decks, WaterOnDeviceThreads,
                         testing::Values("water_tank", "water_settling", "dam_break", "water_shock_tube"));

// ------------------------------------------------ sensor rows of a step

// What the SPH sensors' row writer saw: the SPH-type particles' positions,
// velocities and pressures, and how often it ran.
struct SeenByTheRows {
  std::vector<float> coord, velo, pressure;
  int calls = 0;
};
SeenByTheRows seen_by_the_rows;
const SphParticles* particles_of_the_rows = nullptr;

void record_the_rows() {
  const SphParticles& a = *particles_of_the_rows;
  SeenByTheRows& s = seen_by_the_rows;
  ++s.calls;
  s.coord.assign(a.coord + 4 * (a.first - 1), a.coord + 4 * (a.first - 1 + a.count));
  s.velo.assign(a.velo + 4 * (a.first - 1), a.velo + 4 * (a.first - 1 + a.count));
  s.pressure.assign(a.pressure + a.first - 1, a.pressure + a.first - 1 + a.count);
}

// One gas particle, then three SPH-type ones, with a step that moves
// them and gives them new pressures in one call, as the device's does.
class SphSensorRowsOfADeviceStep : public testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 16; ++k) coord[k] = 0.1f * k, velo[k] = -1.0f * k;
    a.first = 2;
    a.count = 3;
    a.coord = coord;
    a.velo = velo;
    a.pressure = pressure;
    particles_of_the_rows = &a;
    seen_by_the_rows = {};
  }
  void TearDown() override {
    pending_sph_sensor_rows = nullptr;
    particles_of_the_rows = nullptr;
  }
  void step() {
    for (int k = 0; k < 16; ++k) coord[k] += 1.0f, velo[k] += 2.0f;
    for (float& p : pressure) p = 7.0f;
  }
  float coord[16] = {}, velo[16] = {}, pressure[4] = {};
  SphParticles a;
  std::vector<float> kept;
};

TEST_F(SphSensorRowsOfADeviceStep, TheRowsShowTheStartOfTheStepAndThePressuresOfItsPass) {
  const std::vector<float> start_coord(coord, coord + 16), start_velo(velo, velo + 16);
  pending_sph_sensor_rows = record_the_rows;
  ASSERT_TRUE(keep_sph_sensor_motion(a, kept));
  EXPECT_EQ(seen_by_the_rows.calls, 0) << "written before the pass";
  step();
  write_sph_sensor_rows_before_motion(a, kept);
  ASSERT_EQ(seen_by_the_rows.calls, 1);
  EXPECT_EQ(pending_sph_sensor_rows, nullptr);
  EXPECT_EQ(seen_by_the_rows.coord, std::vector<float>(start_coord.begin() + 4, start_coord.end()));
  EXPECT_EQ(seen_by_the_rows.velo, std::vector<float>(start_velo.begin() + 4, start_velo.end()));
  EXPECT_EQ(seen_by_the_rows.pressure, std::vector<float>(3, 7.0f));
  // The moved particles stand where the step took them.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(coord[k], start_coord[k] + 1.0f) << k;
    EXPECT_EQ(velo[k], start_velo[k] + 2.0f) << k;
  }
}

// Without rows pending nothing is kept or written; with rows pending and
// no SPH-type particles (no pass to wait for) they are written at once.
TEST_F(SphSensorRowsOfADeviceStep, WithoutRowsOrWithoutParticlesNothingWaitsForTheStep) {
  EXPECT_FALSE(keep_sph_sensor_motion(a, kept));
  EXPECT_EQ(seen_by_the_rows.calls, 0);
  EXPECT_TRUE(kept.empty());
  pending_sph_sensor_rows = record_the_rows;
  a.count = 0;
  EXPECT_FALSE(keep_sph_sensor_motion(a, kept));
  EXPECT_EQ(seen_by_the_rows.calls, 1);
  EXPECT_EQ(pending_sph_sensor_rows, nullptr);
}

}  // namespace water_device_run_test
