// The mesh section and the mesh-only database, read back through the test
// reader and compared field by field with a hand-built model.
#include "output/result_mesh_section.h"

#include <gtest/gtest.h>

#include <set>

#include "database/model_fixture.h"
#include "output/result_database_reader.h"
#include "output/result_files.h"

namespace {

// A 10 x 10 x 10 block of unit linear hexahedra (1331 nodes, user node IDs
// 1000 + index, element IDs 5000 + index) in two parts (user IDs 7 and 8,
// alternating), part 7 of material type 2, part 8 of type 23; optionally a
// shell on the bottom face.
class ResultMeshTest : public ModelTest {
 protected:
  static constexpr int n = 10;
  static int32_t node_at(int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); }

  void build_block(bool with_shell) {
    n_nodes = (n + 1) * (n + 1) * (n + 1);
    std::vector<int32_t> node_ids;
    std::vector<double> coords;
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          node_ids.push_back(1000 + static_cast<int32_t>(node_ids.size()) + 1);
          coords.insert(coords.end(), {i * 0.5, j * 0.25, k + 0.125});
        }
    put_i("ip_node_i2u", node_ids);
    put_r("ip_node_coord", coords);
    hex_nodes.clear();
    std::vector<int32_t> ids, parts;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          for (int c = 0; c < 8; ++c) {
            const int di = (c == 1 || c == 2 || c == 5 || c == 6), dj = (c == 2 || c == 3 || c == 6 || c == 7);
            hex_nodes.push_back(node_at(i + di, j + dj, k + c / 4));
          }
          ids.push_back(5000 + static_cast<int32_t>(ids.size()) + 1);
          parts.push_back(1 + static_cast<int32_t>(ids.size() % 2));
        }
    element_count[2] = n * n * n;
    put_i("ip_hexl_node", hex_nodes);
    put_i("ip_hexl_i2u", ids);
    put_i("ip_hexl_pid", parts);
    put_i("ip_hexl_fail", std::vector<int32_t>(ids.size(), 0));
    n_parts = 2;
    n_materials = 2;
    put_i("ip_part_i2u", {7, 8});
    put_i("ip_part_matid", {1, 2});
    put_i("ip_mat_type", {2, 23});
    if (with_shell) {
      n_shells = 1;
      put_i("ip_shell_node", {node_at(0, 0, 0), node_at(1, 0, 0), node_at(1, 1, 0), node_at(0, 1, 0)});
      put_i("ip_shell_i2u", {9001});
      put_i("ip_shell_pid", {1});
    }
  }

  std::string path() const { return file("kestova.kes").string(); }

  // Checks blocks 1005, 1006 and 1009 of the hexahedra against the model;
  // remap lists the replaced nodes (index -> representative).
  void expect_hex_blocks(const StoredBlock& ids, const StoredBlock& parts,
                         const StoredBlock* connectivity, const std::vector<int32_t>& n2m) {
    const int32_t count = n * n * n;
    ASSERT_EQ(ids.body.size(), 12u + 4u * count);
    ASSERT_EQ(parts.body.size(), 12u + 4u * count);
    EXPECT_EQ(body_int32(ids.body, 0), 1005);
    EXPECT_EQ(body_int32(parts.body, 0), 1006);
    EXPECT_EQ(body_int32(ids.body, 8), 2) << "result element type of linear hexahedra";
    for (int32_t e = 0; e < count; ++e) {
      ASSERT_EQ(body_int32(ids.body, 12 + 4 * e), 5001 + e);
      ASSERT_EQ(body_int32(parts.body, 12 + 4 * e), e % 2 == 0 ? 8 : 7);
    }
    if (connectivity == nullptr) return;
    const byte_vector& c = connectivity->body;
    ASSERT_EQ(c.size(), 12u + 40u + 4u * 8000u) << "8000 node IDs";
    EXPECT_EQ(body_int32(c, 0), 1009);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.data() + 12)), "Structure");
    for (int32_t k = 0; k < 8 * count; ++k) {
      int32_t node = hex_nodes[k];
      if (!n2m.empty() && n2m[node - 1] != 0) node = n2m[node - 1];
      ASSERT_EQ(body_int32(c, 52 + 4 * k), 1000 + node) << "entry " << k;
    }
  }

  std::vector<int32_t> hex_nodes;
};

