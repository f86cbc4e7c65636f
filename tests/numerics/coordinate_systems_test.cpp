// Local coordinate systems: frames of each kind, the run-report section and
// the time-history file, per-step motion of node-based frames, look-ups and
// the fatal input errors.
#include "numerics/coordinate_systems.h"

#include <fstream>
#include <sstream>

#include "database/model_fixture.h"
#include "input/card_reader.h"
#include "report/command_codes.h"
#include "report/output_units.h"
#include "report/report_files.h"
#include "report/output_file_names.h"

namespace {

// The meaning of the reals follows from type. Types 0 and 2 hold an origin and two directions,
// type 3 holds three points, and type 1 holds node user IDs in the first three reals.
struct SystemEntry {
  int32_t id, type;
  std::vector<double> reals;  // nine
  std::string title;
};

// Plays the part of the card reader: a test puts nodes and systems into the database by hand, runs
// the set-up phases, then compares record words, the run report or the history file.
class CoordinateSystems : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    output_file_names.folder = folder_.string() + "/";
    report_files.run_report = std::fopen(file("kestova.info").c_str(), "w");
    // These widths must match what nodes() and systems() store: five reals per node entry, and
    // three integers, nine reals and 160 characters per coordinate system entry.
    entry_width[1][1] = 5;
    entry_width[38][0] = 3;
    entry_width[38][1] = 9;
    entry_width[38][3] = 160;
  }
  // The file pointers, widths and clocks are globals, so they are cleared here; otherwise the next
  // test would start with an open file or a due history time.
  void TearDown() override {
    if (coordinate_system_file != nullptr) std::fclose(coordinate_system_file);
    coordinate_system_file = nullptr;
    if (report_files.run_report != nullptr) std::fclose(report_files.run_report);
    report_files.run_report = nullptr;
    output_file_names.folder.clear();
    for (auto& row : {1, 38}) for (auto& w : entry_width[row]) w = 0;
    step_clock.time = end_time = history_elapsed = history_interval = 0.0;
    ModelTest::TearDown();
  }

  // Appends the entries in order, so system i in the tests is the i-th element of the list. The
  // count is assigned rather than added to, so call this once per database.
  void systems(const std::vector<SystemEntry>& entries) {
    command_count[38] = static_cast<int32_t>(entries.size());
    for (const SystemEntry& e : entries) {
      put_i("ip_ikey", {e.id, e.type, 0}, 38);
      put_r("ip_rkey", e.reals, 38);
      std::string title = e.title;
      title.resize(160, ' ');
      db_reserve_ca("ip_ckey", 38, title.data(), 160);
    }
    // Each system gets 20 integer and 20 real words, the stride that rword() uses: word 1 of
    // system 2 lies at offset 20.
    room("ip_csys_idat", "i", 20 * entries.size());
    room("ip_csys_rdat", "r", 20 * entries.size());
  }

  // Nodes with user IDs 10, 20, 30 as stored *NODE entries and as model
  // nodes 1-3 (phase 1 reads the first, later phases the second).
  void nodes(const std::vector<double>& xyz) {
    // Stored twice because the phases read different places. The command entries carry the three
    // coordinates plus two zeros, which fills the width of five reals.
    command_count[1] = 3;
    put_i("ip_ikey", {10, 20, 30}, 1);
    std::vector<double> node_reals;
    for (int n = 0; n < 3; ++n) {
      node_reals.insert(node_reals.end(), {xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2], 0.0, 0.0});
    }
    put_r("ip_rkey", node_reals, 1);
    n_nodes = 3;
    max_node_uid = 30;
    std::vector<int32_t> u2i(30, 0);
    // The map is indexed by user ID minus one, so ID 20 sits at offset 19 and gives node 2. IDs
    // without a node keep 0.
    u2i[9] = 1; u2i[19] = 2; u2i[29] = 3;
    put_i("ip_node_u2i", u2i);
    put_r("ip_node_coord", xyz);
    // Only node 1 moves, with three different components, so a frame that takes its velocity from
    // the origin node can be told from one that takes it from another node.
    put_r("ip_node_velo", {0.5, 0.25, 0.125, 0, 0, 0, 0, 0, 0});
  }

  // Runs the phases in ascending order and then one move without output, so node-based frames are
  // up to date before a test looks at them. The flush lets read() see the report while the file is
  // still open.
  void set_up_all_phases() {
    for (int phase = 1; phase <= 3; ++phase) read_coordinate_systems(phase);
    update_coordinate_systems(FrameUpdate::move);
    std::fflush(report_files.run_report);
  }

  // Flushes the history file first, as it is still open for writing. A file that does not exist
  // reads as an empty string.
  std::string read(const std::string& name) {
    if (coordinate_system_file != nullptr) std::fflush(coordinate_system_file);
    std::ifstream in(file(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Word w (1-based) of system i's real record.
  static double rword(int i, int w) { return ra[ip_csys_rdat + 20 * (i - 1) + w - 1]; }
  // Compares as many leading words as the list holds: 1-3 origin, 4-6 x, 7-9 y, 10-12 z, then 13
  // (1 for the node-based system, 0 for the others), 14 the number of usable directions, and 15-17
  // the velocity. The message prints w - 1 because w has already moved on.
  static void expect_axes(int i, std::initializer_list<double> words, const char* why) {
    int w = 1;
    for (double v : words) EXPECT_NEAR(rword(i, w++), v, 1e-15) << why << ", word " << w - 1;
  }
};

// System 1 gives an xy direction (1, 1, 0) that is not normal to x, so y has to be made
// perpendicular. System 4 has the points (1, 0, 0), (1, 2, 0) and (0, 0, 0): x is (0, 1, 0), y is
// (-1, 0, 0), and their cross product has 0 * -1 - 0 * 0 = -0.0 as its second component, which is
// why the report shows a negative zero.
const std::vector<SystemEntry> one_of_each = {
    {1, 0, {0, 0, 0, 2, 0, 0, 1, 1, 0}, "Fixed frame"},
    {2, 1, {10, 20, 30, 0, 0, 0, 0, 0, 0}, ""},
    {3, 2, {1, 2, 3, 0, 0, 5, 1, 0, 0}, "Cylinder"},
    {4, 3, {1, 0, 0, 1, 2, 0, 0, 0, 0}, "By points"},
};

// The run-report section of one_of_each: labels of 30 columns, one value
// per line.
const std::string golden_report = R"([ LOCAL COORDINATE SYSTEMS ]

  COORDINATE SYSTEM ID        1
  TITLE                       Fixed frame
  System type                 fixed cartesian
  Origin                      0.0
                              0.0
                              0.0
  Local x-axis                1.0
                              0.0
                              0.0
  Local y-axis                0.0
                              1.0
                              0.0
  Local z-axis                0.0
                              0.0
                              1.0

  COORDINATE SYSTEM ID        2
  TITLE                       
  System type                 node based cartesian
  Node 1 (origin)             10
  Node 2                      20
  Node 3                      30

  COORDINATE SYSTEM ID        3
  TITLE                       Cylinder
  System type                 fixed cylindrical
  Origin                      1.0
                              2.0
                              3.0
  Central axis                0.0
                              0.0
                              1.0
  Radial axis                 1.0
                              0.0
                              0.0

  COORDINATE SYSTEM ID        4
  TITLE                       By points
  System type                 fixed cartesian
  Origin                      1.0
                              0.0
                              0.0
  Local x-axis                0.0
                              1.0
                              0.0
  Local y-axis               -1.0
                              0.0
                              0.0
  Local z-axis                0.0
                             -0.0
                              1.0

)";

// The header this set-up writes and the one row of each system at t = 1.5e-3.
const std::string golden_history = R"(#----------------------------------------------------------------------------------|--------|
#                                      title                                       |   id   |
#----------------------------------------------------------------------------------|--------|
#%Fixed frame (1)                                                                          1
#%2                                                                                        2
#%Cylinder (3)                                                                             3
#%By points (4)                                                                            4
#
 0.150000E-02         1         0  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01
 0.150000E-02         2         1  0.10000E+01  0.10000E+01  0.10000E+01  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01
 0.150000E-02         3         2  0.10000E+01  0.20000E+01  0.30000E+01  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00
 0.150000E-02         4         3  0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01  0.00000E+00 -0.10000E+01  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.10000E+01
)";

}  // namespace

