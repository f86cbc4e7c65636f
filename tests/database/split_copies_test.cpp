// The copy tie, the normal averaging and the vector gathering of split
// groups, on hand-filled split records: conservation of force and
// momentum, *MERGE-tied leaders, copies of failed elements, thread-count
// independence.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/model_fixture.h"
#include "database/split_copies.h"
#include "database/split_services.h"
#include "state/physics_counts.h"
#include "state/split_counts.h"
#include "state/step_state.h"

namespace {

using std::vector;

class SplitCopies : public ModelTest {
 protected:
  void TearDown() override {
    n_split_groups = 0;
    element_eroded_in_step = 0;
    merge_failure_record_count = 0;
    ModelTest::TearDown();
  }
  // Groups of the given record counts, every record its own node (nodes
  // numbered in record order), copy numbers as given, element k of family 1
  // owning record k; nodes get random masses, forces and velocities.
  void make_groups(const vector<int32_t>& sizes, const vector<int32_t>& copy_numbers, const vector<int32_t>& copies) {
    n_split_groups = static_cast<int32_t>(sizes.size());
    vector<int32_t> ptr{1}, list, idata;
    for (size_t g = 0; g < sizes.size(); ++g) {
      ptr.push_back(ptr.back() + sizes[g]);
      idata.insert(idata.end(), {copies[g], 2, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    nodes = ptr.back() - 1;
    for (int32_t r = 1; r <= nodes; ++r)
      list.insert(list.end(), {r, copy_numbers[static_cast<size_t>(r - 1)], 0, r, 1, 1, 0, 0, 0, 0, 0, 0});
    put_i("ip_split_ptr", ptr);
    put_i("ip_split_list", list);
    put_i("ip_split_idata", idata);
    put_i("ip_node_free", vector<int32_t>(static_cast<size_t>(nodes), 0));
    put_i("ip_node_ext", vector<int32_t>(static_cast<size_t>(nodes), 0));
    put_i("ip_split_n2m", vector<int32_t>(static_cast<size_t>(nodes), 0));
    put_i("ip_merge_n2f", vector<int32_t>(static_cast<size_t>(nodes), 0));
    put_i("ip_merge_type", vector<int32_t>(static_cast<size_t>(nodes), 0));
    put_i("ip_tetl_fail", vector<int32_t>(static_cast<size_t>(nodes), 0));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    mass.resize(static_cast<size_t>(nodes));
    vector<double> force, velocity, coords, zero(3 * static_cast<size_t>(nodes), 0.0);
    for (int32_t n = 0; n < nodes; ++n) {
      mass[static_cast<size_t>(n)] = 1.5 + value(random);
      for (int d = 0; d < 3; ++d) {
        force.push_back(value(random));
        velocity.push_back(value(random));
        coords.push_back(value(random));
      }
    }
    put_r("ip_node_force", force);
    put_r("ip_node_velo", velocity);
    put_r("ip_node_coord", coords);
    put_r("ip_node_acc", zero);
    put_r("ip_node_norm", zero);
    put_r("ip_merge_rfail", vector<double>(20 * static_cast<size_t>(nodes), 0.0));
  }
  static double* vec(int64_t segment, int32_t n) { return ra + segment + 3 * int64_t{n - 1}; }
  static int32_t& copy_of(int32_t record) { return ia[ip_split_list + 12 * int64_t{record - 1} + 1]; }

  int32_t nodes = 0;
  vector<double> mass;
};

// One copy of eight nodes under random forces: equal accelerations F / M,
// total force and momentum kept.
TEST_F(SplitCopies, CopyTieSharesForceAndMomentum) {
  make_groups({8}, vector<int32_t>(8, 1), {1});
  double F[3] = {}, P[3] = {}, M = 0.0;
  for (int32_t n = 1; n <= 8; ++n) {
    M += mass[static_cast<size_t>(n - 1)];
    for (int d = 0; d < 3; ++d) {
      F[d] += vec(ip_node_force, n)[d];
      P[d] += mass[static_cast<size_t>(n - 1)] * vec(ip_node_velo, n)[d];
    }
  }
  split_copy_tie(mass.data());
  double F_after[3] = {}, P_after[3] = {};
  for (int32_t n = 1; n <= 8; ++n)
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(vec(ip_node_acc, n)[d], F[d] / M, 1e-14);
      EXPECT_NEAR(vec(ip_node_velo, n)[d], P[d] / M, 1e-14);
      F_after[d] += vec(ip_node_force, n)[d];
      P_after[d] += mass[static_cast<size_t>(n - 1)] * vec(ip_node_velo, n)[d];
    }
  for (int d = 0; d < 3; ++d) {
    EXPECT_NEAR(F_after[d], F[d], 1e-13);
    EXPECT_NEAR(P_after[d], P[d], 1e-13);
  }
}

TEST_F(SplitCopies, CopiesOfOneRecordAreLeftAlone) {
  make_groups({2}, {1, 2}, {2});
  const vector<double> before(ra + ip_node_velo, ra + ip_node_velo + 6);
  split_copy_tie(mass.data());
  EXPECT_EQ(vector<double>(ra + ip_node_velo, ra + ip_node_velo + 6), before);
  EXPECT_EQ(ra[ip_node_acc], 0.0);
}

// A copy without mass gets no acceleration (no 0 / 0).
TEST_F(SplitCopies, MasslessCopyStaysFinite) {
  make_groups({2}, {1, 1}, {1});
  mass.assign(2, 0.0);
  split_copy_tie(mass.data());
  for (int32_t k = 0; k < 6; ++k) {
    EXPECT_TRUE(std::isfinite(ra[ip_node_acc + k]));
    EXPECT_TRUE(std::isfinite(ra[ip_node_velo + k]));
  }
}

// Node 3 of a three-node copy is held by a type-1 *MERGE tie: the other two
// take its position and velocity and carry no force of their own; the
// tie passes the copy's whole force.
TEST_F(SplitCopies, TiedLeaderDragsItsCopy) {
  make_groups({3}, {1, 1, 1}, {1});
  merge_failure_record_count = 1;
  ia[ip_merge_n2f + 2] = 1;
  ia[ip_merge_type + 2] = 1;
  for (int d = 0; d < 3; ++d) ra[ip_merge_rfail + 9 + d] = 10.0 * (d + 1);
  double Ft[3];
  for (int d = 0; d < 3; ++d) Ft[d] = vec(ip_node_force, 1)[d] + vec(ip_node_force, 2)[d] + 10.0 * (d + 1);
  split_copy_tie(mass.data());
  for (int32_t n = 1; n <= 2; ++n)
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(vec(ip_node_coord, n)[d], vec(ip_node_coord, 3)[d]);
      EXPECT_EQ(vec(ip_node_velo, n)[d], vec(ip_node_velo, 3)[d]);
      EXPECT_EQ(vec(ip_node_force, n)[d], 0.0);
      EXPECT_EQ(vec(ip_node_acc, n)[d], 0.0);
    }
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(ra[ip_merge_rfail + 9 + d], Ft[d], 1e-13);
  // A tied node of no mass takes the force all the same.
  mass[2] = 0.0;
  split_copy_tie(mass.data());
  for (int d = 0; d < 3; ++d) EXPECT_TRUE(std::isfinite(ra[ip_merge_rfail + 9 + d]));
}

TEST_F(SplitCopies, RecordsOfFailedElementsLeaveTheirCopy) {
  make_groups({3}, {1, 1, 1}, {1});
  ia[ip_tetl_fail + 1] = 1;
  split_copy_tie(mass.data());
  EXPECT_EQ(copy_of(2), 1) << "nothing eroded in this step";
  element_eroded_in_step = 1;
  split_copy_tie(mass.data());
  EXPECT_EQ(copy_of(1), 1);
  EXPECT_EQ(copy_of(2), 0);
  EXPECT_EQ(copy_of(3), 1);
}

// A group on the surface split into 1500 copies of two nodes each, and an
// inner group: each copy's nodes get their unit mean normal and the copy's
// first node as representative; the inner group's nodes the group's first.
TEST_F(SplitCopies, NormalsAveragePerCopyOfAnySize) {
  const int32_t copies = 1500;
  vector<int32_t> numbers;
  for (int32_t k = 1; k <= copies; ++k) numbers.insert(numbers.end(), {k, k});
  numbers.insert(numbers.end(), {1, 1, 1});
  make_groups({2 * copies, 3}, numbers, {copies, 1});
  ia[ip_node_ext] = 1;
  for (int32_t n = 1; n <= 2 * copies; ++n) {
    vec(ip_node_norm, n)[0] = n % 2 == 1 ? 1.0 : 0.0;
    vec(ip_node_norm, n)[1] = n % 2 == 1 ? 0.0 : 1.0;
  }
  split_average_node_normals();
  const double h = 1.0 / std::sqrt(2.0);
  for (int32_t n = 1; n <= 2 * copies; ++n) {
    EXPECT_NEAR(vec(ip_node_norm, n)[0], h, 1e-15) << n;
    EXPECT_NEAR(vec(ip_node_norm, n)[1], h, 1e-15) << n;
    EXPECT_EQ(ia[ip_split_n2m + n - 1], n % 2 == 1 ? n : n - 1);
  }
  for (int32_t n = 2 * copies + 1; n <= 2 * copies + 3; ++n) EXPECT_EQ(ia[ip_split_n2m + n - 1], 2 * copies + 1);
}

TEST_F(SplitCopies, GatherMovesUntiedVectorsOntoTheLeader) {
  make_groups({3, 2}, {1, 1, 1, 1, 1}, {1, 1});
  ia[ip_merge_n2f + 1] = 4;  // node 2 leads group 1; group 2 has no tie
  vector<double> v{1, 2, 3, 10, 20, 30, 100, 200, 300, 7, 8, 9, 4, 5, 6};
  split_gather_node_vectors(v.data());
  EXPECT_EQ(v, (vector<double>{0, 0, 0, 111, 222, 333, 0, 0, 0, 7, 8, 9, 4, 5, 6}));
}

// Many groups on one and on four threads: the same nodes, bit for bit.
TEST_F(SplitCopies, ThreadCountChangesNothing) {
  vector<int32_t> sizes(400, 4), numbers, copies(400, 1);
  for (int32_t g = 0; g < 400; ++g) numbers.insert(numbers.end(), {1, 1, 1, 1});
  make_groups(sizes, numbers, copies);
  for (int32_t n = 1; n <= nodes; n += 3) ia[ip_node_ext + n - 1] = 1;
  for (int32_t n = 1; n <= nodes; ++n) vec(ip_node_norm, n)[n % 3] = 1.0;
  const auto run = [&](int threads) {
    omp_set_num_threads(threads);
    split_copy_tie(mass.data());
    split_average_node_normals();
    omp_set_num_threads(1);
    return vector<double>(ra + ip_node_acc, ra + ip_node_acc + 3 * int64_t{nodes});
  };
  const int64_t n3 = 3 * int64_t{nodes};
  const vector<double> velocity(ra + ip_node_velo, ra + ip_node_velo + n3);
  const vector<double> force(ra + ip_node_force, ra + ip_node_force + n3);
  const vector<double> normals(ra + ip_node_norm, ra + ip_node_norm + n3);
  const vector<double> one = run(1);
  const vector<double> normals_one(ra + ip_node_norm, ra + ip_node_norm + n3);
  std::copy(velocity.begin(), velocity.end(), ra + ip_node_velo);
  std::copy(force.begin(), force.end(), ra + ip_node_force);
  std::copy(normals.begin(), normals.end(), ra + ip_node_norm);
  const vector<double> four = run(4);
  EXPECT_TRUE(one == four);
  EXPECT_TRUE(normals_one == vector<double>(ra + ip_node_norm, ra + ip_node_norm + n3));
}

// The range of face orders over a crack: faces that records of both nodes'
// groups share (other than the nodes themselves) widen it.
TEST_F(SplitCopies, SharedFaceRangeWidensByTheFacesOfTheCopies) {
  make_groups({2, 2}, {1, 1, 1, 1}, {1, 1});
  // n2g: record and group of nodes 1..4; node 2 (group 1) and node 4
  // (group 2) both name face 1; face 1 is a 10-node triangle (type 5).
  put_i("ip_split_n2g", {1, 1, 2, 1, 3, 2, 4, 2});
  ia[ip_split_list + 12 * 1 + 6] = 1;
  ia[ip_split_list + 12 * 3 + 6] = 1;
  put_i("ip_face_1", {1, 2, 3, 0, 5, 5});
  int32_t lowest = 2, highest = 2;
  split_shared_face_range(1, 3, lowest, highest);
  EXPECT_EQ(lowest, 2);
  EXPECT_EQ(highest, 3) << "a cubic face across the crack";
  lowest = highest = 2;
  split_shared_face_range(2, 3, lowest, highest);
  EXPECT_EQ(highest, 2) << "node 2's own record does not count";
}

}  // namespace
