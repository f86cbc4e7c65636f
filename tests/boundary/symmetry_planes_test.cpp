// Symmetry planes: set-up on small node clouds (no faces unless a test adds
// an element), then their enforcement in the second per-step phase.
#include "boundary/symmetry_planes.h"

#include <gtest/gtest.h>

#include <string>

#include "boundary_fixture.h"
#include "motion_deck.h"

namespace {

using Vec = std::array<double, 3>;

class SymmetryPlanes : public BoundaryTest {
 protected:
  // The command is a single card: the plane type, three ID fields and the tolerance.
  void planes(const std::string& nodes, const std::string& command) {
    model("*NODE\n" + nodes + "*BC_SYMMETRY\n" + command + "\n");
  }
  static int32_t code(int32_t node) { return ia[ip_symm_plane_node + node - 1]; }
  // The initial coordinates are stored apart from the current ones, and moving a node onto a plane
  // has to change both.
  static Vec initial(int32_t node) {
    const double* x = &ra[ip_node_ini_coord + 3 * (node - 1)];
    return {x[0], x[1], x[2]};
  }
  static std::string attention() {
    std::fflush(report_files.attention_file);
    return read_file("kestova.att");
  }
  // One linear tetrahedron of part 1 on nodes 1-4, its material of the type.
  static void tetrahedron(int32_t material_type) {
    element_count[family_tetl] = 1;
    create("ip_tetl_node", 4, "i");
    for (int k = 0; k < 4; ++k) ia[ip_tetl_node + k] = k + 1;
    create("ip_tetl_pid", 1, "i");
    ia[ip_tetl_pid] = 1;
    create("ip_part_matid", 1, "i");
    ia[ip_part_matid] = 1;
    create("ip_mat_type", 1, "i");
    ia[ip_mat_type] = material_type;
  }
};

// The tolerance is inclusive and works on both sides: node 1 lies exactly at 1.0e-4 and node 2 at
// -5.0e-5, and both are moved. Node 3 at 2.0e-4 is outside and keeps its position.
TEST_F(SymmetryPlanes, NodesWithinTheToleranceMoveExactlyOntoTheXPlane) {
  planes("1, 1.0e-4, 0.0, 0.0\n2, -5.0e-5, 1.0, 0.0\n3, 2.0e-4, 0.0, 1.0\n4, 1.0, 1.0, 1.0\n",
         "1, 0, 0, 0, 1.0e-4");
  setup_bc_symmetry();
  // The factor 1.0 turns the integer flags into doubles, as the braces of Vec allow no narrowing.
  EXPECT_EQ((Vec{symmetry_plane_active[0] * 1.0, symmetry_plane_active[1] * 1.0,
                 symmetry_plane_active[2] * 1.0}),
            (Vec{1, 0, 0}));
  // |x| <= tolerance: on the plane, x exactly 0 in both coordinate sets.
  for (int32_t n : {1, 2}) {
    EXPECT_EQ(code(n), 1) << n;
    EXPECT_EQ(coordinates(n)[0], 0.0) << n;
    EXPECT_EQ(initial(n)[0], 0.0) << n;
  }
  EXPECT_EQ(vec(coordinates(2)), (Vec{0, 1, 0}));
  for (int32_t n : {3, 4}) EXPECT_EQ(code(n), 0) << n;
  EXPECT_EQ(coordinates(3)[0], 2.0e-4);
  EXPECT_NE(run_report().find("  Number of nodes on plane    2\n"), std::string::npos);
  const auto records = binary_records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key, 5001);
  EXPECT_EQ(records[0].id, 1);
  EXPECT_EQ(records[0].values, (std::vector<int32_t>{1, 2}));
}

// A tolerance of 0 on the card asks for the automatic one. The model measures 2 by 1 by 0.5, so
// the result 2e-6 comes from its longest side and not from its diagonal.
TEST_F(SymmetryPlanes, AutomaticToleranceIsAMillionthOfTheModelExtent) {
  planes("1, 0.0, 0.0, 0.0\n2, 2.0, 1.0, 0.5\n3, 1.5e-6, 0.5, 0.0\n", "3, 0, 0, 0, 0.0");
  setup_bc_symmetry();
  EXPECT_DOUBLE_EQ(symmetry_tolerance, 2e-6);
  // z = 0 for nodes 1 and 3 (plane 3); node 3's x is untouched.
  EXPECT_EQ(code(1), 3);
  EXPECT_EQ(code(3), 3);
  EXPECT_EQ(code(2), 0);
}

