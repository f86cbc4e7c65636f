// The critical time step control on small models: the step of a lone
// element of every family, the step rule, erosion and mass scaling, the
// "dt.out" change test, the part records and the smallest-step report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "database/segment_room.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/time_step_control.h"
#include "lone_element.h"
#include "model/run_controls.h"
#include "report/report_files.h"
#include "report/text_fields.h"
#include "state/step_state.h"

namespace {

// Wave speed of the steel: sqrt((1.333333 G + K) / rho).
const double wave_speed = std::sqrt((1.333333 * lone_element::shear + lone_element::bulk) / lone_element::density);

class TimeStepControl : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    output_enabled = 0;
    sim_time = 0.0;
    step_count = 0;
    end_time = 1.0;
    time_step = previous_time_step = 1e-20;
    min_time_step = 0.0;
    max_time_step = 1e10;
    max_mass_scaling = 1e20;
    history_interval = 1e20;
    history_elapsed = 0.0;
  }
  void TearDown() override {
    output_enabled = 1;
    min_time_step = 0.0;
    max_mass_scaling = 1e20;
    connector_time_step_limit = sph_time_step = 1e20;
    legacy_contact_count = 0;
    dt_history_file = nullptr;
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    report_files.run_report = nullptr;
    SolidModelTest::TearDown();
  }
  // Model set-up's part of a lone element: the unshared-corner size factor
  // 0.75, the exterior surface, face geometry and sizes at time zero.
  void prepare(int32_t family) {
    build_lone(family);
    size_factor(family, 1) = 0.75;
    rebuild_exterior_surface();
    update_face_geometry();
    update_element_sizes();
  }
  static double slot(int32_t part, int32_t k) { return ra[ip_part_rdata + 100 * (part - 1) + k - 1]; }
};

TEST_F(TimeStepControl, WaveSpeedOfTheSteel) { EXPECT_NEAR(wave_speed, 6000.98, 0.01); }

TEST_F(TimeStepControl, LoneElementOfEveryFamily) {
  struct Case {
    int32_t family;
    double h;
    const char* why;
  };
  const double slant = std::sqrt(3.0) / 2.0 / 0.75;  // largest tetrahedron face over its factor
  const double prism_face = 0.6 * std::sqrt(2.0) / 0.75;
  const Case cases[] = {
      {1, 2.7 / 6.0 / slant, "tetl: 2.7 V / (A / 0.75) = 0.3897"},
      {2, 0.75, "hexl: unit cube, 0.75"},
      {3, 1.5 / 6.0 / slant, "tetq: 0.2165"},
      {4, 0.8 * 0.75, "hexq: 0.8 x 0.75 x the summed volume"},
      {5, 1.2000000000000002 / 6.0 / slant, "tetc"},
      {7, 0.8 * 0.5 / prism_face, "pril: the slanted side at 0.6 of its area, 0.3536"},
      {8, 0.5 * 0.5 / prism_face, "priq"},
      {9, 0.5 * 0.5 / prism_face, "pric"},
  };
  for (const Case& c : cases) {
    db_reset();
    reset_model_counters();
    reset_time_step_control();
    time_step = 1e-20;
    prepare(c.family);
    EXPECT_NEAR(esize(c.family, 1), c.h, 1e-12) << c.why;
    compute_time_step();
    EXPECT_NEAR(time_step, 0.9 * c.h / wave_speed, 1e-12 * time_step) << c.why;
  }
  EXPECT_NEAR(2.7 / 6.0 / slant, 0.3897, 1e-4);
  EXPECT_NEAR(1.5 / 6.0 / slant, 0.2165, 1e-4);
  EXPECT_NEAR(0.8 * 0.5 / prism_face, 0.3536, 1e-4);
}

TEST_F(TimeStepControl, UnitCubeStepAndTheCubicHexahedronsKernelSize) {
  prepare(2);
  compute_time_step();
  EXPECT_NEAR(time_step, 1.1248e-4, 1e-8) << "0.9 x 0.75 / 6000.98";

  // The cubic hexahedron's size comes from its kinematics kernel; the step
  // control takes it as it stands.
  db_reset();
  reset_model_counters();
  reset_time_step_control();
  time_step = 1e-20;
  prepare(6);
  const double h = 1.4 / std::sqrt(4.0 / 0.75);
  EXPECT_NEAR(h, 0.6062, 1e-4);
  esize(6, 1) = h;
  compute_time_step();
  EXPECT_NEAR(time_step, 0.9 * h / wave_speed, 1e-16);
}

