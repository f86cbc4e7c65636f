// Parts, equations of state and sets through the kestova executable in
// pre-processing mode: the run report sections, "part.out", the binary
// report records and the error records of bad decks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A deck is written to the current folder, the executable runs on it in a child process, and the
// files it leaves there are compared with the expected text. The helper run does the first two
// steps and returns the exit code, while section and records take apart the text report and the
// binary report of the latest run, so they have meaning only after it. File names are relative and
// stay the same between runs, so several runs within one test share them, and an old file can
// outlive a run that does not write it.
class PartsSetsRun : public TempFolderTest {
 protected:
  // Runs the executable on the deck text (m=4: pre-processing with output)
  // and returns its exit code.
  static int run(const std::string& deck) {
    {
      // The inner block closes the stream, so the whole deck is on disk before the child process
      // opens it.
      std::ofstream out("deck.k");
      out << deck;
    }
    const pid_t pid = fork();
    // The child is a copy of the test process and must not return into the test framework, so this
    // branch ends either in execl or in _exit.
    if (pid == 0) {
      // stdout goes to the file first. The duplicate made next then sends stderr to the same
      // place, and failure messages can quote both from one file.
      std::freopen("screen.txt", "w", stdout);
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
      execl(KESTOVA_BINARY, KESTOVA_BINARY, "i=deck.k", "m=4", static_cast<char*>(nullptr));
      // Reached only if the executable could not be started. _exit skips the exit handlers and
      // buffers inherited from the test process, and 127 differs from the 0 and 1 that the tests
      // expect.
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code. It gives -1, so a crash cannot pass for the
    // expected refusal with code 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static int run_deck_file(const std::string& name) {
    // The deck's text is copied into deck.k, so stored decks and decks written in the tests take
    // the same path and messages name the same file.
    return run(read_file(std::string(KESTOVA_DECKS) + "/model/" + name));
  }

  // The text of the run report from the section title to the next title.
  static std::string section(const std::string& title) {
    const std::string report = read_file("kestova.info");
    const size_t first = report.find(title);
    // A missing title gives an empty text, which fails the comparison. Without this return, substr
    // would throw on the invalid position.
    if (first == std::string::npos) return {};
    // The search starts one character further on and asks for a line break before the bracket, so
    // the section's own title is not taken for the next one.
    const size_t next = report.find("\n[ ", first + 1);
    // The line break found is kept and the bracket after it is left out. With the title at 100 and
    // the break at 250, the length is 151 and the text ends with the break. The last section runs
    // to the end of the file.
    return report.substr(first, next == std::string::npos ? std::string::npos : next + 1 - first);
  }

  // Records of the binary report by key: (id, values) in file order.
  static std::multimap<int32_t, std::pair<int32_t, std::vector<int32_t>>> records() {
    const std::string bytes = read_file("kestova.bnfo");
    std::multimap<int32_t, std::pair<int32_t, std::vector<int32_t>>> found;
    size_t at = 0;
    const auto word = [&](size_t p) {
      int32_t v = 0;
      // The word is copied out rather than read through a cast pointer, since a position in the
      // string need not be aligned for an int32_t.
      std::memcpy(&v, bytes.data() + p, 4);
      return v;
    };
    while (at + 4 <= bytes.size()) {
      const int32_t length = word(at);
      // A length below 8 cannot hold a key and an ID, and checking it first keeps a negative
      // length out of the unsigned sum. A record cut off at the end of the file also ends the
      // loop, and the records found so far are returned.
      if (length < 8 || at + 8 + static_cast<size_t>(length) > bytes.size()) break;
      const int32_t key = word(at + 4);
      std::vector<int32_t> values;
      // The length counts the key, the ID and the values, but not the length word in front. A
      // record with one value has length 12 and the loop runs once, at k = 8. With length 8 there
      // are no values.
      for (int32_t k = 8; k + 4 <= length; k += 4) values.push_back(word(at + 4 + k));
      // Records with equal keys keep their order of insertion in a multimap, and the checks of the
      // part sets by position rely on that.
      found.emplace(key, std::make_pair(word(at + 8), values));
      // The 8 bytes added are the length word in front and one more word behind the data. A record
      // of length 12 therefore takes 20 bytes.
      at += 8 + static_cast<size_t>(length);
    }
    return found;
  }
};

TEST_F(PartsSetsRun, PartAndSetSectionsPartOutAndRecords) {
  // The checks below read the files of this run, so the test stops here if it failed.
  ASSERT_EQ(run_deck_file("parts_and_sets.k"), 0) << read_file("screen.txt");
  // Parts 3 and 5 show the same data, so the block is written once and used for both.
  const std::string part_block =
      "  Material ID                 1\n"
      "  Equation-of-state ID        0\n"
      "  Shell thickness             1.0\n"
      "  Smoothing angle             45.0\n"
      "  Erosion time step           1.0000E-09\n"
      "  Erosion strain (geometric)  not active\n"
      "  Volumetric erosion strain   1.0000E-30\n"
      "  Discrete particles          0\n"
      "  Discrete particle radius    0.0\n"
      "  Mass                        0.0\n"
      "  x-center of gravity         0.0\n"
      "  y-center of gravity         0.0\n"
      "  z-center of gravity         0.0\n"
      "  Number of elements          0\n\n";
  EXPECT_EQ(section("[ PART DATA ]"),
            "[ PART DATA ]\n\n"
            "  PART ID                     3\n"
            "  TITLE                       Plate\n" +
                part_block +
                "  PART ID                     5\n"
                "  TITLE                       Plate\n" +
                part_block +
                "  PART ID                     12\n"
                "  TITLE                       -no title-\n"
                "  Material ID                 1\n"
                "  Equation-of-state ID        20\n"
                "  Shell thickness             1.0\n"
                "  Smoothing angle             0.0\n"
                "  Erosion time step           0.0\n"
                "  Erosion strain (geometric)  not active\n"
                "  Volumetric erosion strain   not active\n"
                "  Discrete particles          0\n"
                "  Discrete particle radius    0.0\n"
                "  Mass                        0.0\n"
                "  x-center of gravity         0.0\n"
                "  y-center of gravity         0.0\n"
                "  z-center of gravity         0.0\n"
                "  Number of elements          0\n\n");
  // Both sets start with the same lines. Set 1 contains part 5, yet its mass and centre are zero
  // too, because that part has no elements.
  const std::string empty_centre =
      "  Mass                        0.0\n"
      "  x-center of gravity         0.0\n"
      "  y-center of gravity         0.0\n"
      "  z-center of gravity         0.0\n\n"
      "  Parts in set:               \n";
  EXPECT_EQ(section("[ PART SETS ]"),
            "[ PART SETS ]\n\n"
            "  SET ID                      1\n"
            "  TITLE                       first set\n" +
                empty_centre + "         5\n\n" +
                "  SET ID                      2\n"
                "  TITLE                       -no title-\n" +
                empty_centre + "\n");
  EXPECT_EQ(section("[ NODE SETS ]"),
            "[ NODE SETS ]\n\n"
            "  SET ID                      7\n"
            "  TITLE                       -no title-\n"
            "  Number of nodes             0\n\n");
  EXPECT_EQ(section("[ ELEMENT SETS ]"),
            "[ ELEMENT SETS ]\n\n"
            "  SET ID                      8\n"
            "  TITLE                       no elements\n"
            "  Number of elements          0\n\n");

  const std::string rule = "#" + std::string(92, '-') + "|" + std::string(8, '-') + "|";
  const std::string header =
      rule + "\n#" + std::string(43, ' ') + "title" + std::string(44, ' ') + "|   id   |\n" + rule;
  EXPECT_EQ(rule.size(), 103u);
  // The title block; the header lines of the columns follow it.
  const std::string part_out = read_file("part.out");
  // The title column is 90 characters wide and the ID is right-aligned in 10. "Plate (3)" has 9
  // characters and is followed by 81 blanks, then 9 more before the one-digit ID. Part 12 has no
  // title, so its column is blank.
  EXPECT_EQ(part_out.substr(0, part_out.find("#. Time")),
            header + "\n#%Plate (3)" + std::string(81, ' ') + std::string(9, ' ') + "3\n" +
                "#%Plate (5)" + std::string(81, ' ') + std::string(9, ' ') + "5\n" + "#%" +
                std::string(90, ' ') + std::string(8, ' ') + "12\n" + "#%TOTAL" +
                std::string(85, ' ') + std::string(9, ' ') + "0\n#\n");

  const auto found = records();
  const auto sets = found.equal_range(2004);
  std::vector<std::pair<int32_t, std::vector<int32_t>>> part_sets;
  for (auto it = sets.first; it != sets.second; ++it) part_sets.push_back(it->second);
  // The count is asserted because the next lines index both elements.
  ASSERT_EQ(part_sets.size(), 2u);
  // The record holds the user's part ID 5, not the part's position 2 in the ascending order 3, 5,
  // 12.
  EXPECT_EQ(part_sets[0], (std::pair<int32_t, std::vector<int32_t>>{1, {5}}));
  EXPECT_EQ(part_sets[1], (std::pair<int32_t, std::vector<int32_t>>{2, {}}))
      << "an empty part set still writes its record";
  EXPECT_EQ(found.count(2001), 0u) << "no record for an empty node set";
  EXPECT_EQ(found.count(2003), 0u) << "nor for an empty element set";
  // Empty sets are reported in this file but do not stop the run, which ended with exit code 0
  // above.
  const std::string attention = read_file("kestova.att");
  EXPECT_NE(attention.find("Empty part set with id 2"), std::string::npos);
  EXPECT_NE(attention.find("Empty node set with id 7"), std::string::npos);
  EXPECT_NE(attention.find("Empty element set with id 8"), std::string::npos);
}

// Decks that set-up refuses: the record in "kestova.err" names the command,
// the file and the line of the entry at fault.
TEST_F(PartsSetsRun, ErrorsNameFileAndLine) {
  const std::string material = "*MAT_ELASTIC\n1,7800,2e11,0.3\n";
  const struct {
    std::string deck;
    const char* record;
    const char* why;
  } cases[] = {
      {"*SET_NODE\n3\n0\n*SET_NODE\n8\n0\n*SET_NODE\n3\n0\n",
       "#E#SET_NODE#deck.k#8,1#Set defined more then once#", "the third entry"},
      {material + "*PART\n7,1\n*PART\n7,1\n", "#E#PART#deck.k#6,1#Conflicting part definitions#",
       "the later card"},
      {material + "*PART\n7,2\n", "#E#PART#deck.k#4,2#Invalid material ID#", "unknown material"},
      {"*EOS_GRUNEISEN\n-5,1.0\n", "#E#EOS#deck.k#2,1#Invalid equation-of-state ID#",
       "a negative EOS ID"},
      {"*INITIAL_DISPLACEMENT\n0,4,1.0\n", "#E#INITIAL_DISPLACEMENT#deck.k#2,2#Invalid node ID#",
       "no such node"},
      {"*SET_PART\n1\n*SET_PART\n1\n", "#E#SET_PART#deck.k#4,1#Multiply defined part set ID#",
       "duplicate part set"},
      {"*OUTPUT_NODE\n0,4\n", "#E#OUTPUT_NODE#deck.k#2,2#Invalid node ID#", "no such node"},
      {"*OUTPUT_ELEMENT\n1,4\n", "#E#OUTPUT_ELEMENT#deck.k#2,1#Invalid entity type#",
       "a node set is no element entity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The file of the case before is removed so that its records cannot satisfy this one. Nothing
    // happens if there is no such file.
    fs::remove("kestova.err");
    // The closing commands are added behind the deck under test, so they do not shift the line
    // numbers expected in the records.
    EXPECT_EQ(run(c.deck + "*TIME\n1.0\n*END\n"), 1);
    const std::string errors = read_file("kestova.err");
    EXPECT_NE(errors.find(c.record), std::string::npos) << errors << read_file("screen.txt");
  }
}

// Set features whose other half is not in this build stop clearly.
TEST_F(PartsSetsRun, SetsOverMissingStorageStopAsNotAvailable) {
  const struct {
    const char* deck;
    const char* message;
  } cases[] = {
      // Geometry sets are resolved now: one naming no object is an input error.
      {"*SET_GEOMETRY\n1\n5\n", "Error in command *SET_GEOMETRY at line 3,1 in file deck.k\n"
                                  " Invalid geometry ID"},
      // The parts of the state files are built; a part set that does not
      // exist is an input error.
      {"*OUTPUT\n1e-4,1e-5\n0,0,7,99\n", "Error in command *OUTPUT at line 3,4 in file deck.k\n"
                                         " Invalid part set ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    EXPECT_EQ(run(std::string(c.deck) + "*TIME\n1.0\n*END\n"), 1);
    EXPECT_NE(read_file("screen.txt").find(c.message), std::string::npos)
        << read_file("screen.txt");
  }
  // A node set over the node tables of the mesh build sets up.
  EXPECT_EQ(run("*NODE\n1\n*SET_NODE\n2\n1\n*TIME\n1.0\n*END\n"), 0)
      << read_file("screen.txt");
}

}  // namespace
