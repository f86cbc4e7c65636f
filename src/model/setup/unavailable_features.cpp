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
    {51, "wrap-up"},
    {57, "particle blast"},
    {85, "particle blast"},
};

constexpr int32_t code_sph_fluid = 47;
constexpr int32_t code_detonation_point = 85;

[[noreturn]] void stop(const std::string& what) {
  if (progress_display == 1) clear_progress_line();
  std::printf(" Error: %s is not available in this build\n", what.c_str());
  exit_program(1);
}

// The keyword the deck wrote (*PBLAST_DETONATION, not the name its input
// errors are reported under), else the reported name; never a bare "*".
std::string command_name(int32_t code) {
  const std::string word = keyword_word(code);
  return word.empty() ? reported_name(code) : word;
}

}  // namespace

std::string_view unavailable_feature(int32_t command_code) {
  for (const UnavailableFeature& row : unavailable_features)
    if (row.command_code == command_code) return row.feature;
  return {};
}

void stop_on_unavailable_features() {
  for (const UnavailableFeature& row : unavailable_features) {
    // The SPH set-up reads the detonation point of its programmed-burn sets.
    if (row.command_code == code_detonation_point && entries_of(code_sph_fluid) > 0) continue;
    if (entries_of(row.command_code) > 0)
      stop("*" + command_name(row.command_code) + " (" + row.feature + ")");
  }
}
