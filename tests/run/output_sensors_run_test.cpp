// Output sensors through whole runs: placement and report, the rows of
// "sensor.out" in global and turned axes, and the input errors of the
// keyword.
#include <cmath>
#include <map>
#include <regex>

#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;
using kestova_run::number_rows;
namespace fs = std::filesystem;

// The rows of "sensor.out" by time and sensor ID, as numbers.
std::map<std::pair<std::string, int>, std::vector<double>> sensor_rows(const std::string& text) {
  std::map<std::pair<std::string, int>, std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string time;
    int id = 0;
    fields >> time >> id;
    std::vector<double> values;
    double v;
    while (fields >> v) values.push_back(v);
    rows[{time, id}] = values;
  }
  return rows;
}

std::string report_section(const std::string& info) {
  const size_t from = info.find("[ OUTPUT SENSOR ]");
  const size_t to = info.find("\n[", from + 1);
  return from == std::string::npos ? "" : info.substr(from, to - from);
}

TEST_F(KestovaRun, SensorsArePlacedAndReportedInAMixedBlock) {
  copy_deck("sensors.k", "output");
  const RunResult r = run({"i=sensors.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string section = report_section(read(folder_ / "kestova.info"));
  const std::string first =
      "[ OUTPUT SENSOR ]\n"
      "\n"
      "  TITLE                       Centre of the hexahedron\n"
      "  Sensor ID                   1\n"
      "  Sensor type                 finite element\n"
      "  Part ID                     1\n"
      "  Element ID                  10\n"
      "  Integration point           1\n"
      "  Local coordinate system ID  0\n"
      "  Displacement output         relative global system\n"
      "  x0                          0.5\n"
      "  y0                          0.5\n"
      "  z0                          0.5\n"
      "  Distance to ip              0.5\n"
      "\n";
  EXPECT_EQ(section.substr(0, first.size()), first);
  // The point in the tetrahedra is placed in one of them.
  EXPECT_TRUE(std::regex_search(section, std::regex("Sensor ID +2\n.*\n.*\n +Element ID +2[1-5]\n")))
      << section;
  // 0.0001 below the top face of the hexahedron: moved onto the face.
  EXPECT_NE(section.find("  TITLE                       Below the top face\n"
                         "  Sensor ID                   3\n"
                         "  Sensor type                 finite element\n"
                         "  Part ID                     1\n"
                         "  Element ID                  10\n"
                         "  Integration point           5\n"
                         "  Local coordinate system ID  0\n"
                         "  Displacement output         relative global system\n"
                         "  x0                          0.5\n"
                         "  y0                          0.5\n"
                         "  z0                          1.0\n"),
            std::string::npos)
      << section;
  // In a coordinate system the reference position is given in its axes.
  EXPECT_NE(section.find("  Local coordinate system ID  5\n"
                         "  Displacement output         relative global system\n"
                         "  x0                          0.5\n"
                         "  y0                         -0.5\n"
                         "  z0                          0.5\n"),
            std::string::npos)
      << section;
}

// Two unit cubes stacked along z share the face z = 1, whose first owner is
// the lower cube. A point 0.1 above it lies in the upper cube (zeta = -0.8
// there, 1.2 in the lower one): the sensor is placed in the upper cube at
// the point itself, not moved onto the shared face of the lower one.
TEST_F(KestovaRun, SensorNearAnInteriorFaceIsPlacedInTheElementThatHoldsIt) {
  write("column.k",
        "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
        "8, 0, 1, 1\n9, 0, 0, 2\n10, 1, 0, 2\n11, 1, 1, 2\n12, 0, 1, 2\n"
        "*ELEMENT_SOLID\n1, 1, 1, 2, 3, 4, 5, 6, 7, 8\n2, 1, 5, 6, 7, 8, 9, 10, 11, 12\n"
        "*PART\n\"Column\"\n1, 1\n*MAT_ELASTIC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3\n"
        "*OUTPUT_SENSOR\n\"Above the shared face\"\n1, 1, 0.5, 0.5, 1.1\n"
        "*OUTPUT\n1.0e-4, 1.0e-5, 1.0\n*TIME\n1.0e-4\n*END\n");
  const RunResult r = run({"i=column.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string section = report_section(read(folder_ / "kestova.info"));
  EXPECT_NE(section.find("  Element ID                  2\n"), std::string::npos) << section;
  EXPECT_TRUE(std::regex_search(section, std::regex("  z0 +1\\.10"))) << section;
  const auto rows = sensor_rows(read(folder_ / "sensor.out"));
  ASSERT_FALSE(rows.empty());
  const std::vector<double>& first = rows.begin()->second;
  ASSERT_GE(first.size(), 3u);
  EXPECT_NEAR(first[2], 1.1, 1e-3) << "the sensor's z-coordinate";
}

TEST_F(KestovaRun, SensorRowsFollowTheVelocityFieldAndTheSensorAxes) {
  copy_deck("sensors.k", "output");
  const RunResult r = run({"i=sensors.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string text = read(folder_ / "sensor.out");
  // Title block closed, then the header of the columns.
  EXPECT_NE(text.find("#%Turned frame" + std::string(48, ' ') + "         4\n#\n#. Time"), std::string::npos);
  EXPECT_NE(text.find("\n 0.000000E+00         1  0.50000E+00  0.50000E+00  0.50000E+00  0.00000E+00  "
                      "0.00000E+00  0.00000E+00  0.50000E+00  0.00000E+00  0.00000E+00"),
            std::string::npos)
      << "golden first row of sensor 1";
  const auto rows = sensor_rows(text);
  ASSERT_GT(rows.size(), 8u);
  // At time 0 the velocity is the field vx = x at the sensor point; the
  // third sensor lies on the top face.
  const auto& s2 = rows.at({"0.000000E+00", 2});
  ASSERT_EQ(s2.size(), 28u);
  EXPECT_DOUBLE_EQ(s2[0], 1.6);
  EXPECT_DOUBLE_EQ(s2[6], 1.6);
  EXPECT_DOUBLE_EQ(rows.at({"0.000000E+00", 3})[2], 1.0);
  int later = 0;
  for (const auto& [key, s1] : rows) {
    if (key.second != 1) continue;
    const std::vector<double>& s4 = rows.at({key.first, 4});
    ASSERT_EQ(s1.size(), 28u);
    // Displacement = position - start.
    EXPECT_NEAR(s1[3], s1[0] - 0.5, 1e-5) << "five digits of the position";
    // Sensor 4 is sensor 1 seen in axes e1 = y, e2 = -x, e3 = z.
    const double tol = 1e-4;
    EXPECT_NEAR(s4[0], s1[1], tol);
    EXPECT_NEAR(s4[1], -s1[0], tol);
    EXPECT_NEAR(s4[7], -s1[6], 1e-4 * std::fabs(s1[6]) + 1e-9);
    const double scale = 1e-4 * (std::fabs(s1[11]) + std::fabs(s1[12]) + std::fabs(s1[13])) + 1.0;
    EXPECT_NEAR(s4[11], s1[12], scale) << "s11 in turned axes is s22";
    EXPECT_NEAR(s4[12], s1[11], scale);
    EXPECT_NEAR(s4[13], s1[13], scale);
    EXPECT_NEAR(s4[14], -s1[14], scale) << "s12 changes sign";
    EXPECT_NEAR(s4[15], -s1[16], scale) << "s23 in turned axes is -s13";
    EXPECT_NEAR(s4[16], s1[15], scale) << "s13 in turned axes is s23";
    // Invariants do not depend on the axes.
    EXPECT_NEAR(s4[17], s1[17], scale);
    EXPECT_NEAR(s4[18], s1[18], scale);
    if (s1[11] != 0.0) ++later;
  }
  EXPECT_GT(later, 3) << "the stretching block builds up stress";
}

struct SensorFault {
  const char* name;
  const char* cards;  // sensor entries replacing the deck's
  const char* message;
};

class SensorFaults : public KestovaRun, public testing::WithParamInterface<SensorFault> {};

TEST_P(SensorFaults, StopTheRunWithTheirMessage) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "output" / "sensors.k");
  const size_t from = deck.find("*OUTPUT_SENSOR");
  const size_t to = deck.find("*OUTPUT\n");
  deck.replace(from, to - from, GetParam().cards);
  write("fault.k", deck);
  const RunResult r = run({"i=fault.k"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(folder_ / "sensor.out") && read(folder_ / "sensor.out").find("\n 0.0") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Keyword, SensorFaults,
    testing::Values(
        SensorFault{"RepeatedId", "*OUTPUT_SENSOR\n1, 1, 0.5, 0.5, 0.5\n*OUTPUT_SENSOR\n1, 1, 1.5, 0.5, 0.5\n",
                    "Multiply defined sensor ID"},
        SensorFault{"UnknownFrame", "*OUTPUT_SENSOR\n1, 1, 0.5, 0.5, 0.5, 0.0, 9\n", "Invalid coordinate system ID"},
        SensorFault{"ParticleWithoutRadius", "*OUTPUT_SENSOR\n1, -7, 0.5, 0.5, 0.5\n",
                    "Discrete particle sensors must have a radius larger than zero"},
        SensorFault{"UnknownPart", "*OUTPUT_SENSOR\n1, 3, 0.5, 0.5, 0.5\n", "Invalid part ID"},
        SensorFault{"PartWithoutElements", "*PART\n\"Empty\"\n2, 1\n*OUTPUT_SENSOR\n1, 2, 0.5, 0.5, 0.5\n",
                    "There is no element in the vicinity of the sensor"},
        SensorFault{"NoKind", "*OUTPUT_SENSOR\n1, 0, 0.5, 0.5, 0.5\n", "Invalid part ID"},
        SensorFault{"UnknownNegativeKind", "*OUTPUT_SENSOR\n1, -3, 0.5, 0.5, 0.5\n", "Invalid part ID"},
        SensorFault{"RebarWithoutTrusses", "*OUTPUT_SENSOR\n1, -8, 0.5, 0.5, 0.5\n",
                    "There is no rebar element in the vicinity of the sensor"}),
    [](const testing::TestParamInfo<SensorFault>& info) { return std::string(info.param.name); });

// A discrete-particle sensor in a model without discrete particles (no
// *PARTICLE_DOMAIN, *PERODE or *POWDER_BURN) has nothing to sample: the run
// goes on, "pblast_sensor.out" holds its title block and the column header
// and no rows, and the screen and the attention file say why.
TEST_F(KestovaRun, ParticleSensorWithoutParticlesWritesItsHeaderAndWarns) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "output" / "sensors.k");
  const size_t from = deck.find("*OUTPUT_SENSOR");
  deck.insert(from, "*OUTPUT_SENSOR\n\"Air above the cube\"\n7, -7, 0.5, 0.5, 2.0, 0.2\n");
  write("air.k", deck);
  const RunResult r = run({"i=air.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string why = "Discrete particle sensor 7: the model has no discrete particles, pblast_sensor.out gets no rows";
  EXPECT_NE(r.output.find(" Warning: " + why), std::string::npos) << r.output;
  EXPECT_NE(read(folder_ / "kestova.att").find(why), std::string::npos);
  const std::string blast = read(folder_ / "pblast_sensor.out");
  EXPECT_NE(blast.find("#%Air above the cube"), std::string::npos) << blast;
  EXPECT_NE(blast.find("#! Static gas pressure"), std::string::npos) << blast;
  EXPECT_TRUE(number_rows(blast).empty()) << blast;
  EXPECT_FALSE(fs::exists(folder_ / "particle_sensor.out"));
  // The finite-element sensors of the deck still write their rows.
  EXPECT_FALSE(number_rows(read(folder_ / "sensor.out")).empty());
}

}  // namespace
