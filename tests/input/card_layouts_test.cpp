// Every keyword's layout read back from a one-entry deck: the deck is
// generated from the layout table itself (one distinct value per field), read
// by deck pass 2 in fixed columns and in comma format, inside and outside a
// unit block, and the records are checked field by field.
#include "input/card_layouts.h"

#include <cstdio>

#include "deck_fixture.h"
#include "report/command_codes.h"

namespace {

int32_t integer_value(int32_t field) { return 100 + field; }
// The one field of *UNIT_SYSTEM names a system, 0 to 7.
int32_t integer_value(const KeywordLayout& layout, int32_t field) {
  return layout.command_code == command_unit_system ? 2 : integer_value(field);
}
double real_value(int32_t field) { return field + 0.25; }
// A function's expression names a deck parameter; other texts are words.
std::string text_value(const KeywordLayout& layout, const CardField& spec, int32_t field) {
  if (layout.command_code == 76 && spec.width >= 80) return "%fp*2";
  return "T" + std::to_string(field);
}

std::string field_text(const KeywordLayout& layout, const CardField& spec, int32_t field) {
  if (spec.kind == FieldKind::real) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", real_value(field));
    return text;
  }
  if (spec.kind == FieldKind::text) return text_value(layout, spec, field);
  return std::to_string(integer_value(layout, field));
}

// The data cards of one entry. A card whose first field is an 80- or
// 160-column text is always read in fixed columns, so it is written so.
std::vector<std::string> data_cards(const KeywordLayout& layout, bool comma) {
  std::vector<std::string> cards(static_cast<size_t>(layout.card_count));
  for (int32_t x = 1; x <= static_cast<int32_t>(layout.fields.size()); ++x) {
    const CardField& spec = layout.fields[x - 1];
    std::string& card = cards[spec.card - 1];
    const CardField& first = *std::find_if(layout.fields.begin(), layout.fields.end(),
                                           [&](const CardField& f) { return f.card == spec.card; });
    const bool long_text = first.kind == FieldKind::text && first.width >= 80;
    const std::string text = field_text(layout, spec, x);
    if (comma && !long_text) {
      card += (card.empty() ? "" : ",") + text;
    } else {
      card += spec.kind == FieldKind::text ? pad_right(text, spec.width) : pad_left(text, spec.width);
    }
  }
  return cards;
}

struct Expected {
  std::vector<int32_t> ints;
  std::vector<double> reals;
  std::string chars;
  std::vector<int32_t> int_references;
  std::vector<double> real_references;
};

Expected expected_records(const KeywordLayout& layout, int32_t family_code, int32_t subtype,
                          int32_t unit_system) {
  Expected e;
  // *TRANSFORM and *TRANSFORM_END add a transform event before their data.
  const int32_t transform_number = layout.command_code == 74 || layout.command_code == 142 ? 1 : 0;
  if (layout.title_width > 0) e.chars = pad_right("title", layout.title_width);
  if (layout.id_line == 1) {
    e.ints.push_back(77);
    e.int_references.push_back(0);
  }
  for (int32_t x = 1; x <= static_cast<int32_t>(layout.fields.size()); ++x) {
    const CardField& spec = layout.fields[x - 1];
    switch (spec.kind) {
      case FieldKind::integer: {
        int32_t v = integer_value(layout, x);
        if (layout.command_code == 108) {
          // *INCLUDE_BINARY keeps its card's unit system, and its transform
          // ID unless that is 0.
          if (x == layout.transform_field && v == 0) v = transform_number;
        } else {
          if (x == layout.subtype_field) v = subtype;
          if (x == layout.transform_field) v = transform_number;
        }
        if (layout.command_code == 76 && x == 7) v = unit_system;  // the function's unit system
        e.ints.push_back(v);
        e.int_references.push_back(0);
        break;
      }
      case FieldKind::list:
        e.ints.push_back(1);
        e.ints.push_back(integer_value(x));
        break;
      case FieldKind::real: {
        double v = real_value(x);
        // Inside the unit block each field converts by its quantity; curves
        // convert by the quantities of their header instead, which here name
        // no convertible quantity.
        const int32_t quantity = convertible_quantity_code(field_quantity_code(family_code, x));
        if (unit_system != 0 && family_code != 23 && quantity != 0) {
          v = unit_factor_between(v, quantity, unit_system, 1);
        }
        if (x == layout.transform_field) v = transform_number;
        e.reals.push_back(v);
        e.real_references.push_back(0.0);
        break;
      }
      case FieldKind::text:
        // A function's expression text brings the values of the 100
        // parameters its operands may name (its first operand names one, 42).
        if (layout.command_code == 76) {
          e.reals.push_back(42.0);
          e.reals.resize(e.reals.size() + 99, 0.0);
        }
        e.chars += pad_right(text_value(layout, spec, x), spec.width);
        break;
    }
  }
  if (layout.repeated_card != 0) {
    e.ints.push_back(set_end_marker);
    e.reals.push_back(real_end_marker);
    e.chars += "*";
    e.int_references.push_back(set_end_marker);
    e.real_references.push_back(real_end_marker);
  }
  return e;
}

