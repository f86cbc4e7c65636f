#include "restart/unregistered_state.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "database/work_arrays.h"
#include "state/sensor_counts.h"
#include "state/run_control.h"

namespace {

bool any_command(std::initializer_list<int32_t> codes) {
  for (const int32_t code : codes)
    if (command_count[code] > 0) return true;
  return false;
}

struct UnregisteredArea {
  const char* feature;
  bool (*in_use)();
};

// Command code: *SPRINGBACK 40. (*INITIAL_CONTACT and
// *INITIAL_CONTACT_LEGACY seed the contact data in the work arrays once, at
// set-up, and are carried with them.)
constexpr UnregisteredArea areas[] = {
    // The set-up releases the command records, so the switch names it too.
    {"*SPRINGBACK", [] { return springback_active == 1 || any_command({40}); }},
};

}  // namespace

std::string unregistered_state_feature() {
  for (const UnregisteredArea& area : areas)
    if (area.in_use()) return area.feature;
  return {};
}

void refuse_dump_of_unregistered_state() {
  const std::string feature = unregistered_state_feature();
  if (feature.empty()) return;
  std::printf(" Error: restart dumps of models with %s are not available in this build\n",
              feature.c_str());
  std::fflush(stdout);
  exit_program(1);
}