TEST_F(TimeStepControl, StepRuleTable) {
  prepare(2);
  const double element = 0.75 / wave_speed;  // the element's step
  struct Case {
    double old_step, t, end, minimum, contact, connector, expected;
    const char* why;
  };
  const Case cases[] = {
      {1e-20, 0.0, 1.0, 0.0, 1e20, 1e20, 0.9 * element, "first step: no growth cap"},
      {0.5 * element, 1e-3, 1.0, 0.0, 1e20, 1e20, 0.55 * element, "growth at most 1.1 after"},
      {element, 0.99999, 1.0, 0.0, 1e20, 1e20, 1.00001 * (1.0 - 0.99999), "end-time cap 1.00001 (T - t)"},
      {1e-20, 0.0, 1.0, 1e-6, 1e-9, 1e20, 0.9e-6, "contact limit raised to the minimum step"},
      {1e-20, 0.0, 1.0, 1e-6, 1e20, 1e-9, 0.9e-9, "a connector limit is not raised"},
  };
  for (const Case& c : cases) {
    time_step = c.old_step;
    sim_time = c.t;
    end_time = c.end;
    min_time_step = c.minimum;
    connector_time_step_limit = c.connector;
    legacy_contact_count = c.contact < 1e20 ? 1 : 0;
    if (legacy_contact_count == 1) {
      room("ip_cont_rdata", "r", 50 - db_segment_room("ip_cont_rdata", db_kind_r));
      ra[ip_cont_rdata + 6] = c.contact;
    }
    compute_time_step();
    EXPECT_NEAR(time_step, c.expected, 1e-9 * c.expected) << c.why;
    EXPECT_EQ(previous_time_step, c.old_step) << c.why;
  }
}

TEST_F(TimeStepControl, SpringbackRelaxationPastTheEndTimeDropsTheEndTimeCap) {
  prepare(2);
  const double element = 0.75 / wave_speed;
  struct Case {
    int32_t springback;
    double t, expected;
    const char* why;
  } cases[] = {
      {1, 1.5, 0.9 * element, "relaxing past the end: the element's step"},
      {1, 1.0, 0.9 * element, "relaxing at the end time"},
      {1, 0.99999, 1.00001 * (1.0 - 0.99999), "before the end the cap holds"},
      {0, 0.99999, 1.00001 * (1.0 - 0.99999), "no relaxation: the cap holds"},
  };
  for (const Case& c : cases) {
    time_step = 1e-20;
    sim_time = c.t;
    end_time = 1.0;
    springback_active = c.springback;
    compute_time_step();
    EXPECT_NEAR(time_step, c.expected, 1e-9 * c.expected) << c.why;
  }
  springback_active = 0;
}

TEST_F(TimeStepControl, MassScalingToTheMinimumStep) {
  prepare(2);
  const double element = 0.75 / wave_speed;
  struct Case {
    double maximum, factor, step;
    const char* why;
  };
  const double u = 1.6 * element, r = 1.6 * 1.6;
  const Case cases[] = {
      {1e20, r, u, "m1 = (u / dt)^2 and the element takes u"},
      {2.0, 2.0, u * std::sqrt(2.0 / r), "m1 capped at the maximum, the step u sqrt(max / r)"},
  };
  for (const Case& c : cases) {
    time_step = 1e-20;
    min_time_step = u;
    max_mass_scaling = c.maximum;
    for (int32_t i = 0; i < 8; ++i) ra[ip_node_addstat + i] = 0.25;
    compute_time_step();
    EXPECT_NEAR(ra[ip_hexl_mscale], c.factor, 1e-12) << c.why;
    EXPECT_NEAR(critical_time_step, c.step, 1e-15) << c.why;
    EXPECT_NEAR(slot(1, 40), r, 1e-12) << "part record of the largest factor so far";
    EXPECT_EQ(slot(1, 41), 1.0);
    for (int32_t i = 0; i < 8; ++i)
      EXPECT_NEAR(ra[ip_node_addmass + i], 0.25 + 0.125 * (c.factor - 1.0), 1e-12)
          << "static added mass plus an eighth of (m1 - 1) element mass";
  }
  min_time_step = 0.0;
  compute_time_step();
  EXPECT_EQ(ra[ip_hexl_mscale], 0.0) << "a step above the target clears m1";
  EXPECT_NEAR(ra[ip_hexl_mscale + 1], r, 1e-12) << "m2 keeps the largest earlier factor";
  EXPECT_EQ(ra[ip_node_addmass], 0.25) << "the added mass is rebuilt from the static mass";
}

TEST_F(TimeStepControl, ErosionBelowThePartsErosionStepAfterTimeZeroOnly) {
  prepare(2);
  ra[ip_part_rdata + 5] = 1.0;  // erosion step far above the element's
  compute_time_step();
  EXPECT_EQ(ia[ip_hexl_fail], 0) << "no erosion at t = 0";
  sim_time = 1e-3;
  surface_rebuild_state = 0;
  compute_time_step();
  EXPECT_EQ(ia[ip_hexl_fail], 1) << "eroded with code 1 after";
  EXPECT_EQ(surface_rebuild_state, 1);
  EXPECT_EQ(critical_time_step, 1e20) << "an eroded element takes no part";
  surface_rebuild_state = element_eroded_in_step = erosion_pending = 0;
}

