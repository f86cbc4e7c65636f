// Material directions through the whole program: a part whose material
// keeps directions, given by an initial material direction command, is
// listed in every result state with its element's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The frame of a = (1, 1, 0), b = (0, 0, 1): d1 = a, d3 = a x b, d2 = d3 x
// d1, each normalised; the block stays at rest, so it is unchanged.
TEST_F(KestovaRun, ResultStatesListTheMaterialDirectionsOfTheMetalPart) {
  copy_deck("material_directions.k", "output");
  const RunResult r = run({"i=material_directions.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string main_path = (folder_ / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  const double s = std::sqrt(0.5);
  const double expected[9] = {s, s, 0, 0, 0, 1, s, -s, 0};
  for (int32_t k : {0, 1}) {
    const StoredResultFile state =
        read_result_file(make_state_file_name(main_path, k), false, main.header.flags);
    std::vector<const byte_vector*> elements, vectors;
    for (const StoredBlock& block : state.blocks) {
      if (body_int32(block.body, 0) == 1056) elements.push_back(&block.body);
      if (body_int32(block.body, 0) == 1057) vectors.push_back(&block.body);
    }
    ASSERT_EQ(elements.size(), 1u) << "one group: the metal; the elastic material keeps none";
    ASSERT_EQ(vectors.size(), 1u);
    ASSERT_EQ(elements[0]->size(), 16u);
    EXPECT_EQ(body_int32(*elements[0], 4), k) << "state index";
    EXPECT_EQ(body_int32(*elements[0], 8), 1) << "material ID";
    EXPECT_EQ(body_int32(*elements[0], 12), 10) << "element ID";
    ASSERT_EQ(vectors[0]->size(), 16u + 36u);
    EXPECT_EQ(body_int32(*vectors[0], 12), 3) << "directions per element";
    for (int c = 0; c < 9; ++c)
      EXPECT_NEAR(body_float(*vectors[0], 16 + 4 * c), expected[c], 1e-6) << "state " << k << " value " << c;
  }
}

}  // namespace
