// The initial-penetration report of the legacy interfaces on hand-made
// records: the summary, the released nodes with the components of -v in
// exponent form, pairs of option 2 counted twice and listed once, the
// vectors reduced to their lengths, and nothing after the start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/contact_state.h"
#include "contact/legacy_contact_definitions.h"
#include "contact/legacy_penetration_report.h"
#include "database/model_fixture.h"
#include "contact/report_files_fixture.h"
#include "state/run_control.h"

namespace {

// Interface 4 with slave positions 1-3: node 1 (user 501) in contact,
// node 2 (user 502) listed twice (option 2) and released both times.
class LegacyPenetrationReport : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 2;
    legacy_contact_count = 1;
    put_i("ip_node_i2u", {501, 502});
    put_i("ip_cont_ptr_sn", {1, 4});
    put_i("ip_cont_snode", {1, 2, 2});
    put_i("ip_cont_inipflg", {1, -1, -1});
    put_r("ip_cont_inipmag", {0, 0, -0.0005, 0.001, 0.0, -0.002, 0.001, 0.0, -0.002});
    room("ip_cont_idata", "i", legacy_record_width);
    room("ip_cont_rdata", "r", legacy_record_width);
    legacy_idata(1, 1) = 4;
    legacy_rdata(1, 6) = 0.001;
    legacy_rdata(1, 8) = 0.0005;
    open_test_reports(folder_);
    step_clock.time = 0.0;
  }
  void TearDown() override {
    close_report_files();
    legacy_contact_count = 0;
    step_clock.time = 0.0;
    ModelTest::TearDown();
  }
  std::string attention() { return attention_text(folder_); }
};

TEST_F(LegacyPenetrationReport, GoldenReportAtTheStart) {
  report_initial_penetrations();
  const std::string golden =
      "There are initial penetrations in contact interface 4         \n"
      "  largest initial penetration:                            0.00223607\n"
      "  node with largest initial penetration:                  502       \n"
      "  maximum allowed initial penetration (including offset): 0.00150000\n"
      "  total number of penetrating nodes:                      3         \n"
      "  number of released nodes:                               2         \n"
      "\n"
      "Released nodes in contact interface 4         \n"
      "Slave node ID   Penetration vector  \n"
      "          502  -0.1000E-02  0.0000E+00  0.2000E-02\n"
      "\n";
  EXPECT_EQ(attention(), golden);
  // Every vector, repeats included, now starts with its length.
  EXPECT_NEAR(ra[ip_cont_inipmag], 0.0005, 1e-15);
  EXPECT_NEAR(ra[ip_cont_inipmag + 3], std::sqrt(5e-6), 1e-15);
  EXPECT_NEAR(ra[ip_cont_inipmag + 6], std::sqrt(5e-6), 1e-15);
}

TEST_F(LegacyPenetrationReport, NothingAfterTheStart) {
  step_clock.time = 1e-6;
  report_initial_penetrations();
  EXPECT_EQ(attention(), "");
  EXPECT_EQ(ra[ip_cont_inipmag + 3], 0.001) << "the vectors are left as they are";
}

}  // namespace
