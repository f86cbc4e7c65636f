// Prescribed motion of single nodes per step: one node at (2, 0, 0) with
// velocity (1, 2, 3) and acceleration (4, 5, 6), one record per case, in the
// global frame and in local frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "boundary_fixture.h"
#include "motion_deck.h"

namespace {

using Vec = std::array<double, 3>;

struct NodeCase {
  const char* reason;
  std::string card1;   // entity card of the entry (node 1)
  std::string motion;  // its one motion card ("" none)
  // The step starts at t, and curves are evaluated there except for displacements, which need the
  // value at t + dt as well.
  double t, dt;
  Vec velocity, acceleration;
};

// Curve 1: f(t) = 10 t. Curve 2: 7 + 10 t (nonzero at 0). Curve 3: 3.
const std::string curves =
    "*CURVE\n1\n0, 0\n1, 10\n*CURVE\n2\n0, 7\n1, 17\n*CURVE\n3\n0, 3\n1, 3\n";

// Coordinate system 9: axes x' = y, y' = -x, z' = z about the origin (1, 0, 0).
// Coordinate system 8: cylindrical about the global z axis through 0.
constexpr int32_t rotated_system = 9;
constexpr int32_t cylindrical = 8;

// The node's arm is (2, 0, 0), so a spin of 3 about z gives v_y = 6, while about the origin of
// system 9 the arm is 1 and v_y = 3. The first displacement step uses f(0.1) / 0.1 = 8 / 0.1 = 80,
// and the later one 0.5 * (12 - 11) / 0.1 = 5. At t = 100 curve 1 is continued along its last
// slope to 1000. Components that a record does not prescribe must keep their starting values.
const NodeCase node_cases[] = {
    {"acceleration: a_x = s f(t), the velocity is left alone", "0, 1, 0, 0, 0, 0, 0.0, 1.0",
     "0, 1, 1, 2.0, 0", 0.5, 0.1, {1, 2, 3}, {10, 5, 6}},
    {"velocity: v_y = f(t) and its acceleration component is 0", "0, 1, 0, 0, 0, 0, 0.0, 1.0",
     "1, 2, 1, 1.0, 0", 0.5, 0.1, {1, 5, 3}, {4, 0, 6}},
    {"displacement, first step: v = s f(dt)/dt whatever f(0)", "0, 1, 0, 0, 0, 0, 0.0, 1.0",
     "2, 3, 2, 1.0, 0", 0.0, 0.1, {1, 2, 80}, {4, 5, 0}},
    {"displacement, later step: v = s (f(t+dt) - f(t))/dt", "0, 1, 0, 0, 0, 0, 0.0, 1.0",
     "2, 3, 2, 0.5, 0", 0.4, 0.1, {1, 2, 5}, {4, 5, 0}},
    {"fixed XYZ: velocity and acceleration zero", "0, 1, 7, 0, 0, 0, 0.0, 1.0", "", 0.5, 0.1,
     {0, 0, 0}, {0, 0, 0}},
    {"spin about z: v = omega x r with the radial part kept, a radial only",
     "0, 1, 0, 0, 0, 0, 0.0, 1.0", "1, 6, 3, 1.0, 0", 0.5, 0.1, {1, 6, 3}, {4, 0, 6}},
    {"angular acceleration about z: a = alpha x r plus the radial part, v left alone",
     "0, 1, 0, 0, 0, 0, 0.0, 1.0", "0, 6, 3, 1.0, 0", 0.5, 0.1, {1, 2, 3}, {4, 6, 6}},
    {"activation = termination: active in the window [t0, t0 + dt]",
     "0, 1, 0, 0, 0, 0, 0.3, 0.3", "1, 1, 1, 1.0, 0", 0.35, 0.1, {3.5, 2, 3}, {0, 5, 6}},
    {"activation = termination: inactive after the window", "0, 1, 0, 0, 0, 0, 0.3, 0.3",
     "1, 1, 1, 1.0, 0", 0.45, 0.1, {1, 2, 3}, {4, 5, 6}},
    {"scale 0 is read as 1", "0, 1, 0, 0, 0, 0, 0.0, 1.0", "1, 1, 1, 0.0, 0", 0.5, 0.1,
     {5, 2, 3}, {0, 5, 6}},
    {"termination 0 is read as 1e20", "0, 1, 0, 0, 0, 0, 0.0, 0.0", "1, 1, 1, 1.0, 0", 100.0,
     0.1, {1000, 2, 3}, {0, 5, 6}},
    {"before activation nothing changes", "0, 1, 0, 0, 0, 0, 0.6, 1.0", "1, 1, 1, 1.0, 0", 0.5,
     0.1, {1, 2, 3}, {4, 5, 6}},
    {"local frame: velocity along local x is global y", "0, 1, 0, 0, 9, 0, 0.0, 1.0",
     "1, 1, 1, 1.0, 0", 0.5, 0.1, {1, 5, 3}, {4, 0, 6}},
    {"local frame: fixed local X holds global y only", "0, 1, 1, 0, 9, 0, 0.0, 1.0", "", 0.5, 0.1,
     {1, 0, 3}, {4, 0, 6}},
    {"local frame: spin about local z about the system's origin", "0, 1, 0, 0, 0, 9, 0.0, 1.0",
     "1, 6, 3, 1.0, 0", 0.5, 0.1, {1, 3, 3}, {4, 0, 6}},
    {"cylindrical frame: local 2 is the tangential direction", "0, 1, 0, 0, 8, 0, 0.0, 1.0",
     "1, 2, 1, 1.0, 0", 0.5, 0.1, {1, 5, 3}, {4, 0, 6}},
};

// Each case runs as a test of its own with a fresh fixture, so no reset by hand is needed between
// cases.
class NodeTable : public BoundaryTest, public testing::WithParamInterface<NodeCase> {
 protected:
  // Two coordinate systems, written as the coordinate-system set-up leaves them.
  static void coordinate_systems() {
    // Each system takes 20 entries in both tables, which is why the second one is written at
    // offset 20.
    create("ip_csys_idat", 40, "i");
    create("ip_csys_rdat", 40, "r");
    command_count[command_coordinate_system] = 2;
    // The origin comes first, followed by the three local axes in global components.
    const double rotated[12] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Here the origin is followed by the direction of the cylinder axis, global z.
    const double cylinder[12] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    ia[ip_csys_idat] = rotated_system;
    ia[ip_csys_idat + 20] = cylindrical;
    ia[ip_csys_idat + 21] = 2;
    for (int k = 0; k < 12; ++k) {
      ra[ip_csys_rdat + k] = rotated[k];
      ra[ip_csys_rdat + 20 + k] = cylinder[k];
    }
  }
};

TEST_P(NodeTable, VelocityAndAccelerationAfterPhaseTwo) {
  const NodeCase& c = GetParam();
  SCOPED_TRACE(c.reason);
  // The run must last beyond t = 100, the latest time in the cases.
  end_time = 1000.0;
  // Without a motion card an empty list is passed, so that bc_motion() fills all six lines with
  // blank-valued cards.
  model("*NODE\n1, 2.0, 0.0, 0.0\n" + curves +
        bc_motion(c.card1, c.motion.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.motion}));
  // The systems are added after model() and before the set-up, so that the IDs 8 and 9 on card 1
  // can be found.
  coordinate_systems();
  setup_bc_motion();
  ASSERT_EQ(input_error_state, 0);
  set(velocity(1), {1, 2, 3});
  set(acceleration(1), {4, 5, 6});
  // The starting velocity and acceleration are in place before this call, since several cases
  // check that parts of them survive it.
  step(c.t, c.dt);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(velocity(1)[k], c.velocity[static_cast<size_t>(k)], 1e-12) << "v" << k;
    EXPECT_NEAR(acceleration(1)[k], c.acceleration[static_cast<size_t>(k)], 1e-12) << "a" << k;
  }
}

INSTANTIATE_TEST_SUITE_P(OneNode, NodeTable, testing::ValuesIn(node_cases));

}  // namespace
