#include "model/setup/unavailable_features.h"

#include <cstdio>
#include <string>

#include "database/command_codes.h"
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

[[noreturn]] void stop(const std::string& what) { stop_not_available(what.c_str()); }

// The subtype (1 NODE, 2 COORDINATE) is the entry's only integer.
constexpr int32_t detonation_point_subtype_int = 1;

// The keyword as the user wrote it (the first entry's), not the name error
// reports print for the code: *PBLAST_DETONATION is reported as
// MAP_RESULTS, which would send the user looking for a keyword not in the
// deck.
std::string written_keyword(int32_t code) {
  std::string word = keyword_word(code);
  if (code == command_detonation_point) {
    const int32_t subtype = entry_int(code, 1, detonation_point_subtype_int);
    if (subtype == 1) word += "_NODE";
    if (subtype == 2) word += "_COORDINATE";
  }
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
    if (row.command_code == command_detonation_point && entries_of(command_sph_fluid) > 0) continue;
    if (entries_of(row.command_code) > 0)
      stop("*" + written_keyword(row.command_code) + " (" + row.feature + ")");
  }
}
