// Element processing on emulated devices through the run's features that
// read or rewrite the element state between the devices' jobs: erosion by
// the devices' own checks, element activation, the mesh trim, and a restart
// from a dump that a device run wrote. Each deck runs on the host and on
// the devices, with the stresses on the host and, through the run's test
// switch that gives the elastic type the device's hypoelastic test unit,
// on the devices; the device runs follow the host run's rows.
#include "run/kestova_run.h"

#include <algorithm>
#include <cmath>

namespace {

using kestova_run::KestovaRun;
namespace fs = std::filesystem;

// Each value against the host's, within `tolerance` of the largest
// magnitude of its column over the file (a column at rest holds round-off
// about zero, which only its scale makes comparable). The first `tensors`
// tensors of six columns from `first_column` on (the stresses and strains
// of "element.out") share the scale of their largest component.
void expect_columns_follow(const std::string& host_text, const std::string& gpu_text, size_t first_column,
                           double tolerance, const std::string& file, size_t tensors = 0) {
  const auto h = kestova_run::number_rows(host_text);
  const auto g = kestova_run::number_rows(gpu_text);
  ASSERT_EQ(g.size(), h.size()) << file;
  ASSERT_GE(h.size(), 5u) << file;
  std::vector<double> largest(h[0].size(), 0.0);
  for (const auto& row : h)
    for (size_t c = 0; c < row.size() && c < largest.size(); ++c) largest[c] = std::max(largest[c], std::abs(row[c]));
  for (size_t t = 0; t < tensors; ++t) {
    const auto first = largest.begin() + static_cast<std::ptrdiff_t>(first_column + 6 * t);
    std::fill(first, first + 6, *std::max_element(first, first + 6));
  }
  size_t reported = 0;
  for (size_t r = 0; r < h.size(); ++r) {
    ASSERT_EQ(g[r].size(), h[r].size()) << file << " row " << r;
    for (size_t c = 0; c < h[r].size(); ++c) {
      const double allowed = c < first_column ? 0.0 : tolerance * largest[c];
      if (std::abs(g[r][c] - h[r][c]) <= allowed) continue;
      ADD_FAILURE() << file << " row " << r << " column " << c << ": " << g[r][c] << " on the devices, "
                    << h[r][c] << " on the host";
      if (++reported == 5) return;
    }
  }
}

class GpuElementFeaturesRun : public KestovaRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("KESTOVA_GPU_TEST_UNIT");
    ::unsetenv("OMP_NUM_THREADS");
    KestovaRun::TearDown();
  }
  static std::string with_gpu(const std::string& deck) { return "*GPU\n0, 1, 0, 0\n" + deck; }
  // The run of `deck` in folder `out` on `devices` emulated devices (none:
  // the host), with the stresses on the devices when `unit` is set.
  kestova_run::RunResult run_on(const std::string& deck, const std::string& out, const char* devices, bool unit) {
    write(out + ".k", devices == nullptr ? deck : with_gpu(deck));
    if (devices != nullptr) ::setenv("KESTOVA_EMULATED_GPUS", devices, 1);
    if (unit) ::setenv("KESTOVA_GPU_TEST_UNIT", "elastic", 1);
    kestova_run::RunResult r = run({"i=" + out + ".k", "o=" + out + "/"});
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    ::unsetenv("KESTOVA_GPU_TEST_UNIT");
    return r;
  }
  std::string output(const std::string& out, const char* file) { return read(folder_ / out / file); }
  // The nine families squeezed and spun (as in the element run test), with a
  // volumetric erosion limit on the tetrahedron and the prism and a
  // geometric one on the hexahedron.
  static std::string eroding_families() {
    std::string text = read(fs::path(KESTOVA_DECKS) / "model" / "nine_families.k");
    const std::pair<const char*, const char*> edits[] = {
        {"1, 1000.0, 2.1e11, 0.3", "1, 1000.0, 2.1e9, 0.3"},
        {"\"tetl\"\n1, 1\n", "\"tetl\"\n1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.002\n"},
        {"\"hexl\"\n2, 1\n", "\"hexl\"\n2, 1, 0, 0.0, 0.0, 0.0, 0.003\n"},
        {"\"pril\"\n7, 1\n", "\"pril\"\n7, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.003\n"},
        {"*TIME\n1.0e-3\n",
         "*INITIAL_VELOCITY\n100, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 20.0\n15.0, 0.5, 0.5, -30.0, -10.0, 5.0\n"
         "*TIME\n2.0e-3\n*OUTPUT\n1.0, 1.0e-4, 1.0e-3\n*OUTPUT_ELEMENT\n"
         "4, 1\n4, 2\n4, 3\n4, 4\n4, 5\n4, 6\n4, 7\n4, 8\n4, 9\n"}};
    for (const auto& [from, to] : edits) text = kestova_run::replaced_once(text, from, to);
    return text;
  }
};

