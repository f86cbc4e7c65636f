// The linear variant and the cluster variant of selective mass scaling on
// small node models.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/model_fixture.h"
#include "state/physics_counts.h"
#include "sms/sms_cluster.h"
#include "sms/sms_linear.h"
#include "sms/sms_model.h"
#include "sms/sms_setup.h"

namespace {

// Eight nodes at the corners of a box around the centre (1, 2, 3), masses
// 1..8, velocities varying by node.
class LinearVariant : public SmsModelTest {
 protected:
  void SetUp() override {
    SmsModelTest::SetUp();
    n_nodes = 8;
    std::vector<double> coords, velo;
    for (int32_t i = 0; i < 8; ++i) {
      coords.insert(coords.end(), {1.0 + (i & 1 ? 0.5 : -0.5), 2.0 + (i & 2 ? 0.3 : -0.4), 3.0 + (i & 4 ? 0.2 : -0.6)});
      velo.insert(velo.end(), {0.1 * i, -0.2 * i + 1.0, std::sin(1.0 * i)});
      mass_.push_back(1.0 + i);
    }
    put_r("ip_node_coord", coords);
    put_r("ip_node_velo", velo);
    room("ip_node_rigid", "i", 8);
    room("ip_node_ptr_pre", "i", 6 * 9);
    room("ip_sms_l_idata", "i", sms_linear_record);
    room("ip_sms_l_rdata", "r", sms_linear_record);
    std::vector<int32_t> list;
    for (int32_t k = 1; k <= 8; ++k) list.push_back(k);
    put_i("ip_sms_l_node", list);
    sms_linear_count = 1;
    idata(2) = 1;
    idata(3) = 8;
    for (int32_t w = 11; w <= 19; ++w) idata(w) = 1;
    rdata(2) = 1.0;
    rdata(11) = 1.0, rdata(12) = 2.0, rdata(13) = 3.0;
    step_clock.step = 1e-3;
    end_time = 1.0;
  }
  void TearDown() override {
    sms_linear_count = 0;
    step_clock.step = 1e-20;
    end_time = 0.0;
    SmsModelTest::TearDown();
  }
  int32_t& idata(int32_t w) { return ia[ip_sms_l_idata + w - 1]; }
  double& rdata(int32_t w) { return ra[ip_sms_l_rdata + w - 1]; }
  double x(int32_t node, int32_t d) { return ra[ip_node_coord + 3 * (node - 1) + d]; }
  double& v(int32_t node, int32_t d) { return ra[ip_node_velo + 3 * (node - 1) + d]; }

  // Forces of the exact field a_k = c_k . (x - centre) times the masses.
  std::vector<double> field_forces(const double c[3][3]) {
    std::vector<double> w(24);
    for (int32_t n = 1; n <= 8; ++n)
      for (int32_t k = 0; k < 3; ++k) {
        double a = 0.0;
        for (int32_t j = 0; j < 3; ++j) a += c[k][j] * (x(n, j) - rdata(11 + j));
        w[3 * (n - 1) + k] = mass_[n - 1] * a;
      }
    return w;
  }

