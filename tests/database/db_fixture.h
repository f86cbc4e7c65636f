// Test fixture of the model database: a fresh database and a private folder
// that the output prefix points into, so sizing and scratch files of one test
// never meet another's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/array_growth.h"
#include "database/work_arrays.h"
#include "state/run_control.h"

class DatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("kestova_db_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
               std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    output_prefix = folder_.string() + "/";
    db_allocation_gate = nullptr;
    db_reset();
  }
  void TearDown() override {
    db_allocation_gate = nullptr;
    db_reset();
    output_prefix.clear();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path file(const std::string& name) const { return folder_ / name; }
  bool folder_is_empty() const { return std::filesystem::is_empty(folder_); }

  std::filesystem::path folder_;
};

// Expects statement to stop the run with exit code 1 after printing lines
// that match regex on standard output (sent to the death test's stderr).
#define EXPECT_DB_STOP(statement, regex)                                        \
  EXPECT_EXIT(                                                                  \
      {                                                                         \
        ::dup2(STDERR_FILENO, STDOUT_FILENO);                                   \
        statement;                                                              \
      },                                                                        \
      testing::ExitedWithCode(1), regex)
