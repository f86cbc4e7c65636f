// The critical time step control on small models: the step of a lone
// element of every family, the step rule, erosion and mass scaling, the
// "dt.out" change test, the part records and the smallest-step report.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "database/segment_room.h"
#include "geometry_update/element_sizes.h"
#include "geometry_update/exterior_surface.h"
#include "geometry_update/face_geometry.h"
#include "geometry_update/time_step_control.h"
#include "run/time_loop.h"  // take_step_size: the loop makes the chosen size the clock's step
#include "lone_element.h"
#include "model/run_controls.h"
#include "platform/full_teams.h"
#include "report/report_files.h"
#include "report/text_fields.h"
#include "state/part_record.h"
#include "state/step_state.h"

namespace {

// Wave speed of the steel: sqrt((1.333333 G + K) / rho).
const double wave_speed = std::sqrt((1.333333 * lone_element::shear + lone_element::bulk) / lone_element::density);

class TimeStepControl : public SolidModelTest {
 protected:
  void SetUp() override {
    SolidModelTest::SetUp();
    output_enabled = 0;
    step_clock.time = 0.0;
    step_count = 0;
    end_time = 1.0;
    step_clock.step = step_clock.previous_step = 1e-20;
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
  static double& slot(int32_t part, int32_t k) { return ra[ip_part_rdata + 100 * (part - 1) + k - 1]; }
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
    step_clock.step = 1e-20;
    prepare(c.family);
    EXPECT_NEAR(esize(c.family, 1), c.h, 1e-12) << c.why;
    take_step_size(compute_time_step());
    EXPECT_NEAR(time_step, 0.9 * c.h / wave_speed, 1e-12 * time_step) << c.why;
  }
  EXPECT_NEAR(2.7 / 6.0 / slant, 0.3897, 1e-4);
  EXPECT_NEAR(1.5 / 6.0 / slant, 0.2165, 1e-4);
  EXPECT_NEAR(0.8 * 0.5 / prism_face, 0.3536, 1e-4);
}

TEST_F(TimeStepControl, UnitCubeStepAndTheCubicHexahedronsKernelSize) {
  prepare(2);
  take_step_size(compute_time_step());
  EXPECT_NEAR(time_step, 1.1248e-4, 1e-8) << "0.9 x 0.75 / 6000.98";

  // The cubic hexahedron's size comes from its kinematics kernel; the step
  // control takes it as it stands.
  db_reset();
  reset_model_counters();
  reset_time_step_control();
  step_clock.step = 1e-20;
  prepare(6);
  const double h = 1.4 / std::sqrt(4.0 / 0.75);
  EXPECT_NEAR(h, 0.6062, 1e-4);
  esize(6, 1) = h;
  take_step_size(compute_time_step());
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
    step_clock.step = c.old_step;
    step_clock.time = c.t;
    end_time = c.end;
    min_time_step = c.minimum;
    connector_time_step_limit = c.connector;
    legacy_contact_count = c.contact < 1e20 ? 1 : 0;
    if (legacy_contact_count == 1) {
      room("ip_cont_rdata", "r", 50 - db_segment_room("ip_cont_rdata", db_kind_r));
      ra[ip_cont_rdata + 6] = c.contact;
    }
    take_step_size(compute_time_step());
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
    step_clock.step = 1e-20;
    step_clock.time = c.t;
    end_time = 1.0;
    springback_active = c.springback;
    take_step_size(compute_time_step());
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
    step_clock.step = 1e-20;
    min_time_step = u;
    max_mass_scaling = c.maximum;
    for (int32_t i = 0; i < 8; ++i) ra[ip_node_addstat + i] = 0.25;
    take_step_size(compute_time_step());
    EXPECT_NEAR(ra[ip_hexl_mscale], c.factor, 1e-12) << c.why;
    EXPECT_NEAR(critical_time_step, c.step, 1e-15) << c.why;
    EXPECT_NEAR(slot(1, part_slot_largest_mass_factor), r, 1e-12)
        << "part record of the largest factor so far";
    EXPECT_EQ(slot(1, part_slot_largest_factor_element), 1.0);
    for (int32_t i = 0; i < 8; ++i)
      EXPECT_NEAR(ra[ip_node_addmass + i], 0.25 + 0.125 * (c.factor - 1.0), 1e-12)
          << "static added mass plus an eighth of (m1 - 1) element mass";
  }
  min_time_step = 0.0;
  take_step_size(compute_time_step());
  EXPECT_EQ(ra[ip_hexl_mscale], 0.0) << "a step above the target clears m1";
  EXPECT_NEAR(ra[ip_hexl_mscale + 1], r, 1e-12) << "m2 keeps the largest earlier factor";
  EXPECT_EQ(ra[ip_node_addmass], 0.25) << "the added mass is rebuilt from the static mass";
}

