// The history files of example and test decks (hexahedra of every kind of
// motion, the nine element families, Johnson-Cook and metal plasticity,
// contact, a spinning body) against stored results of the build before the
// element and material kernels ran their points as vector code, with the
// vector forms of acos, sincos, pow and log. Those differ from the library's
// functions in the last bits, and plastic flow may carry a last-bit change
// further: the results must agree to within a small part of each column's
// largest value, far below what a wrong kernel gives.
//
// The stored files (tests/elements/reference_histories/<deck>/) keep the
// header of each history file and one data row in n, from the first, as
// their first line says; the run's file is thinned alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace round_off_histories {

namespace fs = std::filesystem;
using kestova_run::number_rows;
using kestova_run::RunResult;
using RoundOffHistories = kestova_run::KestovaRun;

const fs::path repository = fs::path(KESTOVA_DECKS).parent_path().parent_path();
const fs::path references = repository / "tests" / "elements" / "reference_histories";

// A value may differ from the stored one by this part of its scale: the
// largest magnitude over the file of the columns of its unit (so a
// momentum that is round-off noise beside a momentum along the motion is
// held to the motion's scale), and at least the part noise_floor of the
// file's largest magnitude (a quantity that is noise in every component,
// such as the spin of a body that does not turn).
constexpr double tolerance = 2e-4;
constexpr double noise_floor = 1e-6;

// A history file's columns as its header declares them, in order: "#$"
// key columns (ids), "#." and "#!" values, each with its unit ({...}).
struct Column {
  char kind;
  std::string name, unit;
};

std::vector<Column> declared_columns(const std::string& text) {
  std::vector<Column> columns;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 3 || line[0] != '#' || (line[1] != '$' && line[1] != '.' && line[1] != '!'))
      continue;
    Column c{line[1], line.substr(3), ""};
    const size_t open = line.find('{'), close = line.rfind('}');
    c.unit = open != std::string::npos && close > open ? line.substr(open, close - open + 1)
                                                      : c.name;
    columns.push_back(c);
  }
  return columns;
}

// The header lines (comments) of a history file.
std::vector<std::string> header_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] == '#') lines.push_back(line);
  return lines;
}

// Compares a run's history file with its stored thinned copy; failures name
// file, row and column. Keys must be the same; the id of an extreme (the
// element of the smallest step, the node that penetrates most) may move
// to another item of the same value and is left out.
void expect_close(const std::string& what, const std::string& stored, const std::string& run) {
  int step = 0, total = 0;
  ASSERT_EQ(std::sscanf(stored.c_str(), "# one data row in %d of %d", &step, &total), 2) << what;
  const std::string body = stored.substr(stored.find('\n') + 1);
  EXPECT_EQ(header_lines(run), header_lines(body)) << what << ": the headers differ";
  const auto want_rows = number_rows(body), got_rows = number_rows(run);
  ASSERT_EQ(static_cast<int>(got_rows.size()), total) << what;
  std::vector<std::vector<double>> kept;
  for (size_t i = 0; i < got_rows.size(); i += static_cast<size_t>(step)) kept.push_back(got_rows[i]);
  ASSERT_EQ(kept.size(), want_rows.size()) << what;
  const std::vector<Column> columns = declared_columns(body);
  std::vector<double> largest(columns.size(), 0.0);
  for (const auto& row : want_rows) {
    ASSERT_EQ(row.size(), columns.size()) << what;
    for (size_t c = 0; c < row.size(); ++c) largest[c] = std::max(largest[c], std::fabs(row[c]));
  }
  const double file_largest = *std::max_element(largest.begin(), largest.end());
  std::vector<double> scale(columns.size(), noise_floor * file_largest);
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t o = 0; o < columns.size(); ++o)
      if (columns[o].unit == columns[c].unit) scale[c] = std::max(scale[c], largest[o]);
  int differences = 0;
  for (size_t r = 0; r < kept.size(); ++r) {
    ASSERT_EQ(kept[r].size(), columns.size()) << what << " row " << r * step;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name.rfind("Id ", 0) == 0) continue;
      const double bound = columns[c].kind == '$' ? 0.0 : tolerance * scale[c];
      if (std::fabs(kept[r][c] - want_rows[r][c]) > bound && differences++ < 5)
        ADD_FAILURE() << what << ", data row " << r * step << ", " << columns[c].name << ": "
                      << kept[r][c] << " against " << want_rows[r][c] << " (bound " << bound
                      << ")";
    }
  }
}

struct Deck {
  const char* folder;  // from the repository's root
  const char* name;
};

// Mostly short runs; the waisted bar necks (plastic strain localises, the
// case where round-off grows the most).
const Deck decks[] = {
    {"examples", "cylinder_impact"},      {"examples", "bar_impact"},
    {"examples", "spinning_cube"},        {"examples", "drop_test"},
    {"tests/decks/model", "nine_families"}, {"tests/decks/verify", "waisted_bar"},
    {"tests/decks/materials", "material_paths"}, {"tests/decks/materials", "metal_paths"},
};

TEST_F(RoundOffHistories, DecksKeepTheirHistoriesToRoundOff) {
  for (const Deck& d : decks) {
    SCOPED_TRACE(d.name);
    const fs::path run_folder = folder_ / d.name;
    fs::create_directories(run_folder);
    for (const auto& entry : fs::directory_iterator(repository / d.folder))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), run_folder / entry.path().filename());
    ::setenv("OMP_NUM_THREADS", "2", 1);
    const RunResult r = run_in(d.name, {"i=" + std::string(d.name) + ".k"});
    ::unsetenv("OMP_NUM_THREADS");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(references / d.name)) {
      const std::string file = entry.path().filename().string();
      ASSERT_TRUE(fs::exists(run_folder / file)) << file;
      expect_close(std::string(d.name) + "/" + file, read(entry.path()), read(run_folder / file));
      ++files;
    }
    EXPECT_GE(files, 2);
  }
}

}  // namespace round_off_histories