TEST_F(CoordinateSystems, FramesOfEachKind) {
  // From node 1 at (1, 1, 1), node 2 lies 1 along x and node 3 lies 2 along y, so the node-based
  // axes are the unit axes after normalising.
  nodes({1, 1, 1, 2, 1, 1, 1, 3, 1});
  systems(one_of_each);
  set_up_all_phases();
  expect_axes(1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2}, "fixed");
  expect_axes(2, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 0.5, 0.25, 0.125}, "node based");
  // The axis (0, 0, 5) is stored as a unit vector in words 4-6. The radial axis stays out of words
  // 7-12, although the report prints it.
  expect_axes(3, {1, 2, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}, "cylindrical: axis only");
  expect_axes(4, {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 2}, "by points");
  // Integer words 3-5 of system 2 hold model node indices 1, 2, 3 and not the user IDs 10, 20, 30
  // of the entry.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ia[ip_csys_idat + 20 + 2 + k], k + 1) << "node indices";
}

TEST_F(CoordinateSystems, DefaultDirections) {
  // The expected directions value is compared with word 14: 1 when x is given and the xy direction
  // is zero, 0 when x is zero. In the second case x is (0, 0, 1) and the substitute direction is
  // (1, 0, 0), so z = x cross y = (0, 1, 0).
  struct Case { std::vector<double> reals; double directions; std::vector<double> axes; const char* why; };
  const Case cases[] = {
      {{0, 0, 0, 2, 0, 0, 0, 0, 0}, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "zero xy direction"},
      {{0, 0, 0, 0, 0, 3, 0, 0, 0}, 1, {0, 0, 1, 1, 0, 0, 0, 1, 0}, "from z, the largest"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "zero x and xy directions"},
      {{0, 0, 0, 0, 0, 0, 5, 0, 0}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "zero x: b gets y = 1"},
  };
  for (const Case& c : cases) {
    // Entries are appended, so without the reset a case would still find the system of the case
    // before it. The widths are set again before the new entry is stored.
    db_reset();
    reset_model_counters();
    entry_width[38][0] = 3; entry_width[38][1] = 9; entry_width[38][3] = 160;
    systems({{7, 0, c.reals, "t"}});
    // Phase 2 alone builds a fixed frame, so no nodes are needed here.
    read_coordinate_systems(2);
    EXPECT_EQ(rword(1, 14), c.directions) << c.why;
    for (int w = 0; w < 9; ++w) EXPECT_NEAR(rword(1, 4 + w), c.axes[w], 1e-15) << c.why << " " << w;
  }
}

