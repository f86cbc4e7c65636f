// The SPH set-up through the solver's main program: the checked deck and the
// stop of this build through the real binary, and, with a recording entry
// table in place of the device, the module choice, the property rows, the
// particles, initial velocities, the domain, the cell count and what the
// create call receives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sph/sph_setup_runs.h"

namespace sph_runs {
namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// Columns of a "particle" row.
enum Column { x, y, z, h, vx, vy, vz, mass, density, part, set, ghost, state };

constexpr const char* water = "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n";

std::string box(int id, double x0, double y0, double z0, double x1, double y1, double z1) {
  char text[200];
  std::snprintf(text, sizeof text, "*GEOMETRY_BOX\n\"box\"\n%d, 0\n%g, %g, %g, %g, %g, %g, 0, 0\n0\n", id, x0, y0,
                z0, x1, y1, z1);
  return text;
}

// *SPH_FLUID with card 1 and the set cards given as text lines.
std::string sph_fluid(const std::string& card1, const std::string& sets) {
  return "*SPH_FLUID\n" + card1 + "\n" + sets;
}

TEST_F(KestovaRun, DamBreakDeckIsCheckedAndThisBuildStopsAtTheDevice) {
  copy_deck("dam_break.k", "sph");
  const RunResult checked = run({"i=dam_break.k", "m=4"});
  ASSERT_EQ(checked.exit_code, 0) << checked.output;
  const std::map<std::string, double> v = sph_report_values(read(folder_ / "kestova.info"));
  ASSERT_EQ(v.size(), 8u) << read(folder_ / "kestova.info");
  // A 4 x 2 x 3 lattice spanning the column end to end: spacings 0.4 / 3,
  // 0.2, 0.15; the total mass is rho times the sum of the cell volumes.
  EXPECT_EQ(v.at("number of particles created"), 24);
  EXPECT_EQ(v.at("number of ghosts particles"), 0);
  EXPECT_NEAR(v.at("total mass"), 1000.0 * 24 * (0.4 / 3.0) * 0.2 * 0.15, 1e-3);
  EXPECT_NEAR(v.at("maximum smoothing length"), 1.3 * 0.2, 1e-6);
  EXPECT_NEAR(v.at("initial critical time step"), 0.3 * 0.26 / (1.12 * 1500.0), 5e-9);  // 4 digits
  EXPECT_EQ(v.at("velocity in x-direction"), 0.0);

  // Without a device the module stops the run; on an emulated device the
  // deck runs to its end time.
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  const RunResult run_result = run({"i=dam_break.k"});
  EXPECT_EQ(run_result.exit_code, 1);
  EXPECT_NE(run_result.output.find(" Error: All CUDA 1.3 (or higher) capable devices are either busy or unavailable."),
            std::string::npos)
      << run_result.output;
  ::setenv("KESTOVA_EMULATED_GPUS", "1", 1);
  const RunResult on_device = run({"i=dam_break.k", "o=device/"});
  ::unsetenv("KESTOVA_EMULATED_GPUS");
  EXPECT_EQ(on_device.exit_code, 0) << on_device.output;
  EXPECT_NE(on_device.output.find(" Termination at time 0.001"), std::string::npos) << on_device.output;
}

class SphSetup : public SphSetupRun {};

TEST_F(SphSetup, ModuleChoice) {
  const std::string wel = "*SPH_WATER_ENTRY_LAB\n0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0\nwave, 0, 0, 0, 0, 0, 0, 0\n";
  const std::string fluid = sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n");
  const std::string base = std::string(water) + box(1, 0, 0, 0, 0.3, 0.3, 0.3);
  struct Case {
    std::string deck;
    std::string expected;  // text of the screen or the error file
    const char* why;
  };
  const Case cases[] = {
      {base + wel + fluid, "Can not be combined with *SPH_FLUID", "water entry with a fluid: 153"},
      {base + wel + wel, "Multiple commands not allowed", "two water entries: 20 on the second"},
      {base + fluid + fluid, "Multiple commands not allowed", "two fluids: 20"},
      {base + "*BC_SYMMETRY\n4, 0, 0, 0, 0\n" + fluid, "Multiple symmetry plane commands is not supported",
       "two symmetry planes: 55"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SetupRun r = run_setup(c.deck);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.screen.find(c.expected) != std::string::npos || r.errors.find(c.expected) != std::string::npos)
        << r.screen << r.errors;
  }
  // The second *SPH_WATER_ENTRY_LAB entry is the one named (its card at
  // deck line 16).
  const SetupRun two = run_setup(base + wel + wel);
  EXPECT_NE(two.errors.find(" 16#Multiple commands not allowed"), std::string::npos) << two.errors;
  // Formulation 24 goes to the two-dimensional set-up and its module.
  const SetupRun two_d = run_setup(base + sph_fluid("0, 0, 24, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n"));
  ASSERT_TRUE(two_d.created) << two_d.screen;
  EXPECT_EQ(two_d.store["create"][0][0], static_cast<double>(SphModuleKind::two_d));
  // No SPH command: no module, nothing created.
  const SetupRun none = run_setup(base);
  EXPECT_FALSE(none.created);
}

TEST_F(SphSetup, CellCountOfTheDomainBox) {
  // A one-dimensional column: 8 particles 0.0625 apart along x, h = 2 sx =
  // 0.125; the domain box 1.0 x 0.3 x 1.0 has floor(L / 2h + 0.5) cells
  // along each axis: 4, 1, 4.
  const std::string deck = std::string(water) + box(1, 0, 0, 0, 0.5, 0.05, 0.05) + box(2, -0.25, -0.1, -0.5, 0.75, 0.2, 0.5) +
                           sph_fluid("0, 0, 0, 0, 2, 0, 0", "1, 1, 0.0625, 0, 0, 0, 0, 0\n");
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const std::vector<double>& create = r.store["create"][0];
  EXPECT_EQ(create[0], 1);     // the fluid module
  EXPECT_EQ(create[1], 16);    // cells
  EXPECT_EQ(create[2], 8);     // particles
  EXPECT_EQ(create[3], 0.25);  // support length 2h
  EXPECT_EQ(create[4], 1);     // dimension
  EXPECT_EQ(create[5], 1);     // formulation 0 read as Classic
  EXPECT_EQ(create[8], 0);     // no restart
  const std::vector<double>& idata = r.store["idata"][0];
  EXPECT_EQ(idata[4], 16);
  EXPECT_EQ(idata[5], 1);
  EXPECT_EQ(r.store["rdata"][0][0], 0.125);
  EXPECT_EQ(r.store["history"][0], (std::vector<double>{1, 1, 1, 1}));
  // Without a domain the cell table is automatic.
  const SetupRun automatic = run_setup(std::string(water) + box(1, 0, 0, 0, 0.5, 0.05, 0.05) +
                                       sph_fluid("0, 0, 0, 0, 0, 0, 0", "1, 1, 0.0625, 0, 0, 0, 0, 0\n"));
  ASSERT_TRUE(automatic.created);
  EXPECT_EQ(automatic.store["create"][0][1], -1);
}

TEST_F(SphSetup, AngularVelocityGivesEachParticleItsRigidVelocity) {
  // v = v0 + w x (x - c) with v0 (1, 2, 3), w (0, 0, 10), c (0.1, 0.1, 0).
  const std::string deck = std::string(water) + box(1, 0, 0, 0, 0.2, 0.2, 0.2) +
                           "*INITIAL_VELOCITY\n6, 1, 1.0, 2.0, 3.0, 0.0, 0.0, 10.0\n0.1, 0.1, 0.0, 0, 0, 0, 0\n" +
                           sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n");
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& particles = r.store["particle"];
  ASSERT_EQ(particles.size(), 8u);
  for (const std::vector<double>& p : particles) {
    EXPECT_NEAR(p[vx], 1.0 - 10.0 * (p[y] - 0.1), 1e-5);
    EXPECT_NEAR(p[vy], 2.0 + 10.0 * (p[x] - 0.1), 1e-5);
    EXPECT_NEAR(p[vz], 3.0, 1e-6);
  }
}

TEST_F(SphSetup, ParticlesOutsideTheDomainStartInactiveWithTheirGhosts) {
  // A symmetry plane x = 0 mirrors the particles within 4h of it; the domain
  // keeps x below 0.25: the particles beyond start in state 1, and so do
  // the ghosts of those.
  const std::string deck = std::string(water) + box(1, 0, 0, 0, 0.45, 0.2, 0.2) + box(2, -1, -1, -1, 0.25, 1, 1) +
                           "*BC_SYMMETRY\n1, 0, 0, 0, 0\n" +
                           sph_fluid("0, 0, 1, 0, 2, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n");
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const auto& particles = r.store["particle"];
  int ghosts = 0, outside = 0;
  for (size_t k = 0; k < particles.size(); ++k) {
    const std::vector<double>& p = particles[k];
    if (p[ghost] != 0) {
      ++ghosts;
      const std::vector<double>& parent = particles[static_cast<size_t>(p[ghost]) - 1];
      EXPECT_EQ(p[x], -parent[x]);
      EXPECT_EQ(p[state], parent[state]) << "a ghost shares its parent's state";
      EXPECT_EQ(static_cast<size_t>(p[ghost]), k) << "the ghost follows its parent";
      continue;
    }
    EXPECT_EQ(p[state], p[x] < 0.25 ? 0 : 1) << p[x];
    outside += p[state] == 1;
  }
  EXPECT_GT(ghosts, 0);
  EXPECT_GT(outside, 0);
  EXPECT_EQ(r.store["create"][0][6], 1);  // symmetry plane x
}

TEST_F(SphSetup, PropertyRowsAndTheStableStep) {
  // A water-like column with h = 0.013 (a 1-D lattice, h = 2 sx): dt =
  // 0.3 h / ((1 + 1.2 alpha) c) with alpha defaulting to 0.1.
  const std::string fluid_only = std::string(water) + box(1, 0, 0, 0, 0.065, 0.001, 0.001) +
                                 sph_fluid("0, 0, 1, 5e-11, 0, 0, 0", "1, 1, 0.0065, 0, 0, 0, 0, 0\n");
  const SetupRun r = run_setup(fluid_only);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  EXPECT_NEAR(r.store["time_step"][0][0], 2.32e-6, 0.005e-6);
  const std::vector<double>& prop = r.store["prop"][0];
  EXPECT_EQ(prop[0], 1000);
  EXPECT_FLOAT_EQ(prop[1], 2.25e9f);
  EXPECT_FLOAT_EQ(prop[3], -1e15f) << "no pressure cut-off";
  EXPECT_NEAR(prop[5], 0.1, 1e-7);
  EXPECT_NEAR(prop[6], 0.5, 1e-7);
  EXPECT_NEAR(prop[7], 0.013, 1e-8);
  EXPECT_FLOAT_EQ(prop[8], 1e15f) << "a speed limit of 5e-11 is none";
  EXPECT_EQ(prop[30], 8);

  // A fluid set and an elastic set: the whole module becomes Solid SPH;
  // alpha 0 with beta 1 stays; a limit of 1e-10 stays.
  const std::string mixed = std::string(water) + "*PART\n\"Plate\"\n2, 2\n*MAT_ELASTIC\n\"steel\"\n2, 7800.0, 2.0e11, 0.3\n" +
                            box(1, 0, 0, 0, 0.2, 0.2, 0.2) + box(2, 0, 0, 0.5, 0.2, 0.2, 0.7) +
                            sph_fluid("0, 0, 1, 1e-10, 0, 0, 0",
                                      "1, 1, 0.1, 0, 0, 0, 0, 0\n2, 2, 0.1, 0, 0, 0, 1.0, 0.25\n");
  const SetupRun m = run_setup(mixed);
  ASSERT_TRUE(m.created) << m.screen << m.errors;
  EXPECT_EQ(m.store["create"][0][5], 1000);
  EXPECT_EQ(m.store["idata"][0][6], 1000);
  const std::vector<double>& steel = m.store["prop"][1];
  EXPECT_EQ(steel[5], 0.0);
  EXPECT_EQ(steel[6], 1.0);
  EXPECT_FLOAT_EQ(steel[8], 1e-10f);
  EXPECT_EQ(steel[30], 1);
  EXPECT_NEAR(steel[1], 2.0e11 / (3 * 0.4), 1e5);  // E / (3 (1 - 2 nu))
  EXPECT_NEAR(steel[33], 2.0e11 / 2.6, 1e5);       // E / (2 (1 + nu))
  EXPECT_FLOAT_EQ(steel[50], 0.25f);
  // Each particle carries its set and part.
  for (const std::vector<double>& p : m.store["particle"]) EXPECT_EQ(p[part], p[set]);
}

TEST_F(SphSetup, MaterialTypesAndInputErrors) {
  // JH ceramic (given by its shear modulus, from which the material set-up
  // forms E and nu): the equation-of-state slot holds 123 and the bulk
  // modulus is K1 (parameter 20).
  const std::string ceramic =
      "*PART\n\"Tile\"\n1, 1\n*MAT_JH_CERAMIC\n\"tile\"\n1, 3700.0, 90.16e9, 0, 0, 0, 0\n"
      "0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 2.79e9, 0.2\n19.0e9, 0, 1.0, 0.005, 1.0, 130.95e9, 0, 0\n" +
      box(1, 0, 0, 0, 0.2, 0.2, 0.2) + sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n");
  const SetupRun c = run_setup(ceramic);
  ASSERT_TRUE(c.created) << c.screen << c.errors;
  EXPECT_EQ(c.store["prop"][0][9], 123);
  EXPECT_EQ(c.store["prop"][0][30], 20);
  EXPECT_EQ(c.store["create"][0][5], 1000);
  EXPECT_FLOAT_EQ(c.store["prop"][0][1], 130.95e9f);
  EXPECT_NEAR(c.store["prop"][0][33], 90.16e9, 1e5) << "the shear modulus E / (2 (1 + nu))";

  struct Case {
    std::string deck;
    const char* message;
  };
  const Case cases[] = {
      {"*PART\n\"Steel\"\n1, 1\n*MAT_METAL\n\"m\"\n1, 7800, 2e11, 0.3, 0, 0, 0\n5\n"
           "*CURVE\n5\n0.0, 3e8\n1.0, 3e8\n" + box(1, 0, 0, 0, 0.2, 0.2, 0.2) +
           sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n"),
       "Invalid material type"},
      {std::string(water) + box(1, 0, 0, 0, 0.2, 0.2, 0.2) + sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.0, 0, 0, 0, 0, 0\n"),
       "Invalid node spacing in geometry with ID"},
      {std::string(water) + box(1, 0, 0, 0, 0.2, 0.2, 0.2) + sph_fluid("5, 1, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n"),
       "Invalid entity type"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const SetupRun r = run_setup(k.deck);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.errors.find(k.message), std::string::npos) << r.screen << r.errors;
    EXPECT_NE(r.errors.find("#E#SPH_FLUID#"), std::string::npos) << r.errors;
  }
}

TEST_F(SphSetup, UnsupportedInputStopsWithAnErrorRecord) {
  // Each of these used to end with a console line and exit code 0.
  const std::string jc = "*PART\n\"Steel\"\n1, 1\n*MAT_JC\n\"jc\"\n1, 7800, 2e11, 0.3, 0, 0, 0\n3e8, 5e8, 0.3, 0\n" +
                         box(1, 0, 0, 0, 0.2, 0.2, 0.2) + sph_fluid("0, 0, 1, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n");
  struct Case {
    std::string deck;
    const char* message;
  };
  const Case cases[] = {
      {std::string(water) + box(1, 0, 0, 0, 0.2, 0.2, 0.2) + sph_fluid("0, 0, 7, 0, 0, 0, 0", "1, 1, 0.1, 0, 0, 0, 0, 0\n"),
       "SPH formulation type not correctly defined"},
      {jc, "Under developpement: only elastic perfectly plastic JC allowed"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const SetupRun r = run_setup(k.deck);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.screen.find(k.message), std::string::npos) << r.screen;
    EXPECT_NE(r.errors.find(std::string("#E#SPH_FLUID#")), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(k.message), std::string::npos) << r.errors;
  }
}

}  // namespace
}  // namespace sph_runs

