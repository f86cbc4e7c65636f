// Time-history files: header lines with their labels, ruler blocks, title
// blocks, which files a model has, and the open rules of a fresh run and a
// restart.
#include "run/program_stop.h"
#include "output/time_history_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/temp_folder.h"
#include "numerics/unit_systems.h"
#include "numerics/coordinate_systems.h"
#include "geometry_update/geometry_state.h"
#include "report/output_file_names.h"
#include "report/output_units.h"
#include "state/run_control.h"

namespace {

namespace fs = std::filesystem;

using program_stop::Stop;

// A model of solid elements with node, element and prescribed-motion
// output, and nothing else.
HistoryFileConditions solid_only() {
  HistoryFileConditions c;
  c.solid_elements = 8;
  c.output_nodes = 2;
  c.output_elements = 1;
  c.prescribed_motions = 1;
  return c;
}

// Fixture for tests that go through the program's global state: the output prefix and the names
// derived from it, the unit system, the exit hook and the open output units. SetUp puts these in a
// known state and TearDown undoes them, so that no test depends on the one before it.
class TimeHistoryFiles : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The prefix acts through the derived file names, so each change of it is followed by
    // set_output_file_names().
    output_prefix.clear();
    set_output_file_names();
    saved_unit_system_ = model_unit_system;
    // A program stop becomes an exception that carries the exit code, so a test can catch it and
    // the test process lives on.
    exit_program_hook = [](int32_t code) { throw Stop{code}; };
  }
  void TearDown() override {
    close_all();
    exit_program_hook = nullptr;
    model_unit_system = saved_unit_system_;
    output_prefix.clear();
    set_output_file_names();
    TempFolderTest::TearDown();
  }
  // Closes the unit of every layout in the table, open or not in the model at hand. Tests also
  // call it before they read a file back, since rows still in a stream's buffer would be lacking
  // on disk.
  static void close_all() {
    for (const HistoryFileLayout& layout : history_file_layouts()) close_output_unit(layout.unit, false);
    // The time-step control keeps the stream of "dt.out"; a closed stream
    // must not be left for the next test's steps to write to.
    dt_history_file = nullptr;
  }
  // The stored header text for a name such as "node.out.2", the file name followed by the unit
  // system.
  static std::string golden(const std::string& name) {
    return read_file(std::string(KESTOVA_DECKS) + "/history_headers/" + name);
  }

 private:
  int32_t saved_unit_system_ = 0;
};

}  // namespace

TEST_F(TimeHistoryFiles, GoldenHeadersOfASolidOnlyModelInUnitSystemsOneAndTwo) {
  // Both passes write the same file names in one folder, so the second also shows that a fresh run
  // (first argument 0) replaces an existing file instead of appending to it.
  for (const int32_t system : {1, 2}) {
    model_unit_system = system;
    open_time_history_files(0, solid_only());
    close_all();
    for (const char* name :
         {"energy.out", "part.out", "dt.out", "node.out", "element.out", "prescribed.out"}) {
      EXPECT_EQ(read_file(name), golden(std::string(name) + "." + std::to_string(system)))
          << name << " in unit system " << system;
    }
    for (const char* absent : {"contact.out", "rigid.out", "sensor.out", "pblast.out", "spring.out"})
      EXPECT_FALSE(fs::exists(absent)) << absent << ": the model has none of its feature";
  }
}

TEST_F(TimeHistoryFiles, ConditionalPrefixesFollowTheModel) {
  const HistoryFileLayout& energy = *history_file_layout(1);
  HistoryFileConditions c = solid_only();
  std::vector<std::string> lines = history_header_lines(energy, c, 2);
  // The count is asserted first because the fixed indices 4 and 19 below would otherwise read past
  // a shorter list.
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[4], "#. Internal - chemical energy {Energy [mJ]}");
  EXPECT_EQ(lines[19], "#. Discrete particle - unburned energy {Energy [mJ]}");
  // The three features are switched on together, so the test shows that the two lines change but
  // not which feature changes which line. Their positions stay the same.
  c.lee_tarver_material = c.particle_domains = c.powder_burn_material = 1;
  lines = history_header_lines(energy, c, 2);
  EXPECT_EQ(lines[4], "#! Internal - chemical energy {Energy [mJ]}");
  EXPECT_EQ(lines[19], "#! Discrete particle - unburned chemical energy {Energy [mJ]}");

  // Air and high explosive only: the soil and SPH lines offer no curve.
  HistoryFileConditions p;
  p.particle_domains = p.particles_active = 1;
  // Slot 0 counts the air particles and slot 1 the high explosive; the remaining slots keep their
  // defaults, which gives soil and SPH the "#." prefix.
  p.sub_domain_particles[0] = 100;
  p.sub_domain_particles[1] = 50;
  const std::vector<std::string> domain = history_header_lines(*history_file_layout(51), p, 1);
  EXPECT_EQ(domain[1], "#! Kinetic energy - air {Energy [J]}");
  EXPECT_EQ(domain[3], "#! Kinetic energy - high explosive {Energy [J]}");
  EXPECT_EQ(domain[6], "#. Kinetic energy - soil {Energy [J]}");
  EXPECT_EQ(domain[10], "#. Kinetic energy - SPH {Energy [J]}");
}

