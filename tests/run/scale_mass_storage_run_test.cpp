// *SCALE_MASS through the whole program: its two values per entry are
// stored for the run (ip_boost) and a deck holding it runs to its end with
// its energy balance held.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "run/energy_balance_check.h"
#include "run/kestova_run.h"
#include "run/main_program.h"
#include "state/run_control.h"

namespace scale_mass_storage_run {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// Written by the solver's process at its exit: the values of ip_boost.
void write_boost(int32_t code) {
  std::FILE* out = std::fopen("boost.txt", "w");
  if (out == nullptr) return;
  std::fprintf(out, "%d\n", code);
  const int64_t n = db_segment_room("ip_boost", db_kind_r);
  for (int64_t i = 0; i < n; ++i) std::fprintf(out, "%.17g\n", ra[ip_boost + i]);
  std::fclose(out);
}

// One hexahedron moving at 1 m/s with the given commands.
std::string moving_hexahedron(const std::string& commands) {
  return "*NODE\n1, 0, 0, 0\n2, 0.01, 0, 0\n3, 0.01, 0.01, 0\n4, 0, 0.01, 0\n5, 0, 0, 0.01\n6, 0.01, 0, 0.01\n"
         "7, 0.01, 0.01, 0.01\n8, 0, 0.01, 0.01\n*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n1, 1\n"
         "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n*INITIAL_VELOCITY\n6, 1, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0\n"
         "0, 0, 0, 0, 0, 0\n" +
         commands + "*TIME\n2.0e-5\n*OUTPUT\n1.0e-5, 1.0e-7, 1.0\n*END\n";
}

const char* const three_entries = "*SCALE_MASS\n1.5, 2.5\n*SCALE_MASS\n-3.0\n*SCALE_MASS\n4.0, 1e-6\n";

TEST_F(KestovaRun, ScaleMassEntriesAreStoredTwoValuesEachInDeckOrder) {
  write("deck.k", moving_hexahedron(three_entries));
  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir(folder_.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    exit_program_hook = write_boost;
    main_program({"i=deck.k", "m=4"});
    _exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::FILE* in = std::fopen((folder_ / "boost.txt").c_str(), "r");
  ASSERT_NE(in, nullptr) << "the set-up did not reach its end";
  std::vector<double> values;
  int code = -1;
  ASSERT_EQ(std::fscanf(in, "%d", &code), 1);
  for (double v = 0.0; std::fscanf(in, "%lf", &v) == 1;) values.push_back(v);
  std::fclose(in);
  EXPECT_EQ(code, 0);
  // A blank second field is 0.
  EXPECT_EQ(values, (std::vector<double>{1.5, 2.5, -3.0, 0.0, 4.0, 1e-6}));
}

TEST_F(KestovaRun, DeckWithScaleMassRunsToItsEndWithItsBalanceHeld) {
  write("deck.k", moving_hexahedron(three_entries));
  const auto files = expect_same_histories_on_thread_counts("deck.k", {"energy.out"}, 10, 4);
  energy_balance_check::expect_balance_held(files.at("energy.out"), 10);
}

}  // namespace scale_mass_storage_run
