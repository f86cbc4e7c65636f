// Element -> part -> material chain and the per-part summaries.
#include "database/element_relations.h"

#include "model_fixture.h"

namespace {

// Parts 1..3 with materials 2, 1, 2 (types 7 and 9) and EOS 0, 5, 6;
// hexl 1 and 2 in parts 1 and 2, tetl 1 in part 1, shell 1 in part 2,
// rebar truss 1 in part 3.
class ElementRelations : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    n_parts = 3;
    n_materials = 2;
    element_count[family_hexl] = 2;
    element_count[family_tetl] = 1;
    n_shells = 1;
    put_i("ip_part_matid", {2, 1, 2});
    put_i("ip_part_eosid", {0, 5, 6});
    put_i("ip_mat_type", {9, 7});
    put_i("ip_hexl_pid", {1, 2});
    put_i("ip_tetl_pid", {1});
    put_i("ip_shell_pid", {2});
    // Parts 1 to 3 have the user IDs 10, 20, 30; a truss record holds the
    // user part ID.
    put_i("ip_part_i2u", {10, 20, 30});
    std::vector<int32_t> truss(100, 0);
    truss[9] = 30;
    put_i("ip_rebar_itruss", truss);
    put_r("ip_hexl_mass", {1.5, 2.5});
    put_r("ip_tetl_mass", {0.5});
    put_r("ip_shell_mass", {0.25});
    std::vector<double> volumes(16);
    for (int k = 0; k < 16; ++k) volumes[k] = k + 1;  // hexl 1: 1..8, hexl 2: 9..16
    put_r("ip_hexl_volume", volumes);
    put_r("ip_tetl_volume", {100.0});
  }
};

}  // namespace

TEST_F(ElementRelations, ChainByFamilyCode) {
  struct Case { int32_t e, f, part, material, type, eos; double mass; const char* why; };
  const Case cases[] = {
      {2, 2, 2, 1, 9, 5, 2.5, "hexahedron"},
      {1, 1, 1, 2, 7, 0, 0.5, "tetrahedron"},
      {1, 100, 2, 1, 9, 5, 0.25, "shell through ip_shell_pid"},
      {1, 200, 3, 0, 0, 6, 0.0, "rebar truss: part and EOS only"},
      {1, 300, 0, 0, 0, 0, 0.0, "unknown code"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(element_part(c.e, c.f), c.part) << c.why;
    EXPECT_EQ(element_material(c.e, c.f), c.material) << c.why;
    EXPECT_EQ(element_material_type(c.e, c.f), c.type) << c.why;
    EXPECT_EQ(element_eos(c.e, c.f), c.eos) << c.why;
    EXPECT_EQ(element_mass(c.e, c.f), c.mass) << c.why;
  }
  EXPECT_EQ(part_material_type(3), 7);
}

TEST_F(ElementRelations, PartSummaries) {
  struct Case { int32_t part, empty, count; double volume; const char* why; };
  const Case cases[] = {
      {1, 0, 2, 36.0 + 100.0, "hexl 1 (1+..+8) and tetl 1"},
      {2, 0, 1, 100.0, "hexl 2 (9+..+16); its shell adds nothing"},
      {3, 1, 0, 0.0, "used only by a rebar truss"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(part_is_empty(c.part), c.empty) << c.why;
    EXPECT_EQ(part_element_count(c.part), c.count) << c.why;
    EXPECT_DOUBLE_EQ(part_volume(c.part), c.volume) << c.why;
  }
  ia[ip_hexl_pid + 1] = 1;  // part 2 keeps only its shell
  EXPECT_EQ(part_is_empty(2), 0);
  EXPECT_EQ(part_element_count(2), 0);
  EXPECT_EQ(part_volume(2), 0.0);
}