// The devices' strain checks erode with codes 3 (volumetric) and 2
// (geometric): each element is listed in the step the host lists it, with
// its code, and the rows after it follow the host's.
TEST_F(GpuElementFeaturesRun, TheDevicesErosionCodesAreReportedInTheirStep) {
  const std::string deck = eroding_families();
  const auto host = run_on(deck, "host", nullptr, false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const auto listed = kestova_run::number_rows(output("host", "eroded_elements.info"));
  ASSERT_EQ(listed.size(), 3u) << "the deck erodes elements 1 and 7 (code 3) and 2 (code 2)";
  EXPECT_EQ(listed[0][3], 3.0);
  EXPECT_EQ(listed[2][3], 2.0);
  for (const char* devices : {"1:256", "2:256"}) {
    SCOPED_TRACE(devices);
    const std::string out = std::string("gpu") + devices[0];
    const auto gpu = run_on(deck, out, devices, true);
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    EXPECT_NE(output(out, "gpu.info").find("lhex stress"), std::string::npos) << "the stresses ran on the devices";
    ASSERT_TRUE(fs::exists(folder_ / out / "eroded_elements.info")) << "no erosion reported";
    EXPECT_EQ(kestova_run::number_rows(output(out, "eroded_elements.info")), listed);
    expect_columns_follow(output("host", "element.out"), output(out, "element.out"), 3, 1e-4, "element.out", 2);
    expect_columns_follow(output("host", "energy.out"), output(out, "energy.out"), 1, 1e-5, "energy.out");
  }
}

// A far half switched on at 1 ms and off again (eroded, its elastic energy
// leaving the model) at 1.45 ms, while the wave of the impact runs in it;
// history rows every 0.1 ms, so that the switches fall between them.
TEST_F(GpuElementFeaturesRun, ActivationSwitchesOnTheDevicesFollowTheHostRun) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "restart" / "activation_bar.k");
  deck = kestova_run::replaced_once(deck, "         1,         6,         2,   1.0e-03,       0.0,       0.0\n",
                                    "         1,         6,         2,   1.0e-03,   1.45e-03,       0.0\n");
  deck = kestova_run::replaced_once(deck, "   1.0, 2.0e-5, 5.0e-4\n", "   1.0, 1.0e-4, 5.0e-4\n");
  const auto host = run_on(deck, "host", nullptr, false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  const auto switched_off = kestova_run::number_rows(output("host", "eroded_elements.info"));
  ASSERT_EQ(switched_off.size(), 20u) << "the far half goes off (code 6) at time 0 and at 1.46 ms";
  for (const bool unit : {false, true}) {
    SCOPED_TRACE(unit ? "stresses on the device" : "stresses on the host");
    const std::string out = unit ? "unit" : "kinematics";
    const auto gpu = run_on(deck, out, "1:256", unit);
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    EXPECT_EQ(kestova_run::number_rows(output(out, "eroded_elements.info")), switched_off);
    expect_columns_follow(output("host", "element.out"), output(out, "element.out"), 3, 1e-4, "element.out", 2);
    expect_columns_follow(output("host", "energy.out"), output(out, "energy.out"), 1, 1e-5, "energy.out");
  }
}

