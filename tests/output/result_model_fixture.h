// Fixture of the result database tests: a hand-built model in the model
// database and helpers that check what the writer made of it.
#pragma once

#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "output/result_database_reader.h"

// A 10 x 10 x 10 block of unit linear hexahedra (1331 nodes, user node IDs
// 1000 + index, element IDs 5000 + index) in two parts (user IDs 7 and 8,
// alternating), part 7 of material type 2, part 8 of type 23; optionally a
// shell on the bottom face.
class ResultModelTest : public ModelTest {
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
    element_count[family_hexl] = n * n * n;
    put_i("ip_hexl_node", hex_nodes);
    put_i("ip_hexl_i2u", ids);
    put_i("ip_hexl_pid", parts);
    put_i("ip_hexl_fail", std::vector<int32_t>(ids.size(), 0));
    put_i("ip_hexl_inifmat_flg", std::vector<int32_t>(ids.size(), 0));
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


inline std::vector<int32_t> block_kinds(const StoredResultFile& file) {
  std::vector<int32_t> result;
  for (const StoredBlock& block : file.blocks) result.push_back(body_int32(block.body, 0));
  return result;
}