TEST_F(TimeHistoryFiles, WhichFilesTheParticleModelsHave) {
  // One particle domain alone gives 8 and 9; psoil commands swap these for 38 and 39, and active
  // particles for 51 and 54. Without a domain none of the six is present.
  const struct {
    int32_t domains, active, psoil;
    std::vector<int32_t> present;  // of 8, 9, 38, 39, 51, 54
  } cases[] = {
      {0, 0, 0, {}},
      {1, 0, 0, {8, 9}},
      {1, 0, 2, {38, 39}},
      {1, 1, 0, {51, 54}},
  };
  for (const auto& c : cases) {
    HistoryFileConditions conditions;
    conditions.particle_domains = c.domains;
    conditions.particles_active = c.active;
    conditions.psoil_commands = c.psoil;
    std::vector<int32_t> present;
    // The entries are tried in rising order, and the lists in the table must be in that order too,
    // as the vectors are compared element by element.
    for (const int32_t entry : {8, 9, 38, 39, 51, 54})
      if (history_file_present(*history_file_layout(entry), conditions)) present.push_back(entry);
    EXPECT_EQ(present, c.present) << c.domains << c.active << c.psoil;
  }
}

TEST_F(TimeHistoryFiles, TitleBlockOfASetUpThatOpensItsOwnFile) {
  std::FILE* file = std::fopen("titles.out", "w");
  // With a title width of 40, the 9 characters of "Left wall" get 31 blanks and the title of 50 is
  // cut to 40. Ids are right-aligned in 10 columns, as wide as "|--------|", and the 42 dashes
  // span "title" with its 18 and 19 blanks.
  write_title_block(file, 40, {{"Left wall", 3}, {std::string(50, 'x'), 12345}});
  std::fclose(file);
  const std::string dashes = "#" + std::string(42, '-') + "|--------|\n";
  EXPECT_EQ(read_file("titles.out"),
            dashes + "#" + std::string(18, ' ') + "title" + std::string(19, ' ') + "|   id   |\n" + dashes +
                "#%Left wall" + std::string(31, ' ') + "         3\n" + "#%" + std::string(40, 'x') +
                "     12345\n#\n");
}

TEST_F(TimeHistoryFiles, RestartAppendsToExistingFilesAndRecreatesMissingOnes) {
  model_unit_system = 2;
  HistoryFileConditions c = solid_only();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // restart opens the file.
  std::ofstream("energy.out") << "earlier header\n  row 1\n";
  open_time_history_files(1, c);
  // Unit 100 is the stream of "energy.out", as the text read back below shows.
  std::fputs("  row 2\n", output_units[100].file);
  close_all();
  EXPECT_EQ(read_file("energy.out"), "earlier header\n  row 1\n  row 2\n") << "no second header";
  EXPECT_EQ(read_file("node.out"), golden("node.out.2")) << "a deleted node.out comes back headed";
}

TEST_F(TimeHistoryFiles, FreshRunStopsWhenAFileCannotBeCreated) {
  // The folder "missing" does not exist in the temporary folder, so no file can be created under
  // this prefix.
  output_prefix = "missing/folder";
  set_output_file_names();
  try {
    open_time_history_files(0, solid_only());
    // Reached only if the open returns; FAIL() then leaves the test.
    FAIL() << "the run must stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.code, 1);
  }
}

TEST_F(TimeHistoryFiles, CoordinateSystemListingIsHeadedAfterItsTitlesAndAppendedOnRestart) {
  model_unit_system = 1;
  HistoryFileConditions c;
  c.coordinate_systems = 1;
  // The coordinate-system set-up opened the listing and wrote its titles.
  coordinate_system_file = std::fopen("coordinate_system.out", "w");
  std::fputs("#%titles\n#\n", coordinate_system_file);
  // The listing is already open here, so the header goes into the stream at hand, behind the
  // titles.
  open_time_history_files(0, c);
  std::fclose(coordinate_system_file);
  // Cleared so that the restart below has to open the file itself; a stale pointer would also
  // satisfy the null check after it.
  coordinate_system_file = nullptr;
  const std::string fresh = read_file("coordinate_system.out");
  // The first 108 characters are the two title lines and the header as far as "Y0".
  EXPECT_EQ(fresh.substr(0, 108),
            "#%titles\n#\n#. Time {Time [s]}\n#$ Coordinate system id\n#. Coordinate system type\n"
            "#! X0 {Coordinate [m]}\n#! Y0");
  EXPECT_EQ(fresh.substr(fresh.size() - 14), "------------|\n");

  open_time_history_files(1, c);
  ASSERT_NE(coordinate_system_file, nullptr);
  std::fputs("row\n", coordinate_system_file);
  std::fclose(coordinate_system_file);
  coordinate_system_file = nullptr;
  EXPECT_EQ(read_file("coordinate_system.out"), fresh + "row\n") << "rows continue, no second header";
}
