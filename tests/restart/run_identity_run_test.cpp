// A restart dump and its input archive carry one identity: an archive that
// another run (or another dump of the run) wrote is refused before anything
// of it is restored; a pair that an earlier version wrote, neither carrying
// one, is continued with a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../run/kestova_run.h"

namespace run_identity_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One elastic hexahedron (8 nodes) with dumps every 0.5 ms of its 1 ms.
const std::string cube =
    kestova_run::unit_cube_deck(true, "*TIME\n1.0e-3\n*OUTPUT\n1.0e-4, 1.0e-5, 5.0e-4\n*END\n");

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The dump without its identity record (96 data bytes behind the length 96
// and the marker), as an earlier version wrote it.
std::string without_identity_record(std::string dump) {
  const std::string marker = std::string("\x60\0\0\0", 4) + "KESTOVA1";
  const size_t at = dump.find(marker);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) dump.erase(at, 8 + 96);
  return dump;
}

// The archive without its identity block (88 bytes after the 52-byte header).
std::string without_identity_block(std::string archive) {
  int32_t type = 0;
  std::memcpy(&type, archive.data() + 56, 4);
  EXPECT_EQ(type, 4);
  archive.erase(52, 88);
  return archive;
}

class RunIdentity : public KestovaRun {
 protected:
  // Every file of a folder below the test's folder but the hidden ones, by
  // name, with its bytes.
  std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& where) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / where))
      if (entry.path().filename().string()[0] != '.')  // the folder's lock
        files.emplace_back(entry.path().filename(), bytes_of(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(RunIdentity, ArchiveOfAnotherRunIsRefusedAndAnOldPairIsContinued) {
  fs::create_directories(folder_ / "a");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "metal_impact.k", folder_ / "a" / "metal_impact.k");
  ASSERT_EQ(run_in("a", {"i=metal_impact.k"}).exit_code, 0);
  write("b/cube.k", cube);
  ASSERT_EQ(run_in("b", {"i=cube.k"}).exit_code, 0);
  const std::string dump = bytes_of(folder_ / "a" / "kestova_database1.bin");
  const std::string archive = bytes_of(folder_ / "a" / "kestova_database1.dat");

  struct Case {
    const char* what;
    std::string dump, archive;
    const char* message;  // empty: the restart runs
  };
  const Case cases[] = {
      {"another deck's archive", dump, bytes_of(folder_ / "b" / "kestova_database1.dat"),
       "it was written by another run"},
      {"the archive of the run's next dump", dump, bytes_of(folder_ / "a" / "kestova_database2.dat"),
       "it was written with another dump of the same run"},
      {"an archive without identity", dump, without_identity_block(archive),
       "the archive carries no run identity, the dump does"},
      {"a dump without identity", without_identity_record(dump), archive,
       "the dump carries no run identity (an earlier version wrote it), the archive does"},
      {"a pair of an earlier version", without_identity_record(dump), without_identity_block(archive), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "again");
    fs::create_directories(folder_ / "again");
    bring_result_states("a", "again");
    write_bytes(folder_ / "again" / "kestova_database1.bin", c.dump);
    write_bytes(folder_ / "again" / "kestova_database1.dat", c.archive);
    const auto before = snapshot("again");
    const RunResult r = run_in("again", {"d=kestova_database1.bin"});
    if (*c.message == '\0') {
      EXPECT_EQ(r.exit_code, 0) << r.output;
      EXPECT_NE(r.output.find("carry no run identity (an earlier version wrote them)"), std::string::npos) << r.output;
      EXPECT_EQ(bytes_of(folder_ / "again" / "energy.out"), bytes_of(folder_ / "a" / "energy.out"));
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Error: the input archive kestova_database1.dat does not belong to the restart dump "
                            "beside it: " +
                            std::string(c.message)),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(snapshot("again") == before) << "nothing restored, nothing written";
  }
}

}  // namespace run_identity_run_test
