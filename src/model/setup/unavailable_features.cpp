#include "model/setup/unavailable_features.h"

#include <cstdio>
#include <string>

#include "database/work_arrays.h"
#include "model/setup_support.h"
#include "report/command_codes.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

struct UnavailableFeature {
  int32_t command_code;
  const char* feature;
};

// One row per command whose feature is not built yet; a row goes when its
// feature lands.
constexpr UnavailableFeature unavailable_features[] = {
    {26, "shell elements"},
    {39, "mass scaling"},
    {41, "mesh trimming"},
    {45, "forming"},
    {46, "element activation"},
    {47, "SPH"},
    {51, "wrap-up"},
    {57, "particle blast"},
    {84, "pre-stressed bolts"},
    {85, "particle blast"},
    {87, "SPH"},
    {88, "SPH"},
    {90, "mesh refinement"},
    {93, "merging of duplicated nodes"},
    {95, "SPH"},
    {106, "mesh transformation"},
    {109, "mesh transformation"},
    {112, "SPH"},
    {117, "rebar"},
    {118, "rebar"},
    {120, "powder burn"},
    {121, "rebar contact"},
    {122, "SPH"},
    {123, "SPH"},
    {124, "particle blast"},
    {125, "mesh refinement"},
    {127, "particle erosion"},
    {132, "particle blast"},
    {133, "particle blast"},
    {134, "particle blast"},
    {139, "pre-stressed bolts"},
    {153, "mesh redistribution"},
    {156, "SPH"},
};

[[noreturn]] void stop(const std::string& what) {
  if (progress_display == 1) clear_progress_line();
  std::printf(" Error: %s is not available in this build\n", what.c_str());
  exit_program(1);
}

// The name the command is reported under; the keyword word when that is
// blank (the component family, for one), never a bare "*".
std::string command_name(int32_t code) {
  const std::string name = reported_name(code);
  return name.empty() ? keyword_word(code) : name;
}

}  // namespace

std::string_view unavailable_feature(int32_t command_code) {
  for (const UnavailableFeature& row : unavailable_features)
    if (row.command_code == command_code) return row.feature;
  return {};
}

void stop_on_unavailable_features() {
  for (const UnavailableFeature& row : unavailable_features)
    if (entries_of(row.command_code) > 0)
      stop("*" + command_name(row.command_code) + " (" + row.feature + ")");
}
