// Part sums, the rows of "part.out" and "energy.out", and the elastic
// energy of single elements, on hand-built one-element models.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "database/model_fixture.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "connectors/rigid_bodies.h"
#include "contact/contact_energy_booking.h"
#include "contact/contact_history_file.h"
#include "state/contact_state.h"
#include "state/energy_terms.h"
#include "loads/cone_contact.h"
#include "model/parts/part_tables.h"
#include "model/run_controls.h"
#include "state/nodal_state.h"
#include "report/output_units.h"
#include "output/part_output.h"
#include "state/run_control.h"
#include "state/step_state.h"
#include "state/timing_gates.h"
#include "state/sph_counts.h"

namespace {

constexpr int32_t energy_unit = 100;

class PartOutput : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    step_clock.time = 0.0;
    energy_terms.external_work = energy_terms.damping_energy = 0.0;
    ASSERT_TRUE(open_output_unit(part_out_unit, file("part.out").string(), "w"));
    ASSERT_TRUE(open_output_unit(energy_unit, file("energy.out").string(), "w"));
  }
  void TearDown() override {
    close_output_unit(part_out_unit, false);
    close_output_unit(energy_unit, false);
    step_clock.time = 0.0;
    energy_terms.external_work = energy_terms.damping_energy = 0.0;
    internal_energy_total = eroded_mass_total = 0.0;
    kinetic_energy_totals[0] = kinetic_energy_totals[1] = 0.0;
    ModelTest::TearDown();
  }
  std::string rows(const char* name) {
    close_output_unit(part_out_unit, false);
    close_output_unit(energy_unit, false);
    std::ifstream in(file(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // One part (user ID 7) of material type `type` with parameters G = P43 = 1
  // and K = P44 = 1 unless given.
  void one_part(int32_t type, std::vector<double> parameters = {}) {
    n_parts = n_materials = 1;
    put_i("ip_part_i2u", {7});
    put_i("ip_part_matid", {1});
    put_i("ip_part_eosid", {0});
    put_i("ip_mat_type", {type});
    parameters.resize(100, 0.0);
    if (parameters[42] == 0.0) parameters[42] = 1.0;
    if (parameters[43] == 0.0) parameters[43] = 1.0;
    put_r("ip_mat_parm", parameters);
    put_r("ip_part_rdata", std::vector<double>(100, 0.0));
  }
  static double& slot(int32_t k) { return ra[ip_part_rdata + k - 1]; }

  // A unit cube hexahedron of mass 8 (1 per node) moving with the
  // velocity v(x) given per node; point volumes 1/8, stresses zero.
  template <class Velocity>
  void unit_hex(Velocity velocity) {
    n_nodes = 8;
    std::vector<double> coords, velo;
    const double corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& x : corner) {
      coords.insert(coords.end(), {x[0], x[1], x[2]});
      const std::array<double, 3> v = velocity(x);
      velo.insert(velo.end(), v.begin(), v.end());
    }
    put_r("ip_node_coord", coords);
    put_r("ip_node_velo", velo);
    put_r("ip_node_mass", std::vector<double>(8, 1.0));
    put_r("ip_node_addmass", std::vector<double>(8, 0.0));
    element_count[family_hexl] = 1;
    put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8});
    put_i("ip_hexl_pid", {1});
    put_i("ip_hexl_fail", {0});
    put_i("ip_hexl_lochis", {1});
    put_r("ip_hexl_mass", {8.0});
    put_r("ip_hexl_mscale", {1.0, 1.0});
    put_r("ip_hexl_volume", std::vector<double>(8, 0.125));
    put_r("ip_hexl_stress", std::vector<double>(48, 0.0));
    put_r("ip_hexl_strain", std::vector<double>(48, 0.0));
    put_s("ip_hexl_eint", std::vector<float>(8, 0.0f));
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(PartOutput, RigidlyMovingHexahedronGoldenRows) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{2.0, -1.0, 0.5}; });
  slot(12) = 1.00005;  // internal energy: single precision in the part row, double in the totals
  slot(40) = 3.0;      // largest mass-scaling factor, cleared once reported
  slot(41) = 11.0;
  slot(51) = 42.0;     // element with the smallest step, and the step
  slot(52) = 1e-6;
  energy_terms.external_work = 1.5;
  write_part_output(1);
  finish_part_output();

  const std::vector<std::string> part = lines_of(rows("part.out"));
  ASSERT_EQ(part.size(), 2u);
  EXPECT_EQ(part[0],
            " 0.000000E+00         7  0.10000E+01  0.80000E+01  0.00000E+00  0.00000E+00  0.21000E+02"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.20000E+01 -0.10000E+01"
            "  0.50000E+00  0.16000E+02 -0.80000E+01  0.40000E+01  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.50000E+00  0.50000E+00  0.50000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.30000E+01"
            "  0.10000E-05        42");
  EXPECT_EQ(part[1],
            " 0.000000E+00         0  0.10000E+01  0.80000E+01  0.00000E+00  0.00000E+00  0.21000E+02"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.10001E+01  0.00000E+00  0.20000E+01 -0.10000E+01"
            "  0.50000E+00  0.16000E+02 -0.80000E+01  0.40000E+01  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.50000E+00  0.50000E+00  0.50000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.30000E+01"
            "  0.10000E-05        42")
      << "the TOTAL row writes its plastic work from doubles";
  EXPECT_EQ(part[0].size(), 13u + 10u + 27u * 13u + 10u);

  const std::vector<std::string> energy = lines_of(rows("energy.out"));
  ASSERT_EQ(energy.size(), 1u);
  EXPECT_EQ(energy[0],
            " 0.000000E+00  0.00000E+00  0.10001E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.21000E+02  0.00000E+00  0.00000E+00  0.00000E+00  0.15000E+01  0.00000E+00  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.20500E+02")
      << "balance = internal + kinetic - external work";
  EXPECT_EQ(energy[0].size(), 13u + 25u * 13u);

  EXPECT_DOUBLE_EQ(internal_energy_total, 1.00005);
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[0], 21.0);
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[1], 21.0);
  EXPECT_EQ(slot(40), 0.0);
  EXPECT_EQ(slot(41), 0.0);
  EXPECT_EQ(slot(52), 1e-6) << "kept while an element is named";
  EXPECT_EQ(slot(43), 8.0) << "largest mass so far";
}