  std::vector<double> mass_;
};

// Forces of an exact linear field are recovered by the fit and left as they
// are, whatever alpha.
TEST_F(LinearVariant, ExactLinearFieldIsUnchanged) {
  const double c[3][3] = {{2.0, -1.0, 0.5}, {0.0, 3.0, 1.0}, {-2.0, 0.25, 4.0}};
  rdata(1) = 3.0;
  const std::vector<double> before = field_forces(c);
  std::vector<double> w = before;
  sms_linear_step(w.data(), mass_.data());
  for (int32_t k = 0; k < 24; ++k) EXPECT_NEAR(w[k], before[k], 1e-10 * (1.0 + std::fabs(before[k]))) << k;
}

// alpha 0 leaves the forces; b 1 (no relaxation) leaves the velocities; with
// alpha > 0 the forces off the field move towards it.
TEST_F(LinearVariant, NeutralSettingsChangeNothing) {
  std::vector<double> forces(24);
  for (int32_t k = 0; k < 24; ++k) forces[k] = std::cos(2.1 * k) * 10.0;
  const std::vector<double> velocities(ra + ip_node_velo, ra + ip_node_velo + 24);
  rdata(1) = 0.0;
  rdata(2) = 1.0;
  std::vector<double> w = forces;
  sms_linear_step(w.data(), mass_.data());
  for (int32_t k = 0; k < 24; ++k) EXPECT_DOUBLE_EQ(w[k], forces[k]) << "alpha 0, force " << k;
  for (int32_t k = 0; k < 24; ++k) EXPECT_DOUBLE_EQ(ra[ip_node_velo + k], velocities[k]) << "b 1, velocity " << k;
  rdata(1) = 2.0;
  w = forces;
  sms_linear_step(w.data(), mass_.data());
  double change = 0.0;
  for (int32_t k = 0; k < 24; ++k) change = std::max(change, std::fabs(w[k] - forces[k]));
  EXPECT_GT(change, 1.0);
  for (int32_t k = 0; k < 24; ++k) EXPECT_DOUBLE_EQ(ra[ip_node_velo + k], velocities[k]) << "b 1, velocity " << k;
}

// A prescribed direction keeps its force and its velocity.
TEST_F(LinearVariant, PrescribedDirectionsAreUntouched) {
  n_node_presc = 1;
  // Node 3, y: one record.
  for (int32_t k = 4; k <= 9; ++k) ia[ip_node_ptr_pre + 6 * (k - 1) + 1] = 1;
  rdata(1) = 2.0;
  rdata(2) = 4.0;  // relaxation on
  std::vector<double> w(24);
  for (int32_t k = 0; k < 24; ++k) w[k] = std::sin(0.7 * k) * 5.0;
  const double force = w[3 * 2 + 1], velocity = v(3, 1);
  sms_linear_step(w.data(), mass_.data());
  EXPECT_EQ(w[3 * 2 + 1], force);
  EXPECT_EQ(v(3, 1), velocity);
  EXPECT_NE(w[3 * 2 + 0], std::sin(0.7 * 6) * 5.0) << "the other directions of the node are blended";
}

// Nodes in a plane through the centre (z offsets all 0), an empty node list,
// and no end time give finite results: the singular offset is left out of
// the fit.
TEST_F(LinearVariant, SingularMomentsAndNoEndTimeStayFinite) {
  for (int32_t n = 1; n <= 8; ++n) ra[ip_node_coord + 3 * (n - 1) + 2] = 3.0;
  const double c[3][3] = {{2.0, -1.0, 0.0}, {0.0, 3.0, 0.0}, {-2.0, 0.25, 0.0}};
  rdata(1) = 1.5;
  rdata(2) = 3.0;
  end_time = 0.0;
  const std::vector<double> before = field_forces(c);
  std::vector<double> w = before;
  sms_linear_step(w.data(), mass_.data());
  for (int32_t k = 0; k < 24; ++k) EXPECT_NEAR(w[k], before[k], 1e-10 * (1.0 + std::fabs(before[k]))) << k;
  for (int32_t k = 0; k < 24; ++k) EXPECT_TRUE(std::isfinite(ra[ip_node_velo + k]));

  idata(3) = 0;  // no nodes
  w = before;
  sms_linear_step(w.data(), mass_.data());
  EXPECT_EQ(w, before);
  EXPECT_TRUE(std::isfinite(rdata(3)) && std::isfinite(rdata(4)));
  EXPECT_DOUBLE_EQ(sms_linear_decay(3.0, 1e-3, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(sms_linear_decay(4.0, 0.5, 1.0), 2.0);
}

// The fit leaves out offsets of zero moment and gives 0 for a still singular
// system.
TEST(SmsLinearFit, SingularSystems) {
  const double r[3] = {2.0, 3.0, 4.0};
  double c[3];
  const double partial[9] = {2.0, 0.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0};
  sms_linear_fit(partial, r, c);
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 0.75);
  EXPECT_DOUBLE_EQ(c[2], 0.0);
  const double dependent[9] = {1.0, 2.0, 0.0, 2.0, 4.0, 0.0, 0.0, 0.0, 1.0};
  sms_linear_fit(dependent, r, c);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 0.0);
  EXPECT_EQ(abs_if_selected(-2.5, 2), 2.5);
  EXPECT_EQ(abs_if_selected(-2.5, 1), -2.5);
}

// One cluster of the eight corners of a cube around the origin: its inertia
// is isotropic, so with sf_rot 1 the blend keeps the force sum and the moment
// about the centre of mass, and leaves the forces of a rigid motion alone.
class ClusterVariant : public SmsModelTest {
 protected:
  void SetUp() override {
    SmsModelTest::SetUp();
    n_nodes = 8;
    std::vector<double> coords;
    for (int32_t i = 0; i < 8; ++i)
      coords.insert(coords.end(), {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    put_r("ip_node_coord", coords);
    room("ip_node_velo", "r", 24);
    room("ip_node_rigid", "i", 8);
    room("ip_node_merge", "i", 8);
    room("ip_node_mass", "r", 8);
    room("ip_node_addmass", "r", 8);
    room("ip_sms_nsf", "r", 8);
    put_r("ip_sms_cluster_sf", {3.0});
    put_i("ip_sms_cluster_ptr", {1, 9});
    put_i("ip_sms_cluster_node", {8, 7, 6, 5, 4, 3, 2, 1});
    std::vector<double> record(sms_cluster_record, 0.0);
    record[0] = 1.0;  // entry 1
    record[1] = 1.0;  // sf_rot
    put_r("ip_sms_cluster_data", record);
    sms_cluster_count = 1;
    mass_.assign(8, 2.0);
  }
  void TearDown() override {
    sms_cluster_count = 0;
    SmsModelTest::TearDown();
  }
  std::vector<double> mass_;
};

TEST_F(ClusterVariant, BlendKeepsForceSumAndMoment) {
  std::vector<double> f(24);
  for (int32_t k = 0; k < 24; ++k) f[k] = std::cos(1.1 * k) * (1 + k % 5);
  auto sums = [](const std::vector<double>& g, double total[3], double moment[3]) {
    for (int32_t d = 0; d < 3; ++d) total[d] = moment[d] = 0.0;
    for (int32_t i = 0; i < 8; ++i) {
      const double r[3] = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0};
      const double* fi = &g[3 * i];
      for (int32_t d = 0; d < 3; ++d) total[d] += fi[d];
      moment[0] += r[1] * fi[2] - r[2] * fi[1];
      moment[1] += r[2] * fi[0] - r[0] * fi[2];
      moment[2] += r[0] * fi[1] - r[1] * fi[0];
    }
  };
  double total0[3], moment0[3], total1[3], moment1[3];
  sums(f, total0, moment0);
  std::vector<double> g = f;
  sms_cluster_step(g.data(), mass_.data(), 2);
  sums(g, total1, moment1);
  for (int32_t d = 0; d < 3; ++d) {
    EXPECT_NEAR(total1[d], total0[d], 1e-12) << d;
    EXPECT_NEAR(moment1[d], moment0[d], 1e-12) << d;
  }
  EXPECT_NE(g, f) << "the forces themselves change";
  EXPECT_EQ(ra[ip_sms_nsf], 3.0);

  // Forces of a rigid acceleration (translation plus angular acceleration
  // about the centre) stay as they are.
  const double lin[3] = {1.0, -2.0, 0.5}, ang[3] = {0.3, -0.7, 1.2};
  for (int32_t i = 0; i < 8; ++i) {
    const double r[3] = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0};
    f[3 * i + 0] = 2.0 * (lin[0] + ang[1] * r[2] - ang[2] * r[1]);
    f[3 * i + 1] = 2.0 * (lin[1] + ang[2] * r[0] - ang[0] * r[2]);
    f[3 * i + 2] = 2.0 * (lin[2] + ang[0] * r[1] - ang[1] * r[0]);
  }
  g = f;
  sms_cluster_step(g.data(), mass_.data(), 2);
  for (int32_t k = 0; k < 24; ++k) EXPECT_NEAR(g[k], f[k], 1e-12) << k;
}

// Rigid and merged nodes leave the blend for good (their entries turn
// negative); mode 1 scales the added mass of merged nodes.
TEST_F(ClusterVariant, ExcludedNodesKeepTheirForces) {
  ia[ip_node_merge + 2] = 1;
  ra[ip_node_mass + 2] = 4.0;
  ra[ip_node_addmass + 2] = 1.0;
  sms_cluster_step(nullptr, mass_.data(), 1);
  EXPECT_EQ(ra[ip_node_addmass + 2], 15.0) << "(1 + 4) x 3";
  std::vector<double> f(24, 1.0);
  f[6] = 100.0;
  sms_cluster_step(f.data(), mass_.data(), 2);
  EXPECT_EQ(f[6], 100.0);
  EXPECT_EQ(ia[ip_sms_cluster_node + 5], -3);
  ia[ip_node_merge + 2] = 0;
  sms_cluster_step(f.data(), mass_.data(), 2);
  EXPECT_EQ(ia[ip_sms_cluster_node + 5], -3) << "exclusion is for good";
}

// Cell counts of the search grid: at most one cell per node, an axis without
// extent one cell.
TEST(SmsClusterGrid, CellsFollowSpacingAndDistance) {
  const struct {
    double l[3];
    int32_t count;
    double dist;
    int32_t cells[3];
  } cases[] = {{{8.0, 8.0, 8.0}, 512, 1.0, {8, 8, 8}},
               {{8.0, 8.0, 8.0}, 512, 2.0, {4, 4, 4}},
               {{8.0, 8.0, 8.0}, 10, 0.1, {2, 2, 2}},
               {{4.0, 2.0, 0.0}, 50, 0.5, {8, 4, 1}},
               {{0.0, 0.0, 0.0}, 3, 1e10, {1, 1, 1}}};
  for (const auto& c : cases) {
    int32_t cells[3];
    double edge[3];
    sms_cluster_grid(c.l, c.count, c.dist, cells, edge);
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(cells[j], c.cells[j]) << c.l[0] << " " << c.count << " " << j;
      EXPECT_TRUE(std::isfinite(edge[j]));
    }
  }
}

}  // namespace

