// The granular, ceramic and concrete types, the cable and the viscous foam
// through the whole program against the single-point driver: the deck
// brittle_paths.k strains two cubes per material homogeneously (uniaxial
// strain along x and simple shear in x-y) at the deck's fixed step, into
// each type's softening and failure. The stresses of "element.out" turned
// by R equal the driver's global stresses at the same times to output
// precision (a failed point's stresses are zero in both); the damage column
// of "element.out" equals the driver's damage history value; and an element
// the run erodes for material failure is listed in "eroded_elements.info"
// at the time of the driver's first step with the point's fail flag set,
// while the other cubes are eroded in neither.
#include <filesystem>

#include "material_paths.h"

namespace brittle_paths_run_test {

using material_paths::Cube;
using material_paths::MaterialPaths;

constexpr double step = 2e-7;  // the deck's fixed step (*TIME)

// Columns of the driver's CSV rows and of the "element.out" rows.
constexpr size_t driver_fail_column = 20, driver_history_column = 22;
constexpr size_t output_damage_column = 17;

struct BrittleCube {
  Cube cube;
  int damage;      // the type's damage history value (from 1); 0: not compared
  double reached;  // the largest damage the path reaches at least
  bool fails;      // the point fails and the run erodes the element
};

class BrittlePaths : public MaterialPaths {
 protected:
  void compare(const std::vector<BrittleCube>& cubes);
};

struct Erosion {
  double time;
  int code;
};

// The rows of "eroded_elements.info" by element.
std::map<int, Erosion> erosions(const std::string& text) {
  std::map<int, Erosion> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int element = 0, part = 0, code = 0;
    double time = 0.0;
    if (fields >> element >> part >> time >> code) found[element] = {time, code};
  }
  return found;
}

void BrittlePaths::compare(const std::vector<BrittleCube>& cubes) {
  std::vector<Cube> plain;
  for (const BrittleCube& b : cubes) plain.push_back(b.cube);
  compare_with_driver("brittle_paths.k", plain);
  if (HasFatalFailure()) return;

  auto rows = material_paths::point_one_rows(read(folder_ / "element.out"));
  const std::filesystem::path eroded = folder_ / "eroded_elements.info";
  const std::map<int, Erosion> eroded_at =
      erosions(std::filesystem::exists(eroded) ? read(eroded) : std::string());

  for (const BrittleCube& b : cubes) {
    const Cube& c = b.cube;
    SCOPED_TRACE("element " + std::to_string(c.element));
    const double t_end = rows[c.element].back()[0];
    const long steps = std::lround(t_end / c.step);
    char arguments[256];
    std::snprintf(arguments, sizeof arguments, "--deck brittle_paths.k %d %s %.12g %ld %.12g",
                  c.material, c.shear ? "shear" : "uniaxial_strain",
                  c.speed * steps * c.step / material_paths::edge, steps, c.step);
    const std::vector<std::vector<double>> driver =
        material_paths::driver_rows(folder_.string(), arguments);
    ASSERT_EQ(driver.size(), static_cast<size_t>(steps));

    // Failure: the driver's first failed step is the run's erosion time.
    double failed_at = -1.0;
    for (const std::vector<double>& d : driver) {
      if (d[driver_fail_column] != 0.0) {
        failed_at = d[0];
        break;
      }
    }
    const auto found = eroded_at.find(c.element);
    EXPECT_EQ(b.fails, failed_at > 0.0) << "the driver's point fails";
    EXPECT_EQ(b.fails, found != eroded_at.end()) << "the run erodes the element";
    if (failed_at > 0.0 && found != eroded_at.end()) {
      EXPECT_EQ(found->second.code, 4) << "eroded for material failure";
      // Half a unit of the sixth printed digit (E13.6).
      const double half_unit = 0.5 * std::pow(10.0, std::floor(std::log10(failed_at)) - 5.0);
      EXPECT_NEAR(found->second.time, failed_at, half_unit) << "erosion time";
    }

    // Damage at every output time, to its five printed digits (1.5 half
    // units of the fifth, as the stresses).
    if (b.damage == 0) continue;
    double largest = 0.0;
    for (const std::vector<double>& out : rows[c.element]) {
      ASSERT_GT(out.size(), output_damage_column);
      const double t = out[0];
      const std::vector<double>& d = driver[static_cast<size_t>(std::lround(t / c.step) - 1)];
      const double expected =
          std::min(1.0, d[driver_history_column + static_cast<size_t>(b.damage - 1)]);
      largest = std::max(largest, expected);
      const double half_unit =
          expected > 0.0 ? 0.5 * std::pow(10.0, std::floor(std::log10(expected)) - 4.0) : 0.0;
      EXPECT_NEAR(out[output_damage_column], expected, 1.5 * half_unit + 1e-12)
          << "damage at t " << t;
    }
    EXPECT_GE(largest, b.reached) << "the path reaches into the damage";
  }
}

// Granular soil without cap (compression on the loading envelope, shear
// capped at the strength of zero pressure) and with cap (compaction on the
// cap, cohesion sheared away by its damage). The granular damage under
// isochoric shear is not compared: at zero pressure the round-off sign of
// the volumetric strain decides between the tensile limit's full damage and
// healing on the envelope, and the stress does not depend on it there.
TEST_F(BrittlePaths, GranularPathsEqualTheDriver) {
  compare({{{1, 1, false, -0.5, step}, 5, 0.0, false},
           {{2, 1, true, 1.0, step}, 0, 0.0, false},
           {{3, 2, false, -0.5, step}, 5, 0.0, false},
           {{4, 2, true, 2.5, step}, 5, 1.0, false}});
}

// The Johnson-Holmquist ceramic fails in tension and in shear (erode 1),
// the ceramic with spall accumulates spall damage in tension and loses its
// intact strength in shear.
TEST_F(BrittlePaths, CeramicPathsSoftenAndFailAsTheDriver) {
  compare({{{5, 3, false, 0.2, step}, 4, 1.0, true},
           {{6, 3, true, 0.5, step}, 4, 1.0, true},
           {{7, 4, false, 0.2, step}, 6, 1.0, false},
           {{8, 4, true, 4.0, step}, 6, 1.0, false}});
}

// The concrete crushes in compression (damage from the crushed volume) and
// fails in shear (erode 1).
TEST_F(BrittlePaths, ConcretePathsFailAsTheDriver) {
  compare({{{9, 5, false, -0.5, step}, 2, 0.1, false},
           {{10, 5, true, 2.5, step}, 2, 1.0, true}});
}

// The cable's tension-only fibres and the viscous foam (crush curve,
// viscous stress, deviatoric branch, tension cap softened in shear).
TEST_F(BrittlePaths, CableAndViscousFoamPathsEqualTheDriver) {
  compare({{{11, 6, false, 0.5, step}, 0, 0.0, false},
           {{12, 6, true, 5.0, step}, 0, 0.0, false},
           {{13, 7, false, -5.0, step}, 10, 0.0, false},
           {{14, 7, true, 15.0, step}, 10, 0.5, false}});
}

}  // namespace brittle_paths_run_test
