// The first-simulation decks of tests/decks/run/ with their element work on
// one emulated device: each passes its own physics check there (the bar's
// wave speed, the patch tests, the rigid rotation, the spinning cube's
// momentum), writes the same history files on one thread and on two, and
// follows the host run of the deck within the tolerances of
// docs/host-device-agreement.md.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gpu/host_device_agreement.h"
#include "run/physics_checks.h"

namespace first_simulations_device {

namespace fs = std::filesystem;
using host_device_agreement::expect_agree;

// The history files compared with the host, and how: elastic hexahedra
// within 1e-8 of each column's largest magnitude (to the printed digits:
// one unit of the last digit is the print's rounding), energies and works
// 1e-4 (point energies and the device's per-element sums are single
// precision), a column's round-off measured against the largest column of
// its unit (1e-7), and the columns that are zero in exact arithmetic (spin
// and momentum of a body that has none) within their round-off.
// Of these files, those the host run wrote (each must be on both sides).
std::vector<std::string> host_options(const fs::path& host, const std::string& elements,
                                      const std::vector<std::string>& more) {
  std::string files;
  for (const char* f : {"element.out", "part.out", "energy.out"})
    if (fs::exists(host / f)) files += std::string(files.empty() ? "" : ",") + f;
  std::vector<std::string> options = {"--files", files, "--tolerance", "1e-8", "--column", "element.out:*=" + elements,
          "--column", "energy.out:*=1e-4", "--column", "part.out:*energy*=1e-4", "--column",
          "part.out:*work*=1e-4", "--unit-floor", "1e-7", "--last-digit", "--floor",
          "part.out:Spin vector*=1e-9", "--floor", "part.out:Momentum*=1e-14", "--floor",
          "part.out:Velocity*=1e-12", "--skip", "*:Id of element with the smallest critical time step size"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

struct Deck {
  const char* name;
  const char* family;  // the element family whose stresses the device updates ("" none)
  const char* elements;  // element.out tolerance
  // The deck's own check on the device run's folder.
  std::function<void(const fs::path&)> check;
  std::vector<std::string> more = {};  // further options of the comparison
};

// Decks without a load: their energies are round-off on both paths.
const std::vector<std::string> unloaded = {"--floor", "*.out:*=1e-20"};

std::string text(const fs::path& p) { return kestova_run::text_of(p); }

const Deck decks[] = {
    {"bar_wave.k", "lhex", "1e-8", [](const fs::path& f) { physics_checks::expect_bar_wave(text(f / "element.out")); }},
    {"hex_patch.k", "lhex", "1e-8",
     [](const fs::path& f) {
       physics_checks::expect_uniform_stress(text(f / "element.out"), 8 * 8);
       physics_checks::expect_patch_centre_velocity(text(f / "node.out"));
     }},
    // The device's tetrahedra sum their forces in single precision: the
    // host's tolerance of element.out is 1e-4, the patch check the host's.
    {"tet_patch.k", "ltet", "1e-4",
     [](const fs::path& f) {
       physics_checks::expect_uniform_stress(text(f / "element.out"), 48);
       physics_checks::expect_patch_centre_velocity(text(f / "node.out"));
     }},
    {"rigid_rotation.k", "lhex", "1e-8",
     [](const fs::path& f) { physics_checks::expect_rigid_rotation(text(f / "energy.out"), text(f / "node.out")); }},
    {"spinning_cube.k", "lhex", "1e-8",
     [](const fs::path& f) { physics_checks::expect_spinning_cube_momentum(text(f / "part.out")); }},
    // The energy balance of these is that of the host run (compared below).
    {"free_cube.k", "lhex", "1e-8", nullptr},
    {"kicked_block.k", "lhex", "1e-8", nullptr},
    {"flying_cube.k", "lhex", "1e-8", nullptr},
    {"one_hex.k", "lhex", "1e-8", nullptr},
    {"full_bar.k", "lhex", "1e-8", nullptr},
    {"half_bar.k", "lhex", "1e-8", nullptr},
    {"eroding_bar.k", "lhex", "1e-8", nullptr, unloaded},
    {"springback_bar.k", "lhex", "1e-8", nullptr},
    {"shrinking_cube_volume.k", "lhex", "1e-8", nullptr},
    {"two_frames.k", "lhex", "1e-8", nullptr},
    {"output_lists.k", "lhex", "1e-8", nullptr},
    {"forming_sheet.k", "lhex", "1e-8", nullptr, unloaded},
};

void PrintTo(const Deck& d, std::ostream* os) { *os << d.name; }

class FirstSimulationsOnDevice : public host_device_agreement::AgreementRun,
                                 public testing::WithParamInterface<Deck> {};

TEST_P(FirstSimulationsOnDevice, PassItsCheckOnOneAndTwoThreadsAndFollowTheHost) {
  const Deck& d = GetParam();
  const std::string deck = text(fs::path(KESTOVA_DECKS) / "run" / d.name);
  write(d.name, deck);
  write(std::string("gpu_") + d.name, host_device_agreement::on_device(deck));
  const kestova_run::RunResult host = run_side(d.name, 0, 2, "host");
  ASSERT_EQ(host.exit_code, 0) << host.output;
  for (int threads : {1, 2}) {
    const kestova_run::RunResult r = run_side(std::string("gpu_") + d.name, 1, threads, "gpu" + std::to_string(threads));
    ASSERT_EQ(r.exit_code, 0) << threads << " threads\n" << r.output;
  }
  const std::string info = text(folder_ / "gpu1" / "gpu.info");
  EXPECT_NE(info.find(std::string("   ") + d.family + " stress"), std::string::npos)
      << "the device updates the stresses\n" << info;
  // The same numbers on one thread and two: every history file.
  expect_agree(folder_ / "gpu1", folder_ / "gpu2", {});
  if (d.check) {
    SCOPED_TRACE("the deck's check on the device");
    d.check(folder_ / "gpu1");
  }
  expect_agree(folder_ / "host", folder_ / "gpu1", host_options(folder_ / "host", d.elements, d.more));
}

INSTANTIATE_TEST_SUITE_P(Decks, FirstSimulationsOnDevice, testing::ValuesIn(decks),
                         [](const testing::TestParamInfo<Deck>& info) {
                           const std::string name = info.param.name;
                           return name.substr(0, name.size() - 2);
                         });

}  // namespace first_simulations_device
