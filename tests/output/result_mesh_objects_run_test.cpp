// The mesh section of the result database names the springs, SPR
// connectors, rebar trusses and SPH particles whose state blocks follow, so
// that a reader can match those blocks to IDs and nodes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace result_mesh_objects_run_test {

using namespace kestova_run;

// The words after kind and state word of the main file's block of that
// kind; the test fails when there is none or more than one.
std::vector<int32_t> mesh_block_words(const StoredResultFile& main, int32_t kind) {
  std::vector<int32_t> words;
  int32_t found = 0;
  for (const StoredBlock& block : main.blocks) {
    if (body_int32(block.body, 0) != kind) continue;
    ++found;
    EXPECT_EQ(body_int32(block.body, 4), 0) << "state word of the mesh";
    for (uint64_t at = 8; at + 4 <= block.body.size(); at += 4) words.push_back(body_int32(block.body, at));
  }
  EXPECT_EQ(found, 1) << "block " << kind;
  return words;
}

struct MeshCase {
  const char* folder;
  const char* deck;
  int32_t kind;
  std::vector<int32_t> words;  // empty: checked by the test itself
  const char* reason;
};
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.deck; }

class ResultMeshObjects : public PassiveKestovaRun, public testing::WithParamInterface<MeshCase> {};

TEST_P(ResultMeshObjects, MeshSectionNamesTheObjects) {
  const MeshCase& c = GetParam();
  copy_deck(c.deck, c.folder);
  const RunResult r = run({std::string("i=") + c.deck});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const StoredResultFile main = read_result_file((folder_ / "kestova.kes").string(), true);
  EXPECT_EQ(mesh_block_words(main, c.kind), c.words) << c.reason;
  // The mesh blocks come before the first state's index entry.
  size_t index_entry = main.blocks.size(), object = main.blocks.size();
  for (size_t b = 0; b < main.blocks.size(); ++b) {
    const int32_t kind = body_int32(main.blocks[b].body, 0);
    if (kind == 1000 && index_entry == main.blocks.size()) index_entry = b;
    if (kind == c.kind) object = b;
  }
  EXPECT_LT(object, index_entry);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ResultMeshObjects,
    testing::Values(
        MeshCase{"connectors", "spring_oscillator.k", 1026, {1, 2, 9, 2, 3, 12, 3, 6, 13, 4, 7, 16},
                 "per spring its ID and its two nodes"},
        MeshCase{"connectors", "spr_blocks.k", 1033, {9}, "the SPR connector's ID"},
        MeshCase{"rebar", "rebar_block.k", 1029, {2, 21, 22, 2, 22, 23},
                 "per truss its part (the group key) and its end nodes"}),
    [](const testing::TestParamInfo<MeshCase>& info) { return std::to_string(info.param.kind); });

}  // namespace result_mesh_objects_run_test
