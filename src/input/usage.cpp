/*
 * Builds the console texts as arrays of lines, each written by one write_screen_lines call, and
 * maps entity type codes to padded labels for reports such as the one init_add_mass writes.
 */
#include "input/usage.h"

#include <string>

#include "report/report_writers.h"
#include "report/text_fields.h"

void print_usage() {
  // The first three option lines keep their trailing blanks (56 characters
  // each); every option the command line acts on has a line of its own.
  const std::string lines[] = {
      "Usage: kestova [options]",
      "",
      "Options:",
      "  i=<input file>       Start an analysis with input file",
      "  d=<dump file>        Include data in dump file        ",
      "  --version, -v        Print version number and exit    ",
      "  o=<folder>           Write every output file into folder (made when missing)",
      "  m=<mode>             Check the decks without running them (see README)",
      "  l=<text>             Keep a label with the run",
      "  dll=<library>        Serve *MAT_USER_1 to *MAT_USER_9 from a native library",
      "  --compress           Compress the result database",
      "  --list-out           Write list_out.txt, the open time-history files",
      "  bm=<test>            Run benchmark test t<id>, gt<id> or g<device>t<id>",
      "  --list-bm            List the benchmark tests and exit",
  };
  write_screen_lines(lines, false);
}

void print_version(std::string_view version_text, std::string_view build_date) {
  // The views are copied into strings here because they are joined to fixed text; the empty middle
  // line sets the build date apart.
  const std::string lines[] = {
      "KESTOVA Osna Solver, " + std::string(version_text),
      "",
      "Built on " + std::string(build_date),
  };
  write_screen_lines(lines, false);
}

std::string entity_type_name(int32_t code) {
  std::string_view label;
  // The codes have gaps: 2, for example, has no case and leaves the label empty, like any other
  // unlisted code.
  switch (code) {
    case 0: label = "Node"; break;
    case 1: label = "Node set"; break;
    case 3: label = "Face set"; break;
    case 4: label = "Element"; break;
    case 5: label = "Element set"; break;
    case 6: label = "Part"; break;
    case 7: label = "Part set"; break;
    case 8: label = "Geometry set"; break;
    case 9: label = "Geometry"; break;
    case 100: label = "ALL"; break;
    default: break;
  }
  // The longest label, "Geometry set", has 12 characters, so each fits the 20 columns. An unknown
  // code comes out blank instead of as an error, and a caller that must tell the difference has to
  // check the code itself.
  return pad_right(label, 20);
}
