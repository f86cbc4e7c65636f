// Inputs of the particle domain, its sub-domains, the damage properties,
// element activation and the sensors that would leave nothing to simulate,
// divide by zero or make energy at the start: each stops the run with an
// error at its card and field. And a particle state gone non-finite stops
// the run before its rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace particle_input_checks_run_test {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

const std::string cube =
    "*NODE\n 1, 1.00, 1.00, 1.00\n 2, 1.01, 1.00, 1.00\n 3, 1.01, 1.01, 1.00\n 4, 1.00, 1.01, 1.00\n"
    " 5, 1.00, 1.00, 1.01\n 6, 1.01, 1.00, 1.01\n 7, 1.01, 1.01, 1.01\n 8, 1.00, 1.01, 1.01\n"
    "*ELEMENT_SOLID\n 1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n*TIME\n 1.0e-5\n";
// Six lines, 16 to 21 of a deck. Like the cube it must be defined above head, since strings at
// namespace scope are built in the order they stand in the file.
const std::string steel = "*PART\n\"Cube\"\n 1, 1\n*MAT_ELASTIC\n\"Steel\"\n 1, 7850.0, 2.1e11, 0.3\n";
// The domain's cards 1 to 3 stand on lines 23, 24 and 25.
const std::string head = "*UNIT_SYSTEM\nSI\n" + cube + steel;
std::string domain(const std::string& card1, const std::string& card2 = " 0.0, 0.0, 0.0, 0.1, 0.1, 0.1",
                   const std::string& card3 = " 1, 1, 1, 1, 1, 1") {
  return "*PARTICLE_DOMAIN\n" + card1 + "\n" + card2 + "\n" + card3 + "\n";
}
const std::string air = "*PARTICLE_AIR\n 1\nAIR\n";

// One deck that must be refused, with the error it must give.
struct Case {
  // Serves as the deck's file name too, so it has to agree with the name inside the record.
  const char* name;
  std::string deck;
  // Start of the expected error file, in the form #E#keyword#file#line,field#message. It may stop
  // partway through the message, because only the beginning is compared.
  const char* record;
  // Printed when a check fails: what the input did, or would do, if it were let through.
  const char* why;
};

class ParticleInputChecks : public KestovaRun {
 protected:
  // Writes and runs each deck in the test's folder. The checks are EXPECTs, so one failing case
  // does not hide those after it.
  void expect_refused(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      write(c.name, c.deck);
      const RunResult r = run({"i=" + std::string(c.name), "m=4"});
      EXPECT_EQ(r.exit_code, 1) << c.why << "\n" << r.output;
      const std::string err = read(folder_ / "kestova.err");
      // rfind from position 0 matches only at the very start, so the expected error must also be
      // the first one in the file; a record further down does not count.
      EXPECT_EQ(err.rfind(c.record, 0), 0u) << c.why << "\n" << err;
      // All cases share the folder: a leftover error file could otherwise be read as the next
      // case's result.
      fs::remove(folder_ / "kestova.err");
    }
  }
};

