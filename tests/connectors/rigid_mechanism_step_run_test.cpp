// A mechanism of rigid bodies alone through the kestova executable: nothing
// bounds its time step, so the run asks for the maximum step of *TIME at
// set-up; given one, the pendulum on its joint of automatic stiffness swings
// with the period of a physical pendulum.
#include <cmath>
#include <regex>

#include "run/kestova_run.h"

namespace rigid_mechanism_step_run_test {

using kestova_run::number_rows;
using kestova_run::SingleThreadRun;

std::string pendulum() {
  std::ifstream in(std::filesystem::path(KESTOVA_DECKS) / "connector_verify" / "pendulum_revolute.k");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pendulum with its *TIME and *OUTPUT cards replaced.
std::string pendulum_with(const std::string& time_card, const std::string& output_card) {
  std::string deck = kestova_run::replaced_once(pendulum(), "2.85, 0.0, 0.0, 8.0e-5\n", time_card);
  return kestova_run::replaced_once(deck, "2.85, 0.005, 1.425\n", output_card);
}

// Without a maximum step: no element, spring, contact, joint stiffness or
// particle bounds the step, and the set-up stops at the *TIME card's field
// of the maximum step (the run took one step of the whole end time, in which
// the joint held nothing). A step curve or a stiff joint would bound it.
TEST_F(SingleThreadRun, RigidMechanismAsksForTheMaximumStep) {
  write("deck.k", pendulum_with("1.6\n", "1.6, 0.005, 2.0\n"));
  const auto r = run({"i=deck.k"});
  EXPECT_NE(r.exit_code, 0);
  const std::string message =
      "Nothing bounds the time step (no deformable element, spring, weld, glue, contact, joint stiffness or "
      "particle): give the maximum time step";
  EXPECT_NE(r.output.find("Error in command *TIME"), std::string::npos) << r.output;
  EXPECT_TRUE(std::regex_search(read(folder_ / "kestova.err"), std::regex("#E#TIME#deck\\.k#[0-9]+,4#")))
      << read(folder_ / "kestova.err");
  EXPECT_NE(read(folder_ / "kestova.err").find(message), std::string::npos);
  EXPECT_TRUE(number_rows(read(folder_ / "dt.out")).empty());
  // A joint of given stiffness bounds the step by its own.
  write("deck.k", kestova_run::replaced_once(pendulum_with("0.01\n", "0.01, 0.005, 2.0\n"),
                                             "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n",
                                             "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0e7\n"));
  EXPECT_EQ(run({"i=deck.k"}).exit_code, 0);
}

// With the maximum step of 80 us the pendulum (the support held, the bar
// released 2 degrees from the vertical) swings with the period
// 2 pi sqrt(I_p / (m g d)) of its mass properties as reported, within
// 0.5 %, over two periods.
TEST_F(SingleThreadRun, RigidPendulumWithAMaximumStepKeepsItsPeriod) {
  write("deck.k", pendulum_with("1.2, 0.0, 0.0, 8.0e-5\n", "1.2, 0.002, 2.0\n"));
  const auto r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string report = read(folder_ / "kestova.info");
  const size_t body = report.find("  RIGID BODY ID               2");
  ASSERT_NE(body, std::string::npos);
  std::istringstream lines(report.substr(body));
  double mass = 0.0, izz = 0.0, cx = 0.0, cy = 0.0;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.rfind("  Mass", 0) == 0) mass = std::stod(line.substr(30));
    if (line.rfind("  Center of gravity", 0) == 0) std::istringstream(line.substr(30)) >> cx >> cy;
    if (line.rfind("  Rotational inertia", 0) == 0) {
      // I_zz: the last value of the tensor's third row, two lines down.
      std::getline(lines, line);
      std::getline(lines, line);
      std::istringstream(line.substr(30)) >> izz >> izz >> izz;
    }
  }
  ASSERT_GT(mass, 0.0);
  ASSERT_GT(izz, 0.0);
  const double d = std::hypot(cx, cy), ip = izz + mass * d * d;
  const double period = 2.0 * M_PI * std::sqrt(ip / (mass * 9.81 * d)), start = 2.0 * M_PI / 180.0;
  std::vector<double> crossings;
  std::vector<std::vector<double>> bar;
  for (const auto& row : number_rows(read(folder_ / "rigid.out")))
    if (row.size() == 24 && row[1] == 2.0) bar.push_back(row);
  for (size_t i = 1; i < bar.size(); ++i) {
    const double a = start + bar[i - 1][13], b = start + bar[i][13];
    if ((a > 0.0) != (b > 0.0)) crossings.push_back(bar[i - 1][0] + a / (a - b) * (bar[i][0] - bar[i - 1][0]));
  }
  ASSERT_GE(crossings.size(), 3u);
  const size_t periods = (crossings.size() - 1) / 2;
  EXPECT_NEAR((crossings[2 * periods] - crossings[0]) / static_cast<double>(periods), period, 0.005 * period);
}

}  // namespace rigid_mechanism_step_run_test
