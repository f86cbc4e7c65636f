/*
 * Turns numbered warning flags into readable text for the log and the screen. One table pairs flag
 * numbers with messages; the lookup scans it, and the closing summary asks the lookup for each
 * flag that is set. The header goes to the attention log line by line and then, in shorter form,
 * to the screen. Both writers return at once while output_enabled is 0.
 */
#include "report/attention.h"

#include <cstdio>
#include <string>
#include <vector>

#include "report/report_writers.h"
#include "report/text_fields.h"
#include "state/run_control.h"

namespace {

struct FlagText {
  int32_t flag;
  std::string_view text;
};

// Numbers have gaps (4, and 28 to 40), so an entry is found by its flag value, not by its
// position.
constexpr FlagText flag_texts[] = {
    {1, "Nodes are located on both sides of a symmetry plane"},
    {2, "There are initial contact penetrations"},
    {3, "Suspicious input parameters in *PBLAST"},
    {5, "There are elements with bad aspect ratio"},
    {6, "Large tolerance in *MERGE definition"},
    {7, "Empty part set"},
    {8, "Empty node set"},
    {9, "Suspicious material data"},
    {10, "Rigid slave part in constraint based *MERGE"},
    {11, "Suspiciously large symmetry plane tolerance"},
    {12, "Using dump file that was generated with a different solver version"},
    {13, "Empty element set"},
    {14, "Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY"},
    {15, "Curve used beyond its last data point"},
    {16, "Suspicious time step scale factor"},
    {17, "Please define ID's to the contact commands"},
    {18, "The penalty stiffness (pfac) in *CONTACT_SUPER should be positive"},
    {19, "SPH subsycling is possible, but requires dt_min=dt_max>0 in *TIME"},
    {20, "Contact calculations on the CPU are slow. It is recommended to activate GPU "
         "acceleration"},
    {21, "*PROP_THERMAL is normally used together with *INITIAL_TEMPERATURE"},
    {22, "There are unreferenced parameters (*PARAMETER) in the command file"},
    {23, "Failed to position point connectors (*CONNECTOR_SPOT_WELD)"},
    {24, "Failed to connect glue line (*CONNECTOR_GLUE_LINE)"},
    {25, "Output intervals follow an open termination time (termination curve): no output "
         "during the run"},
    {26, "Charge inside a solid or nearer to a face than the blast fits reach (*LOAD_AIR_BLAST)"},
    {27, "A number seems to run over into the next field (fixed columns)"},
    {41, "Refinement level above 100, refined at level 100 (*REFINE)"},
    {42, "Trim line that cuts none of its parts (*TRIM)"},
    {43, "Rebar outside every solid element (*ELEMENT_REBAR, *COMPONENT_REBAR)"},
};

constexpr int header_width = 70;

}  // namespace

// Returns the first entry whose number matches, or an empty view when there is none. The view
// points at a string literal, so it stays valid for the whole run.
std::string_view warning_flag_text(int32_t flag) {
  for (const FlagText& entry : flag_texts) {
    if (entry.flag == flag) return entry.text;
  }
  return {};
}

void write_log_header(std::string_view version_text) {
  if (output_enabled == 0) return;
  const std::string product =
      "KESTOVA Osna Solver (" + std::string(trim_right(version_text)) + ")";
  const std::string blank_line(header_width, ' ');
  attention_int(blank_line, 0, header_width, 0);
  // This line gets 100 columns instead of 70: the fixed text takes 23, which leaves 77 for the
  // version.
  attention_int(pad_right(" " + product, 100), 0, 100, 0);
  attention_int(blank_line, 0, header_width, 0);
  attention_int(pad_right(" This is a log file that reports suspicious input parameters", header_width),
                0, header_width, 0);
  attention_int(std::string(header_width, '-'), 0, header_width, 0);

  const std::string banner[] = {"", product, ""};
  write_screen_lines(banner, true);
}

void attention_summary() {
  if (output_enabled == 0) return;
  std::vector<std::string> lines;
  // Reads indices 1 to 100, so warning_flags needs at least 101 elements. Messages come out in
  // ascending flag order, whatever the order of the table.
  for (int32_t flag = 1; flag <= 100; ++flag) {
    // Only the value 1 counts as set; any other value is passed over.
    if (warning_flags[flag] != 1) continue;
    if (lines.empty()) lines.push_back("Attention:");
    const std::string_view text = warning_flag_text(flag);
    if (!text.empty()) lines.push_back(" " + std::string(text));
  }
  // The heading is added with the first set flag, so an empty list means that none was set.
  if (lines.empty()) return;
  lines.push_back("");
  write_screen_lines(lines, false);
}
