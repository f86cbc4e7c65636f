// What the host and device agreement tests share: a deck run on the host
// and on emulated devices in folders of the test's folder, and the
// comparison of their history files by tools/host-device-compare.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace host_device_agreement {

namespace fs = std::filesystem;

// The deck with its element work on `devices` devices.
inline std::string on_device(const std::string& deck, int devices = 1) {
  return "*GPU\n0, " + std::to_string(devices) + ", 0, 0\n" + deck;
}

// A test name for a deck's row: the file name without its extension and
// underscores ("geo_impact.k": "geoimpact").
inline std::string deck_test_name(const std::string& deck) {
  std::string out;
  for (char c : deck.substr(0, deck.find('.')))
    if (c != '_') out += c;
  return out;
}

struct Comparison {
  int exit_code = -1;
  std::string output;
};

// tools/host-device-compare compare FIRST SECOND OPTIONS...
inline Comparison compare_runs(const fs::path& first, const fs::path& second, const std::vector<std::string>& options) {
  const fs::path out = first.parent_path() / ("compare_" + first.filename().string() + "_" +
                                              second.filename().string() + ".txt");
  std::vector<std::string> args{PYTHON3, HOST_DEVICE_COMPARE, "compare", first.string(), second.string()};
  args.insert(args.end(), options.begin(), options.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Comparison c;
  c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  c.output = kestova_run::text_of(out);
  return c;
}

// Expects the two runs to agree under the options; the tool's report names
// what differs.
inline void expect_agree(const fs::path& first, const fs::path& second, const std::vector<std::string>& options) {
  const Comparison c = compare_runs(first, second, options);
  EXPECT_EQ(c.exit_code, 0) << c.output;
  EXPECT_NE(c.output.find("AGREE"), std::string::npos) << c.output;
}

// A run of a deck of the test's folder with `devices` emulated devices (0:
// the host) on `threads` threads into folder `out`.
class AgreementRun : public kestova_run::PassiveKestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    kestova_run::PassiveKestovaRun::TearDown();
  }
  kestova_run::RunResult run_side(const std::string& deck, int devices, int threads, const std::string& out) {
    ::setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (devices > 0)
      ::setenv("KESTOVA_EMULATED_GPUS", std::to_string(devices).c_str(), 1);
    else
      ::unsetenv("KESTOVA_EMULATED_GPUS");
    const kestova_run::RunResult r = run({"i=" + deck, "o=" + out + "/"});
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    return r;
  }
};

}  // namespace host_device_agreement
