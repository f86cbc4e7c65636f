// Geometry objects and the heat-affected zone through the solver binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/kestova_run.h"

namespace {

using kestova_run::RunResult;
using GeometryDeck = kestova_run::KestovaRun;
namespace fs = std::filesystem;

// Runs whole decks and judges them by exit code, console output and the text of the information
// report. Each test copies its deck into the run folder, starts the solver there and then searches
// for report blocks or messages. The searched strings span several lines, so wording, column
// widths and line order of the report are all part of what is checked.
TEST_F(GeometryDeck, ObjectsAreSetUpAndReported) {
  copy_deck("geometry_objects.k", "geometry");
  const RunResult r = run({"i=geometry_objects.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  const size_t at = info.find("[ GEOMETRIES ]\n\n  GEOMETRY ID                 3\n"
                              "  TITLE                       inlet\n"
                              "  Type                        box\n");
  EXPECT_NE(at, std::string::npos) << info;
  // The search starts at the box's block, so the sphere must be reported after it. If the box was
  // not found, this search fails as well.
  EXPECT_NE(info.find("  GEOMETRY ID                 4\n"
                      "  TITLE                       -no title-\n"
                      "  Type                        sphere\n",
                      at),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  R                           2.0\n"
                      "  Number of nodes             0\n"
                      "  Number of faces             0\n"),
            std::string::npos)
      << info;
  // A run without errors leaves no error file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err"));
}

TEST_F(GeometryDeck, ObjectsOverAMeshSelectTheirNodes) {
  copy_deck("geometry_on_mesh.k", "geometry");
  const RunResult r = run({"i=geometry_on_mesh.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  // The string begins with the last parameter line of the object, which ties the count to that
  // object: 4 nodes for the one ending in z2, 7 for the one ending in R.
  EXPECT_NE(info.find("  z2                          1.0\n"
                      "  Number of nodes             4\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  R                           2.0\n"
                      "  Number of nodes             7\n"),
            std::string::npos)
      << info;
}

// The material history update of the heat-affected zone is built: the deck
// runs to its end.
TEST_F(GeometryDeck, HeatAffectedZoneRunsWithTheMaterialHistoryUpdate) {
  copy_deck("heat_affected_zone.k", "geometry");
  const RunResult r = run({"i=heat_affected_zone.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Checked apart from the exit code, so a message about a feature left out of the build fails the
  // test even when the run ends normally.
  EXPECT_EQ(r.output.find("is not available in this build"), std::string::npos) << r.output;
}

}  // namespace
