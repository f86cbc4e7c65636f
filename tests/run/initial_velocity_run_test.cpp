// *INITIAL_VELOCITY through the whole program: the velocities and nodal
// masses the model set-up leaves, the "[ INITIAL VELOCITIES ]" section of the
// run report, and the entries the set-up refuses.
//
// The velocities are not written anywhere before the first step, so those
// cases run the program's main routine in a child process and read the
// nodes at its exit (the pre-processing run ends there after set-up).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "database/identifier_maps.h"
#include "database/model_counts.h"
#include "database/work_arrays.h"
#include "run/kestova_run.h"
#include "run/main_program.h"
#include "state/run_control.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// One node as the child process wrote it; the parent sees set-up results only through this record.
struct NodeState {
  double v[3] = {};
  double mass = 0.0;
};

// Written by the child at its exit: one line per node, user ID, velocity
// and mass.
void write_nodes(int32_t code) {
  // The relative name lands in the test's folder because the child changes into it before set-up
  // starts.
  std::FILE* out = std::fopen("nodes.txt", "w");
  if (out == nullptr) return;
  std::fprintf(out, "exit %d\n", code);
  for (int32_t k = 1; k <= n_nodes; ++k) {
    // Nodes count from 1 and velocities lie three to a node, so node 2 starts at ip_node_velo + 3.
    const double* v = &ra[ip_node_velo + 3 * (k - 1)];
    // Seventeen significant digits bring a double back unchanged through the text file, which the
    // 1e-12 comparisons rely on.
    std::fprintf(out, "%d %.17g %.17g %.17g %.17g\n", node_i2u(k), v[0], v[1], v[2], ra[ip_node_mass + k - 1]);
  }
  std::fclose(out);
}

class InitialVelocityRun : public KestovaRun {
 protected:
  // The two-block mesh with the given *INITIAL_VELOCITY entries.
  void write_deck(const std::string& entries) {
    write("deck.k", read(fs::path(KESTOVA_DECKS) / "initial" / "two_blocks.k") + entries + "*END\n");
  }

