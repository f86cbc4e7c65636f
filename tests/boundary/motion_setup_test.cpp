// *BC_MOTION from deck to records to steps: node sets given a velocity curve
// and a fixed face, the reactions and rows of "prescribed.out", the run
// report, conflicting records, the completion of quadratic faces and the
// input errors of the set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary_fixture.h"
#include "motion_deck.h"
#include "numerics/curves/surface_builtins.h"

namespace {

using Vec = std::array<double, 3>;

// Nodes 1, 2 (set 10) pulled along x by curve 5 (2 + 3t); nodes 3, 4 (set
// 20) fixed. Entry 1 has a title, both have IDs.
const std::string pull_and_hold =
    "*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 0.0, 1.0, 0.0\n4, 1.0, 1.0, 0.0\n"
    "*CURVE\n5\n0, 2\n1, 5\n"
    "*SET_NODE\n10\n1, 2\n*SET_NODE\n20\n3, 4\n" +
    bc_motion("1, 10, 0, 0, 0, 0, 0.0, 0.0", {"1, 1, 5, 1.0, 0"}, "\"pull\"\n11\n") +
    bc_motion("1, 20, 7, 0, 0, 0, 0.0, 0.0", {}, "12\n");

class MotionSetup : public BoundaryTest {
 protected:
  // Moves every node by v dt, as the nodal integration would.
  static void move_nodes(double dt) {
    // Nodes are numbered from 1 and the accessors take that number, so the loop runs to n_nodes
    // inclusive. The tests call this after step(), so the positions advance with the velocities
    // that step() has just prescribed.
    for (int32_t n = 1; n <= n_nodes; ++n) {
      for (int c = 0; c < 3; ++c) coordinates(n)[c] += velocity(n)[c] * dt;
    }
  }
  // The external forces are one flat array of three components per node. The product is formed in
  // 64 bits so that it cannot overflow a 32-bit node count.
  static void clear_external_forces() {
    for (int64_t k = 0; k < 3 * int64_t{n_nodes}; ++k) ra[ip_node_eforce + k] = 0.0;
  }
};

// Nodes 3 and 4 start with a velocity of 0.5, so the test shows that step() removes it before
// move_nodes() could carry them off. The positions can therefore be compared exactly at the end.
TEST_F(MotionSetup, VelocityCurveIsFollowedAndFixedNodesHold) {
  model(pull_and_hold);
  setup_bc_motion();
  ASSERT_EQ(input_error_state, 0);
  set(velocity(3), {0.5, 0, 0});
  set(velocity(4), {0, 0.5, 0});
  const double dt = 0.1;
  // The four steps start at t = 0, 0.1, 0.2 and 0.3, where curve 5 gives 2.0, 2.3, 2.6 and 2.9.
  // Their sum 9.8 times dt moves node 2 from x = 1 to x = 1.98.
  for (int32_t k = 0; k < 4; ++k) {
    const double t = k * dt;
    // External forces are cleared by hand before each step, so that nothing a step adds to them is
    // carried into the next one.
    clear_external_forces();
    step(t, dt);
    for (int32_t n : {1, 2}) EXPECT_NEAR(velocity(n)[0], 2.0 + 3.0 * t, 1e-12) << "t " << t;
    for (int32_t n : {3, 4}) EXPECT_EQ(vec(velocity(n)), (Vec{0, 0, 0})) << "t " << t;
    move_nodes(dt);
  }
  EXPECT_EQ(vec(coordinates(3)), (Vec{0, 1, 0}));
  EXPECT_EQ(vec(coordinates(4)), (Vec{1, 1, 0}));
  // The pulled nodes moved by the integral of the velocity steps.
  EXPECT_NEAR(coordinates(2)[0], 1.0 + dt * (2.0 + 2.3 + 2.6 + 2.9), 1e-12);
}

// The forces on nodes 3 and 4 sum to (5, 7, 9), and entry 2 reports the negated sum. Entry 1 gets
// no force on its nodes, so its reaction columns stay zero while its motion columns are filled.
TEST_F(MotionSetup, ReactionsAreTheNegatedForces) {
  model(pull_and_hold);
  setup_bc_motion();
  set(velocity(3), {0.5, 0, 0});
  set(velocity(4), {0, 0.5, 0});
  set(force(3), {1, 2, 3});
  set(force(4), {4, 5, 6});
  // Setting the elapsed time equal to the interval makes the next step write its rows. It has to
  // be set before step().
  history_elapsed = history_interval;  // a history output step
  step(0.0, 0.1);
  // The work of the records (their reactions, and the kinetic energy of a
  // velocity set or stopped at once) is booked by the velocity update from
  // the velocities the nodes had: nothing goes through the external forces.
  for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(vec(external_force(n)), (Vec{0, 0, 0})) << n;
  // Previous-step reaction of entry 2: the negated forces, moments F x r.
  EXPECT_EQ((Vec{entry_data(2)[6], entry_data(2)[7], entry_data(2)[8]}), (Vec{-5, -7, -9}));
  // The moment is taken about the global origin with the reaction, the negated force. Node 3 at
  // (0, 1, 0) gives (3, 0, -1) and node 4 at (1, 1, 0) gives (6, -6, 1), which add up to (9, -6,
  // 0).
  EXPECT_EQ((Vec{entry_data(2)[30], entry_data(2)[31], entry_data(2)[32]}), (Vec{9, -6, 0}));
  // With the elapsed time back at zero the second step is not an output step, so the expected text
  // holds rows for time 0 alone.
  history_elapsed = 0.0;
  step(0.1, 0.1);

  // The file is closed before it is read back, since rows still in the stream's buffer would be
  // missing from the comparison.
  close_output_unit(prescribed_out_unit, false);
  // The id column counts the entries, 1 and 2, and does not show the command IDs 11 and 12. In the
  // row of entry 2 the magnitudes come first: sqrt(25 + 49 + 81) = 12.450 for the force and
  // sqrt(81 + 36) = 10.817 for the moment. Entry 1 shows the displacement 2.0 * 0.1 = 0.2 and the
  // velocity 2.0, each as a magnitude and again as components.
  EXPECT_EQ(read_file("prescribed.out"),
            "#----------------------------------------------------------------------------------|"
            "--------|\n"
            "#                                      title                                       |"
            "   id   |\n"
            "#----------------------------------------------------------------------------------|"
            "--------|\n"
            "#%pull (1)" + std::string(72, ' ') + "         1\n"
            "#%" + std::string(80, ' ') + "         2\n"
            "#\n"
            " 0.000000E+00         1  0.00000E+00  0.00000E+00  0.20000E+00  0.20000E+01"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
            "  0.20000E+00  0.00000E+00  0.00000E+00  0.20000E+01  0.00000E+00  0.00000E+00\n"
            " 0.000000E+00         2  0.12450E+02  0.10817E+02  0.00000E+00  0.00000E+00"
            " -0.50000E+01 -0.70000E+01 -0.90000E+01  0.90000E+01 -0.60000E+01  0.00000E+00"
            "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\n");
}

// The argument of fxr is the command ID 12, not the entry number 2. The x forces 1 and 4 give the
// reaction -5, and the function can be evaluated once step() has stored it.
TEST_F(MotionSetup, FunctionsReadTheReactionOfTheCommandId) {
  model(pull_and_hold + "*FUNCTION\n9\nfxr(12)\n");
  setup_bc_motion();
  set(force(3), {1, 2, 3});
  set(force(4), {4, 5, 6});
  step(0.0, 0.1);
  double value = 0.0;
  // load_curve() takes the internal number, so the user ID 9 of the function is translated first.
  load_curve(curve_u2i(9, 0), 0.0, value);
  EXPECT_EQ(value, -5.0);
}

TEST_F(MotionSetup, RunReportSection) {
  model(pull_and_hold);
  setup_bc_motion();
  const std::string report = run_report();
  const size_t at = report.find("[ BC MOTION ]");
  ASSERT_NE(at, std::string::npos);
  // The comparison runs from the section title to the end of the report, so a section printed
  // after this one would make the test fail. Code 7 appears as XYZ, a missing title as "not
  // defined", and entry 2 has no prescribed-velocity block because its motion cards are
  // blank-valued.
  EXPECT_EQ(report.substr(at),
            "[ BC MOTION ]\n"
            "\n"
            "  DEFINITION                  1\n"
            "  COMMAND ID                  11\n"
            "  TITLE                       pull\n"
            "  Node set ID                 10\n"
            "  Translational constraint    none\n"
            "  Rotational constraint       none\n"
            "  Coord. system ID (transl)   global\n"
            "  Coord. system ID (rot)      global\n"
            "  Number of nodes             2\n"
            "\n"
            "  Prescribed velocity:\n"
            "  Direction                   X\n"
            "  Curve ID                    5\n"
            "  Curve scale factor          1.0\n"
            "\n"
            "  DEFINITION                  2\n"
            "  COMMAND ID                  12\n"
            "  TITLE                       not defined\n"
            "  Node set ID                 20\n"
            "  Translational constraint    XYZ\n"
            "  Rotational constraint       none\n"
            "  Coord. system ID (transl)   global\n"
            "  Coord. system ID (rot)      global\n"
            "  Number of nodes             2\n"
            "\n");
}

// Two commands on degree of freedom x of node 1.
struct ConflictCase {
  // The reason is printed through SCOPED_TRACE, so a failure inside the loop names its case.
  const char* reason;
  // An empty second card means that the deck has one command. An empty motion string puts a blank
  // line in place of the first motion card, because the list handed to bc_motion() still has one
  // element.
  std::string first, first_motion, second, second_motion;
  bool conflict;
};

// The last two numbers of card 1 are the activation and termination times. The first two cases use
// the same pair of windows, meeting at 1.0e-3, and differ only in the order of the commands, which
// decides whether there is a conflict. In the third case the clash lies within a single command,
// between its translational code and its motion card.
const ConflictCase conflict_cases[] = {
    {"velocity to 1e-3, then fixed from 1e-3: the later command takes over",
     "0, 1, 0, 0, 0, 0, 0.0, 1.0e-3", "1, 1, 5, 1.0, 0", "0, 1, 1, 0, 0, 0, 1.0e-3, 0.0", "",
     false},
    {"fixed from 1e-3, then velocity to 1e-3: the later command overlaps the earlier",
     "0, 1, 1, 0, 0, 0, 1.0e-3, 0.0", "", "0, 1, 0, 0, 0, 0, 0.0, 1.0e-3", "1, 1, 5, 1.0, 0",
     true},
    {"a direction-1 card and code X in one command", "0, 1, 1, 0, 0, 0, 0.0, 0.0",
     "1, 1, 5, 1.0, 0", "", "", true},
    {"two fixed records never conflict", "0, 1, 1, 0, 0, 0, 0.0, 0.0", "",
     "0, 1, 7, 0, 0, 0, 0.0, 0.0", "", false},
};

// Each case builds its own model and checks either for the conflict message or for a clean set-up
// with the expected order of records.
TEST_F(MotionSetup, ConflictingNodeRecords) {
  for (const ConflictCase& c : conflict_cases) {
    SCOPED_TRACE(c.reason);
    std::string deck = "*NODE\n1, 0.0, 0.0, 0.0\n*CURVE\n5\n0, 2\n1, 5\n" +
                       bc_motion(c.first, {c.first_motion});
    if (!c.second.empty()) deck += bc_motion(c.second, {c.second_motion});
    model(deck);
    if (c.conflict) {
      // The set-up runs inside a callback so that the helper can hand back the error records it
      // wrote as text to search.
      const std::string errors = error_records_of([] { setup_bc_motion(); });
      EXPECT_NE(errors.find("#E#BC_MOTION#deck.k#"), std::string::npos) << errors;
      EXPECT_NE(errors.find("#Conflicting node definitions#"), std::string::npos) << errors;
    } else {
      setup_bc_motion();
      // The arguments are node 1 and degree of freedom 1, the x translation on which every case
      // acts.
      EXPECT_EQ(input_error_state, 0);
      // Later commands stand first in the list of the node's x records.
      const auto records = node_records(1, 1);
      ASSERT_FALSE(records.empty());
      // The third number of a record is the number of the command it came from, so the front
      // record must be from command 2 whenever there is one.
      EXPECT_EQ(records.front()[2], c.second.empty() ? 1 : 2);
    }
    // GoogleTest calls SetUp() and TearDown() once around the whole test, so the loop renews the
    // global model state itself. Ending on SetUp() leaves a fixture for the final TearDown().
    TearDown();
    SetUp();
  }
}

// One quadratic quadrilateral face: corners 1-4, edge nodes 5 (1-2), 6 (2-3),
// 7 (3-4), 8 (4-1), interior node 9; its edges and face as the mesh tables
// hold them.
class QuadraticFace : public MotionSetup {
 protected:
  // All nodes sit at the origin because the selection works on connectivity and not on positions.
  // The mesh tables are added after model() and must be in place before setup_bc_motion() is
  // called.
  void build(const std::string& selection_deck, const std::string& card1) {
    std::string nodes = "*NODE\n";
    for (int32_t n = 1; n <= 9; ++n) nodes += std::to_string(n) + ", 0.0, 0.0, 0.0\n";
    model(nodes + selection_deck + bc_motion(card1));
    n_edges = 4;
    create("ip_edge_1", 24, "i");
    // Each edge takes six entries in the table, of which the first three are filled: the two
    // corners and then the node between them.
    const int32_t edges[4][3] = {{1, 2, 5}, {2, 3, 6}, {3, 4, 7}, {4, 1, 8}};
    for (int e = 0; e < 4; ++e) {
      for (int k = 0; k < 3; ++k) ia[ip_edge_1 + 6 * e + k] = edges[e][k];
    }
    n_faces = 1;
    create("ip_face_1", 6, "i");
    const int32_t face[5] = {1, 2, 3, 4, 4};
    for (int k = 0; k < 5; ++k) ia[ip_face_1 + k] = face[k];
    // The two values are 1-based bounds into the list created below, the second one past the end.
    // Face 1 therefore owns entries 1 to 5, which are nodes 5 to 9: its edge nodes and the
    // interior node.
    create("ip_face_4", 2, "i");
    ia[ip_face_4] = 1;
    ia[ip_face_4 + 1] = 6;
    create("ip_face_5", 5, "i");
    for (int k = 0; k < 5; ++k) ia[ip_face_5 + k] = 5 + k;
  }
};

// The set names the corners alone, so nodes 5 to 9 can receive records only through the completion
// of the face.
TEST_F(QuadraticFace, AllCornersSelectEdgeAndInteriorNodes) {
  build("*SET_NODE\n10\n1, 2, 3, 4\n", "1, 10, 1, 0, 0, 0, 0.0, 0.0");
  setup_bc_motion();
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Edges 1-2 and 2-3 have both corners selected and keep nodes 5 and 6. Edges 3-4 and 4-1 lack
// corner 4, so nodes 7 and 8 lose their selection, and so does interior node 9, although the set
// names them all.
TEST_F(QuadraticFace, PartOfTheCornersDeselectsWhatTheyDoNotBound) {
  // The set names nodes 7, 8 and 9 too, but corner 4 is missing.
  build("*SET_NODE\n10\n1, 2, 3, 5, 6, 7, 8, 9\n", "1, 10, 1, 0, 0, 0, 0.0, 0.0");
  setup_bc_motion();
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1, 2, 3, 5, 6}));
}

