// State binaries through the program: the files a state output writes, and
// states read back into a fresh model through *INCLUDE_BINARY and
// *INITIAL_STATE.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "../run/kestova_run.h"
#include "restart/record_file.h"

namespace {

using namespace kestova_run;

class StateFilesRun : public KestovaRun {
 protected:
  static std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int32_t int_at(const std::string& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  // A kind-1 file of element 1 (hexl, material type 3): the given points,
  // each with a pure shear state (xx = s, yy = -s, so that the metal law,
  // which forms the pressure from the volume, keeps it), its strain alike,
  // and an internal energy; F the identity.
  void write_state(const fs::path& path, const std::vector<int32_t>& points, double stress_xx,
                   double strain_xx, double energy, double volume = 1.25e-10) {
    std::vector<std::array<int32_t, 4>> keys;
    std::vector<double> words;
    for (int32_t p : points) {
      keys.push_back({1, 2, p, 3});
      double w[54] = {};
      w[0] = volume;
      w[1] = w[5] = w[9] = 1.0;
      w[10] = stress_xx;
      w[11] = -stress_xx;
      w[16] = strain_xx;
      w[17] = -strain_xx;
      w[53] = energy;
      words.insert(words.end(), w, w + 54);
    }
    RecordFile f;
    ASSERT_TRUE(f.open_write(path.string(), 12));
    const int32_t kind = 1;
    const int32_t header[2] = {1001, static_cast<int32_t>(points.size())};
    const RecordItem records[][1] = {{record_item(kind)},
                                     {{header, sizeof header}},
                                     {{keys.data(), keys.size() * sizeof keys[0]}},
                                     {{words.data(), words.size() * sizeof(double)}}};
    for (const auto& r : records) ASSERT_TRUE(f.write(r));
  }
  // Stress xx and strain xx of the first history row of each point.
  std::vector<std::pair<double, double>> first_rows(const fs::path& element_out) {
    std::vector<std::pair<double, double>> rows;
    std::istringstream lines(read(element_out));
    for (std::string line; std::getline(lines, line) && rows.size() < 8;) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      double t, e, p, s[6], strain_xx;
      fields >> t >> e >> p >> s[0] >> s[1] >> s[2] >> s[3] >> s[4] >> s[5] >> strain_xx;
      rows.push_back({s[0], strain_xx});
    }
    return rows;
  }
  std::string deck_with(const std::string& extra) {
    return bytes_of(fs::path(KESTOVA_DECKS) / "restart" / "state_one_hex.k") + extra + "*END\n";
  }
};

TEST_F(StateFilesRun, StateOutputWritesTheElementStateAndVelocityFiles) {
  copy_deck("state_one_hex.k", "restart");
  const RunResult r = run({"i=state_one_hex.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string states = bytes_of(folder_ / "kestova_state1.bin");
  ASSERT_EQ(states.size(), 3628u) << "one hexahedron: records of 4, 8, 128 and 3,456 bytes";
  EXPECT_EQ(int_at(states, 0), 4);
  EXPECT_EQ(int_at(states, 4), 1) << "kind tag";
  EXPECT_EQ(int_at(states, 12), 8);
  EXPECT_EQ(int_at(states, 16), 1001);
  EXPECT_EQ(int_at(states, 20), 8);
  EXPECT_EQ(int_at(states, 28), 128);
  EXPECT_EQ(int_at(states, 32 + 16 * 7 + 8), 8) << "the last point is point 8";
  EXPECT_EQ(int_at(states, 164), 3456);
  const std::string velocities = bytes_of(folder_ / "kestova_state_velo1.bin");
  EXPECT_EQ(velocities.size(), 268u) << "records of 4, 8, 32 and 192 bytes";
}

// The same point in two files: the later file wins for the state; a
// keyword state then replaces it again. Unknown element IDs are skipped.
TEST_F(StateFilesRun, BinaryAndKeywordStatesAreAppliedInOrder) {
  write_state(folder_ / "a.bin", {1, 2, 3, 4, 5, 6, 7, 8}, 1.0e6, 1e-3, 2.0);
  write_state(folder_ / "b.bin", {1, 2}, 3.0e6, 2e-3, 9.0);
  write("deck.k", deck_with("*INCLUDE_BINARY\na.bin\n*INCLUDE_BINARY\nb.bin\n"
                            "*INITIAL_STATE\n1, 2, 2, 3, 1.25e-10, 0\n1, 0, 0\n0, 1, 0\n0, 0, 1\n"
                            "5.0e6, -5.0e6, 0, 0, 0, 0\n4e-3, -4e-3, 0, 0, 0, 0\n0\n0\n0\n"));
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = first_rows(folder_ / "element.out");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_DOUBLE_EQ(rows[0].first, 3.0e6) << "point 1 from the later file";
  EXPECT_DOUBLE_EQ(rows[0].second, 2e-3);
  EXPECT_DOUBLE_EQ(rows[1].first, 5.0e6) << "point 2 from the keyword";
  EXPECT_DOUBLE_EQ(rows[1].second, 4e-3);
  for (size_t p = 2; p < 8; ++p) EXPECT_DOUBLE_EQ(rows[p].first, 1.0e6) << p + 1;
  // The internal energies of the first file stay (8 x 2.0); the later
  // file's 9.0 for points 1 and 2 would give 30. They are the plastic work
  // column of energy.out.
  std::istringstream lines(read(folder_ / "energy.out"));
  std::string line;
  while (std::getline(lines, line) && (line.empty() || line[0] == '#')) {
  }
  std::istringstream fields(line);
  double time = -1.0, elastic = 0.0, plastic = 0.0;
  fields >> time >> elastic >> plastic;
  EXPECT_EQ(time, 0.0);
  EXPECT_DOUBLE_EQ(plastic, 16.0) << line;
}

// The unit system on the *INCLUDE_BINARY card converts the file's values:
// stresses in MPa and velocities in mm/s (system 2) into the deck's SI.
TEST_F(StateFilesRun, StatesOfAnotherUnitSystemAreConverted) {
  write_state(folder_ / "mm.bin", {1, 2, 3, 4, 5, 6, 7, 8}, 3.0, 1e-3, 0.0, 0.125);
  {
    RecordFile f;
    ASSERT_TRUE(f.open_write((folder_ / "velocities.bin").string(), 12));
    const int32_t kind = 1, header[2] = {1002, 1}, id = 7;
    const double v[3] = {250.0, 0.0, -500.0};
    const RecordItem records[][1] = {{record_item(kind)}, {{header, sizeof header}}, {record_item(id)}, {{v, sizeof v}}};
    for (const auto& r : records) ASSERT_TRUE(f.write(r));
  }
  write("deck.k", deck_with("*OUTPUT_NODE\n0, 7\n*INCLUDE_BINARY\nmm.bin, 0, 2\n"
                            "*INCLUDE_BINARY\nvelocities.bin, , 2\n"));
  const RunResult r = run({"i=deck.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = first_rows(folder_ / "element.out");
  ASSERT_EQ(rows.size(), 8u);
  for (size_t p = 0; p < 8; ++p) {
    EXPECT_DOUBLE_EQ(rows[p].first, 3.0e6) << p + 1;
    EXPECT_DOUBLE_EQ(rows[p].second, 1e-3) << "a strain has no unit";
  }
  std::istringstream lines(read(folder_ / "node.out"));
  std::string line;
  while (std::getline(lines, line) && (line.empty() || line[0] == '#')) {
  }
  std::istringstream fields(line);
  std::vector<double> v;
  for (double x; fields >> x;) v.push_back(x);
  ASSERT_GE(v.size(), 11u) << line;
  EXPECT_EQ(v[1], 7.0);
  EXPECT_DOUBLE_EQ(v[8], 0.25);
  EXPECT_DOUBLE_EQ(v[10], -0.5);
}

// The card's fields take the columns after the name's 80: a longer name,
// or a field longer than ten characters, cannot be read.
TEST_F(StateFilesRun, IncludeBinaryCardsThatCannotBeReadStop) {
  for (const std::string& card : {std::string(81, 'a') + ".bin", std::string("a.bin, 12345678901, 2")}) {
    write("deck.k", deck_with("*INCLUDE_BINARY\n" + card + "\n"));
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1) << card;
    EXPECT_NE(r.output.find("Can not read input"), std::string::npos) << r.output;
  }
}

// A block whose count claims more entries than its records hold (a
// damaged or hostile file) stops the run with the file named, before
// anything is sized from the count.
TEST_F(StateFilesRun, BlockCountsBeyondTheRecordsStop) {
  struct Case {
    const char* what;
    int32_t tag;
    int32_t count;
    size_t key_bytes, value_bytes;  // of the records as written
  };
  const Case cases[] = {
      {"element states, largest count", 1001, INT32_MAX, 16, 432},
      {"element states, one point more", 1001, 2, 16, 432},
      {"short element states", 1000, 1 << 28, 16, 368},
      {"velocities", 1002, INT32_MAX, 4, 24},
      {"values record short of the count", 1001, 2, 32, 432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<char> keys(c.key_bytes, 0), values(c.value_bytes, 0);
    {
      RecordFile f;
      ASSERT_TRUE(f.open_write((folder_ / "damaged.bin").string(), 12));
      const int32_t kind = 1;
      const int32_t header[2] = {c.tag, c.count};
      const RecordItem records[][1] = {{record_item(kind)},
                                       {{header, sizeof header}},
                                       {{keys.data(), keys.size()}},
                                       {{values.data(), values.size()}}};
      for (const auto& r : records) ASSERT_TRUE(f.write(r));
    }
    write("deck.k", deck_with("*INCLUDE_BINARY\ndamaged.bin\n"));
    const RunResult r = run({"i=deck.k"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("file damaged.bin, is cut short or damaged"), std::string::npos) << r.output;
  }
}

TEST_F(StateFilesRun, MissingFileAndWrongFamilyStop) {
  write("missing.k", deck_with("*INCLUDE_BINARY\nnone.bin\n"));
  RunResult r = run({"i=missing.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Can not find file"), std::string::npos) << r.output;

  write("wrong.k", deck_with("*INITIAL_STATE\n1, 1, 1, 1, 1.0, 0\n1, 0, 0\n0, 1, 0\n0, 0, 1\n"
                             "0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n0\n0\n0\n"));
  r = run({"i=wrong.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Wrong element type specified for element"), std::string::npos) << r.output;
}

}  // namespace
