// The *KWIL coordinate-file exchange on a model of three nodes (IDs 7, 8,
// 9), run through the per-step routine as the time loop calls it.
#include "boundary/coordinate_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "boundary_fixture.h"

namespace {

using Vec = std::array<double, 3>;

// Tests address nodes by their position in *NODE order, not by ID: velocity(1) belongs to node 7,
// velocity(2) to node 8 and velocity(3) to node 9.
class CoordinateFiles : public BoundaryTest {
 protected:
  // The deck: lines 1-4 *NODE, 5 *KWIL, 6 the mode, 7 and 8 the names.
  void kwil(int32_t mode, const std::string& first, const std::string& second) {
    model("*NODE\n7, 1.0, 0.0, 0.0\n8, 0.0, 2.0, 0.0\n9, 0.0, 0.0, -3.5\n*KWIL\n" +
          std::to_string(mode) + "\n" + first + "\n" + second + "\n");
    // Mode 2 writes the first file, mode 1 reads both. The values are set after model() has read
    // the deck, since the fixture's reset puts the mode back to 0.
    kwil_options[0] = mode;
    kwil_file_names[0] = first;
    kwil_file_names[1] = second;
  }
  // The temporary stream closes at the end of the statement, so the text is complete on disk
  // before a step reads it. A file of that name is replaced.
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
  }
  // Runs the first step, at time 0, and returns the error records it leaves, so a test can examine
  // a stop without ending itself.
  std::string stop_records() {
    return error_records_of([] { step(0.0, 0.5); });
  }
  static const std::string three_lines;
};

// A line is an ID in 8 columns and three coordinates in 16 each, with the newline 8 + 3 * 16 + 1 =
// 57 characters. The ID is the deck's, not the node's position.
const std::string CoordinateFiles::three_lines =
    "       7    0.100000E+01    0.000000E+00    0.000000E+00\n"
    "       8    0.000000E+00    0.200000E+01    0.000000E+00\n"
    "       9    0.000000E+00    0.000000E+00   -0.350000E+01\n";

TEST_F(CoordinateFiles, WriteModeWritesOneLinePerNode) {
  kwil(2, "now.crd", "");
  step(0.0, 0.5);
  EXPECT_EQ(read_file("now.crd"), three_lines);
  // Every exchange rewrites the file from its start.
  coordinates(1)[0] = 2.0;
  step(0.5, 0.5);
  // Only the first line is compared. Had the second exchange appended to the file, this line would
  // still show the old 0.100000E+01.
  EXPECT_EQ(read_file("now.crd").substr(0, 57),
            "       7    0.200000E+01    0.000000E+00    0.000000E+00\n");
}

// The velocity is (first file - second file) / step: for node 8 in x, (0.5 - 0.0) / 0.5 = 1. Node
// 1 starts at (4, 4, 4) to show that an unmoved node is set to zero and not merely left alone.
TEST_F(CoordinateFiles, ReadModeGivesTheVelocityFromTheSecondSetToTheFirst) {
  kwil(1, "target.crd", "start.crd");
  write("start.crd", three_lines);
  // Node 8 (second line) is to move by (0.5, 0, 0) in a step of 0.5.
  write("target.crd",
        "       7    0.100000E+01    0.000000E+00    0.000000E+00\n"
        "       8    0.500000E+00    0.200000E+01    0.000000E+00\n"
        "       9    0.000000E+00    0.000000E+00   -0.350000E+01\n");
  set(velocity(1), {4, 4, 4});
  step(0.0, 0.5);
  EXPECT_EQ(vec(velocity(1)), (Vec{0, 0, 0}));
  EXPECT_EQ(vec(velocity(2)), (Vec{1, 0, 0}));
  EXPECT_EQ(vec(velocity(3)), (Vec{0, 0, 0}));
  // Later in the run every velocity is zeroed.
  set(velocity(3), {1, 1, 1});
  // Both files still hold the 0.5 offset at this step, yet node 2 loses its velocity of 1: the
  // files give velocities at time 0 only.
  step(0.5, 0.5);
  EXPECT_EQ(vec(velocity(2)), (Vec{0, 0, 0}));
  EXPECT_EQ(vec(velocity(3)), (Vec{0, 0, 0}));
}

// Node 2 starts with a velocity because the nodal arrays of a new model would pass as zero even if
// the exchange did nothing.
TEST_F(CoordinateFiles, ReadModeWithIdenticalFilesGivesZeroVelocities) {
  kwil(1, "a.crd", "b.crd");
  write("a.crd", three_lines);
  write("b.crd", three_lines);
  set(velocity(2), {4, 4, 4});
  step(0.0, 0.5);
  for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(vec(velocity(n)), (Vec{0, 0, 0})) << n;
}

// Bad names and bad files: each stops the run with a *KWIL input error.
struct FileFault {
  const char* reason;
  int32_t mode;
  std::string first, second;
  std::string first_text;  // written to the first file when not empty
  // Searched for as a part of the records. Its line number is 7 in every case, the deck line of
  // the first name, as it is always the first file that is at fault.
  std::string message;
};

const FileFault file_faults[] = {
    {"a missing file to read", 1, "gone.crd", "b.crd", "",
     "#E#KWIL#deck.k#7#Can not open coordinate file gone.crd#"},
    {"a file shorter than the node count", 1, "short.crd", "b.crd",
     "       7    0.100000E+01    0.000000E+00    0.000000E+00\n",
     "#E#KWIL#deck.k#7#Coordinate file short.crd ends at line 2 before all 3 nodes are read#"},
    {"a malformed line", 1, "bad.crd", "b.crd",
     "       7    0.100000E+01    0.000000E+00    0.000000E+00\n"
     "       8    0.00000xE+00    0.200000E+01    0.000000E+00\n",
     "#E#KWIL#deck.k#7#Malformed line 2 in coordinate file bad.crd#"},
    {"an absolute name to write", 2, "/tmp/kwil.crd", "", "",
     "#E#KWIL#deck.k#7#Coordinate file /tmp/kwil.crd must be a name within the output folder#"},
    {"a name leaving the output folder", 2, "../kwil.crd", "", "",
     "#E#KWIL#deck.k#7#Coordinate file ../kwil.crd must be a name within the output folder#"},
    {"the name of the input deck", 2, "deck.k", "", "",
     "#E#KWIL#deck.k#7#Coordinate file deck.k would overwrite the file deck.k#"},
};

TEST_F(CoordinateFiles, BadNamesAndFilesAreInputErrors) {
  for (const FileFault& c : file_faults) {
    SCOPED_TRACE(c.reason);
    kwil(c.mode, c.first, c.second);
    // The second file is always valid, which leaves the first as the only cause of an error. A
    // case without first_text leaves its file unwritten, as the missing-file case needs.
    write("b.crd", three_lines);
    if (!c.first_text.empty()) write(c.first, c.first_text);
    const std::string errors = stop_records();
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // Each case gets a fresh fixture, so no state or error record passes to the next. The closing
    // SetUp also leaves the fixture ready for the TearDown the framework calls after the test.
    TearDown();
    SetUp();
  }
}

// Guards against opening a file for reading in a way that creates it when it is absent. The error
// itself is checked in the test above, so the records are dropped here.
TEST_F(CoordinateFiles, ReadingCreatesNoFile) {
  kwil(1, "gone.crd", "b.crd");
  stop_records();
  EXPECT_FALSE(std::filesystem::exists("gone.crd"));
}

}  // namespace
