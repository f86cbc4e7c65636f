// The mesh section and the mesh-only database, read back through the test
// reader and compared field by field with a hand-built model.
#include "output/result_mesh_section.h"

#include <gtest/gtest.h>

#include <set>

#include "output/result_database_reader.h"
#include "output/result_files.h"
#include "output/result_model_fixture.h"

namespace {

// Checks the static mesh part of the result database against a hand-built block model. Plain tests
// pin the two code tables, the family codes and the history slots by material type. The fixture
// tests call build_block first, since it fills the global arrays the writer reads, then change
// single arrays or arguments, write a file and compare the blocks read back with those arrays. The
// output flags are computed from the same arrays without a file.
class ResultMeshTest : public ResultModelTest {};

}  // namespace

TEST(ResultMeshSection, ResultFamilyCodes) {
  // Types 0 and 10 have no family and give 0, while 100 maps to itself.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {3, 7}, {4, 3},   {5, 4},  {6, 5},
                                               {7, 6}, {8, 9}, {9, 8}, {100, 100}, {0, 0}, {10, 0}};
  for (const auto& [type, family] : cases) EXPECT_EQ(result_family_code(type), family) << type;
}

TEST(ResultMeshSection, HistorySlotMap) {
  struct Case {
    int32_t quantity, type, position;
    const char* why;
  };
  // Position 0 is a real slot, so absence is -1 and a caller has to test for >= 0, not for
  // nonzero.
  const Case cases[] = {
      {1, 5, 0, "types without a row keep plastic strain at 0"},
      {2, 5, -1, "and nothing else"},
      {1, 0, 0, "type 0 is outside 1 to 52"},
      {1, 60, 0, "so is 60"},
      {1, 4, -1, "type 4 has a row without plastic strain"},
      {24, 29, 0, "JC field density first"},
      {39, 29, 15, "JC field c2"},
      {40, 29, 20, "JC field Wc"},
      {44, 51, 5, "51 shares the row of 34"},
      {74, 52, 12, "last entry of type 52"},
      {66, 28, 60, "type 28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history_slot_map(c.quantity, c.type), c.position) << c.why;
  }
}

// Flags 1 to 6 follow type sets that must equal the slot map's.
TEST(ResultMeshSection, FlagTypeSetsMatchTheSlotMap) {
  const std::pair<int32_t, std::set<int32_t>> sets[] = {
      {2, {49}},
      {45, {7, 20, 21, 27, 34, 42, 45, 46, 51}},
      {3, {1, 2, 3, 4, 6, 24, 29, 32, 33, 39, 41, 48, 50, 52}},
      {4, {1, 2, 3, 6, 7, 20, 21, 22, 24, 26, 27, 29, 31, 32, 33, 34, 41, 43, 44, 45, 47, 50, 51, 52}},
      {41, {21, 31, 34, 51}},
  };
  const std::set<int32_t> without_plastic_strain = {1, 4, 9, 23, 26, 28, 39, 43, 45, 47};
  for (int32_t type = 0; type <= 60; ++type) {
    // The loop runs past both ends of 1 to 52: types 0 and 53 to 60 must still report plastic
    // strain through the fallback position 0, and none of the quantities in the sets.
    EXPECT_EQ(history_slot_map(1, type) >= 0, !without_plastic_strain.count(type)) << type;
    for (const auto& [quantity, types] : sets) {
      EXPECT_EQ(history_slot_map(quantity, type) >= 0, types.count(type) == 1)
          << "quantity " << quantity << " type " << type;
    }
  }
}

TEST_F(ResultMeshTest, ElementOutputFlagsCoverEveryElement) {
  build_block(false);
  const ElementOutputFlags flags = compute_element_output_flags(2);
  EXPECT_EQ(flags[0], 1);
  // Type 23 has no plastic strain, so this flag comes from type 2 alone: the flags are the union
  // over the model's materials.
  EXPECT_EQ(flags[1], 1) << "type 2 has plastic strain";
  for (int f = 56; f <= 68; ++f) EXPECT_EQ(flags[f], 1) << "type 23 gives flag " << f;
  EXPECT_EQ(flags[2], 0) << "no type 49";

  // All elements failed at the first output: the flags still follow the
  // materials, so the class keeps its result blocks in later states.
  for (int32_t e = 0; e < n * n * n; ++e) ia[ip_hexl_fail + e] = 1;
  EXPECT_EQ(compute_element_output_flags(2), flags);

  // Material type 4 alone: no stress and strain blocks.
  ia[ip_mat_type] = 4;
  // Both materials change, as a type 2 or 23 left over could still set flag 0. The elements are
  // still marked failed, so flag 4 below again comes from the material types.
  ia[ip_mat_type + 1] = 4;
  const ElementOutputFlags only4 = compute_element_output_flags(2);
  EXPECT_EQ(only4[0], 0);
  EXPECT_EQ(only4[4], 1) << "type 4 carries temperature";
}

TEST_F(ResultMeshTest, ThousandHexahedraMeshSection) {
  build_block(false);
  for (int32_t flags : {0, 1}) {
    ResultStream stream(result_format_version, flags, 0);
    write_mesh_blocks(stream, path(), {{"Solver Version", "kestova 1.0"}, {"Simulation Date", "today"}}, 0);
    const StoredResultFile file = read_result_file(path(), true);
    EXPECT_EQ(file.header.flags, flags);
    ASSERT_EQ(block_kinds(file), (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009})) << flags;

    const byte_vector& info = file.blocks[0].body;
    EXPECT_EQ(body_int32(info, 8), 1);
    EXPECT_EQ(body_int32(info, 12), 14);
    EXPECT_EQ(body_int32(info, 16), 11);
    EXPECT_EQ(std::string(info.begin() + 20, info.begin() + 45), "Solver Versionkestova 1.0");
    // Each row takes 12 bytes of integers and then its two texts without terminators: 14 + 11 = 25
    // bytes for the first row and 15 + 5 = 20 for the second.
    EXPECT_EQ(info.size(), 8u + 2 * 12u + 25u + 20u);

    const byte_vector& nodes = file.blocks[1].body;
    ASSERT_EQ(nodes.size(), 8u + 4u * 1331u);
    for (int32_t i = 0; i < 1331; ++i) ASSERT_EQ(body_int32(nodes, 8 + 4 * i), 1001 + i);
    expect_hex_blocks(file.blocks[2], file.blocks[3], &file.blocks[4], {});
    EXPECT_EQ(file.blocks[4].compressed, flags == 1);
  }
}

