// The command names and the reporter's keyword table give the same codes:
// each named keyword card reads as its code, and every code of the keyword
// table has exactly one name.
#include "database/command_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "report/command_codes.h"

namespace command_names_test {

struct NamedCommand {
  const char* name;
  int32_t code;
  const char* keyword;
};

constexpr NamedCommand named_commands[] = {
#define COMMAND(name, code, keyword) {#name, code, keyword},
#include "database/command_codes.def"
#undef COMMAND
};

TEST(CommandNames, EachKeywordReadsAsItsCode) {
  for (const NamedCommand& c : named_commands) {
    const KeywordMatch match = match_keyword(std::string("*") + c.keyword);
    EXPECT_EQ(match.kind, KeywordKind::command) << c.name << ": *" << c.keyword;
    EXPECT_EQ(match.command_code, c.code) << c.name << ": *" << c.keyword;
  }
}

TEST(CommandNames, EveryCodeOfTheKeywordTableHasOneName) {
  std::map<int32_t, int> names_of;
  for (const NamedCommand& c : named_commands) ++names_of[c.code];
  for (const auto& [code, count] : names_of) EXPECT_EQ(count, 1) << "code " << code;
  for (const KnownKeyword& k : known_keywords()) {
    if (k.kind != KeywordKind::command) continue;
    EXPECT_EQ(names_of.count(k.command_code), 1u) << "*" << k.name << " (code " << k.command_code
                                                  << ") has no name";
  }
}

}  // namespace command_names_test
