// docs/material-verification.md holds one table row per material type this
// build runs: a type registered without a row fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>

#include "materials/material_types.h"

namespace verification_table_test {

TEST(MaterialVerificationTable, EveryRegisteredTypeHasARow) {
  std::ifstream in(KESTOVA_DECKS "/../../docs/material-verification.md");
  ASSERT_TRUE(in) << "docs/material-verification.md is missing";
  std::set<int32_t> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Rows start "| <type> | *MAT_...".
    if (line.size() < 4 || line[0] != '|') continue;
    size_t at = 1;
    while (at < line.size() && line[at] == ' ') ++at;
    size_t end = at;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end > at && end < line.size() && line[end] == ' ')
      rows.insert(std::stoi(line.substr(at, end - at)));
  }
  int32_t registered = 0;
  for (int32_t type = 1; type <= max_material_type; ++type) {
    if (!material_type_available(type)) continue;
    ++registered;
    EXPECT_TRUE(rows.count(type) == 1) << "material type " << type << " has no row";
  }
  EXPECT_GT(registered, 30);
}

}  // namespace verification_table_test
