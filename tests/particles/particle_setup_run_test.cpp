// The particle-domain set-up through the program: the run-report sections
// ("m=" runs the set-up to its report), the energy the particles carry in
// energy.out's first row and input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
namespace fs = std::filesystem;

// The values of every report line with the label, in order.
std::vector<double> report_values(const std::string& info, const std::string& label) {
  std::vector<double> found;
  const std::regex line("\n  " + label + " +([-0-9.E+]+)\n");
  for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it)
    found.push_back(std::stod((*it)[1].str()));
  return found;
}

std::string section(const std::string& info, const std::string& from, const std::string& to) {
  const size_t a = info.find(from), b = info.find(to, a);
  return a == std::string::npos || b == std::string::npos ? std::string() : info.substr(a, b - a);
}

// Column 17 of energy.out's first data row (after the time): the particles'
// internal energy; the last column is the energy balance.
struct EnergyRow {
  double particles = 0.0, balance = 0.0;
};

class ParticleSetupRun : public KestovaRun {
 protected:
  void copy_particle_deck(const std::string& name) {
    copy_deck(name, "particles");
    if (!fs::exists(folder_ / "cube.inc")) copy_deck("cube.inc", "particles");
  }
  RunResult check(const std::string& deck, const std::string& out = "") {
    std::vector<std::string> args{"i=" + deck, "m=4"};
    if (!out.empty()) args.push_back("o=" + out + "/");
    return run(args);
  }
  EnergyRow first_energy_row(const std::string& folder = ".") {
    const auto rows = kestova_run::number_rows(read(folder_ / folder / "energy.out"));
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return {};
    return {rows[0].at(17), rows[0].back()};
  }
};

// Air at 1.2 kg/m3 stands at one atmosphere with the dense-gas factor of
// its co-volume 0.03: its particles' thermal motion alone presses with p0 =
// 101,300 Pa / (1 + 2.4 b + 18 b^2 + 15 b^3), rho R T / M at 270.5 K.
constexpr double air_pressure = 101300.0 / (1.0 + 2.4 * 0.03 + 18.0 * 0.03 * 0.03 + 15.0 * 0.03 * 0.03 * 0.03);

TEST_F(ParticleSetupRun, AnAirBoxWithAChargeIsReported) {
  copy_particle_deck("air_he_sphere.k");
  const RunResult r = check("air_he_sphere.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_EQ(section(info, "[ PARTICLE DOMAIN ]", "[ PARTICLE SUB-DOMAINS ]"),
            "[ PARTICLE DOMAIN ]\n\n"
            "  Entity type                 0\n"
            "  Entity ID                   0\n"
            "  Total number of particles   20000\n"
            "  Friction coefficient        0.0\n"
            "  Penalty stiffness           1.0000E+13\n"
            "  Temporal impulse smoothing  0.0\n"
            "  Spatial impulse smoothing   no\n"
            "  x0                          0.0\n"
            "  y0                          0.0\n"
            "  z0                          0.0\n"
            "  x1                          0.4\n"
            "  y1                          0.4\n"
            "  z1                          0.4\n"
            "  bcx0                        0\n"
            "  bcy0                        0\n"
            "  bcz0                        0\n"
            "  bcx1                        0\n"
            "  bcy1                        0\n"
            "  bcz1                        0\n\n");
  EXPECT_EQ(section(info, "[ PARTICLE SUB-DOMAINS ]", "[ NUMBER OF NODES ]"),
            "[ PARTICLE SUB-DOMAINS ]\n\n"
            "  Sub-domain type             Air\n"
            "  Sub-domain ID               1\n"
            "  Geometry ID                 0\n"
            "  Material type               AIR\n"
            "  Density                     1.2\n"
            "  Specific internal energy    2.3264E+05\n"
            "  gamma                       1.4\n"
            "  Co-volume                   0.03\n"
            "  Volume                      0.0639665\n"
            "  Mass                        0.0767598\n"
            "  Internal energy             1.4881E+04\n"
            "  Number of particles         11686\n"
            "  Particle mass               6.5685E-06\n"
            "  Particle radius             0.00353961\n\n"
            "  Sub-domain type             High explosive\n"
            "  Sub-domain ID               2\n"
            "  Geometry ID                 7\n"
            "  Material type               TNT\n"
            "  Density                     1630.0\n"
            "  Specific internal energy    7.0000E+09\n"
            "  gamma                       1.29\n"
            "  Co-volume                   0.33\n"
            "  Detonation velocity         6930.0\n"
            "  Volume                      0.0000335\n"
            "  Mass                        0.0546105\n"
            "  Internal energy             2.3452E+05\n"
            "  Number of particles         8314\n"
            "  Particle mass               6.5685E-06\n"
            "  Particle radius             0.00078854\n\n");
  // Every particle carries the same weighted mass (gas ten times soil), so
  // the counts follow the masses and add up to at most the total.
  const std::string subdomains = section(info, "[ PARTICLE SUB-DOMAINS ]", "[ NUMBER OF NODES ]");
  const std::vector<double> counts = report_values(subdomains, "Number of particles");
  const std::vector<double> masses = report_values(subdomains, "Mass");
  ASSERT_EQ(counts.size(), 2u);
  ASSERT_EQ(masses.size(), 2u);
  EXPECT_LE(counts[0] + counts[1], 20000.0);
  EXPECT_NEAR(counts[0] / counts[1], masses[0] / masses[1], 1e-3 * masses[0] / masses[1]);
  // The charge is small against the box: its volume is sampled again in its
  // own box (10^7 points, a hit fraction of pi/6), within three standard
  // errors of the sphere's.
  const double sphere = 4.0 / 3.0 * std::numbers::pi * 0.02 * 0.02 * 0.02;
  const double p = std::numbers::pi / 6.0, sigma = 0.04 * 0.04 * 0.04 * std::sqrt(p * (1.0 - p) / 1e7);
  const std::vector<double> volumes = report_values(info, "Volume");
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_NEAR(volumes[1], sphere, 3.0 * sigma + 5e-8);  // the report's 3 digits
  EXPECT_NEAR(volumes[0] + volumes[1], 0.064, 1e-5);
  // Both lattices fill their slots: no attention note.
  EXPECT_EQ(read(folder_ / "kestova.att").find("particles placed"), std::string::npos);
}

