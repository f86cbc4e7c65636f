// Rows of "contact.out": legacy interfaces, *CONTACT definitions and the
// rebar contact in one file, from records filled here; the added-mass sums,
// the unset time step and the output clock. The contact energies the
// ledger books from the same records.
#include "contact/contact_history_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "contact/contact_energy_booking.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "model/run_controls.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "state/run_control.h"

namespace {

class ContactHistory : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_nodes = 2;
    legacy_contact_count = contact_count = 1;
    contact_rebar_option = 1;
    rebar_truss_count = 1;  // the rebar contact runs in a model with trusses
    step_clock.time = 0.25;
    end_time = 1.0;
    history_interval = 0.1;
    history_elapsed = 0.1;
    energy_terms.contact = ContactEnergies{};
    std::vector<int32_t> legacy_i(50, 0), csup_i(100, 0);
    std::vector<double> legacy_r(50, 0.0), csup_r(100, 0.0);
    legacy_i[0] = 7, legacy_i[9] = 3, legacy_i[15] = 4;
    legacy_r[9] = 1, legacy_r[10] = 2, legacy_r[11] = 3;
    legacy_r[30] = 4, legacy_r[31] = 5, legacy_r[32] = 6;
    legacy_r[6] = 1e20;  // no contact time step in this step
    legacy_r[12] = 0.5;
    csup_i[0] = 9, csup_i[11] = 5;
    csup_r[12] = -1, csup_r[13] = -2, csup_r[14] = -3;
    csup_r[15] = 7, csup_r[16] = 8, csup_r[17] = 9;
    csup_r[2] = 2.5e-6, csup_r[18] = 0.01, csup_r[29] = 0.002;
    put_i("ip_cont_idata", legacy_i);
    put_r("ip_cont_rdata", legacy_r);
    put_i("ip_csup_idat", csup_i);
    put_r("ip_csup_rdat", csup_r);
    put_r("ip_node_velo", {1, 0, 0, 0, 2, 0});
    put_r("ip_node_cmass", {2.0, 0.0});
    put_s("ip_csup_addmass", {0.0f, 1.5f});
    put_i("ip_rebar_cont_idata", {8});
    put_r("ip_rebar_cont_rdata", {10, 20, 30, 0.25, 11});
    ASSERT_TRUE(open_output_unit(contact_history_unit, file("contact.out").string(), "w"));
  }
  void TearDown() override {
    close_output_unit(contact_history_unit, false);
    legacy_contact_count = contact_count = contact_rebar_option = rebar_truss_count = 0;
    step_clock.time = end_time = history_interval = history_elapsed = 0.0;
    energy_terms.contact = ContactEnergies{};
    ModelTest::TearDown();
  }
  std::string rows() {
    close_output_unit(contact_history_unit, false);
    std::ifstream in(file("contact.out"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(ContactHistory, LegacyDefinitionAndRebarRowsInThatOrder) {
  write_contact_history();
  EXPECT_EQ(rows(),
            // legacy: mass 2 at speed 1 (momentum 2, energy 1); dt unset, no offset
            " 0.250000E+00         7  0.10000E+01  0.20000E+01  0.30000E+01  0.40000E+01  0.50000E+01"
            "  0.60000E+01  0.20000E+01  0.20000E+01  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00"
            "  0.50000E+00  0.00000E+00         3         4\n"
            // *CONTACT: added mass 1.5 at speed 2 along y, no node of the time step
            " 0.250000E+00         9 -0.10000E+01 -0.20000E+01 -0.30000E+01  0.70000E+01  0.80000E+01"
            "  0.90000E+01  0.15000E+01  0.00000E+00  0.30000E+01  0.00000E+00  0.30000E+01  0.25000E-05"
            "  0.10000E-01  0.20000E-02         5         0\n"
            // rebar: no ID, friction, damping, masses, dt, offset or time-step node
            " 0.250000E+00         0  0.10000E+02  0.20000E+02  0.30000E+02  0.11000E+02  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.25000E+00  0.00000E+00         8         0\n");
  const ContactEnergies& e = energy_terms.contact;
  EXPECT_EQ(e.elastic, 0.0) << "the rows book nothing";
  book_contact_energies();
  EXPECT_DOUBLE_EQ(e.elastic, 4 + 7 + 11) << "legacy, definition and rebar elastic energy of the step";
  EXPECT_DOUBLE_EQ(e.friction, 5 + 8) << "friction work totals";
  EXPECT_DOUBLE_EQ(e.damping, 6 + 9) << "damping work totals";
}

// The ledger takes the records of the step it books in, whether or not rows
// are due, and never adds one step's energies to another's.
TEST_F(ContactHistory, BookingEveryStepHoldsTheRecordsOfTheLastStepOnly) {
  const struct {
    double elapsed, time, legacy_elastic;
    const char* why;
  } steps[] = {
      {0.1, 0.25, 4, "an output step"},
      {0.1, 0.35, 4, "the next step is an output step too (history every step)"},
      {0.05, 0.4, 2, "between output times, with the legacy elastic energy down to 2"},
  };
  for (const auto& s : steps) {
    history_elapsed = s.elapsed;
    step_clock.time = s.time;
    ra[ip_cont_rdata + 30] = s.legacy_elastic;
    write_contact_history();
    book_contact_energies();
    EXPECT_DOUBLE_EQ(energy_terms.contact.elastic, s.legacy_elastic + 7 + 11) << s.why;
    EXPECT_DOUBLE_EQ(energy_terms.contact.friction, 5 + 8) << s.why;
    EXPECT_DOUBLE_EQ(energy_terms.contact.damping, 6 + 9) << s.why;
  }
}

TEST_F(ContactHistory, RebarContactCountsOnlyWhenItRuns) {
  rebar_truss_count = 0;  // no trusses: the rebar contact's segments are not read
  book_contact_energies();
  EXPECT_DOUBLE_EQ(energy_terms.contact.elastic, 4 + 7);
}

TEST_F(ContactHistory, RowsOnlyAtOutputTimesTheEndOrEveryStepWhenAsked) {
  const struct {
    double elapsed, time;
    int32_t every_step;
    size_t rows;
    const char* why;
  } cases[] = {
      {0.05, 0.25, 0, 0, "between output times"},
      {0.1, 0.25, 0, 3, "an output time"},
      {0.05, 1.0, 0, 3, "the end of the run"},
      {0.05, 0.25, 1, 3, "word 17 of the first definition asks for every step"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(open_output_unit(contact_history_unit, file("contact.out").string(), "w"));
    history_elapsed = c.elapsed;
    step_clock.time = c.time;
    ia[ip_csup_idat + 16] = c.every_step;
    write_contact_history();
    const std::string text = rows();
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.rows) << c.why;
  }
}

TEST_F(ContactHistory, DefinitionListsOfBothKindsOneAfterTheOther) {
  // A model with trusses but without rebar contact: nothing adds a rebar
  // entry, so each list closes with "#" itself.
  contact_rebar_option = 0;
  close_output_unit(contact_history_unit, false);
  output_prefix = file("").string();
  set_output_file_names();
  write_contact_definition_list(legacy_contact_label_width, {{"Legacy one (3)", 3}});
  write_contact_definition_list(contact_label_width, {{"12", 12}, {"Cubes (5)", 5}});
  close_output_unit(contact_history_unit, false);
  std::ifstream in(output_file_path(2));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "#------------------------------------------|--------|\n"
            "#                  title                   |   id   |\n"
            "#------------------------------------------|--------|\n"
            "#%Legacy one (3)                                   3\n"
            "#\n"
            "#--------------------------------------------------------------|--------|\n"
            "#                            title                             |   id   |\n"
            "#--------------------------------------------------------------|--------|\n"
            "#%12                                                                  12\n"
            "#%Cubes (5)                                                            5\n"
            "#\n");
  output_prefix.clear();
  set_output_file_names();
}

}  // namespace
