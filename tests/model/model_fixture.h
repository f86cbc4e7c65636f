// Test fixture of the model set-up routines: a deck read by deck pass 2 into
// a fresh database, the report files open in a private folder, and helpers
// that create segments and build the part tables the way set-up does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "database/model_counts.h"
#include "database/segment_resize.h"
#include "input/deck_fixture.h"
#include "model/parts/part_tables.h"
#include "state/set_counts.h"
#include "run/kestova_run.h"
#include "model/sets/set_records.h"
#include "numerics/curves/record_text.h"
#include "numerics/curves/surface_builtins.h"
#include "state/setup_counts.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "report/attention.h"
#include "report/report_files.h"
#include "report/report_writers.h"

class ModelDeckTest : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    set_output_file_names();
    open_report_files(false);
    output_enabled = 1;
    report_suppress = 0;
    reset_counts();
  }
  void TearDown() override {
    close_output_unit(part_out_unit, false);
    close_report_files();
    reset_counts();
    DeckTest::TearDown();
  }

  static void reset_counts() {
    n_parts = n_materials = n_eos = n_nodes = n_shells = 0;
    max_part_user_id = max_node_uid = max_element_uid = 0;
    n_part_sets = n_element_sets = face_set_count = 0;
    geometry_part_sets_built = 0;
    eos_volume_work_active = 0;
    for (int32_t& c : element_count) c = 0;
    warning_flags.fill(0);
  }

  // Reads the deck text through deck pass 2.
  void read(const std::string& text) {
    deck(text);
    deck_parse_cards();
  }

  static void create(std::string_view name, int64_t count, std::string_view kind) {
    db_resize_by(name, 1, count, kind);
  }

  // The material tables straight from the *MAT records (ID, type, the
  // entry's reals) in card order, without the material report's checks.
  static void copy_material_records() {
    const int32_t count = command_count[command_material];
    if (count == 0) return;
    const int64_t int_width = command_int_words(command_material) / count;
    const int64_t real_width = stored_entries("ip_rkey", command_material, "r") / count;
    const int64_t copied = std::min<int64_t>(real_width, mat_parm_width);
    for (int32_t m = 1; m <= count && m <= n_materials; ++m) {
      const int64_t entry = ip_ikey[command_material] + (m - 1) * int_width;
      ia[ip_mat_i2u + m - 1] = ia[entry];
      ia[ip_mat_type + m - 1] = int_width > 1 ? ia[entry + 1] : 0;
      const int64_t from = ip_rkey[command_material] + (m - 1) * real_width;
      for (int64_t k = 0; k < copied; ++k) {
        ra[ip_mat_parm + static_cast<int64_t>(m - 1) * mat_parm_width + k] = ra[from + k];
      }
    }
  }

  // The equation-of-state, material and part tables as the set-up builds them.
  static void build_part_tables() {
    count_parts();
    create("ip_part_i2u", std::max(n_parts, 1), "i");
    std::vector<int32_t> used(static_cast<size_t>(std::max(n_parts, 1)), 0);
    order_part_ids(used);
    n_eos = command_count[command_eos];
    create("ip_eos_i2u", n_eos, "i");
    create("ip_eos_type", n_eos, "i");
    create("ip_eos_parm", 50 * static_cast<int64_t>(n_eos), "r");
    eos_table_setup();
    n_materials = command_count[command_material];
    create("ip_mat_i2u", n_materials, "i");
    create("ip_mat_type", n_materials, "i");
    create("ip_mat_parm", 100 * static_cast<int64_t>(n_materials), "r");
    copy_material_records();
    create_part_rows();
    part_table_setup(used);
  }
  static void create_part_rows() {
    const int32_t p = std::max(n_parts, 1);
    create("ip_part_matid", p, "i");
    create("ip_part_eosid", p, "i");
    create("ip_part_rdata", 100 * static_cast<int64_t>(p), "r");
    create("ip_part_title", 160 * static_cast<int64_t>(p), "c");
  }

  // Nodes numbered in *NODE order: ip_node_u2i, ip_node_i2u, the
  // coordinates, n_nodes and max_node_uid.
  static void number_nodes() {
    const int32_t count = command_count[1];
    n_nodes = count;
    max_node_uid = 0;
    for (int32_t e = 0; e < count; ++e) max_node_uid = std::max(max_node_uid, ia[ip_ikey[1] + e]);
    create("ip_node_u2i", max_node_uid, "i");
    create("ip_node_i2u", count, "i");
    create("ip_node_coord", 3 * static_cast<int64_t>(count), "r");
    for (int32_t e = 1; e <= count; ++e) {
      const int32_t id = ia[ip_ikey[1] + e - 1];
      ia[ip_node_u2i + id - 1] = e;
      ia[ip_node_i2u + e - 1] = id;
      for (int c = 0; c < 3; ++c) ra[ip_node_coord + 3 * (e - 1) + c] = ra[ip_rkey[1] + 5 * (e - 1) + c];
    }
  }

  // Runs the step in a child process that must stop with exit code 1 and
  // returns the error file it wrote.
  std::string error_records_of(const std::function<void()>& step) {
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          step();
        },
        testing::ExitedWithCode(1), "");
    return read_file("kestova.err");
  }

  static std::vector<int32_t> segment_ints(int64_t start, int64_t n) {
    return std::vector<int32_t>(ia + start, ia + start + n);
  }

  // Records of the binary report: (key, id, values) in file order.
  using BinaryRecord = kestova_run::BinaryRecord;
  static std::vector<BinaryRecord> binary_records() {
    std::fflush(report_files.binary_report);
    return kestova_run::binary_records(read_file("kestova.bnfo"));
  }

  static std::string run_report() {
    std::fflush(report_files.run_report);
    return read_file("kestova.info");
  }
};
