// Meshed components through the kestova executable: generated meshes run as
// the same mesh written by hand, number on above the deck's IDs, have the
// volumes (part masses) of their closed forms, and bad entries stop the run
// with the entry's file and line.
#include <cmath>

#include "mesh_edit/component_runs.h"

namespace {

using component_runs::ComponentRun;
using component_runs::RunFiles;
using kestova_run::number_rows;

const char* const steel_part = R"(*PART
"Block"
1, 1
*PART
"Other"
2, 1
*MAT_ELASTIC
"Light"
1, 1000.0, 2.1e11, 0.3
)";

TEST_F(ComponentRun, GeneratedBoxRunsAsTheBoxWrittenByHand) {
  for (const char* deck : {"generated_box.k", "written_box.k"}) copy_deck(deck, "mesh_edit");
  for (const char* history : {"node.out", "energy.out"}) {
    SCOPED_TRACE(history);
    const auto generated = rows_of("generated_box.k", history);
    const auto by_hand = rows_of("written_box.k", history);
    ASSERT_GT(generated.size(), 10u) << "the histories have rows over the run";
    EXPECT_EQ(generated, by_hand) << "IDs from 1, x fastest, elements in the same order";
  }
}

// Node IDs run on above the deck's largest, component after component, and
// each node sits where its box puts it (node.out at time 0: ID, x, y, z).
TEST_F(ComponentRun, ComponentsNumberOnAndPlaceTheirNodes) {
  write("moved_box.inc", R"(*COMPONENT_BOX
"Moved"
3, 2, 1, 1, 1, 0
0.0, 0.0, 0.0, 1.0, 1.0, 1.0
)");
  const std::string deck = std::string(R"(*NODE
100, 5.0, 5.0, 5.0
*COMPONENT_BOX
"Reversed corners"
1, 1, 2, 1, 1, 0
1.0, 0.5, 0.25, 0.0, 0.0, 0.0
*COMPONENT_BOX_IRREGULAR
"One bent edge"
2, 2, 4, 1, 1, 0
0,0,0, 1,0,0
1,1,0, 0,1,0
0,0,1, 1,0,1
1,1,1, 0,1,1
9, 0.5, -0.2, 0.0
*INCLUDE
moved_box.inc
0, 0, 0, 0, 0, 0, 0, 0
0.0, 0.0, 0.0, 10.0, 0.0, 0.0
)") + steel_part + R"(*TIME
1.0e-7
*OUTPUT
1.0e-7, 1.0e-7, 1.0
*OUTPUT_NODE
0, 101
*OUTPUT_NODE
0, 112
*OUTPUT_NODE
0, 114
*OUTPUT_NODE
0, 115
*OUTPUT_NODE
0, 133
*OUTPUT_NODE
0, 140
*END
)";
  write("numbering.k", deck);
  const RunFiles result = run_deck("numbering.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::map<int, std::array<double, 3>> at = first_positions(result.node_out);
  struct Case {
    int id;
    std::array<double, 3> x;
    const char* why;
  } cases[] = {
      {101, {0.0, 0.0, 0.0}, "after *NODE 100; the lower corner of reversed corners"},
      {112, {1.0, 0.5, 0.25}, "the upper corner is the box's last node"},
      {114, {0.25, -0.15, 0.0}, "the given edge becomes the parabola through its point"},
      {115, {0.5, -0.2, 0.0}, "the edge's middle node is the given point"},
      {133, {10.0, 0.0, 0.0}, "the third component numbers on; its include moves it once"},
      {140, {11.0, 1.0, 1.0}, "the moved box's upper corner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(at.count(c.id)) << c.id;
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(at.at(c.id)[d], c.x[d], 1e-5) << c.id;
  }
  // Masses: the box 1000 x 0.125 plus the moved unit box; the bent box is
  // the unit cube plus its bottom face's polygon (nodes at 0, -0.15, -0.2,
  // -0.15, 0 over quarters: area 0.125) tapering to nothing at its top.
  EXPECT_NEAR(part_mass(result.report, 1), 125.0, 1e-9);
  EXPECT_NEAR(part_mass(result.report, 2), 1062.5 + 1000.0, 1e-9);
}

// Every meshed kind moving at one velocity keeps its rigid motion: the
// kinetic energy is 1/2 m v^2 of the parts' masses at every row and the
// strain energy stays at rounding level. The masses are those of the
// closed forms: the box exactly, the solid pipe its hexagon exactly, the
// cylinder and the sphere slice below their round shapes.
TEST_F(ComponentRun, EveryKindMovesRigidlyWithItsClosedFormMass) {
  copy_deck("all_components.k", "mesh_edit");
  const RunFiles result = run_deck("all_components.k");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const double pi = 3.141592653589793, rho = 7850.0;
  const double box = part_mass(result.report, 1), rod = part_mass(result.report, 2),
               pipe = part_mass(result.report, 3), slice = part_mass(result.report, 4);
  EXPECT_NEAR(box, rho * 8e-6, 1e-6);
  EXPECT_LT(rod, rho * pi * 1e-4 * 0.04);
  EXPECT_GT(rod, 0.85 * rho * pi * 1e-4 * 0.04) << "an octagon of radius 0.01";
  EXPECT_NEAR(pipe, rho * 3.0 * std::sin(pi / 3) * 1e-4 * 0.04, 1e-6);
  EXPECT_LT(slice, rho * 4.0 / 3 * pi * 8e-6 / 3);
  EXPECT_GT(slice, 0.85 * rho * 4.0 / 3 * pi * 8e-6 / 3);
  const auto rows = number_rows(read(folder_ / "all_components_out" / "energy.out"));
  ASSERT_GT(rows.size(), 5u);
  const double bolt = part_mass(result.report, 5);
  EXPECT_GT(bolt, 0.0);
  const double kinetic = 0.5 * (box + rod + pipe + slice + bolt) * (9.0 + 16.0 + 144.0);
  for (const auto& row : rows) {
    EXPECT_NEAR(row[7], kinetic, 1e-4 * kinetic) << "time " << row[0];
    EXPECT_LT(std::fabs(row[1]), 1e-12 * kinetic) << "time " << row[0];
  }
  for (const char* type : {"box", "cylinder", "pipe", "sphere", "bolt"})
    EXPECT_NE(result.report.find(std::string("  Component type              ") + type + "\n"), std::string::npos);
}

// A deck without *NODE numbers its generated nodes from 1; a box count
// above 1000 is a warning and the box is built with that count.
TEST_F(ComponentRun, LargeCountWarnsAndBuildsEveryColumn) {
  write("wide.k", std::string(R"(*COMPONENT_BOX
"Wide"
1, 1, 1001, 1, 1, 0
0.0, 0.0, 0.0, 1.001, 0.01, 0.01
)") + steel_part + "*END\n");
  const RunFiles result = run_deck("wide.k", true);
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.errors.find("#W#COMPONENT_BOX#wide.k#3,3#Invalid discretization of component (1001)#"),
            std::string::npos)
      << result.errors;
  EXPECT_NEAR(part_mass(result.report, 1), 1000.0 * 1.001 * 1e-4, 1e-12);
  EXPECT_NE(result.report.find("  Nx                          1001"), std::string::npos);
}

// Bad entries stop the run with the message at the entry's card and field;
// without a title, card 1 is the entry's first line.
TEST_F(ComponentRun, BadEntriesStopAtTheirCard) {
  struct Case {
    const char* keyword;
    const char* entry;
    const char* record;
    const char* why;
  } cases[] = {
      {"BOX", "\"Flat\"\n1, 1, 1, 1, 1, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 0.0\n",
       "#E#COMPONENT_BOX#bad.k#       4#Zero volume of component#", "one zero extent"},
      {"BOX", "\"No part\"\n1, 7, 1, 1, 1, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n",
       "#E#COMPONENT_BOX#bad.k#3,2#Invalid part ID (7)#", "the part must exist"},
      {"BOX", "1, 7, 1, 1, 1, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n",
       "#E#COMPONENT_BOX#bad.k#2,2#Invalid part ID (7)#", "no title: card 1 is line 2"},
      {"BOX", "\"No columns\"\n1, 1, 0, 1, 1, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n",
       "#E#COMPONENT_BOX#bad.k#3,3#Invalid discretization of component (0)#", "a count below 1"},
      {"BOX", "\"No system\"\n1, 1, 1, 1, 1, 9\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n",
       "#E#COMPONENT_BOX#bad.k#3,6#Invalid coodinate system ID#", "an unknown coordinate system"},
      {"CYLINDER", "\"Negative\"\n1, 1, -1, 0\n0,0,0, 0,0,1, 0.5\n",
       "#E#COMPONENT_CYLINDER#bad.k#3,3#Invalid discretization of component#", "a negative count"},
      {"CYLINDER", "\"No radius\"\n1, 1, 1, 1\n0,0,0, 0,0,1, 0.0, 0.5\n",
       "#E#COMPONENT_CYLINDER#bad.k#4,7#Zero volume of component#", "radius 1 of 0"},
      {"CYLINDER", "\"No axis\"\n1, 1, 1, 1\n0,0,1, 0,0,1, 0.5\n",
       "#E#COMPONENT_CYLINDER#bad.k#       4#Zero volume of component#", "both ends at one point"},
      {"PIPE", "\"Three\"\n1, 1, 1, 3, 1, 0, 0\n0,0,0, 0,0,1, 0.5, 1.0\n",
       "#E#COMPONENT_PIPE#bad.k#3,4#Minimum number of elements in circumferential direction is 4#",
       "a full ring of three columns"},
      {"PIPE", "\"Half solid\"\n1, 1, 1, 4, 1, 0, 0\n0,0,0, 0,0,1, 0.0, 1.0\n0.5, 1.0\n",
       "#E#COMPONENT_PIPE#bad.k#5,1#Invalid value#", "an inner radius of 0 at one end only"},
      {"PIPE", "\"Inside out\"\n1, 1, 1, 4, 1, 0, 0\n0,0,0, 0,0,1, 1.0, 1.0\n",
       "#E#COMPONENT_PIPE#bad.k#       4#Zero volume of component#", "no wall"},
      {"PIPE", "\"No wall at P1\"\n1, 1, 1, 4, 1, 0, 0\n0,0,0, 0,0,1, 0.5, 1.0\n0.8, 0.8\n",
       "#E#COMPONENT_PIPE#bad.k#       5#Zero volume of component#", "no wall at the second end"},
      {"SPHERE", "\"No layers\"\n1, 1, 2, 0, 0, 90\n0,0,0, 1.0\n",
       "#E#COMPONENT_SPHERE#bad.k#3,4#Invalid discretization of component#", "a slice without layers"},
      {"SPHERE", "\"Full turn\"\n1, 1, 2, 3, 0, 360\n0,0,0, 1.0\n",
       "#E#COMPONENT_SPHERE#bad.k#3,6#Invalid discretization of component#", "a slice of a full turn"},
      {"SPHERE", "\"Negative\"\n1, 1, 2, 3, 0, 0\n0,0,0, 1.0, -0.5\n",
       "#E#COMPONENT_SPHERE#bad.k#4,5#Zero volume of component#", "a negative radius"},
      {"SPHERE", "\"No radius\"\n1, 1, 2, 3, 0, 0\n0,0,0, 0.0\n",
       "#E#COMPONENT_SPHERE#bad.k#4,4#Zero volume of component#", "radius 0"},
      {"SPHERE", "\"No wall\"\n1, 1, 2, 3, 0, 0\n0,0,0, 1.0, 1.0\n",
       "#E#COMPONENT_SPHERE#bad.k#4,5#Zero volume of component#", "two equal radii"},
      {"BOLT", "\"No washer thickness\"\n1, 1, 2, 2, 0, 0, 0\n10.0, 40.0, 20.0, 0.0\n",
       "#E#COMPONENT_BOLT#bad.k#4,4#Washer thickness must be defined#", "washers without thickness"},
      {"BOLT", "\"No table\"\n1, 1, 2, 0, 0, 0, 9\n10.0, 40.0, 20.0\n",
       "#E#COMPONENT_BOLT#bad.k#3,7#Invalid table ID#", "an unknown table"},
      {"BOLT", "\"Short rows\"\n1, 1, 2, 0, 0, 0, 5\n10.0, 40.0, 20.0\n*TABLE\n\"Rows\"\n5, 3, 0\n0, 0, 0\n",
       "#E#COMPONENT_BOLT#bad.k#3,7#Invalid number of data columns (3)#", "table rows of fewer than six values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write("bad.k", std::string("*COMPONENT_") + c.keyword + "\n" + c.entry + steel_part + "*END\n");
    const RunFiles result = run_deck("bad.k", true);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_NE(result.errors.find(c.record), std::string::npos) << result.errors;
  }
  write("bad.k", std::string(R"(*COMPONENT_BOX_IRREGULAR
"Bad edge"
1, 1, 1, 1, 1, 0
0,0,0, 1,0,0
1,1,0, 0,1,0
0,0,1, 1,0,1
1,1,1, 0,1,1
8, 0.5, -0.2, 0.0
)") + steel_part + "*END\n");
  const RunFiles result = run_deck("bad.k", true);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.errors.find("#E#COMPONENT_BOX#bad.k#8,1#Invalid value (8)#"), std::string::npos)
      << "edge numbers are 9 to 20\n"
      << result.errors;
}

}  // namespace
