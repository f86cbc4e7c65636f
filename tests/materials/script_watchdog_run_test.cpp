// A script material caught in an endless loop, through the kestova
// executable: the watchdog ends the script call after its time bound, or at
// a terminate signal, and the run stops with a message naming the script
// and the function, and a record in the error file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "run/kestova_run.h"

namespace script_watchdog_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

#ifdef KESTOVA_V8

// The two stretched cubes of the user-material deck with a script material
// whose update never returns.
std::string looping_deck() {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "materials" / "user_elastic_blocks.k", std::ios::binary);
  std::string deck(std::istreambuf_iterator<char>(in), {});
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"*MAT_USER_1\n\"Elastic one\"", "*MAT_USER_JS\n\"loops.js\""},
                                 {"*MAT_USER_2\n\"Elastic two\"", "*MAT_USER_JS\n\"loops.js\""}}) {
    const size_t at = deck.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) deck.replace(at, from.size(), to);
  }
  return deck;
}

const char* const looping_script =
    "function MatUser() { this.num_history = 0; }\n"
    "MatUser.prototype.init = function (elem, ip) {};\n"
    "MatUser.prototype.run = function (elem, ip, dt) { for (;;) {} };\n";

class ScriptWatchdogRun : public KestovaRun {
 protected:
  void SetUp() override {
    KestovaRun::SetUp();
    write("deck.k", looping_deck());
    write("loops.js", looping_script);
  }
};

// With a bound of one second the first update call is ended and the run
// stops at once: exit code 1, the message, the record.
TEST_F(ScriptWatchdogRun, EndlessScriptIsEndedAfterItsTimeBound) {
  ::setenv("KESTOVA_SCRIPT_SECONDS", "1", 1);
  seconds_allowed_ = 30;
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = run({"i=deck.k"});
  ::unsetenv("KESTOVA_SCRIPT_SECONDS");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_LT(seconds, 15.0);
  const std::string message =
      std::string("Error: the script loops.js") +
      " (mat_user_run) did not return within 1 s (KESTOVA_SCRIPT_SECONDS): an endless loop?";
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  EXPECT_NE(read(folder_ / "kestova.err").find("#E# # # #" + message + "#"), std::string::npos)
      << read(folder_ / "kestova.err");
}

// Under the default bound a terminate signal ends the script call at once
// (it used to wait for a step start that never came, so only a second
// signal ended the run).
TEST_F(ScriptWatchdogRun, TerminateSignalEndsARunInsideTheScript) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (::chdir(folder_.c_str()) != 0) _exit(127);
    ::alarm(60);
    const int fd = ::open((folder_ / "screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::execl(KESTOVA_BINARY, KESTOVA_BINARY, "i=deck.k", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The run is inside the script once its first step began.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal, not by the run";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_LT(seconds, 5.0);
  const std::string output = read(folder_ / "screen.txt");
  EXPECT_NE(output.find(std::string("Terminate signal received: the run ends in the script loops.js") +
                        " (mat_user_run)"),
            std::string::npos)
      << output;
}

#endif

}  // namespace script_watchdog_run_test
