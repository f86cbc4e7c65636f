// The "m=" option's flags and the version text.
#include <gtest/gtest.h>

#include "run/check_mode.h"
#include "state/run_control.h"

namespace {

// Flags 0 to 7 follow the bits of the number and flag 9 is set by any value: 9 = 8 + 1 sets flags
// 0, 3 and 9. From 255 on, flag 8 is set as well.
TEST(CheckModeFlags, BitsOfTheNumberAndThePreprocessingFlag) {
  const struct {
    int32_t value;
    int32_t flags[10];
    int32_t output;
    const char* reason;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, "any m= option turns on pre-processing mode"},
      {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, "bit 0: compact error reports, output off"},
      {4, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 1, "bit 2 keeps the output on"},
      {9, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, "bit 3: card echo"},
      {255, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, "255 sets all ten flags, output stays on"},
      {4096, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, "any larger value too"},
  };
  for (const auto& c : cases) {
    // The call only adds flags, so each case has to start from zeros, and from output on, to show
    // what its own number does.
    for (int32_t& flag : check_mode_flags) flag = 0;
    output_enabled = 1;
    set_check_mode_flags(c.value);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(check_mode_flags[k], c.flags[k]) << c.reason << ", flag " << k;
    EXPECT_EQ(output_enabled, c.output) << c.reason;
  }
  // A second option adds its bits; flags of clear bits keep their value.
  for (int32_t& flag : check_mode_flags) flag = 0;
  set_check_mode_flags(1);
  set_check_mode_flags(4);
  EXPECT_EQ(check_mode_flags[0], 1);
  EXPECT_EQ(check_mode_flags[2], 1);
  for (int32_t& flag : check_mode_flags) flag = 0;
  output_enabled = 1;
}

// The text itself has 16 characters, so nine spaces follow it.
TEST(VersionText, PaddedTo25Characters) {
  EXPECT_EQ(version_text(), "version 4.0.2614         ");
}

}  // namespace
