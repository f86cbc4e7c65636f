// The physics storage that the model set-up creates for a model without any
// physics feature, the progress line of those phases, and the decks naming
// a feature this build lacks.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "database/integration_point_state.h"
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

// The pair is the key db_segment_room looks a length up by. The name also serves as the first word
// of a result line that is read back with a %63s scan, so it must hold no blank and stay below 64
// characters.
struct Segment {
  const char* name;
  DbKind kind;
};

// The segments whose length after set-up the test checks.
constexpr Segment checked[] = {
    {"ip_node_nfric", db_kind_s},    {"ip_node_tfric", db_kind_s},      {"ip_node_fricenrg", db_kind_s},
    {"ip_cont_pressure", db_kind_s}, {"ip_cont_friction", db_kind_s},   {"ip_cont_fricenrg", db_kind_s},
    {"ip_pre_temp_ptr", db_kind_i},  {"ip_face_shield", db_kind_r},     {"ip_rigid_nptr", db_kind_i},
    {"ip_rigid_ptr_pre", db_kind_i}, {"ip_rigid_rdata", db_kind_r},     {"ip_rigid_node", db_kind_i},
    {"ip_rigid_iload", db_kind_i},   {"ip_sms_nsf", db_kind_r},         {"ip_merge_type", db_kind_i},
    {"ip_merge_n2f", db_kind_i},     {"ip_node_geofree", db_kind_i},    {"ip_face_geofree", db_kind_i},
    {"ip_element_u2k", db_kind_i},   {"ip_node_u2k", db_kind_i},        {"ip_icon1", db_kind_i},
    {"ip_jcon1", db_kind_i},         {"ip_icon2", db_kind_i},           {"ip_jcon_ptr_free", db_kind_i},
    {"ip_jcon_free", db_kind_i},     {"ip_node_merge", db_kind_i},      {"ip_spring_fail", db_kind_i},
    {"ip_perode_idata", db_kind_i},  {"ip_perode_rdata", db_kind_r},    {"ip_load_ioutput", db_kind_i},
    {"ip_merge_data", db_kind_r},    {"ip_cont_rdata", db_kind_r},      {"ip_csup_node", db_kind_i},
    {"ip_hexl_uinv", db_kind_r},     {"ip_face_3", db_kind_i},          {"ip_edge_3", db_kind_i},
    {"ip_hexl_eosdata", db_kind_r},
};

// Written by the child at its exit: counts, segment lengths and whether the
// old coordinates equal the coordinates.
void write_segments(int32_t code) {
  // The path is relative: the file lands in the test's folder because the child changes directory
  // before it starts the solver.
  std::FILE* out = std::fopen("segments.txt", "w");
  if (out == nullptr) return;
  // Every line is one word and one integer, the form the parent's scan expects; a line of another
  // form would end the reading there.
  std::fprintf(out, "exit %d\nn_nodes %d\nn_faces %d\n", code, n_nodes, n_faces);
  for (const Segment& s : checked) {
    std::fprintf(out, "%s %lld\n", s.name, static_cast<long long>(db_segment_room(s.name, s.kind)));
  }
  int same = 1;
  // Three coordinates per node, so 24 values for the 8 nodes. The comparison is exact, without
  // tolerance, and one differing value turns the flag to 0 for good.
  for (int64_t i = 0; i < 3 * int64_t{n_nodes}; ++i) same &= ra[ip_node_old_coord + i] == ra[ip_node_coord + i];
  std::fprintf(out, "old_equals_current %d\n", same);
  // Every point of the hexahedron starts undeformed, as its first reader
  // finds it.
  realize_identity_point_matrices();
  int identity = 1;
  double initial[8][9];
  // The point argument counts from 1 while the rows of the local array count from 0, hence p + 1.
  for (int32_t p = 0; p < 8; ++p) element_ip_initial_f_get(1, 2, p + 1, initial[p]);
  for (int64_t p = 0; p < 8; ++p)
    for (int32_t i = 0; i < 9; ++i) {
      // Nine values make a 3 x 3 matrix, whose diagonal sits at 0, 4 and 8, the multiples of 4.
      // Point p starts at 9 * p, so the last point covers 63 to 71.
      const double one = i % 4 == 0 ? 1.0 : 0.0;
      identity &= ra[ip_hexl_rmat + 9 * p + i] == one && initial[p][i] == one;
      // The stretch tensor has six values per point with its diagonal first: an undeformed point
      // reads 1, 1, 1, 0, 0, 0.
      if (i < 6) identity &= ra[ip_hexl_umat + 6 * p + i] == (i < 3 ? 1.0 : 0.0);
    }
  std::fprintf(out, "points_undeformed %d\n", identity);
  std::fclose(out);
}

