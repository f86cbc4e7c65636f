// A TNT sphere detonating in a closed box of air (every face reflecting, no
// structure), through the program: "particle_domain.out" starts with the
// charge's and the air's energy, keeps it, burns the whole charge, books
// no flux and no contact work, and keeps the net momentum at the level of
// the particles' thermal noise; the file is the same on any thread count,
// another seed passes too, and each check fails once its cause is removed.
#include <gtest/gtest.h>

#include <string>

#include "detonation_box_checks.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;
namespace box_checks = detonation_box_checks;
using box_checks::BoxHistory;

class DetonationBoxRun : public PassiveKestovaRun {
 protected:
  std::string deck() {
    copy_deck("detonation_box.k", "particles");
    return read(folder_ / "detonation_box.k");
  }
  BoxHistory result(const std::string& domain_text, const std::string& folder) {
    return box_checks::box_history(domain_text, read(folder_ / folder / "kestova.info"));
  }
  BoxHistory run_deck(const std::string& text, const std::string& name) {
    write(name + ".k", text);
    const RunResult r = run({"i=" + name + ".k", "o=" + name + "/"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return result(read(folder_ / name / "particle_domain.out"), name);
  }
};

TEST_F(DetonationBoxRun, TheChargesEnergyStaysInTheClosedBox) {
  deck();
  const auto files = expect_same_histories_on_thread_counts("detonation_box.k", {"particle_domain.out"}, 20);
  const BoxHistory r = result(files.at("particle_domain.out"), "threads1");
  box_checks::expect_every_check(r);
  // The charge did burn: the chemical energy of the first row is most of
  // the total, and it all went into the gas.
  EXPECT_GT(r.rows.front()[5], 0.5 * box_checks::total_energy(r.rows.front()));
}

TEST_F(DetonationBoxRun, AnotherSeedPassesToo) {
  const std::string text = kestova_run::with_seed(deck(), 5);
  box_checks::expect_every_check(run_deck(text, "seed5"));
}

// Each check run once with its cause removed must fail there.
TEST_F(DetonationBoxRun, EachCheckFailsWithoutItsCause) {
  box_checks::expect_each_check_fails_without_its_cause(
      deck(), [&](const std::string& text, const std::string& name) { return run_deck(text, name); });
}

}  // namespace
