// The *CONTACT set-up on the two-cube decks, run in pre-processing mode
// (set-up only): the pair table, the face, point and node counts, the
// definition records, the run report sections, "contact.out" and the input
// errors with their card and field.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "contact/contact_definitions.h"
#include "state/contact_state.h"
#include "database/model_counts.h"
#include "database/segment_room.h"
#include "database/work_arrays.h"
#include "state/mesh_counts.h"
#include "run/kestova_run.h"
#include "run/main_program.h"
#include "state/run_control.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using Values = std::map<std::string, std::vector<double>>;
namespace fs = std::filesystem;

// Writes one line of the state file: the name, then its values separated by blanks. The 17
// significant digits let a double come back unchanged when set_up parses the line, so tests may
// compare with ==. The name must hold no blank, because the reader takes the first word as the
// key.
void put(std::FILE* out, const char* name, const std::vector<double>& values) {
  std::fprintf(out, "%s", name);
  for (const double v : values) std::fprintf(out, " %.17g", v);
  std::fprintf(out, "\n");
}

// Written by the child at its exit: the contact state the set-up left.
void write_contact_state(int32_t code) {
  // The relative path lands in the test's folder because the child has changed into it before the
  // program runs.
  std::FILE* out = std::fopen("contact_state.txt", "w");
  if (out == nullptr) return;
  // The exit code goes first and for failed set-ups too, so that the error tests can check it when
  // the tables below are left out.
  put(out, "exit", {double(code)});
  put(out, "wear", {double(wear_active), double(db_segment_room("ip_cont_wear", db_kind_s)),
                    double(db_segment_room("ip_node_wear", db_kind_s))});
  // Tests pick these by position: index 0 is the contact faces and index 1 the contact points.
  put(out, "counts", {double(n_contact_faces), double(n_contact_points), double(n_contact_nodes),
                      double(n_exterior_contact_faces), double(max_contact_candidates)});
  // The lists below index the contact tables, so they are written only when a definition exists
  // and the set-up ended with code 0. After an error the state file holds just the exit, wear and
  // counts lines.
  if (contact_count > 0 && code == 0) {
    std::vector<double> pairs, stiffness, pointers, weights, nodes, exclude, sharp;
    // The first part index runs fastest. For two parts the order is (1,1), (2,1), (1,2), (2,2),
    // which the expected pair lists of the tests follow.
    for (int32_t b = 1; b <= n_parts; ++b)
      for (int32_t a = 1; a <= n_parts; ++a) pairs.push_back(contact_part_pair(a, b));
    for (int32_t p = 1; p <= n_parts; ++p) stiffness.push_back(sa[ip_csup_pstiff + p - 1]);
    // One entry more than there are contact faces: the points of face f run from pointer f up to,
    // but not including, pointer f + 1. The extra entry is therefore one past the last point, 109
    // for 108 points.
    for (int32_t f = 1; f <= n_contact_faces + 1; ++f) pointers.push_back(ia[ip_csup_ptr_pene + f - 1]);
    // Weight sum over the points of each exterior face used.
    std::map<int32_t, double> by_face;
    // Sums by the exterior face that a contact face was cut from, not by the contact face itself.
    // The two triangles of a square hold 6 and 3 points, and only together do their weights reach
    // 1.
    for (int32_t f = 1; f <= n_contact_faces; ++f)
      for (int32_t p = ia[ip_csup_ptr_pene + f - 1]; p < ia[ip_csup_ptr_pene + f]; ++p)
        by_face[ia[ip_csup_face + f - 1]] += ra[ip_csup_qw + p - 1];
    for (const auto& [face, sum] : by_face) weights.push_back(sum);
    for (int32_t k = 0; k < n_contact_nodes; ++k) nodes.push_back(ia[ip_csup_node + k]);
    // This list runs over all n_faces faces of the mesh, not over the contact faces cut from them.
    for (int32_t f = 0; f < n_faces; ++f) exclude.push_back(ia[ip_csup_exclude + f]);
    int32_t sharp_points = 0, edge_points = 0;
    // Each point has two consecutive entries. The pair (-1, 0) counts as a sharp corner and a
    // positive first entry as an edge point, so no point is counted as both. The comparisons add 0
    // or 1.
    for (int32_t p = 0; p < n_contact_points; ++p) {
      sharp_points += ia[ip_csup_p2e + 2 * p] == -1 && ia[ip_csup_p2e + 2 * p + 1] == 0;
      edge_points += ia[ip_csup_p2e + 2 * p] > 0;
    }
    sharp = {double(sharp_points), double(edge_points)};
    put(out, "pairs", pairs);
    put(out, "stiffness", stiffness);
    put(out, "pointers", pointers);
    put(out, "face_weights", weights);
    put(out, "nodes", nodes);
    put(out, "exclude", exclude);
    put(out, "sharp_and_edge_points", sharp);
    // Each definition owns 100 words in both arrays, so word w of definition i sits at offset 100
    // * (i - 1) + w - 1. Tests see positions in the short lists here, not word numbers: position 5
    // of idat is word 14, and position 2 of rdat is word 5. Changing a list shifts the expected
    // values in the tests.
    for (int32_t i = 1; i <= contact_count; ++i) {
      std::vector<double> idat, rdat;
      for (const int32_t w : {1, 2, 3, 4, 13, 14, 15}) idat.push_back(ia[ip_csup_idat + 100 * (i - 1) + w - 1]);
      for (const int32_t w : {1, 2, 5, 6, 24, 25, 26, 28, 29, 33})
        rdat.push_back(ra[ip_csup_rdat + 100 * (i - 1) + w - 1]);
      put(out, ("idat" + std::to_string(i)).c_str(), idat);
      put(out, ("rdat" + std::to_string(i)).c_str(), rdat);
    }
  }
  // Closing flushes the values to disk before the child ends; the parent reads the file once
  // waitpid returns.
  std::fclose(out);
}

