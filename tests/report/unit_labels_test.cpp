// Unit labels of user-curve header lines.
#include "report/unit_labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input/temp_folder.h"

namespace {

struct LabelCase {
  const char* name;
  int32_t quantity, unit_system;
  const char* line;
  const char* reason;
};

using UnitLabelTest = TempFolderTest;

TEST_F(UnitLabelTest, HeaderLinesCarryTheUnitOfTheRunsSystem) {
  const LabelCase cases[] = {
      {"#.{Crush length*", 2, 2, "#.{Crush length [mm]}", "length in MMTONS"},
      {"#.{Energy*", 6, 4, "#.{Energy [in*lbf]}", "energy in IPS"},
      {"#.{Load  *", 10, 5, "#.{Load [kN]}", "blanks before the star are dropped"},
      {"#.{Heat*", 8, 4, "#.{Heat [F]}", "IPS temperature"},
      {"#.{Gap*", 23, 3, "#.{Gap [cm]}", "penetration as length"},
      {"#.{Torque*", 30, 7, "#.{Torque [Nmm]}", "torque as moment"},
      {"#.{Angle*", 13, 0, "#.{Angle [rad]}", "same unit in every system"},
      {"#.{Stress*", 5, 0, "#.{Stress }", "no unit system: the brace alone"},
      {"#.{Count*", 11, 1, "#.{Count", "quantity 11 has no unit text"},
      {"#.{Count*", 31, 1, "#.{Count", "quantity beyond the table"},
  };
  for (const LabelCase& c : cases) {
    std::FILE* file = std::fopen("header.out", "w");
    write_function_curve_header(file, c.name, c.quantity, c.unit_system);
    std::fclose(file);
    EXPECT_EQ(read_file("header.out"), std::string(c.line) + "\n") << c.reason;
  }
}

}  // namespace
