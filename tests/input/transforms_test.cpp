// Transform composition over nested includes, the application helpers, and
// the small deck helpers.
#include "input/transforms.h"

#include "deck_fixture.h"

namespace {

class TransformTest : public DeckTest {
 protected:
  // A *TRANSFORM block as pass 1 writes it for an include: keyword, title,
  // scale and ID offsets, origin and translation, axes.
  void transform(const std::string& title, const std::string& scale_offsets,
                 const std::string& origin_shift = "", const std::string& axes = "") {
    card("*TRANSFORM");
    card("\"" + title + "\"");
    card(scale_offsets);
    card(origin_shift);
    card(axes);
  }
  void transform_end() {
    card("*TRANSFORM_END");
    card("1");
  }
  static std::vector<double> point(double x, double y, double z, int32_t t) {
    double p[3] = {x, y, z};
    transform_apply_point(p, t);
    return {p[0], p[1], p[2]};
  }
};

TEST_F(TransformTest, ScaleAboutAnOriginMovesTheOriginToTheTranslation) {
  transform("", "2,2,2", "1,0,0,0,0,0");
  card("*NODE");
  card("1,1,0,0");
  deck_parse_cards();
  EXPECT_EQ(point(1, 0, 0, 1), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(point(2, 0, 0, 1), (std::vector<double>{2, 0, 0}));
  double length = 1.5;
  transform_scale_length(length, 1);
  EXPECT_DOUBLE_EQ(length, 3.0);
  double direction[3] = {0, 1, 0};
  transform_apply_vector(direction, 1);  // scaling leaves directions alone
  EXPECT_EQ(std::vector<double>(direction, direction + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(reals(1)[4], 1.0);  // the node's sixth field holds its transform number
}

TEST_F(TransformTest, NestedTranslationsOffsetsAndTitlePath) {
  // Events 1, 2, -2, -1: entries inside both use entry 2, after the inner
  // end entry 3 (the outer one again), after both ends entry 4 (identity).
  transform("A", ",,,1000,0,0,0,7", "0,0,0,10,0,0");
  transform("B", ",,,200,0,0,0,3", "0,0,0,0,5,0");
  card("*CURVE");
  card("\"x\"");
  card("5,0,0,0,0");
  card("0.0,1.0");
  card("*NODE");
  card("5,0,0,0");
  card("-100,0,0,0");
  transform_end();
  card("*NODE");
  card("6,0,0,0");
  transform_end();
  card("*NODE");
  card("7,0,0,0");
  deck_parse_cards();

  EXPECT_EQ(point(0, 0, 0, 2), (std::vector<double>{10, 5, 0}));
  EXPECT_EQ(point(0, 0, 0, 3), (std::vector<double>{10, 0, 0}));
  EXPECT_EQ(point(0, 0, 0, 4), (std::vector<double>{0, 0, 0}));
  int32_t node = 0, element = 0, part = 0;
  transform_get_idata(node, element, part, 2);
  EXPECT_EQ(node, 1200);
  // Curve 5 gets the summed definition offset; its title the path.
  EXPECT_EQ(ints(23)[0], 5 + 10);
  EXPECT_EQ(chars(23).substr(0, 7), "A/B/x  ");
  // Node IDs: 5 + 1200 inside both, -100 (a special value) untouched, 6 +
  // 1000 in the outer one, 7 outside; the sixth field is the transform number.
  const std::vector<int32_t> nodes = ints(1);
  EXPECT_EQ(nodes, (std::vector<int32_t>{1205, -100, 1006, 7}));
  const std::vector<double> coords = reals(1);
  EXPECT_EQ(coords[4], 2.0);
  EXPECT_EQ(coords[14], 3.0);
  EXPECT_EQ(coords[19], 4.0);
}

TEST_F(TransformTest, AnEndWithNothingOpenComposesTheIdentity) {
  transform_end();
  card("*NODE");
  card("1,0,0,0");
  deck_parse_cards();
  EXPECT_EQ(point(3, 4, 5, 1), (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(point(3, 4, 5, 0), (std::vector<double>{3, 4, 5}));
}

TEST_F(TransformTest, SecondAxisIsMadeOrthogonalToTheFirst) {
  // Axis 1 along y, axis 2 leaning on it: the rotation maps x to y and y to
  // -x exactly, so lengths and angles are kept.
  transform("", "", "", "0,1,0,-1,1,0");
  deck_parse_cards();
  const std::vector<double> p = point(1, 1, 0, 1);
  EXPECT_NEAR(p[0], -1.0, 1e-12);
  EXPECT_NEAR(p[1], 1.0, 1e-12);
  double v[3] = {0, 1, 0};
  transform_apply_vector(v, 1);
  EXPECT_NEAR(v[0], -1.0, 1e-12);
  EXPECT_NEAR(v[1], 0.0, 1e-12);
}

TEST_F(TransformTest, ParallelAxesAreAnInputError) {
  transform("", "", "", "1,0,0,2,0,0");
  const std::string records = error_records_of_failing_pass();
  EXPECT_NE(records.find("Invalid directions"), std::string::npos) << records;
}

TEST_F(TransformTest, ObjectsAreFoundByBothKeys) {
  object_add(1, 7, 3, 4, std::string("steel\0junk", 10), "title");
  object_add(2, 7, 5, 6, "alu", "");
  MaterialObject found;
  EXPECT_EQ(object_lookup(2, 7, found), 2);
  EXPECT_EQ(found.data3, 5);
  EXPECT_EQ(object_lookup(1, 7, found), 1);
  EXPECT_EQ(found.first_name, pad_right("steel", 80));  // nothing after the zero byte
  EXPECT_EQ(object_lookup(1, 8, found), 0);
}

TEST(DeckHelpers, LeadingWordsParenthesesAndCase) {
  const std::vector<std::string_view> names = {"AIR", "SPH", "SOIL"};
  EXPECT_EQ(match_leading_word("SPH,3", names), 2);
  EXPECT_EQ(match_leading_word("SOIL(2)", names), 3);
  EXPECT_EQ(match_leading_word("SPHXXXXXXXSPH", names), 0);  // only ten characters count
  EXPECT_EQ(paren_integer("N( 12 )"), 12);
  EXPECT_EQ(paren_integer(")12("), 0);
  std::string text = "ABC%DEF";
  lowercase_to_percent(text, 7);
  EXPECT_EQ(text, "abc%DEF");
}

}  // namespace
