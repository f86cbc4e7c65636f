/*
 * Reports the three diagonal stiffness terms of an unstable composite on the screen and ends the
 * run, admitting one thread at a time to the message.
 */
#include "materials/composite_common.h"

#include <charconv>
#include <string>
#include <vector>

#include "report/report_writers.h"
#include "state/run_control.h"

namespace {

std::string number(double value) {
  char text[32];
  // Shortest digits that read back as the same double, at most 24 characters; no terminating zero
  // is written, so the end pointer bounds the text.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

void stop_unstable_composite(double c11, double c22, double c33) {
#pragma omp critical(unstable_composite)
  {
    const std::vector<std::string> lines = {"Thermodynamically Unstable Material",
                                            "C11= " + number(c11), "C22= " + number(c22),
                                            "C33= " + number(c33)};
    write_screen_lines(lines, false);
    exit_program(1);
  }
  exit_program(1);
}
