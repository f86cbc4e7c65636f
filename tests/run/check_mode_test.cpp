// The "m=" option's flags and the version text.
#include <gtest/gtest.h>

#include "run/run_control.h"

namespace {

TEST(CheckModeFlags, BitsOfTheNumberAndThePreprocessingFlag) {
  const struct {
    int32_t value;
    int32_t flags[10];
    const char* reason;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "any m= option turns on pre-processing mode"},
      {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "bit 0: compact error reports"},
      {9, {1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "bit 3: card echo"},
      {511, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "bits 0 to 8"},
  };
  for (const auto& c : cases) {
    set_check_mode_flags(c.value);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(check_mode_flags[k], c.flags[k]) << c.reason << ", flag " << k;
  }
  for (int32_t& flag : check_mode_flags) flag = 0;
}

TEST(VersionText, PaddedTo25Characters) {
  EXPECT_EQ(version_text(), "version 4.0.2614         ");
}

}  // namespace
