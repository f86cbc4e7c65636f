// One step of the rebar contact on a model laid out in the database: a
// rebar node of radius 1 at height 0.95 above a flat square shell face
// (-1..1)^2 of part 1. The face moved 0.1 towards the node in the step, so
// the node's 0.05 penetration arose within the step: a contact with gap
// -0.05. Without that motion, with the face in the host's part, or with a
// stored face normal more than 45 degrees off, there is none.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "connectors/rebar_contact.h"
#include "database/model_fixture.h"
#include "model/run_controls.h"
#include "state/family_codes.h"
#include "state/mesh_counts.h"
#include "state/nodal_state.h"
#include "state/run_control.h"
#include "state/setup_counts.h"
#include "state/step_state.h"

namespace rebar_contact_test {

struct Layout {
  double face_moved = 0.1;
  int32_t host_part = 2;
  std::vector<double> face_normal = {0.0, 0.0, 1.0};
};

class RebarContactStep : public ModelTest {
 protected:
  void TearDown() override {
    contact_rebar_option = 0;
    rebar_truss_count = 0;
    rebar_node_count = 0;
    output_enabled = 1;
    step_clock.step = step_clock.previous_step = 1e-20;
    ModelTest::TearDown();
  }

  // Nodes 1-4 the square's corners, node 5 the rebar node.
  void build(const Layout& l) {
    n_nodes = 5;
    n_faces = 1;
    n_shells = 1;
    contact_rebar_option = 1;
    rebar_truss_count = 1;
    rebar_node_count = 1;
    output_enabled = 0;
    step_clock.step = step_clock.previous_step = 1e-3;
    step_count = 0;
    step_clock.time = 0.0;
    const std::vector<double> x = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 0, 0.95};
    std::vector<double> old = x;
    for (int k = 0; k < 4; ++k) old[3 * k + 2] = -l.face_moved;
    put_r("ip_node_coord", x);
    put_r("ip_node_old_coord", old);
    put_r("ip_node_velo", std::vector<double>(15, 0.0));
    put_r("ip_node_mass", {2.0, 2.0, 2.0, 2.0, 1.0});
    put_r("ip_node_norm", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    put_r("ip_node_vabs", std::vector<double>(5, 0.0));
    put_i("ip_node_ext", {1, 1, 1, 1, 0});
    put_i("ip_node_free", std::vector<int32_t>(5, 0));
    put_i("ip_node_type2", std::vector<int32_t>(5, 1));
    put_i("ip_node_i2u", {11, 12, 13, 14, 15});
    put_i("ip_face_1", {1, 2, 3, 4, 2, 2});
    put_i("ip_face_4", {1, 1});
    put_i("ip_face_5", {0});
    put_i("ip_face_2", {1, 2});
    put_i("ip_face_3", {1, family_shell});
    put_i("ip_face_ext", {1});
    put_r("ip_face_norm", l.face_normal);
    put_i("ip_shell_pid", {1});
    std::vector<int32_t> inode(100, 0);
    inode[1] = 5;
    inode[7] = l.host_part;
    put_i("ip_rebar_inode", inode);
    std::vector<double> rnode(100, 0.0);
    rnode[29] = 1.0;  // radius
    put_r("ip_rebar_rnode", rnode);
    setup_rebar_contact();
  }
  static double penetration() { return ra[ip_rebar_cont_rdata + 3]; }
  static int32_t deepest() { return ia[ip_rebar_cont_idata]; }
};

TEST_F(RebarContactStep, AFaceThatMovedInGivesAContact) {
  build({});
  update_rebar_contact();
  EXPECT_NEAR(penetration(), 0.05, 1e-12);
  EXPECT_EQ(deepest(), 15);
  // The node's entry is -F, the face nodes' entries sum to F, F on the face
  // pointing into it (-z), each corner a quarter.
  const double* block = rebar_contact_force_block();
  ASSERT_NE(block, nullptr);
  double sum[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 4; ++k)
    for (int d = 0; d < 3; ++d) sum[d] += block[3 * k + d];
  const double f = ra[ip_rebar_cont_rdata + 2];
  EXPECT_LT(f, 0.0);
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(block[12 + d], -sum[d], 1e-9 * std::abs(f));
    EXPECT_NEAR(sum[d], ra[ip_rebar_cont_rdata + d], 1e-9 * std::abs(f));
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(block[3 * k + 2], 0.25 * f, 1e-9 * std::abs(f));
  // The penalty: min(1e20, 0.1 m / dt^2) with m = 1 (the rebar node), no
  // relative velocity: F = g k e.
  EXPECT_NEAR(f, -0.05 * 0.1 / 1e-6, 1e-6);
  EXPECT_NEAR(ra[ip_rebar_cont_rdata + 4], 0.5 * 0.05 * std::abs(f), 1e-9);
}

TEST_F(RebarContactStep, NoContactWithoutItsCauseOrFacingAway) {
  struct Case {
    Layout layout;
    const char* why;
  };
  const double tilt = std::sqrt(1.0 - 0.7 * 0.7);
  const Case cases[] = {
      {{0.0, 2, {0.0, 0.0, 1.0}}, "the same position reached without motion"},
      {{0.1, 1, {0.0, 0.0, 1.0}}, "a face of the host's part"},
      {{0.1, 2, {0.0, tilt, 0.7}}, "the stored normal beyond 45 degrees"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TearDown();
    SetUp();
    build(c.layout);
    update_rebar_contact();
    EXPECT_EQ(penetration(), 0.0);
    EXPECT_EQ(deepest(), 0);
    const double* block = rebar_contact_force_block();
    for (int k = 0; k < 15; ++k) EXPECT_EQ(block[k], 0.0);
  }
}

}  // namespace rebar_contact_test
