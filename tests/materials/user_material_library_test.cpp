// The user-material slots in the set-up and stress-update dispatch, with the
// test library loaded into this process, and the built-in declarations used
// without a library.
#include "materials/user_material_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "element_model.h"
#include "materials/material_setup.h"
#include "materials/stress_update.h"

namespace user_material_library_test {

// Checks user-material slots through global tables that set-up and the stress update share. The
// fixture test loads the plugin, sets up one live and one failed hexahedron, then runs the update
// and looks at which stiffness values changed. The other test needs no model: it fills the tables
// from the built-in declarations and reads them back.
class UserMaterialDispatch : public ElementModelTest {};

TEST_F(UserMaterialDispatch, ThirdStiffnessOutputLandsInValueFourAndZerosKeepTheOthers) {
  load_mat_user_dll(USER_ELASTIC_PLUGIN);
  std::vector<double> p(100, 0.0);
  p[42] = 120.0;  // G
  p[43] = 200.0;  // K
  material(12, p);  // slot 3
  family(2, 2);
  finish();
  // Must come before init_materials, which skips set-up calls for elements already marked as
  // failed.
  fail(2, 2) = 1;
  init_materials();
  using Probe = int (*)(int);
  // RTLD_NOLOAD only returns a handle to the copy already in the process, so the probe reads the
  // counters that the dispatch changed; dlclose gives back this extra reference.
  void* self = dlopen(USER_ELASTIC_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  const Probe init_calls = reinterpret_cast<Probe>(dlsym(self, "probe_init_calls_3"));
  ASSERT_NE(init_calls, nullptr);
  EXPECT_EQ(init_calls(1), 8) << "one set-up call per point";
  EXPECT_EQ(init_calls(2), 0) << "a failed element gets no set-up call";
  EXPECT_EQ(user_slot_used[3], 1);
  EXPECT_EQ(user_slot_used[1], 0);

  double* stiff = ra + *family_segments[family_hexl].stiffness;
  EXPECT_EQ(stiff[0], 120.0);
  EXPECT_EQ(stiff[1], 200.0);
  // Start values unlike the expected 7.0, so a kept value and a written one can be told apart.
  stiff[2] = 3.0;
  stiff[3] = 1.0;
  material_update_dispatch(2);
  EXPECT_EQ(stiff[0], 120.0) << "output 1 was 0: kept";
  EXPECT_EQ(stiff[1], 200.0) << "output 2 was 0: kept";
  EXPECT_EQ(stiff[2], 3.0) << "value 3 is not a user output";
  EXPECT_EQ(stiff[3], 7.0) << "output 3 lands in value 4";
  dlclose(self);
}

TEST(UserMaterialDefaults, WithoutALibrarySlotsOneAndTwoKeepThreeNamedValues) {
  fill_history_tables();
  clear_user_material_name_flags();
  default_mat_user_state_variables();
  const auto name = [](int s, int v) {
    return std::string(mat_user_history_names + 40 * user_slot_index(s, v));
  };
  const auto named = [](int s, int v) { return mat_user_name_flags[user_slot_index(s, v)]; };
  EXPECT_EQ(mat_user_history_count[0], 3);
  EXPECT_EQ(name(1, 1), "Effective plastic strain");
  EXPECT_EQ(name(1, 2), "Damage");
  EXPECT_EQ(named(1, 3), 0);
  // Indexed by material type (slot 1 is type 10), while the count and failure arrays use slot - 1.
  EXPECT_EQ(his_pos_damage[10], 2);
  EXPECT_EQ(user_mat_failure_setting[0], 2);
  EXPECT_EQ(mat_user_history_count[1], 3);
  EXPECT_EQ(name(2, 1), "Eigval 1");
  EXPECT_EQ(name(2, 3), "Eigval 3");
  EXPECT_EQ(his_pos_damage[11], 0);
  EXPECT_EQ(user_mat_failure_setting[1], 0);
  for (int s = 3; s <= 10; ++s) {
    EXPECT_EQ(mat_user_history_count[s - 1], 0) << s;
    for (int v = 1; v <= 25; ++v) EXPECT_EQ(named(s, v), 0) << s;
  }
  // The tables are process-wide, so reset them for later tests.
  fill_history_tables();
  clear_user_material_name_flags();
}

}  // namespace user_material_library_test