// Runs each deck in a forked child, since the program keeps its state in globals and ends the
// process itself. The child's exit hook writes the contact state to a text file, which the parent
// parses into a map from name to values. The tests thus never touch the globals, and one test can
// set up several decks in turn, each from the parent's unchanged state.
class ContactSetupRun : public KestovaRun {
 protected:
  // Runs the set-up of the deck in a child (m=4) and reads back its state.
  Values set_up(const std::string& deck) {
    copy_deck(deck, "contact");
    // A test may call set_up more than once in the same folder, and the shared include file is
    // then already there.
    if (!fs::exists(folder_ / "two_cubes_base.inc")) copy_deck("two_cubes_base.inc", "contact");
    const pid_t pid = fork();
    if (pid == 0) {
      // _exit leaves without running the exit handlers or flushing the buffers that the child
      // inherited from the test program.
      if (::chdir(folder_.c_str()) != 0) _exit(127);
      // The child's screen output goes to a file, which the tests print when the exit code is not
      // the expected one.
      std::freopen("screen.txt", "w", stdout);
      // The hook has to be in place before main_program starts, because the program's exit is what
      // calls it.
      exit_program_hook = write_contact_state;
      main_program({"i=" + deck, "m=4"});
      // Reached only if main_program returns instead of ending the process. The child must not
      // fall through into the parent's code below, or it would go on running tests.
      _exit(126);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Values values;
    std::ifstream in(folder_ / "contact_state.txt");
    std::string line;
    // Reverses put: the first word is the key and the numbers after it are appended. A name
    // without numbers gets no key, and indexing the map with it in a test yields an empty vector.
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name;
      fields >> name;
      double v = 0.0;
      while (fields >> v) values[name].push_back(v);
    }
    return values;
  }
  // Cuts one section out of the run report, from its title up to the next line that starts with "[
  // ", or to the end of the report. The added 1 keeps the newline before the next title, so a
  // section ends with its blank line. A missing title gives an empty string, which the one-way
  // test uses to show that a section was not printed.
  std::string report_section(const std::string& title) {
    const std::string report = read(folder_ / "kestova.info");
    const size_t first = report.find(title);
    if (first == std::string::npos) return {};
    const size_t next = report.find("\n[ ", first + 1);
    return report.substr(first, next == std::string::npos ? std::string::npos : next + 1 - first);
  }
};

}  // namespace

