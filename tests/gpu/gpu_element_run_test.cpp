// One element of each of the nine solid families squeezed and spun (an
// initial velocity field with a stretch rate, so the default bulk
// viscosity acts in compression), run on the host and with element
// processing on 1, 2 and 3 emulated devices (kinematics, the elastic
// type's device unit and forces there): every "element.out" and "energy.out" row
// follows the host run to the files' printed digits, and the device run's
// files are the same bytes on one and two host threads. With the run's test
// switch that gives the elastic type the device's hypoelastic test unit,
// the stresses too are updated on the devices and the rows follow the host
// run; a material type without a unit keeps the stresses on the host; a
// failing unit launch stops the run naming its kernel.
#include "family_decks.h"
#include "run/kestova_run.h"

#include <cmath>
#include <sstream>

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

class GpuElementRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("OMP_NUM_THREADS");
    ::unsetenv("KESTOVA_GPU_TEST_UNIT");
    KestovaRun::TearDown();
  }
  static std::string deck(bool gpu) {
    std::string text = read(fs::path(KESTOVA_DECKS) / "model" / "nine_families.k");
    text.replace(text.find("1, 1000.0, 2.1e11, 0.3"), 22, "1, 1000.0, 2.1e9, 0.3");
    const std::string cards =
        "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0\n15.0, 0.5, 0.5, -30.0, -10.0, 5.0\n"
        "*TIME\n2.0e-3\n*OUTPUT\n1.0, 1.0e-4, 1.0\n*OUTPUT_ELEMENT\n"
        "4, 1\n4, 2\n4, 3\n4, 4\n4, 5\n4, 6\n4, 7\n4, 8\n4, 9\n";
    text.replace(text.find("*TIME\n1.0e-3\n"), 13, cards);
    return gpu ? "*GPU\n0, 1, 0, 0\n" + text : text;
  }
};

// Each value against the host's, relative to the largest of its row (the
// element's stresses and strains; the energies), within `tolerance`.
void expect_rows_follow(const std::string& host_text, const std::string& gpu_text, size_t first_column,
                        double tolerance, const char* file, size_t least_rows = 20) {
  const auto h = kestova_run::number_rows(host_text);
  const auto g = kestova_run::number_rows(gpu_text);
  ASSERT_EQ(g.size(), h.size()) << file;
  ASSERT_GE(h.size(), least_rows) << file;
  for (size_t r = 0; r < h.size(); ++r) {
    ASSERT_EQ(g[r].size(), h[r].size()) << file << " row " << r;
    double largest = 0.0;
    for (size_t c = first_column; c < h[r].size(); ++c) largest = std::max(largest, std::abs(h[r][c]));
    for (size_t c = 0; c < h[r].size(); ++c)
      EXPECT_NEAR(g[r][c], h[r][c], c < first_column ? 0.0 : tolerance * largest)
          << file << " row " << r << " column " << c;
  }
}

