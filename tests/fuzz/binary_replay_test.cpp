// The binary fuzzer's harness in the ordinary build: the seeds it starts
// from are the files today's writers write, and each reader takes them as
// the solver does; every saved reproducer of tests/fuzz/regressions ends
// in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/binary_harness.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class BinarySeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestova_binary_seeds_" + std::to_string(::getpid()));
    write_binary_seeds(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

// Each seed is taken by its own reader and refused by the two others, each
// refusal a stop with exit code 1 (never a crash or a read past the file).
TEST_F(BinarySeeds, EachSeedIsReadByItsReaderAndRefusedByTheOthers) {
  const struct {
    const char* seed;
    bool state_stops;
    int32_t restored_files;  // -1: the archive reader refuses it
    bool dump_read;
  } cases[] = {
      {"element_states.bin", false, -1, false},
      {"short_states.bin", false, -1, false},
      {"velocities.bin", false, -1, false},
      {"archive.dat", true, 6, false},
      {"dump.bin", false, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const BinaryReadersOutcome outcome = run_binary_readers(bytes_of(folder_ / c.seed));
    EXPECT_EQ(outcome.state_stop.has_value(), c.state_stops);
    if (c.state_stops) {
      EXPECT_EQ(outcome.state_stop.value_or(0), 1);
    }
    if (c.restored_files < 0) {
      EXPECT_EQ(outcome.archive_stop.value_or(0), 1);
    } else {
      EXPECT_FALSE(outcome.archive_stop.has_value());
      EXPECT_EQ(outcome.restored_files, c.restored_files);
    }
    EXPECT_EQ(outcome.dump_read, c.dump_read);
    if (!c.dump_read) {
      EXPECT_EQ(outcome.dump_stop.value_or(0), 1);
    }
  }
}

// Every saved reproducer of a past finding of the binary fuzzer ends in
// order: the readers return or stop with a code that is not 0.
TEST(BinaryHarness, EverySavedReproducerEndsInOrder) {
  const fs::path folder = fs::path(KESTOVA_FUZZ_FOLDER) / "regressions" / "binary";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() != ".txt") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const BinaryReadersOutcome outcome = run_binary_readers(bytes_of(file));
    for (const auto& stop : {outcome.state_stop, outcome.archive_stop, outcome.dump_stop})
      EXPECT_NE(stop.value_or(1), 0) << file;
  }
}

// The input file written by its changed bytes only holds each input
// exactly: a byte changed at either end or inside, a file grown, cut or
// emptied, and a file another writer changed in between.
TEST(BinaryHarness, AnUpdatedInputFileHoldsEachInputExactly) {
  const fs::path file = fuzz_support::private_folder() / "updated.bin";
  std::string large(300000, '\0');
  for (size_t k = 0; k < large.size(); k += 7) large[k] = static_cast<char>(k % 251);
  std::string first_changed = large, last_changed = large, middle_changed = large;
  first_changed.front() = 'x';
  last_changed.back() = 'y';
  middle_changed[150001] = 'z';
  middle_changed[150013] = 'w';
  const struct {
    const char* what;
    std::string bytes;
    std::string written_between;  // by another writer, before this input
  } inputs[] = {
      {"the first input", large, ""},
      {"the same input again", large, ""},
      {"its first byte changed", first_changed, ""},
      {"its last byte changed", last_changed, ""},
      {"two bytes inside changed", middle_changed, ""},
      {"cut", large.substr(0, 123457), ""},
      {"grown", large + "tail", ""},
      {"emptied", "", ""},
      {"grown from nothing", large, ""},
      {"after a longer file was written", large, large + large},
      {"after a shorter file was written", middle_changed, "short"},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.what);
    if (!input.written_between.empty()) std::ofstream(file, std::ios::binary) << input.written_between;
    fuzz_support::update_input_file(file, input.bytes);
    EXPECT_EQ(bytes_of(file), input.bytes);
  }
}

}  // namespace
