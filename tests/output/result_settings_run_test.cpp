// The result database of whole runs, read back with the project's block
// walker and liblzma's raw decoder: a compressed run restarted without the
// option continues its database compressed, and the integer fields of
// *OUTPUT choose the point sets and blocks of the states.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace result_settings_run_test {

using namespace kestova_run;

// The main file of a folder and every state file its index blocks name,
// each read whole.
struct Database {
  StoredResultFile main;
  std::vector<int32_t> states;  // in the order of the index blocks
  std::vector<StoredResultFile> state_files;
};

Database read_database(const fs::path& folder) {
  Database d;
  const std::string main_path = (folder / "kestova.kes").string();
  d.main = read_result_file(main_path, true);
  for (const StoredBlock& block : d.main.blocks)
    if (body_int32(block.body, 0) == 1000) d.states.push_back(body_int32(block.body, 4));
  for (const int32_t k : d.states)
    d.state_files.push_back(read_result_file(make_state_file_name(main_path, k), false, d.main.header.flags));
  return d;
}

// The falling cube of gravity_cube.k, written with --compress, is continued
// in a copy of its folder from its first dump (20 us) with "d=" alone: the
// database it appends to is compressed, so every block the restart adds is
// compressed too, and the whole database reads back, its last state (at the
// end time) equal to that of the run that was not interrupted.
TEST_F(KestovaRun, RestartContinuesACompressedDatabaseCompressed) {
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "gravity_cube.k", folder_ / "whole" / "cube.k");
  RunResult r = run_in("whole", {"i=cube.k", "--compress"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::copy(folder_ / "whole", folder_ / "again");
  r = run_in("again", {"d=kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  Database whole, again;
  ASSERT_NO_THROW(whole = read_database(folder_ / "whole"));
  ASSERT_NO_THROW(again = read_database(folder_ / "again")) << "the restarted database reads back whole";
  EXPECT_EQ(again.main.header.flags & result_flag_compressed, result_flag_compressed);
  ASSERT_GE(again.states.size(), whole.states.size());
  ASSERT_GE(whole.states.size(), 4u);
  int32_t compressed = 0;
  for (const StoredResultFile& file : again.state_files)
    for (const StoredBlock& block : file.blocks) {
      EXPECT_EQ(block.compressed, block.body.size() > 12) << "every block longer than 12 bytes compressed";
      compressed += block.compressed ? 1 : 0;
    }
  EXPECT_GT(compressed, 0);
  const StoredResultFile& last_whole = whole.state_files.back();
  const StoredResultFile& last_again = again.state_files.back();
  ASSERT_EQ(last_again.blocks.size(), last_whole.blocks.size());
  for (size_t b = 0; b < last_whole.blocks.size(); ++b) {
    // Beyond the kind and the state index, which the restart counts on.
    const byte_vector& a = last_again.blocks[b].body;
    const byte_vector& w = last_whole.blocks[b].body;
    EXPECT_TRUE(a.size() == w.size() && std::equal(a.begin() + 8, a.end(), w.begin() + 8)) << "block " << b;
  }
}

// The element blocks (1008 scalars, 1010 tensors) of a state, and whether it
// holds the nodal velocity block (1007 with code 2001) and nodal scalars.
struct StateContent {
  std::vector<int32_t> element_points;  // values per element of each element block
  std::set<std::string> element_names;
  bool velocities = false;
  bool node_scalars = false;
};

StateContent content_of(const StoredResultFile& state, int32_t elements) {
  StateContent c;
  for (const StoredBlock& block : state.blocks) {
    const int32_t kind = body_int32(block.body, 0);
    if (kind == 1007 && body_int32(block.body, 8) == 2001) c.velocities = true;
    if (kind == 1020) c.node_scalars = true;
    if (kind != 1008 && kind != 1010) continue;
    c.element_names.insert(reinterpret_cast<const char*>(block.body.data() + 16));
    const uint64_t per_point = kind == 1010 ? 24 : 4;
    c.element_points.push_back(static_cast<int32_t>((block.body.size() - 56) / per_point / elements));
  }
  return c;
}

// One quadratic hexahedron (27 points, its extra nodes placed by the
// set-up). *OUTPUT i(7) (card 3, field 2) = 0, the default, writes its first
// 8 points and sets header bit 1; i(7) = 1 writes all 27. i(1) = 1 (card 2)
// leaves out the nodal scalars and velocities, i(2) = 1 writes the reduced
// element set (effective stress and strain rate, plastic strain).
TEST_F(KestovaRun, OutputIntegerFieldsChooseTheStateContent) {
  const std::string mesh =
      "*NODE\n"
      "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
      "*ELEMENT_QHEX\n1, 1\n1, 2, 3, 4, 5, 6, 7, 8, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0\n"
      "*PART\n\"Cube\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
      "*TIME\n1.0e-5\n";
  struct Case {
    const char* why;
    const char* output;  // the *OUTPUT cards
    int32_t flags;       // header flags
    int32_t points;      // per element in every element block
    bool velocities;
    bool reduced_set;
  };
  const Case cases[] = {
      {"defaults: reduced points", "*OUTPUT\n1.0e-5, 1.0e-6, 1.0\n", 2, 8, true, false},
      {"i(7) = 1: every point", "*OUTPUT\n1.0e-5, 1.0e-6, 1.0\n0, 0, 0, 0, 0\n0, 1\n", 0, 27, true, false},
      {"i(1) = i(2) = 1: no nodal blocks, reduced element set",
       "*OUTPUT\n1.0e-5, 1.0e-6, 1.0\n1, 1, 0, 0, 0\n0, 1\n", 0, 27, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(folder_ / "case");
    write("case/hex.k", mesh + c.output + "*END\n");
    const RunResult r = run_in("case", {"i=hex.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    Database d;
    ASSERT_NO_THROW(d = read_database(folder_ / "case"));
    EXPECT_EQ(d.main.header.flags, c.flags);
    ASSERT_FALSE(d.state_files.empty());
    const StateContent state = content_of(d.state_files.back(), 1);
    ASSERT_FALSE(state.element_points.empty());
    for (const int32_t points : state.element_points) EXPECT_EQ(points, c.points);
    EXPECT_EQ(state.velocities, c.velocities);
    EXPECT_EQ(state.node_scalars, c.velocities);
    EXPECT_EQ(state.element_names.count("Strain") == 0, c.reduced_set) << "the strain tensor is in the full set only";
    EXPECT_EQ(state.element_names.count("Effective stress") == 1, c.reduced_set);
  }
}

}  // namespace result_settings_run_test
