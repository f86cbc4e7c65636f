// Rigid bodies through the program: set-up, mass properties and the motion
// of every step, checked against closed forms and conservation laws in the
// rows of "rigid.out", "node.out", "energy.out" and "prescribed.out".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "run/kestova_run.h"

namespace rigid_bodies_run_test {

using namespace kestova_run;
using Rows = std::vector<std::vector<double>>;

// Columns of a "rigid.out" row after the time and the ID.
constexpr int col_disp = 2, col_vel = 5, col_acc = 8, col_rot = 11, col_spin = 14, col_force = 17,
              col_moment = 20, col_work = 23;
// Columns of an "energy.out" row: rigid-body kinetic energy and the balance.
constexpr int energy_rigid = 6, energy_balance = 25;

class RigidBodies : public SingleThreadRun {
 protected:
  Rows rows_of(const std::string& file) { return number_rows(read(folder_ / file)); }
  RunResult run_deck(const std::string& deck) {
    copy_deck(deck, "rigid");
    return run({"i=" + deck});
  }
};

// The rotation matrix of the angle |w| t about w, applied to r.
std::vector<double> turned(const double w[3], double t, const double r[3]) {
  const double s = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const double e[3] = {w[0] / s, w[1] / s, w[2] / s};
  const double c = std::cos(s * t), sn = std::sin(s * t);
  const double er = e[0] * r[0] + e[1] * r[1] + e[2] * r[2];
  const double ex[3] = {e[1] * r[2] - e[2] * r[1], e[2] * r[0] - e[0] * r[2], e[0] * r[1] - e[1] * r[0]};
  std::vector<double> out(3);
  for (int k = 0; k < 3; ++k) out[k] = r[k] * c + ex[k] * sn + e[k] * er * (1.0 - c);
  return out;
}

// The hinge deck (tests/decks/rigid/hinge.k) with some of its cards
// replaced, each (from, to) once.
std::string hinge_variant(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::ifstream in(fs::path(KESTOVA_DECKS) / "rigid" / "hinge.k");
  std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [from, to] : changes) deck.replace(deck.find(from), from.size(), to);
  return deck;
}
const std::string hinge_ends = "    6,    1,    6,    2,    7,    4,    1,    0";
const std::string hinge_card3 = "    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0";
const std::string hinge_card4 = "    0,    0,    0,  0.0,  0.0,  0.0,    0,    0,    0";