class SetupStorageRun : public KestovaRun {
 protected:
  // Runs the set-up in a forked child and returns what its exit hook wrote. The solver's arrays
  // exist only in the child's memory, so the text file is the one way their lengths reach the
  // test.
  std::map<std::string, long long> segments_after_setup(const std::string& deck) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The child leaves through _exit on each path here, so it never returns into the test
      // framework and runs the remaining tests a second time.
      if (::chdir(folder_.c_str()) != 0) _exit(127);
      std::freopen("/dev/null", "w", stdout);
      // Set after the fork, so the hook exists in the child alone and other tests in the parent's
      // process are unaffected.
      exit_program_hook = write_segments;
      main_program({"i=" + deck, "m=4"});
      _exit(126);
    }
    // The wait must come before the file is opened, or a half-written file could be read. The
    // status itself is not examined: the file's contents decide.
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::map<std::string, long long> values;
    std::FILE* in = std::fopen((folder_ / "segments.txt").c_str(), "r");
    // An empty map stands for a child that did not reach its hook or could not write.
    if (in == nullptr) return values;
    char name[64];
    long long value = 0;
    while (std::fscanf(in, "%63s %lld", name, &value) == 2) values[name] = value;
    std::fclose(in);
    return values;
  }
};

TEST_F(SetupStorageRun, SegmentLengthsOfAModelWithoutPhysicsFeatures) {
  copy_deck("one_part.k", "setup");
  std::map<std::string, long long> got = segments_after_setup("one_part.k");
  // A key that is absent reads as 0, so this line also passes on an empty map; it is the node
  // count of 8 below that stops the test then.
  ASSERT_EQ(got["exit"], 0);
  const long long n = got["n_nodes"], f = got["n_faces"];
  ASSERT_EQ(n, 8);
  ASSERT_EQ(f, 6) << "one hexahedron";
  struct Row {
    const char* name;
    long long length;
    const char* why;
  } rows[] = {
      {"ip_node_nfric", n, "friction per node"},
      {"ip_node_tfric", n, ""},
      {"ip_node_fricenrg", n, ""},
      {"ip_cont_pressure", (0 + 1) * n, "one block per contact plus one, no contact"},
      {"ip_cont_friction", n, ""},
      {"ip_cont_fricenrg", n, ""},
      {"ip_pre_temp_ptr", 101, "prescribed temperatures or not"},
      {"ip_face_shield", f, "one per face, unconditionally"},
      {"ip_rigid_nptr", 1, "no rigid body: the fixed entry only"},
      {"ip_rigid_ptr_pre", 6, "no rigid body: the fixed six"},
      {"ip_rigid_rdata", 0, ""},
      {"ip_rigid_node", 0, ""},
      {"ip_rigid_iload", 0, ""},
      {"ip_sms_nsf", n, "in every run"},
      {"ip_merge_type", n, "in every run"},
      {"ip_merge_n2f", n, "in every run"},
      {"ip_node_geofree", n, "in every run"},
      {"ip_face_geofree", f, "in every run"},
      {"ip_element_u2k", 0, "removed at the end of set-up"},
      {"ip_node_u2k", 0, "removed at the end of set-up"},
      {"ip_icon1", n + 1, "interpolation list pointers"},
      {"ip_jcon1", 2 * n + 2, "constraint list pointers"},
      {"ip_icon2", n, "a linear mesh: each node stands for itself"},
      {"ip_jcon_ptr_free", 10000, "level pointers"},
      {"ip_jcon_free", n, ""},
      {"ip_node_merge", n, ""},
      {"ip_spring_fail", 0, "no springs, no ties"},
      {"ip_perode_idata", 100, "in every run"},
      {"ip_perode_rdata", 100, ""},
      {"ip_load_ioutput", 0, "no load entries"},
      {"ip_merge_data", 0, "no ties"},
      {"ip_face_3", 2 * 6, "the owners of the six faces, two integers each: the bound given back"},
      {"ip_edge_3", 2 * 12, "the owners of the twelve edges"},
      {"ip_hexl_eosdata", 0, "no equation of state: no values per point for it"},
      {"ip_cont_rdata", 0, "no legacy contact"},
      {"ip_csup_node", 0, "no *CONTACT"},
      {"ip_hexl_uinv", 0, "nothing reads the inverse stretches"},
      {"old_equals_current", 1, "old coordinates are the coordinates"},
      {"points_undeformed", 1, "identity rotations, initial gradients and stretch tensors"},
  };
  // Each name here must also stand in the checked table: a name that was never written reads as 0,
  // which looks the same as an empty segment.
  for (const Row& row : rows) EXPECT_EQ(got[row.name], row.length) << row.name << " " << row.why;
}