// Entity type 3 refers to a face set by its ID. No node set is defined, so every selected node
// comes from the face.
TEST_F(QuadraticFace, FaceSetSelectsItsFaceWithEdgeAndInteriorNodes) {
  build("", "3, 30, 1, 0, 0, 0, 0.0, 0.0");
  face_set_count = 1;
  create("ip_face_set_id", 1, "i");
  create("ip_face_set_ptr", 2, "i");
  create("ip_face_set_list", 1, "i");
  ia[ip_face_set_id] = 30;
  // The bounds 1 and 2 are again 1-based with the end excluded, which gives set 30 one list entry,
  // face 1.
  ia[ip_face_set_ptr] = 1;
  ia[ip_face_set_ptr + 1] = 2;
  ia[ip_face_set_list] = 1;
  setup_bc_motion();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Input errors of the set-up: the deck is *NODE (lines 1-2), *CURVE (3-6),
// *SET_NODE (7-9), then *BC_MOTION from line 10, card 1 on line 11.
struct ErrorCase {
  const char* reason;
  // An empty motion string means the blank-valued card here, and head holds optional lines between
  // the keyword and card 1.
  std::string card1, motion, head;
  // The text starts with "#line,field" and is appended to the common prefix, so a case checks the
  // position together with the message.
  std::string record;  // position and message of the "#E#" record
};

const ErrorCase error_cases[] = {
    {"unknown node", "0, 99, 0, 0, 0, 0, 0.0, 0.0", "", "", "#11,2#Invalid node ID#"},
    {"unknown node set", "1, 99, 1, 0, 0, 0, 0.0, 0.0", "", "", "#11,2#Invalid node set ID#"},
    {"unknown face set", "3, 99, 1, 0, 0, 0, 0.0, 0.0", "", "", "#11,2#Invalid face set ID#"},
    {"unknown part: the ID is printed", "6, 99, 1, 0, 0, 0, 0.0, 0.0", "", "",
     "#11,2#Invalid part ID (99)#"},
    {"unknown part set", "7, 99, 1, 0, 0, 0, 0.0, 0.0", "", "", "#11,2#Invalid part set ID#"},
    {"entity type not in the table", "4, 1, 1, 0, 0, 0, 0.0, 0.0", "", "",
     "#11,1#Invalid entity type#"},
    {"translational code 8", "0, 1, 8, 0, 0, 0, 0.0, 0.0", "", "",
     "#11,3#Invalid translational constraint#"},
    {"rotational constraint on a node set", "1, 10, 0, 1, 0, 0, 0.0, 0.0", "", "",
     "#11,4#Rotational constraints are only allowed for rigid bodies#"},
    {"unknown coordinate system", "0, 1, 1, 0, 4, 0, 0.0, 0.0", "", "",
     "#11,5#Invalid coodinate system ID#"},
    {"termination before activation", "0, 1, 1, 0, 0, 0, 2.0, 1.0", "", "",
     "#11,8#Termination time occurs before activation time#"},
    {"a kind without a direction", "0, 1, 0, 0, 0, 0, 0.0, 0.0", "1, 0, 5, 1.0, 0", "",
     "#12,2#Invalid definition of direction#"},
    {"direction 7", "0, 1, 0, 0, 0, 0, 0.0, 0.0", "1, 7, 5, 1.0, 0", "",
     "#12,2#Invalid definition of direction#"},
    {"unknown curve, behind an ID line", "0, 1, 0, 0, 0, 0, 0.0, 0.0", "1, 1, 77, 1.0, 0", "4\n",
     "#13,3#Invalid curve/function ID#"},
};

TEST_F(MotionSetup, InputErrorsNameTheLineAndField) {
  for (const ErrorCase& c : error_cases) {
    SCOPED_TRACE(c.reason);
    // The deck in front of *BC_MOTION must keep its nine lines, as the expected line numbers count
    // on them.
    model("*NODE\n1, 0.0, 0.0, 0.0\n*CURVE\n5\n0, 2\n1, 5\n*SET_NODE\n10\n1\n" +
          bc_motion(c.card1, {c.motion.empty() ? "0, 0, 0, 0.0, 0" : c.motion}, c.head));
    const std::string errors = error_records_of([] { setup_bc_motion(); });
    EXPECT_NE(errors.find("#E#BC_MOTION#deck.k" + c.record), std::string::npos) << errors;
    TearDown();
    SetUp();
  }
}

TEST_F(MotionSetup, CommandsWithAndWithoutIdsMixed) {
  model("*NODE\n1, 0.0, 0.0, 0.0\n" + bc_motion("0, 1, 1, 0, 0, 0, 0.0, 0.0", {}, "3\n") +
        bc_motion("0, 1, 2, 0, 0, 0, 0.0, 0.0"));
  const std::string errors = error_records_of([] { setup_bc_motion(); });
  EXPECT_NE(errors.find(
                "#E#BC_MOTION#deck.k#      13#ID's must either be defined for all commands or for none"),
            std::string::npos)
      << errors;
}

// Entry 1 has termination time 0, which is read as 1e20, so it outlasts the curve. The case is
// noted in the attention file and by a warning flag; it is not an input error.
TEST_F(MotionSetup, CurveEndingBeforeTheRunEndsIsNoted) {
  // Curve 5 ends at t = 1; the record is active to the end time 2.
  end_time = 2.0;
  model(pull_and_hold);
  setup_bc_motion();
  // The attention file is still open for writing, so it is flushed before it is read back by name.
  std::fflush(report_files.attention_file);
  EXPECT_NE(read_file("kestova.att").find(
                "Curve is being used beyond its last data point in *BC_MOTION\n  Curve ID = 5\n\n"),
            std::string::npos)
      << read_file("kestova.att");
  EXPECT_EQ(warning_flags[15], 1);
}

// Without commands the set-up opens no output file. The step that follows must cope with the empty
// record tables and leave the velocity as it was.
TEST_F(MotionSetup, NoCommandsNoRecords) {
  model("*NODE\n1, 0.0, 0.0, 0.0\n");
  setup_bc_motion();
  EXPECT_EQ(n_node_presc, 0);
  EXPECT_EQ(output_units[prescribed_out_unit].file, nullptr);
  set(velocity(1), {1, 2, 3});
  step(0.0, 0.1);
  EXPECT_EQ(vec(velocity(1)), (Vec{1, 2, 3}));
}

}  // namespace