namespace {

using V = std::vector<double>;

// The tolerance is relative for wanted values above 1 in size and absolute below: with 1e-6, a
// stiffness of 1.75e11 may be off by 1.75e5 and a weight of 1 by 1e-6. The size check returns
// before the loop could read past the shorter list.
void expect_near_all(const V& got, const V& want, double tolerance, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(got[k], want[k], tolerance * std::max(1.0, std::fabs(want[k]))) << what << " entry " << k;
}

TEST_F(ContactSetupRun, AllAgainstAllOnTwoCubes) {
  Values v = set_up("two_cubes_all.k");
  ASSERT_EQ(v["exit"], V{0}) << read(folder_ / "screen.txt");
  // 12 square faces, two triangles each, 9 points each; 16 nodes.
  EXPECT_EQ(v["counts"], (V{24, 108, 16, 24, 30}));
  // Every ordered pair of parts meets; the entry written last holds:
  // (1,1) -1, (2,1) +1 (from a = 2, b = 1), (1,2) -1, (2,2) -1.
  EXPECT_EQ(v["pairs"], (V{-1, 1, -1, -1}));
  // Bulk modulus 1.75e11 over an element size of 1, no initial speed.
  expect_near_all(v["stiffness"], V{1.75e11, 1.75e11}, 1e-6, "automatic stiffness");
  // The nine points of a square go to the first of its two contact faces
  // that accepts them: 6 to the first, 3 to the second.
  const V& pointers = v["pointers"];
  // The size is asserted because front and back need a filled vector.
  ASSERT_EQ(pointers.size(), 25u);
  EXPECT_EQ(pointers.front(), 1);
  EXPECT_EQ(pointers.back(), 109);
  // Twelve squares with 6 + 3 points give 108 points, which agrees with the last pointer, 109.
  for (size_t f = 0; f + 1 < pointers.size(); ++f) EXPECT_EQ(pointers[f + 1] - pointers[f], f % 2 == 0 ? 6 : 3) << f;
  expect_near_all(v["face_weights"], V(12, 1.0), 1e-6, "weights of each face");
  V nodes;
  for (int k = 1; k <= 16; ++k) nodes.push_back(k);
  EXPECT_EQ(v["nodes"], nodes);
  for (const double partner : v["exclude"]) EXPECT_GT(partner, 0) << "every hexahedron face has its opposite";
  EXPECT_EQ(v["idat1"], (V{5, 0, 0, 0, 20, 0, 0}));
  // The fourth real is the cosine of 90 degrees less the edge angle, here 50. The short degree
  // factor 0.017453 matters: pi / 180 would change the cosine by about 1e-5, far beyond the
  // tolerance of 1e-12.
  expect_near_all(v["rdat1"], V{0, 0.2, 40, std::cos(50 * 0.017453), 0, 0, 0.1, 0, 1e20, 0}, 1e-12, "reals");

  // The section is compared as a whole, so spacing and number formats count. It reports 12 contact
  // faces where the table holds 24, because it counts the squares before they are cut into
  // triangles.
  EXPECT_EQ(report_section("[ CONTACT DEFINITIONS ]"),
            "[ CONTACT DEFINITIONS ]\n\n"
            "  CONTACT ID                  5\n"
            "  TITLE                       Cubes\n"
            "  Entity type 1               ALL\n"
            "  Entity ID 1                 0\n"
            "  Entity type 2               ALL\n"
            "  Entity ID 2                 0\n"
            "  Friction coefficient        0.2\n"
            "  Penalty stiffness           0.0\n"
            "  Activation time             0.0\n"
            "  Deactivation time           1.0000E+20\n"
            "  Merged faces                inactive\n"
            "  Damping coefficient         0.1\n"
            "  Geometry ID (initial)       0\n"
            "  Geometry ID (on-the-fly)    0\n"
            "  Initial penetration offset  0.0\n"
            "  Max initial penetration     0.0\n"
            "  Max penetration offset      0.0\n"
            "  Wear function ID 1          0\n"
            "  Wear function ID 2          0\n"
            "  Thermal function ID         0\n"
            "  Edge angle                  40.0\n"
            "  One-way contact             no\n"
            "  Internal contact            yes\n"
            "  Number of contact faces     12\n\n");
  EXPECT_EQ(report_section("[ AUTOMATIC CONTACT STIFFNESS ]"),
            "[ AUTOMATIC CONTACT STIFFNESS ]\n\n"
            "  Part ID   Penalty stiffness  \n"
            "        1           0.175E+12\n"
            "        2           0.175E+12\n\n");
  const std::string history = read(folder_ / "contact.out");
  const std::string list =
      "#--------------------------------------------------------------|--------|\n"
      "#                            title                             |   id   |\n"
      "#--------------------------------------------------------------|--------|\n"
      "#%Cubes (5)                                                            5\n"
      "#\n";
  // Only the start of the file is compared, as the column description follows the list of
  // definitions.
  EXPECT_EQ(history.substr(0, list.size()), list);
  EXPECT_NE(history.find("\n#. Time {Time [s]}\n"), std::string::npos) << "column description follows";
}

TEST_F(ContactSetupRun, OneWayDefinitionWithGivenValues) {
  Values v = set_up("two_cubes_one_way.k");
  ASSERT_EQ(v["exit"], V{0}) << read(folder_ / "screen.txt");
  // The third entry is the pair (1,2); its mirror (2,1) stays 0, which makes the contact one-way.
  EXPECT_EQ(v["pairs"], (V{0, 0, 1, 0})) << "only part 1 against part 2";
  EXPECT_EQ(v["stiffness"], (V{0, 0})) << "a given stiffness leaves the parts without one";
  EXPECT_EQ(v["idat1"], (V{1, 0, 0, 0, 20, 0, 1}));
  expect_near_all(v["rdat1"], V{1e9, 0.3, 30, std::cos(60 * 0.017453), 0.02, 0.01, 0.2, 0.001, 0.5, 0.03}, 1e-12,
                  "reals");
  EXPECT_EQ(report_section("[ AUTOMATIC CONTACT STIFFNESS ]"), "");
  const std::string echo = report_section("[ CONTACT DEFINITIONS ]");
  for (const char* line : {"  Merged faces                active\n", "  One-way contact             yes\n",
                           "  Internal contact            no\n", "  Edge angle                  30.0\n",
                           "  Entity type 1               Part\n"})
    EXPECT_NE(echo.find(line), std::string::npos) << line;
  // An untitled definition is listed under its ID alone.
  EXPECT_NE(read(folder_ / "contact.out").find("\n#%1" + std::string(59, ' ') + "         1\n"), std::string::npos);
}

TEST_F(ContactSetupRun, SecondDefinitionOfAPairOverwritesTheTableAndSharesTheFaces) {
  Values v = set_up("two_cubes_two_definitions.k");
  ASSERT_EQ(v["exit"], V{0}) << read(folder_ / "screen.txt");
  // Both entries are 2 in size, the number of the second definition, so nothing of the first one
  // is left in the table.
  EXPECT_EQ(v["pairs"], (V{0, -2, 2, 0}));
  EXPECT_EQ(v["counts"][0], 24) << "faces selected by both definitions are cut once";
  const std::string echo = report_section("[ CONTACT DEFINITIONS ]");
  size_t count = 0;
  // Each search starts one character after the last hit, so the loop ends after the last
  // occurrence.
  for (size_t at = echo.find("  Number of contact faces     12\n"); at != std::string::npos;
       at = echo.find("  Number of contact faces     12\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << "each definition counts the faces it selects";
  EXPECT_NE(echo.find("  Penalty stiffness          -5.0000E+08\n"), std::string::npos) << "printed as given";
  EXPECT_EQ(v["rdat1"][0], 5e8) << "stored as its absolute value";
}

TEST_F(ContactSetupRun, InputErrorsNameTheirCardAndField) {
  Values v = set_up("input_errors.k");
  EXPECT_EQ(v["exit"], V{2}) << "reported errors end pre-processing with 2";
  // The whole error file is compared: one run reports all seven errors, in deck order, rather than
  // stopping at the first.
  EXPECT_EQ(read(folder_ / "kestova.err"),
            "#E#CONTACT#input_errors.k#10,2#Invalid part ID#\n"
            "#E#CONTACT#input_errors.k#16,3#Invalid geometry ID#\n"
            "#E#CONTACT#input_errors.k#21,4#Invalid geometry ID#\n"
            "#E#CONTACT#input_errors.k#27,1#Invalid curve/function ID#\n"
            "#E#CONTACT#input_errors.k#27,3#Invalid curve/function ID#\n"
            "#E#CONTACT#input_errors.k#30,5#Invalid curve/function ID#\n"
            "#E#CONTACT#input_errors.k#34,1#Multiply defined contact ID#\n");
}

TEST_F(ContactSetupRun, UnknownPartSetAndMissingUnitSystem) {
  Values v = set_up("unknown_part_set.k");
  EXPECT_EQ(v["exit"], V{1}) << "an unknown part set ends the run";
  EXPECT_EQ(read(folder_ / "kestova.err"), "#E#CONTACT#unknown_part_set.k#       6#Empty set#\n");
  // Removed so that the next comparison sees the errors of the second deck alone.
  fs::remove(folder_ / "kestova.err");
  v = set_up("no_unit_system.k");
  EXPECT_EQ(v["exit"], V{2});
  EXPECT_EQ(read(folder_ / "kestova.err"), "#E#CONTACT#no_unit_system.k#23,6#Unit system is required for an automatic contact stiffness calculation: add *UNIT_SYSTEM (1 for SI) or give the penalty stiffness#\n");
}

TEST_F(ContactSetupRun, ARunBeyondSetUpRunsTheContact) {
  // The per-step contact is built: *CONTACT is no longer refused and the
  // steps run (this deck asks for restart dumps, which stop it later).
  copy_deck("two_cubes_all.k", "contact");
  // Copied by hand because this test goes through run, without m=4, and not through set_up.
  copy_deck("two_cubes_base.inc", "contact");
  const RunResult r = run({"i=two_cubes_all.k"});
  EXPECT_EQ(r.output.find("*CONTACT (contact) is not available"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Time, dt:"), std::string::npos) << r.output;
}

// Contact points per face: 12 (or 19 for the ballistic, accurate and 907
// analyses) on a linear triangle, 3 x 3 on a square, 3 x 6 on a 1:2 face
// with the finer rule, 16 on a bicubic face spread over its 18 triangles.
TEST_F(ContactSetupRun, ContactPointsOfTheFaceTypes) {
  // The counts are written as products to show their origin. The long brick has 6 quadrilaterals
  // cut into 12 triangles; with the finer rule its 2 square ends take 9 points each and its 4 long
  // sides 18, which makes 90.
  const struct {
    const char* deck;
    int analysis;
    double faces, points;
    const char* why;
  } cases[] = {
      {"one_tetrahedron.k", 900, 4, 4 * 12, "linear triangles, 12 points"},
      {"one_tetrahedron.k", 902, 4, 4 * 19, "linear triangles, 19 points"},
      {"one_tetrahedron.k", 905, 4, 4 * 19, "accurate analysis"},
      {"one_long_brick.k", 900, 12, 6 * 9, "3 x 3 on every quadrilateral"},
      {"one_long_brick.k", 902, 12, 2 * 9 + 4 * 18, "3 x 6 on the 1:2 faces"},
      {"one_cubic_hexahedron.k", 900, 6 * 18, 6 * 16, "bicubic faces"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The analysis number reaches the deck through this include file, so the same deck can run
    // under several analyses.
    write("analysis_type.inc", "*ANALYSIS_TYPE\n" + std::to_string(c.analysis) + "\n");
    // The same deck comes up in successive cases, so the copy of the previous case is removed
    // first. Removing a file that is not there does nothing.
    fs::remove(folder_ / c.deck);
    Values v = set_up(c.deck);
    ASSERT_EQ(v["exit"], V{0}) << read(folder_ / "screen.txt");
    EXPECT_EQ(v["counts"][0], c.faces);
    EXPECT_EQ(v["counts"][1], c.points);
    // The fill pass hands out exactly the points the counting pass found.
    EXPECT_EQ(v["pointers"].back(), c.points + 1);
    for (const double sum : v["face_weights"]) EXPECT_NEAR(sum, 1.0, 2e-6);
    // The count 108 singles out the bicubic case. It has 96 points for 108 contact faces, so at
    // least 12 faces must stay empty, seen as two equal neighbouring pointers.
    if (c.faces == 108) {
      int empty = 0;
      for (size_t f = 0; f + 1 < v["pointers"].size(); ++f) empty += v["pointers"][f] == v["pointers"][f + 1];
      EXPECT_GT(empty, 0) << "some contact faces of a bicubic face get no point";
    }
  }
}

TEST_F(ContactSetupRun, CornerPointsWhereTheSurfaceFoldsBack) {
  // A lone pair of cubes apart has no sharp corner; cubes meeting on an
  // edge have some, next to that edge.
  Values apart = set_up("two_cubes_all.k");
  ASSERT_EQ(apart["exit"], V{0});
  EXPECT_EQ(apart["sharp_and_edge_points"][0], 0);
  // The ninth point is the one in the middle of the square, so 12 squares give 96 edge points.
  EXPECT_EQ(apart["sharp_and_edge_points"][1], 12 * 8) << "eight of the nine points of a square lie on edges";
  Values folded = set_up("cubes_on_an_edge.k");
  ASSERT_EQ(folded["exit"], V{0}) << read(folder_ / "screen.txt");
  EXPECT_GT(folded["sharp_and_edge_points"][0], 0);
  EXPECT_LE(folded["sharp_and_edge_points"][0], 4 * 2) << "at most the two corner points on the shared edge of "
                                                         "each of the four faces that meet there";
}

TEST_F(ContactSetupRun, FrictionWearAndThermalFunctions) {
  Values v = set_up("two_cubes_functions.k");
  ASSERT_EQ(v["exit"], V{0}) << read(folder_ / "screen.txt");
  const V& idat = v["idat1"];  // words 1, 2, 3, 4, 13, 14, 15
  // Only the sign is checked, since the stored index is the program's own numbering and need not
  // equal the curve ID 7 of the deck.
  EXPECT_GT(idat[1], 0) << "wear curve 7 as an internal index";
  EXPECT_EQ(idat[2], 0) << "no second wear function";
  EXPECT_GT(idat[3], 0) << "thermal function 8";
  EXPECT_EQ(idat[5], idat[3]) << "friction names the same function 8";
  EXPECT_NE(idat[1], idat[3]);
  // A wear function switches wear on; its node slices grow after each pass.
  EXPECT_EQ(v["wear"], (V{1, 2 * 16, 2 * 16}));
  const std::string echo = report_section("[ CONTACT DEFINITIONS ]");
  EXPECT_NE(echo.find("  Friction function ID        8\n"), std::string::npos);
  // The friction function takes the place of the coefficient in the report, so the coefficient
  // line must be absent.
  EXPECT_EQ(echo.find("Friction coefficient"), std::string::npos);
  EXPECT_NE(echo.find("  Wear function ID 1          7\n"), std::string::npos);
  EXPECT_NE(echo.find("  Thermal function ID         8\n"), std::string::npos);
}

}  // namespace
