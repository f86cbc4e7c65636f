// Usage text, version banner and entity-type labels.
#include "input/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "run/run_control.h"

namespace {

TEST(Usage, TextKeepsTheTrailingBlanksOfItsOptionLines) {
  testing::internal::CaptureStdout();
  print_usage();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Usage: kestova [options]\n"
            "\n"
            " Options:\n"
            "   i=<input file>       Start an analysis with input file\n"
            "   d=<dump file>        Include data in dump file        \n"
            "   --version, -v        Print version number and exit    \n"
            "   o=<folder>           Write every output file into folder (made when missing)\n"
            "   m=<mode>             Check the decks without running them (see README)\n"
            "   l=<text>             Keep a label with the run\n"
            "   --compress           Compress the result database\n"
            "   --list-out           Write list_out.txt, the open time-history files\n"
            "   bm=<test>            Run benchmark test t<id>, gt<id> or g<device>t<id>\n"
            "   --list-bm            List the benchmark tests and exit\n");
}

TEST(Usage, VersionBannerCarriesTheFullVersionAndDateTexts) {
  testing::internal::CaptureStdout();
  print_version(version_text(), "Jan  1 2025 12:00:00          ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " KESTOVA Osna Solver, version 4.0.2614         \n"
            "\n"
            " Built on Jan  1 2025 12:00:00          \n");
  EXPECT_EQ(build_date_text().size(), 30u);
}

TEST(EntityTypeName, LabelsArePaddedTo20) {
  const struct {
    int32_t code;
    const char* label;
  } cases[] = {
      {0, "Node"}, {1, "Node set"}, {3, "Face set"}, {4, "Element"}, {5, "Element set"},
      {6, "Part"}, {7, "Part set"}, {8, "Geometry set"}, {9, "Geometry"}, {100, "ALL"},
      {2, ""},  // material: no label
      {10, ""}, {-1, ""},
  };
  for (const auto& c : cases) {
    std::string expected = c.label;
    expected.resize(20, ' ');
    EXPECT_EQ(entity_type_name(c.code), expected) << c.code;
  }
}

}  // namespace