namespace {

// Rigid body 1 made of nodes 3 and 4 (its tables built by hand, as the
// rigid-body set-up will leave them); nodes 1 and 2 are deformable.
class RigidBodyNodes : public MotionSetup {
 protected:
  // The defaults give a command that holds X on node set 10, with the members chosen by the test.
  // The body tables are added after model() and before the set-up, which reads them to tell body
  // nodes from free ones.
  void build(const std::string& set_members, const std::string& motion = "",
             const std::string& card1 = "1, 10, 1, 0, 0, 0, 0.0, 0.0") {
    model("*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 0.0, 1.0, 0.0\n4, 1.0, 1.0, 0.0\n"
          "*CURVE\n5\n0, 2\n1, 5\n*SET_NODE\n10\n" + set_members + "\n" +
          bc_motion(card1, {motion.empty() ? "0, 0, 0, 0.0, 0" : motion}));
    n_rigid_bodies = 1;
    create("ip_rigid_nptr", 2, "i");
    // The pointers 1 and 3 are 1-based with the end excluded, so the body owns both entries of the
    // node list.
    ia[ip_rigid_nptr] = 1;
    ia[ip_rigid_nptr + 1] = 3;
    create("ip_rigid_node", 2, "i");
    ia[ip_rigid_node] = 3;
    ia[ip_rigid_node + 1] = 4;
    create("ip_rigid_pid", 1, "i");
    ia[ip_rigid_pid] = 1;
    // The offsets 2 and 3 belong to nodes 3 and 4, and both are assigned to body 1. Nodes 1 and 2
    // are left out and stay free.
    ia[ip_node_rigid + 2] = ia[ip_node_rigid + 3] = 1;
  }
};

// One selected node does not cover the body, so node 3 is given a node record like the free node 1
// and no body record is created.
TEST_F(RigidBodyNodes, OneSelectedNodeOfABodyKeepsItsOwnRecords) {
  build("1, 3");
  setup_bc_motion();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(n_rigid_presc, 0);
}

// Nodes 3 and 4 are both selected, so their constraint passes to the body and they drop out of the
// node records. Free node 1 keeps its own.
TEST_F(RigidBodyNodes, TwoSelectedNodesGiveTheBodyRecordsInstead) {
  build("1, 3, 4");
  setup_bc_motion();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1}));
  // Line along x with X held: x, and rotation about y and z.
  EXPECT_EQ(n_rigid_presc, 3);
  // The table holds six starts, one per degree of freedom, followed by six ends. The difference of
  // the two is the number of records on that degree of freedom.
  const int32_t* ptr = &ia[ip_rigid_ptr_pre];
  for (int32_t d = 1; d <= 6; ++d) {
    EXPECT_EQ(ptr[6 + d - 1] - ptr[d - 1], d == 1 || d == 5 || d == 6 ? 1 : 0) << d;
  }
}