TEST_F(ParticleSetupRun, TheParticlesCarryTheGasEnergyIntoEnergyOut) {
  // Still air holds p0 V / (gamma - 1), all of it internal; the thermal
  // sampling of n particles meets it within 4 sqrt(2 / (3 n)).
  copy_particle_deck("air_box.k");
  const RunResult r = run({"i=air_box.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const double air = air_pressure * 0.2 * 0.2 * 0.1 / 0.4;
  const EnergyRow e = first_energy_row();
  EXPECT_NEAR(e.particles, air, 4.0 * std::sqrt(2.0 / (3.0 * 8000)) * air);
  EXPECT_EQ(e.balance, e.particles) << "the particles' energy is booked in the balance";
  // A charge holds its energy per volume times its volume, 7e9 J/m3 for
  // TNT: the detonation state's internal plus kinetic energy.
  copy_particle_deck("air_he_sphere.k");
  const RunResult c = run({"i=air_he_sphere.k", "o=charge/"});
  EXPECT_EQ(c.exit_code, 0) << c.output;
  const std::string info = read(folder_ / "charge" / "kestova.info");
  const std::vector<double> volumes = report_values(info, "Volume");
  const std::vector<double> counts = report_values(info, "Number of particles");
  ASSERT_EQ(volumes.size(), 2u);
  const double gas = air_pressure * volumes[0] / 0.4, charge = 7e9 * (4.0 / 3.0) * std::numbers::pi * 8e-6;
  const double tolerance = 4.0 * std::sqrt(2.0 / (3.0 * counts[0])) * gas + 4.0 * std::sqrt(2.0 / (3.0 * counts[1])) * charge;
  EXPECT_NEAR(first_energy_row("charge").particles, gas + charge, tolerance);
}

TEST_F(ParticleSetupRun, TheSameSeedGivesTheSameParticlesOnAnyThreadCount) {
  copy_particle_deck("air_he_sphere.k");
  std::string first_info;
  double first_energy = 0.0;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    ::setenv("OMP_NUM_THREADS", threads, 1);
    const RunResult r = run({"i=air_he_sphere.k", std::string("o=t") + threads + "/"});
    ::unsetenv("OMP_NUM_THREADS");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string info =
        section(read(folder_ / (std::string("t") + threads) / "kestova.info"), "[ PARTICLE DOMAIN ]", "[ NUMBER");
    const double energy = first_energy_row(std::string("t") + threads).particles;
    if (first_info.empty()) {
      first_info = info;
      first_energy = energy;
    } else {
      EXPECT_EQ(info, first_info);
      EXPECT_EQ(energy, first_energy);
    }
  }
  // Another seed draws other volumes and other thermal velocities.
  std::string deck = read(folder_ / "air_he_sphere.k");
  deck = kestova_run::with_seed(deck, 5);
  write("other_seed.k", deck);
  const RunResult r = run({"i=other_seed.k", "o=seed5/"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(first_energy_row("seed5").particles, first_energy);
  EXPECT_NE(report_values(read(folder_ / "seed5" / "kestova.info"), "Volume"),
            report_values(first_info, "Volume"));
}

TEST_F(ParticleSetupRun, TheHigherIdOwnsTheOverlap) {
  copy_particle_deck("overlapping_soils.k");
  const RunResult r = check("overlapping_soils.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_EQ(report_values(info, "Sub-domain ID"), (std::vector<double>{3, 8}));
  const std::vector<double> volumes = report_values(info, "Volume");
  ASSERT_EQ(volumes.size(), 2u);
  // Binomial sampling error of 10^7 points: about 1.6e-7 here.
  EXPECT_NEAR(volumes[0], 0.0008, 1e-6);
  EXPECT_NEAR(volumes[1], 0.0012, 1e-6);
}

TEST_F(ParticleSetupRun, PartsWithDiscreteParticlesReserveSlots) {
  copy_particle_deck("reserved_soil.k");
  const RunResult r = check("reserved_soil.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  EXPECT_NE(info.find("  Total number of particles   1040\n"), std::string::npos);
  // The reserve of part 2: 40 soil slots, radius 0.1 cbrt(element volume).
  EXPECT_NE(info.find("  Sub-domain type             Soil\n"
                      "  Sub-domain ID               2\n"
                      "  Part ID                     2\n"
                      "  Number of particles         40\n"
                      "  Particle mass               0.0000628\n"
                      "  Particle radius             0.001\n\n"),
            std::string::npos)
      << info;
}

TEST_F(ParticleSetupRun, InputErrorsNameTheSubDomainKeyword) {
  const std::string head =
      "*UNIT_SYSTEM\nSI\n*INCLUDE\ncube.inc\n*PARTICLE_DOMAIN\n    0,    0, 1000\n"
      "  0.0, 0.0, 0.0, 0.1, 0.1, 0.1\n    0,    0,    0,    0,    0,    0\n";
  const std::string second_part =
      "*PART\n\"Cube 2\"\n    2,  1, 0, 0, 0, 0, 0, 0, 40\n*NODE\n 11, 2.0, 2.0, 2.0\n 12, 2.01, 2.0, 2.0\n"
      " 13, 2.01, 2.01, 2.0\n 14, 2.0, 2.01, 2.0\n 15, 2.0, 2.0, 2.01\n 16, 2.01, 2.0, 2.01\n"
      " 17, 2.01, 2.01, 2.01\n 18, 2.0, 2.01, 2.01\n*ELEMENT_SOLID\n 2, 2, 11, 12, 13, 14, 15, 16, 17, 18\n";
  const struct {
    const char* name;
    std::string body;
    const char* record;
    const char* why;
  } cases[] = {
      {"dup.k", "*PARTICLE_AIR\n    5\nAIR\n*PARTICLE_SOIL\n    5\nDRY\n",
       "#E#PARTICLE_AIR#dup.k#10,1#Multiply defined sub-domain ID (5)#", "two sub-domains with one ID"},
      {"part_id.k", "*PARTICLE_AIR\n    1\nAIR\n" + second_part + "*PARTICLE_HE\n  2\nC4\n",
       "#E#PARTICLE_HE#part_id.k#27,1#Multiply defined sub-domain ID (2)#",
       "a sub-domain with the ID of a part with discrete particles"},
      {"air_user.k", "*PARTICLE_AIR\n    5\nUSER\n", "#E#PARTICLE_AIR#air_user.k#11,1#Invalid material type#",
       "only AIR and VOID are air kinds"},
      {"covered.k", "*PARTICLE_AIR\n    1\nVOID, 3\n*PARTICLE_AIR\n    2\nAIR\n*GEOMETRY_SPHERE\n3\n0.05, 0.05, 0.05, 0.01\n",
       "#E#PARTICLE_AIR#covered.k#11,2#Geometry outside global domain or completely overlapped by other sub-domain#",
       "a VOID sphere wholly covered by a later sub-domain"},
      {"sph_material.k", "*PARTICLE_SPH\n    1\n77\n", "#E#PARTICLE_SPH#sph_material.k#11,1#Invalid material ID#",
       "an SPH sub-domain naming no material"},
      {"geometry.k", "*PARTICLE_SOIL\n    1\nWET, 9\n", "#E#PARTICLE_SOIL#geometry.k#11,3#Invalid geometry ID (9)#",
       "a geometry that does not exist"},
      {"sph_type.k", "*PARTICLE_SPH\n    1\n1\n", "#E#PARTICLE_SPH#sph_type.k#11,1#Invalid material type#",
       "an SPH sub-domain of an elastic material"},
      {"sph_ceramic.k",
       "*MAT_JH_CERAMIC\n\"Ceramic\"\n    3, 3700.0, 90.16e9, 0, 0, 0, 0, 0\n"
       "    0.93, 0.31, 0.01, 0.6, 0.6, 1.0, 0.2e9, 0\n    2.79e9, 0, 1.0, 0.005, 1.0, 130.95e9, 50e9, 0\n"
       "    1, 0\n*PARTICLE_SPH\n    1\n3\n",
       "#E#PARTICLE_SPH#sph_ceramic.k#17,1#Invalid material type#",
       "a ceramic SPH sub-domain would have no sound speed and a smoothing length 0"},
  };
  copy_deck("cube.inc", "particles");
  for (const auto& c : cases) {
    write(c.name, head + c.body);
    const RunResult r = check(c.name);
    EXPECT_EQ(r.exit_code, 1) << c.why << "\n" << r.output;
    EXPECT_EQ(read(folder_ / "kestova.err").rfind(c.record, 0), 0u) << c.why << "\n" << read(folder_ / "kestova.err");
    fs::remove(folder_ / "kestova.err");
  }
  // Without a unit system the gas constant has no units.
  copy_deck("air_box.k", "particles");
  std::string deck = read(folder_ / "air_box.k");
  deck.erase(deck.find("*UNIT_SYSTEM\nSI\n"), 16);
  write("no_units.k", deck);
  const RunResult r = check("no_units.k");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(read(folder_ / "kestova.err").find("#E#PARTICLE_DOMAIN#no_units.k#"), std::string::npos);
  EXPECT_NE(read(folder_ / "kestova.err").find("#Invalid unit system#"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ParticleSetupRun, ParticlesInsideTheContactPartsAreTakenOut) {
  // The same lattice with and without the contact parts (all parts, or
  // none): the particles inside the hexahedral block and the tetrahedron
  // leave with their energy, the share of the box those two fill.
  copy_deck("structure_in_air.k", "particles");
  std::string deck = read(folder_ / "structure_in_air.k");
  const RunResult with = run({"i=structure_in_air.k", "o=with/"});
  EXPECT_EQ(with.exit_code, 0) << with.output;
  deck.replace(deck.find("  100,    0, 20000"), 18, "    0,    0, 20000");
  // Without contact parts the run goes on to its end (no dump there).
  deck.replace(deck.find("*PARTICLE_DOMAIN"), 0, "*OUTPUT\n   1.0e-5, 1.0e-6, 1.0\n");
  write("without.k", deck);
  const RunResult without = run({"i=without.k", "o=without/"});
  EXPECT_EQ(without.exit_code, 0) << without.output;
  const double kept = first_energy_row("with").particles, all = first_energy_row("without").particles;
  const double structure = 0.06 * 0.06 * 0.06 + 0.08 * 0.08 * 0.08 / 6.0;
  EXPECT_NEAR((all - kept) / all, structure / 0.008, 0.05 * structure / 0.008);
  EXPECT_EQ(first_energy_row("with").balance, kept) << "the balance holds what is left";
  // The part table heads "particle_contact.out".
  const std::string rule = "#" + std::string(102, '-') + "|" + std::string(8, '-') + "|\n";
  const std::string title = "#" + std::string(48, ' ') + "title" + std::string(49, ' ') + "|   id   |\n";
  const auto row = [](const std::string& label, const std::string& id) {
    return "#%" + label + std::string(100 - label.size(), ' ') + std::string(10 - id.size(), ' ') + id + "\n";
  };
  EXPECT_EQ(read(folder_ / "with" / "particle_contact.out")
                .rfind(rule + title + rule + row("Block (1)", "1") + row("Wedge (2)", "2") + row("TOTAL", "0") + "#\n", 0),
            0u);
  EXPECT_EQ(read(folder_ / "without" / "particle_contact.out").rfind(rule + title + rule + row("TOTAL", "0") + "#\n", 0),
            0u);
}

TEST_F(ParticleSetupRun, AStructureCoveringEveryAirParticleStopsTheRun) {
  write("cover.k",
        "*UNIT_SYSTEM\nSI\n*COMPONENT_BOX\n\"Block\"\n1, 1, 2, 2, 2, 0\n-0.01, -0.01, -0.01, 0.11, 0.11, 0.11\n"
        "*PART\n\"Block\"\n    1,    1\n*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n*TIME\n   1.0e-5\n"
        "*PARTICLE_DOMAIN\n    6,    1, 2000\n  0.0, 0.0, 0.0, 0.1, 0.1, 0.1\n    0,    0,    0,    0,    0,    0\n"
        "*PARTICLE_AIR\n    1\nAIR\n");
  const RunResult r = check("cover.k");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(read(folder_ / "kestova.err"),
            "#E#PARTICLE_DOMAIN#cover.k#16,1#All air particles are inside parts included in the particle-structure "
            "contact#\n");
}

}  // namespace

namespace {

TEST_F(ParticleSetupRun, WaterOnARegularLatticeAndTheFaceCodes) {
  copy_particle_deck("water_box.k");
  const RunResult r = check("water_box.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string info = read(folder_ / "kestova.info");
  // Code 2 is reported as given (it clamps the SPH layer at the face); the
  // symmetry plane x = 0 makes the face at x0 reflect (1).
  EXPECT_NE(info.find("  bcx0                        1\n"
                      "  bcy0                        2\n"
                      "  bcz0                        0\n"
                      "  bcx1                        2\n"
                      "  bcy1                        0\n"
                      "  bcz1                        0\n"),
            std::string::npos)
      << info;
  // 2,000 particles in 2.5e-4 m3: spacing 5 mm, smoothing length twice that
  // for a fluid.
  EXPECT_EQ(section(info, "[ PARTICLE SUB-DOMAINS ]", "[ NUMBER OF NODES ]"),
            "[ PARTICLE SUB-DOMAINS ]\n\n"
            "  Sub-domain type             SPH\n"
            "  Sub-domain ID               1\n"
            "  Geometry ID                 0\n"
            "  Material ID                 2\n"
            "  Volume                      0.00025\n"
            "  Mass                        0.25\n"
            "  Internal energy             0.0\n"
            "  Number of particles         2000\n"
            "  Particle mass               0.000125\n"
            "  Smoothing length            0.01\n\n");
  EXPECT_EQ(read(folder_ / "kestova.att").find("particles placed"), std::string::npos);
}

TEST_F(ParticleSetupRun, DetonationPointsAreReported) {
  copy_particle_deck("lit_slab.k");
  const RunResult r = check("lit_slab.k");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(section(read(folder_ / "kestova.info"), "[ PARTICLE DETONATION ]", "[ NUMBER OF NODES ]"),
            "[ PARTICLE DETONATION ]\n\n"
            "  Point ID                    10\n"
            "  xd                          0.0\n"
            "  yd                          0.01\n"
            "  zd                          0.01\n"
            "  td                          0.0\n"
            "  R                           1.0000E+10\n\n");
  // A detonation time given by a function that does not exist.
  std::string deck = read(folder_ / "lit_slab.k");
  deck.replace(deck.find("0.01, 0.01, 0.0\n"), 16, "0.01, 0.01, fcn(4)\n");
  write("no_function.k", deck);
  const RunResult bad = check("no_function.k");
  EXPECT_EQ(bad.exit_code, 1) << bad.output;
  EXPECT_EQ(read(folder_ / "kestova.err"), "#E#PARTICLE_DETONATION#no_function.k#16,4#Invalid function ID (4)#\n");
}

}  // namespace

namespace {

TEST_F(ParticleSetupRun, ParticlesTiedToTheElementsOfTheirPartStay) {
  // Soil whose geometry is the block itself: with the inside switch its
  // particles are tied to the block's elements and never taken out as
  // particles inside the contact part; without it every one of them is.
  copy_deck("soil_in_block.k", "particles");
  const RunResult tied = check("soil_in_block.k");
  EXPECT_EQ(tied.exit_code, 0) << tied.output;
  EXPECT_FALSE(fs::exists(folder_ / "kestova.err")) << read(folder_ / "kestova.err");
  std::string deck = read(folder_ / "soil_in_block.k");
  deck.replace(deck.find("DRY, 5, 0.0, 0.0, 0.0, 1.0"), 26, "DRY, 5");
  write("loose.k", deck);
  const RunResult loose = check("loose.k");
  EXPECT_EQ(loose.exit_code, 1) << loose.output;
  EXPECT_EQ(read(folder_ / "kestova.err"),
            "#E#PARTICLE_DOMAIN#loose.k#20,1#All soil particles are inside parts included in the particle-structure "
            "contact#\n");
}

}  // namespace

namespace {

TEST_F(ParticleSetupRun, ParticlePartsTakeTheirInitialVelocity) {
  // The air box at 2000 m/s along x and 1000 m/s along y: its particles
  // carry the bulk motion's kinetic energy M |u|^2 / 2 (M = rho V) in
  // energy.out's particle kinetic energy, within the thermal velocities'
  // share m v0 . u (4 sqrt(n) m sqrt(RT/M) u_x bounds it), and the balance
  // holds it.
  copy_particle_deck("air_box.k");
  std::string deck = read(folder_ / "air_box.k");
  // Two entries on the same part add up; a geometry holding the whole box
  // adds 1000 m/s along y, one beside the box nothing.
  const std::string entry = "*INITIAL_VELOCITY\n-7, 1, 1000.0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n";
  const std::string velocity = entry + entry +
                               "*INITIAL_VELOCITY\n9, 7, 0, 1000.0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n"
                               "*INITIAL_VELOCITY\n9, 8, 0, 0, 1e5, 0, 0, 0\n0, 0, 0, 0, 0, 0\n"
                               "*GEOMETRY_SPHERE\n    7\n  0.1, 0.1, 0.05, 1.0\n"
                               "*GEOMETRY_SPHERE\n    8\n  -1.0, -1.0, -1.0, 0.1\n*END";
  deck.replace(deck.find("*END"), 4, velocity);
  write("moving_air.k", deck);
  const RunResult r = run({"i=moving_air.k"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto rows = kestova_run::number_rows(read(folder_ / "energy.out"));
  ASSERT_FALSE(rows.empty());
  const double mass = 1.2 * 0.2 * 0.2 * 0.1, u = 2000.0, n = 8000.0;
  const double spread = 4.0 * std::sqrt(n) * (mass / n) * std::sqrt(air_pressure / 1.2) * u;
  const double kinetic = mass * (u * u + 1000.0 * 1000.0) / 2.0;
  EXPECT_NEAR(rows[0].at(18), kinetic, spread + 1e-3 * kinetic);
  // energy.out prints five digits.
  EXPECT_NEAR(rows[0].back(), rows[0].at(17) + rows[0].at(18), 1e-4 * rows[0].back());
  const double air = air_pressure * 0.2 * 0.2 * 0.1 / 0.4;
  EXPECT_NEAR(rows[0].at(17), air, 4.0 * std::sqrt(2.0 / (3.0 * n)) * air) << "the internal energy stays";
  // An ID that names no sub-domain is refused.
  deck.replace(deck.rfind("-7, 1,"), 6, "-7, 3,");
  write("no_part.k", deck);
  const RunResult bad = run({"i=no_part.k", "m=4"});
  EXPECT_NE(bad.exit_code, 0) << bad.output;
  EXPECT_NE(bad.output.find(" Invalid entity ID (3)"), std::string::npos) << bad.output;
}

}  // namespace