// The rows of a history output are written once the velocity update has
// run. Their balance takes the step-centred kinetic energy 1/2 m a.c with a
// the velocity of the history output and c = a + dt_old (v - a) / h; their
// kinetic columns the kinetic energy at the row's time, 1/2 m |(a + c)/2|^2.
// Here a = (2, -1, 0.5), v = (4, -1, 0.5), dt_old = 1e-3 and h = 2e-3 give
// c = (3, -1, 0.5): 1/2 x 8 x 7.25 = 29 in the balance, 1/2 x 8 x 7.5 = 30
// in the columns (21 at the half step alone); the momentum and the other
// columns stay those of the history output.
TEST_F(PartOutput, RowsTakeTheKineticEnergyAtTheirTimeAndTheBalanceTheStepCentredOne) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{2.0, -1.0, 0.5}; });
  step_clock.step = 1e-3;
  energy_terms.external_work = 1.5;
  write_part_output(1);
  EXPECT_EQ(rows("energy.out"), "") << "held until the velocity update";
  ASSERT_TRUE(open_output_unit(part_out_unit, file("part.out").string(), "a"));
  ASSERT_TRUE(open_output_unit(energy_unit, file("energy.out").string(), "a"));
  for (int32_t n = 0; n < 8; ++n) ra[ip_node_velo + 3 * n] = 4.0;
  energy_terms.external_work = 7.0;  // booked by the position update after the history output
  velocity_time_step = 2e-3;
  finish_part_output();
  step_clock.step = 1e-20;
  velocity_time_step = 0.0;

  const std::vector<std::string> part = lines_of(rows("part.out"));
  ASSERT_EQ(part.size(), 2u);
  const auto column = [](const std::string& row, int k) { return row.substr(23 + (k - 1) * 13, 13); };
  for (const std::string& row : part) {
    EXPECT_EQ(column(row, 5), "  0.30000E+02") << row;
    EXPECT_EQ(column(row, 14), "  0.16000E+02") << "momentum of the history output";
  }
  const std::vector<std::string> energy = lines_of(rows("energy.out"));
  ASSERT_EQ(energy.size(), 1u);
  const auto energy_column = [&](int k) { return energy[0].substr(13 + (k - 1) * 13, 13); };
  EXPECT_EQ(energy_column(7), "  0.30000E+02");
  EXPECT_EQ(energy_column(11), "  0.15000E+01") << "the work at the history output";
  EXPECT_EQ(energy_column(25), "  0.27500E+02") << "balance = step-centred kinetic - external work";
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[0], 21.0) << "the springback control keeps the half-step value";
}

