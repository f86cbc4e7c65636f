// Logical expressions over a small hand-built model: the set algebra of
// parts with its precedence, brackets and ignored tokens, the look-up by ID,
// the room of the node lists, and the operands this build cannot resolve.
#include "numerics/expression/logical_expressions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "database/model_fixture.h"
#include "report/input_errors.h"
#include "numerics/curves/surface_builtins.h"
#include "numerics/expression/parameters.h"
#include "state/set_counts.h"

namespace {

// Ten nodes, parts with user IDs 11..14 (indices 1..4):
//   P11 hexl 1 on nodes 1..8
//   P12 tetl 1 on nodes 5 6 7 9
//   P13 a triangular shell on nodes 9 10 1 (fourth entry 0)
//   P14 tetl 2 on nodes 2 3 4 10, failed, and tetq 1 on nodes 3 4 10 (the
//       other places 0): so only 3 4 10
class LogicalExpressionTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    db_init();
    reset_parameter_table();
    // Errors of the text itself name the command its caller has named.
    error_context = ErrorContext{};
    set_error_context(command_logical_expression, 0, 0, 0);
    logical_expression_entries.clear();
    n_nodes = 10;
    n_parts = 4;
    element_count[family_hexl] = 1;
    element_count[family_tetl] = 2;
    element_count[family_tetq] = 1;
    n_shells = 1;
    put_i("ip_part_i2u", {11, 12, 13, 14});
    put_i("ip_hexl_pid", {1});
    put_i("ip_hexl_node", {1, 2, 3, 4, 5, 6, 7, 8});
    put_i("ip_hexl_fail", {0});
    put_i("ip_tetl_pid", {2, 4});
    put_i("ip_tetl_node", {5, 6, 7, 9, 2, 3, 4, 10});
    put_i("ip_tetl_fail", {0, 1});
    put_i("ip_tetq_pid", {4});
    put_i("ip_tetq_node", {3, 4, 10, 0, 0, 0, 0, 0, 0, 0});
    put_i("ip_tetq_fail", {0});
    put_i("ip_shell_pid", {3});
    put_i("ip_shell_node", {9, 10, 1, 0});
  }
  void TearDown() override {
    geometry_count = 0;
    logical_expression_entries.clear();
    ModelTest::TearDown();
  }

  // The selected nodes of a text, with a list store of 4 n_nodes entries
  // unless another room is given.
  static std::set<int32_t> select(const std::string& text, size_t store_entries = 40) {
    std::vector<int32_t> flags(static_cast<size_t>(n_nodes), 7);  // stale flags must go
    std::vector<int32_t> store(store_entries, 0);
    logical_expression_nodes(text, flags, store);
    return selected(flags);
  }
  static std::set<int32_t> selected(const std::vector<int32_t>& flags) {
    std::set<int32_t> nodes;
    for (size_t k = 0; k < flags.size(); ++k) {
      EXPECT_TRUE(flags[k] == 0 || flags[k] == 1) << "node " << k + 1;
      if (flags[k] == 1) nodes.insert(static_cast<int32_t>(k + 1));
    }
    return nodes;
  }
};

