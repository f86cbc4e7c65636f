// The metals impact decks of tests/decks/agreement/ (a cube of each metal
// type with a device unit hitting a fixed plane) on the host and on one
// emulated device, compared by tools/host-device-compare within the
// tolerances of docs/host-device-agreement.md: without an equation of
// state, with each of the three laws, with the failure settings on; the
// deck without an equation of state on two devices against one as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/host_device_agreement.h"
#include "run/physics_checks.h"

namespace metals_impact_agreement {

namespace fs = std::filesystem;
using host_device_agreement::expect_agree;

// "part.out" field: plastic and viscous work.
constexpr int part_plastic_work = 10;

// Plasticity 1e-3 of each column's largest magnitude, energies and works
// 1e-4, round-off measured against the largest column of its unit (1e-7),
// the spin of cubes that have none within its round-off (1e-5 rad/s: 1e-8
// m/s across a 1 mm cube struck at 100 m/s); the id of the element of the
// smallest step is left out (the cubes' corner elements tie).
std::vector<std::string> metal_options() {
  return {"--files", "element.out,part.out,energy.out", "--tolerance", "1e-3", "--column", "energy.out:*=1e-4",
          "--column", "part.out:*energy*=1e-4", "--column", "part.out:*work*=1e-4", "--unit-floor", "1e-7",
          "--last-digit", "--floor", "part.out:Spin vector*=1e-5", "--skip",
          "*:Id of element with the smallest critical time step size"};
}

class MetalsImpactAgreement : public host_device_agreement::AgreementRun {
 protected:
  // The deck folder's files into the test's folder, and the deck with
  // *GPU in front as gpu_<deck> (and gpu2_<deck> for two devices).
  void bring(const std::string& deck) {
    for (const fs::directory_entry& f : fs::directory_iterator(fs::path(KESTOVA_DECKS) / "agreement"))
      fs::copy_file(f.path(), folder_ / f.path().filename(), fs::copy_options::overwrite_existing);
    const std::string text = read(folder_ / deck);
    write("gpu_" + deck, host_device_agreement::on_device(text));
    write("gpu2_" + deck, host_device_agreement::on_device(text, 2));
  }
  // Runs the deck on the host and on `devices` devices (2 threads each).
  void run_pair(const std::string& deck, int devices, const std::string& host_out, const std::string& gpu_out) {
    const kestova_run::RunResult host = run_side(deck, 0, 2, host_out);
    ASSERT_EQ(host.exit_code, 0) << host.output;
    const std::string gpu_deck = (devices == 1 ? "gpu_" : "gpu2_") + deck;
    const kestova_run::RunResult gpu = run_side(gpu_deck, devices, 2, gpu_out);
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    const std::string info = read(folder_ / gpu_out / "gpu.info");
    EXPECT_NE(info.find("   lhex stress"), std::string::npos) << "the device updates the stresses\n" << info;
    EXPECT_NE(info.find("Using device " + std::to_string(devices - 1)), std::string::npos) << info;
  }
  // Every metal cube flowed: plastic work in the last row of parts 2 to 9.
  void expect_plastic_flow(const fs::path& out) {
    std::vector<double> work(10, 0.0);
    for (const auto& row : physics_checks::rows_of(read(out / "part.out"))) {
      const int part = std::stoi(row[1]);
      if (part >= 1 && part <= 9) work[part] = physics_checks::number(row[part_plastic_work]);
    }
    for (int part = 2; part <= 9; ++part) EXPECT_GT(work[part], 0.05) << "part " << part;
  }
};

TEST_F(MetalsImpactAgreement, WithoutAnEquationOfStateOnOneDeviceAndOnTwo) {
  bring("metals_impact.k");
  run_pair("metals_impact.k", 1, "host", "gpu1");
  expect_plastic_flow(folder_ / "host");
  expect_agree(folder_ / "host", folder_ / "gpu1", metal_options());
  // Two devices add their force vectors: against one device and the host.
  const kestova_run::RunResult two = run_side("gpu2_metals_impact.k", 2, 2, "gpu2");
  ASSERT_EQ(two.exit_code, 0) << two.output;
  EXPECT_NE(read(folder_ / "gpu2" / "gpu.info").find("Using device 1"), std::string::npos);
  expect_agree(folder_ / "gpu1", folder_ / "gpu2", metal_options());
  expect_agree(folder_ / "host", folder_ / "gpu2", metal_options());
}

TEST_F(MetalsImpactAgreement, WithEachEquationOfState) {
  for (const char* law : {"gruneisen", "polynomial", "tait"}) {
    SCOPED_TRACE(law);
    const std::string deck = std::string("metals_impact_") + law + ".k";
    bring(deck);
    run_pair(deck, 1, std::string("host_") + law, std::string("gpu_") + law);
    expect_plastic_flow(folder_ / (std::string("host_") + law));
    expect_agree(folder_ / (std::string("host_") + law), folder_ / (std::string("gpu_") + law), metal_options());
  }
}

// With the failure settings on, both paths erode the same elements at the
// same times. The works and the balance are not compared: the host books
// the second half of the stress work of an element that fails in its
// update although its forces are no longer applied (0.079 J of the
// elastic cube's 0.31 J), and its balance grows by 3.9 % over the run
// where the device's holds within 0.2 % (docs/host-device-agreement.md,
// "Open").
TEST_F(MetalsImpactAgreement, WithTheFailureSettingsOnTheSameElementsErode) {
  bring("metals_impact_failure.k");
  run_pair("metals_impact_failure.k", 1, "host", "gpu1");
  const std::string eroded = read(folder_ / "host" / "eroded_elements.info");
  EXPECT_EQ(read(folder_ / "gpu1" / "eroded_elements.info"), eroded);
  // The cubes whose failure setting is reached lost elements: elastic
  // (strain), Johnson-Cook, tabulated metal, Zerilli-Armstrong (failure
  // strain), field Johnson-Cook (critical work).
  std::vector<int> count(10, 0);
  for (const auto& row : physics_checks::rows_of(eroded)) ++count[std::stoi(row[1])];
  for (int part : {1, 2, 3, 5, 7}) EXPECT_GT(count[part], 0) << "part " << part;
  std::vector<std::string> options = metal_options();
  for (const char* column : {"*:*lastic and viscous work", "energy.out:Energy balance"}) {
    options.push_back("--skip");
    options.push_back(column);
  }
  expect_agree(folder_ / "host", folder_ / "gpu1", options);
}

}  // namespace metals_impact_agreement
