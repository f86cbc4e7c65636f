// The particle step on one emulated device (*GPU switch 3) against the
// host's own checks, through the program: the detonation box keeps every
// bound of its host test (the start at the reference energy, the total
// within 1e-4, the whole charge burned, no flux and no contact work, the
// net momentum at the level of the thermal noise), writes the same history
// files on one host thread and on all of them, and each check still fails
// on the device once its cause is removed; a switch-3 deck without a device
// stops. The paths agree in integrals only (the device's mutual choice of
// partners and its own flow cells), so the device run is held to the
// host's bounds, not to the host's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "detonation_box_checks.h"
#include "run/kestova_run.h"

namespace {

namespace device_box_checks = detonation_box_checks;

// The deck's text with the card that steps its particles on one device.
std::string on_the_device(const std::string& text) { return "*GPU\n0, 0, 1\n" + text; }

class ParticleDeviceRun : public kestova_run::PassiveKestovaRun {
 protected:
  void SetUp() override {
    PassiveKestovaRun::SetUp();
    ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    PassiveKestovaRun::TearDown();
  }
  std::string box_deck() {
    copy_deck("detonation_box.k", "particles");
    return read(folder_ / "detonation_box.k");
  }
  device_box_checks::BoxHistory box_run(const std::string& text, const std::string& name) {
    write(name + ".k", text);
    const kestova_run::RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return device_box_checks::box_history(read(folder_ / name / "particle_domain.out"),
                                          read(folder_ / name / "kestova.info"));
  }
};

// Every host thread of the machine: the device run's sums are formed in a
// fixed order whatever the team.
int all_threads() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

TEST_F(ParticleDeviceRun, TheDetonationBoxKeepsTheHostsBoundsOnTheDevice) {
  write("device_box.k", on_the_device(box_deck()));
  const auto files = expect_same_histories_on_thread_counts("device_box.k", {"particle_domain.out", "energy.out"},
                                                            20, all_threads());
  EXPECT_NE(read(folder_ / "threads1" / "kestova.info").find("Particle blast              on"), std::string::npos);
  const device_box_checks::BoxHistory r = device_box_checks::box_history(
      files.at("particle_domain.out"), read(folder_ / "threads1" / "kestova.info"));
  device_box_checks::expect_every_check(r);
  EXPECT_GT(r.rows.front()[5], 0.5 * device_box_checks::total_energy(r.rows.front()));
}

TEST_F(ParticleDeviceRun, EachDetonationBoxCheckFailsWithoutItsCauseOnTheDevice) {
  device_box_checks::expect_each_check_fails_without_its_cause(
      on_the_device(box_deck()),
      [&](const std::string& text, const std::string& name) { return box_run(text, name); });
}

// A deck that asks for the particle step on the device, run where there is
// none: the run stops at its set-up (no history written), never steps the
// particles on the host instead.
TEST_F(ParticleDeviceRun, WithoutADeviceASwitchThreeDeckStops) {
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  write("device_box.k", on_the_device(box_deck()));
  const kestova_run::RunResult r = run({"i=device_box.k", "o=out/"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: No device supporting CUDA\n"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "particle_domain.out"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out" / "energy.out"));
}

}  // namespace
