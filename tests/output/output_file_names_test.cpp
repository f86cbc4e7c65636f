// Output file names follow the "o=" prefix.
#include "output/output_file_names.h"

#include <gtest/gtest.h>

#include "run/run_control.h"

namespace {

TEST(OutputFileNames, PrefixIsPutBeforeEveryName) {
  const struct {
    const char* prefix;
    const char* error_file;
    const char* attention_file;
  } cases[] = {
      {"", "kestova.err", "kestova.att"},
      {"  run1/ ", "run1/kestova.err", "run1/kestova.att"},
  };
  for (const auto& c : cases) {
    output_prefix = c.prefix;
    set_output_file_names();
    EXPECT_EQ(output_file_names.error_file, c.error_file);
    EXPECT_EQ(output_file_names.attention_file, c.attention_file);
  }
  output_prefix.clear();
  set_output_file_names();
}

}  // namespace
