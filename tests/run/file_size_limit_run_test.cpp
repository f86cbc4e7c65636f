// A file-size limit (ulimit -f) is met like a full disk: the run stops with a
// message naming the file it could not write and exit code 1, instead of
// being ended by SIGXFSZ without a word.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "run/kestova_run.h"

namespace file_size_limit_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// A moving elastic hexahedron; *TIME and *OUTPUT follow.
const std::string cube = kestova_run::unit_cube_deck(true, "");

template <rlim_t bytes>
void limit_file_size() {
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

class FileSizeLimit : public KestovaRun {};

TEST_F(FileSizeLimit, RunStopsNamingTheFile) {
  struct Case {
    const char* what;
    std::string controls;
    void (*limit)();
    const char* message;
    const char* file;  // the file cut at the limit
    uintmax_t bytes;
  };
  const Case cases[] = {
      {"history rows beyond 16 kB", "*TIME\n1.0\n*OUTPUT\n1.0e-2, 1.0e-4, 0.5\n", limit_file_size<16384>,
       "Error: Can not write the output file part.out", "part.out", 16384},
      {"the restart dump beyond 256 kB", "*TIME\n1.0e-3\n*OUTPUT\n1.0e-4, 1.0e-4, 0\n", limit_file_size<262144>,
       "Error: cannot write a record on unit 11, file kestova_database1.bin", "kestova_database1.bin", 262144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write("d.k", cube + c.controls + "*END\n");
    child_setup_ = c.limit;
    const RunResult r = run({"i=d.k"});
    EXPECT_EQ(r.exit_code, 1) << "not ended by a signal\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(fs::file_size(folder_ / c.file), c.bytes);
  }
}

}  // namespace file_size_limit_run_test
