// Models whose run state the restart dump does not carry: none today, so
// no feature is named for a model that uses them all.
#include "restart/unregistered_state.h"

#include <gtest/gtest.h>

#include "database/work_arrays.h"
#include "state/physics_counts.h"
#include "state/mesh_counts.h"
#include "state/sensor_counts.h"
#include "state/run_control.h"

namespace {

TEST(UnregisteredState, EveryAreaIsCarried) {
  // A model of parts (1), materials (9), curves (23), external loads (52,
  // 79), thermal analysis, *CONTACT (110), *CONTACT_LEGACY (25), selective
  // mass scaling (37, 66, 131), output sensors (100), output sections (157),
  // *KWIL (138), *REGULARIZE (129), *SPECIMEN (155), *INITIAL_CONTACT (116),
  // *INITIAL_CONTACT_LEGACY (71), *SPRINGBACK (40) with its switch on and
  // field functions is carried whole.
  const int32_t carried[] = {1, 9, 23, 52, 79, 110, 25, 37, 66, 131, 100, 157, 138, 129, 155, 116, 71, 40};
  for (const int32_t code : carried) command_count[code] = 1;
  n_sensors = 1;
  n_fields = 1;
  thermal_active = 1;
  springback_active = 1;
  EXPECT_EQ(unregistered_state_feature(), "");
  for (const int32_t code : carried) command_count[code] = 0;
  n_sensors = 0;
  n_fields = 0;
  thermal_active = 0;
  springback_active = 0;
}

}  // namespace
