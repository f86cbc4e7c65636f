// Loaded cubes run through the kestova executable: the accelerations their
// history files show, the force and added-mass rows, and the one added-mass
// row of a pre-processing run.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::number_rows;
using kestova_run::RunResult;
namespace fs = std::filesystem;

class LoadsRun : public KestovaRun {
 protected:
  // node.out of node 7: time and velocity component c (0 x, 2 z), first
  // and last row.
  void expect_acceleration(int c, double expected) {
    const auto rows = number_rows(read(folder_ / "node.out"));
    ASSERT_GE(rows.size(), 20u);
    const auto& first = rows[1];
    const auto& last = rows.back();
    ASSERT_GE(first.size(), 14u);
    const double a = (last[8 + c] - first[8 + c]) / (last[0] - first[0]);
    EXPECT_NEAR(a, expected, 1e-4 * std::abs(expected));
    EXPECT_NEAR(last[11 + c], expected, 1e-4 * std::abs(expected)) << "the acceleration column";
  }
  // Runs the deck of tests/decks/loads/ as "deck.k" with its text `from`
  // replaced by `to`, in pre-processing mode.
  RunResult run_changed(const std::string& name, const std::string& from, const std::string& to) {
    std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / name);
    deck.replace(deck.find(from), from.size(), to);
    write("deck.k", deck);
    return run({"i=deck.k", "m=4"});
  }
};

TEST_F(LoadsRun, PushedFreeBlockAcceleratesAtForceOverMassPlusAddedMass) {
  copy_deck("pushed_block.k", "loads");
  const RunResult r = run({"i=pushed_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  expect_acceleration(0, 100.0 / (0.00785 + 0.00785));
  const std::string force_file = read(folder_ / "load_force.out");
  const std::string title_block =
            "#----------------------------------------------------------------------------------|--------|\n"
            "#                                      title                                       |   id   |\n"
            "#----------------------------------------------------------------------------------|--------|\n"
            "#%Push                                                                                     1\n#\n";
  EXPECT_EQ(force_file.substr(0, title_block.size()), title_block) << force_file;
  const auto forces = number_rows(force_file);
  ASSERT_FALSE(forces.empty());
  for (const auto& row : forces) {
    EXPECT_EQ(row[1], 1.0) << "the entry number stands for the missing ID";
    EXPECT_EQ(row[2], 100.0);
    EXPECT_EQ(row[3], 100.0);
  }
  // Work of the force: F times the distance moved, a F^2 t^2 / (2 m_total).
  const auto& last = forces.back();
  const double t = last[0];
  EXPECT_NEAR(last[6], 100.0 * 0.5 * 6369.43 * t * t, 0.06 * last[6]);
  const auto added = number_rows(read(folder_ / "add_mass.out"));
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added.front()[1], 3.0);
  EXPECT_NEAR(added.front()[2], 0.00785, 1e-9);
  EXPECT_NEAR(added.back()[5], 0.005, 1e-9) << "the centre of the added mass";
}

TEST_F(LoadsRun, GravityPullsTheAddedMassWhenAskedTo) {
  // Half of the cube's mass is added mass: with the switch at 0 gravity
  // pulls it too and the cube falls at g; with 1 only the nodal mass is
  // pulled and the cube falls at g / 2. Either way the work of gravity
  // reappears as the kinetic energy of the cube and of its added mass: the
  // energy balance stays within the lag of the staggered velocities (one
  // step in the 45 of the run).
  const struct {
    const char* card;
    double acceleration;
  } cases[] = {{"    3,    5,    0,    0", -9.81}, {"    3,    5,    1,    0", -9.81 / 2.0}};
  const std::string base = read(fs::path(KESTOVA_DECKS) / "loads" / "falling_block.k");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    std::string deck = base;
    deck.replace(deck.find("    3,    5,    0,    0"), 23, c.card);
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    expect_acceleration(2, c.acceleration);
    const auto energy = number_rows(read(folder_ / "energy.out"));
    ASSERT_FALSE(energy.empty());
    const auto& last = energy.back();
    ASSERT_EQ(last.size(), 26u);
    const double work = last[11];
    EXPECT_NEAR(work, 0.0157 * 0.5 * c.acceleration * c.acceleration * last[0] * last[0], 0.05 * work);
    EXPECT_NEAR(last[7] + last[10], work, 0.03 * work) << "kinetic energy of the cube and of the added mass";
    EXPECT_NEAR(last[25], 0.0, 0.03 * work) << "the balance";
  }
}

