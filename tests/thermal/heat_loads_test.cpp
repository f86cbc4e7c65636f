// Surface and body heat loads, the sub-cycling of the thermal-load phase
// and the prescribed temperatures, each on a model the program set up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "state/energy_terms.h"
#include "database/work_arrays.h"
#include "geometry_update/geometry_state.h"
#include "state/physics_counts.h"
#include "state/run_control.h"
#include "thermal/body_heat_loads.h"
#include "thermal/surface_heat_loads.h"
#include "thermal/temperature_conditions.h"
#include "thermal/thermal_data.h"
#include "thermal/thermal_fixture.h"
#include "thermal/thermal_load_phase.h"
#include "thermal/thermal_state.h"

namespace {

using thermal_test::keep;

// Cubes of edge 0.1 (mass 1 kg each): rho 1000, c 500, no conduction.
std::string cubes(int n) {
  return thermal_test::cube_row(n, 0.1, false) +
         "*PART\n\"cubes\"\n1, 1\n"
         "*MAT_ELASTIC\n1, 1000.0, 1.0e9, 0.3, 0, 4\n"
         "*PROP_THERMAL\n4, 0.0, 500.0, 0.0, 0.0, 0.0, 0.0, 1\n";
}

double temperature(int32_t e, int32_t p) { return ip_temperature(e, 2, p, element_temperature_position(e, 2)); }

void set_all(int32_t elements, double t) {
  for (int32_t e = 1; e <= elements; ++e)
    for (int32_t p = 1; p <= 8; ++p) set_ip_temperature(e, 2, p, element_temperature_position(e, 2), t);
}

class HeatLoads : public thermal_test::ThermalSetupTest {};

// 1000 per m^2 and s on the face x = 0 (area 0.01) over 2 s: Q = 20 on
// M c = 500, a mean rise of 0.04 spread by 0.08 between the points on the
// face and those on the opposite side; shielding half the face halves it.
TEST_F(HeatLoads, ALoadedHexahedronStoresTheHeatGradedFromTheFace) {
  const std::string deck = cubes(1) +
                           "*SET_FACE\n\"left\"\n5\n1, 2, 3, 4\n"
                           "*CURVE\n20\n0, 1000\n10, 1000\n"
                           "*LOAD_THERMAL_SURFACE\n\"flux\"\n1, 3, 5, 20, 1.0, 0.0, 0.0\n*END\n";
  const auto v = after_setup(deck, [] {
    keep("faces", thermal_surface_face_count);
    const int32_t face = ia[ip_load_therm_iface], local = ia[ip_load_therm_iface + 5];
    int32_t points[16] = {}, count = 0;
    face_integration_points(2, local, points, count);
    for (const double shield : {0.0, 0.5}) {
      set_all(1, 0.0);
      energy_terms.total_heat_input = 0.0;
      part_field(1, part_slot_thermal_energy) = 0.0;
      ra[ip_face_shield + face - 1] = shield;
      thermal_step_time = 2.0;
      apply_surface_heat_loads();
      double sum = 0.0, lo = 1e30, hi = -1e30, face_lo = 1e30;
      for (int32_t p = 1; p <= 8; ++p) {
        sum += temperature(1, p);
        lo = std::min(lo, temperature(1, p));
        hi = std::max(hi, temperature(1, p));
      }
      for (int32_t k = 0; k < count; ++k) face_lo = std::min(face_lo, temperature(1, points[k]));
      const std::string tag = shield == 0.0 ? "open_" : "half_";
      keep(tag + "mean", sum / 8.0);
      keep(tag + "spread", hi - lo);
      keep(tag + "face_is_hottest", face_lo == hi ? 1 : 0);
      keep(tag + "input", energy_terms.total_heat_input);
      keep(tag + "booked", part_field(1, part_slot_thermal_energy));
    }
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("faces"), 1);
  EXPECT_NEAR(v.at("open_mean"), 0.04, 1e-12);
  EXPECT_NEAR(v.at("open_spread"), 0.08, 1e-12);
  EXPECT_EQ(v.at("open_face_is_hottest"), 1);
  EXPECT_NEAR(v.at("open_input"), 20.0, 1e-12);
  EXPECT_NEAR(v.at("open_booked"), 20.0, 1e-12);
  EXPECT_NEAR(v.at("half_mean"), 0.02, 1e-12);
  EXPECT_NEAR(v.at("half_spread"), 0.04, 1e-12);
  EXPECT_NEAR(v.at("half_input"), 10.0, 1e-12);
}

// A total power function of 300 makes the command deliver 300 per unit time
// whatever the distribution function's size; each point of an element rises
// by the same amount.
TEST_F(HeatLoads, ATotalPowerFunctionSetsTheHeatOfTheCommand) {
  const std::string deck = cubes(2) +
                           "*CURVE\n21\n0, 1.0e6\n10, 1.0e6\n*CURVE\n22\n0, 300\n10, 300\n"
                           "*LOAD_THERMAL_BODY\n\"body\"\n1, 6, 1, 21, 1.0, 0.0, 0.0, 22\n*END\n";
  const auto v = after_setup(deck, [] {
    keep("entries", thermal_body_entry_count);
    set_all(2, 0.0);
    thermal_step_time = 0.5;
    apply_body_heat_loads();
    double stored = 0.0, spread = 0.0;
    for (int32_t e = 1; e <= 2; ++e) {
      for (int32_t p = 1; p <= 8; ++p) {
        stored += 500.0 * (1.0 / 8.0) * temperature(e, p);
        spread = std::max(spread, std::abs(temperature(e, p) - temperature(e, 1)));
      }
    }
    keep("stored", stored);
    keep("spread", spread);
    keep("input", energy_terms.total_heat_input);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("entries"), 2);
  EXPECT_NEAR(v.at("stored"), 150.0, 1e-9);
  EXPECT_NEAR(v.at("input"), 150.0, 1e-9);
  EXPECT_EQ(v.at("spread"), 0.0);
}

// 1e6 per m^3 and s on rho c = 5e5: a rise of 2 per unit of accumulated
// time. Without conduction the thermal critical step is 1e20: at t = 0 every
// step updates; afterwards the eleventh step does, with eleven steps' time.
TEST_F(HeatLoads, ThePhaseUpdatesEveryStepAtTimeZeroThenOnTheEleventhWithTheSummedTime) {
  const std::string deck = cubes(1) +
                           "*CURVE\n21\n0, 1.0e6\n10, 1.0e6\n"
                           "*LOAD_THERMAL_BODY\n\"body\"\n1, 6, 1, 21, 1.0, 0.0, 0.0, 0\n*END\n";
  const auto v = after_setup(deck, [] {
    keep("active", thermal_active);
    set_all(1, 0.0);
    thermal_time_step = 1e20;
    step_clock.step = 1e-3;
    step_clock.time = 0.0;
    apply_thermal_loads();
    apply_thermal_loads();
    keep("at_zero", temperature(1, 1));
    step_clock.time = 1e-3;
    for (int32_t k = 1; k <= 10; ++k) apply_thermal_loads();
    keep("after_ten", temperature(1, 1));
    keep("accumulated", thermal_step_time);
    apply_thermal_loads();
    keep("after_eleven", temperature(1, 1));
    keep("accumulated_after", thermal_step_time);
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("active"), 1);
  EXPECT_NEAR(v.at("at_zero"), 4e-3, 1e-12);
  EXPECT_NEAR(v.at("after_ten"), 4e-3, 1e-12);
  EXPECT_NEAR(v.at("accumulated"), 10e-3, 1e-15);
  EXPECT_NEAR(v.at("after_eleven"), 4e-3 + 22e-3, 1e-12);
  EXPECT_EQ(v.at("accumulated_after"), 0.0);
}

class PrescribedTemperatures : public thermal_test::ThermalSetupTest {};

// Three hexahedra under one entry: records 1 to 3 in family 2's range, in
// descending user ID; the heat of each change booked into the entry's heat
// in or heat out; the rows of "prescribed_thermal.out".
TEST_F(PrescribedTemperatures, RecordsPerFamilyHeatAndTheTimeHistoryFile) {
  const std::string deck = cubes(3) +
                           "*CURVE\n30\n0, 20\n0.5, 70\n1, 10\n"
                           "*BC_TEMPERATURE\n\"held\"\n6, 1, 30, 0.0, 0.0, 0.0\n*END\n";
  const auto v = after_setup(deck, [] {
    for (int32_t k = 1; k <= 4; ++k) keep("ptr" + std::to_string(k), ia[ip_pre_temp_ptr + k - 1]);
    for (int32_t r = 1; r <= 3; ++r) keep("element" + std::to_string(r), ia[ip_pre_temp_idata + 10 * (r - 1)]);
    set_all(3, 0.0);
    history_interval = 1.0;
    history_elapsed = 1.0;
    for (const double t : {0.0, 0.5, 1.0}) {
      step_clock.time = t;
      apply_bc_temperature();
    }
    keep("total", energy_terms.prescribed_heat_total);
    keep("final", temperature(2, 5));
  });
  ASSERT_EQ(v.at("exit"), 0) << screen();
  EXPECT_EQ(v.at("ptr1"), 1);
  EXPECT_EQ(v.at("ptr2"), 1);
  EXPECT_EQ(v.at("ptr3"), 4);
  EXPECT_EQ(v.at("ptr4"), 4);
  EXPECT_EQ(v.at("element1"), 3);
  EXPECT_EQ(v.at("element2"), 2);
  EXPECT_EQ(v.at("element3"), 1);
  // 3 kg at c 500: 0 -> 20 -> 70 -> 10.
  EXPECT_NEAR(v.at("total"), 1500.0 * 10.0, 1e-9);
  EXPECT_EQ(v.at("final"), 10.0);
  const std::string expected =
      "#------------------------------------------|--------|\n"
      "#                  title                   |   id   |\n"
      "#------------------------------------------|--------|\n"
      "#%held                                             1\n"
      "#\n"
      "#. Time {Time}\n"
      "#$ Prescribed thermal id\n"
      "#! Heat influx {Energy}\n"
      "#! Heat outflux {Energy}\n"
      "#\n"
      "#------------|---------|------------|------------|\n"
      "#    time    |   id    |    Qin     |    Qout    |\n"
      "#------------|---------|------------|------------|\n"
      " 0.000000E+00         1  0.30000E+05  0.00000E+00\n"
      " 0.500000E+00         1  0.10500E+06  0.00000E+00\n"
      " 0.100000E+01         1  0.10500E+06 -0.90000E+05\n";
  EXPECT_EQ(read(folder_ / "prescribed_thermal.out"), expected);
  const std::string report = read(folder_ / "kestova.info");
  const std::string section =
      "[ BC TEMPERATURE ]\n\n"
      "  TITLE                       held\n"
      "  Entity type                 Part\n"
      "  Entity ID                   1\n"
      "  Curve ID                    30\n"
      "  Curve scale factor          1.0\n"
      "  Start time                  0.0\n"
      "  End time                    1.0000E+20\n";
  EXPECT_NE(report.find(section), std::string::npos) << report;
}

}  // namespace

namespace {

// Set-up errors of the thermal commands: each stops the set-up with its
// message in the error file.
TEST_F(PrescribedTemperatures, BadEntriesStopTheSetUp) {
  const struct Row {
    std::string entry, message, why;
  } rows[] = {
      {"*BC_TEMPERATURE\n6, 1, 99, 0.0, 0.0, 0.0\n", "Invalid curve/function ID", "no curve 99"},
      {"*BC_TEMPERATURE\n6, 7, 30, 0.0, 0.0, 0.0\n", "Invalid part ID", "no part 7"},
      {"*BC_TEMPERATURE\n7, 7, 30, 0.0, 0.0, 0.0\n", "Invalid part set ID", "no part set 7"},
      {"*BC_TEMPERATURE\n3, 1, 30, 0.0, 0.0, 0.0\n", "Invalid entity type", "a face set"},
      {"*LOAD_THERMAL_BODY\n1, 6, 1, 99, 1.0, 0.0, 0.0, 0\n", "Invalid curve/function ID", "no curve 99"},
      {"*LOAD_THERMAL_BODY\n1, 6, 1, 30, 1.0, 2.0, 1.0, 0\n", "Termination time occurs before activation time",
       "switched off before it starts"},
      {"*LOAD_THERMAL_SURFACE\n1, 3, 9, 30, 1.0, 0.0, 0.0\n", "Invalid face set ID", "no face set 9"},
      {"*LOAD_THERMAL_SURFACE\n1, 2, 9, 30, 1.0, 0.0, 0.0\n", "Invalid entity type", "a material"},
  };
  for (const Row& row : rows) {
    const auto v = after_setup(cubes(1) + "*CURVE\n30\n0, 20\n1, 20\n" + row.entry + "*END\n", [] {});
    EXPECT_NE(v.at("exit"), 0) << row.why;
    EXPECT_NE(read(folder_ / "kestova.err").find(row.message), std::string::npos)
        << row.why << "\n" << read(folder_ / "kestova.err");
  }
}

}  // namespace