// Type 7 activates all three Cartesian planes, and a node's code tells which of them it lies on.
TEST_F(SymmetryPlanes, NodeAtTheOriginOfAllThreePlanesGetsCodeSeven) {
  planes("1, 0.0, 0.0, 0.0\n2, 0.0, 1.0, 0.0\n3, 1.0, 1.0, 1.0\n", "7, 0, 0, 0, 1.0e-3");
  setup_bc_symmetry();
  EXPECT_EQ(code(1), 7);
  EXPECT_EQ(code(2), 6);  // on x = 0 and z = 0
  EXPECT_EQ(code(3), 0);
}

// Type 0 takes its planes from the IDs, here systems 4 and 5. The planes are not orthogonal, so
// the order counts: projecting onto the second plane first would end at (0, 0.005, 3).
TEST_F(SymmetryPlanes, TwoPlanesFromCoordinateSystemsMoveAlongEachNormalInTurn) {
  planes("1, 0.01, 0.02, 3.0\n2, 5.0, 5.0, 5.0\n", "0, 4, 5, 0, 0.1");
  // System 4: the plane x = 0. System 5: normal (1, 1, 0)/sqrt2 through the
  // origin (not orthogonal to system 4's).
  create("ip_csys_idat", 40, "i");
  create("ip_csys_rdat", 40, "r");
  command_count[command_coordinate_system] = 2;
  ia[ip_csys_idat] = 4;
  ia[ip_csys_idat + 20] = 5;
  const double s = std::sqrt(0.5);
  const double first[14] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 3};
  const double second[14] = {0, 0, 0, s, s, 0, -s, s, 0, 0, 0, 1, 0, 3};
  for (int k = 0; k < 14; ++k) {
    ra[ip_csys_rdat + k] = first[k];
    ra[ip_csys_rdat + 20 + k] = second[k];
  }
  setup_bc_symmetry();
  // Code 4 marks a node on the first and second planes.
  EXPECT_EQ(code(1), 4);
  // Onto x = 0 first: (0, 0.02, 3); then along n2 by d = 0.02 s.
  EXPECT_NEAR(coordinates(1)[0], -0.01, 1e-15);
  EXPECT_NEAR(coordinates(1)[1], 0.01, 1e-15);
  EXPECT_EQ(coordinates(1)[2], 3.0);
  // The line common to both planes is the z axis.
  EXPECT_EQ(std::fabs(ra[ip_symm_plane_dir + 11]), 1.0);
  // Node 2 lies on the positive side of both planes only: no warning.
  EXPECT_EQ(attention().find("both sides"), std::string::npos);
}

// Type 1 already fixes the plane, so the 3 in the second field contradicts it. The command is
// dropped with a warning: no plane becomes active, node 1 gets no code although it lies at x = 0,
// and the report has no section.
TEST_F(SymmetryPlanes, CartesianTypeWithAnIdIsSetAsideWithAWarning) {
  planes("1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n", "1, 3, 0, 0, 0.0");
  setup_bc_symmetry();
  EXPECT_EQ(symmetry_plane_active[0] + symmetry_plane_active[1] + symmetry_plane_active[2], 0);
  EXPECT_EQ(code(1), 0);
  close_error_file();
  EXPECT_NE(read_file("kestova.err").find(
                "#W#BC_SYMMETRY#deck.k#5,2#Invalid combination of symmetry plane definitions#"),
            std::string::npos)
      << read_file("kestova.err");
  EXPECT_EQ(run_report().find("[ SYMMETRY PLANES ]"), std::string::npos);
}

TEST_F(SymmetryPlanes, UnknownPlaneIdStopsTheRun) {
  planes("1, 0.0, 0.0, 0.0\n", "0, 0, 77, 0, 0.0");
  const std::string errors = error_records_of([] { setup_bc_symmetry(); });
  EXPECT_NE(errors.find("#E#BC_SYMMETRY#deck.k#4,3#Invalid coordinate system ID#"),
            std::string::npos)
      << errors;
}

