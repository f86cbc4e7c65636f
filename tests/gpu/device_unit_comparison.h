// What the tests of the device material units share: the comparison of a
// unit's steps with its host model's, path by path, and the runs of a deck
// on the host and on an emulated device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/kestova_run.h"

namespace device_unit_comparison {

// The values of every path after each step: rows[step][path][value].
using PathSteps = std::vector<std::vector<std::vector<double>>>;

// The names of a table of paths.
template <typename Path, size_t N>
std::vector<std::string> path_names(const Path (&paths)[N]) {
  std::vector<std::string> names;
  for (const Path& p : paths) names.push_back(p.name);
  return names;
}

// Every value of the device within `tolerance` times the largest magnitude
// of that value on the host's path; `names` names the paths.
inline void expect_paths_agree(const PathSteps& host, const PathSteps& device, double tolerance,
                               const std::vector<std::string>& names) {
  ASSERT_EQ(device.size(), host.size());
  for (size_t p = 0; p < names.size(); ++p) {
    SCOPED_TRACE(names[p]);
    const size_t width = host[0][p].size();
    std::vector<double> scale(width, 0.0);
    for (const auto& step : host)
      for (size_t q = 0; q < width; ++q) scale[q] = std::max(scale[q], std::fabs(step[p][q]));
    for (size_t k = 0; k < host.size(); ++k)
      for (size_t q = 0; q < width; ++q)
        ASSERT_NEAR(device[k][p][q], host[k][p][q], tolerance * scale[q]) << "step " << k << " value " << q;
  }
}

inline void expect_same_bits(const PathSteps& one, const PathSteps& two) {
  ASSERT_EQ(one.size(), two.size());
  for (size_t k = 0; k < one.size(); ++k) EXPECT_TRUE(one[k] == two[k]) << "step " << k;
}

// A deck run on the host and on one emulated device (the deck with a *GPU
// card in front), in the fixture's folders "host" and "gpu".
class DeviceUnitRun : public kestova_run::SingleThreadRun {
 protected:
  void TearDown() override {
    ::unsetenv("KESTOVA_EMULATED_GPUS");
    kestova_run::SingleThreadRun::TearDown();
  }
  // One unit of the fifth significant digit of v (0 for 0), a little
  // over so that two neighbouring printed values are within it.
  static double last_printed_digit(double v) {
    if (v == 0.0 || !std::isfinite(v)) return 0.0;
    return 1.001 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 4.0);
  }
  static std::string on_device(const std::string& deck) { return "*GPU\n0, 1, 0, 0\n" + deck; }
  // The cube of tests/decks/run/spinning_cube.k made of `material` (the
  // material cards), with the initial velocity cards `velocity`, the end
  // time `end` and the output card `output` in place of the deck's.
  static std::string cube(const std::string& material, const std::string& velocity, const std::string& end,
                          const std::string& output) {
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "run" / "spinning_cube.k");
    deck = kestova_run::replaced_once(deck, "*MAT_ELASTIC\n\"Steel\"\n    1, 7850.0, 2.1e11, 0.3\n", material);
    deck = kestova_run::replaced_once(deck,
                                      "  100,    0,   0.0, 0.0, 0.0,  0.0, 0.0, 1000.0\n"
                                      "    0.005, 0.005, 0.005,  0.0, 0.0, 0.0\n",
                                      velocity);
    deck = kestova_run::replaced_once(deck, " 1.125e-3,", end);
    return kestova_run::replaced_once(deck, "   1.0e-4, 1.0e-5, 1.0", output);
  }
  // The squeezed cube of tests/decks/thermal/zerilli_armstrong_heating.k
  // made of `material` (the cards in place of its Zerilli-Armstrong card),
  // run to the end time `end`, its output every 0.5 us.
  static std::string squeezed_cube(const std::string& material, const std::string& end) {
    const char* const za_card =
        "*MAT_ZA\n\"za\"\n2, 8960, 1.2e11, 0.34, 0, 4, 0, 0\n4.6e7, 5e3, 0, 8.9e8, 0.5, 0, 0, 0\n"
        "0.001, 1e-5, 0.002, 1e-4, 0\n";
    std::string deck = read(std::filesystem::path(KESTOVA_DECKS) / "thermal" / "zerilli_armstrong_heating.k");
    deck = kestova_run::replaced_once(deck, "*TIME\n   2.0e-6, 0.7\n", "*TIME\n   " + end + ", 0.7\n");
    deck = kestova_run::replaced_once(deck, "*OUTPUT\n   1.0e-6, 2.0e-7, 1.0\n", "*OUTPUT\n   1.0e-6, 5.0e-7, 1.0\n");
    return kestova_run::replaced_once(deck, za_card, material);
  }
  // Runs `deck` on the host and on the device; both end without error and
  // the device updates the stresses of the hexahedra.
  void run_both(const std::string& deck) {
    write("host.k", deck);
    write("gpu.k", on_device(deck));
    const kestova_run::RunResult host = run({"i=host.k", "o=host/"});
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ::setenv("KESTOVA_EMULATED_GPUS", "1:256", 1);
    const kestova_run::RunResult gpu = run({"i=gpu.k", "o=gpu/"});
    ASSERT_EQ(gpu.exit_code, 0) << gpu.output;
    const std::string info = read(folder_ / "gpu" / "gpu.info");
    EXPECT_NE(info.find("lhex stress"), std::string::npos) << "the stresses are updated on the device\n" << info;
  }
  // The data rows of `file` of both runs: the same count and times, every
  // other value within `tolerance` times its column's largest magnitude
  // on the host (or, with `common_scale`, the largest of all columns), or
  // within one unit of its fifth printed digit: the history files print
  // five, and the device's stress work, summed from single-precision
  // point energies, may round a value of the energies and the balance to
  // the neighbouring last digit.
  std::vector<std::vector<double>> expect_rows_follow(const std::string& file, double tolerance,
                                                      bool common_scale = false) {
    const auto h = kestova_run::number_rows(read(folder_ / "host" / file));
    const auto g = kestova_run::number_rows(read(folder_ / "gpu" / file));
    EXPECT_GT(h.size(), 20u) << file;
    EXPECT_EQ(g.size(), h.size()) << file;
    if (h.empty() || g.size() != h.size()) return g;
    // Rows may differ in length (a file's first rows may be shorter): the
    // scale covers the widest.
    size_t width = 0;
    for (const auto& r : h) width = std::max(width, r.size());
    std::vector<double> scale(width, 0.0);
    for (const auto& r : h)
      for (size_t c = 1; c < r.size(); ++c) scale[c] = std::max(scale[c], std::fabs(r[c]));
    if (common_scale) std::fill(scale.begin(), scale.end(), *std::max_element(scale.begin(), scale.end()));
    for (size_t r = 0; r < g.size(); ++r) {
      EXPECT_EQ(g[r].size(), h[r].size()) << file << " row " << r;
      if (g[r].size() != h[r].size()) continue;
      EXPECT_EQ(g[r][0], h[r][0]) << file << " row " << r;
      for (size_t c = 1; c < h[r].size(); ++c)
        EXPECT_NEAR(g[r][c], h[r][c], std::max(tolerance * scale[c], last_printed_digit(h[r][c])))
            << file << " row " << r << " column " << c;
    }
    return g;
  }
};

}  // namespace device_unit_comparison
