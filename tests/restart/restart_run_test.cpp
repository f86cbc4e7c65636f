// Runs continued from a restart dump, through the program: the history files
// of a run restarted from a dump are byte for byte those of the run that was
// never interrupted; damaged dumps are refused before anything is restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "../run/kestova_run.h"
#include "history_rows.h"

namespace restart_run_test {

using namespace kestova_run;
using restart_history::history_bytes;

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
// same history rows; the output folder starts with the run's result states
// only and gets the other files of the dump's input archive.
TEST_F(RestartRun, RestartedRunsWriteTheHistoryRowsOfTheUninterruptedRun) {
  run_whole();
  ASSERT_GT(number_rows(read(folder_ / "whole" / "dt.out")).size(), 6u) << "dt.out holds its rows";
  for (const char* dump : {"kestova_database1.bin", "kestova_database2.bin"}) {
    SCOPED_TRACE(dump);
    const std::string out = std::string("from_") + dump[16];
    fs::create_directories(folder_ / out);
    bring_result_states("whole", out);
    const RunResult r = run_in(out, {std::string("d=../whole/") + dump});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* file : history_files) {
      const std::string whole = history_bytes(folder_ / "whole" / file);
      EXPECT_FALSE(whole.empty()) << file;
      EXPECT_EQ(history_bytes(folder_ / out / file), whole) << file;
    }
  }
}

// The dump written as the run reaches its end time (the third, at 60 us)
// leaves nothing to do: the restart writes no step, no history row and no
// further dump, and says where it stopped.
TEST_F(RestartRun, RestartFromTheEndDumpWritesNothingNew) {
  run_whole();
  ASSERT_FALSE(fs::exists(folder_ / "whole" / "kestova_database4.bin"));
  fs::create_directories(folder_ / "from_end");
  bring_result_states("whole", "from_end");
  const RunResult r = run_in("from_end", {"d=../whole/kestova_database3.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Termination at time 6e-05"), std::string::npos) << r.output;
  for (const char* file : history_files) {
    const std::string whole = history_bytes(folder_ / "whole" / file);
    EXPECT_FALSE(whole.empty()) << file;
    EXPECT_EQ(history_bytes(folder_ / "from_end" / file), whole) << file;
  }
  EXPECT_FALSE(fs::exists(folder_ / "from_end" / "kestova_database1.bin"));
}