TEST_F(GpuElementRun, KinematicsAndForcesOnOneToThreeDevicesFollowTheHostRun) {
  write("host.k", deck(false));
  write("gpu.k", deck(true));
  ::setenv("OMP_NUM_THREADS", "1", 1);
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const std::string host_element = read(folder_ / "host" / "element.out");
  const std::string host_energy = read(folder_ / "host" / "energy.out");
  std::string first_element, first_energy;
  for (const char* devices : {"1", "2", "3"}) {
    for (const char* threads : {"1", "2"}) {
      if (std::string(devices) != "2" && std::string(threads) == "2") continue;
      SCOPED_TRACE(std::string(devices) + " devices, " + threads + " threads");
      ::setenv("OMP_NUM_THREADS", threads, 1);
      ::setenv("KESTOVA_EMULATED_GPUS", (std::string(devices) + ":256").c_str(), 1);
      const std::string out = std::string("gpu") + devices + "_" + threads;
      const kestova_run::RunResult gpu = run({"i=gpu.k", "o=" + out + "/"});
      ::unsetenv("KESTOVA_EMULATED_GPUS");
      ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
      EXPECT_EQ(gpu.output.find("not part of this build"), std::string::npos) << gpu.output;
      // The element rows of the timing report: the work ran on the devices.
      const std::string info = read(folder_ / out / "gpu.info");
      for (const char* row : {"ltet strains", "lhex forces", "qtet forces", "qhex forces", "ctet forces",
                              "chex forces", "lpri forces", "qpri forces", "cpri forces"})
        EXPECT_NE(info.find(row), std::string::npos) << row << "\n" << info;
      // The elastic type has its device unit: the stresses too are updated there.
      for (const char* row : {"ltet stress", "chex stress", "cpri stress"})
        EXPECT_NE(info.find(row), std::string::npos) << row << "\n" << info;
      // Five printed digits: the device's sums in another order (and the
      // single-precision node loop of the tetrahedra and the quadratic and
      // cubic prisms) move a last digit at most.
      const std::string element = read(folder_ / out / "element.out");
      const std::string energy = read(folder_ / out / "energy.out");
      expect_rows_follow(host_element, element, 3, 1e-4, "element.out");
      expect_rows_follow(host_energy, energy, 1, 1e-6, "energy.out");
      if (std::string(devices) == "2") {
        if (first_element.empty()) {
          first_element = element;
          first_energy = energy;
        } else {
          EXPECT_TRUE(element == first_element) << "element.out differs between 1 and 2 threads";
          EXPECT_TRUE(energy == first_energy) << "energy.out differs between 1 and 2 threads";
        }
      }
    }
  }
}

using family_decks::one_family;

// Each family on a deck of its own, on one device against the host: the
// hexahedra and the linear prism, whose force loops are double precision,
// give the host's rows to round-off; the others to their single-precision
// node loops. In the deck of all nine the families share one step, which the
// quadratic and cubic tetrahedra set: their single-precision forces move
// their own nodes, so their sizes and with them every family's step differ
// from the host's in the eleventh digit, and the stiff cubic hexahedron
// shows that most (a few 1e-6 of a row in print).
TEST_F(GpuElementRun, EachFamilyOnItsOwnFollowsTheHostToItsForceLoopsPrecision) {
  struct Case {
    int family;
    double tolerance;
  };
  const Case cases[] = {{1, 1e-4}, {2, 1e-9}, {3, 1e-4}, {4, 1e-9}, {5, 1e-4},
                        {6, 1e-9}, {7, 1e-9}, {8, 1e-4}, {9, 1e-4}};
  ::setenv("OMP_NUM_THREADS", "1", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("family ") + std::to_string(c.family));
    const std::string tag = std::to_string(c.family);
    write("host" + tag + ".k", one_family(deck(false), c.family));
    write("gpu" + tag + ".k", one_family(deck(true), c.family));
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    const kestova_run::RunResult host = run({"i=host" + tag + ".k", "o=host" + tag + "/"});
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const kestova_run::RunResult gpu = run({"i=gpu" + tag + ".k", "o=gpu" + tag + "/"});
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    const std::string info = read(folder_ / ("gpu" + tag) / "gpu.info");
    EXPECT_NE(info.find(" forces"), std::string::npos) << info;
    expect_rows_follow(read(folder_ / ("host" + tag) / "element.out"), read(folder_ / ("gpu" + tag) / "element.out"),
                       3, c.tolerance, "element.out", 30);
    expect_rows_follow(read(folder_ / ("host" + tag) / "energy.out"), read(folder_ / ("gpu" + tag) / "energy.out"), 1,
                       c.tolerance == 1e-9 ? 1e-9 : 1e-6, "energy.out", 15);
  }
}