// Direction 6 is a rotation about z. With node 3 as the single selected node of its body the
// set-up reports an error that names the node.
TEST_F(RigidBodyNodes, RotationPrescribedOnASingleBodyNodeIsRefused) {
  build("3", "1, 6, 5, 1.0, 0");
  const std::string errors = error_records_of([] { setup_bc_motion(); });
  EXPECT_NE(errors.find("#Rotational motion can not be prescribed for the single node 3 of a rigid "
                        "body#"),
            std::string::npos)
      << errors;
}

}  // namespace

namespace {

TEST_F(RigidBodyNodes, SingleBodyNodeIsPulledTowardsItsTargetNotMoved) {
  // Translational code 0 replaces the default X constraint, which would conflict with the
  // direction-1 motion card.
  build("3", "1, 1, 5, 1.0, 0", "1, 10, 0, 0, 0, 0, 0.0, 0.0");
  setup_bc_motion();
  set(velocity(3), {0.5, 0, 0});
  step(0.0, 0.1);
  // Target (0, 1, 0) + 0.1 (2, 0, 0); pull m dx / dt^2 along x only.
  EXPECT_NEAR(external_force(3)[0], 20.0, 1e-12);
  EXPECT_EQ(external_force(3)[1], 0.0);
  // Phase 2 leaves nodes of rigid bodies alone.
  EXPECT_EQ(vec(velocity(3)), (Vec{0.5, 0, 0}));
  // The same pull is stored as the x reaction of the entry.
  EXPECT_NEAR(entry_data(1)[6], 20.0, 1e-12);
}

}  // namespace

