// Test fixture of deck pass 2: a fresh model database in a private folder,
// cards stored through deck pass 1's store_card, the deck's segments and
// quantity tables as pass 1 leaves them, an empty parameter table, and the
// factor table of the unit systems.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/segment_resize.h"
#include "database/work_arrays.h"
#include "input/card_reader.h"
#include "input/deck_cards.h"
#include "input/deck_line.h"
#include "input/deck_text.h"
#include "input/deck_pass1.h"
#include "input/deck_pass2.h"
#include "input/deck_services.h"
#include "input/deck_units.h"
#include "report/input_errors.h"
#include "input/stored_cards.h"
#include "report/text_fields.h"
#include "numerics/unit_systems.h"
#include "numerics/expression/parameters.h"
#include "report/output_file_names.h"
#include "state/run_control.h"
#include "state/timers.h"
#include "temp_folder.h"

class DeckTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    output_prefix = "./";
    db_reset();
    for (int32_t& count : command_count) count = 0;
    for (auto& row : entry_width) row[0] = row[1] = row[2] = row[3] = 0;
    model_unit_system = 0;
    pass2_restart_run = 0;
    script_material_requested = 0;
    error_context = ErrorContext{};
    input_error_state = 0;
    for (int32_t& flag : check_mode_flags) flag = 0;
    output_file_names.error_file = "kestova.err";
    deck_services = DeckServices{};
    deck_unit_system = 0;
    model_unit_system = 0;
    init_unit_systems();
    reset_deck_cards();
    size_deck_segments();
    reset_parameter_table();
    set_progress_display(0);
    line_ = 0;
    add_file("deck.k");
  }
  void TearDown() override {
    close_error_file();
    deck_services = DeckServices{};
    db_reset();
    for (int32_t& count : command_count) count = 0;
    output_prefix.clear();
    TempFolderTest::TearDown();
  }

  // For tests that run pass 1 itself, which enters the deck's files: an empty
  // database with the deck segments sized and a fresh parameter table.
  static void start_from_empty_database() {
    db_reset();
    size_deck_segments();
    reset_parameter_table();
  }

  // Enters an input file name (its file index is the order of the calls).
  static void add_file(const std::string& name) { enter_input_file(name, 1, 1); }

  // Stores one card as deck pass 1 does; line 0 counts on from the last.
  void card(std::string_view text, int32_t file_index = 1, int32_t line = 0) {
    const std::string full = deck_line(text);
    line_ = line != 0 ? line : line_ + 1;
    store_card(full, file_index, line_, line_wide_flag(full), 0);
  }

  // Stores the cards of a deck text, one per line, and a closing *END.
  void deck(const std::string& text, int32_t file_index = 1) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) card(line, file_index);
    card("*END", 1);
  }

  // Stored values of a record of code k.
  static std::vector<int32_t> ints(int32_t k, std::string_view name = "ip_ikey") {
    const int64_t n = stored_entries(name, k, "i");
    const int64_t start = name == "ip_ikey" ? ip_ikey[k] : (name == "ip_ifcn" ? ip_ifcn[k] : ip_ipos[k]);
    return std::vector<int32_t>(ia + start, ia + start + n);
  }
  static std::vector<double> reals(int32_t k, std::string_view name = "ip_rkey") {
    const int64_t n = stored_entries(name, k, "r");
    const int64_t start = name == "ip_rkey" ? ip_rkey[k] : ip_rfcn[k];
    return std::vector<double>(ra + start, ra + start + n);
  }
  static std::string chars(int32_t k) {
    const int64_t n = stored_entries("ip_ckey", k, "c");
    return std::string(ca + ip_ckey[k], static_cast<size_t>(n));
  }

  // Runs pass 2 in a child process that must stop with exit code 1, and
  // returns the error file it wrote.
  std::string error_records_of_failing_pass() {
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          deck_parse_cards();
        },
        testing::ExitedWithCode(1), "");
    return read_file("kestova.err");
  }

 private:
  int32_t line_ = 0;
};
