// Usage text, version banner and entity-type labels.
#include "input/usage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "state/run_control.h"

namespace {

// The whole captured text is compared in one piece, so an editor that strips the blanks after
// "dump file" or "and exit" breaks the match, as does any reordered option.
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
            "   dll=<library>        Serve *MAT_USER_1 to *MAT_USER_9 from a native library\n"
            "   --compress           Compress the result database\n"
            "   --list-out           Write list_out.txt, the open time-history files\n"
            "   bm=<test>            Run benchmark test t<id>, gt<id> or g<device>t<id>\n"
            "   --list-bm            List the benchmark tests and exit\n");
}

TEST(Usage, VersionBannerCarriesTheFullVersionAndDateTexts) {
  testing::internal::CaptureStdout();
  // The date argument is 30 characters, 20 of text and 10 blanks, and the banner has to print
  // those blanks before the line end.
  print_version(version_text(), "Jan  1 2025 12:00:00          ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " KESTOVA Osna Solver, version 4.0.2614         \n"
            "\n"
            " Built on Jan  1 2025 12:00:00          \n");
  // The real build date has to have the same width as the literal passed above, or the banner
  // would be padded differently from the one checked here.
  EXPECT_EQ(build_date_text().size(), 30u);
}

// An option as its name: up to and including "=" ("i=<input file>" and
// "i=file" are "i="), else the whole word ("--compress").
std::string option_name(std::string_view word) {
  const size_t equals = word.find('=');
  return std::string(equals == std::string_view::npos ? word : word.substr(0, equals + 1));
}

// The options of the README's option table: the backquoted words of each
// row's first cell.
std::set<std::string> readme_options(const std::string& readme) {
  std::set<std::string> options;
  std::istringstream lines(readme);
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 only tests whether the line starts with the header, so the same words
    // further along a line do not open the table.
    if (line.rfind("| option | meaning |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    // The first line that does not begin with a bar ends the table, so backquoted words later in
    // the README are never collected.
    if (line.empty() || line[0] != '|') break;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    // Backquotes are taken in pairs: a cell "`--version`, `-v`" gives two options. An opening
    // quote without a partner ends the cell.
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      const size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      if (cell.compare(open + 1, 3, "---") != 0) options.insert(option_name(cell.substr(open + 1, close - open - 1)));
      // Continuing from the closing quote keeps it from being read as the opening quote of the
      // next word.
      open = close;
    }
  }
  return options;
}

// The options of the usage text: the words before the description of each
// line after "Options:".
std::set<std::string> usage_options(const std::string& usage) {
  std::set<std::string> options;
  std::istringstream lines(usage);
  bool listed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == " Options:") {
      listed = true;
      continue;
    }
    if (!listed || line.empty()) continue;
    const size_t first = line.find_first_not_of(' ');
    // Two blanks in a row end the option column, so the single blank in "i=<input file>" or
    // "--version, -v" does not cut it short. Without a description the rest of the line is taken.
    const std::string column = line.substr(first, line.find("  ", first) - first);
    std::istringstream words(column);
    // "--version, -v" splits into "--version" and " -v"; the leading blank is removed before the
    // word is stored.
    for (std::string word; std::getline(words, word, ',');) {
      const size_t start = word.find_first_not_of(' ');
      if (start != std::string::npos) options.insert(option_name(word.substr(start)));
    }
  }
  return options;
}

// The README's table of options and the usage text list the same options.
TEST(Usage, ReadmeOptionTableListsTheOptionsOfTheUsageText) {
  std::ifstream in(std::filesystem::path(KESTOVA_DECKS) / ".." / ".." / "README.md");
  ASSERT_TRUE(in) << "README.md";
  std::stringstream readme;
  readme << in.rdbuf();
  testing::internal::CaptureStdout();
  print_usage();
  const std::set<std::string> usage = usage_options(testing::internal::GetCapturedStdout());
  const std::set<std::string> table = readme_options(readme.str());
  EXPECT_EQ(table, usage);
  // The count guards against both parsers returning equal but empty or shortened sets, and has to
  // be raised with every option added.
  EXPECT_EQ(usage.size(), 12u) << "i= d= o= m= l= dll= bm= --version -v --compress --list-out --list-bm";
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
    // An empty label becomes 20 blanks, so codes without a label still have to return a full-width
    // text.
    expected.resize(20, ' ');
    EXPECT_EQ(entity_type_name(c.code), expected) << c.code;
  }
}

}  // namespace
