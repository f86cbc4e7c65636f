// Benchmark mode: the "bm=" request, the generated decks and whole runs of
// the binary with "bm=" and "--list-bm".
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "run/program_stop.h"
#include "../input/temp_folder.h"
#include "kestova_run.h"
#include "run/benchmark.h"
#include "state/run_control.h"

namespace {

using program_stop::Stop;

}  // namespace

// An exit_code of -1 marks a request the parser accepts. Test and device are compared for those
// rows alone, so in a row that stops the run these two columns have no effect.
TEST(Benchmark, RequestTable) {
  struct Case {
    const char* spec;
    int32_t test, device, exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"t1", 1, -1, -1, "", },
      {"gt1", 1, 0, -1, ""},
      {"g2t1", 1, 2, -1, ""},
      {"g0t3", 3, 0, -1, ""},
      {"t12x", 12, -1, -1, ""},  // reading stops at the first non-digit
      {"t", 0, -1, 1, " No benchmark test selected\n"},
      {"x", 0, -1, 1, " Invalid benchmark test id\n"},
      {"t0", 0, -1, 1, " Invalid benchmark test id\n"},
      {"t-1", 0, -1, 1, " Invalid benchmark test id\n"},
      {"t1g2", 1, -1, 1, " Invalid benchmark test id\n"},  // "g" after "t" names no device
      {"gxt1", 1, -1, 1, " Invalid benchmark GPU device\n"},
  };
  // The hook throws instead of ending the process, so a rejected request comes back to the loop
  // with its code. It is a global, which is why the test clears it at the end.
  exit_program_hook = [](int32_t code) { throw Stop{code}; };
  for (const Case& c : cases) {
    // The device starts at -1, the value expected of a request without "g". "gt1" must therefore
    // change it to 0 and "g2t1" to 2.
    int32_t test = 0, device = -1, code = -1;
    testing::internal::CaptureStdout();
    try {
      parse_benchmark_spec(c.spec, test, device);
    } catch (const Stop& stop) {
      code = stop.code;
    }
    // The capture ends after the catch, so text printed before a stop is compared too. Accepted
    // requests must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.spec;
    EXPECT_EQ(code, c.exit_code) << c.spec << ": an invalid request is an error";
    if (code == -1) {
      EXPECT_EQ(test, c.test) << c.spec;
      EXPECT_EQ(device, c.device) << c.spec;
    }
  }
  exit_program_hook = nullptr;
}

TEST(Benchmark, GoldenDeckOfTestOneWithItsGpuPrefixes) {
  const std::string test1 =
      "*PARAMETER\n"
      "term = 0.2\n"
      "dx   = 20\n"
      "dy   = 20\n"
      "dz   = 10\n"
      "po   = 1\n"
      "*UNIT_SYSTEM\n"
      "SI\n"
      "*TIME\n"
      "[%term]\n"
      "*OUTPUT\n"
      "[%term/100], [%term/1000], [%term*2]\n"
      "*CHANGE_P-ORDER\n"
      "P, 1, [%po]\n"
      "*COMPONENT_BOX\n"
      "1, 1, [%dx], [%dy], [%dz]\n"
      "0, 0, 0, 1, 1, 0.5\n"
      "*MAT_JC\n"
      "1, 8960, 117e9, 0.355\n"
      "65e6, 356e6, 0.37, 0.013, 1.05, 293, 1377, 1\n"
      "*PART\n"
      "1, 1\n"
      "*END\n";
  EXPECT_EQ(benchmark_deck_text(1, -1), test1);
  // Device -1 adds no prefix, 0 adds the *GPU block alone, and a higher number such as 2 also
  // names the device in *GPU_DEVICE.
  EXPECT_EQ(benchmark_deck_text(1, 0), "*GPU\n1, 1, 1, 1\n" + test1);
  EXPECT_EQ(benchmark_deck_text(1, 2), "*GPU\n1, 1, 1, 1\n*GPU_DEVICE\n2\n" + test1);
  EXPECT_NE(benchmark_deck_text(3, -1).find("po   = 3\n"), std::string::npos) << "cubic elements";
  // A number past the catalogue yields an empty text instead of stopping the run.
  EXPECT_EQ(benchmark_deck_text(9, -1), "") << "eight tests";
  EXPECT_EQ(benchmark_catalogue().size(), 8u);
  const std::string name = random_deck_name();
  EXPECT_EQ(name.size(), 20u);
  // The search returns npos when no character lies outside the 62 letters and digits.
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
}

class BenchmarkDeckFile : public TempFolderTest {};

TEST_F(BenchmarkDeckFile, ARunStartedInTheSameSecondTakesTheNextName) {
  std::srand(42);
  const std::string first = random_deck_name();
  // The temporary stream is closed at the end of this statement, so the earlier deck is complete
  // on disk before the next name is drawn.
  std::ofstream(first) << "the deck of a run started earlier";
  std::srand(42);  // the same seed: the same second
  // With the seed repeated, the first name drawn is the one already taken, so the call has to
  // notice the existing file and draw again.
  const std::string second = create_deck_file("*END\n");
  EXPECT_NE(second, first);
  EXPECT_EQ(second.size(), 20u);
  EXPECT_EQ(read_file(first), "the deck of a run started earlier") << "never overwritten";
  EXPECT_EQ(read_file(second), "*END\n");
}

class BenchmarkRun : public kestova_run::KestovaRun {};

TEST_F(BenchmarkRun, ListAndRuns) {
  kestova_run::RunResult r = run({"--list-bm"});
  EXPECT_EQ(r.exit_code, 0);
  // The titles are matched as one block, which also fixes their order, numbering and indentation.
  EXPECT_NE(r.output.find(" Tests (8):\n   1: Linear elements\n   2: Quadratic elements\n   3: Cubic elements\n"
                          "   4: Particle blast with element structure\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("   8: Contact test 2\n"), std::string::npos) << r.output;

  // An unknown test leaves neither a deck nor any report behind. (Tests 4
  // and 5, the particle blasts, now run in full: far too long here.)
  r = run({"bm=t9"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find(" Invalid benchmark test id"), std::string::npos) << r.output;
  std::vector<std::string> left;
  for (const auto& entry : kestova_run::fs::directory_iterator(folder_)) left.push_back(entry.path().filename());
  // The streamed name is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(left.empty()) << left.front();
}