// After the start the elements' steps are taken on the team: the added
// masses follow the factors step by step, also when no element is scaled
// any more (the pass over the elements is then left out) and when one is
// scaled again.
TEST_F(TimeStepControl, MassScalingAfterTheStartFollowsTheFactorsStepByStep) {
  prepare(2);
  const double u = 1.6 * 0.75 / wave_speed, r = 1.6 * 1.6;
  step_clock.time = 1e-3;
  max_mass_scaling = 1e20;
  for (int32_t i = 0; i < 8; ++i) ra[ip_node_addstat + i] = 0.25;
  struct Case {
    double minimum, factor;
    const char* why;
  };
  const Case steps[] = {
      {u, r, "scaled to the minimum step"},
      {0.0, 0.0, "no minimum: no factor, the static added mass only"},
      {0.0, 0.0, "still none"},
      {u, r, "scaled again"},
  };
  for (const Case& c : steps) {
    step_clock.step = 1e-20;
    min_time_step = c.minimum;
    take_step_size(compute_time_step());
    EXPECT_NEAR(ra[ip_hexl_mscale], c.factor, 1e-12) << c.why;
    for (int32_t i = 0; i < 8; ++i)
      EXPECT_NEAR(ra[ip_node_addmass + i], 0.25 + 0.125 * std::max(c.factor - 1.0, 0.0), 1e-12) << c.why;
  }
  min_time_step = 0.0;
}

TEST_F(TimeStepControl, ErosionBelowThePartsErosionStepAfterTimeZeroOnly) {
  prepare(2);
  ra[ip_part_rdata + 5] = 1.0;  // erosion step far above the element's
  take_step_size(compute_time_step());
  EXPECT_EQ(ia[ip_hexl_fail], 0) << "no erosion at t = 0";
  step_clock.time = 1e-3;
  surface_rebuild_state = 0;
  take_step_size(compute_time_step());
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
  take_step_size(compute_time_step());
  EXPECT_EQ(slot(1, part_slot_smallest_step_element), 16777217.0)
      << "the ID stays exact, and the tie keeps the first element";
  EXPECT_EQ(smallest_time_steps.count, 2);
  EXPECT_EQ(smallest_time_steps.id[0], 16777217);
  EXPECT_EQ(smallest_time_steps.id[1], 16777219);
}

TEST_F(TimeStepControl, SmallestStepReportGolden) {
  prepare(2);
  output_enabled = 1;
  report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
  take_step_size(compute_time_step());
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
  take_step_size(compute_time_step());
  EXPECT_EQ(row_count(), 1) << "first call: the change test divides by 1e-20";
  step_clock.time = 1e-6;
  take_step_size(compute_time_step());
  EXPECT_EQ(row_count(), 1) << "nothing changed";
  sph_time_step = 1e-2;
  take_step_size(compute_time_step());
  EXPECT_EQ(row_count(), 2) << "an SPH limit that rises counts";
  sph_time_step = 1e-3;
  take_step_size(compute_time_step());
  EXPECT_EQ(row_count(), 2) << "a falling limit alone writes nothing (still above the element's step)";
  min_time_step = 2e-4;
  take_step_size(compute_time_step());
  EXPECT_EQ(row_count(), 3) << "the time step counts both ways (here up, through mass scaling)";
  history_elapsed = history_interval;
  take_step_size(compute_time_step());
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
  take_step_size(compute_time_step());
  EXPECT_EQ(dropping_step_warnings, 0);
  // The element shrinks to a third: its step falls below half the last one.
  esize(2, 1) = 0.25;
  step_clock.time = 1e-6;
  output_request = 0;
  testing::internal::CaptureStdout();
  take_step_size(compute_time_step());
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
  take_step_size(compute_time_step());
  EXPECT_EQ(critical_time_step, 1e20);
  EXPECT_EQ(smallest_time_steps.count, 0) << "not listed either";
  EXPECT_DOUBLE_EQ(time_step, 1.00001) << "the step comes from the end time";
}

}  // namespace

