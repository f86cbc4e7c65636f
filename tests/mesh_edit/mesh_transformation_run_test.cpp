// *TRANSFORM_MESH_CYLINDRICAL, *TRANSFORM_MESH_CARTESIAN and
// *REDISTRIBUTE_MESH_CARTESIAN through the kestova executable: where the
// set-up puts the nodes (node.out at time 0), the order the entries run
// in, and the entries refused with their card and field.
#include <cmath>
#include <string>

#include "mesh_edit/component_runs.h"
#include "mesh_edit/mesh_redistribution.h"

namespace {

using component_runs::ComponentRun;
using component_runs::RunFiles;

// A unit cube of one linear hexahedron (nodes 1-8) and a loose column of
// nodes 11-15 on the x axis at 0, 0.25, 0.5, 0.75 and 1 (node 13 at the
// middle), tied to nothing, with node output for every node.
std::string cube_deck(const std::string& commands) {
  std::string deck = R"(*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*PART
"Cube"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*COORDINATE_SYSTEM_FIXED
"Global"
1, 0.0, 0.0, 0.0, 0, 0
1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*TIME
1.0e-9
*OUTPUT
1.0e-9, 1.0e-9, 1.0
)";
  for (int id = 1; id <= 8; ++id) deck += "*OUTPUT_NODE\n0, " + std::to_string(id) + "\n";
  return deck + commands + "*END\n";
}

void expect_at(const std::map<int, std::array<double, 3>>& at, int id, std::array<double, 3> x, const char* why) {
  SCOPED_TRACE(why);
  ASSERT_TRUE(at.count(id)) << id;
  for (int d = 0; d < 3; ++d) EXPECT_NEAR(at.at(id)[d], x[d], 1e-4) << "node " << id << " axis " << d;
}

