// Contact verification decks through the whole program, checked on their
// time-history files against closed forms: the head-on impact of two bars
// with *CONTACT, a block sliding to a stop under gravity with friction (and
// gliding on without), and an elastic ball dropped on a plate with
// *CONTACT_LEGACY. Each check also runs once on the same deck without its
// contact definition, where the bodies pass through each other and the
// check must fail, so that none passes vacuously. The figures measured are
// printed with the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/ball_mesh.h"
#include "run/contact_verify_checks.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::RunResult;
namespace fs = std::filesystem;
using namespace contact_verify;

// Runs the binary on one thread with its waiting threads asleep: the decks
// are small, and make test runs several tests side by side.
class ContactVerify : public kestova_run::SingleThreadRun {
 protected:

  // The deck of tests/decks/contact_verify/ as text.
  static std::string deck(const std::string& name) {
    return read(fs::path(KESTOVA_DECKS) / "contact_verify" / name);
  }

  // Writes the deck into the test's folder and runs it.
  void run_deck(const std::string& name, const std::string& text) {
    write(name, text);
    const RunResult r = run({"i=" + name});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // The data rows of a time-history file as numbers.
  std::vector<Row> history(const std::string& file) {
    return kestova_run::number_rows(read(folder_ / file));
  }

  // The deck without its contact keyword (all of its cards, up to the next
  // keyword).
  static std::string without(const std::string& text, const std::string& keyword) {
    return kestova_run::without_keyword(text, keyword);
  }

  static std::string replaced(const std::string& text, const std::string& from,
                              const std::string& to) {
    return kestova_run::replaced_once(text, from, to);
  }
};

TEST_F(ContactVerify, BarsMeetingHeadOnExchangeTheirVelocitiesAfterTwoWaveTransits) {
  const std::string text = deck("bar_impact.k");
  run_deck("bar_impact.k", text);
  std::string figures;
  const Failures with = bar_impact_failures(history("part.out"), history("energy.out"), history("contact.out"), figures);
  std::printf("bar impact: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  run_deck("bar_impact.k", without(text, "*CONTACT"));
  const Failures no_contact = bar_impact_failures(history("part.out"), history("energy.out"), {}, figures);
  EXPECT_NE(std::find(no_contact.begin(), no_contact.end(), "velocities exchanged within 3 % of v"), no_contact.end())
      << "the bars did not pass through each other: " << figures;
}

TEST_F(ContactVerify, BlockSlidingUnderGravityStopsAtTheFrictionDecelerationAndGlidesWithoutFriction) {
  const std::string text = deck("sliding_block.k");
  const std::string friction_card = "6, 1, 6, 2, 0.3, 0.0, 0.0, 0.0";
  std::string figures;
  run_deck("sliding_block.k", text);
  const Failures with = sliding_failures(history("part.out"), 0.3, figures);
  std::printf("sliding block: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  run_deck("sliding_block.k", replaced(text, friction_card, "6, 1, 6, 2, 0.0, 0.0, 0.0, 0.0"));
  const Failures gliding = gliding_failures(history("part.out"), figures);
  std::printf("sliding block: %s\n", figures.c_str());
  EXPECT_TRUE(gliding.empty()) << testing::PrintToString(gliding) << "\n" << figures;

  // Without contact the block falls through the plate at v0.
  run_deck("sliding_block.k", without(text, "*CONTACT"));
  const Failures sliding = sliding_failures(history("part.out"), 0.3, figures);
  EXPECT_NE(std::find(sliding.begin(), sliding.end(), "deceleration mu g within 2 %"), sliding.end()) << figures;
  const Failures falling = gliding_failures(history("part.out"), figures);
  EXPECT_NE(std::find(falling.begin(), falling.end(), "stays on the plate"), falling.end()) << figures;
}

TEST_F(ContactVerify, ElasticBallDroppedOnAPlateReboundsAfterHertzsContactTime) {
  write("ball_mesh.inc", ball_include(6, 1e-6));
  const std::string text = deck("ball_drop.k");
  run_deck("ball_drop.k", text);
  std::string figures;
  const Failures with = ball_drop_failures(history("part.out"), history("energy.out"), history("contact.out"), figures);
  std::printf("ball drop: %s\n", figures.c_str());
  EXPECT_TRUE(with.empty()) << testing::PrintToString(with) << "\n" << figures;

  run_deck("ball_drop.k", without(text, "*CONTACT_LEGACY"));
  const Failures no_contact = ball_drop_failures(history("part.out"), history("energy.out"), {}, figures);
  EXPECT_NE(std::find(no_contact.begin(), no_contact.end(), "rebound speed between 0.9 v and v"), no_contact.end())
      << "the ball did not pass through the plate: " << figures;
}

}  // namespace