TEST_F(TimeStepControl, PartRecordsKeepLargeUserIdsExactAndTiesTheFirstElement) {
  // Two equal unit cubes side by side.
  std::vector<double> coords = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                                1, 1, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1};
  build_solids(12, {{2, hex_a}, {2, hex_b}}, coords, {1.0, 1.0});
  ia[ip_hexl_i2u] = 16777217;
  ia[ip_hexl_i2u + 1] = 16777219;
  size_factor(2, 1) = size_factor(2, 2) = 1.0;
  rebuild_exterior_surface();
  update_face_geometry();
  update_element_sizes();
  compute_time_step();
  EXPECT_EQ(slot(1, 51), 16777217.0) << "the ID stays exact, and the tie keeps the first element";
  EXPECT_EQ(smallest_time_steps.count, 2);
  EXPECT_EQ(smallest_time_steps.id[0], 16777217);
  EXPECT_EQ(smallest_time_steps.id[1], 16777219);
}

TEST_F(TimeStepControl, SmallestStepReportGolden) {
  prepare(2);
  output_enabled = 1;
  report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  compute_time_step();
  std::fclose(report_files.run_report);
  report_files.run_report = nullptr;
  std::ifstream in(file("kestova.info"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "[ ELEMENTS WITH SMALLEST CRITICAL TIME STEPS ]\n"
            "\n"
            "  Element ID    Time step size\n"
            "  1             0.1250E-03    \n"
            "\n"
            "[ SIMULATION OUTPUT ]\n"
            "\n");
  EXPECT_EQ(smallest_time_step_line(123456, 2.5e-7), "  123456        0.2500E-06    ");
}

TEST_F(TimeStepControl, SmallestStepListKeepsTheTwentySmallestInOrder) {
  // IDs through a one-element model: the list stores ELEMENT_I2U.
  build_lone(2);
  SmallestTimeSteps& list = smallest_time_steps;
  for (int32_t k = 25; k >= 1; --k) {
    ia[ip_hexl_i2u] = k;
    track_smallest_time_steps(1, 2, 1e-6 * k);
  }
  EXPECT_EQ(list.count, 20);
  for (int32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(list.id[i], i + 1);
    EXPECT_EQ(list.step[i], 1e-6 * (i + 1));
  }
  ia[ip_hexl_i2u] = 99;
  track_smallest_time_steps(1, 2, 1e-6 * 20);
  EXPECT_EQ(list.id[19], 20) << "an equal step does not displace the earlier entry";
}

TEST_F(TimeStepControl, DtHistoryRowsOnTheChangeTest) {
  prepare(2);
  output_enabled = 1;
  std::FILE* rows = std::fopen(file("dt.out").c_str(), "w+");
  dt_history_file = rows;
  auto row_count = [&] {
    std::fflush(rows);
    std::ifstream in(file("dt.out"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  compute_time_step();
  EXPECT_EQ(row_count(), 1) << "first call: the change test divides by 1e-20";
  sim_time = 1e-6;
  compute_time_step();
  EXPECT_EQ(row_count(), 1) << "nothing changed";
  sph_time_step = 1e-2;
  compute_time_step();
  EXPECT_EQ(row_count(), 2) << "an SPH limit that rises counts";
  sph_time_step = 1e-3;
  compute_time_step();
  EXPECT_EQ(row_count(), 2) << "a falling limit alone writes nothing (still above the element's step)";
  min_time_step = 2e-4;
  compute_time_step();
  EXPECT_EQ(row_count(), 3) << "the time step counts both ways (here up, through mass scaling)";
  history_elapsed = history_interval;
  compute_time_step();
  EXPECT_EQ(row_count(), 4) << "a due history interval writes a row";
  std::fclose(rows);
  dt_history_file = nullptr;
  const double values[9] = {0.5, 1e-4, 1e-4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(dt_history_row(values, 7, 12, 1.5),
            "   0.5000000E+00  0.1000000E-03  0.1000000E-03  0.0000000E+00  0.0000000E+00"
            "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00         7        12"
            "  0.15000E+01");
}

TEST_F(TimeStepControl, DroppingStepWarning) {
  prepare(2);
  compute_time_step();
  EXPECT_EQ(dropping_step_warnings, 0);
  // The element shrinks to a third: its step falls below half the last one.
  esize(2, 1) = 0.25;
  sim_time = 1e-6;
  output_request = 0;
  testing::internal::CaptureStdout();
  compute_time_step();
  const std::string screen = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dropping_step_warnings, 1);
  EXPECT_EQ(output_request, 1);
  EXPECT_NE(screen.find("Warning: Rapidly dropping time step"), std::string::npos) << screen;
  EXPECT_NE(screen.find("         element id   = 1"), std::string::npos) << screen;
  output_request = 0;
}

}  // namespace

namespace {

TEST_F(TimeStepControl, RigidElementsTakeNoPartWithoutThermalLimits) {
  prepare(2);
  ia[ip_mat_type] = 4;
  compute_time_step();
  EXPECT_EQ(critical_time_step, 1e20);
  EXPECT_EQ(smallest_time_steps.count, 0) << "not listed either";
  EXPECT_DOUBLE_EQ(time_step, 1.00001) << "the step comes from the end time";
}

}  // namespace
