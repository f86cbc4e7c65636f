// Output file names follow the "o=" output folder.
#include "output/output_file_names.h"

#include <gtest/gtest.h>

#include "run/run_control.h"

namespace {

TEST(OutputFileNames, FolderIsPutBeforeEveryName) {
  const struct {
    const char* prefix;
    const char* error_file;
    const char* attention_file;
    const char* prefix_after;
    const char* why;
  } cases[] = {
      {"", "kestova.err", "kestova.att", "", "blank: the working folder"},
      {"  run1/ ", "run1/kestova.err", "run1/kestova.att", "run1/", "trimmed"},
      {"run1", "run1/kestova.err", "run1/kestova.att", "run1/", "separator added to the option"},
      {"/tmp/a/b", "/tmp/a/b/kestova.err", "/tmp/a/b/kestova.att", "/tmp/a/b/", "absolute folder"},
  };
  for (const auto& c : cases) {
    output_prefix = c.prefix;
    set_output_file_names();
    EXPECT_EQ(output_file_names.error_file, c.error_file) << c.why;
    EXPECT_EQ(output_file_names.attention_file, c.attention_file) << c.why;
    EXPECT_EQ(output_prefix, c.prefix_after) << c.why;
  }
  output_prefix.clear();
  set_output_file_names();
}

}  // namespace
