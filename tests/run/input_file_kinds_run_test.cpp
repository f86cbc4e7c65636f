// Files a run reads that are not what their names say: a FIFO given as the
// restart dump or lying where its input archive belongs is refused at once
// (a FIFO would hold the run until some writer came).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "run/kestova_run.h"

namespace input_file_kinds_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One elastic hexahedron for 1 ms with a dump at its end.
const std::string cube = kestova_run::unit_cube_deck(false, "*TIME\n1.0e-3\n*OUTPUT\n1.0e-4, 1.0e-4, 0\n*END\n");

class InputFileKinds : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    seconds_allowed_ = 30;  // a run held by a FIFO ends by the alarm (-1)
  }
};

TEST_F(InputFileKinds, FifoDumpOrArchiveIsRefused) {
  write("whole/cube.k", cube);
  ASSERT_EQ(run_in("whole", {"i=cube.k"}).exit_code, 0);
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database1.bin"));
  struct Case {
    const char* fifo;  // the name made a FIFO; the other file is the run's
    const char* message;
  };
  const Case cases[] = {
      {"kestova_database1.bin", "Error: restart dump kestova_database1.bin is not a regular file"},
      {"kestova_database1.dat", "Error: input archive kestova_database1.dat is not a regular file; nothing was restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    fs::remove_all(folder_ / "again");
    fs::copy(folder_ / "whole", folder_ / "again");
    fs::remove(folder_ / "again" / c.fifo);
    ASSERT_EQ(::mkfifo((folder_ / "again" / c.fifo).c_str(), 0644), 0);
    const RunResult r = run_in("again", {"d=kestova_database1.bin"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace input_file_kinds_run_test