struct Variant {
  bool comma;
  int32_t unit_system;  // 0: no unit block
  const char* name;
};

class LayoutTableTest : public DeckTest, public testing::WithParamInterface<Variant> {};

TEST_P(LayoutTableTest, EveryKeywordReadsBackFieldByField) {
  const Variant variant = GetParam();
  for (const KeywordLayout& layout : all_keyword_layouts()) {
    SCOPED_TRACE(std::string(layout.keyword) + " " + variant.name);
    TearDown();
    SetUp();
    const std::string keyword_card = "*" + std::string(layout.keyword);
    const KeywordMatch match = match_keyword(deck_line(keyword_card));
    ASSERT_EQ(match.kind, KeywordKind::command);
    ASSERT_EQ(match.command_code, layout.command_code);
    const int32_t code = layout.command_code;
    register_parameter("fp", 42.0);

    // A unit block converts into the deck's declared system (SI here, as
    // pass 1 would take it from a *UNIT_SYSTEM card).
    if (variant.unit_system != 0) deck_unit_system = 1;
    if (variant.unit_system != 0) card("~CONVERT_FROM_MMTONS");
    card(keyword_card);
    if (layout.title_width > 0) card("\"title\"");
    if (layout.id_line == 1) card("77");
    const int32_t first_line = 2;  // the first card after the keyword, title or data
    for (const std::string& text : data_cards(layout, variant.comma)) card(text);
    if (variant.unit_system != 0) card("~END_CONVERT");
    card("*END");
    deck_parse_cards();

    const Expected e = expected_records(layout, match.family_code, std::max(0, match.subtype),
                                        variant.unit_system);
    EXPECT_EQ(command_count[code], 1);
    EXPECT_EQ(ints(code, "ip_ipos"),
              (std::vector<int32_t>{1, first_line + (variant.unit_system != 0 ? 1 : 0)}));
    EXPECT_EQ(ints(code), e.ints);
    EXPECT_EQ(reals(code), e.reals);
    EXPECT_EQ(chars(code), e.chars);
    if (layout.function_data == 1) {
      EXPECT_EQ(ints(code, "ip_ifcn"), e.int_references);
      EXPECT_EQ(reals(code, "ip_rfcn"), e.real_references);
    }
    // The entry widths agree with what one entry stored (a list field and
    // the function parameters are outside them; the title is inside, so the
    // text of entry k starts k - 1 widths in).
    const bool has_list = std::any_of(layout.fields.begin(), layout.fields.end(),
                                      [](const CardField& f) { return f.kind == FieldKind::list; });
    EXPECT_EQ(entry_width[code][0] + (has_list ? 2 : 0), static_cast<int64_t>(e.ints.size()));
    EXPECT_EQ(entry_width[code][1] + (code == 76 ? 100 : 0), static_cast<int64_t>(e.reals.size()));
    EXPECT_EQ(entry_width[code][3], static_cast<int64_t>(e.chars.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LayoutTableTest,
                         testing::Values(Variant{false, 0, "fixed"}, Variant{true, 0, "comma"},
                                         Variant{false, 2, "fixed, MMTONS block"},
                                         Variant{true, 2, "comma, MMTONS block"}),
                         [](const testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.comma ? "Comma" : "Fixed") +
                                  (info.param.unit_system != 0 ? "InUnitBlock" : "");
                         });

TEST(CardLayouts, EveryCodeHasOneLayoutAndFamiliesTakeTheirMembersIdClasses) {
  std::vector<int32_t> codes;
  for (const KeywordLayout& layout : all_keyword_layouts()) {
    EXPECT_EQ(std::count(codes.begin(), codes.end(), layout.command_code), 0) << layout.keyword;
    codes.push_back(layout.command_code);
    EXPECT_LE(layout.fields.size(), static_cast<size_t>(max_entry_fields));
  }
  // MAT_METAL (family 1003) adds the D class on field 9; MAT_ELASTIC keeps
  // the family's classes.
  KeywordLayout metal;
  KeywordLayout elastic;
  ASSERT_TRUE(find_keyword_layout(9, 1003, metal));
  ASSERT_TRUE(find_keyword_layout(9, 1001, elastic));
  EXPECT_EQ(metal.id_class[9], id_class_definition);
  EXPECT_EQ(elastic.id_class[9], id_class_none);
  EXPECT_EQ(metal.id_class[1], id_class_material);
  // With an ID line the classes shift by one position: *BC_MOTION's ID line
  // is a definition ID, its field 2 an entity-typed ID.
  KeywordLayout motion;
  ASSERT_TRUE(find_keyword_layout(20, 20, motion));
  EXPECT_EQ(motion.id_class[1], id_class_definition);
  EXPECT_EQ(motion.id_class[3], id_class_entity_type);
  EXPECT_FALSE(find_keyword_layout(48, 48, motion));  // an obsolete keyword's code
}

}  // namespace