TEST_F(SetupStorageRun, ProgressLabelsOfThePhysicsPhases) {
  copy_deck("one_part.k", "setup");
  const RunResult r = run({"i=one_part.k"});
  // The screen is no terminal here: each stage is one whole line " NN% label"
  // at the percentage where its label first shows, and no line holds a
  // carriage return.
  EXPECT_EQ(r.output.find('\r'), std::string::npos) << r.output;
  std::map<int, std::string> label_at;
  std::stringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t percent = line.find("% ");
    // Keeps lines with at most three characters between the first non-blank and the percent sign.
    // For " 65% Boundary conditions" the sign is at 3 and the first digit at 1, so 1 + 3 is not
    // below 3 and the line stays; "1000% " would give 0 + 3 < 4 and be dropped.
    if (percent == std::string::npos || percent < 2 || line.find_first_not_of(' ') + 3 < percent) continue;
    const std::string number = line.substr(0, percent);
    // Only blanks and digits may precede the sign, so that stoi does not meet a word from some
    // other line holding a percentage.
    if (number.find_first_not_of(" 0123456789") != std::string::npos) continue;
    label_at[std::stoi(number)] = line.substr(percent + 2);
  }
  EXPECT_EQ(label_at[65], "Boundary conditions") << r.output;
  EXPECT_EQ(label_at[80], "External loads") << r.output;
  // Absence is tested with count, since the bracket operator would insert the very key being
  // looked for.
  for (const int stage : {75, 77, 90, 95})
    EXPECT_EQ(label_at.count(stage), 0u) << stage << "%: the label goes on, no new line\n" << r.output;
  EXPECT_EQ(label_at.count(70), 0u) << "no contact, no contact step";
  EXPECT_EQ(label_at.count(85), 0u) << "no GPU";
}

// A mesh of one hexahedron with the named feature's command added.
std::string deck_with(const std::string& command) {
  // The command is placed between the *TIME data and *END, so it must be made of whole lines
  // ending in a newline, or *END would join its last line.
  return "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
         "8, 0, 1, 1\n*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*PART\n1, 1\n*MAT_ELASTIC\n"
         "1, 7850.0, 2.1e11, 0.3\n*SET_NODE\n1\n1, 2\n*TIME\n1.0e-3\n" +
         command + "*END\n";
}

TEST_F(SetupStorageRun, LaterFeaturesStopWithAClearMessage) {
  const struct Row {
    const char* command;
    const char* message;
  } rows[] = {
      {"*WRAP_UP\n1\n", "*WRAP_UP (wrap-up)"},
  };
  for (const Row& row : rows) {
    write("deck.k", deck_with(row.command));
    const RunResult r = run({"i=deck.k", "m=4"});
    EXPECT_EQ(r.exit_code, 1) << row.command << r.output;
    // For the row above, the text sought is " Error: *WRAP_UP (wrap-up) is not available in this
    // build".
    EXPECT_NE(r.output.find(std::string(" Error: ") + row.message + " is not available in this build"),
              std::string::npos)
        << row.command << r.output;
  }
}

}  // namespace

namespace {

TEST_F(SetupStorageRun, InitialDamageAndYieldStressDrawsRunAtSetUp) {
  // The 7 closing the *INITIAL_DAMAGE_FUNCTION line matches the number of the *FUNCTION below it.
  // With x from 0 to 1 over the cube, 0.1*x stays between 0 and 0.1.
  write("deck.k", deck_with("*INITIAL_DAMAGE_RANDOM\n6, 1, 1.0, 1.0, 0.5, 0.0\n"
                            "*INITIAL_YIELD_STRESS_RANDOM\n6, 1, 1.0, 1.0, 0.5, 1.0, 0.8, 1.2\n"
                            "*INITIAL_DAMAGE_FUNCTION\n6, 1, 7\n*FUNCTION\n7\n0.1*x\n"));
  const RunResult r = run({"i=deck.k", "m=4"});
  // The yield stress draw is covered by this exit code alone; the report is searched for the two
  // damage sections only.
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  for (const char* section : {"[ INITIAL DAMAGE RANDOM ]", "[ INITIAL DAMAGE FUNCTION ]"})
    EXPECT_NE(info.find(section), std::string::npos) << section << "\n" << info;
}

}  // namespace