// The squeezed linear hexahedron on one device, dumped every millisecond
// and continued from the dump at 4 ms, where its points carry a bulk
// viscosity: the continued run starts its devices from the dumped
// pressures (the first step's work takes half of them) and writes the
// uninterrupted run's "energy.out". Started from zero, it moved the
// internal energy by 2e-5 of its row.
TEST_F(GpuElementRun, AContinuedRunTakesTheDumpedBulkViscosityOntoTheDevice) {
  std::string text = one_family(deck(true), 2);
  text.replace(text.find("*OUTPUT\n1.0, 1.0e-4, 1.0\n"), 24, "*OUTPUT\n1.0, 1.0e-4, 1.0e-3\n");
  fs::create_directories(folder_ / "whole");
  write("whole/deck.k", text);
  ::setenv("OMP_NUM_THREADS", "1", 1);
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult whole = run_in("whole", {"i=deck.k"});
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database4.bin"));
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  const kestova_run::RunResult again = run_in("again", {"d=../whole/kestova_database4.bin"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  const std::string expected = read(folder_ / "whole" / "energy.out");
  EXPECT_GT(kestova_run::number_rows(expected).size(), 15u);
  EXPECT_TRUE(read(folder_ / "again" / "energy.out") == expected) << "energy.out differs from the uninterrupted run";
}

// The host's elastic update, the total strain's, is the sum of the unit's
// increments: the rows differ by the order of the sums and by the strain
// the host accumulates at its own rounding.
TEST_F(GpuElementRun, StressesOnOneAndTwoDevicesWithTheTestUnitFollowTheHostRun) {
  write("host.k", deck(false));
  write("gpu.k", deck(true));
  ::setenv("OMP_NUM_THREADS", "1", 1);
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const std::string host_element = read(folder_ / "host" / "element.out");
  const std::string host_energy = read(folder_ / "host" / "energy.out");
  ::setenv("KESTOVA_GPU_TEST_UNIT", "elastic", 1);
  for (const char* devices : {"1", "2"}) {
    SCOPED_TRACE(std::string(devices) + " devices");
    ::setenv("KESTOVA_EMULATED_GPUS", (std::string(devices) + ":256").c_str(), 1);
    const std::string out = std::string("unit") + devices;
    const kestova_run::RunResult gpu = run({"i=gpu.k", "o=" + out + "/"});
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    const std::string info = read(folder_ / out / "gpu.info");
    for (const char* row : {"ltet stress", "lhex stress", "qtet stress", "qhex stress", "ctet stress",
                            "chex stress", "lpri stress", "qpri stress", "cpri stress"})
      EXPECT_NE(info.find(row), std::string::npos) << row << "\n" << info;
    expect_rows_follow(host_element, read(folder_ / out / "element.out"), 3, 1e-4, "element.out");
    expect_rows_follow(host_energy, read(folder_ / out / "energy.out"), 1, 1e-6, "energy.out");
  }
}

// One part of another material type, which has no device unit: the whole
// run keeps the stresses on the host and follows the host run.
TEST_F(GpuElementRun, ATypeWithoutAUnitKeepsTheStressesOnTheHost) {
  auto with_fluid_part = [](std::string text) {
    text.replace(text.find("\"pric\"\n9, 1\n"), 12, "\"pric\"\n9, 2\n");
    text.replace(text.find("*MAT_ELASTIC"), 12, "*MAT_FLUID\n\"Water\"\n2, 1000.0, 2.1e9\n*MAT_ELASTIC");
    return text;
  };
  write("host.k", with_fluid_part(deck(false)));
  write("gpu.k", with_fluid_part(deck(true)));
  ::setenv("OMP_NUM_THREADS", "1", 1);
  const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
  ASSERT_EQ(host.exit_code, 0) << host.output;
  ::setenv("KESTOVA_GPU_TEST_UNIT", "elastic", 1);
  ::setenv("KESTOVA_EMULATED_GPUS", "2:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
  const std::string info = read(folder_ / "gpu" / "gpu.info");
  EXPECT_NE(info.find("lhex forces"), std::string::npos) << info;
  EXPECT_EQ(info.find(" stress "), std::string::npos) << "the stresses stay with the host\n" << info;
  expect_rows_follow(read(folder_ / "host" / "element.out"), read(folder_ / "gpu" / "element.out"), 3, 1e-4,
                     "element.out");
  expect_rows_follow(read(folder_ / "host" / "energy.out"), read(folder_ / "gpu" / "energy.out"), 1, 1e-6,
                     "energy.out");
}

TEST_F(GpuElementRun, AFailingUnitLaunchStopsTheRunNamingTheKernel) {
  write("gpu.k", deck(true));
  ::setenv("KESTOVA_GPU_TEST_UNIT", "elastic,fail", 1);
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
  EXPECT_EQ(gpu.exit_code, 1) << gpu.output;
  EXPECT_NE(gpu.output.find("kernel_mat_test_elastic"), std::string::npos) << gpu.output;
}

}  // namespace
