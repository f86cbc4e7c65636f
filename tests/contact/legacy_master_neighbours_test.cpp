// Master-face neighbours of a *CONTACT_LEGACY interface and the orientation
// warning, on two unit hexahedra side by side whose top faces are the
// master faces. Solid meshes give consistent exterior faces, so the
// inconsistent pair is made by hand: one top face's node order is turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/contact_state.h"
#include "contact/legacy_master_neighbours.h"
#include "database/face_queries.h"
#include "numerics/topology/mesh_fixture.h"
#include "contact/report_files_fixture.h"
#include "state/run_control.h"

namespace {

class LegacyMasterNeighbours : public TopologyTest {
 protected:
  void SetUp() override {
    TopologyTest::SetUp();
    const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                     1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};
    load_mesh(12, {{2, hex_a}, {2, hex_b}}, xyz);
    build_tables();
    for (int32_t f = 1; f <= n_faces; ++f) ia[ip_face_ext + f - 1] = ia[ip_face_2 + f] - ia[ip_face_2 + f - 1] == 1;
    top_a_ = face_with({5, 6, 7, 8});
    top_b_ = face_with({6, 11, 12, 7});
    ASSERT_NE(top_a_, 0);
    ASSERT_NE(top_b_, 0);
    legacy_contact_count = 1;
    put_i("ip_cont_ptr_mf", {1, 3});
    put_i("ip_cont_mface", {top_a_, top_b_});
    room("ip_cont_neigh", "i", 8);
    open_test_reports(folder_);
    step_clock.time = 0.0;
  }
  void TearDown() override {
    close_report_files();
    legacy_contact_count = 0;
    step_clock.time = 0.0;
    TopologyTest::TearDown();
  }
  static int32_t face_with(std::vector<int32_t> corners) {
    std::sort(corners.begin(), corners.end());
    for (int32_t f = 1; f <= n_faces; ++f) {
      std::vector<int32_t> c(&ia[face_record(f)], &ia[face_record(f)] + 4);
      std::sort(c.begin(), c.end());
      if (c == corners) return f;
    }
    return 0;
  }
  // Turns the node order of face f (corners 2 and 4 exchanged).
  static void turn(int32_t f) { std::swap(ia[face_record(f) + 1], ia[face_record(f) + 3]); }
  std::string attention() { return attention_text(folder_); }
  static int32_t neighbour(int32_t position, int32_t k) { return ia[ip_cont_neigh + 4 * (position - 1) + k]; }
  int32_t top_a_ = 0, top_b_ = 0;
};

const std::string warning_title = "Potential problem in contact. Element face normals are not consistently oriented.";

TEST_F(LegacyMasterNeighbours, ConsistentFacesFindEachOtherWithoutWarning) {
  check_contact_face_orientation();
  // Each top face has the other across exactly one edge.
  for (const int32_t position : {1, 2}) {
    int32_t found = 0, other = 0;
    for (int32_t k = 0; k < 4; ++k)
      if (neighbour(position, k) != 0) {
        ++found;
        other = neighbour(position, k);
      }
    EXPECT_EQ(found, 1) << position;
    EXPECT_EQ(other, 3 - position) << position;
  }
  EXPECT_EQ(attention().find(warning_title), std::string::npos) << attention();
}

TEST_F(LegacyMasterNeighbours, OppositeNodeOrderWarnsOnceWithTheSharedNodes) {
  turn(top_b_);
  check_contact_face_orientation();
  const std::string text = attention();
  ASSERT_NE(text.find(warning_title), std::string::npos) << text;
  EXPECT_EQ(text.find(warning_title, text.find(warning_title) + 1), std::string::npos) << text;
  // The shared edge runs between nodes 6 and 7 (user IDs 1006 and 1007).
  const std::string label = "  nodes shared by two element faces with different orientation: ";
  const bool forward = text.find(label + "      1006      1007") != std::string::npos;
  const bool backward = text.find(label + "      1007      1006") != std::string::npos;
  EXPECT_TRUE(forward || backward) << text;
}

TEST_F(LegacyMasterNeighbours, NoWarningAfterTheStartOfTheRun) {
  // The time loop calls the check again after erosion; only the start of
  // the run warns.
  turn(top_b_);
  step_clock.time = 1e-3;
  check_contact_face_orientation();
  EXPECT_EQ(attention().find(warning_title), std::string::npos) << attention();
  EXPECT_NE(neighbour(1, 0) + neighbour(1, 1) + neighbour(1, 2) + neighbour(1, 3), 0);
}

}  // namespace
