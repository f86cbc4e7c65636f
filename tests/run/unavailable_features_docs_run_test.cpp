// The documents of what the program does not do, held to the program: every
// keyword the keyword reference marks as not available still stops a run,
// and every feature stop in the sources is quoted in the README's list,
// which quotes no stop the program no longer has.
#include <regex>
#include <set>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

const fs::path source_root = fs::path(KESTOVA_DECKS) / ".." / "..";

// Stops that guard an installed routine rather than a feature: the run
// installs the routine before its first step, so only a caller inside the
// process that has not installed it reaches them.
const std::set<std::string> routine_guards = {
    "rebar embedded in solids",       // install_rebar_nodal_calls at set-up
    "node splitting (crack growth)",  // installed before the first step
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text with every run of blanks and line ends as one blank.
std::string joined(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// Keywords the reference marks as not available: the keyword sections with
// the "Not available in this build" line, and the material keywords whose
// status column says so (these with their material flag set).
std::vector<std::pair<std::string, bool>> keywords_marked_unavailable() {
  std::vector<std::pair<std::string, bool>> found;
  std::istringstream lines(read_file(source_root / "docs" / "keywords.md"));
  const std::regex material_row(R"(^\| (\*MAT_\S+) \| \d+ \| not available in this build)");
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.rfind("## *", 0) == 0) section = line.substr(3);
    if (line.rfind("**Not available in this build (", 0) == 0) found.emplace_back(section, false);
    if (std::regex_search(line, m, material_row)) found.emplace_back(m[1].str(), true);
  }
  return found;
}

// The features of the stops written in the sources: the texts handed to
// stop_not_available and the fixed "Error: ... is not available in this
// build" lines written where they stop.
std::set<std::string> source_stop_features() {
  std::set<std::string> found;
  const std::regex call(R"re(stop_not_available\("([^"]+)"\))re");
  const std::regex printed(R"re(" ?Error: ([^"%]+) is not available in this build(\\n)?")re");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source_root / "src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".cu") continue;
    // Comment lines only describe stops; a stop's call and text share a line.
    std::istringstream lines(read_file(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      const size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
      if (line.find("stop_not_available(\"") == std::string::npos && line.find("not available") == std::string::npos)
        continue;
      for (const std::regex* r : {&call, &printed})
        for (std::sregex_iterator it(line.begin(), line.end(), *r), end; it != end; ++it) found.insert((*it)[1].str());
    }
  }
  return found;
}

// The README's section of what the program does not do, blanks joined.
std::string readme_list() {
  const std::string text = read_file(source_root / "README.md");
  const size_t start = text.find("## What kestova does not do yet\n");
  EXPECT_NE(start, std::string::npos);
  if (start == std::string::npos) return {};
  return joined(text.substr(start, text.find("\n## ", start + 1) - start));
}

// One hexahedron of elastic steel, with the command added.
std::string deck_with(const std::string& material, const std::string& command) {
  return "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
         "8, 0, 1, 1\n*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n1, 1\n" +
         material + "\n1, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-3\n" + command + "*END\n";
}

TEST_F(KestovaRun, EveryKeywordTheReferenceMarksUnavailableStops) {
  const auto marked = keywords_marked_unavailable();
  EXPECT_FALSE(marked.empty()) << "the reference marks no keyword: has its mark changed?";
  for (const auto& [keyword, material] : marked) {
    write("deck.k", material ? deck_with(keyword, "") : deck_with("*MAT_ELASTIC", keyword + "\n1\n"));
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << keyword << " runs: its mark in tools/keyword_doc/notes.txt or the "
                              << "table of unavailable features is stale\n" << r.output;
    EXPECT_NE(r.output.find(" is not available in this build"), std::string::npos) << keyword << "\n" << r.output;
  }
}

TEST(UnavailableFeatureDocuments, EveryFeatureStopIsQuotedInTheReadme) {
  const std::string list = readme_list();
  const std::set<std::string> stops = source_stop_features();
  EXPECT_GT(stops.size(), routine_guards.size());
  for (const std::string& feature : stops) {
    if (routine_guards.count(feature) != 0) continue;
    EXPECT_NE(list.find(" Error: " + feature + " is not available in this build"), std::string::npos)
        << "README.md's list of what kestova does not do yet lacks the stop \"" << feature << "\"";
  }
}

TEST(UnavailableFeatureDocuments, TheReadmeQuotesNoStopTheProgramLost) {
  const std::string list = readme_list();
  const std::set<std::string> stops = source_stop_features();
  std::set<std::string> keywords;
  for (const auto& [keyword, material] : keywords_marked_unavailable()) keywords.insert(keyword);
  const std::regex quoted(R"re(" Error: (.+?) is not available in this build")re");
  int rows = 0;
  for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it) {
    const std::string feature = (*it)[1].str();
    ++rows;
    // A keyword stop names the keyword before its feature in brackets.
    const std::string keyword = feature.substr(0, feature.find(' '));
    const bool keyword_stop = feature.find(" (") != std::string::npos && keywords.count(keyword) != 0;
    EXPECT_TRUE(stops.count(feature) != 0 || keyword_stop)
        << "README.md quotes the stop \"" << feature << "\", which the program no longer has";
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
