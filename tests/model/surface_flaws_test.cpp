// Random surface flaws: the drawn sizes and normals, and the entries the
// set-up refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "materials/initial_damage.h"
#include "model/initial/surface_flaws.h"
#include "thermal/thermal_fixture.h"

namespace {

struct Draw {
  double size, normal[3];
};

std::vector<Draw> draws(int32_t seed, double share) {
  random_reseed(seed);
  std::vector<Draw> out;
  const double n[3] = {0.0, 0.0, 1.0};
  for (int k = 0; k < 200; ++k) {
    Draw d{0.0, {0.0, 0.0, 0.0}};
    sample_surface_flaw(1.0e4, 1.0, share, 1e-4, n, d.size, d.normal);
    out.push_back(d);
  }
  return out;
}

// Sizes never exceed a_max, normals are unit vectors tilted off the face
// normal, and the same seed gives the same flaws.
TEST(SurfaceFlaws, SizesStayBelowTheLargestAndRepeatForTheSameSeed) {
  const std::vector<Draw> a = draws(7, 0.01), b = draws(7, 0.01), c = draws(8, 0.01);
  int drawn = 0;
  bool differs = false;
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_LE(a[k].size, 1e-4);
    EXPECT_EQ(a[k].size, b[k].size);
    EXPECT_EQ(a[k].normal[0], b[k].normal[0]);
    differs = differs || a[k].size != c[k].size;
    if (a[k].size > 0.0) {
      ++drawn;
      const double length = std::hypot(a[k].normal[0], a[k].normal[1], a[k].normal[2]);
      EXPECT_NEAR(length, 1.0, 1e-12);
    }
  }
  EXPECT_GT(drawn, 100) << "most draws on a hundredth of the reference area give a flaw";
  EXPECT_TRUE(differs) << "another seed, other flaws";
}

// Larger shares give larger flaws; a share of the whole reference area or
// more takes the largest size.
TEST(SurfaceFlaws, LargerSharesGiveLargerFlawsUpToTheLargest) {
  double small = 0.0, large = 0.0;
  for (const Draw& d : draws(3, 0.001)) small += d.size;
  for (const Draw& d : draws(3, 0.5)) large += d.size;
  EXPECT_LT(small, large);
  for (const Draw& d : draws(3, 2.0)) EXPECT_EQ(d.size, 1e-4);
}

class SurfaceFlawDeck : public thermal_test::ThermalSetupTest {};

TEST_F(SurfaceFlawDeck, EntriesWithoutALawOrOnNonGlassStop) {
  const std::string mesh = thermal_test::cube_row(1, 0.1, false) +
                           "*PART\n\"metal\"\n1, 1\n*CURVE\n9\n0, 3e8\n1, 5e8\n"
                           "*MAT_METAL\n1, 7850, 2.1e11, 0.3, 0, 0, 0, 0\n9, 0.5, 0.4\n";
  const struct Row {
    std::string entry, message, why;
  } rows[] = {
      {"1\n6, 1, 10.0, 0.0, 1e-4, 0.5\n", "Invalid value", "no reference area"},
      {"1\n6, 1, 0.5, 1.0, 1e-4, 0.5\n", "Invalid value", "rho A not above 1"},
      {"1\n6, 1, 10.0, 1.0, 1e-4, 0.5\n", "Invalid material type", "flaws in a metal"},
      {"1\n6, 5, 10.0, 1.0, 1e-4, 0.5\n", "Invalid part ID", "no part 5"},
  };
  for (const Row& row : rows) {
    const auto v = after_setup(mesh + "*INITIAL_FLAW_SURFACE_RANDOM\n" + row.entry + "*END\n", [] {});
    EXPECT_NE(v.at("exit"), 0) << row.why;
    EXPECT_NE(read(folder_ / "kestova.err").find(row.message), std::string::npos)
        << row.why << "\n" << read(folder_ / "kestova.err");
  }
}

}  // namespace
