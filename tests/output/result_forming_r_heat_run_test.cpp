// The result states of a run of the Lankford sheet material with heat carry
// the temperature and the damage, each from its own history word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/result_container.h"
#include "output/result_database_reader.h"
#include "run/kestova_run.h"

namespace result_forming_r_heat_run_test {

using namespace kestova_run;

// The element scalar block (1008) of the given name, or null.
const StoredBlock* element_scalar(const StoredResultFile& file, const std::string& name) {
  for (const StoredBlock& block : file.blocks)
    if (body_int32(block.body, 0) == 1008 &&
        std::strcmp(reinterpret_cast<const char*>(block.body.data() + 16), name.c_str()) == 0)
      return &block;
  return nullptr;
}

// The last state, at 100 us: the held temperature has risen towards 393 K
// at every point (as of the last thermal update, which runs every few
// microseconds), and the damage has grown to about 0.15.
TEST_F(SingleThreadRun, FormingRResultStatesCarryTemperatureAndDamage) {
  copy_deck("forming_r_heat.k", "run");
  const RunResult r = run({"i=forming_r_heat.k"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string main_path = (folder_ / "kestova.kes").string();
  const StoredResultFile main = read_result_file(main_path, true);
  const StoredResultFile state = read_result_file(make_state_file_name(main_path, 1), false, main.header.flags);
  const StoredBlock* temperature = element_scalar(state, "Temperature");
  const StoredBlock* damage = element_scalar(state, "Damage");
  ASSERT_TRUE(temperature != nullptr) << "no temperature block";
  ASSERT_TRUE(damage != nullptr) << "no damage block";
  ASSERT_EQ(temperature->body.size(), 56u + 4u * 8u);
  for (int32_t point = 0; point < 8; ++point) {
    const float t = body_float(temperature->body, 56 + 4 * point);
    EXPECT_TRUE(t > 380.0f && t <= 393.0f) << point << ": " << t;
    EXPECT_GT(body_float(damage->body, 56 + 4 * point), 0.1f) << point;
  }
}

}  // namespace result_forming_r_heat_run_test
