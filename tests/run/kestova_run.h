// A test fixture that runs the kestova executable in a private folder of the
// test: what it prints, the files it writes and its exit code.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

struct RunResult {
  int exit_code = -1;
  std::string output;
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

  // Runs the solver in the test's folder with the given arguments.
  RunResult run(const std::vector<std::string>& arguments) { return run_in(".", arguments); }

  // Runs the solver in a folder below the test's folder.
  RunResult run_in(const fs::path& start, const std::vector<std::string>& arguments) {
    const fs::path out = folder_ / "screen.txt";
    const fs::path where = folder_ / start;
    const pid_t pid = fork();
    if (pid == 0) {
      if (::chdir(where.c_str()) != 0) _exit(127);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(KESTOVA_BINARY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KESTOVA_BINARY, argv.data());
      _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read(out);
    fs::remove(out);
    return result;
  }

  // Writes a file (a deck) into the test's folder, making its folders.
  void write(const fs::path& name, const std::string& text) {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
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
