// Fixture of the thermal tests: a deck set up by the whole program in a
// child process (a pre-processing run, which stops after the model set-up),
// then a test body run in that child on the model it left; the body hands
// named values back to the test through a file.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "run/kestova_run.h"
#include "run/main_program.h"
#include "state/run_control.h"

namespace thermal_test {

inline std::function<void()> child_body;
inline std::FILE* child_values = nullptr;

// Hands a value back to the test.
inline void keep(const std::string& name, double value) {
  if (child_values != nullptr) std::fprintf(child_values, "%s %.17g\n", name.c_str(), value);
}

class ThermalSetupTest : public kestova_run::KestovaRun {
 protected:
  // Sets the deck up and runs body on the model; the values it kept, and
  // "exit" for the exit code of the set-up (-1: the body did not run).
  std::map<std::string, double> after_setup(const std::string& deck, const std::function<void()>& body) {
    write("deck.k", deck);
    const pid_t pid = fork();
    if (pid == 0) {
      if (::chdir(folder_.c_str()) != 0) _exit(127);
      std::freopen("screen.txt", "w", stdout);
      child_body = body;
      exit_program_hook = [](int32_t code) {
        child_values = std::fopen("values.txt", "w");
        keep("exit", code);
        if (code == 0) child_body();
        std::fclose(child_values);
        child_values = nullptr;
        std::fflush(nullptr);
      };
      main_program({"i=deck.k", "m=4"});
      _exit(126);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::map<std::string, double> values;
    values["exit"] = -1;
    std::FILE* in = std::fopen((folder_ / "values.txt").c_str(), "r");
    if (in == nullptr) return values;
    char name[200];
    double v = 0.0;
    while (std::fscanf(in, "%199s %lf", name, &v) == 2) values[name] = v;
    std::fclose(in);
    return values;
  }

  std::string screen() { return read(folder_ / "screen.txt"); }
};

// Nodes of a row of n unit-free cubes of edge h along x, 4 nodes per
// section, numbered from 1; elements numbered from 1 with part = element
// when parts_per_element, else part 1.
inline std::string cube_row(int n, double h, bool parts_per_element) {
  std::string text = "*NODE\n";
  char line[160];
  int id = 0;
  for (int i = 0; i <= n; ++i) {
    const double yz[4][2] = {{0, 0}, {h, 0}, {h, h}, {0, h}};
    for (const auto& p : yz) {
      std::snprintf(line, sizeof line, "%d, %.6g, %.6g, %.6g\n", ++id, h * i, p[0], p[1]);
      text += line;
    }
  }
  text += "*ELEMENT_SOLID\n";
  for (int i = 0; i < n; ++i) {
    const int a = 4 * i, b = 4 * (i + 1);
    std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d\n", i + 1,
                  parts_per_element ? i + 1 : 1, a + 1, a + 2, a + 3, a + 4, b + 1, b + 2, b + 3, b + 4);
    text += line;
  }
  return text;
}

}  // namespace thermal_test
