// Node flags of a part's elements and the face list of an element.
#include "model/parts/node_marking.h"

#include <gtest/gtest.h>

#include "database/element_families.h"
#include "model/model_fixture.h"

namespace {

// Part 4: tetl 1 (nodes 1-4, failed), tetl 2 (nodes 3-6), a tetq (nodes 7
// 8 9 10 and five mid-side nodes 11-15, the last place 0) and a triangular
// shell (nodes 16 17 1, fourth 0).
class NodeMarking : public ModelDeckTest {
 protected:
  void SetUp() override {
    ModelDeckTest::SetUp();
    read("*MAT_ELASTIC\n1,7800,2e11,0.3\n*PART\n4,1\n");
    build_part_tables();
    element_count[family_tetl] = 2;
    element_count[family_tetq] = 1;
    n_shells = 1;
    create("ip_tetl_pid", 2, "i");
    create("ip_tetl_fail", 2, "i");
    create("ip_tetl_node", 8, "i");
    create("ip_tetq_pid", 1, "i");
    create("ip_tetq_fail", 1, "i");
    create("ip_tetq_node", 10, "i");
    create("ip_shell_pid", 1, "i");
    create("ip_shell_node", 4, "i");
    const std::vector<int32_t> tetl = {1, 2, 3, 4, 3, 4, 5, 6};
    const std::vector<int32_t> tetq = {7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    for (size_t k = 0; k < tetl.size(); ++k) ia[ip_tetl_node + k] = tetl[k];
    for (size_t k = 0; k < tetq.size(); ++k) ia[ip_tetq_node + k] = tetq[k];
    ia[ip_tetl_pid] = ia[ip_tetl_pid + 1] = ia[ip_tetq_pid] = ia[ip_shell_pid] = 1;
    ia[ip_tetl_fail] = 1;
    const int32_t shell[4] = {16, 17, 1, 0};
    for (int k = 0; k < 4; ++k) ia[ip_shell_node + k] = shell[k];
  }
};

TEST_F(NodeMarking, LivingSolidsAndEveryShell) {
  std::vector<int32_t> flags(18, 0);
  flags[17] = 1;  // set before the call: kept
  mark_part_nodes(4, flags);
  std::vector<int32_t> expected(18, 1);
  expected[1] = 0;  // node 2: only on the failed tetrahedron
  EXPECT_EQ(flags, expected) << "node 1 comes back through the shell; no index 0 touched";
  std::vector<int32_t> none(18, 0);
  mark_part_nodes(9, none);
  EXPECT_EQ(none, std::vector<int32_t>(18, 0)) << "an unknown part flags nothing";
}

TEST_F(NodeMarking, FaceListsByFamily) {
  create("ip_pril_face", 5, "i");
  for (int k = 0; k < 5; ++k) ia[ip_pril_face + k] = 10 + k;
  int32_t faces[6] = {9, 9, 9, 9, 9, 9};
  int32_t count = -1;
  element_face_list(1, 7, faces, count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<int32_t>(faces, faces + 6), (std::vector<int32_t>{10, 11, 12, 13, 14, 0}));
  element_face_list(1, family_rebar, faces, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::vector<int32_t>(faces, faces + 6), std::vector<int32_t>(6, 0));
}

}  // namespace