namespace {

// The linear variant's set-up gives every node its three free flags: the
// prescribed-motion phase writes them whenever scaling is on.
TEST_F(SmsModelTest, LinearScalingHasTheFreeFlags) {
  n_nodes = 5;
  sms_active = 2;
  setup_selective_mass_scaling();
  EXPECT_EQ(db_segment_room("ip_sms_bc", db_kind_i), 15);
  EXPECT_EQ(db_segment_room("ip_sms_nsf", db_kind_r), 5);
  EXPECT_EQ(db_segment_room("ip_sms_row", db_kind_i), 0) << "no matrix without *SMS";
}

}  // namespace

namespace {

struct MarkCase {
  int32_t family;
  std::vector<int32_t> clusters;  // cluster of each element node
  std::vector<int32_t> before;    // cluster-id slots before
  std::vector<int32_t> after;
  const char* why;
};

// The cluster-id slots an element gets from its nodes' clusters (entry 2).
TEST_F(SmsModelTest, ElementMarksFollowTheNodeClusters) {
  const MarkCase cases[] = {
      {1, {1, 1, 1, 1}, {0}, {2}, "a tetrahedron inside one cluster"},
      {1, {1, 1, 3, 1}, {5}, {5}, "a tetrahedron across two clusters keeps its mark"},
      {1, {1, 1, 0, 1}, {5}, {5}, "a node outside every cluster: unchanged"},
      {2, {1, 1, 1, 1, 4, 4, 4, 4}, {7, 7, 7}, {2, 2, 0}, "a hexahedron split across its local z"},
      {2, {1, 4, 4, 1, 1, 4, 4, 1}, {0, 0, 0}, {0, 2, 2}, "split across x"},
      {7, {1, 1, 3, 3, 1, 3}, {0, 6}, {2, 6}, "prism: test A holds, slot 2 keeps its value"},
      {7, {1, 3, 3, 1, 5, 5}, {0, 0}, {0, 2}, "prism: test B holds"},
  };
  for (const MarkCase& c : cases) {
    TearDown();
    SetUp();
    chain(c.family, 1, 0);
    room("ip_sms_cluster_n2c", "i", n_nodes);
    for (int32_t i = 0; i < n_nodes; ++i) ia[ip_sms_cluster_n2c + i] = c.clusters[i];
    put_i(family_segment_name(c.family, "cluster_id"), c.before);
    sms_cluster_mark_element(1, c.family, 2);
    const int32_t* slots = ia + *family_segments[c.family].cluster_id;
    EXPECT_EQ(std::vector<int32_t>(slots, slots + c.after.size()), c.after) << c.why;
  }
}

}  // namespace
