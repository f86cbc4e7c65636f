// The model information of the timing report through the program: the
// eroded mass as a share of the model's whole mass.
#include <gtest/gtest.h>

#include <string>

#include "run/kestova_run.h"

namespace eroded_mass_run_test {

using namespace kestova_run;

// Three of the bar's four cubes erode: 3 x 7850 kg of 31400 kg, 75 %, on the
// screen and in the run report.
TEST_F(KestovaRun, ErodedMassIsShownAgainstTheWholeModelMass) {
  copy_deck("eroding_bar.k");
  const RunResult r = run({"i=eroding_bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string line = " eroded mass                   0.236D+05   (75.0%)\n";
  EXPECT_NE(r.output.find(" MODEL INFORMATION\n added mass                          0.0   (0.0%)\n" + line),
            std::string::npos)
      << r.output;
  EXPECT_NE(read(folder_ / "kestova.info").find(line), std::string::npos);
}

}  // namespace eroded_mass_run_test
