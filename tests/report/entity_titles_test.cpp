// Titles of command entries as the reports print them.
#include <gtest/gtest.h>

#include <string>

#include "report/text_fields.h"

namespace {

// Checks that a title comes back shifted to the left and cut or padded to the given length, with a
// placeholder for a blank one, and that the flag tells the two apart.
TEST(EntityTitles, TitleOrPlaceholder) {
  const struct {
    std::string title;
    int32_t length;
    int32_t has_title;
    std::string shown;
    const char* why;
  } cases[] = {
      {std::string(80, ' '), 80, 0, "-no title-" + std::string(70, ' '), "a blank title"},
      {"   Plate" + std::string(72, ' '), 80, 1, "Plate" + std::string(75, ' '),
       "leading blanks move to the end"},
      {"Plate", 0, 0, "", "a length of 0 holds no title"},
      {"Plate", -3, 0, "", "nor does a negative length"},
      {"        Wall", 8, 0, "-no titl", "only the first length characters count, and the placeholder is cut to them"},
      {"Steel plate", 5, 1, "Steel", "a longer title is cut to the length"},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no case expects, so a call that leaves the flag unset fails.
    int32_t has_title = -1;
    EXPECT_EQ(title_or_default(c.title, c.length, has_title), c.shown) << c.why;
    EXPECT_EQ(has_title, c.has_title) << c.why;
  }
}

}  // namespace