// The trim at 10 ms cuts a cubic hexahedron (its geometry re-formed, its
// new reference kept as an initial deformation gradient) and cuts off two
// others; the nodes and energies after it follow the host run.
TEST_F(GpuElementFeaturesRun, TheTrimOnTheDevicesFollowsTheHostRun) {
  const std::string deck = read(fs::path(KESTOVA_DECKS) / "mesh_edit" / "trimmed_block.k");
  const auto host = run_on(deck, "host", nullptr, false);
  ASSERT_EQ(host.exit_code, 0) << host.output;
  for (const bool unit : {false, true}) {
    SCOPED_TRACE(unit ? "stresses on the device" : "stresses on the host");
    const std::string out = unit ? "unit" : "kinematics";
    const auto gpu = run_on(deck, out, "1:256", unit);
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    expect_columns_follow(output("host", "node.out"), output(out, "node.out"), 2, 1e-4, "node.out");
    expect_columns_follow(output("host", "energy.out"), output(out, "energy.out"), 1, 1e-5, "energy.out");
    EXPECT_EQ(kestova_run::number_rows(output(out, "eroded_elements.info")),
              kestova_run::number_rows(output("host", "eroded_elements.info")));
  }
}

// A run dumped at 1 ms with its elements (and stresses) on the devices,
// restarted from the dump alone: it goes on on the devices and its rows
// follow those of the run that went on.
TEST_F(GpuElementFeaturesRun, ARunDumpedOnTheDevicesGoesOnThereWithoutARestartDeck) {
  std::string deck = eroding_families();
  for (const char* limits : {", 0, 0.0, 0.0, 0.0, 0.0, 0.002\n", ", 0, 0.0, 0.0, 0.0, 0.003\n",
                             ", 0, 0.0, 0.0, 0.0, 0.0, 0.003\n"})
    deck = kestova_run::replaced_once(deck, limits, "\n");
  const auto whole = run_on(deck, "whole", "1:256", true);
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  ASSERT_TRUE(fs::exists(folder_ / "whole" / "kestova_database1.bin"));
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  ::setenv("KESTOVA_GPU_TEST_UNIT", "elastic", 1);
  const auto again = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  const std::string info = output("again", "gpu.info");
  EXPECT_NE(info.find("lhex stress"), std::string::npos) << info;
  expect_columns_follow(output("whole", "element.out"), output("again", "element.out"), 3, 1e-6, "element.out", 2);
  expect_columns_follow(output("whole", "energy.out"), output("again", "energy.out"), 1, 1e-6, "energy.out");
}

// The Johnson-Cook cube of the device material run test (a Gruneisen
// equation of state on its part), spinning on one device, dumped at 0.5 ms
// and restarted from the dump alone: the device starts again from the
// dumped equation-of-state values (pressure, energy), and every row is the
// uninterrupted run's. A restart that started them from zero moved the
// energy's last digits.
TEST_F(GpuElementFeaturesRun, ARestartedDeviceRunKeepsItsEquationOfStateEnergies) {
  std::string deck = read(fs::path(KESTOVA_DECKS) / "run" / "spinning_cube.k");
  deck = kestova_run::replaced_once(deck, "\n    1,    1\n*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n",
                                    "\n    1,    1,    1\n*MAT_JC\n\"Steel\"\n1, 7850.0, 2.1e11, 0.3, 0, 0, 0, 0\n"
                                    "2.1e12, 0, 1, 0, 0, 300, 1800, 1\n*EOS_GRUNEISEN\n1, 0, 0, 0\n");
  deck = kestova_run::replaced_once(deck, "   1.0e-4, 1.0e-5, 1.0\n", "   1.0e-4, 1.0e-5, 5.0e-4\n");
  ::setenv("OMP_NUM_THREADS", "1", 1);
  const auto whole = run_on(deck, "whole", "1:256", false);
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  EXPECT_NE(output("whole", "gpu.info").find("lhex stress"), std::string::npos) << "the unit runs on the device";
  fs::create_directories(folder_ / "again");
  bring_result_states("whole", "again");
  ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
  const auto again = run_in("again", {"d=../whole/kestova_database1.bin"});
  ASSERT_EQ(again.exit_code, 0) << again.output;
  for (const char* file : {"energy.out", "node.out"}) {
    const auto rows = kestova_run::number_rows(output("again", file));
    const auto expected = kestova_run::number_rows(output("whole", file));
    ASSERT_GT(rows.size(), 100u) << file;
    ASSERT_EQ(rows.size(), expected.size()) << file;
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r] != expected[r]) {
        ADD_FAILURE() << file << " row " << r << " (time " << expected[r][0] << ") differs from the whole run's";
        break;
      }
  }
}

}  // namespace