namespace {

// A row of 8192 unit cubes in three parts, in chunks of 2048 elements for
// the shared pass: chunk 0 holds part 1 alone, chunks 1 and 2 part 2, and
// chunk 3 part 3 with part-2 elements in between. Elements whose size is
// not 1: 50 (0.3, below part 1's erosion step when `erode`), 100 (0.5),
// 4096 and 4097 (0.55, the last of chunk 1 and the first of chunk 2), 7001
// (0.5, part 2 in the mixed chunk), 7002 and 8000 (0.6, part 3). The
// target step 0.58 / c scales the elements below it.
class TimeStepRow : public TimeStepControl {
 protected:
  static constexpr int32_t count = 8192;
  int32_t smallest_id = 0;

  void build(bool erode) {
    std::vector<double> coords;
    for (int32_t k = 0; k <= count; ++k)
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) coords.insert(coords.end(), {1.0 * i, 1.0 * j, 1.0 * k});
    std::vector<MeshElement> elements;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t b = 4 * k + 1, t = b + 4;
      elements.push_back({2, {b, b + 1, b + 3, b + 2, t, t + 1, t + 3, t + 2}});
    }
    build_solids(4 * (count + 1), elements, coords, std::vector<double>(count, 1.0));
    n_parts = 3;
    put_i("ip_part_matid", {1, 1, 1});
    room("ip_part_rdata", "r", 2 * part_rdata_width);
    for (int32_t e = 1; e <= count; ++e) {
      ia[ip_hexl_i2u + e - 1] = 10 * e;
      ia[ip_hexl_pid + e - 1] = e <= 2048 ? 1 : e <= 6144 || (e > 7000 && e <= 7100 && e % 2 == 1) ? 2 : 3;
      esize(2, e) = 1.0;
    }
    const std::pair<int32_t, double> sizes[] = {{50, erode ? 0.3 : 1.0}, {100, 0.5},   {200, 0.5}, {4096, 0.55},
                                                {4097, 0.55}, {7001, 0.5},  {7002, 0.6},
                                                {8000, 0.6}};
    for (const auto& [e, h] : sizes) esize(2, e) = h;
    ra[ip_part_rdata + 5] = 0.4 / wave_speed;  // part 1's erosion step
    min_time_step = 0.58 / wave_speed;
  }

  // One call of the step control at time t on the given threads; what it
  // leaves: the part records, the mass factors, the fail flags, the steps,
  // and the user ID of the element of the smallest step, which the
  // dropping-step warning names (a large previous step makes it due).
  std::vector<double> call(double t, int threads) {
    omp_set_num_threads(threads);
    step_clock.step = 1e-20;
    step_clock.time = t;
    dropping_step_reference = 1.0;
    dropping_step_warnings = 0;
    testing::internal::CaptureStdout();
    take_step_size(compute_time_step());
    const std::string screen = testing::internal::GetCapturedStdout();
    const size_t at = screen.find("element id   = ");
    smallest_id = at == std::string::npos ? -1 : std::stoi(screen.substr(at + 15));
    output_request = 0;
    std::vector<double> out{static_cast<double>(smallest_id)};
    for (int32_t part = 1; part <= 3; ++part)
      for (int32_t k : {40, 41, 51, 52}) out.push_back(slot(part, k));
    for (int32_t e = 0; e < count; ++e) {
      out.push_back(ra[ip_hexl_mscale + 2 * e]);
      out.push_back(ia[ip_hexl_fail + e]);
    }
    out.insert(out.end(), {critical_time_step, dropping_step_reference, time_step});
    return out;
  }
};