// A fatal stop between the history output and the velocity update still
// leaves the rows of that history time, with the half-step kinetic energy.
TEST_F(PartOutput, HeldRowsAreWrittenWhenTheRunStops) {
  // The child shares the parent's open files, as the solver's exit does.
  GTEST_FLAG_SET(death_test_style, "fast");
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{2.0, -1.0, 0.5}; });
  EXPECT_EXIT(
      {
        write_part_output(1);
        std::exit(1);
      },
      testing::ExitedWithCode(1), "");
  const std::vector<std::string> energy = lines_of(rows("energy.out"));
  ASSERT_EQ(energy.size(), 1u);
  EXPECT_EQ(energy[0].substr(13 + 6 * 13, 13), "  0.21000E+02");
  EXPECT_EQ(lines_of(rows("part.out")).size(), 2u);
}

// With stress (3, 0, 0, 1, 0, 0) at every point, p = -1 and Q = 2: elastic
// energy 8 x 1/8 x (1/2 + 2) = 2.5 (K = G = 1). At time 0 it becomes the
// reference elastic energy, so the plastic work column is slot 12 alone.
TEST_F(PartOutput, PlasticWorkAtTimeZeroIsTheInternalEnergy) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{0.0, 0.0, 0.0}; });
  for (int32_t ip = 0; ip < 8; ++ip) {
    ra[ip_hexl_stress + 6 * ip] = 3.0;
    ra[ip_hexl_stress + 6 * ip + 3] = 1.0;
  }
  slot(12) = 4.0;
  write_part_output(1);
  step_clock.time = 1e-3;
  slot(12) = 5.0;
  write_part_output(1);
  finish_part_output();
  const std::vector<std::string> part = lines_of(rows("part.out"));
  ASSERT_EQ(part.size(), 4u);
  const auto elastic_and_plastic = [](const std::string& row) { return row.substr(23 + 7 * 13, 26); };
  EXPECT_EQ(elastic_and_plastic(part[0]), "  0.25000E+01  0.40000E+01");
  EXPECT_EQ(elastic_and_plastic(part[2]), "  0.25000E+01  0.50000E+01") << "the time-0 elastic energy is kept";
  EXPECT_EQ(slot(48), 2.5);
}

TEST_F(PartOutput, ComputeOnlyWritesNothingButRefreshesTheTotals) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{0.0, 3.0, 0.0}; });
  slot(12) = 2.5;
  step_clock.time = 1e-3;
  write_part_output(0);
  EXPECT_EQ(rows("part.out"), "");
  EXPECT_EQ(rows("energy.out"), "");
  EXPECT_DOUBLE_EQ(internal_energy_total, 2.5);
  EXPECT_DOUBLE_EQ(kinetic_energy_totals[0], 36.0);
  EXPECT_DOUBLE_EQ(slot(16), 3.0) << "velocity of the part";
}