// Each case spoils one field of cards 1 to 3. In flat.k, for example, z runs from 0.05 to 0.05,
// and the error points at 24,6, the upper z limit on the box card.
TEST_F(ParticleInputChecks, DomainCardsThatLeaveNothingToSimulate) {
  expect_refused({
      {"n_zero.k", head + domain(" 0, 0, 0") + air,
       "#E#PARTICLE_DOMAIN#n_zero.k#23,3#Total number of particles must be positive (0)#",
       "no particle for the sub-domains"},
      {"n_negative.k", head + domain(" 0, 0, -100") + air,
       "#E#PARTICLE_DOMAIN#n_negative.k#23,3#Total number of particles must be positive (-100)#", "a negative count"},
      {"n_huge.k", head + domain(" 0, 0, 3.0e9") + air,
       "#E#PARTICLE_DOMAIN#n_huge.k#23,3#Total number of particles 3000000000 exceeds 2147483647",
       "more particles than a domain's index holds (it ran out of memory, naming nothing)"},
      {"flat.k", head + domain(" 0, 0, 1000", " 0.0, 0.0, 0.05, 0.1, 0.1, 0.05") + air,
       "#E#PARTICLE_DOMAIN#flat.k#24,6#The domain box has no extent along z", "a box of zero width"},
      {"code5.k", head + domain(" 0, 0, 1000", " 0.0, 0.0, 0.0, 0.1, 0.1, 0.1", " 1, 1, 1, 5, 1, 1") + air,
       "#E#PARTICLE_DOMAIN#code5.k#25,4#Invalid boundary code (5)", "face code 5 let energy out"},
      {"code_negative.k", head + domain(" 0, 0, 1000", " 0.0, 0.0, 0.0, 0.1, 0.1, 0.1", " -3, 1, 1, 1, 1, 1") + air,
       "#E#PARTICLE_DOMAIN#code_negative.k#25,1#Invalid boundary code (-3)", "face code -3"},
      {"end_time.k", head + domain(" 0, 0, 1000, 0, 0, 0, 0, -1.0e-4") + air,
       "#E#PARTICLE_DOMAIN#end_time.k#23,8#End time must not be negative (-1e-04)",
       "every particle would leave at the start"},
  });
}

