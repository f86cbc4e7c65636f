// The run information of the result database: the simulation date is the
// date and time alone, without the rulers of the run report's date line.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "output/result_output.h"

namespace run_information_date_test {

TEST(RunInformation, SimulationDateIsTheStampWithoutRulers) {
  bool found = false;
  for (const RunInformationRow& row : result_run_information()) {
    if (row.label != "Simulation Date") continue;
    found = true;
    EXPECT_TRUE(std::regex_match(row.value, std::regex(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d [AP]M)")))
        << row.value;
  }
  EXPECT_TRUE(found);
}

}  // namespace run_information_date_test