std::vector<int32_t> kinds(const StoredResultFile& file) {
  std::vector<int32_t> result;
  for (const StoredBlock& block : file.blocks) result.push_back(body_int32(block.body, 0));
  return result;
}

}  // namespace

TEST(ResultMeshSection, ResultFamilyCodes) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {3, 7}, {4, 3},   {5, 4},  {6, 5},
                                               {7, 6}, {8, 9}, {9, 8}, {100, 100}, {0, 0}, {10, 0}};
  for (const auto& [type, family] : cases) EXPECT_EQ(result_family_code(type), family) << type;
}

TEST(ResultMeshSection, HistorySlotMap) {
  struct Case {
    int32_t quantity, type, position;
    const char* why;
  };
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
      {3, {1, 2, 3, 4, 6, 24, 29, 32, 39, 41, 48, 50, 52}},
      {4, {1, 2, 3, 6, 7, 20, 21, 22, 24, 26, 27, 29, 31, 32, 33, 34, 41, 43, 44, 45, 47, 50, 51, 52}},
      {41, {21, 31, 34, 51}},
  };
  const std::set<int32_t> without_plastic_strain = {1, 4, 9, 23, 26, 28, 39, 43, 45, 47};
  for (int32_t type = 0; type <= 60; ++type) {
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
  EXPECT_EQ(flags[1], 1) << "type 2 has plastic strain";
  for (int f = 56; f <= 68; ++f) EXPECT_EQ(flags[f], 1) << "type 23 gives flag " << f;
  EXPECT_EQ(flags[2], 0) << "no type 49";

  // All elements failed at the first output: the flags still follow the
  // materials, so the class keeps its result blocks in later states.
  for (int32_t e = 0; e < n * n * n; ++e) ia[ip_hexl_fail + e] = 1;
  EXPECT_EQ(compute_element_output_flags(2), flags);

  // Material type 4 alone: no stress and strain blocks.
  ia[ip_mat_type] = 4;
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
    ASSERT_EQ(kinds(file), (std::vector<int32_t>{1022, 1004, 1005, 1006, 1009})) << flags;

    const byte_vector& info = file.blocks[0].body;
    EXPECT_EQ(body_int32(info, 8), 1);
    EXPECT_EQ(body_int32(info, 12), 14);
    EXPECT_EQ(body_int32(info, 16), 11);
    EXPECT_EQ(std::string(info.begin() + 20, info.begin() + 45), "Solver Versionkestova 1.0");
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
  write_mesh_blocks(stream, path(), {}, 1);
  const StoredResultFile file = read_result_file(path(), true);
  EXPECT_EQ(kinds(file), (std::vector<int32_t>{1022, 1004, 1005, 1006}));
  EXPECT_EQ(file.blocks[0].body.size(), 8u) << "block 1022 without rows";
  EXPECT_EQ(file.blocks[0].prefix, 12);
}

TEST_F(ResultMeshTest, MeshOnlyDatabase) {
  build_block(true);
  // Node splitting: nodes 2 and 13 are represented by node 1.
  std::vector<int32_t> n2m(n_nodes, 0);
  n2m[1] = 1;
  n2m[12] = 1;
  put_i("ip_split_n2m", n2m);
  write_mesh_only_database(path(), 1);

  const StoredResultFile main = read_result_file(path(), true);
  const StoredResultFile& file = main;
  EXPECT_EQ(file.header.magic, "KEDB");
  EXPECT_EQ(file.header.flags, 2) << "plain blocks, reduced points";
  ASSERT_EQ(kinds(file), (std::vector<int32_t>{1004, 1005, 1006, 1009, 1005, 1006, 1009, 1000}));
  expect_hex_blocks(file.blocks[1], file.blocks[2], &file.blocks[3], n2m);
  const byte_vector& shell = file.blocks[6].body;
  EXPECT_EQ(body_int32(shell, 8), 100);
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
  ASSERT_EQ(coords.size(), 52u + 24u * 1331u);
  for (int32_t i = 0; i < 3 * 1331; ++i) {
    ASSERT_EQ(body_double(coords, 52 + 8 * i), ra[ip_node_coord + i]) << "value " << i;
  }
}