// A dump interval of 0 means no interval dumps (1e20): the run writes only
// the dump at its end, and a restart from it has nothing left to do.
TEST_F(RestartRun, DumpIntervalOfZeroDumpsAtTheEndOnly) {
  std::string deck = bytes_of(fs::path(KESTOVA_DECKS) / "restart" / "metal_impact.k");
  const std::string card = "   1.0e-5, 1.0e-6, 2.0e-5";
  ASSERT_NE(deck.find(card), std::string::npos);
  deck.replace(deck.find(card), card.size(), "   1.0e-5, 1.0e-6, 0.0");
  fs::create_directories(folder_ / "zero");
  write_bytes(folder_ / "zero" / "zero.k", deck);
  RunResult r = run_in("zero", {"i=zero.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(bytes_of(folder_ / "zero" / "kestova.info").find("  Dump file output interval   1.0000E+20"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "zero" / "kestova_database1.bin"));
  EXPECT_FALSE(fs::exists(folder_ / "zero" / "kestova_database2.bin"));
  fs::create_directories(folder_ / "again");
  bring_result_states("zero", "again");
  r = run_in("again", {"d=../zero/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(bytes_of(folder_ / "again" / "node.out"), bytes_of(folder_ / "zero" / "node.out"));
}

// A falling cube under gravity: the gravity set up from the deck and the
// load totals come back with the dump, so the restarted rows are those of
// the uninterrupted run.
TEST_F(RestartRun, RestartOfAGravityRunWritesTheRowsOfTheUninterruptedRun) {
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / "gravity_cube.k", folder_ / "whole" / "cube.k");
  RunResult r = run_in("whole", {"i=cube.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* dump : {"kestova_database1.bin", "kestova_database2.bin"}) {
    SCOPED_TRACE(dump);
    const std::string out = std::string("from_") + dump[16];
    fs::create_directories(folder_ / out);
    bring_result_states("whole", out);
    r = run_in(out, {std::string("d=../whole/") + dump});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* file : {"node.out", "energy.out", "part.out", "dt.out", "curve_000005.out"}) {
      const std::string whole = history_bytes(folder_ / "whole" / file);
      EXPECT_FALSE(whole.empty()) << file;
      EXPECT_EQ(history_bytes(folder_ / out / file), whole) << file;
    }
  }
}

// The thermal bar of 20 hexahedra, hot at one end: the sub-cycling clock of
// the thermal update and the heat totals come back with the dump. The bar is
// made 100 times stiffer, so that the mechanical step is about a tenth of the
// thermal one and the thermal update runs every few steps: a restart that
// lost the sub-cycling clock would update the temperatures in other steps.
TEST_F(RestartRun, RestartOfAThermalRunWritesTheRowsOfTheUninterruptedRun) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "thermal" / "bar_20.k");
  std::stringstream text;
  text << in.rdbuf();
  std::string deck = text.str();
  // Stiffer material, end time 0.02, a restart dump at 0.01, half-way.
  const std::pair<std::string, std::string> edits[] = {
      {"    1, 1000.0, 1.0e8, 0.3, 0, 7\n", "    1, 1000.0, 1.0e10, 0.3, 0, 7\n"},
      {"   0.2, 0.7\n", "   0.02, 0.7\n"},
      {"   0.1, 0.02, 1.0\n", "   0.01, 0.002, 0.01\n"},
  };
  for (const auto& [from, to] : edits) {
    const size_t at = deck.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    deck.replace(at, from.size(), to);
  }
  fs::create_directories(folder_ / "whole");
  std::ofstream(folder_ / "whole" / "bar.k") << deck;
  RunResult r = run_in("whole", {"i=bar.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  fs::create_directories(folder_ / "from_1");
  bring_result_states("whole", "from_1");
  r = run_in("from_1", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"energy.out", "part.out", "dt.out", "prescribed_thermal.out", "curve_000010.out"}) {
    const std::string whole = history_bytes(folder_ / "whole" / file);
    EXPECT_FALSE(whole.empty()) << file;
    EXPECT_EQ(history_bytes(folder_ / "from_1" / file), whole) << file;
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
  // The record of variable-length lists of this model (no contact faces, no
  // field functions, no *KWIL, no script material, no gas impacts) starts
  // with 64 bytes: the face flags (count 0), the field value row (count 8,
  // one 0.0), two empty file names, an empty script path, no gas forces and
  // no gas share of stored impulse (count 0 each); then the bulk-viscosity
  // pressures of the bar's points (their count and values).
  std::string lists(68, '\0');
  const int64_t row_bytes = 8;
  std::memcpy(lists.data() + 12, &row_bytes, 8);
  // The record is the first place of those 64 bytes whose length word
  // before it and the pressures' count after it agree.
  size_t lists_at = std::string::npos;
  for (size_t at = good.find(lists.substr(4), 4); at != std::string::npos && at + 72 <= good.size();
       at = good.find(lists.substr(4), at + 1)) {
    int32_t list_bytes = 0;
    int64_t pressure_bytes = -1;
    std::memcpy(&list_bytes, good.data() + at - 4, 4);
    std::memcpy(&pressure_bytes, good.data() + at + 64, 8);
    if (pressure_bytes >= 0 && pressure_bytes % 8 == 0 && list_bytes == 64 + 8 + pressure_bytes) {
      lists_at = at - 4;
      break;
    }
  }
  ASSERT_NE(lists_at, std::string::npos);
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
      {"a list longer than its record", with_int64(lists_at + 4, 1000)},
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

// A restart refused for a damaged dump changes nothing in its folder: the
// dump is checked whole (its work arrays included) before the input archive
// beside it is unpacked over the history files, the result database and the
// run reports.
TEST_F(RestartRun, RefusedRestartLeavesTheOutputFolderAsItWas) {
  run_whole();
  fs::copy(folder_ / "whole", folder_ / "bad");
  const std::string good = bytes_of(folder_ / "bad" / "kestova_database1.bin");
  write_bytes(folder_ / "bad" / "kestova_database1.bin", good.substr(0, good.size() - 100));
  auto snapshot = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / "bad"))
      files.emplace_back(entry.path().filename(), read(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = snapshot();
  ASSERT_TRUE(fs::exists(folder_ / "bad" / "kestova_database1.dat"));
  const RunResult r = run_in("bad", {"d=kestova_database1.bin"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Error: restart dump kestova_database1.bin is corrupt or truncated"), std::string::npos)
      << r.output;
  const auto after = snapshot();
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(after[k].first, before[k].first);
    EXPECT_TRUE(after[k].second == before[k].second) << before[k].first << " was changed";
  }
}

// The command letter "d" written while the run goes: the dump it asks for
// continues into the rows of the run that was not interrupted.
TEST_F(RestartRun, DumpAskedForByTheCommandFileContinuesTheRun) {
  const std::string deck = bytes_of(fs::path(KESTOVA_DECKS) / "restart" / "metal_impact.k");
  std::string long_deck = deck;
  // A long run (10 ms), history rows every 10 us, dumps only on request.
  long_deck.replace(long_deck.find("   6.0e-5, 0.7"), 14, "   1.0e-2, 0.7");
  long_deck.replace(long_deck.find("   1.0e-5, 1.0e-6, 2.0e-5"), 25, "   1.0e-3, 1.0e-5, 0");
  fs::create_directories(folder_ / "asked");
  write_bytes(folder_ / "asked" / "long.k", long_deck);

  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir((folder_ / "asked").c_str()) != 0) _exit(127);
    const int fd = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::execl(KESTOVA_BINARY, KESTOVA_BINARY, "i=long.k", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the run has written some rows, ask for a dump.
  const fs::path energy = folder_ / "asked" / "energy.out";
  for (int wait = 0; wait < 6000; ++wait) {
    std::error_code ignored;
    if (fs::exists(energy) && fs::file_size(energy, ignored) > 4000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Written aside and renamed, so the run never reads it half written.
  write_bytes(folder_ / "asked" / "command.tmp", "d\n");
  fs::rename(folder_ / "asked" / "command.tmp", folder_ / "asked" / ".kestova.command");
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes_of(folder_ / "asked" / "screen.txt");
  ASSERT_TRUE(fs::exists(folder_ / "asked" / "kestova_database2.bin"))
      << "the asked-for dump and the one at the end";

  fs::create_directories(folder_ / "again");
  bring_result_states("asked", "again");
  const RunResult r = run_in("again", {"d=../asked/kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  for (const char* file : {"node.out", "energy.out", "part.out"})
    EXPECT_EQ(bytes_of(folder_ / "again" / file), bytes_of(folder_ / "asked" / file)) << file;
}

// A dump of another version is read all the same, with the attention lines
// and the start-up warning.
TEST_F(RestartRun, DumpOfAnotherVersionIsReadWithAWarning) {
  run_whole();
  std::string bytes = bytes_of(folder_ / "whole" / "kestova_database1.bin");
  ASSERT_EQ(bytes.substr(4, 16), "version 4.0.2614");
  bytes[4 + 15] = '3';
  fs::create_directories(folder_ / "other");
  write_bytes(folder_ / "other" / "kestova_database1.bin", bytes);
  fs::copy_file(folder_ / "whole" / "kestova_database1.dat", folder_ / "other" / "kestova_database1.dat");
  bring_result_states("whole", "other");
  const RunResult r = run_in("other", {"d=kestova_database1.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Using dump file that was generated with a different solver version"),
            std::string::npos)
      << r.output;
  const std::string attention = read(folder_ / "other" / "kestova.att");
  EXPECT_NE(attention.find("This version of the solver differs from the one generating the database file\n"
                           "  this version:                         4.0.2614"),
            std::string::npos)
      << attention;
  EXPECT_NE(attention.find("  version generating the database file: 4.0.2613"), std::string::npos) << attention;
  EXPECT_EQ(bytes_of(folder_ / "other" / "node.out"), bytes_of(folder_ / "whole" / "node.out"));
}

// A restart deck holding *SPRINGBACK starts the relaxation in a run dumped
// without it: the bar stretched for 5 us, dumped at 2 us and continued with
// the relaxation (and no more interval dumps, which a springback model
// cannot write), writes the rows of the run that had *SPRINGBACK from the
// start, to the same end of the relaxation.
TEST_F(RestartRun, RestartDeckStartsASpringbackRelaxation) {
  const std::string deck = bytes_of(fs::path(KESTOVA_DECKS) / "run" / "springback_bar.k");
  fs::create_directories(folder_ / "whole");
  write_bytes(folder_ / "whole" / "sb.k", deck);
  RunResult r = run_in("whole", {"i=sb.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const size_t at = r.output.find("Termination at time");
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::string end_line = r.output.substr(at, r.output.find('\n', at) - at);

  std::string plain = deck;
  plain.erase(plain.find("*SPRINGBACK"), plain.find("*TIME") - plain.find("*SPRINGBACK"));
  const std::string output_card = "   1.0, 1.0e-5, 1.0\n";
  ASSERT_NE(plain.find(output_card), std::string::npos);
  plain.replace(plain.find(output_card), output_card.size(), "   1.0, 1.0e-5, 2.0e-6\n");
  fs::create_directories(folder_ / "plain");
  write_bytes(folder_ / "plain" / "plain.k", plain);
  r = run_in("plain", {"i=plain.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;

  fs::create_directories(folder_ / "relaxed");
  bring_result_states("plain", "relaxed");
  write("relaxed/sb.k", "*SPRINGBACK\n   1.0e-3, 0.0\n*OUTPUT\n   1.0, 1.0e-5, 0.0\n*END\n");
  r = run_in("relaxed", {"d=../plain/kestova_database1.bin", "i=sb.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(end_line), std::string::npos) << end_line << "\n" << r.output;
  for (const char* file : {"energy.out", "part.out", "dt.out"}) {
    const std::string whole = history_bytes(folder_ / "whole" / file);
    EXPECT_FALSE(whole.empty()) << file;
    EXPECT_TRUE(history_bytes(folder_ / "relaxed" / file) == whole) << file << " differs from the uninterrupted run's";
  }
}

// A deck given with the restart: *TIME and *OUTPUT replace the restored
// controls (the result interval then follows the new end time); a second
// *SPRINGBACK is refused under the restart deck's own file and line.
TEST_F(RestartRun, RestartDeckControls) {
  run_whole();
  fs::create_directories(folder_ / "longer");
  bring_result_states("whole", "longer");
  write("longer/more.k", "*TIME\n 8.0e-5\n*OUTPUT\n 0, 1.0e-6, 1.0\n*END\n");
  RunResult r = run_in("longer", {"d=../whole/kestova_database3.bin", "i=more.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Termination at time 8e-05"), std::string::npos) << r.output;
  // Result states every 0.8 us over the 20 us added: 25 more than the 7
  // states of the dumped run (state 0 to 6).
  EXPECT_TRUE(fs::exists(folder_ / "longer" / "kestova_0031.kes"));
  const std::string energy = read(folder_ / "longer" / "energy.out");
  // The last row lies within a step (under 1 us here) of the new end.
  const size_t last = energy.rfind('\n', energy.size() - 2);
  ASSERT_NE(last, std::string::npos);
  EXPECT_GT(std::stod(energy.substr(last + 1, 14)), 7.9e-5) << "rows go on to the new end";

  fs::create_directories(folder_ / "spring");
  bring_result_states("whole", "spring");
  write("spring/sb.k", "*SPRINGBACK\n 1.0, 0, 0, 0, 0, 0, 0, 0\n*SPRINGBACK\n 1.0, 0, 0, 0, 0, 0, 0, 0\n*END\n");
  r = run_in("spring", {"d=../whole/kestova_database3.bin", "i=sb.k"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("Multiple commands not allowed"), std::string::npos) << r.output;
  EXPECT_EQ(read(folder_ / "spring" / "kestova.err"), "#E#SPRINGBACK#sb.k#       4#Multiple commands not allowed#\n");
}

}  // namespace restart_run_test
