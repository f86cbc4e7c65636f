// A benchmark run with an output folder leaves the sizing file
// "kestova.mem" (the work-array lengths its start-up reached) for the next
// fresh run in that folder, which reads it and deletes it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace benchmark_sizing_file_run_test {

using namespace kestova_run;

class BenchmarkSizingFile : public PassiveKestovaRun {};

TEST_F(BenchmarkSizingFile, BenchmarkStartUpWritesItAndTheNextRunUsesItUp) {
  // m=1 ends the benchmark after its start-up (and its initial state).
  RunResult r = run({"bm=t1", "o=folder", "m=1"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const fs::path sizes = folder_ / "folder" / "kestova.mem";
  ASSERT_TRUE(fs::exists(sizes));
  std::istringstream lines(read(sizes));
  std::vector<std::string> tags;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.size(), 13u) << line;
    tags.push_back(line.substr(0, 3));
    EXPECT_GT(std::stoll(line.substr(3)), 1000000) << "at least the start sizes: " << line;
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"ca ", "sa ", "ia ", "ra "}));

  // The next fresh run in that folder starts from those lengths and
  // deletes the file.
  copy_deck("one_hex.k");
  r = run({"i=one_hex.k", "o=folder"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(sizes));
}

}  // namespace benchmark_sizing_file_run_test