TEST_F(PartOutput, SpinningPartGivesTheSpinAboutItsCentreOfGravity) {
  // v = w x (x - c) with w = (0, 0, 2) about the cube's centre.
  one_part(2);
  unit_hex([](const double* x) { return std::array<double, 3>{-2.0 * (x[1] - 0.5), 2.0 * (x[0] - 0.5), 0.0}; });
  write_part_output(0);
  EXPECT_NEAR(slot(37), 0.0, 1e-12);
  EXPECT_NEAR(slot(38), 0.0, 1e-12);
  EXPECT_NEAR(slot(39), 2.0, 1e-12);
  EXPECT_NEAR(slot(15), 0.0, 1e-12) << "no translation";
  EXPECT_DOUBLE_EQ(slot(13), 0.5 * 8 * 4 * 0.5) << "1/2 sum m |w x r|^2";
}

// A rigid body whose mass is a cone record (a cylinder without mesh) has no
// nodes to sum: its master part reports the body's mass, momentum and
// kinetic energy, which the energy balance then holds.
TEST_F(PartOutput, RigidPartOfAConeRecordReportsItsBody) {
  one_part(4);
  n_rigid_bodies = 1;
  put_i("ip_rigid_pid", {1});
  std::vector<double> body(rigid_rdata_width, 0.0);
  body[0] = 5.0;   // mass
  body[3] = 0.5;   // centre z
  body[6] = -2.0;  // velocity z
  put_r("ip_rigid_rdata", body);
  std::vector<int32_t> cone(100, 0);
  cone[0] = 5;
  cone[1] = 1;
  put_i("ip_efc_idata", cone);
  put_r("ip_efc_rdata", std::vector<double>(100, 0.0));
  efc_record_count = 1;
  write_part_output(0);
  efc_record_count = 0;
  n_rigid_bodies = 0;
  EXPECT_EQ(slot(10), 5.0) << "mass";
  EXPECT_EQ(slot(17), -2.0) << "velocity z";
  EXPECT_EQ(slot(27), -10.0) << "momentum z";
  EXPECT_EQ(slot(13), 10.0) << "kinetic energy";
}

TEST_F(PartOutput, FailedElementGoesToTheErodedColumnsUnlessNodesSplit) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{1.0, 0.0, 0.0}; });
  ia[ip_hexl_fail] = 1;
  write_part_output(0);
  EXPECT_EQ(slot(10), 0.0);
  EXPECT_EQ(slot(23), 0.0) << "its volume is not added";
  EXPECT_DOUBLE_EQ(slot(19), 4.0);
  EXPECT_DOUBLE_EQ(slot(80), 8.0);
  EXPECT_DOUBLE_EQ(eroded_mass_total, 8.0);
  perode_active = 1;
  write_part_output(0);
  perode_active = 0;
  EXPECT_EQ(slot(19), 0.0);
  EXPECT_EQ(eroded_mass_total, 0.0);
}

TEST_F(PartOutput, ModelWithoutMassivePartsWritesOnlyTheTotalRow) {
  one_part(2);
  slot(51) = 5.0;
  slot(52) = 1e-7;
  slot(12) = 9.0;
  write_part_output(1);
  finish_part_output();
  const std::vector<std::string> part = lines_of(rows("part.out"));
  ASSERT_EQ(part.size(), 1u);
  EXPECT_EQ(part[0].substr(13, 10), "         0");
  EXPECT_EQ(part[0].substr(13 + 10 + 26 * 13), "  0.00000E+00         0") << "no minimum step, eid 0";
  EXPECT_EQ(internal_energy_total, 0.0) << "a part that never had mass is not counted";
}