namespace sph_runs {
namespace {

std::string water_box(const std::string& extra, const std::string& card1 = "0, 0, 1, 0, 0, 0, 0",
                      const std::string& part_line = "1, 1") {
  return "*PART\n\"Water\"\n" + part_line + "\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n" +
         "*GEOMETRY_BOX\n\"box\"\n1, 0\n0, 0, 0, 0.3, 0.3, 0.4, 0, 0\n0\n" + extra + "*SPH_FLUID\n" + card1 +
         "\n1, 1, 0.1, 0, 0, 0, 0, 0\n";
}

class SphSetupInputs : public SphSetupRun {};

TEST_F(SphSetupInputs, EmitterHoldsItsParticlesBack) {
  const SetupRun r = run_setup(water_box("*SPH_EMITTER\n1, 3, 2.5, 0\n"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const std::vector<double>& prop = r.store["prop"][0];
  EXPECT_EQ(prop[27], 3);
  EXPECT_EQ(prop[28], 2.5);
  EXPECT_FLOAT_EQ(prop[29], 0.4f) << "the box face on the +z side";
  for (const std::vector<double>& p : r.store["particle"]) EXPECT_EQ(p[state], 2);
  // An emitter naming no set's part marks nothing.
  const SetupRun other = run_setup(water_box("*SPH_EMITTER\n7, -1, 2.5, 0\n"));
  ASSERT_TRUE(other.created);
  EXPECT_EQ(other.store["prop"][0][27], 0);
  for (const std::vector<double>& p : other.store["particle"]) EXPECT_EQ(p[state], 0);
}

TEST_F(SphSetupInputs, DetonationPointOfAProgrammedBurnSet) {
  const std::string jwl = "*EOS_JWL\n5, 3.7e11, 3.2e9, 4.15, 0.95, 0.3, 7.0e9, 1.0\n0, 0, 0, 0, 0, 0, 0, 0\n";
  const std::string point = "*DETONATION_POINT_COORDINATE\n0.1, 0.2, 0.3, 1e-6, 6900, 0, 0\n";
  const SetupRun r = run_setup(water_box(jwl + point, "0, 0, 1, 0, 0, 0, 0", "1, 1, 5"));
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  const std::vector<double>& prop = r.store["prop"][0];
  EXPECT_EQ(prop[9], 4);
  EXPECT_FLOAT_EQ(prop[10], 3.7e11f);
  EXPECT_EQ(prop[16], 6900);
  EXPECT_FLOAT_EQ(prop[17], 1e-6f);
  EXPECT_FLOAT_EQ(prop[21], 0.1f);
  EXPECT_FLOAT_EQ(prop[23], 0.3f);

  struct Case {
    std::string extra, card1, message;
  };
  const Case cases[] = {
      {jwl + point + point, "0, 0, 1, 0, 0, 0, 0", "Error: multiple detonation point not currently allowed for SPH"},
      {jwl + "*DETONATION_POINT_NODE\n1, 0, 0, 0, 0, 0, 0\n", "0, 0, 1, 0, 0, 0, 0",
       "*DETONATION_POINT_NODE not allowed for SPH"},
      {jwl, "0, 0, 3, 0, 0, 0, 0", "Error: Godunov SPH formulation only compatible with linear equation of state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const SetupRun s = run_setup(water_box(c.extra, c.card1, "1, 1, 5"));
    EXPECT_FALSE(s.created);
    EXPECT_EQ(s.exit_code, 1);
    EXPECT_NE(s.screen.find(c.message), std::string::npos) << s.screen;
    EXPECT_NE(s.errors.find("#E#SPH_FLUID#"), std::string::npos) << s.errors;
  }
}

TEST_F(SphSetupInputs, SetWithoutParticlesSetsNoTimeStep) {
  // The second set is a pipe shorter than its spacing: no particle, its row
  // takes the first set's h, and the stable step is the first set's alone.
  const std::string pipe = "*GEOMETRY_PIPE\n\"short\"\n2, 0\n0, 0, 1, 0, 0, 1.05, 0.1, 0\n0, 0, 0, 0, 0, 0, 0, 0\n";
  const std::string deck = "*PART\n\"Water\"\n1, 1\n*MAT_FLUID\n1, 1000.0, 2.25e9, 0.0, 0.0\n"
                           "*GEOMETRY_BOX\n\"box\"\n1, 0\n0, 0, 0, 0.3, 0.3, 0.4, 0, 0\n0\n" +
                           pipe + "*SPH_FLUID\n0, 0, 1, 0, 0, 0, 0\n1, 1, 0.1, 0, 0, 0, 0, 0\n1, 2, 0.5, 0, 0, 0, 0, 0\n";
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  ASSERT_EQ(r.store["prop"].size(), 2u);
  EXPECT_EQ(r.store["create"][0][7], 2);
  const double h = r.store["prop"][0][7];
  EXPECT_EQ(r.store["prop"][1][7], h);
  EXPECT_NEAR(r.store["time_step"][0][0], 0.3 * h / (1.12 * 1500.0), 1e-10);
  for (const std::vector<double>& p : r.store["particle"]) EXPECT_EQ(p[set], 1);
}

TEST_F(SphSetupInputs, GradedPartFillReportsItsSpacing) {
  const std::string deck = cube_mould_deck("0.05, 0, 0, 0, 0, 3");
  const SetupRun r = run_setup(deck);
  ASSERT_TRUE(r.created) << r.screen << r.errors;
  EXPECT_NE(r.screen.find(" graded_start= "), std::string::npos);
  EXPECT_NE(r.screen.find(" grad_y= "), std::string::npos);
  // 5 points per axis (6 made odd); masses rho wx wy wz add up to more than
  // the cube, since the end points carry a whole end interval.
  const auto& particles = r.store["particle"];
  ASSERT_EQ(particles.size(), 125u);
  double lowest = 1e9, highest = 0;
  for (const std::vector<double>& p : particles) {
    lowest = std::min(lowest, p[mass]);
    highest = std::max(highest, p[mass]);
    // h = 1.2 max(wx, wy, wz), never below 1.2 times the cell's mean size.
    EXPECT_GE(p[h], 1.2 * std::cbrt(p[mass] / 1000.0) * (1 - 1e-6));
    EXPECT_LE(p[h], 1.2 * 0.3);
  }
  EXPECT_LT(lowest, highest) << "graded along z: the masses differ";
}

}  // namespace
}  // namespace sph_runs

namespace sph_runs {
namespace {

TEST_F(KestovaRun, SetUpIsTheSameOnAnyThreadCount) {
  // 24,000 particles on a symmetry plane: the lattices, the ghosts and the
  // domain check run on all cores; the result state at time 0 holds the
  // same particles in the same order on one thread and on three.
  std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "sph" / "dam_break.k");
  deck.replace(deck.find("1, 1, 0.1, 0.0"), 14, "1, 1, 0.01, 0.0");
  deck.replace(deck.find("*SPH_FLUID"), 10, "*BC_SYMMETRY\n1, 0, 0, 0, 0\n*SPH_FLUID");
  write("fine.k", deck);
  std::string state[2], report[2];
  for (int k = 0; k < 2; ++k) {
    const std::string threads = k == 0 ? "1" : "3", out = "threads" + threads;
    ::setenv("OMP_NUM_THREADS", threads.c_str(), 1);
    ::setenv("KESTOVA_THREAD_WORK", "0", 1);
    const RunResult r = run({"i=fine.k", "o=" + out + "/", "m=255"});
    ::unsetenv("OMP_NUM_THREADS");
    ::unsetenv("KESTOVA_THREAD_WORK");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    state[k] = read(folder_ / out / "kestova_0000.kes");
    report[k] = read(folder_ / out / "kestova.info");
  }
  const std::map<std::string, double> v = sph_report_values(report[0]);
  EXPECT_EQ(v.at("number of particles created") - v.at("number of ghosts particles"), 24000);
  EXPECT_GT(v.at("number of ghosts particles"), 0);
  EXPECT_GT(state[0].size(), 24000u * 12u) << "the state holds the particles";
  EXPECT_TRUE(state[0] == state[1]);
  EXPECT_EQ(sph_report_values(report[1]), v);
}

}  // namespace
}  // namespace sph_runs

namespace sph_runs {
namespace {

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(KestovaRun, DeckCheckReportsEachSphErrorOnceAndGoesOn) {
  // A contact entity type 5 and a set without a spacing, checked with "m=4":
  // each error is reported once, the valid set is still set up and
  // reported, and the check ends with exit code 2.
  write("checked.k", std::string(water) + box(1, 0, 0, 0, 0.3, 0.2, 0.2) +
                         sph_fluid("5, 1, 1, 0, 0, 0, 0", "1, 1, 0.0, 0, 0, 0, 0, 0\n1, 1, 0.1, 0, 0, 0, 0, 0\n") +
                         "*END\n");
  const RunResult r = run({"i=checked.k", "m=4"});
  EXPECT_EQ(r.exit_code, 2) << r.output;
  const std::string errors = read(folder_ / "kestova.err");
  EXPECT_EQ(occurrences(errors, "Invalid entity type"), 1u) << errors;
  EXPECT_EQ(occurrences(errors, "Invalid node spacing in geometry with ID"), 1u) << errors;
  const std::map<std::string, double> v = sph_report_values(read(folder_ / "kestova.info"));
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.at("number of particles created"), 3 * 2 * 2);
}

}  // namespace
}  // namespace sph_runs