TEST_F(ResultMeshTest, SplittingLeavesConnectivityToTheStates) {
  build_block(false);
  ResultStream stream(result_format_version, 0, 0);
  // The last argument 1 leaves out block 1009, while an empty row list still writes block 1022
  // with its two leading words.
  write_mesh_blocks(stream, path(), {}, 1);
  const StoredResultFile file = read_result_file(path(), true);
  EXPECT_EQ(block_kinds(file), (std::vector<int32_t>{1022, 1004, 1005, 1006}));
  EXPECT_EQ(file.blocks[0].body.size(), 8u) << "block 1022 without rows";
  EXPECT_EQ(file.blocks[0].prefix, 12);
}

TEST_F(ResultMeshTest, MeshOnlyDatabase) {
  build_block(true);
  // Node splitting: nodes 2 and 13 are represented by node 1.
  std::vector<int32_t> n2m(n_nodes, 0);
  // The index is the node number less 1 and the value is the 1-based representative; 0 leaves a
  // node as it is.
  n2m[1] = 1;
  n2m[12] = 1;
  put_i("ip_split_n2m", n2m);
  write_mesh_only_database(path(), 1);

  const StoredResultFile main = read_result_file(path(), true);
  const StoredResultFile& file = main;
  EXPECT_EQ(file.header.magic, "KEDB");
  EXPECT_EQ(file.header.flags, 2) << "plain blocks, reduced points";
  ASSERT_EQ(block_kinds(file), (std::vector<int32_t>{1004, 1005, 1006, 1009, 1005, 1006, 1009, 1000}));
  expect_hex_blocks(file.blocks[1], file.blocks[2], &file.blocks[3], n2m);
  const byte_vector& shell = file.blocks[6].body;
  EXPECT_EQ(body_int32(shell, 8), 100);
  // Nodes 2 and 13 are the two replaced above, so a remapped shell would show 1001 in place of
  // 1002 and 1013.
  const int32_t shell_nodes[4] = {1, 2, 13, 12};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(body_int32(shell, 52 + 4 * k), 1000 + shell_nodes[k]) << "shell nodes are never remapped";
  }
  EXPECT_EQ(file.blocks[7].body.size(), 12u);
  EXPECT_EQ(body_int32(file.blocks[7].body, 4), 0);
  EXPECT_EQ(body_float(file.blocks[7].body, 8), 0.0f);

  const StoredResultFile state = read_result_file(ModelTest::file("kestova_0000.kes").string(), false, 2);
  ASSERT_EQ(state.blocks.size(), 1u);
  const byte_vector& coords = state.blocks[0].body;
  EXPECT_EQ(body_int32(coords, 0), 1007);
  EXPECT_EQ(body_int32(coords, 8), 2000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(coords.data() + 12)), "Coordinate");
  // The 24 bytes per node are three doubles after the 40-byte name, so the values must match
  // exactly, with no rounding to float.
  ASSERT_EQ(coords.size(), 52u + 24u * 1331u);
  for (int32_t i = 0; i < 3 * 1331; ++i) {
    ASSERT_EQ(body_double(coords, 52 + 8 * i), ra[ip_node_coord + i]) << "value " << i;
  }
}