// The TOTAL row counts the *ADD_MASS mass: 4 added at the four nodes of the
// face z = 0 of the moving unit cube (8) gives a total mass of 12, the
// velocity of the cube and a centre of gravity at z = 8 x 0.5 / 12 = 1/3;
// the part row keeps the part's own mass.
TEST_F(PartOutput, TotalRowCountsTheAddedMass) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{2.0, -1.0, 0.5}; });
  add_mass_count = 1;
  put_i("ip_addmass_idata", {9, 0, 0, 1, 4, 0, 0, 0, 0, 0});  // by nodal mass, list entries 1 to 4
  put_r("ip_addmass_rdata", {4.0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put_i("ip_addmass_list", {1, 2, 3, 4});
  write_part_output(1);
  finish_part_output();
  add_mass_count = 0;
  energy_terms = ModelEnergyTerms{};
  const std::vector<std::string> part = lines_of(rows("part.out"));
  ASSERT_EQ(part.size(), 2u);
  const auto column = [](const std::string& row, int k) { return row.substr(23 + (k - 3) * 13, 13); };
  EXPECT_EQ(column(part[0], 4), "  0.80000E+01") << "the part's own mass";
  EXPECT_EQ(column(part[1], 4), "  0.12000E+02") << "the total with the added mass";
  EXPECT_EQ(column(part[1], 13), "  0.20000E+01") << "velocity x";
  EXPECT_EQ(column(part[1], 24), "  0.33333E+00") << "centre of gravity z";
  EXPECT_EQ(column(part[0], 24), "  0.50000E+00");
}

// The contact columns of "energy.out" sum the ledger: the structure
// contact booked after the contact threads joined (elastic 2, friction 3,
// damping 4) and the SPH contact of the last SPH step (elastic 0.5, damping
// work 0.25 in the friction column), whether or not "contact.out" writes
// its rows in the step. The rows' writer once refilled the contact totals
// from its rows and so dropped the SPH contact's energy in every output
// step of a model with contact definitions.
TEST_F(PartOutput, ContactColumnsSumTheLedgerWhetherOrNotContactRowsAreWritten) {
  for (const bool rows_due : {true, false}) {
    SCOPED_TRACE(rows_due ? "contact rows written" : "no contact rows");
    // The fixture opened the files for the first pass; rows() closed them.
    if (!rows_due) {
      ASSERT_TRUE(open_output_unit(part_out_unit, file("part.out").string(), "w"));
      ASSERT_TRUE(open_output_unit(energy_unit, file("energy.out").string(), "w"));
    }
    one_part(2);
    unit_hex([](const double*) { return std::array<double, 3>{0.0, 0.0, 0.0}; });
    contact_count = 1;
    std::vector<double> record(contact_record_words, 0.0);
    record[contact_rword::elastic_energy - 1] = 2.0;
    record[contact_rword::friction_work - 1] = 3.0;
    record[contact_rword::damping_work - 1] = 4.0;
    put_r("ip_csup_rdat", record);
    put_i("ip_csup_idat", std::vector<int32_t>(contact_record_words, 0));
    put_s("ip_csup_addmass", std::vector<float>(8, 0.0f));
    end_time = 1.0;
    history_interval = 0.1;
    history_elapsed = rows_due ? 0.1 : 0.0;
    energy_terms.sph_contact_elastic_energy = 0.5;
    energy_terms.sph_contact_damping_work = 0.25;
    book_contact_energies();
    write_contact_history();
    write_part_output(1);
    finish_part_output();
    contact_count = 0;
    end_time = history_interval = history_elapsed = 0.0;
    energy_terms = ModelEnergyTerms{};
    const std::vector<std::string> energy = lines_of(rows("energy.out"));
    ASSERT_EQ(energy.size(), 1u);
    const auto column = [&](int k) { return energy[0].substr(13 + (k - 1) * 13, 13); };
    EXPECT_EQ(column(14), "  0.25000E+01") << "elastic: structure 2 + SPH 0.5";
    EXPECT_EQ(column(15), "  0.32500E+01") << "friction: structure 3 + SPH damping work 0.25";
    EXPECT_EQ(column(16), "  0.40000E+01") << "damping: structure 4";
    EXPECT_EQ(column(25), "  0.97500E+01") << "the balance takes all three";
  }
}

// The SPH particles join their parts' sums: mass, internal energy (eint m,
// also the elastic energy), kinetic energy and momentum of the real
// particles that are not inactive. A ghost, an inactive particle and a
// particle of a part past the model's parts (the water-entry basin's)
// add nothing.
TEST_F(PartOutput, SphParticlesJoinTheirPartsSums) {
  one_part(2);
  unit_hex([](const double*) { return std::array<double, 3>{1.0, 0.0, 0.0}; });
  n_sph_particles = 4;
  put_i("ip_sph_part", {1, 1, 1, 2});
  put_i("ip_sph_ghost", {0, 1, 0, 0});
  put_i("ip_sph_fail", {0, 0, 1, 0});
  put_s("ip_sph_velo", {0, 3, 0, 2, 0, 3, 0, 2, 9, 9, 9, 5, 9, 9, 9, 7});
  put_s("ip_sph_eint", {0.5f, 0.5f, 0.5f, 0.5f});
  put_s("ip_sph_coord", std::vector<float>(16, 0.0f));
  write_part_output(0);
  n_sph_particles = 0;
  EXPECT_DOUBLE_EQ(slot(10), 8.0 + 2.0);
  EXPECT_DOUBLE_EQ(slot(12), 1.0);
  EXPECT_DOUBLE_EQ(slot(24), 1.0);
  EXPECT_DOUBLE_EQ(slot(13), 4.0 + 9.0);
  EXPECT_DOUBLE_EQ(slot(15), 0.8);
  EXPECT_DOUBLE_EQ(slot(16), 0.6);
  EXPECT_DOUBLE_EQ(slot(17), 0.0);
}

// Elastic energy of one linear tetrahedron (one point of volume 2) with
// stress (3, 0, 0, 1, 0, 0): p = -1, deviator (2, -1, -1), Q = (4 + 1 + 1 +
// 2) / 4 = 2; strain (0.01, 0, 0, 0, 0, 0); point energy 0.75.
struct ElasticCase {
  int32_t type;
  double c;  // P9 of type 1
  double expected;
};

class ElementElasticEnergy : public PartOutput, public ::testing::WithParamInterface<ElasticCase> {};

TEST_P(ElementElasticEnergy, ByMaterialType) {
  const ElasticCase c = GetParam();
  std::vector<double> parameters(100, 0.0);
  parameters[8] = c.c;
  parameters[42] = 4.0;   // G
  parameters[43] = 0.5;   // K
  one_part(c.type, parameters);
  element_count[family_tetl] = 1;
  put_i("ip_tetl_pid", {1});
  put_i("ip_tetl_lochis", {1});
  put_r("ip_tetl_volume", {2.0});
  put_r("ip_tetl_stress", {3.0, 0.0, 0.0, 1.0, 0.0, 0.0});
  put_r("ip_tetl_strain", {0.01, 0.0, 0.0, 0.0, 0.0, 0.0});
  put_s("ip_tetl_eint", {0.75f});
  EXPECT_NEAR(element_elastic_energy(1, 1), c.expected, 1e-12 * std::max(1.0, c.expected));
}

// Type 1 closed form with c = 1 (P7 = P8 = 0): mu = 0.01, d = (2/3, -1/3,
// -1/3) 0.01, eq^2 = 2/3 (6/9) 1e-4, energy V [K (mu - 1 + e^-mu) + 1.5 G eq^2].
const double mu = 0.01;
const double eq2 = 2.0 / 3.0 * (6.0 / 9.0) * 1e-4;
INSTANTIATE_TEST_SUITE_P(Types, ElementElasticEnergy,
                         ::testing::Values(ElasticCase{1, 0.0, 0.75},
                                           ElasticCase{1, 1.0, 2.0 * (0.5 * (mu - 1.0 + std::exp(-mu)) + 1.5 * 4.0 * eq2)},
                                           ElasticCase{2, 0.0, 2.0 * (1.0 / (2 * 0.5) + 2.0 / 4.0)},
                                           ElasticCase{3, 0.0, 2.0 * (1.0 / (2 * 0.5) + 2.0 / 4.0)},
                                           ElasticCase{4, 0.0, 0.0}));

}  // namespace