TEST_F(CoordinateSystems, NodeBasedFrameFollowsItsNodes) {
  nodes({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // System 6 names an origin node but no second or third node. It keeps unit axes and takes only
  // its origin from node 10.
  systems({{5, 1, {10, 20, 30, 0, 0, 0, 0, 0, 0}, ""}, {6, 1, {10, 0, 0, 0, 0, 0, 0, 0, 0}, ""}});
  set_up_all_phases();
  EXPECT_EQ(rword(2, 14), 0.0) << "no node 2";
  // With node 2 on the other side of the origin, x becomes (-1, 0, 0) while y stays (0, 1, 0).
  // Their cross product then gives z = (0, 0, -1), so the frame remains right-handed.
  ra[ip_node_coord + 3] = -1.0;  // node 2 moves to (-1, 0, 0)
  ra[ip_node_coord + 0] = 0.0;
  update_coordinate_systems(FrameUpdate::move);
  expect_axes(1, {0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1}, "rotated by the nodes");
  expect_axes(2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, "identity at the origin node");
}

TEST_F(CoordinateSystems, ReportSectionAndHistoryFile) {
  nodes({1, 1, 1, 2, 1, 1, 1, 3, 1});
  systems(one_of_each);
  set_up_all_phases();
  step_clock.time = 0.0015;
  end_time = 1.0;
  history_interval = 1e-3;
  // The elapsed time equals the interval, which is already enough for a row to be due.
  history_elapsed = 1e-3;
  update_coordinate_systems(FrameUpdate::move_and_write);
  history_elapsed = 0.0;
  update_coordinate_systems(FrameUpdate::move_and_write);  // not due: no row
  const std::string report = read("kestova.info");
  // Both texts are compared whole, so any change to a label, column width or number format has to
  // be made in the golden strings too.
  EXPECT_EQ(report, golden_report);
  const std::string history = read("coordinate_system.out");
  EXPECT_EQ(history, golden_history) << "header, then one row per system when due";
}

// Output is due here, so only the missing systems can keep the row away. The history check passes
// for an empty file as well as for one that was never created.
TEST_F(CoordinateSystems, NoSystemsNoSectionNoHeaderNoRows) {
  set_up_all_phases();
  history_elapsed = history_interval = 1.0;
  update_coordinate_systems(FrameUpdate::move_and_write);
  EXPECT_EQ(read("kestova.info"), "");
  EXPECT_EQ(read("coordinate_system.out"), "");
}

TEST_F(CoordinateSystems, LookUpByIdOrIndex) {
  nodes({1, 1, 1, 2, 1, 1, 1, 3, 1});
  systems(one_of_each);
  set_up_all_phases();
  int32_t type = -1;
  double o[3], x[3], y[3], z[3], v[3];
  // The second argument selects how the first is read: 1 as a user ID, 0 as an index. The third is
  // a command code that is used when the ID is unknown.
  get_coordinate_system(4, 1, 5, type, o, x, y, z, v);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(x[1], 1.0);
  get_coordinate_system(2, 0, 0, type, o, x, y, z, v);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(v[0], 0.5) << "origin node velocity";
  // With command code 0 an unknown ID is not fatal: type and vectors come back as zeros. The
  // variables still hold system 2 from the call before, so the check also proves that they are
  // overwritten.
  get_coordinate_system(99, 1, 0, type, o, x, y, z, v);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(o[0] + x[0] + y[1] + z[2] + v[0], 0.0);
}

using CoordinateSystemsDeathTest = CoordinateSystems;

// The pattern lets the rest of the command line vary, such as a card position, and then wants the
// message on the next line after its indentation. The message goes into the regular expression
// unescaped.
#define EXPECT_SYSTEM_STOP(statement, command_code, message)                    \
  EXPECT_DB_STOP(statement, "Error in command \\*" + reported_name(command_code) + \
                                "[^\n]*\n *" + std::string(message))

// A zero direction gets a default, as DefaultDirections shows, but two non-zero directions on one
// line leave the plane undefined and stop the run. The direction errors are reported under 4001
// plus the system type, the duplicate ID under the general code 38.
TEST_F(CoordinateSystemsDeathTest, InputErrors) {
  struct Case { std::vector<SystemEntry> entries; int32_t command; const char* message; const char* why; };
  const Case cases[] = {
      {{{1, 0, {0, 0, 0, 1, 0, 0, 3, 0, 0}, ""}}, 4001, "Invalid directions", "parallel directions"},
      {{{1, 2, {0, 0, 0, 0, 0, 1, 0, 0, -2}, ""}}, 4003, "Invalid directions", "cylindrical"},
      {{{1, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, ""}}, 4004, "Invalid directions", "collinear points"},
      {{{8, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}, ""}, {8, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}, ""}},
       38, "Multiply defined systems", "duplicate ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    db_reset();
    reset_model_counters();
    entry_width[38][0] = 3; entry_width[38][1] = 9; entry_width[38][3] = 160;
    systems(c.entries);
    EXPECT_SYSTEM_STOP(read_coordinate_systems(2), c.command, c.message);
  }
}

TEST_F(CoordinateSystemsDeathTest, MissingNodesStopPhaseThree) {
  nodes({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // ID 31 lies beyond the largest node ID, 30. Phases 1 and 2 accept the entry, and the look-up in
  // phase 3 stops.
  systems({{5, 1, {10, 20, 31, 0, 0, 0, 0, 0, 0}, ""}});
  read_coordinate_systems(1);
  read_coordinate_systems(2);
  // Node 3 is missing. The entry has no card in a deck here, so the report
  // names the command without a position (no "line 0" of a nameless file).
  EXPECT_DB_STOP(read_coordinate_systems(3),
                 "Error in command \\*" + reported_name(4002) + "\n *Invalid node ID");
  // Unlike the look-up with code 0 in LookUpByIdOrIndex, a non-zero command code makes an unknown
  // ID fatal, and the report names that command.
  int32_t type = 0;
  double o[3], x[3], y[3], z[3], v[3];
  EXPECT_SYSTEM_STOP(get_coordinate_system(77, 1, 12, type, o, x, y, z, v), 12,
                     "Invalid coodinate system ID");
}