TEST_F(LoadsRun, PreprocessingWritesOneAddedMassRowAtTimeZero) {
  copy_deck("falling_block.k", "loads");
  const RunResult r = run({"i=falling_block.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "add_mass.out"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], 0.0);
  EXPECT_NEAR(rows[0][2], 0.00785, 1e-9);
}

TEST_F(LoadsRun, ChargeAndShadowedPressureLoadTheFaceThatSeesThem) {
  copy_deck("blast_block.k", "loads");
  const RunResult r = run({"i=blast_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  Number of discrete loads    1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  Number of faces             1\n"), std::string::npos) << info;
  const auto rows = number_rows(read(folder_ / "load_pressure.out"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][3], -0.99999e6) << "the face x = 1 pushed inwards";
  EXPECT_EQ(rows[0][6], 1.0) << "the area of the one visible face";
}

TEST_F(LoadsRun, BlastMomentumOfAFreeCubeIsTheFittedImpulseOfItsFace) {
  // The cube's momentum (mass times the mean velocity of its eight equal
  // nodes) against the impulse the face takes: the fitted positive impulse
  // over the positive phase; nothing left once the negative phase, which
  // never outweighs the positive one, has passed; 1 kg at 1 cm from the
  // face, closer than the fits reach, takes their values at the smallest
  // distance (0.06 surface-burst), finite throughout.
  const struct {
    const char* name;
    const char* charge;
    const char* records;
    const char* end;
    double momentum, tolerance;
  } cases[] = {
      {"positive phase", "1.0, 20.1, 0.05, 0.05", "    1,    0,  5.1464e-3", " 5.1464e-3", -0.192058, 0.002},
      {"whole pulse", "1.0, 20.1, 0.05, 0.05", "    1,    0,  0.0", " 0.0195", 0.0, 0.002},
      {"charge next to the face", "1.0, 0.11, 0.05, 0.05", "    0,    0,  0.0", " 1.0e-3", -918.05, 9.0},
  };
  const std::string base = read(fs::path(KESTOVA_DECKS) / "loads" / "blast_pulse_block.k");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string deck = base;
    auto swap = [&deck](const std::string& from, const std::string& to) { deck.replace(deck.find(from), from.size(), to); };
    swap("1.0, 20.1, 0.05, 0.05", c.charge);
    swap("    1,    0,  5.1464e-3", c.records);
    swap("\n 5.1464e-3", std::string("\n") + c.end);
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto nodes = number_rows(read(folder_ / "node.out"));
    ASSERT_GE(nodes.size(), 16u);
    double momentum = 0.0;
    for (size_t k = nodes.size() - 8; k < nodes.size(); ++k) {
      ASSERT_EQ(nodes[k].size(), 18u) << "a row of numbers only";
      momentum += 2.7 / 8.0 * nodes[k][8];
    }
    EXPECT_NEAR(momentum, c.momentum, c.tolerance);
    for (const auto& row : number_rows(read(folder_ / "energy.out"))) ASSERT_EQ(row.size(), 26u) << "no NaN";
    EXPECT_EQ(read(folder_ / "kestova.info").find("eroded"), std::string::npos);
  }
}

TEST_F(LoadsRun, ChargeWithoutMassIsRefused) {
  const RunResult r = run_changed("blast_block.k", "6,    1, 10.0,", "6,    1,  0.0,");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(read(folder_ / "kestova.err").find("Mass must be positive"), std::string::npos);
}

TEST_F(LoadsRun, AirBlastEntityAndChargePositionAreChecked) {
  // An entity that does not exist, or of a type that selects no faces, is
  // an input error at the charge card (line 39); a charge inside the cube
  // or on the centre of its face x = 1 runs with a note in the attention
  // file. The charge 5 m away is neither.
  const struct {
    const char* card;
    const char* error;
    const char* note;
    int records;
  } cases[] = {
      {"6,    9, 10.0, 6.0, 0.5, 0.5,", "#E#LOAD_AIR_BLAST#deck.k#39,2#Invalid part ID#", nullptr, 0},
      {"7,    9, 10.0, 6.0, 0.5, 0.5,", "#E#LOAD_AIR_BLAST#deck.k#39,2#Invalid part set ID#", nullptr, 0},
      {"3,    1, 10.0, 6.0, 0.5, 0.5,", "#E#LOAD_AIR_BLAST#deck.k#39,1#Invalid entity type#", nullptr, 0},
      {"6,    1, 10.0, 0.5, 0.5, 0.5,", nullptr,
       "Charge lies inside a solid element in *LOAD_AIR_BLAST\n  Command ID = 11\n  Element ID = 1\n", 0},
      {"6,    1, 10.0, 1.0, 0.5, 0.5,", nullptr,
       "Charge is nearer to a face than the blast fits reach in *LOAD_AIR_BLAST\n  Command ID = 11\n"
       "  Discrete loads nearer than the fits reach = 1\n",
       1},
      {"6,    1, 10.0, 6.0, 0.5, 0.5,", nullptr, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const RunResult r = run_changed("blast_block.k", "6,    1, 10.0, 6.0, 0.5, 0.5,", c.card);
    if (c.error != nullptr) {
      EXPECT_NE(r.exit_code, 0);
      EXPECT_NE(read(folder_ / "kestova.err").find(c.error), std::string::npos) << read(folder_ / "kestova.err");
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string attention = read(folder_ / "kestova.att");
    if (c.note != nullptr) {
      EXPECT_NE(attention.find(c.note), std::string::npos) << attention;
      EXPECT_NE(r.output.find("*LOAD_AIR_BLAST"), std::string::npos) << "named in the summary";
    } else {
      EXPECT_EQ(attention.find("Charge"), std::string::npos) << attention;
    }
    const std::string info = read(folder_ / "kestova.info");
    EXPECT_NE(info.find("  Number of discrete loads    " + std::to_string(c.records) + "\n"), std::string::npos)
        << info;
  }
}

TEST_F(LoadsRun, BlastExportIsWrittenIntoTheOutputFolder) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / "pushed_block.k");
  deck.replace(deck.find("*END"), 4, "*EXPORT_PRESSURE\n  100,    0,    1,    0\n*END");
  write("deck.k", deck);
  fs::create_directories(folder_ / "results");
  const RunResult r = run({"i=deck.k", "o=results/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "blast_export.inc"));
  // Without particle blast no face takes an impulse: the deck is empty.
  EXPECT_EQ(read(folder_ / "results" / "blast_export.inc"), "*END\n");
}

TEST_F(LoadsRun, CentrifugalLoadStartsEachNodeAtOmegaSquaredTimesItsRadius) {
  copy_deck("spun_block.k", "loads");
  const RunResult r = run({"i=spun_block.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto rows = number_rows(read(folder_ / "node.out"));
  ASSERT_GE(rows.size(), 2u);
  // The first step's accelerations, before the cube deforms.
  EXPECT_NEAR(rows[1][11], 0.0, 1e-3);
  EXPECT_NEAR(rows[1][12], 100.0, 1e-2);
  EXPECT_NEAR(rows[1][13], 100.0, 1e-2);
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  End time                    1.0000E+20\n"), std::string::npos) << info;
}

TEST_F(LoadsRun, DiffractionCarriesTheBlastAroundTheCubesEdges) {
  // Level 1 reaches the four side faces from the edges of the lit face,
  // level 2 the back face as well; a level above 2 counts as 2.
  const struct {
    int level, shown, records;
  } cases[] = {{0, 0, 1}, {1, 1, 5}, {2, 2, 6}, {5, 2, 6}};
  const std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / "blast_block.k");
  const std::string card = "6,    1, 10.0, 6.0, 0.5, 0.5,    0,    0";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    std::string text = deck;
    text.replace(text.find(card), card.size(), card.substr(0, card.size() - 1) + std::to_string(c.level));
    write("deck.k", text);
    const RunResult r = run({"i=deck.k", "m=4"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string info = read(folder_ / "kestova.info");
    EXPECT_NE(info.find("  Diffraction level           " + std::to_string(c.shown) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("  Number of discrete loads    " + std::to_string(c.records) + "\n"), std::string::npos)
        << info;
  }
}

TEST_F(LoadsRun, WallReflectsTheBlastOnlyWhereItsRectangleIsHit) {
  // A wall in the plane y = -1 facing the charge: its mirror image of the
  // charge reaches the faces x = 1 and y = 0 when the rectangle spans the
  // cube; a wall too short in z, behind the charge or without its
  // coordinate system reflects nothing.
  const struct {
    const char* row;
    const char* origin;
    int records;
    const char* error;
  } cases[] = {{"7, 20.0, 20.0", " 7, -5.0, -1.0, 10.0, 0, 0", 3, nullptr},
               {"7, 20.0, 5.0", " 7, -5.0, -1.0, 10.0, 0, 0", 1, nullptr},
               {"7, 20.0, 20.0", " 7, -5.0, 2.0, 10.0, 0, 0", 1, nullptr},
               {"8, 20.0, 20.0", " 7, -5.0, -1.0, 10.0, 0, 0", 0, "Invalid coodinate system ID (8)"}};
  const std::string base = read(fs::path(KESTOVA_DECKS) / "loads" / "blast_block.k");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    std::string deck = base;
    const std::string walls = std::string("*COORDINATE_SYSTEM_FIXED\n\"Wall\"\n") + c.origin +
                              "\n 1.0, 0.0, 0.0, 0.0, 0.0, -1.0\n*TABLE\n\"Walls\"\n9, 3, 0\n" + c.row +
                              "\n*LOAD_AIR_BLAST";
    deck.replace(deck.find("*LOAD_AIR_BLAST"), 15, walls);
    const std::string card = "6,    1, 10.0, 6.0, 0.5, 0.5,    0,";
    deck.replace(deck.find(card), card.size(), "6,    1, 10.0, 6.0, 0.5, 0.5,    9,");
    write("deck.k", deck);
    const RunResult r = run({"i=deck.k", "m=4"});
    if (c.error != nullptr) {
      EXPECT_NE(r.exit_code, 0);
      EXPECT_NE(read(folder_ / "kestova.err").find(c.error), std::string::npos);
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string info = read(folder_ / "kestova.info");
    EXPECT_NE(info.find("  Number of discrete loads    " + std::to_string(c.records) + "\n"), std::string::npos)
        << info;
  }
}

TEST_F(LoadsRun, ShearEntriesLoadTheExteriorFacesOfTheirParts) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "loads" / "pushed_block.k");
  deck.replace(deck.find("*TIME"), 5,
               "*LOAD_SHEAR\n\"Drag\"\n    6,    1,    5,    0,    0,    0,  0.0,  0.0\n"
               "*LOAD_SHEAR\n    6,    1,    5,    5\n*TIME");
  write("deck.k", deck);
  const RunResult r = run({"i=deck.k", "m=4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  const size_t section = info.find("[ LOAD SHEAR ]");
  ASSERT_NE(section, std::string::npos) << info;
  EXPECT_NE(info.find("  TITLE                       Drag\n", section), std::string::npos) << info;
  EXPECT_NE(info.find("  Number of faces             6\n", section), std::string::npos) << info;
  EXPECT_NE(info.find("  x-velocity curve ID         5\n", section), std::string::npos) << info;
}

TEST_F(LoadsRun, BadCentrifugalEntriesAreRefused) {
  const struct {
    const char* card;
    const char* message;
  } cases[] = {{"    6,    1,    5,    9,  0.0,  0.0,    0", "Invalid coodinate system ID"},
               {"    6,    1,    6,    4,  0.0,  0.0,    0", "Invalid curve/function ID"},
               {"    6,    7,    5,    4,  0.0,  0.0,    0", "Invalid part ID"},
               {"    9,    3,    5,    4,  0.0,  0.0,    0", "Invalid geometry ID"},
               {"    3,    1,    5,    4,  0.0,  0.0,    0", "Invalid entity type"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const RunResult r = run_changed("spun_block.k", "    6,    1,    5,    4,  0.0,  0.0,    0", c.card);
    EXPECT_NE(r.exit_code, 0);
    const std::string errors = read(folder_ / "kestova.err");
    EXPECT_NE(errors.find("#E#LOAD_CENTRIFUGAL#deck.k#"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

}  // namespace
