// The user materials in the single-point driver: the test library's slot 1
// and a script, each with the elastic law of the built-in elastic material,
// give its stresses bit for bit along stretch, shear and rotation.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "material_point_driver.h"
#include "materials/material_common.h"
#include "materials/script_material.h"
#include "materials/user_material_library.h"

namespace user_material_driver_test {

using namespace material_driver;

Material elastic_block(int32_t type) {
  Material m;
  m.type = type;
  m.prm.assign(100, 0.0);
  const double e = 2.1e11, nu = 0.3;
  set_slot(m.prm.data(), slot_density, 7850.0);
  set_slot(m.prm.data(), slot_youngs_modulus, e);
  set_slot(m.prm.data(), slot_poissons_ratio, nu);
  set_slot(m.prm.data(), slot_shear_modulus, e / (2.0 * (1.0 + nu)));
  set_slot(m.prm.data(), slot_bulk_modulus, e / (3.0 * (1.0 - 2.0 * nu)));
  return m;
}

// The stresses of the type along a stretch, then a shear with rotation.
std::vector<Six> stresses(int32_t type) {
  PointDriver driver(elastic_block(type));
  std::vector<Six> rows;
  const double dt = 1e-6;
  for (int n = 1; n <= 20; ++n) rows.push_back(driver.step(uniaxial_strain(1.0 + 1e-4 * n), identity, dt).stress);
  for (int n = 1; n <= 20; ++n) {
    const double gamma = 2e-3 * n;
    rows.push_back(driver.step(simple_shear_stretch(gamma), simple_shear_rotation(gamma), dt).stress);
  }
  return rows;
}

TEST(UserMaterialDriver, LibraryElasticLawGivesTheBuiltInStresses) {
  load_mat_user_dll(USER_ELASTIC_PLUGIN);
  const std::vector<Six> builtin = stresses(1);
  const std::vector<Six> library = stresses(10);
  ASSERT_EQ(library.size(), builtin.size());
  for (size_t i = 0; i < builtin.size(); ++i) EXPECT_EQ(library[i], builtin[i]) << "step " << i;
  EXPECT_GT(builtin.back()[3], 1e8);
}

#ifdef KESTOVA_V8
TEST(UserMaterialDriver, ScriptElasticLawGivesTheBuiltInStresses) {
  script_material_create((std::filesystem::path(KESTOVA_DECKS) / "materials" / "scripts" / "elastic.js").string());
  const std::vector<Six> builtin = stresses(1);
  const std::vector<Six> script = stresses(19);
  ASSERT_EQ(script.size(), builtin.size());
  for (size_t i = 0; i < builtin.size(); ++i) EXPECT_EQ(script[i], builtin[i]) << "step " << i;
  script_material_destroy();
}
#endif

}  // namespace user_material_driver_test
