// Runs of one feature each, continued from their restart dumps: every
// history file (*.out) the restarted run writes is byte for byte the file of
// the run that was never interrupted. Each deck is small and makes the
// feature's run state matter after the dump, so a variable of that feature
// missing from the dump's registry shows as a changed row.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../run/kestova_run.h"
#include "history_rows.h"

namespace {

using namespace kestova_run;

struct FeatureDeck {
  const char* name;  // test name
  const char* deck;  // below tests/decks/restart/
  std::vector<int> dumps;  // dump cycles to continue from
};

void PrintTo(const FeatureDeck& c, std::ostream* out) { *out << c.deck; }

// The history files a run wrote (".out", or ".OUT" for a file named in the
// deck, whose names the reader turns to capitals), by name.
std::vector<std::string> history_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".out" || extension == ".OUT"))
      names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FeatureRestart : public KestovaRun, public testing::WithParamInterface<FeatureDeck> {};

TEST_P(FeatureRestart, RestartedRunWritesTheHistoryRowsOfTheUninterruptedRun) {
  const FeatureDeck& c = GetParam();
  fs::create_directories(folder_ / "whole");
  fs::copy_file(fs::path(KESTOVA_DECKS) / "restart" / c.deck, folder_ / "whole" / c.deck);
  RunResult r = run_in("whole", {std::string("i=") + c.deck});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> files = history_files(folder_ / "whole");
  ASSERT_GE(files.size(), 2u);
  for (const int cycle : c.dumps) {
    SCOPED_TRACE("dump " + std::to_string(cycle));
    const std::string dump = "kestova_database" + std::to_string(cycle) + ".bin";
    ASSERT_TRUE(fs::exists(folder_ / "whole" / dump));
    const std::string out = "from_" + std::to_string(cycle);
    fs::create_directories(folder_ / out);
    bring_result_states("whole", out);
    r = run_in(out, {"d=../whole/" + dump});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(history_files(folder_ / out), files);
    for (const std::string& file : files) {
      const std::string whole = restart_history::history_bytes(folder_ / "whole" / file);
      EXPECT_FALSE(whole.empty()) << file;
      // Compared whole (dt.out without its clock column); a difference names
      // the file only (the rows run long).
      EXPECT_TRUE(restart_history::history_bytes(folder_ / out / file) == whole)
          << file << " differs from the uninterrupted run's";
    }
  }
}

const FeatureDeck decks[] = {
    // before the cubes meet (3 ms) and while they are in contact (6 ms)
    {"Contact", "contact_blocks.k", {1, 2}},
    {"LegacyContact", "legacy_contact_blocks.k", {1, 2}},
    // before the scaling starts (20 us) and after (60 us)
    {"SelectiveMassScaling", "sms_bar.k", {1, 3}},
    {"LinearSelectiveMassScaling", "sms_linear_bar.k", {1, 2}},
    {"OutputSensors", "sensors_block.k", {1, 2}},
    {"OutputSections", "sections_block.k", {1, 2}},
    {"FieldFunctions", "field_yield_bar.k", {1, 2}},
    {"CoordinateFile", "kwil_cube.k", {1, 2}},
    // The regularization markers and statistics live in the work arrays.
    {"Regularize", "regularized_impact.k", {1, 2}},
    {"HardeningFit", "hardening_fit_hex.k", {1, 2}},
    // *BC_MOTION selects its nodes through a node set; the selection is
    // scratch of the set-up, the records live in the work arrays
    {"PrescribedMotionOnANodeSet", "driven_block.k", {1, 2}},
    // contact points seeded at set-up; dumps before and during contact
    {"InitialContact", "initial_contact_blocks.k", {1, 2}},
    // tracked faces and sticking seeded at set-up, in contact throughout
    {"LegacyInitialContact", "legacy_initial_contact_blocks.k", {1, 2}},
    // a rigid body and a rigid connector body, before and during an impact
    {"RigidBodies", "rigid_impact.k", {1, 2}},
    // a ball joint at half time
    {"RigidBodyJoints", "ball_joint.k", {1}},
    // tie failure records, a released and softening tie, spring entries
    {"TiedInterfacesAndSprings", "tied_springs_blocks.k", {1, 2}},
    // *ACTIVATE_ELEMENT: the far half off at 0.5 ms, switched on at 1 ms
    {"ElementActivation", "activation_bar.k", {1, 3}},
    // a slipping rebar node and a rate-dependent bar at half time
    {"Rebar", "rebar_slip_pull.k", {1}},
    // split node groups held together by the copy tie
    {"SplitBar", "split_bar.k", {1, 2}},
    // a pulled bar whose node groups split: after its first split
    {"PulledSplitBar", "pulled_split_bar.k", {1, 2}},
    // a bar thrown onto a block: before its rebar contact and during it
    {"RebarContact", "rebar_contact_bounce.k", {1, 2}},
    // a block of cubic hexahedra trimmed at 10 ms: dumps at 8 and 16 ms
    {"MeshTrimming", "trimmed_block.k", {1, 2}},
    // air leaving an open particle box: the particle energy totals and the
    // flux at half time
    {"ParticleDomain", "particle_air_box.k", {1}},
    // a following particle sensor keeps its position, the SPH sensor its
    // (empty) choice
    {"ParticleSensors", "particle_sensors_box.k", {1}},
    // a metal block of SPH-type particles rebounding from the floor: the
    // smoothing ratio weighs its artificial stress after the dump
    {"SphParticles", "sph_metal_block.k", {1}},
    // gas impacts on a free plate at half time
    {"GasImpacts", "air_on_plate.k", {1}},
    // part sets of member lines and of a geometry, one giving the initial
    // velocity, one the parts of the state files
    {"PartSets", "part_sets_block.k", {1, 2}},
    // a user output file, reopened to go on after its last row
    {"UserOutputFile", "user_file_block.k", {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Features, FeatureRestart, testing::ValuesIn(decks),
                         [](const testing::TestParamInfo<FeatureDeck>& info) { return info.param.name; });

}  // namespace
