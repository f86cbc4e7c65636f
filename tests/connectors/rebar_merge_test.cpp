// Merging of coincident rebar nodes (*MERGE_DUPLICATED_NODES over rebar
// parts): records built by hand around the command as the deck reader
// stores it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "connectors/rebar_records.h"
#include "connectors/rebar_setup.h"
#include "database/array_growth.h"
#include "database/model_counts.h"
#include "input/deck_fixture.h"
#include "model/run_controls.h"
#include "state/nodal_state.h"

namespace rebar_merge_test {

class RebarMerge : public DeckTest {
 protected:
  void TearDown() override {
    n_parts = n_nodes = rebar_part_count = rebar_node_count = rebar_truss_count = 0;
    DeckTest::TearDown();
  }
  // Parts 1 and 2 (rebar parts 1 and 2); rebar node r is model node r at
  // x[r], of rebar part part[r], mass 1; trusses join the pairs of ends.
  void model(const std::string& merge_cards, const std::vector<double>& x, const std::vector<int32_t>& part,
             const std::vector<std::pair<int32_t, int32_t>>& trusses) {
    deck(merge_cards);
    testing::internal::CaptureStdout();
    deck_parse_cards();
    testing::internal::GetCapturedStdout();
    n_parts = rebar_part_count = 2;
    n_nodes = rebar_node_count = static_cast<int32_t>(x.size());
    rebar_truss_count = static_cast<int32_t>(trusses.size());
    put_i("ip_part_i2u", {1, 2});
    std::vector<int32_t> glob(200, 0);
    glob[0] = 1;
    glob[100] = 2;
    put_i("ip_rebar_iglob", glob);
    std::vector<int32_t> nodes(100 * x.size(), 0);
    std::vector<double> coord, mass(x.size(), 1.0);
    for (size_t r = 0; r < x.size(); ++r) {
      nodes[100 * r + 1] = static_cast<int32_t>(r + 1);
      nodes[100 * r + 6] = part[r];
      coord.insert(coord.end(), {x[r], 0.0, 0.0});
    }
    put_i("ip_rebar_inode", nodes);
    put_r("ip_node_coord", coord);
    put_r("ip_node_mass", mass);
    std::vector<int32_t> truss(100 * trusses.size(), 0);
    for (size_t t = 0; t < trusses.size(); ++t) {
      truss[100 * t] = trusses[t].first;
      truss[100 * t + 1] = trusses[t].second;
      truss[100 * t + 6] = trusses[t].first;
      truss[100 * t + 7] = trusses[t].second;
    }
    put_i("ip_rebar_itruss", truss);
  }
  static void put_i(std::string_view name, const std::vector<int32_t>& values) {
    db_reserve_ia(name, 1, values.data(), static_cast<int32_t>(values.size()));
  }
  static void put_r(std::string_view name, const std::vector<double>& values) {
    db_reserve_ra(name, 1, values.data(), static_cast<int32_t>(values.size()));
  }
  static double mass(int32_t n) { return ra[ip_node_mass + n - 1]; }
};

TEST_F(RebarMerge, NodesOfOneGridGoToTheCoincidentNodesOfTheOther) {
  // Bar A (part 1) from 0 to 1, bar B (part 2) from 1 to 2: A's end at 1
  // is replaced by B's node there, which takes its mass.
  model("*MERGE_DUPLICATED_NODES\n6, 1, 6, 2, 1.0e-6\n", {0.0, 1.0, 1.0, 2.0}, {1, 1, 2, 2}, {{1, 2}, {3, 4}});
  merge_duplicated_rebar_nodes();
  EXPECT_EQ(truss_int(1, truss_iword::end_node_1), 1);
  EXPECT_EQ(truss_int(1, truss_iword::end_node_2), 3);
  EXPECT_EQ(truss_int(1, truss_iword::end_model_node_2), 3);  // its model node
  EXPECT_EQ(truss_int(2, truss_iword::end_node_1), 3);
  EXPECT_DOUBLE_EQ(mass(3), 2.0);
  EXPECT_DOUBLE_EQ(mass(2), 0.0);
  EXPECT_DOUBLE_EQ(mass(1), 1.0);
}

TEST_F(RebarMerge, ThreeCoincidentNodesEndAtTheLowest) {
  // Nodes 1 to 3 coincide, all in both selections; each carries one bar
  // to a node of its own.
  model("*MERGE_DUPLICATED_NODES\n6, 1, 6, 1, 1.0e-6\n", {0.0, 0.0, 0.0, 1.0, 2.0, 3.0}, {1, 1, 1, 1, 1, 1},
        {{1, 4}, {2, 5}, {3, 6}});
  merge_duplicated_rebar_nodes();
  for (int32_t t = 1; t <= 3; ++t) {
    EXPECT_EQ(truss_int(t, truss_iword::end_node_1), 1) << t;
    EXPECT_EQ(truss_int(t, truss_iword::end_model_node_1), 1) << t;
  }
  EXPECT_DOUBLE_EQ(mass(1), 3.0);
  EXPECT_DOUBLE_EQ(mass(2), 0.0);
  EXPECT_DOUBLE_EQ(mass(3), 0.0);
}

TEST_F(RebarMerge, ToleranceZeroMergesNothing) {
  model("*MERGE_DUPLICATED_NODES\n6, 1, 6, 2, 0.0\n", {0.0, 1.0, 1.0, 2.0}, {1, 1, 2, 2}, {{1, 2}, {3, 4}});
  merge_duplicated_rebar_nodes();
  EXPECT_EQ(truss_int(1, truss_iword::end_node_2), 2);
  EXPECT_DOUBLE_EQ(mass(2), 1.0);
}

TEST_F(RebarMerge, ANodeSetSelectionStops) {
  model("*MERGE_DUPLICATED_NODES\n1, 1, 6, 2, 1.0e-6\n", {0.0, 1.0, 1.0, 2.0}, {1, 1, 2, 2}, {{1, 2}, {3, 4}});
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        merge_duplicated_rebar_nodes();
      },
      testing::ExitedWithCode(1), "Invalid entity type");
}

}  // namespace rebar_merge_test