namespace {

// Parts 1 and 2 of one elastic material, each one linear tetrahedron
// (nodes 1-4 and 5-8); their tables built by hand as set-up leaves them.
class PartSelection : public MotionSetup {
 protected:
  // The node positions are all zero because a part selects its nodes through element connectivity.
  // The tables follow model() and must exist before the set-up runs.
  void build(const std::string& card1) {
    std::string nodes = "*NODE\n";
    for (int32_t n = 1; n <= 8; ++n) nodes += std::to_string(n) + ", 0.0, 0.0, 0.0\n";
    model(nodes + bc_motion(card1));
    n_parts = 2;
    create("ip_part_i2u", 2, "i");
    ia[ip_part_i2u] = 1;
    ia[ip_part_i2u + 1] = 2;
    create("ip_part_matid", 2, "i");
    ia[ip_part_matid] = ia[ip_part_matid + 1] = 1;
    create("ip_mat_type", 1, "i");
    ia[ip_mat_type] = 1;
    element_count[family_tetl] = 2;
    create("ip_tetl_node", 8, "i");
    // Four nodes per element in sequence: nodes 1-4 form the element of part 1 and nodes 5-8 that
    // of part 2.
    for (int k = 0; k < 8; ++k) ia[ip_tetl_node + k] = k + 1;
    create("ip_tetl_pid", 2, "i");
    ia[ip_tetl_pid] = 1;
    ia[ip_tetl_pid + 1] = 2;
    create("ip_tetl_fail", 2, "i");
  }
  // The part count is a global and is reset here, so that a later test does not start with parts
  // whose tables it has not built.
  void TearDown() override {
    n_parts = 0;
    MotionSetup::TearDown();
  }
  static std::string attention() {
    std::fflush(report_files.attention_file);
    return read_file("kestova.att");
  }
};

// Entity type 100 takes every part, and the ID field is left at 0. Each deformable part must get
// its own note in the attention file.
TEST_F(PartSelection, AllPartsSelectEveryDeformablePartWithItsNote) {
  build("100, 0, 1, 0, 0, 0, 0.0, 0.0");
  setup_bc_motion();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_NE(run_report().find("  All parts included\n"), std::string::npos);
  const std::string text = attention();
  for (const char* id : {"1", "2"}) {
    EXPECT_NE(text.find("*BC_MOTION applied to a deformable part with id " + std::string(id) + "\n"),
              std::string::npos)
        << text;
  }
}

// Type 6 selects a single part by ID, so the nodes of part 1 must stay without records.
TEST_F(PartSelection, OnePartSelectsItsOwnNodes) {
  build("6, 2, 1, 0, 0, 0, 0.0, 0.0");
  setup_bc_motion();
  EXPECT_EQ(nodes_with_records(), (std::vector<int32_t>{5, 6, 7, 8}));
}

// The rule tested above for a node set also holds for a part whose material is not rigid.
TEST_F(PartSelection, RotationalConstraintOnADeformablePartIsRefused) {
  build("6, 2, 0, 1, 0, 0, 0.0, 0.0");
  const std::string errors = error_records_of([] { setup_bc_motion(); });
  EXPECT_NE(errors.find("#Rotational constraints are only allowed for rigid bodies#"),
            std::string::npos)
      << errors;
}

}  // namespace
