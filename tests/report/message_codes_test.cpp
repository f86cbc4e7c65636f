// The message names and the reporter's text table name the same messages:
// every name has its text, every text has exactly one name, and a number
// keeps one name.
#include "database/message_codes.h"

#include <gtest/gtest.h>

#include <map>

#include "report/input_messages.h"

namespace message_codes_test {

struct NamedMessage {
  const char* name;
  int32_t number;
};

constexpr NamedMessage named_messages[] = {
#define MESSAGE(name, number) {#name, number},
#include "database/message_codes.def"
#undef MESSAGE
};

TEST(MessageCodes, EveryNameHasItsText) {
  for (const NamedMessage& m : named_messages) {
    // An unknown keyword is reported by its word and the nearest keyword, not by a text.
    if (m.number == message_unknown_card) {
      EXPECT_TRUE(input_message_text(m.number).empty()) << m.name;
      continue;
    }
    EXPECT_FALSE(input_message_text(m.number).empty()) << m.name << " = " << m.number;
  }
}

TEST(MessageCodes, EveryTextHasOneName) {
  std::map<int32_t, int> names_of;
  for (const NamedMessage& m : named_messages) ++names_of[m.number];
  for (const auto& [number, count] : names_of) EXPECT_EQ(count, 1) << "message " << number;
  for (int32_t number = -1; number <= 1000; ++number) {
    if (input_message_text(number).empty()) continue;
    EXPECT_EQ(names_of.count(number), 1u) << "message " << number << " has text but no name";
  }
}

}  // namespace message_codes_test