  // Runs set-up in a child process (pre-processing, report kept) and
  // returns the nodes by user ID; exit code in exit_code.
  std::map<int32_t, NodeState> nodes_after_setup(int& exit_code) {
    // The fork keeps the program's global arrays in the child, so each case sets up from the
    // parent's untouched state and the program's exit does not end the test process.
    const pid_t pid = fork();
    if (pid == 0) {
      // _exit skips the exit handlers and stream buffers inherited from the test process; 127
      // marks a failed change of folder.
      if (::chdir(folder_.c_str()) != 0) _exit(127);
      std::freopen("/dev/null", "w", stdout);
      // Must be set before main_program, because the nodes are written from this hook while the
      // arrays still hold the set-up's result.
      exit_program_hook = write_nodes;
      main_program({"i=deck.k", "m=4"});
      // Reached only if main_program returns instead of exiting; 126 then fails the caller's check
      // for exit code 0.
      _exit(126);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Callers check exit_code before they use the map: nodes.txt is not deleted between cases, so
    // a child that stops early could leave an earlier case's nodes to be read.
    std::map<int32_t, NodeState> nodes;
    std::FILE* in = std::fopen((folder_ / "nodes.txt").c_str(), "r");
    if (in == nullptr) return nodes;
    int code = 0;
    // Reading this line moves the file on to the node rows; the value is not used, since the exit
    // code comes from waitpid.
    if (std::fscanf(in, "exit %d", &code) != 1) code = -1;
    int id = 0;
    NodeState s;
    while (std::fscanf(in, "%d %lf %lf %lf %lf", &id, &s.v[0], &s.v[1], &s.v[2], &s.mass) == 5) nodes[id] = s;
    std::fclose(in);
    return nodes;
  }

  std::string report() { return read(folder_ / "kestova.info"); }
};

// One *INITIAL_VELOCITY entry: type, ID, u, spin; origin, stretch.
std::string entry(int type, int id, const std::string& u, const std::string& spin = "0, 0, 0",
                  const std::string& origin = "0, 0, 0", const std::string& stretch = "0, 0, 0") {
  // Velocity, spin, origin and stretch go in as text, so a component can be a number or a
  // reference such as fcn(7).
  return "*INITIAL_VELOCITY\n" + std::to_string(type) + ", " + std::to_string(id) + ", " + u + ", " + spin + "\n" +
         origin + ", " + stretch + "\n";
}

struct Expected {
  int32_t node;
  double v[3];
};

// The values follow from v = v0 + spin x (x - x0) + stretch (x - x0). Stretch 2 about x0 = 1 gives
// node 9, at x = 3, the velocity 4. Spin 1 about z gives node 2, at (1, 0, 0), the velocity (0, 1,
// 0). Function 7 acts as 1 + 2x: 7 at x = 3, 1 at x = 0.
TEST_F(InitialVelocityRun, FieldsAtTheNodes) {
  // In the part case a shared node gets 3000/8 = 375 of its mass from part 1 and 7000/8 = 875 from
  // part 2, so its share is 375/1250 = 0.3 and 10 becomes 3. Under the transform the spin axis x
  // turns into y, which gives node 6, at (1, 0, 1), the velocity (1, 0, -1).
  struct Case {
    std::string entries;
    std::vector<Expected> nodes;
    const char* why;
  } cases[] = {
      {entry(1, 2, "1, 0, 0") + entry(1, 2, "2, 0, 0"),
       {{1, {3, 0, 0}}, {9, {3, 0, 0}}, {12, {3, 0, 0}}},
       "two entries on one node set add up"},
      {entry(6, 1, "10, 0, 0"),
       {{1, {10, 0, 0}}, {2, {3, 0, 0}}, {7, {3, 0, 0}}, {9, {0, 0, 0}}},
       "a part entry: a shared node takes the part's 30 % share of its mass"},
      {entry(1, 1, "10, 0, 0"),
       {{2, {10, 0, 0}}, {1, {0, 0, 0}}},
       "a node-set entry gives the full field"},
      {entry(1, 2, "0, 0, 0", "0, 0, 1"),
       {{2, {0, 1, 0}}, {4, {-1, 0, 0}}, {1, {0, 0, 0}}},
       "spin about the origin"},
      {entry(1, 2, "0, 0, 0", "0, 0, 0", "1, 0, 0", "2, 0, 0"),
       {{9, {4, 0, 0}}, {1, {-2, 0, 0}}, {2, {0, 0, 0}}},
       "stretch about x0 = 1"},
      {entry(0, 9, "fcn(7), 0, 0") + entry(0, 1, "fcn(7), 5, 0") + entry(1, 1, "fcn(7), 0, 0"),
       {{9, {7, 0, 0}}, {1, {1, 5, 0}}, {2, {3, 0, 0}}, {4, {0, 0, 0}}},
       "a function of x at single nodes and in a set"},
      {"*TRANSFORM\n\n,,,8,0,0\n\n0,1,0,-1,0,0\n" + entry(0, 1, "fcn(7), 0, 0") + entry(1, 1, "0, 0, 0", "1, 0, 0") +
           "*TRANSFORM_END\n1\n",
       {{9, {0, 7, 0}}, {1, {0, 0, 0}}, {2, {0, 0, -1}}, {3, {0, 0, -1}}, {6, {1, 0, -1}}},
       "under a transform (90 degrees about z, node IDs + 8): the ID offset once, the function value "
       "rotated, and the spin axis too (x turns into y)"},
      {entry(100, 0, "0, 0, 4"),
       {{2, {0, 0, 4}}, {9, {0, 0, 4}}},
       "all parts: every node the full field"},
  };
  for (const Case& c : cases) {
    write_deck(c.entries);
    int exit_code = -1;
    const std::map<int32_t, NodeState> nodes = nodes_after_setup(exit_code);
    // Stops here on a refused deck, before nodes.at could throw on an empty map.
    ASSERT_EQ(exit_code, 0) << c.why << "\n" << report();
    // Two blocks of eight corners share four nodes: 8 + 8 - 4 = 12.
    ASSERT_EQ(nodes.size(), 12u) << c.why;
    for (const Expected& e : c.nodes)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(nodes.at(e.node).v[i], e.v[i], 1e-12) << c.why << ", node " << e.node;
  }
}

// A part geometry object is reported once all its grid cells are filed:
// the report counts the nodes that a later selection by the object takes.
TEST_F(InitialVelocityRun, APartObjectReportsTheNodesItSelects) {
  // The velocity entry of type 9 selects by geometry 5, so the nodes it sets moving can be counted
  // against the number the report gives for that object.
  write_deck("*GEOMETRY_PART\n5, 0\n2\n" + entry(9, 5, "1, 0, 0"));
  int exit_code = -1;
  const std::map<int32_t, NodeState> nodes = nodes_after_setup(exit_code);
  ASSERT_EQ(exit_code, 0) << report();
  int32_t moving = 0;
  for (const auto& [id, s] : nodes) moving += s.v[0] == 1.0 ? 1 : 0;
  const std::string info = report();
  // The label also occurs in the velocity section, so the search starts at the geometry title; a
  // missing title gives npos and fails the next check.
  const size_t at = info.find("  Number of nodes", info.find("[ GEOMETRIES ]"));
  ASSERT_NE(at, std::string::npos) << info;
  // Report values start 30 characters after the start of their line, behind the padded label.
  EXPECT_EQ(std::stoi(info.substr(at + 30, 10)), moving) << info;
  // Without this, an object that selects nothing would pass as 0 equals 0.
  EXPECT_GT(moving, 0);
}

TEST_F(InitialVelocityRun, KineticEnergyIsHalfTheMassTimesTheSpeedSquared) {
  write_deck(entry(100, 0, "2, 0, 0"));
  int exit_code = -1;
  const std::map<int32_t, NodeState> nodes = nodes_after_setup(exit_code);
  ASSERT_EQ(exit_code, 0) << report();
  double mass = 0.0, energy = 0.0;
  for (const auto& [id, s] : nodes) {
    mass += s.mass;
    energy += 0.5 * s.mass * (s.v[0] * s.v[0] + s.v[1] * s.v[1] + s.v[2] * s.v[2]);
  }
  // 3000 x 1 + 3500 x 2, all of it moving at 2.
  EXPECT_NEAR(mass, 10000.0, 1e-8);
  // All nodes move at 2, so the energy is 0.5 x 10000 x 4 = 20000.
  EXPECT_NEAR(energy, 0.5 * 10000.0 * 4.0, 1e-7);
}

// The section from its title up to the next section.
std::string velocity_section(const std::string& info) {
  const size_t a = info.find("[ INITIAL VELOCITIES ]");
  // The whole report is returned, so the failed comparison shows what was written instead.
  if (a == std::string::npos) return "(missing)\n" + info;
  // The + 1 keeps the newline of the blank line that closes the section, as the expected text has
  // it.
  return info.substr(a, info.find("\n[", a + 1) - a + 1);
}

TEST_F(InitialVelocityRun, ReportBlocks) {
  std::string entries;
  // Ten single-node entries come out as one block with a count and extremes: vy runs from -1 to
  // -10, so its minimum is -10 and its maximum -1.
  for (int k = 1; k <= 10; ++k) entries += entry(0, k, std::to_string(k) + ", " + std::to_string(-k) + ", 0.5");
  // The eleventh entry, for all parts, gets a block of its own under command ID 11, with vx0 shown
  // as a function ID.
  entries += "*INITIAL_VELOCITY\n\"everything\"\n100, 0, fcn(7), 1.5, 0, 0, 0, 0.25\n1, 2, 3, 4, 5, 6\n";
  write_deck(entries);
  const RunResult r = run({"i=deck.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(velocity_section(report()),
            "[ INITIAL VELOCITIES ]\n"
            "\n"
            "  COMMAND ID                  1\n"
            "  Entity type                 Node\n"
            "  Number of nodes             10\n"
            "  min vx                      1.0\n"
            "  min vy                     -10.0\n"
            "  min vz                      0.5\n"
            "  max vx                      10.0\n"
            "  max vy                     -1.0\n"
            "  max vz                      0.5\n"
            "\n"
            "  COMMAND ID                  11\n"
            "  Entity type                 ALL\n"
            "  Entity ID                   0\n"
            "  vx0 (function ID)           7\n"
            "  vy0                         1.5\n"
            "  vz0                         0.0\n"
            "  spin_x                      0.0\n"
            "  spin_y                      0.0\n"
            "  spin_z                      0.25\n"
            "  x0                          1.0\n"
            "  y0                          2.0\n"
            "  z0                          3.0\n"
            "  dvx/dx                      4.0\n"
            "  dvy/dy                      5.0\n"
            "  dvz/dz                      6.0\n"
            "\n");
}

// Each entry breaks one reference or type, and the refusal must show in three places: the exit
// code, the screen and kestova.err.
TEST_F(InitialVelocityRun, RefusedEntries) {
  struct Case {
    std::string entries;
    const char* message;
  } cases[] = {
      {entry(3, 1, "1, 0, 0"), " Invalid entity type"},
      {entry(0, 99, "1, 0, 0"), " Invalid node ID"},
      {entry(1, 5, "1, 0, 0"), " Invalid node set ID"},
      {entry(6, 4, "1, 0, 0"), " Invalid part ID (4)"},
      {entry(7, 3, "1, 0, 0"), " Invalid part set ID"},
      {entry(9, 3, "1, 0, 0"), " Invalid geometry ID"},
      {entry(10, 3, "1, 0, 0"), " Invalid logical expression ID"},
      {entry(1, 2, "0, fcn(8), 0"), " Invalid curve/function ID"},
      {entry(-7, 1, "1, 0, 0"), " Invalid entity ID (1)"},
  };
  for (const Case& c : cases) {
    write_deck(c.entries);
    const RunResult r = run({"i=deck.k"});
    EXPECT_NE(r.exit_code, 0) << c.message << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
    const std::string errors = read(folder_ / "kestova.err");
    // The error file names the command without its asterisk, between # separators.
    EXPECT_NE(errors.find("#E#INITIAL_VELOCITY#"), std::string::npos) << c.message << "\n" << errors;
  }
}

}  // namespace
