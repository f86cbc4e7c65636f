#include "restart/unregistered_state.h"

#include <cstdint>
#include <cstdio>
#include <array>

#include "database/work_arrays.h"
#include "state/sensor_counts.h"
#include "state/run_control.h"

namespace {

struct UnregisteredArea {
  const char* feature;
  bool (*in_use)();
};

// Every area's run state is in the dump today (the springback relaxation's
// samples since it joined the registry; *INITIAL_CONTACT and
// *INITIAL_CONTACT_LEGACY seed the contact data in the work arrays once, at
// set-up, and are carried with them). An area whose state the dump lacks
// gets a row: its feature and the test of its use.
constexpr std::array<UnregisteredArea, 0> areas{};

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