// No coordinate system exists here, so the 1 in the second field is read as node 1: the plane
// passes through that node with its normal. Nodes 2 and 3 at x = 1 and x = -1 lie on opposite
// sides and cause the second note.
TEST_F(SymmetryPlanes, ObsoleteNodePlaneAndNodesOnBothSidesAreNoted) {
  planes("1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, -1.0, 0.0, 0.0\n", "0, 1, 0, 0, 1.0e-3");
  ra[ip_node_norm] = 1.0;  // node 1's normal: +x
  setup_bc_symmetry();
  EXPECT_EQ(code(1), 1);
  const std::string text = attention();
  EXPECT_NE(text.find("Obsolete symmetry plane definition, see manual description of *BC_SYMMETRY"),
            std::string::npos);
  EXPECT_NE(text.find("Nodes are located on both sides of 1st symmetry plane \n"
                      "  point on plane:   0.0000E+00  0.0000E+00  0.0000E+00\n"
                      "  plane normal:     0.1000E+01  0.0000E+00  0.0000E+00\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(warning_flags[1], 1);
  EXPECT_EQ(warning_flags[14], 1);
}

// Nodes 1 to 4 all lie within 1.0e-3 of x = 0, so moving them onto the plane leaves the
// tetrahedron without volume. That is an error for material type 1 but is accepted for type 4, the
// rigid one.
TEST_F(SymmetryPlanes, TetrahedronFlattenedOntoThePlaneStopsTheRunUnlessRigid) {
  const std::string nodes =
      "1, 0.0, 0.0, 0.0\n2, 1.0e-4, 1.0, 0.0\n3, 0.0, 0.0, 1.0\n4, -1.0e-4, 1.0, 1.0\n"
      "5, 10.0, 0.0, 0.0\n";
  planes(nodes, "1, 0, 0, 0, 1.0e-3");
  tetrahedron(1);
  const std::string errors = error_records_of([] { setup_bc_symmetry(); });
  EXPECT_NE(errors.find("#Collapsed element due to large symmetry plane tolerance#"),
            std::string::npos)
      << errors;
  TearDown();
  SetUp();
  planes(nodes, "1, 0, 0, 0, 1.0e-3");
  tetrahedron(4);
  setup_bc_symmetry();
  EXPECT_EQ(input_error_state, 0);
  EXPECT_EQ(code(4), 1);
}

// The second per-step phase removes the normal components.
struct HoldCase {
  const char* reason;
  const char* command;
  Vec velocity, acceleration;
};

// The card starts with the plane type: 1 holds x, 4 holds x and y and so leaves motion along z,
// and 7 holds all three.
const HoldCase hold_cases[] = {
    {"one plane: the normal component goes", "1, 0, 0, 0, 1.0e-3", {0, 2, 3}, {0, 5, 6}},
    {"two planes: only the component along their common line stays", "4, 0, 0, 0, 1.0e-3",
     {0, 0, 3}, {0, 0, 6}},
    {"three planes: nothing moves", "7, 0, 0, 0, 1.0e-3", {0, 0, 0}, {0, 0, 0}},
};

// Node 1 at the origin lies on every plane, while node 2 at (1, 1, 1) lies on none and must keep
// its velocity.
TEST_F(SymmetryPlanes, PhaseTwoHoldsNodesOnTheirPlanes) {
  for (const HoldCase& c : hold_cases) {
    SCOPED_TRACE(c.reason);
    planes("1, 0.0, 0.0, 0.0\n2, 1.0, 1.0, 1.0\n", c.command);
    setup_bc_symmetry();
    set(velocity(1), {1, 2, 3});
    set(acceleration(1), {4, 5, 6});
    set(velocity(2), {1, 2, 3});
    step(0.0, 0.1);
    EXPECT_EQ(vec(velocity(1)), c.velocity);
    EXPECT_EQ(vec(acceleration(1)), c.acceleration);
    EXPECT_EQ(vec(velocity(2)), (Vec{1, 2, 3}));
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

// Node 1 is constrained by *BC_MOTION alone and node 2 by the symmetry plane alone, so the two
// sources can be told apart in the results.
TEST_F(SymmetryPlanes, SelectiveMassScalingReceivesTheConstrainedAxes) {
  model("*NODE\n1, 0.0, 0.0, 1.0\n2, 1.0, 0.0, 0.0\n*BC_SYMMETRY\n3, 0, 0, 0, 1.0e-3\n" +
        bc_motion("0, 1, 4, 0, 0, 0, 0.0, 0.0"));
  setup_bc_symmetry();
  setup_bc_motion();
  sms_active = 1;
  // Three flags per node for two nodes. The table must exist before step(), which fills it once
  // sms_active is set.
  create("ip_sms_bc", 6, "i");
  step(0.0, 0.1);
  // Node 1: fixed XY (d^2 sums 1 + 4), off the plane.
  EXPECT_EQ(ia[ip_node_bc], 4);
  // Node 2 on the plane z = 0: code Z, its z flag cleared.
  EXPECT_EQ(ia[ip_node_bc + 1], 3);
  // The flags of node 1 are all 1 although its code is 4, so the *BC_MOTION constraint clears none
  // of them here.
  EXPECT_EQ(std::vector<int32_t>(ia + ip_sms_bc, ia + ip_sms_bc + 6),
            (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
  // The switch is a global that would otherwise stay on for the tests that follow.
  sms_active = 0;
}

}  // namespace