// Cylindrical entries 5 and 2 (a quarter turn about x each) and a
// Cartesian entry 3 (x moved by y) run in the order 2, 3, 5: node 5 at
// (0, 0, 1) turns to (0, -1, 0), moves to (-1, -1, 0), turns to (-1, 0, -1).
// Deck order (5, 2, 3) would leave it at (0, 0, -1).
TEST_F(ComponentRun, TransformationsRunInAscendingId) {
  write("order.k", cube_deck(R"(*FUNCTION
7
90
*FUNCTION
8
y
*TRANSFORM_MESH_CYLINDRICAL
"Second turn"
5, 6, 1, 1, 0, 0, 0, 7
*TRANSFORM_MESH_CYLINDRICAL
"First turn"
2, 6, 1, 1, 0, 0, 0, 7
*TRANSFORM_MESH_CARTESIAN
"Shear"
3, 6, 1, 0, 8, 0, 0
)"));
  const RunFiles result = run_deck("order.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const auto at = first_positions(result.node_out);
  expect_at(at, 5, {-1.0, 0.0, -1.0}, "turn, shear, turn");
  expect_at(at, 4, {0.0, -1.0, 0.0}, "(0, 1, 0): turn to (0, 0, 1), no shear at y = 0, turn");
  expect_at(at, 1, {0.0, 0.0, 0.0}, "the origin stays");
  const size_t section = result.report.find("[ TRANSFORM MESH ]");
  ASSERT_NE(section, std::string::npos);
  const size_t two = result.report.find("  TRANSFORMATION ID           2\n", section);
  const size_t three = result.report.find("  TRANSFORMATION ID           3\n", section);
  const size_t five = result.report.find("  TRANSFORMATION ID           5\n", section);
  EXPECT_LT(two, three);
  EXPECT_LT(three, five);
  EXPECT_NE(five, std::string::npos) << result.report.substr(section, 2000);
  EXPECT_NE(result.report.find("  Number of nodes             8\n"), std::string::npos);
}

// The position variables of the cylindrical frame (axis x): theta from e2
// toward e3, R the distance from the axis, z the axial coordinate. Each
// function moves the node along the axis by its value.
TEST_F(ComponentRun, CylindricalPositionVariables) {
  struct Case {
    const char* function;
    int node;
    std::array<double, 3> x;
    const char* why;
  } cases[] = {
      {"theta", 5, {90.0, 0.0, 1.0}, "node 5 on +e3: theta 90"},
      {"theta", 7, {46.0, 1.0, 1.0}, "node 7 half-way between e2 and e3: 45"},
      {"theta", 2, {1.0, 0.0, 0.0}, "on the axis theta is 0"},
      {"R", 7, {1.0 + std::sqrt(2.0), 1.0, 1.0}, "node 7 at (1, 1, 1): R is sqrt 2"},
      {"z", 2, {2.0, 0.0, 0.0}, "z is the axial coordinate, as x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("vars.k", cube_deck(std::string("*FUNCTION\n7\n") + c.function + R"(
*TRANSFORM_MESH_CYLINDRICAL
"Axial"
1, 6, 1, 1, 0, 0, 7, 0
)"));
    const RunFiles result = run_deck("vars.k");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    expect_at(first_positions(result.node_out), c.node, c.x, c.function);
  }
}

// A node on the negative e2 axis has theta -180: in a frame whose e2 is
// -y, node 4 at (0, 1, 0) lies on -e2 (the frame's axis is still x).
TEST_F(ComponentRun, ThetaOnTheNegativeSecondAxis) {
  write("minus.k", cube_deck(R"(*COORDINATE_SYSTEM_FIXED
"Flipped"
2, 0.0, 0.0, 0.0, 0, 0
1.0, 0.0, 0.0, 0.0, -1.0, 0.0
*FUNCTION
7
theta
*CURVE
"Constant"
9
0.0, 0.5
1.0, 3.0
*TRANSFORM_MESH_CYLINDRICAL
"Axial by angle"
1, 0, 4, 2, 0, 0, 7, 0
*TRANSFORM_MESH_CARTESIAN
"Curve at 0"
2, 0, 2, 0, 0, 0, 9
)"));
  const RunFiles result = run_deck("minus.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const auto at = first_positions(result.node_out);
  expect_at(at, 4, {-180.0, 1.0, 0.0}, "theta -180 on -e2");
  expect_at(at, 2, {1.0, 0.0, 0.5}, "the curve's value at 0 along z");
}

// The radial displacement follows the side of the surface: about an axis
// along the cube's centre line every corner lies on an outer surface (its
// faces' normals point away from the axis), so fid2 moves it outward by
// 0.1 and the inner surface's fid1 is not used.
TEST_F(ComponentRun, OuterSurfaceTakesTheOuterRadialDisplacement) {
  write("radial.k", cube_deck(R"(*COORDINATE_SYSTEM_FIXED
"Centre line"
2, 0.0, 0.5, 0.5, 0, 0
1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*FUNCTION
7
0.5
*FUNCTION
8
0.1
*TRANSFORM_MESH_CYLINDRICAL
"Swell"
1, 6, 1, 2, 7, 8, 0, 0
)"));
  const RunFiles result = run_deck("radial.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const double s = 0.1 / std::sqrt(2.0);
  const auto at = first_positions(result.node_out);
  expect_at(at, 1, {0.0, -s, -s}, "corner (0, 0, 0) away from the axis");
  expect_at(at, 7, {1.0, 1.0 + s, 1.0 + s}, "corner (1, 1, 1) away from the axis");
}

// Equal decks give equal meshes: a random term is drawn from a generator
// reseeded before each transformation, so two runs agree to the bit.
TEST_F(ComponentRun, RandomTermsRepeatFromRunToRun) {
  write("random.k", cube_deck(R"(*FUNCTION
7
0.01*rnd()
*TRANSFORM_MESH_CARTESIAN
"Noise"
1, 6, 1, 0, 7, 7, 7
)"));
  const RunFiles first = run_deck("random.k");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const RunFiles second = run_deck("random.k");
  EXPECT_EQ(first.node_out, second.node_out);
  const auto at = first_positions(first.node_out);
  ASSERT_TRUE(at.count(7));
  EXPECT_NE(at.at(7)[0], 1.0) << "the noise moved the node";
}

// Refused entries stop the run at their card and field.
TEST_F(ComponentRun, BadTransformationsStopAtTheirField) {
  struct Case {
    const char* commands;
    const char* record;
    const char* why;
  } cases[] = {
      {"*TRANSFORM_MESH_CARTESIAN\n0, 6, 1, 0, 0, 0, 0\n", "#E#TRANSFORM_MESH_CARTESIAN#bad.k#43,1#Invalid command ID#",
       "an ID of 0 could never run"},
      {"*TRANSFORM_MESH_CARTESIAN\n4, 6, 1, 0, 0, 0, 0\n*TRANSFORM_MESH_CYLINDRICAL\n4, 6, 1, 1, 0, 0, 0, 0\n",
       "#E#TRANSFORM_MESH_CARTESIAN#bad.k#43,1#Multiply defined transformation ID#",
       "one ID twice across the keywords: the Cartesian entries count after the cylindrical ones"},
      {"*TRANSFORM_MESH_CYLINDRICAL\n4, 6, 1, 0, 0, 0, 0, 0\n", "#43,4#Invalid coodinate system ID#",
       "the cylindrical frame is required"},
      {"*TRANSFORM_MESH_CARTESIAN\n4, 6, 1, 0, 12, 0, 0\n", "#43,5#Invalid curve/function ID#", "no function 12"},
      {"*TRANSFORM_MESH_CARTESIAN\n4, 6, 3, 0, 0, 0, 0\n", "#43,3#Invalid entity ID#", "no part 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("bad.k", cube_deck(c.commands));
    const RunFiles result = run_deck("bad.k");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.errors.find(c.record), std::string::npos) << result.errors;
  }
}

// A *TRIM deck is checked and echoed, then runs (a line without seed node
// on a linear hexahedron cuts nothing).
TEST_F(ComponentRun, TrimLinesAreEchoedThenTheRunGoesOn) {
  write("trim.k", cube_deck("*TRIM\n6, 1, 0, 0.0, 0.0, 0.0, 1.0, 0.0, 0\n0.5, -1.0, 0.0\n0.5, 2.0, 0.0\n"));
  const RunFiles result = run_deck("trim.k");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output.find("is not available in this build"), std::string::npos) << result.output;
  EXPECT_NE(result.report.find("[ TRIM LINES ]"), std::string::npos);
  EXPECT_NE(result.report.find("0.5000     -1.0000      0.0000"), std::string::npos) << result.report;
}

// The grading of one coordinate between a point and the box bounds.
TEST(GradedCoordinate, ClosedForms) {
  struct Case {
    double v, c, lo, hi, c1, c2, expected;
    const char* why;
  } cases[] = {
      {0.5, 0.0, 0.0, 1.0, 2.0, 0.0, 0.25, "power 2 moves f = 0.5 to 0.25"},
      {0.5, 0.0, 0.0, 1.0, 1.0, 0.0, 0.5, "power 1 moves nothing"},
      {0.5, 0.0, 0.0, 1.0, 0.0, 1.0, (std::exp(0.5) - 1) / (std::exp(1.0) - 1), "rate 1: 0.3775"},
      {-0.5, 0.0, -1.0, 1.0, 2.0, 0.0, -0.25, "the lower side toward its own bound"},
      {1.0, 0.0, 0.0, 1.0, 2.0, 0.0, 1.0, "a box face stays"},
      {0.0, 0.0, -1.0, 1.0, 0.0, 3.0, 0.0, "the point stays"},
      {0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, "a box of no extent: 0/0, the node stays"},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(graded_coordinate(c.v, c.c, c.lo, c.hi, c.c1, c.c2), c.expected, 1e-12) << c.why;
  EXPECT_NEAR((std::exp(0.5) - 1) / (std::exp(1.0) - 1), 0.3775, 5e-5);
}

// A column of four linear hexahedra along x (0 to 1 by quarters, unit
// section): nodes 4i+1 .. 4i+4 at x = i/4, node 4i+1 on the x axis.
std::string column_deck(const std::string& commands) {
  std::string deck = "*NODE\n";
  for (int i = 0; i <= 4; ++i) {
    const std::string x = std::to_string(0.25 * i);
    const int a = 4 * i;
    deck += std::to_string(a + 1) + ", " + x + ", 0.0, 0.0\n" + std::to_string(a + 2) + ", " + x + ", 1.0, 0.0\n" +
            std::to_string(a + 3) + ", " + x + ", 1.0, 1.0\n" + std::to_string(a + 4) + ", " + x + ", 0.0, 1.0\n";
  }
  deck += "*ELEMENT_SOLID\n";
  for (int i = 1; i <= 4; ++i) {
    const int a = 4 * (i - 1);
    deck += std::to_string(i) + ", 1";
    for (int k = 1; k <= 8; ++k) deck += ", " + std::to_string(a + k);
    deck += "\n";
  }
  deck += R"(*PART
"Column"
1, 1
*MAT_ELASTIC
"Steel"
1, 7850.0, 2.1e11, 0.3
*COORDINATE_SYSTEM_FIXED
"Turned: x along y, y along x"
3, 0.0, 0.0, 0.0, 0, 0
0.0, 1.0, 0.0, 1.0, 0.0, 0.0
*TIME
1.0e-9
*OUTPUT
1.0e-9, 1.0e-9, 1.0
)";
  for (int id = 1; id <= 17; id += 4) deck += "*OUTPUT_NODE\n0, " + std::to_string(id) + "\n";
  return deck + commands + "*END\n";
}

// Power grading toward x = 0 along x (c1 = 2): the quarter nodes go to the
// squares of their fractions, the box faces stay. In the turned frame the
// same grading is asked for along its second axis, which is global x; its
// first axis (global y) has nodes only on the box faces.
TEST_F(ComponentRun, RedistributionGradesTowardThePoint) {
  struct Case {
    const char* entry;
    const char* why;
  } cases[] = {
      {"1\n6, 1, 1, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n", "global frame, along x"},
      {"1\n6, 1, 2, 2.0, 0.0, 3\n0.0, 0.0, 0.0\n", "turned frame, along its second axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("grade.k", column_deck(std::string("*REDISTRIBUTE_MESH_CARTESIAN\n\"Graded\"\n") + c.entry));
    const RunFiles result = run_deck("grade.k");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const auto at = first_positions(result.node_out);
    const double expected[5] = {0.0, 0.0625, 0.25, 0.5625, 1.0};
    for (int i = 0; i <= 4; ++i) expect_at(at, 4 * i + 1, {expected[i], 0.0, 0.0}, "f squared");
    EXPECT_NE(result.report.find("[ REDISTRIBUTE MESH CARTESIAN ]"), std::string::npos);
    EXPECT_NE(result.report.find("  Number of nodes             20\n"), std::string::npos);
  }
}

// Direction 0 grades nothing, yet echoes its entry and counts its nodes.
TEST_F(ComponentRun, RedistributionDirectionZeroEchoesAndCounts) {
  write("none.k", column_deck("*REDISTRIBUTE_MESH_CARTESIAN\n\"Idle\"\n4\n6, 1, 0, 2.0, 0.0, 0\n0.5, 0.5, 0.5\n"));
  const RunFiles result = run_deck("none.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  expect_at(first_positions(result.node_out), 5, {0.25, 0.0, 0.0}, "unmoved");
  EXPECT_NE(result.report.find("  Command ID                  4\n"), std::string::npos) << result.report;
  EXPECT_NE(result.report.find("  Number of nodes             20\n"), std::string::npos);
}

// Refused redistribution entries stop the run at their card and field.
TEST_F(ComponentRun, BadRedistributionsStopAtTheirField) {
  struct Case {
    const char* entries;
    const char* record;
    const char* why;
  } cases[] = {
      {"1\n6, 1, 1, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n*REDISTRIBUTE_MESH_CARTESIAN\n1\n6, 1, 1, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n",
       "#E#REDISTRIBUTE_MESH#bad.k#56,1#Multiply defined command ID#", "one command ID twice"},
      {"0\n6, 1, 1, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n", "#E#REDISTRIBUTE_MESH#bad.k#52,1#Invalid command ID#", "ID 0"},
      {"1\n6, 1, 8, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n", "#E#REDISTRIBUTE_MESH#bad.k#53,3#Invalid directions#",
       "direction 8"},
      {"1\n6, 1, 1, -1.0, 0.0, 0\n0.0, 0.0, 0.0\n", "#53,4#Invalid c1 and/or c2#", "negative c1"},
      {"1\n6, 1, 1, 2.0, 1.0, 0\n0.0, 0.0, 0.0\n", "#53,5#Invalid c1 and/or c2#", "both gradings"},
      {"1\n6, 1, 1, 0.0, 0.0, 0\n0.0, 0.0, 0.0\n", "#53,4#Invalid c1 and/or c2#", "neither grading"},
      {"1\n6, 1, 1, 2.0, 0.0, 0\n0.0, 2.0, 0.0\n",
       "#54,2#Point of highest node density is outside domain#", "the point beyond the box in y"},
      {"1\n6, 1, 1, 2.0, 0.0, 9\n0.0, 0.0, 0.0\n", "#53,6#Invalid coodinate system ID#", "no system 9"},
      {"1\n6, 5, 1, 2.0, 0.0, 0\n0.0, 0.0, 0.0\n", "#53,2#Invalid entity ID#", "no part 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("bad.k", column_deck(std::string("*REDISTRIBUTE_MESH_CARTESIAN\n") + c.entries));
    const RunFiles result = run_deck("bad.k");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.errors.find(c.record), std::string::npos) << result.errors;
  }
}

}  // namespace
