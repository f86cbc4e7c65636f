// The fixture of the material report tests: a small deck read by deck pass
// 2, the material segments sized, the report run (or a run that must stop),
// and access to the completed parameter blocks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "input/deck_fixture.h"
#include "materials/material_report.h"
#include "materials/material_state.h"
#include "state/curve_state.h"
#include "numerics/curves/curve_table.h"
#include "report/attention.h"
#include "report/report_files.h"

class MaterialReportTest : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    report_files.run_report = std::fopen("kestova.info", "w");
    report_files.attention_file = std::fopen("kestova.att", "w");
    warning_flags.fill(0);
    n_curves = n_functions = n_curve_records = 0;
    n_eos = 0;
  }
  void TearDown() override {
    close_files();
    n_curves = n_functions = n_curve_records = 0;
    curve_phase = -1;
    model_unit_system = 0;
    n_materials = 0;
    DeckTest::TearDown();
  }
  static void close_files() {
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    if (report_files.attention_file != nullptr) std::fclose(report_files.attention_file);
    report_files.run_report = report_files.attention_file = nullptr;
  }

  // A tabulated curve record with the user ID, built as the set-up does.
  static void add_curve(int32_t id, const std::vector<std::pair<double, double>>& pairs) {
    const int32_t first = static_cast<int32_t>(stored_entries("ip_lc_val", 1, "r") / 2) + 1;
    for (const auto& [x, y] : pairs) {
      const double xy[2] = {x, y};
      db_reserve_ra("ip_lc_val", 1, xy, 2);
    }
    std::vector<int32_t> ints(10, 0);
    ints[0] = id;
    ints[1] = first;
    ints[2] = first + static_cast<int32_t>(pairs.size()) - 1;
    ints[3] = 1;
    db_reserve_ia("ip_lc_idat", 1, ints.data(), 10);
    const std::vector<double> reals(10, 0.0);
    db_reserve_ra("ip_lc_rdat", 1, reals.data(), 10);
    n_curves = n_curve_records = n_curves + 1;
    curve_phase = 0;
  }

  // Reads the deck with pass 2, sizes the material segments, runs the report.
  void run(const std::string& text) {
    deck(text);
    testing::internal::CaptureStdout();
    deck_parse_cards();
    testing::internal::GetCapturedStdout();
    for (const auto& [id, pairs] : curves_) add_curve(id, pairs);
    prepare_tables();
    int32_t brittle = 0;
    print_material_properties(brittle);
    close_files();
  }
  static void prepare_tables() {
    n_materials = command_count[command_material];
    db_resize_by("ip_mat_i2u", 1, n_materials, "i");
    db_resize_by("ip_mat_type", 1, n_materials, "i");
    db_resize_by("ip_mat_fcn", 1, 100 * n_materials, "i");
    db_resize_by("ip_mat_parm", 1, 100 * n_materials, "r");
  }
  // The report, or the error file, of a run that must stop with exit code 1.
  std::string failing_run(const std::string& text) {
    deck(text);
    testing::internal::CaptureStdout();
    deck_parse_cards();
    testing::internal::GetCapturedStdout();
    prepare_tables();
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          int32_t brittle = 0;
          print_material_properties(brittle);
        },
        testing::ExitedWithCode(1), "");
    return read_file("kestova.err");
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static double parameter(int32_t material, int32_t slot_number) {
    return ra[ip_mat_parm + 100 * (material - 1) + slot_number - 1];
  }

  std::vector<std::pair<int32_t, std::vector<std::pair<double, double>>>> curves_;
};