TEST_F(LogicalExpressionTest, SetAlgebraOfParts) {
  struct Case {
    const char* text;
    std::set<int32_t> nodes;
    const char* why;
  };
  const Case cases[] = {
      {"P11", {1, 2, 3, 4, 5, 6, 7, 8}, "a part: the nodes of its element"},
      {"P13", {1, 9, 10}, "a triangular shell: the missing corner flags nothing"},
      {"P14", {3, 4, 10}, "failed solid left out, empty places of tetq skipped"},
      {"P11|P12", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "union"},
      {"P11+P12", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "plus selects the union as well"},
      {"P11 P12", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "two operands side by side"},
      {"P11&P12", {5, 6, 7}, "intersection"},
      {"P11-P12", {1, 2, 3, 4, 8}, "difference"},
      {"-P12", {}, "a deselection from nothing"},
      {"P12-P11+P13", {1, 9, 10}, "signs left to right"},
      {"P11-P12 P13", {2, 3, 4, 8}, "an unsigned operand keeps the sign before it"},
      {"P11-P11&P14", {1, 2, 5, 6, 7, 8}, "& binds tighter than -"},
      {"(P11-P11)&P14", {}, "brackets first"},
      {"P11-P12|P14", {1, 2, 8}, "| binds tighter than -"},
      {"P11-(P12|P14)", {1, 2, 8}, "the same with brackets"},
      {"(P11-P12)|P14", {1, 2, 3, 4, 8, 10}, "brackets change the order"},
      {"((P11&P12)|P14)-P12", {3, 4, 10}, "nested brackets"},
      {"P11&P12|P13", {1, 5, 6, 7, 9, 10}, "& and | left to right"},
      {"N5|P12", {5, 6, 7, 9}, "a node reference is ignored"},
      {"NS2 P13 3.5", {1, 9, 10}, "node sets and numbers are ignored"},
      {"&P12", {5, 6, 7, 9}, "an operator without a left operand is dropped"},
      {"P12|", {5, 6, 7, 9}, "an operator without a right operand is dropped"},
      {"(N5)-P12+P13", {1, 9, 10}, "a bracket without operands vanishes"},
      {"", {}, "an empty text selects nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(select(c.text), c.nodes) << c.text << ": " << c.why;
}

TEST_F(LogicalExpressionTest, ListsAliveAtOneTimeMustFitTheStore) {
  // Each P11 is a list of 8 nodes; the store holds 40.
  EXPECT_EQ(select("P11 P11 P11 P11 P11").size(), 8u);
  // Combining releases the operands, so the result fits where they were.
  EXPECT_EQ(select("P11|P11|P11|P11|P11").size(), 8u);
  EXPECT_DB_STOP(select("P11 P11 P11 P11 P11 P11"),
                 "LOGICAL_EXPRESSION[^\n]*\n Not enough memory allocated");
}

TEST_F(LogicalExpressionTest, BadOperandsStopTheRun) {
  struct Case {
    const char* text;
    const char* regex;
  };
  const Case cases[] = {
      {"P11-PS3", "LOGICAL_EXPRESSION[^\n]*\n Empty set"},
      {"G3&P11", "LOGICAL_EXPRESSION[^\n]*\n Invalid geometry ID"},
      {"P11-P99", "LOGICAL_EXPRESSION[^\n]*\n Invalid part ID \\(99\\)"},
      {")P11(", "LOGICAL_EXPRESSION[^\n]*\n Unbalanced parentheses"},
      {"(P11", "LOGICAL_EXPRESSION[^\n]*\n Unbalanced parentheses"},
      {"Pa", "LOGICAL_EXPRESSION[^\n]*\n Invalid input format"},
  };
  for (const Case& c : cases) EXPECT_DB_STOP(select(c.text), c.regex) << c.text;
}

TEST_F(LogicalExpressionTest, GeometryOperandsSelectTheNodesInside) {
  // Node k at (k, 0, 0); geometry 3 a box from x 2.5 to 5.5.
  std::vector<double> xyz;
  for (int k = 1; k <= 10; ++k) xyz.insert(xyz.end(), {double(k), 0.0, 0.0});
  put_r("ip_node_coord", xyz);
  put_i("ip_ikey", {3, 0, 1, 0}, 54);
  std::vector<double> reals(21, 0.0);
  reals[5] = 2.5, reals[6] = -1, reals[7] = -1, reals[8] = 5.5, reals[9] = 1, reals[10] = 1;
  put_r("ip_rkey", reals, 54);
  geometry_count = 1;
  EXPECT_EQ(select("G3"), (std::set<int32_t>{3, 4, 5}));
  EXPECT_EQ(select("G3&P12"), (std::set<int32_t>{5}));
  EXPECT_EQ(select("P12-G3"), (std::set<int32_t>{6, 7, 9}));
}

TEST_F(LogicalExpressionTest, PartSetsSelectTheNodesOfTheirParts) {
  // Part set 3 holds parts 12 and 13.
  command_count[11] = 1;
  n_part_sets = 1;
  geometry_part_sets_built = 1;
  put_i("ip_part_set_id", {3});
  put_i("ip_part_set_ptr", {1, 3});
  put_i("ip_part_set_list", {12, 13});
  EXPECT_EQ(select("PS3"), (std::set<int32_t>{1, 5, 6, 7, 9, 10}));
  EXPECT_EQ(select("P11-PS3"), (std::set<int32_t>{2, 3, 4, 8}));
  command_count[11] = 0;
  n_part_sets = 0;
  geometry_part_sets_built = 0;
}

TEST_F(LogicalExpressionTest, ByIdUsesTheFirstEntryAndNamesIt) {
  logical_expression_entries = {{5, "P12"}, {7, "P11&P12"}, {7, "P13"}};
  std::vector<int32_t> flags(10, 0);
  logical_expression_nodes(7, flags, 24);
  EXPECT_EQ(selected(flags), (std::set<int32_t>{5, 6, 7}));
  EXPECT_EQ(error_context.command_code, command_logical_expression);
  EXPECT_EQ(error_context.entry_index, 2);
}

TEST_F(LogicalExpressionTest, UnknownIdNamesTheCallingCommand) {
  std::vector<int32_t> flags(10, 0);
  // No deck files logical expressions, so every ID is unknown there.
  EXPECT_DB_STOP(logical_expression_nodes(3, flags, 24),
                 "INITIAL_VELOCITY[^\n]*\n Invalid logical expression ID");
  logical_expression_entries = {{5, "P12"}};
  EXPECT_DB_STOP(logical_expression_nodes(3, flags, 20),
                 "BC_MOTION[^\n]*\n Invalid logical expression ID");
}

}  // namespace
