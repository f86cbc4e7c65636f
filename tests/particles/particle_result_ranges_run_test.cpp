// The particle ranges of the result database through the program: the
// displacement ranges stored with each result state are those of the
// particles' own positions in the states, from where they started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "particle_result_states.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::PassiveKestovaRun;
using kestova_run::RunResult;

// Still air in a closed box, 2,000 particles, three result states.
constexpr const char* air_deck = R"(*UNIT_SYSTEM
SI
*PARTICLE_DOMAIN
    0,    0, 2000
  0.0, 0.0, 0.0, 0.1, 0.1, 0.05
    1,    1,    1,    1,    1,    1
*PARTICLE_AIR
    1
AIR
*TIME
   2.0e-4
*OUTPUT
   1.0e-4, 1.0e-5, 1.0
*END
)";

class ParticleResultRanges : public PassiveKestovaRun {};

TEST_F(ParticleResultRanges, TheDisplacementRangesAreThoseOfTheParticlesFromWhereTheyStarted) {
  write("air.k", air_deck);
  const RunResult r = run({"i=air.k", "o=air/"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<ParticleState> states = particle_states(folder_ / "air");
  ASSERT_EQ(states.size(), 3u);
  // The expected ranges per state: x, y, z and magnitude of the
  // displacement of the particles in use.
  std::vector<std::vector<std::pair<float, float>>> expected;
  for (const ParticleState& s : states) {
    std::vector<std::pair<float, float>> range(4, {1e30f, -1e30f});
    for (size_t p = 0; p < s.in_use.size(); ++p) {
      if (!s.in_use[p]) continue;
      float d[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int c = 0; c < 3; ++c) d[c] = s.x[3 * p + c] - states[0].x[3 * p + c];
      d[3] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (int c = 0; c < 4; ++c) range[c] = {std::min(range[c].first, d[c]), std::max(range[c].second, d[c])};
    }
    expected.push_back(range);
  }
  EXPECT_EQ(expected[0][3].second, 0.0f) << "nothing has moved at the start";
  EXPECT_GT(expected[2][3].second, 0.01f) << "the air has moved by the end";

  const std::string main_path = (folder_ / "air" / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  const char* names[] = {"Displacement X", "Displacement Y", "Displacement Z", "Displacement Magnitude"};
  size_t state = 0;
  for (const StoredBlock& block : main.blocks) {
    if (body_int32(block.body, 0) != block_range_table) continue;
    ASSERT_LT(state, expected.size());
    int seen = 0;
    for (const StoredRange& range : parse_range_table(block.body).entries)
      for (int c = 0; c < 4; ++c) {
        // The sub-domain's entry (location 7); the other slots of the
        // group are fillers.
        if (range.name != names[c] || range.location != 7) continue;
        SCOPED_TRACE(std::string(names[c]) + " in state " + std::to_string(state));
        EXPECT_EQ(range.key, 1) << "the air's sub-domain";
        // The writer subtracts in single precision as the test does; the
        // magnitude may round apart by an ulp.
        EXPECT_NEAR(range.min, expected[state][c].first, 1e-6f);
        EXPECT_NEAR(range.max, expected[state][c].second, 1e-6f);
        ++seen;
      }
    EXPECT_EQ(seen, 4) << "one entry of each range in state " << state;
    ++state;
  }
  EXPECT_EQ(state, expected.size()) << "one range table per state";
}

}  // namespace
