// Unit labels of user-curve header lines.
#include "report/unit_labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input/temp_folder.h"

namespace {

// The star in a name marks its end, where the unit text is attached; line is the expected header
// without its newline.
struct LabelCase {
  const char* name;
  int32_t quantity, unit_system;
  const char* line;
  const char* reason;
};

using UnitLabelTest = TempFolderTest;

// These names already hold the opening brace, so the unit text only adds the closing one: "#.{Load
// *" loses star and blanks, then gets " [kN]}". Without a unit system the brace is still closed,
// but a quantity without unit text leaves it open.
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
    // Mode "w" empties the file for each case, and it is closed before reading so that the
    // buffered line is on disk.
    std::FILE* file = std::fopen("header.out", "w");
    write_function_curve_header(file, c.name, c.quantity, c.unit_system);
    std::fclose(file);
    EXPECT_EQ(read_file("header.out"), std::string(c.line) + "\n") << c.reason;
  }
}

// System 0 leaves out the bracketed unit, except where the unit is the same in every system, as
// for rotation. Code 100 is time in seconds whatever the system, while code 3 follows it: ms in
// system 5. Code 100 has a label although 31, 99 and 101 do not.
TEST(QuantityLabels, LabelTableCases) {
  const struct {
    int32_t quantity, unit_system;
    const char* label;
  } cases[] = {
      {3, 5, "{Time [ms]}"},         {100, 5, "{Time [s]}"},         {100, 0, "{Time [s]}"},
      {6, 0, "{Energy}"},            {13, 0, "{Rotation [rad]}"},    {24, 9, "{Damage [-]}"},
      {6, 2, "{Energy [mJ]}"},       {10, 2, "{Force [N]}"},         {10, 5, "{Force [kN]}"},
      {8, 4, "{Temperature [F]}"},   {27, 6, "{Pressure [dPa]}"},    {16, 7, "{Momentum [mNs]}"},
      {17, 7, "{Impulse intensity [kPa*s]}"},                         {20, 3, "{Time step size [us]}"},
      {30, 1, "{Torque [Nm]}"},      {25, 3, "{Effective plastic strain [-]}"},
      {29, 2, "{Flow [tonne/s]}"},   {11, 1, ""},                    {15, 1, ""},
      {0, 1, ""},                    {-3, 2, ""},                    {31, 2, ""},
      {99, 2, ""},                   {101, 2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(label_for_quantity(c.quantity, c.unit_system), c.label)
        << "code " << c.quantity << " in system " << c.unit_system;
}

// Here the name has no brace of its own, so the label brings both. The star gives way to one blank
// and the label, or to nothing when the label is empty, leaving no trailing blank.
TEST(QuantityLabels, HeaderLineIsTheNameAndTheLabel) {
  EXPECT_EQ(curve_header_line("#! Internal - elastic energy*", 6, 2),
            "#! Internal - elastic energy {Energy [mJ]}");
  EXPECT_EQ(curve_header_line("#. Time*", 3, 1), "#. Time {Time [s]}");
  for (const int32_t code : {0, 11, 15})
    EXPECT_EQ(curve_header_line("#! Resultant reaction torque*", code, 2), "#! Resultant reaction torque")
        << "code " << code << " has no label: the line ends with the name";
}

}  // namespace