TEST_F(ParticleInputChecks, ADomainWithoutParticlesIsNoted) {
  // No sub-domain and no part reserving particles: the run goes on (a deck
  // may keep its domain for a charge that is to erode), and the attention
  // file says that the domain holds no particle.
  write("no_subdomain.k", head + domain(" 0, 0, 1000"));
  // The deck is valid apart from having no particles, so the note must come with exit code 0, not
  // in place of it.
  const RunResult r = run({"i=no_subdomain.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read(folder_ / "kestova.att").find(" *PARTICLE_DOMAIN holds no particle"), std::string::npos)
      << read(folder_ / "kestova.att");
}

TEST_F(ParticleInputChecks, UserMaterialsOutOfRange) {
  // The sphere's ID 7 is the one the USER, 7 card names; it goes after the cards under test so
  // that it does not move their lines.
  const std::string charge = "*GEOMETRY_SPHERE\n 7\n 0.05, 0.05, 0.05, 0.01\n";
  const auto he = [&](const std::string& card3) { return air + "*PARTICLE_HE\n 2\nUSER, 7\n" + card3 + "\n" + charge; };
  const auto soil = [&](const std::string& card3) { return "*PARTICLE_SOIL\n 1\nUSER\n" + card3 + "\n"; };
  const std::string d = head + domain(" 0, 0, 1000");
  expect_refused({
      {"he_density.k", d + he(" -1630, 7.0e9, 1.29, 0.33, 6930"),
       "#E#PARTICLE_HE#he_density.k#32,1#Density must be positive (-1630)#",
       "a negative density also left the air without particles"},
      {"he_gamma.k", d + he(" 1630, 7.0e9, 1.0, 0.33, 6930"), "#E#PARTICLE_HE#he_gamma.k#32,3#gamma must lie above 1",
       "gamma 1 divides by zero: NaN in energy.out"},
      {"he_gamma_high.k", d + he(" 1630, 7.0e9, 1.8, 0.33, 6930"), "#E#PARTICLE_HE#he_gamma_high.k#32,3#gamma must",
       "above 5/3 the internal energy share is negative"},
      {"he_energy.k", d + he(" 1630, -7.0e9, 1.29, 0.33, 6930"),
       "#E#PARTICLE_HE#he_energy.k#32,2#Specific internal energy must not be negative", "a negative energy"},
      {"he_covolume.k", d + he(" 1630, 7.0e9, 1.29, 0.0, 6930"), "#E#PARTICLE_HE#he_covolume.k#32,4#Co-volume",
       "particles of no size"},
      {"he_velocity.k", d + he(" 1630, 7.0e9, 1.29, 0.33, 0.0"),
       "#E#PARTICLE_HE#he_velocity.k#32,5#Detonation velocity must not be 0", "the charge would never detonate"},
      {"soil_stiffness.k", d + soil(" 1620, -5.0e8, 0.5, 0.0, 0.6, 0.0"),
       "#E#PARTICLE_SOIL#soil_stiffness.k#29,2#Grain contact stiffness must be positive (-5e+08)#",
       "the square root of a negative stiffness crashed the result writer"},
      {"soil_fill.k", d + soil(" 1620, 5.0e8, 0.5, 0.0, 1.5, 0.0"),
       "#E#PARTICLE_SOIL#soil_fill.k#29,5#Fill fraction must lie between 0 and 0.6263",
       "overlapping grains made 5e6 J in the first step"},
      {"soil_friction.k", d + soil(" 1620, 5.0e8, -0.5, 0.0, 0.6, 0.0"),
       "#E#PARTICLE_SOIL#soil_friction.k#29,3#Grain contact friction must not be negative", "negative friction"},
      {"soil_damping.k", d + soil(" 1620, 5.0e8, 0.5, -1.0, 0.6, 0.0"),
       "#E#PARTICLE_SOIL#soil_damping.k#29,4#Grain contact damping must not be negative", "negative damping"},
      {"soil_density.k", d + soil(" 0.0, 5.0e8, 0.5, 0.0, 0.6, 0.0"),
       "#E#PARTICLE_SOIL#soil_density.k#29,1#Density must be positive (0)#", "no mass"},
      {"soil_titled.k", d + "*PARTICLE_SOIL\n\"Sand\"\n 1\nUSER\n 1620, -5.0e8, 0.5, 0.0, 0.6, 0.0\n",
       "#E#PARTICLE_SOIL#soil_titled.k#30,2#Grain contact stiffness",
       "a title line shifts the cards: the error names the card's own line"},
  });
}

TEST_F(ParticleInputChecks, LatticesAndSensorsThatReadNothing) {
  const std::string d = head + domain(" 0, 0, 1000");
  const std::string fluid = "*MAT_FLUID\n 2, 1000.0, 2.25e9, 0.0, 0.0\n";
  expect_refused({
      {"slab.k",
       d + fluid + "*PARTICLE_SPH\n 1\n2, 3\n*GEOMETRY_BOX\n 3\n 0.0, 0.0, 0.0, 0.1, 0.1, 0.0005\n",
       "#E#PARTICLE_SPH#slab.k#30,2#The sub-domain is 0.0005 thick along z, less than half its lattice spacing 0.003226",
       "one layer of particles 1.4 times the slab's thickness drove the step to 4e-10 s"},
      {"sensor.k", d + air + "*OUTPUT_SENSOR\n 1, -7, 5.0, 0.05, 0.05, 0.01\n",
       "#E#OUTPUT_SENSOR#sensor.k#30,3#The sensor's sphere (radius 0.01) lies 4.9 outside the box",
       "it read -101300 Pa in every row"},
  });
}

TEST_F(ParticleInputChecks, DamagePropertiesAndActivationThatNeverAct) {
  const std::string jc = "*PART\n\"Cube\"\n 1, 1\n*MAT_JC\n\"Metal\"\n 1, 7850.0, 2.1e11, 0.3, 1, 0, 0, 0\n"
                         " 1.1e+09, 0, 1, 0, 0, 300, 1800, 1\n";
  const std::string d = "*UNIT_SYSTEM\nSI\n" + cube + jc;
  expect_refused({
      {"wc.k", d + "*PROP_DAMAGE_CL\n 1, 2, 0, 0, 0\n 0.0\n", "#E#PROP_DAMAGE#wc.k#25,1#Wc must be positive (0)",
       "Wc 0 without a spall strength: the bar never cracks"},
      {"failure.k", d + "*PROP_DAMAGE_CL\n\"Titled\"\n 1, 9, 0, 0, 0\n 5.5e7\n",
       "#E#PROP_DAMAGE#failure.k#25,2#Invalid failure type (9)", "type 9 was taken for node splitting"},
      {"activation.k", "*UNIT_SYSTEM\nSI\n" + cube + steel + "*ACTIVATE_ELEMENT\n 1, 6, 1, 2.0e-3, 1.0e-3, 0.0\n",
       "#E#ACTIVATE_ELEMENT#activation.k#23,4#Activation time 0.002 not before the de-activation time 0.001",
       "the elements were never on"},
  });
  // The spall strength alone damages: Wc 0 with sigs is accepted.
  write("spall.k", d + "*PROP_DAMAGE_CL\n 1, 2, 0, 0, 0\n 0.0, 0.0, 1.0e9\n");
  // Differs from the refused wc.k only in the 1.0e9 added on the last card, so it shows that the
  // check on Wc does not reject too much.
  const RunResult r = run({"i=spall.k", "m=4"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(ParticleInputChecks, SphGeometriesAreNamedAtTheirCard) {
  copy_deck("free_fall_sensors.k", "sph");
  // Each case swaps a geometry ID for 9 within a line of the copied deck. No line is added, so the
  // expected numbers are those of the deck itself; editing that deck above these cards means
  // updating them.
  const std::string deck = read(folder_ / "free_fall_sensors.k");
  expect_refused({
      {"fluid.k", kestova_run::replaced_once(deck, "    1, 1, 0.05,", "    1, 9, 0.05,"),
       "#E#SPH_FLUID#fluid.k#39,2#Invalid geometry ID (9)#", "it said neither file, line nor ID"},
      {"domain.k", kestova_run::replaced_once(deck, "    0, 0, 1, 0.0, 0, 0.0, 0", "    0, 0, 1, 0.0, 9, 0.0, 0"),
       "#E#SPH_FLUID#domain.k#38,5#Invalid geometry ID (9)#", "a domain geometry that does not exist"},
      {"sensor.k", kestova_run::replaced_once(deck, "*SPH_SENSOR_PRESSURE\n    7, 3", "*SPH_SENSOR_PRESSURE\n    7, 9"),
       "#E#SPH_SENSOR_PRESSURE#sensor.k#46,2#Invalid geometry ID (9)#", "it passed the check and failed in the run"},
  });
}

TEST_F(ParticleInputChecks, ParticlesGoneNonFiniteStopTheRunBeforeTheirRows) {
  // Gravity of 1e45 throws the soil grains beyond single precision in a few
  // steps (the nodes, in double precision, stay finite): the run stops with
  // an error, and no row of energy.out or "particle_domain.out" holds a
  // value that is not finite.
  copy_deck("soil_column.k", "particles");
  // Both 1.0e4 entries have to be raised, at 0.0 and at 1.0. The new value alone is beyond the
  // largest single-precision number, about 3.4e38.
  write("soil_column.k", kestova_run::replaced_once(kestova_run::replaced_once(read(folder_ / "soil_column.k"),
                                                                             "0.0, 1.0e4", "0.0, 1.0e45"),
                                                  "1.0, 1.0e4", "1.0, 1.0e45"));
  const RunResult r = run({"i=soil_column.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  // The record's keyword, file and card are blank, as this error arises during the run and belongs
  // to no input line.
  EXPECT_NE(read(folder_ / "kestova.err").find("#E# # # #Error: Automatic termination of simulation: the "),
            std::string::npos)
      << read(folder_ / "kestova.err");
  // Without at least one row written before the stop, the loop below would pass on an empty
  // energy.out.
  EXPECT_FALSE(kestova_run::number_rows(read(folder_ / "energy.out")).empty());
  for (const char* file : {"energy.out", "particle_domain.out"}) {
    // The words are searched for in the raw text as well, so the check does not hinge on how
    // number_rows treats an entry that is not a plain number.
    const std::string text = read(folder_ / file);
    EXPECT_EQ(text.find("NaN"), std::string::npos) << file;
    EXPECT_EQ(text.find("Infinity"), std::string::npos) << file;
    for (const auto& row : kestova_run::number_rows(text))
      for (double v : row) EXPECT_TRUE(std::isfinite(v)) << file;
  }
}

}  // namespace particle_input_checks_run_test
