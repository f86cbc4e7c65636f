// A test fixture that runs the kestova executable in a private folder of the
// test: what it prints, the files it writes and its exit code.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestova_run {

namespace fs = std::filesystem;

// Every data row of a history file as its numbers; blank lines and comment
// lines ("#") are left out.
inline std::vector<std::vector<double>> number_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

// One elastic steel hexahedron of 1 m (nodes 1 to 8, element 1, part 1),
// moving at 1 m/s along x when moving is true, followed by the rest of the
// deck (its controls, further keywords, *END).
inline std::string unit_cube_deck(bool moving, const std::string& rest) {
  std::string deck =
      "*NODE\n"
      "1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n"
      "5, 0.0, 0.0, 1.0\n6, 1.0, 0.0, 1.0\n7, 1.0, 1.0, 1.0\n8, 0.0, 1.0, 1.0\n"
      "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
      "*PART\n\"Cube\"\n1, 1\n"
      "*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n";
  if (moving)
    deck += "*INITIAL_VELOCITY\n6, 1, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n";
  return deck + rest;
}

// The deck text without a keyword and all of its cards (up to the next
// keyword): a deck with the feature under test removed.
inline std::string without_keyword(const std::string& text, const std::string& keyword) {
  std::istringstream lines(text);
  std::string out;
  bool skipping = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '*') skipping = line == keyword;
    if (!skipping) out += line + "\n";
  }
  return out;
}

// The text with the first `from` replaced by `to`; a test failure when the
// text has no `from`.
inline std::string replaced_once(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The deck with "seed" set to the given value ahead of its *UNIT_SYSTEM
// card (the particle decks sample their particles with it).
inline std::string with_seed(const std::string& deck, int seed) {
  return replaced_once(deck, "*UNIT_SYSTEM", "*PARAMETER\nseed = " + std::to_string(seed) + "\n*UNIT_SYSTEM");
}

// Records of the binary run report "kestova.bnfo" (byte count, key, id,
// the integer values, byte count), in file order.
struct BinaryRecord {
  int32_t key;
  int32_t id;
  std::vector<int32_t> values;
};

inline std::vector<BinaryRecord> binary_records(const std::string& bytes) {
  std::vector<BinaryRecord> found;
  const auto word = [&](size_t p) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + p, 4);
    return v;
  };
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const int32_t length = word(at);
    if (length < 8 || at + 8 + static_cast<size_t>(length) > bytes.size()) break;
    BinaryRecord record{word(at + 4), word(at + 8), {}};
    for (int32_t k = 8; k + 4 <= length; k += 4) record.values.push_back(word(at + 4 + k));
    found.push_back(record);
    at += 8 + static_cast<size_t>(length);
  }
  return found;
}

// The first time a history (time to value, starting from 0 at time 0)
// falls through the level, interpolated linearly between its rows; a
// negative time when it never does.
inline double first_time_below(const std::map<double, double>& history, double level) {
  double t0 = 0.0, s0 = 0.0;
  for (const auto& [t, s] : history) {
    if (s0 > level && s <= level) return t0 + (level - s0) / (s - s0) * (t - t0);
    t0 = t;
    s0 = s;
  }
  return -1.0;
}

struct RunResult {
  int exit_code = -1;
  std::string output;
  long peak_kb = 0;  // the run's peak resident memory
};

