// Time-step factors of the elements around tied nodes, on two unit
// hexahedra laid out in the model database: an edge node whose masters offer
// 6 times its mass (deficit 2) lowers its element to 0.625 (a reduction of
// 20.94 % in records 4003/4004); a second deficient node of the element
// does not multiply in; a tied corner node never lowers anything.
#include <gtest/gtest.h>

#include "connectors/merge_time_step_factors.h"
#include "database/model_fixture.h"
#include "elements/element_mesh.h"
#include "state/physics_counts.h"
#include "numerics/topology/node_constraints.h"
#include "report/output_file_names.h"
#include "report/report_files.h"
#include "run/kestova_run.h"

namespace merge_time_step_factors_test {

class TiedElementFactors : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    output_file_names.run_report = file("kestova.info").string();
    output_file_names.binary_report = file("kestova.bnfo").string();
    output_file_names.attention_file = file("kestova.att").string();
    open_report_files(false);
    tie_work = TieWork{};
    sms_cluster_count = 0;
  }
  void TearDown() override {
    close_report_files();
    constraint_level_count = 0;
    ModelTest::TearDown();
  }

  // Elements 11 (nodes 1-8) and 12 (nodes 9-16), unit masses; node 1 an
  // edge node tied to nodes 9 and 10 (mass 6 each, weights 1/2: S / M = 6),
  // node 2 an edge node tied likewise with mass 6/7 (S / M = 7), node 9 a
  // corner node tied to nodes 1 and 2.
  void build() {
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::vector<int32_t>> elements[10];
    for (int e = 0; e < 2; ++e) {
      std::vector<int32_t> list;
      for (int k = 0; k < 8; ++k) {
        nodes.push_back({2.0 * e + (k == 1 || k == 2 || k == 5 || k == 6), double(k == 2 || k == 3 || k == 6 || k == 7),
                         double(k >= 4)});
        list.push_back(static_cast<int32_t>(nodes.size()));
      }
      elements[2].push_back(list);
    }
    element_test::build_model(nodes, elements);
    put_i("ip_hexl_i2u", {11, 12});
    std::vector<double> mass(16, 1.0);
    mass[1] = 6.0 / 7.0;
    mass[8] = mass[9] = 6.0;
    put_r("ip_node_mass", mass);
    std::vector<int32_t> type(16, 1);
    type[0] = type[1] = 2;
    put_i("ip_node_type", type);
    constraint_level_count = 2;
    put_i("ip_jcon_ptr_node", {1, 1, 4});
    put_i("ip_jcon_node", {1, 2, 9});
    std::vector<int32_t> jcon1(34, 0);
    for (int k = 1; k <= 17; ++k) jcon1[2 * (k - 1)] = k == 1 ? 1 : (k == 2 ? 3 : (k <= 9 ? 5 : 7));
    put_i("ip_jcon1", jcon1);
    put_i("ip_jcon2", {9, 10, 9, 10, 1, 2});
    put_r("ip_scon2", std::vector<double>(18, 0.5));
  }
};

TEST_F(TiedElementFactors, DeficitOfTwoGivesFiveEighthsAndTheSmallestFactorWins) {
  build();
  ra[ip_hexl_size_sf + 3] = 0.0;  // a stored 0 reads as 1
  merge_time_step_factors();
  EXPECT_DOUBLE_EQ(ra[ip_hexl_size_sf + 3], 0.625);  // min(1 / 1.6, 1 / 1.3), not their product
  EXPECT_DOUBLE_EQ(ra[ip_hexl_size_sf + 7], 1.0);    // only the tied corner node: unchanged
  std::fflush(report_files.binary_report);
  std::ifstream in(file("kestova.bnfo"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<int32_t> ids;
  float percent = 0.0f;
  for (const auto& r : kestova_run::binary_records(bytes.str())) {
    if (r.key == 4003) ids = r.values;
    if (r.key == 4004 && r.values.size() == 1) std::memcpy(&percent, &r.values[0], 4);
  }
  EXPECT_EQ(ids, std::vector<int32_t>{11});
  EXPECT_NEAR(percent, 20.94, 0.005);
}

TEST_F(TiedElementFactors, WithoutDeficientNodesNothingChanges) {
  build();
  // Masters heavy enough: S / M = 60 for both edge nodes.
  for (int k : {8, 9}) ra[ip_node_mass + k] = 60.0;
  merge_time_step_factors();
  EXPECT_DOUBLE_EQ(ra[ip_hexl_size_sf + 3], 1.0);
  std::fflush(report_files.binary_report);
  EXPECT_EQ(std::filesystem::file_size(file("kestova.bnfo")), 0u);
}

}  // namespace merge_time_step_factors_test