TEST_F(TimeStepRow, SharedPassFindsWhatThePassInElementOrderFinds) {
  const FullTeams full;
  const int previous = omp_get_max_threads();
  build(false);
  const std::vector<double> in_order = call(0.0, 4);  // time zero: the pass in element order
  reset_time_step_control();
  for (int32_t e = 0; e < 2 * count; ++e) ra[ip_hexl_mscale + e] = 0.0;
  for (int32_t part = 1; part <= 3; ++part)
    slot(part, part_slot_largest_mass_factor) = slot(part, part_slot_largest_factor_element) = 0.0;
  const std::vector<double> shared_one = call(1e-6, 1), shared = call(1e-6, 4);
  omp_set_num_threads(previous);
  EXPECT_TRUE(shared == in_order);
  EXPECT_TRUE(shared == shared_one);

  const double c = wave_speed, r = (0.58 / 0.5) * (0.58 / 0.5);
  struct Expected {
    int32_t part, slot;
    double value;
    const char* why;
  };
  const Expected cases[] = {
      {1, 51, 1000, "part 1: element 100 ties 200 in a uniform chunk, the first wins"},
      {1, 52, 0.5 / c, "its step before mass scaling"},
      {1, 40, r, "its factor (0.58 / 0.5)^2"},
      {1, 41, 1000, ""},
      {2, 51, 70010, "part 2: element 7001 in the mixed chunk, below 4096"},
      {2, 40, r, "part 2's largest factor, element 7001 too"},
      {2, 41, 70010, ""},
      {3, 51, 70020, "part 3: 7002 ties 8000, the first wins"},
      {3, 52, 0.6 / c, ""},
      {3, 40, 0.0, "part 3 is not scaled"},
  };
  for (const Expected& e : cases) EXPECT_NEAR(slot(e.part, e.slot), e.value, 1e-12 * e.value) << e.why;
  EXPECT_EQ(dropping_step_reference, 0.5 / c);
  EXPECT_EQ(smallest_id, 1000) << "the smallest step: elements 100, 200 and 7001 tie, the first wins";
  EXPECT_NEAR(critical_time_step, 0.58 / c, 1e-20) << "every scaled element takes the target";
  EXPECT_NEAR(ra[ip_hexl_mscale + 2 * 4095], (0.58 / 0.55) * (0.58 / 0.55), 1e-12);
}

TEST_F(TimeStepRow, TiesAcrossChunksKeepTheFirstElement) {
  build(false);
  esize(2, 7001) = 1.0;  // part 2's smallest: 4096 and 4097 tie across chunks 1 and 2
  const FullTeams full;
  const int previous = omp_get_max_threads();
  call(1e-6, 4);
  omp_set_num_threads(previous);
  EXPECT_EQ(slot(2, part_slot_smallest_step_element), 40960.0);
  EXPECT_EQ(slot(2, part_slot_largest_factor_element), 40960.0)
      << "the first of the equal largest factors";
}

TEST_F(TimeStepRow, ErosionsAreReportedAndLeaveTheRecords) {
  build(true);
  const FullTeams full;
  const int previous = omp_get_max_threads();
  const std::vector<double> one = call(1e-6, 1);
  ia[ip_hexl_fail + 49] = 0;
  for (int32_t e = 0; e < 2 * count; ++e) ra[ip_hexl_mscale + e] = 0.0;
  for (int32_t part = 1; part <= 3; ++part)
    slot(part, part_slot_largest_mass_factor) = slot(part, part_slot_largest_factor_element) = 0.0;
  const std::vector<double> four = call(1e-6, 4);
  omp_set_num_threads(previous);
  EXPECT_TRUE(one == four);
  EXPECT_EQ(ia[ip_hexl_fail + 49], 1) << "element 50 eroded";
  EXPECT_EQ(slot(1, part_slot_smallest_step_element), 1000.0) << "the eroded element is no record";
  EXPECT_EQ(smallest_id, 1000) << "nor the smallest step";
  EXPECT_EQ(dropping_step_reference, 0.5 / wave_speed);
  surface_rebuild_state = element_eroded_in_step = erosion_pending = 0;
}

}  // namespace