class KestovaRun : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestova_run_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Copies a deck of tests/decks/<from>/ into the test's folder.
  void copy_deck(const std::string& name, const std::string& from = "run") {
    fs::copy_file(fs::path(KESTOVA_DECKS) / from / name, folder_ / name);
  }

  // A run started and not yet waited for: its process and the file that
  // takes its screen output.
  struct StartedRun {
    pid_t pid = -1;
    fs::path screen;
  };

  // Runs the solver in the test's folder with the given arguments.
  RunResult run(const std::vector<std::string>& arguments) { return run_in(".", arguments); }

  // Writes a deck text as <name>.k and runs it into <name>/, on the host or
  // with its particles stepped on one emulated device (*GPU switch 3 in
  // front, KESTOVA_EMULATED_GPUS=1 for the run, unset otherwise).
  RunResult run_particle_deck(const std::string& text, const std::string& name, bool device) {
    write(name + ".k", device ? "*GPU\n0, 0, 1\n" + text : text);
    if (device)
      ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    else
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    return run({"i=" + name + ".k", "o=" + name + "/"});
  }

  // As run_particle_deck, but started and not waited for (finish() waits):
  // long runs of a benchmark go side by side on a machine with cores to
  // spare. The emulated-device switch is restored to unset once the child
  // has it.
  StartedRun start_particle_deck(const std::string& text, const std::string& name, bool device) {
    write(name + ".k", device ? "*GPU\n0, 0, 1\n" + text : text);
    if (device) ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
    const StartedRun started = start_in(".", {"i=" + name + ".k", "o=" + name + "/"}, folder_ / (name + ".screen"));
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    return started;
  }

  // Runs the solver in a folder below the test's folder.
  RunResult run_in(const fs::path& start, const std::vector<std::string>& arguments) {
    return finish(start_in(start, arguments, folder_ / "screen.txt"));
  }

  // Starts the solver in a folder below the test's folder and returns at
  // once; the child takes the environment as it is now. Runs started side by
  // side need screen files of their own.
  StartedRun start_in(const fs::path& start, const std::vector<std::string>& arguments, const fs::path& screen) {
    const fs::path where = folder_ / start;
    const pid_t pid = fork();
    if (pid == 0) {
      if (::chdir(where.c_str()) != 0) _exit(127);
      if (child_setup_ != nullptr) child_setup_();
      // A run that hangs is ended by the alarm (a signal: exit code -1).
      if (seconds_allowed_ > 0) ::alarm(seconds_allowed_);
      const int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(KESTOVA_BINARY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KESTOVA_BINARY, argv.data());
      _exit(127);
    }
    return {pid, screen};
  }

  // Waits for a started run: its exit code, screen output and peak memory.
  RunResult finish(const StartedRun& started) {
    int status = 0;
    struct rusage usage {};
    ::wait4(started.pid, &status, 0, &usage);
    RunResult result;
    result.peak_kb = usage.ru_maxrss;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read(started.screen);
    fs::remove(started.screen);
    return result;
  }

  // Runs the deck (already written into the test's folder) on one thread and
  // on several (`several`, or 2 to 4 as the machine has when 0), each into
  // its own folder, and expects the listed history files to be identical,
  // byte for byte, and to hold more than min_rows data rows. Every loop
  // shares its work out, however little (no thread grain), so that a small
  // model runs every phase threaded. Returns the files of the one-thread run.
  std::map<std::string, std::string> expect_same_histories_on_thread_counts(
      const std::string& deck, const std::vector<std::string>& files, size_t min_rows, int several = 0) {
    if (several <= 0)
      several = std::max(2, std::min(4, static_cast<int>(std::thread::hardware_concurrency())));
    std::map<std::string, std::string> first;
    for (int threads : {1, several}) {
      SCOPED_TRACE(threads);
      ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
      ::setenv("KESTOVA_THREAD_WORK", "0", 1);
      const std::string out = "threads" + std::to_string(threads);
      const RunResult r = run({"i=" + deck, "o=" + out + "/"});
      ::unsetenv("OMP_NUM_THREADS");
      ::unsetenv("KESTOVA_THREAD_WORK");
      EXPECT_EQ(r.exit_code, 0) << r.output;
      for (const std::string& f : files) {
        const std::string text = read(folder_ / out / f);
        EXPECT_GT(number_rows(text).size(), min_rows) << f;
        if (threads == 1) {
          first[f] = text;
        } else {
          EXPECT_TRUE(text == first[f]) << f << " differs between 1 and " << threads << " threads";
        }
      }
    }
    return first;
  }

  // Writes a file (a deck) into the test's folder, making its folders.
  void write(const fs::path& name, const std::string& text) {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  // A restart continues the result database in its output folder: the
  // result states ("kestova_NNNN.kes") of the run in folder from come along
  // into folder to (both below the test's folder), as a user restarting in
  // another folder brings them.
  void bring_result_states(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / from)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("kestova_", 0) == 0 && entry.path().extension() == ".kes")
        fs::copy_file(entry.path(), folder_ / to / name, fs::copy_options::overwrite_existing);
    }
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
  // Called in the solver's process before it starts (limits, signals).
  void (*child_setup_)() = nullptr;
  // When above 0, a run still going after this many seconds is killed.
  unsigned seconds_allowed_ = 0;
};

inline std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A kestova process started in a folder below the test's, its screen going
// to screen.txt there.
class BackgroundRun {
 public:
  BackgroundRun(const fs::path& where, const std::vector<std::string>& arguments)
      : screen_(where / "screen.txt") {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(where.c_str()) != 0) _exit(127);
      const int fd = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      ::alarm(120);
      std::vector<char*> argv{const_cast<char*>(KESTOVA_BINARY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KESTOVA_BINARY, argv.data());
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits (about a minute at most) until the screen shows the text.
  bool shows(const std::string& text) const {
    for (int wait = 0; wait < 6000; ++wait) {
      if (text_of(screen_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void signal(int number) const { ::kill(pid_, number); }
  // The exit code, -1 when a signal ended it.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string screen() const { return text_of(screen_); }

 private:
  fs::path screen_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Runs the binary with its waiting threads asleep, so that a loaded machine
// (make test runs several tests at once) does not stall a thread team that
// spins at its barriers.
class PassiveKestovaRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  }
  void TearDown() override {
    ::unsetenv("OMP_WAIT_POLICY");
    KestovaRun::TearDown();
  }
};

// The runs of a test on one thread, waiting threads asleep: for deck tests
// whose figures are compared as numbers, side by side with other tests.
class SingleThreadRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("OMP_WAIT_POLICY");
    ::unsetenv("OMP_NUM_THREADS");
    KestovaRun::TearDown();
  }
};

}  // namespace kestova_run
