// The model set-up run by the kestova executable: the run-control and model
// counts sections of the run report, the stops of pre-processing mode and of
// a normal run, and the reports of bad run controls.
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// The run report from one section title up to (not including) another.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  // The end marker is searched from the start marker onwards, so an earlier occurrence of it
  // cannot cut the section short. If the start marker is absent, the search begins at 0 and the
  // next check rejects the result.
  const size_t a = text.find(from);
  const size_t b = text.find(to, a == std::string::npos ? 0 : a);
  // A missing marker returns a tagged copy of the whole text, so the caller's comparison fails and
  // prints the report that lacked it.
  if (a == std::string::npos || b == std::string::npos) return "(missing)\n" + text;
  return text.substr(a, b - a);
}

// The report is compared in two passes. The part section, which stands between the material
// properties and the node count, is checked first and then cut out, so that the remaining sections
// can be compared as one unbroken text.
TEST_F(KestovaRun, OnePartDeckGoesThroughTheWholeSetUp) {
  copy_deck("one_part.k", "setup");
  const RunResult r = run({"i=one_part.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string info = read(folder_ / "kestova.info");
  // The unit steel cube: its mass is density x volume, its centre of
  // gravity the cube's centre.
  const std::string part_data = between(info, "[ PART DATA ]", "[ NUMBER OF NODES ]");
  EXPECT_EQ(part_data,
            "[ PART DATA ]\n"
            "\n"
            "  PART ID                     1\n"
            "  TITLE                       Cube\n"
            "  Material ID                 1\n"
            "  Equation-of-state ID        0\n"
            "  Shell thickness             1.0\n"
            "  Smoothing angle             0.0\n"
            "  Erosion time step           0.0\n"
            "  Erosion strain (geometric)  not active\n"
            "  Volumetric erosion strain   not active\n"
            "  Discrete particles          0\n"
            "  Discrete particle radius    0.0\n"
            "  Mass                        7850.0\n"
            "  x-center of gravity         0.5\n"
            "  y-center of gravity         0.5\n"
            "  z-center of gravity         0.5\n"
            "  Number of elements          1\n"
            "\n");
  // rfind with position 0 can match at the start of the string and nowhere else, so it serves as a
  // prefix test. Without this guard a missing section would make find return npos, and erase would
  // throw out_of_range before the remaining checks.
  if (part_data.rfind("(missing)", 0) != 0) info.erase(info.find(part_data), part_data.size());
  // One text across several sections also fixes their order and rules out an extra section between
  // them. Numbers come in two forms: 0.00001 is printed in plain decimals, 1.0000E-06 with an
  // exponent.
  EXPECT_EQ(between(info, "[ ANALYSIS TYPE ]", "[ COMMAND FILE PARAMETERS ]"),
            "[ ANALYSIS TYPE ]\n"
            "\n"
            "  Transient explicit          \n"
            "\n"
            "[ TIME ]\n"
            "\n"
            "  Termination time            0.001\n"
            "  Time step scale factor      0.9\n"
            "  Minimum allowed time step   0.0\n"
            "  Maximum allowed time step   1.0000E+10\n"
            "  Maximum mass scaling factor 1.0000E+20\n"
            "\n"
            "[ OUTPUT ]\n"
            "\n"
            "  Global output interval      0.00001\n"
            "  ASCII output interval       1.0000E-06\n"
            "  Dump file output interval   1.0000E+20\n"
            "  Fragment list output        no\n"
            "  Part set in restart file    0\n"
            "\n"
            "[ MATERIAL PROPERTIES ]\n"
            "\n"
            "  MATERIAL ID                 1\n"
            "  TITLE                       Steel\n"
            "  Type                        elastic\n"
            "  Density                     7850.0\n"
            "  Young's modulus             2.1000E+11\n"
            "  Poisson's ratio             0.3\n"
            "  a                           0.0\n"
            "  b                           0.0\n"
            "  c                           0.0\n"
            "  cdec                        0.0\n"
            "\n"
            "[ NUMBER OF NODES ]\n"
            "\n"
            "  8\n"
            "\n"
            "[ NUMBER OF ELEMENTS ]\n"
            "\n"
            "  Linear tetrahedra           0\n"
            "  Linear pentahedra           0\n"
            "  Linear hexahedra            1\n"
            "  Quadratic tetrahedra        0\n"
            "  Quadratic pentahedra        0\n"
            "  Quadratic hexahedra         0\n"
            "  Cubic tetrahedra            0\n"
            "  Cubic pentahedra            0\n"
            "  Cubic hexahedra             0\n"
            "  Shells                      0\n"
            "  Springs                     0\n"
            "  Rebar elements              0\n"
            "\n");
  EXPECT_EQ(info.find("[ UNITS ]"), std::string::npos) << "no *UNIT_SYSTEM, no units section";
  EXPECT_EQ(r.output.find("Attention:"), std::string::npos)
      << "a clean deck raises no attention (the built-in seed is no deck parameter)\n"
      << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err"));
}

// Same deck as above but without the m=4 argument, so this is a normal run. The state file is
// checked for existence, not for content.
TEST_F(KestovaRun, ANormalRunWritesTheInitialResultStateAfterSetUp) {
  copy_deck("one_part.k", "setup");
  const RunResult r = run({"i=one_part.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(fs::exists(folder_ / "kestova.kes")) << "the initial result state";
  EXPECT_NE(r.output.find("External loads"), std::string::npos) << "the progress line of the set-up";
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("[ NUMBER OF ELEMENTS ]"), std::string::npos) << "set-up ran to its end";
}

TEST_F(KestovaRun, RunControlsOfTheDeckAndTheirReportSections) {
  copy_deck("run_controls.k", "setup");
  const RunResult r = run({"i=run_controls.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  // The end marker follows directly on the output section, so this deck's report must hold no
  // material or part section in between, unlike that of the one-part deck.
  EXPECT_EQ(between(info, "[ VELOCITY CAP ]", "[ NUMBER OF NODES ]"),
            "[ VELOCITY CAP ]\n"
            "\n"
            "  Nodes                       100.0\n"
            "  Discrete particles          50.0\n"
            "\n"
            "[ UNITS ]\n"
            "\n"
            "  Mass                        ton\n"
            "  Distance                    mm\n"
            "  Time                        s\n"
            "  Temperature                 K\n"
            "\n"
            "[ TIME ]\n"
            "\n"
            "  Termination time            2.0\n"
            "  Time step scale factor      1.2\n"
            "  Minimum allowed time step   0.0\n"
            "  Maximum allowed time step   0.001\n"
            "  Maximum mass scaling factor 5.0\n"
            "\n"
            "[ OUTPUT ]\n"
            "\n"
            "  Global output interval      0.5\n"
            "  ASCII output interval       0.05\n"
            "  Dump file output interval   10.0\n"
            "  Fragment list output        no\n"
            "  Part set in restart file    0\n"
            "\n");
  // The factor of 1.2 raises an attention, not an error: the exit code stays 0. The message has to
  // reach both the screen and kestova.att, where the number is written as 1.2000E+00.
  EXPECT_NE(r.output.find("Suspicious time step scale factor"), std::string::npos) << r.output;
  EXPECT_NE(read(folder_ / "kestova.att").find("Suspicious time step scale factor: 1.2000E+00"),
            std::string::npos);
}

TEST_F(KestovaRun, ATerminationCurveWarnsThatDefaultOutputNeverComes) {
  copy_deck("termination_curve.k", "setup");
  const RunResult r = run({"i=termination_curve.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Output intervals follow an open termination time"), std::string::npos)
      << r.output;
  const std::string info = read(folder_ / "kestova.info");
  // With the end left to a curve the report shows 1.0000E+20 as termination time. The global
  // interval of 1.0000E+18 is a hundredth of it, far beyond the times in the other decks, hence
  // the warning.
  EXPECT_NE(info.find("  Termination time            1.0000E+20"), std::string::npos) << info;
  EXPECT_NE(info.find("  Global output interval      1.0000E+18"), std::string::npos) << info;
}

// This test needs an environment in which no CUDA device is found; the request then ends the run
// with 1, even with m=4.
TEST_F(KestovaRun, GpuUseWithoutADeviceStopsTheRun) {
  copy_deck("gpu_requested.k", "setup");
  const RunResult r = run({"i=gpu_requested.k", "m=4"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(" Error: No device supporting CUDA\n"), std::string::npos) << r.output;
  // Both absences matter: the run must stop before it starts on the GPU, and it must not fall back
  // to the host.
  EXPECT_EQ(r.output.find("Initializing GPU"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("uses the host"), std::string::npos) << r.output;
}

// The two exit codes separate two kinds of stop. With 1 the run ends at the error itself; with 2
// the error is recorded and pre-processing carries on to a later stop.
TEST_F(KestovaRun, SetUpStopsAndTheirExitCodes) {
  const struct {
    const char* deck;
    const char* from;
    int exit_code;
    const char* shown;
    // A record holds #E#, keyword, deck file, position and message, parted by #. The position is
    // either one number right-aligned to eight characters, as for two_time.k, or a pair such as
    // 5,2.
    const char* record;  // start of kestova.err, "" for none
    const char* why;
  } cases[] = {
      {"two_time.k", "setup", 1, "Multiple commands not allowed",
       "#E#TIME#two_time.k#       9#Multiple commands not allowed#", "run-control errors are fatal"},
      {"negative_output.k", "setup", 1, "Negative output interval",
       "#E#OUTPUT#negative_output.k#5,2#Negative output interval#", "named at its field"},
      {"wrap_up.k", "setup", 1, "Error: *WRAP_UP (wrap-up) is not available in this build",
       "", "a feature this build lacks stops before set-up"},
      {"missing_node_line.k", "setup", 2, "Unexpected end of file",
       "#E#ELEMENT_SOLID#missing_node_line.k#       8#Unexpected end of file#",
       "an error reported without a stop ends pre-processing with 2"},
      {"unknown_part.k", "setup", 2, "Invalid part ID",
       "#E#ELEMENT_LHEX#unknown_part.k#13,2#Invalid part ID#",
       "an element naming an unknown part: reported at its card, pre-processing ends with 2"},
      {"unknown_material.k", "setup", 1, "Invalid material ID",
       "#E#PART#unknown_material.k#16,2#Invalid material ID#",
       "a part naming an unknown material stops the part table at once"},
  };
  for (const auto& c : cases) {
    copy_deck(c.deck, c.from);
    const RunResult r = run({std::string("i=") + c.deck, "m=4"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.why << "\n" << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.why << "\n" << r.output;
    // An empty record skips the check; it does not assert that kestova.err is absent.
    if (*c.record != '\0') {
      // The expected record has to be the first one in the file, while further records after it
      // are allowed.
      EXPECT_EQ(read(folder_ / "kestova.err").rfind(c.record, 0), 0u) << c.why;
    }
    // The cases share one folder, so a record left behind could be taken for that of the next
    // case. fs::remove does not fail on a file that does not exist, which covers a case that
    // writes none.
    fs::remove(folder_ / "kestova.err");
  }
}

// Without *TIME the termination time is 0.0 and the global and ASCII intervals are 0.0 too, while
// the dump interval is the same 1.0000E+20 as for the one-part deck.
TEST_F(KestovaRun, AnalysisTypesAndTheDefaultsWithoutTimeOrOutput) {
  const struct {
    const char* deck;
    const char* section;
    const char* why;
  } cases[] = {
      {"defaults.k",
       "[ ANALYSIS TYPE ]\n\n  Forming (explicit)          \n\n"
       "[ TIME ]\n\n"
       "  Termination time            0.0\n"
       "  Time step scale factor      0.9\n"
       "  Minimum allowed time step   0.0\n"
       "  Maximum allowed time step   1.0000E+10\n"
       "  Maximum mass scaling factor 1.0000E+20\n\n"
       "[ OUTPUT ]\n\n"
       "  Global output interval      0.0\n"
       "  ASCII output interval       0.0\n"
       "  Dump file output interval   1.0000E+20\n"
       "  Fragment list output        no\n"
       "  Part set in restart file    0\n\n",
       "explicit types may repeat, the first counts; defaults without *TIME and *OUTPUT"},
      {"buckling.k",
       "[ ANALYSIS TYPE ]\n\n  Buckling modes              \n"
       "  Number of buckling modes    4\n"
       "  Max number of iterations    200\n"
       "  Convergence tolerance       1.0000E-06\n"
       "  Part set                    2\n\n",
       "an implicit type with its parameters"},
  };
  for (const auto& c : cases) {
    copy_deck(c.deck, "setup");
    const RunResult r = run({std::string("i=") + c.deck, "m=4"});
    EXPECT_EQ(r.exit_code, 0) << c.why << "\n" << r.output;
    const std::string info = read(folder_ / "kestova.info");
    // Each expected text ends with a blank line, so an extra line at the end of a section fails
    // the match. The text for defaults.k runs over three sections and so also demands that they
    // follow each other directly.
    EXPECT_NE(info.find(c.section), std::string::npos) << c.why << "\n" << info;
  }
}

TEST_F(KestovaRun, ReportedErrorsStopTheSetUpBeforeTheElementStorage) {
  copy_deck("missing_node_line.k", "setup");
  const RunResult r = run({"i=missing_node_line.k", "m=4"});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("[ OUTPUT ]"), std::string::npos) << "the run controls were checked";
  // In the report of the one-part deck the node count comes after the output section, so its
  // absence here, with [ OUTPUT ] present, places the stop between the two.
  EXPECT_EQ(info.find("[ NUMBER OF NODES ]"), std::string::npos) << "nothing after the error stop";
}

}  // namespace