// A free cube with an isotropic inertia keeps its spin, its momentum and its
// kinetic energy exactly; its corner follows the exact rigid motion
// (translation of the centre plus the turn about the spin axis), so the
// nodes keep their distances; the energy balance stays flat.
TEST_F(RigidBodies, FreeIsotropicSpinnerKeepsSpinMomentumAndEnergy) {
  const RunResult r = run_deck("free_spinner.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rigid = rows_of("rigid.out");
  ASSERT_GT(rigid.size(), 90u);
  for (const auto& row : rigid) {
    ASSERT_EQ(row.size(), 24u);
    EXPECT_EQ(row[1], 1.0) << "the master part's ID";
    EXPECT_EQ(row[col_vel], 2.0);
    EXPECT_EQ(row[col_vel + 1], -1.0);
    EXPECT_EQ(row[col_vel + 2], 0.5);
    EXPECT_EQ(row[col_spin], 300.0);
    EXPECT_EQ(row[col_spin + 1], -200.0);
    EXPECT_EQ(row[col_spin + 2], 1000.0);
    EXPECT_LT(std::fabs(row[col_work]), 1e-12) << "no work is done on a free body";
  }
  // 1/2 m |v|^2 + 1/2 I |w|^2 with m = 7.85e-3 kg and I = m (5e-3)^2 2.
  const double m = 7.85e-3, inertia = m * 5e-5;
  const double kinetic = 0.5 * m * 5.25 + 0.5 * inertia * (300.0 * 300.0 + 200.0 * 200.0 + 1e6);
  const Rows energy = rows_of("energy.out");
  ASSERT_GT(energy.size(), 90u);
  for (const auto& row : energy) {
    EXPECT_NEAR(row[1 + energy_rigid - 1], kinetic, 1e-5 * kinetic);
    EXPECT_NEAR(row[1 + energy_balance - 1], energy.front()[1 + energy_balance - 1], 1e-6 * kinetic);
  }
  const double w[3] = {300.0, -200.0, 1000.0}, v[3] = {2.0, -1.0, 0.5};
  const double arm[3] = {0.005, 0.005, 0.005};  // node 7 from the centre
  const Rows nodes = rows_of("node.out");
  ASSERT_GT(nodes.size(), 90u);
  for (const auto& row : nodes) {
    const double t = row[0];
    const std::vector<double> rotated = turned(w, t, arm);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(row[2 + k], 0.005 + v[k] * t + rotated[k], 6e-7) << "t " << t;  // the rows hold 5 digits
  }
}

// The same cube with its mass properties given by *RIGID_BODY_INERTIA
// (20 kg, isotropic 1 kg m^2): part.out reports the given mass and the
// kinetic energy 1/2 m |v|^2 + 1/2 I |w|^2 of the body on every row, not the
// sums of its elements' nodal masses, and the balance stays flat.
TEST_F(RigidBodies, GivenInertiaIsWhatThePartRowsReport) {
  copy_deck("free_spinner.k", "rigid");
  std::string deck = read(folder_ / "free_spinner.k");
  deck.replace(deck.find("*TIME"), 5,
               "*RIGID_BODY_INERTIA\n    1,  20.0,  0.005, 0.005, 0.005, 1.0, 0.0, 0.0\n"
               "  1.0, 0.0, 1.0, 0.0, 0.0, 0.0\n*TIME");
  write(folder_ / "given_inertia.k", deck);
  const RunResult r = run({"i=given_inertia.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double kinetic = 0.5 * 20.0 * 5.25 + 0.5 * 1.0 * (300.0 * 300.0 + 200.0 * 200.0 + 1e6);
  const Rows parts = rows_of("part.out");
  ASSERT_GT(parts.size(), 180u);
  for (const auto& row : parts) {
    EXPECT_NEAR(row[3], 20.0, 1e-4) << "mass, t " << row[0];
    EXPECT_NEAR(row[6], kinetic, 1e-5 * kinetic) << "kinetic energy, t " << row[0];
  }
  const Rows energy = rows_of("energy.out");
  for (const auto& row : energy)
    EXPECT_NEAR(row[1 + energy_balance - 1], energy.front()[1 + energy_balance - 1], 1e-6 * kinetic);
}

// Grouping and connectors: parts 1 and 2 share nodes and form body 1
// (part 1 masters, part 2 is its slave); connector 100 touches no rigid part
// and is a body of its own; connector 200 joins body 1 and holds it through
// its constraint code, so body 1 stays at rest while everything else flies
// on at 1 m/s. "rigid.out" is headed and gets the rows of body 1 although
// the connectors are as many as the bodies.
TEST_F(RigidBodies, PartsSharingNodesAndConnectorsFormTheirBodies) {
  const RunResult r = run_deck("setup_bodies.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  RIGID BODY ID               1\n  Master part ID              1\n"), std::string::npos);
  EXPECT_EQ(info.find("  RIGID BODY ID               2"), std::string::npos) << "one part body only";
  EXPECT_NE(info.find("  Slave parts:"), std::string::npos);
  EXPECT_NE(info.find("  CONNECTOR ID                200\n  TITLE                       Holder\n"), std::string::npos)
      << "a connector that joined a body keeps its section";
  const std::string rigid = read(folder_ / "rigid.out");
  EXPECT_NE(rigid.find("#%Base (1)"), std::string::npos);
  EXPECT_NE(rigid.find("#$ Rigid body (master) part id"), std::string::npos) << "the column header";
  const Rows body_rows = number_rows(rigid);
  ASSERT_GT(body_rows.size(), 5u);
  for (const auto& row : body_rows) {
    EXPECT_EQ(row[1], 1.0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row[col_vel + k], 0.0) << "held by connector 200";
  }
  const std::string connectors = read(folder_ / "connector_rigid.out");
  EXPECT_NE(connectors.find("#%Top face (100)"), std::string::npos);
  EXPECT_NE(connectors.find("#%Holder (200)"), std::string::npos) << "a title line for the joined connector too";
  const Rows connector_rows = number_rows(connectors);
  ASSERT_GT(connector_rows.size(), 5u);
  for (const auto& row : connector_rows) {
    EXPECT_EQ(row[1], 100.0) << "only the connector with a body of its own has rows";
    EXPECT_NEAR(row[col_vel], 1.0, 1e-6) << "free connector body flies on";
  }
}

// Prescribed motion, loads and reactions: the z spin held by a curve-0
// entry is exactly 0 from the first step; the free y direction accelerates
// at F/m; the held x direction reports the force on it in "prescribed.out";
// the energy taken out by the held spin is booked as external work, so the
// balance stays flat.
TEST_F(RigidBodies, HeldSpinPartForceAndReactions) {
  const RunResult r = run_deck("driven_cube.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double m = 7.85e-3;
  const Rows rigid = rows_of("rigid.out");
  ASSERT_GT(rigid.size(), 15u);
  for (const auto& row : rigid) {
    EXPECT_EQ(row[col_spin + 2], 0.0);
    EXPECT_EQ(row[col_vel], 0.0);
    EXPECT_NEAR(row[col_acc + 1], 4.0 / m, 1e-4 * 4.0 / m);
    EXPECT_NEAR(row[col_vel + 1], 4.0 / m * (row[0] + 5e-7), 1e-4 * 4.0 / m * (row[0] + 5e-7));
    EXPECT_EQ(row[col_force], 10.0);
    EXPECT_EQ(row[col_force + 1], 4.0);
  }
  // The first rigid-body phase (a step of 1e-20) stops the spin without
  // leaving its velocity jump over that step as an acceleration.
  const Rows nodes = rows_of("node.out");
  ASSERT_FALSE(nodes.empty());
  for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(nodes.front()[11 + k]), 1e4) << "initial acceleration " << k;
  const Rows reactions = rows_of("prescribed.out");
  ASSERT_GT(reactions.size(), 15u);
  for (const auto& row : reactions) EXPECT_EQ(row[6], 10.0) << "reaction along x at t " << row[0];
  const Rows energy = rows_of("energy.out");
  ASSERT_GT(energy.size(), 15u);
  const double spin_energy = 0.5 * m * 5e-5 * 1e6;
  EXPECT_NEAR(energy.front()[11], -spin_energy, 1e-4 * spin_energy) << "the held spin's energy";
  for (const auto& row : energy) EXPECT_NEAR(row[25], energy.front()[25], 1e-6 * spin_energy);
}

// Several entries on one degree of freedom: two translations add their
// velocities, an entry whose start and end are equal acts for one step
// (the step at 6 us), and of two rotations the entry read last (the
// earlier command) sets the spin.
TEST_F(RigidBodies, EntriesOfOneDegreeOfFreedom) {
  const RunResult r = run_deck("two_entries.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rigid = rows_of("rigid.out");
  ASSERT_GT(rigid.size(), 15u);
  for (const auto& row : rigid) {
    const bool one_step = std::fabs(row[0] - 6e-6) < 1e-7;
    EXPECT_EQ(row[col_vel], one_step ? 5.0 : 3.0) << "t " << row[0];
    EXPECT_EQ(row[col_spin + 2], 100.0) << "t " << row[0];
  }
  // The one-step jump is put in by the entry and booked as its work: the
  // balance stays flat through it, the rows about the jump included.
  const Rows energy = rows_of("energy.out");
  const double kinetic = energy.front()[6];
  ASSERT_GT(kinetic, 0.0);
  for (const auto& row : energy) EXPECT_NEAR(row[25], energy.front()[25], 1e-6 * kinetic) << "t " << row[0];
}

// On one symmetry plane a body slides in the plane and turns about its
// normal only; what the plane takes away is booked as external work, so
// the energy balance stays flat.
TEST_F(RigidBodies, OneSymmetryPlaneKeepsOnlyTheNormalSpin) {
  const RunResult r = run_deck("plane_cube.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows rigid = rows_of("rigid.out");
  ASSERT_GT(rigid.size(), 5u);
  const double velocity[3] = {1.0, 2.0, 0.0}, spin[3] = {0.0, 0.0, 300.0};
  for (const auto& row : rigid)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(row[col_vel + k], velocity[k]) << "t " << row[0];
      EXPECT_EQ(row[col_spin + k], spin[k]) << "t " << row[0];
    }
  const double m = 7.85e-3, inertia = m * 5e-5;
  const double lost = 0.5 * m * 9.0 + 0.5 * inertia * (100.0 * 100.0 + 200.0 * 200.0);
  const Rows energy = rows_of("energy.out");
  ASSERT_GT(energy.size(), 5u);
  for (const auto& row : energy) {
    EXPECT_NEAR(row[11], -lost, 1e-4 * lost);
    EXPECT_NEAR(row[25], energy.front()[25], 1e-6 * lost);
  }
}

// Set-up errors of the rigid-body commands, each at its entry and field.
TEST_F(RigidBodies, SetUpErrors) {
  const std::string cube =
      "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
      "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n1, 1\n*PART\n2, 2\n*PART\n3, 1\n"
      "*MAT_RIGID\n1, 7850.0\n*MAT_ELASTIC\n2, 7850.0, 2.1e11, 0.3\n*TIME\n1.0e-3\n";
  const struct {
    const char* commands;
    const char* record;
    const char* why;
  } cases[] = {
      {"*SET_PART\n1\n1, 2\n*RIGID_BODY_MERGE\n1\n", "#E#RIGID_BODY_MERGE#deck.k#", "163 deformable part in the set"},
      {"*SET_PART\n1\n3\n*RIGID_BODY_MERGE\n1\n", "#E#RIGID_BODY_MERGE#deck.k#", "169 master without nodes"},
      // Its command code is shared with the logical expressions, whose name
      // the record carries; the line is the entry's.
      {"*RIGID_BODY_INERTIA\n1, 0.0\n0, 0, 0, 0, 0, 0\n", "#deck.k#25,2#", "159 mass 0"},
      {"*CONNECTOR_RIGID\n5, 6, 1, 0, 0, 0, 0\n", "#E#CONNECTOR_RIGID#deck.k#", "11 entity type"},
      {"*RIGID_BODY_DAMPING\n9, 1, 1.0\n", "#E#RIGID_BODY_DAMPING#deck.k#", "1 unknown part A"},
      {"*RIGID_BODY_DAMPING\n1, 2, 1.0\n", "#E#RIGID_BODY_DAMPING#deck.k#", "17 part B not rigid"},
      {"*CURVE\n1\n0, 1\n1, 1\n*LOAD_FORCE\n6, 2, 1, 1, 1.0\n", "#E#LOAD_FORCE#deck.k#",
       "17 force on a deformable part"},
  };
  const char* messages[] = {"Part set contains deformable part", "Invalid master part ID", "Mass must be positive",
                            "Invalid entity type",              "Invalid part ID",        "Part must be rigid",
                            "Part must be rigid"};
  int k = 0;
  for (const auto& c : cases) {
    write("deck.k", cube + c.commands + "*END\n");
    const RunResult r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0) << c.why << r.output;
    const std::string err = read(folder_ / "kestova.err");
    EXPECT_NE(err.find(c.record), std::string::npos) << c.why << "\n" << err;
    EXPECT_NE(err.find(messages[k]), std::string::npos) << c.why << "\n" << err;
    fs::remove(folder_ / "kestova.err");
    ++k;
  }
}

// A rigid cube falling on an elastic cube (whose bottom face is a rigid
// connector) under *CONTACT: the contact forces pass its energy on (no
// work is booked on the rigid body itself), the momentum of the model stays
// as it was, and the energy balance stays within the swing of the contact
// penalty; the rows are the same on one thread and on several.
TEST_F(RigidBodies, RigidCubeHittingAnElasticCubePassesItsEnergyOn) {
  copy_deck("rigid_impact.k", "restart");
  const auto files = expect_same_histories_on_thread_counts(
      "rigid_impact.k", {"rigid.out", "connector_rigid.out", "energy.out", "part.out"}, 50);
  const Rows rigid = number_rows(files.at("rigid.out"));
  ASSERT_GT(rigid.size(), 50u);
  EXPECT_EQ(rigid.front()[col_vel + 2], -20.0);
  EXPECT_GT(rigid.back()[col_vel + 2], -10.0) << "the impact slowed the rigid cube";
  const Rows energy = number_rows(files.at("energy.out"));
  const double initial = energy.front()[25];
  for (const auto& row : energy) {
    EXPECT_NEAR(row[25], initial, 0.2 * initial) << "t " << row[0];
  }
  for (const auto& row : rigid) EXPECT_LT(std::fabs(row[col_work]), 1e-6 * initial) << "t " << row[0];
  double momentum = 0.0;
  for (const auto& row : number_rows(files.at("part.out"))) {
    if (row[1] != 0.0) continue;  // the TOTAL rows
    if (momentum == 0.0) momentum = row[17];
    EXPECT_NEAR(row[17], momentum, 1e-6 * std::fabs(momentum)) << "t " << row[0];
  }
  EXPECT_NEAR(momentum, -20.0 * 7850.0, 1.0);
}

// Once the cubes have parted, the elastic cube rings on its rigid bottom
// face (a connector body of four nodes whose velocities the rigid-body
// motion sets before the velocity update). Its kinetic energy in the
// balance is step-centred like every other node's, so the balance stays
// flat while energy swings between the face, the free nodes and the
// element: a face counted at the half step swung it by about 1e5 J.
TEST_F(RigidBodies, BalanceStaysFlatWhileTheHitCubeRingsOnItsRigidFace) {
  copy_deck("rigid_impact.k", "restart");
  const RunResult r = run({"i=rigid_impact.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows energy = rows_of("energy.out");
  const double initial = energy.front()[25];
  constexpr int contact_elastic = 14, rigid_kinetic = 6, balance = 25;
  // The rows after the last one whose contact energy moved (the column
  // keeps the work the springs took in once the cubes have parted).
  size_t parted = 0;
  for (size_t k = 1; k < energy.size(); ++k)
    if (energy[k][contact_elastic] != energy[k - 1][contact_elastic]) parted = k + 1;
  ASSERT_GT(parted, 0u) << "the cubes met";
  ASSERT_GT(energy.size(), parted + 30) << "rows after the impact";
  double low = energy[parted][balance], high = low, face_low = energy[parted][rigid_kinetic], face_high = face_low;
  for (size_t k = parted; k < energy.size(); ++k) {
    low = std::min(low, energy[k][balance]);
    high = std::max(high, energy[k][balance]);
    face_low = std::min(face_low, energy[k][rigid_kinetic]);
    face_high = std::max(face_high, energy[k][rigid_kinetic]);
  }
  EXPECT_GT(face_high - face_low, 0.1 * initial) << "the face rings";
  EXPECT_LT(high - low, 1e-3 * initial) << "balance from " << low << " to " << high;
}

// Columns of a "rigid_body_joint.out" row.
constexpr int joint_point = 2, joint_disp = 5, joint_angle = 8, joint_force = 11, joint_moment = 14,
              joint_dissipated = 17, joint_elastic = 18;

// A ball joint between two cubes turning as one pair about the joint: the
// joint carries exactly the centripetal force m w^2 r, its points stay
// together, each cube keeps its spin, the pair's momentum stays 0 and the
// energy balance stays flat. Damping 0 is reported as 0.01.
TEST_F(RigidBodies, BallJointHoldsItsPointsAndKeepsThePairsMomentum) {
  copy_deck("ball_joint.k", "restart");
  const RunResult r = run({"i=ball_joint.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("[ RIGID BODY JOINTS ]"), std::string::npos);
  EXPECT_NE(info.find("  Damping                     0.01\n"), std::string::npos);
  EXPECT_NE(info.find("  Translational constraints   XYZ\n  Rotational constraints      none\n"), std::string::npos);
  const double m = 7.85e-3, w = 200.0, arm = 0.0055;
  const Rows joint = rows_of("rigid_body_joint.out");
  ASSERT_GT(joint.size(), 90u);
  for (const auto& row : joint) {
    EXPECT_EQ(row[1], 5.0);
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(row[joint_disp + k]), 1e-7) << "points held";
    EXPECT_NEAR(row[joint_point], 0.0105, 1e-9) << "the joint stays where the pair turns";
    // Once the penalty has taken up the pull (a few dozen steps).
    if (row[0] > 2e-4) {
      EXPECT_NEAR(row[joint_force], m * w * w * arm, 0.1 * m * w * w * arm) << "t " << row[0];
    }
  }
  const Rows rigid = rows_of("rigid.out");
  for (const auto& row : rigid) {
    EXPECT_NEAR(row[col_spin + 2], w, 1e-9 * w);
    EXPECT_NEAR(std::hypot(row[col_vel], row[col_vel + 1]), w * arm, 1e-3 * w * arm);
  }
  const Rows energy = rows_of("energy.out");
  const double kinetic = energy.front()[6];
  for (const auto& row : energy) EXPECT_NEAR(row[25], energy.front()[25], 1e-4 * kinetic) << "t " << row[0];
  for (const auto& row : rows_of("part.out")) {
    if (row[1] != 0.0) continue;
    for (int k = 15; k < 18; ++k) EXPECT_LT(std::fabs(row[k]), 1e-12) << "momentum of the pair";
  }
}

// Joint set-up: errors at their entry's card and field, and the limits of
// a locked axis.
TEST_F(RigidBodies, JointSetUpErrorsAndLockedLimits) {
  const std::string two_cubes = read(fs::path(KESTOVA_DECKS) / "restart" / "ball_joint.k");
  const std::string head = two_cubes.substr(0, two_cubes.find("*RIGID_BODY_JOINT"));
  const std::string tail = two_cubes.substr(two_cubes.find("*TIME"));
  auto joint = [](const std::string& ends, const std::string& card3, const std::string& card4) {
    return "*RIGID_BODY_JOINT\n    5\n" + ends + "\n" + card3 + "\n" + card4 + "\n";
  };
  const std::string zeros3 = "0, 0, 0, 0, 0, 0, 0, 0, 0", zeros4 = "0, 0, 0, 0.0, 0.0, 0.0, 0, 0, 0";
  const struct {
    std::string deck_part;
    const char* message;
    int card, field;  // card 1 is the joint's ID card
  } cases[] = {
      {joint("6, 1, 6, 2, 7, 0, 1, 0", zeros3, "99, 0, 0, 0.0, 0.0, 0.0, 0, 0, 0"), "Invalid curve/function ID", 4, 1},
      {joint("5, 1, 6, 2, 7, 0, 1, 0", zeros3, zeros4), "Invalid entity type", 2, 1},
      {joint("6, 1, 6, 2, 7, 0, 9, 0", zeros3, zeros4), "Invalid coodinate system ID", 2, 7},
      {joint("6, 1, 6, 9, 7, 0, 1, 0", zeros3, zeros4), "Invalid part ID", 2, 4},
      {"*PART\n    3,    2\n*MAT_ELASTIC\n    2, 7850.0, 2.1e11, 0.3\n" +
           joint("6, 1, 6, 3, 7, 0, 1, 0", zeros3, zeros4),
       "Part must be rigid", 2, 4},
      {joint("6, 1, 41, 8, 7, 0, 1, 0", zeros3, zeros4), "Invalid entity ID", 2, 4},
  };
  for (const auto& c : cases) {
    const std::string deck = head + c.deck_part + tail;
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0) << c.message;
    const auto keyword_line = std::count(deck.begin(), deck.begin() + deck.find("*RIGID_BODY_JOINT"), '\n') + 1;
    const std::string where = "#E#RIGID_BODY_JOINT#deck.k#" + std::to_string(keyword_line + c.card) + "," +
                              std::to_string(c.field) + "#" + c.message;
    const std::string err = read(folder_ / "kestova.err");
    EXPECT_NE(err.find(where), std::string::npos) << where << "\n" << err;
    fs::remove(folder_ / "kestova.err");
  }
  // Rotations locked in x and y ("XY"): their limits are 0 whatever the
  // deck says; z keeps its limits.
  write("deck.k", head + joint("6, 1, 6, 2, 7, 4, 1, 0", "10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 0, 0, 0", zeros4) +
                      tail);
  const RunResult r = run({"i=deck.k", "m=4"});
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  Max rotation x-negative     0.0\n  Max rotation x-positive     0.0\n"
                      "  Max rotation y-negative     0.0\n  Max rotation y-positive     0.0\n"
                      "  Max rotation z-negative    -50.0\n  Max rotation z-positive     60.0\n"),
            std::string::npos)
      << info << r.output;
}

// A hinge about z, cube 1 held, cube 2 turning at 1000 rad/s about the
// hinge axis. Without limits it turns freely: no moment, its spin kept,
// the joint angle following the turn continuously past pi (the hinge starts
// with its free axes aligned: no NaN). With a limit of 45 degrees it stops
// there and turns back. The same rows on one thread and on several.
TEST_F(RigidBodies, HingeTurnsFreelyWithinItsLimits) {
  copy_deck("hinge.k", "rigid");
  const auto files = expect_same_histories_on_thread_counts("hinge.k", {"rigid_body_joint.out", "rigid.out"}, 90);
  const Rows joint = number_rows(files.at("rigid_body_joint.out"));
  for (const auto& row : joint) {
    EXPECT_NEAR(row[joint_angle + 2], 1000.0 * row[0], 2e-3) << "t " << row[0];
    EXPECT_LT(std::fabs(row[joint_angle]), 1e-15) << "aligned axes, a finite angle";
    EXPECT_LT(std::fabs(row[joint_angle + 1]), 1e-15);
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(row[joint_moment + k]), 1e-12);
  }
  EXPECT_GT(joint.back()[joint_angle + 2], 3.9) << "past pi";
  for (const auto& row : number_rows(files.at("rigid.out")))
    if (row[1] == 2.0) {
      EXPECT_NEAR(row[col_spin + 2], 1000.0, 0.02);
    }

  write("limited.k", hinge_variant({{hinge_card3, "    0.0, 0.0, 0.0, 0.0, 0.0, 45.0, 0.0, 0.0, 0.0"}}));
  const RunResult r = run({"i=limited.k", "o=limited/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows stopped = number_rows(read(folder_ / "limited" / "rigid_body_joint.out"));
  double largest = 0.0;
  for (const auto& row : stopped) largest = std::max(largest, row[joint_angle + 2]);
  EXPECT_GT(largest, 0.7);
  EXPECT_LT(largest, 0.8) << "stopped at 45 degrees (0.785 rad)";
  EXPECT_LT(stopped.back()[joint_angle + 2], 0.0) << "turned back";
  const Rows energy = number_rows(read(folder_ / "limited" / "energy.out"));
  EXPECT_NEAR(energy.back()[25], energy.front()[25], 0.01 * energy.front()[25]);
}

// The hinge deck with its z axis under a frictional torque T = 0.5 N m:
// the turning cube slips at exactly T until it stops, then sticks; the
// friction's dissipated energy is the kinetic energy it took.
TEST_F(RigidBodies, FrictionSlipsThenSticksAndBooksItsEnergy) {
  write("friction.k", hinge_variant({{hinge_card4, "    0,    0,    0,  0.0,  0.0,  0.5,    0,    0,    0"}}));
  const RunResult r = run({"i=friction.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Rows joint = rows_of("rigid_body_joint.out");
  ASSERT_GT(joint.size(), 90u);
  EXPECT_GT(joint.front()[0], 0.0) << "the first step (dt > t) leaves the joint alone";
  for (const auto& row : joint)
    if (row[0] < 1e-3) {
      EXPECT_EQ(row[joint_moment + 2], 0.5) << "slip at t " << row[0];
    }
  const double stuck = joint.back()[joint_angle + 2];
  for (const auto& row : joint)
    if (row[0] > 2e-3) {
      EXPECT_NEAR(row[joint_angle + 2], stuck, 1e-4) << "stick at t " << row[0];
    }
  const Rows energy = rows_of("energy.out");
  const double kinetic = energy.front()[6];
  EXPECT_LT(energy.back()[6], 1e-3 * kinetic) << "the cube has stopped";
  EXPECT_NEAR(joint.back()[joint_dissipated], kinetic, 0.005 * kinetic);
  EXPECT_NEAR(energy.back()[23], kinetic, 0.005 * kinetic) << "energy.out's dissipated joint energy";
  EXPECT_NEAR(energy.back()[25], energy.front()[25], 0.005 * kinetic);
}

// All rotations locked ("XYZ") with a given stiffness k: each axis carries
// the stop moment kr angle with kr = k I / M (I the smaller of the bodies'
// smallest moments, M the effective mass), plus a little damping, whose
// work is booked: the balance stays flat. The given stiffness limits the
// step: dt.out shows sqrt(0.1 M / k); the automatic stiffness of the hinge
// deck leaves that column at 0.
TEST_F(RigidBodies, LockedRotationsGiveKrTimesTheAngle) {
  write("locked.k", hinge_variant({{hinge_ends, "    6,    1,    6,    2,    7,    7,    1,    0"},
                                   {hinge_card3, "    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0e6"},
                                   {"0.0, 0.0, 1000.0", "10.0, 20.0, 30.0"}}));
  const RunResult r = run({"i=locked.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double m = 7.85e-3, inertia = m * 5e-5, kr = 1e6 * inertia / m;
  double largest = 0.0;
  for (const auto& row : rows_of("rigid_body_joint.out"))
    for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(row[joint_moment + k]));
  ASSERT_GT(largest, 0.01);
  for (const auto& row : rows_of("rigid_body_joint.out"))
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(row[joint_moment + k], kr * row[joint_angle + k], 0.05 * largest) << "t " << row[0] << " axis " << k;
  const Rows energy = rows_of("energy.out");
  for (const auto& row : energy) EXPECT_NEAR(row[25], energy.front()[25], 0.005 * energy.front()[25]);
  const Rows steps = rows_of("dt.out");
  ASSERT_GT(steps.size(), 2u);
  EXPECT_NEAR(steps.back()[8], std::sqrt(0.1 * m / 1e6), 1e-9);
  copy_deck("hinge.k", "rigid");
  ASSERT_EQ(run({"i=hinge.k", "o=hinge/"}).exit_code, 0);
  EXPECT_EQ(number_rows(read(folder_ / "hinge" / "dt.out")).back()[8], 0.0);
}

// One locked axis (z) with a given stiffness: the cube swings about the
// joint axis and the stop damping, critical damping ratio z of kr on I
// (cr = 2 z sqrt(kr I), the same in any unit system), takes the fraction
// 1 - exp(-cr t / I_j) of its energy (I_j the moment about the joint axis).
TEST_F(RigidBodies, StopDampingHasTheGivenRatio) {
  write("swing.k", hinge_variant({{hinge_ends, "    6,    1,    6,    2,    7,    3,    1,    0"},
                                  {hinge_card3, "    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0e6"},
                                  {"0.0, 0.0, 1000.0", "0.0, 0.0, 30.0"}}));
  const RunResult r = run({"i=swing.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const double m = 7.85e-3, inertia = m * 5e-5, about_joint = inertia + m * 0.0055 * 0.0055;
  const double kr = 1e6 * inertia / m, cr = 2.0 * 0.01 * std::sqrt(kr * inertia);
  const Rows energy = rows_of("energy.out");
  const double start = energy.front()[6], t = energy.back()[0];
  const double expected = 1.0 - std::exp(-cr * t / about_joint);
  EXPECT_NEAR(energy.back()[23] / start, expected, 0.15 * expected);
}

}  // namespace rigid_bodies_run_test
