// A forming run through the whole program: its result states carry the
// sheet thickness and thinning per node, read back from the files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace {

using kestova_run::KestovaRun;
using kestova_run::RunResult;

// The 1020 block of the given name; fails the test when there is none.
const StoredBlock* node_scalar(const StoredResultFile& file, const std::string& name) {
  for (const StoredBlock& block : file.blocks) {
    if (body_int32(block.body, 0) != 1020) continue;
    if (std::strcmp(reinterpret_cast<const char*>(block.body.data() + 12), name.c_str()) == 0)
      return &block;
  }
  ADD_FAILURE() << "no block " << name;
  return nullptr;
}

// The sheet of one hexahedron is 2 mm thick; node 3 was given 2.5 mm as
// its initial thickness, so it shows a thinning of 20 % from the start and
// the other nodes none.
TEST_F(KestovaRun, FormingRunWritesThicknessAndThinningToEveryResultState) {
  copy_deck("forming_sheet.k");
  const RunResult r = run({"i=forming_sheet.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string main_path = (folder_ / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  for (int32_t k : {0, 1}) {
    const StoredResultFile state =
        read_result_file(make_state_file_name(main_path, k), false, main.header.flags);
    const StoredBlock* thinning = node_scalar(state, "Thickness reduction");
    const StoredBlock* thickness = node_scalar(state, "Thickness");
    ASSERT_TRUE(thinning != nullptr && thickness != nullptr);
    ASSERT_EQ(thickness->body.size(), 52u + 4u * 8u);
    for (int32_t node = 0; node < 8; ++node) {
      EXPECT_NEAR(body_float(thickness->body, 52 + 4 * node), 0.002, 1e-9) << "state " << k << " node " << node;
      EXPECT_NEAR(body_float(thinning->body, 52 + 4 * node), node == 2 ? 20.0 : 0.0, 1e-4)
          << "state " << k << " node " << node;
    }
  }
  int32_t ranges_seen = 0;
  for (const StoredBlock& block : main.blocks) {
    if (body_int32(block.body, 0) != 1021) continue;
    for (const StoredRange& range : parse_range_table(block.body).entries) {
      if (range.name != "Thickness reduction") continue;
      EXPECT_EQ(range.key, 1) << "part 1";
      EXPECT_EQ(range.min, 0.0f);
      EXPECT_NEAR(range.max, 20.0, 1e-4);
      ++ranges_seen;
    }
  }
  EXPECT_GE(ranges_seen, 2) << "one range per state";
}

}  // namespace
