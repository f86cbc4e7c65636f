// The "Surface pressure" node field of the result states under a pressure
// load in a model without contact: the face load's own slice of the nodal
// contact results, per effective area of the nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/energy_drift.h"
#include "run/kestova_run.h"

namespace surface_pressure_field_run_test {

using namespace kestova_run;

// The values of the 1020 block of that name in a state file, one per node.
std::vector<float> node_field(const StoredResultFile& file, const std::string& name) {
  std::vector<float> values;
  for (const StoredBlock& block : file.blocks) {
    if (body_int32(block.body, 0) != 1020) continue;
    if (std::strcmp(reinterpret_cast<const char*>(block.body.data() + 12), name.c_str()) != 0) continue;
    for (uint64_t at = 52; at + 4 <= block.body.size(); at += 4) values.push_back(body_float(block.body, at));
  }
  return values;
}

class SurfacePressureField : public PassiveKestovaRun {};

TEST_F(SurfacePressureField, PressureLoadWithoutContactShowsInTheField) {
  copy_deck("pressed_cube_face_load.k", "output");
  const auto files = expect_same_histories_on_thread_counts("pressed_cube_face_load.k",
                                                            {"load_pressure.out", "energy.out"}, 5);
  // The load's history: 1e6 N.
  const auto load = number_rows(files.at("load_pressure.out"));
  ASSERT_FALSE(load.empty());
  EXPECT_NEAR(load.back()[2], 1e6, 1e2);
  EXPECT_LT(energy_drift::balance_drift_share(files.at("energy.out")), 0.01);

  const std::string main_path = (folder_ / "threads1" / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  for (int32_t state : {1, 2}) {
    SCOPED_TRACE(state);
    const std::vector<float> pressure =
        node_field(read_result_file(make_state_file_name(main_path, state), false, main.header.flags),
                   "Surface pressure");
    ASSERT_EQ(pressure.size(), 8u);
    // Nodes 5 to 8 carry the top face: each takes a quarter of its 1e6 N
    // over its tributary area, a quarter of each of its three faces (the
    // load stands at full value from 1 ms on).
    for (int node = 1; node <= 8; ++node) {
      SCOPED_TRACE(node);
      if (node <= 4) EXPECT_EQ(pressure[node - 1], 0.0f);
      else EXPECT_NEAR(pressure[node - 1], 0.25e6 / 0.75, 0.02 * 0.25e6 / 0.75);
    }
  }
}

}  // namespace surface_pressure_field_run_test
