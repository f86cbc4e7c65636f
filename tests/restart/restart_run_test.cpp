// Runs continued from a restart dump, through the program: the history files
// of a run restarted from a dump are byte for byte those of the run that was
// never interrupted; damaged dumps are refused before anything is restored.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "../run/kestova_run.h"

namespace {

using namespace kestova_run;

const char* const history_files[] = {"node.out", "energy.out", "part.out", "dt.out", "curve_000009.out"};

class RestartRun : public KestovaRun {
 protected:
  // The uninterrupted run of the metal impact deck in folder "whole".
  void run_whole() {
    fs::create_directories(folder_ / "whole");
    fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "metal_impact.k", folder_ / "whole" / "metal_impact.k");
    const RunResult r = run_in("whole", {"i=metal_impact.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  static void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Each dump of the run (after 20 us and after 40 us) continues into the
// same history rows; the output folder starts empty and gets the files of
// the dump's input archive.
TEST_F(RestartRun, RestartedRunsWriteTheHistoryRowsOfTheUninterruptedRun) {
  run_whole();
  for (const char* dump : {"kestova_database1.bin", "kestova_database2.bin"}) {
    SCOPED_TRACE(dump);
    const std::string out = std::string("from_") + dump[16];
    fs::create_directories(folder_ / out);
    const RunResult r = run_in(out, {std::string("d=../whole/") + dump});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* file : history_files) {
      const std::string whole = bytes_of(folder_ / "whole" / file);
      EXPECT_FALSE(whole.empty()) << file;
      EXPECT_EQ(bytes_of(folder_ / out / file), whole) << file;
    }
  }
}

TEST_F(RestartRun, RestartWithoutResultDatabaseStops) {
  run_whole();
  // Keep the dump, drop its archive: the output folder has no kestova.kes.
  fs::create_directories(folder_ / "bare");
  fs::copy_file(folder_ / "whole" / "kestova_database1.bin", folder_ / "bare" / "kestova_database1.bin");
  const RunResult r = run_in("bare", {"d=kestova_database1.bin"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Can not find kestova.kes"), std::string::npos) << r.output;
}

// Damaged dumps: each is refused with one message and exit code 1.
TEST_F(RestartRun, CorruptDumpsAreRefused) {
  run_whole();
  const std::string good = bytes_of(folder_ / "whole" / "kestova_database1.bin");
  ASSERT_GT(good.size(), 200000u);
  auto with_int64 = [&](size_t offset, int64_t value) {
    std::string b = good;
    std::memcpy(b.data() + offset, &value, 8);
    return b;
  };
  auto with_int32 = [&](size_t offset, int32_t value) {
    std::string b = good;
    std::memcpy(b.data() + offset, &value, 4);
    return b;
  };
  // Layout: version record 33 bytes; counters record at 33, data at 37.
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut inside the version", good.substr(0, 20)},
      {"cut inside the counters", good.substr(0, 100)},
      {"cut inside the pointer slots", good.substr(0, 5000)},
      {"cut inside the run state", good.substr(0, good.size() / 4)},
      {"cut inside the work arrays", good.substr(0, good.size() - 100)},
      {"empty file", ""},
      {"counters record longer", with_int32(33, 136)},
      {"used length beyond the size", with_int64(37 + 4 * 8, int64_t{1} << 40)},
      {"array size beyond any memory", with_int64(37, int64_t{1} << 50)},
      {"slot count beyond the table", with_int64(37 + 8 * 8, 20000)},
      {"a pointer slot beyond the array", with_int64(33 + 136 + 4 + 8, int64_t{1} << 40)},
      {"not a dump", std::string("*NODE\n1, 0, 0, 0\n*END\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "bad");
    fs::create_directories(folder_ / "bad");
    write_bytes(folder_ / "bad" / "kestova_database1.bin", c.bytes);
    const RunResult r = run_in("bad", {"d=kestova_database1.bin"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("Error: restart dump kestova_database1.bin is corrupt or truncated"),
              std::string::npos)
        << r.output;
  }
}

}  // namespace
