// Re-creation of the SPH module on a restart: the create entry of the kind
// the dumped run used gets the restored store with the restart flag and
// twice the smoothing length; no particles, no module; Solid SPH refused.
#include <gtest/gtest.h>

#include <vector>

#include "database/model_fixture.h"
#include "database/work_arrays.h"
#include "sph/sph_entries.h"
#include "sph/sph_restart.h"
#include "state/sph_counts.h"

namespace sph_restart_test {
namespace {

// Puts a recorder in place of the module's create entry, fills the store as a restored run of
// three particles would have it, and checks what sph_create_fluid passes on. Each call lands in
// the global created, which the tests read afterwards. The entry table, the counts and created
// outlive a test, so the fixture resets them around each one.
struct Created {
  SphModuleKind kind{};
  SphCreateParam p;
  int calls = 0;
};
Created created;

void record(SphModuleKind kind, const SphCreateParam& p, const std::string&) {
  // The old call count is read before the assignment replaces the whole record, so calls keeps
  // adding up until created is cleared.
  created = {kind, p, created.calls + 1};
}

class SphRestart : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = sph_module_entries;
    sph_module_entries.create = record;
    created = {};
    std::vector<int32_t> idata(50, 0);
    idata[4] = 12;  // cell count
    idata[5] = 3;   // dimension
    idata[6] = 4;   // formulation
    idata[7] = 2;   // symmetry plane
    put_i("ip_sph_idata", idata);
    std::vector<float> rdata(50, 0.0f);
    rdata[0] = 0.125f;
    put_s("ip_sph_rdata", rdata);
    // Four values for each of the three particles.
    for (const char* name : {"ip_sph_coord", "ip_sph_velo"}) put_s(name, std::vector<float>(12, 1.0f));
    for (const char* name : {"ip_sph_density", "ip_sph_pres", "ip_sph_eint"}) put_s(name, {1, 2, 3});
    put_s("ip_sph_prop", std::vector<float>(52, 0.0f));
    for (const char* name : {"ip_sph_ghost", "ip_sph_fail", "ip_sph_geo"}) put_i(name, {0, 0, 1});
    n_sph_particles = 3;
    n_prop_sets = 1;
  }
  void TearDown() override {
    // The entry table is global, so the recorder would otherwise stay in place for later tests.
    sph_module_entries = saved_;
    n_sph_particles = n_prop_sets = n_sph_water_entry_lab_commands = n_sph_fluid_commands = sph_2d = 0;
    ModelTest::TearDown();
  }
  SphModuleEntries saved_{};
};

// The two-dimensional case also has a fluid command, so sph_2d decides between the fluid and two_d
// kinds.
TEST_F(SphRestart, TheRecordedKindIsCreatedAgainFromTheStore) {
  struct Case {
    int32_t fluid, lab, two_d;
    SphModuleKind kind;
  } cases[] = {{1, 0, 0, SphModuleKind::fluid},
               {1, 0, 1, SphModuleKind::two_d},
               {0, 1, 0, SphModuleKind::water_entry_lab}};
  for (const Case& c : cases) {
    n_sph_fluid_commands = c.fluid;
    n_sph_water_entry_lab_commands = c.lab;
    sph_2d = c.two_d;
    created = {};
    sph_create_fluid();
    ASSERT_EQ(created.calls, 1);
    EXPECT_EQ(created.kind, c.kind);
    const SphCreateParam& p = created.p;
    EXPECT_EQ(p.restart_flag, 1);
    // Twice the stored 0.125; both values are exact in float, so exact comparison works.
    EXPECT_EQ(p.support_length, 0.25f);
    EXPECT_EQ(p.n_cells, 12);
    EXPECT_EQ(p.n_particles, 3);
    EXPECT_EQ(p.dimension, 3);
    EXPECT_EQ(p.formulation, 4);
    EXPECT_EQ(p.symmetry_plane, 2);
    EXPECT_EQ(p.n_prop_sets, 1);
    // Addresses are compared, not values: the module must be handed the store's own arrays.
    EXPECT_EQ(p.eint, sa + ip_sph_eint) << "the module starts from the stored internal energies";
    EXPECT_EQ(p.coord, sa + ip_sph_coord);
    EXPECT_EQ(p.fail, ia + ip_sph_fail);
  }
}

TEST_F(SphRestart, WithoutParticlesNoModule) {
  n_sph_particles = 0;
  sph_create_fluid();
  EXPECT_EQ(created.calls, 0);
}

TEST_F(SphRestart, SolidSphIsRefused) {
  // The threadsafe style runs the test again in a fresh child process up to the exiting call, so
  // the change to the formulation slot is repeated there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ia[ip_sph_idata + 6] = 1000;
  EXPECT_EXIT(sph_create_fluid(), testing::ExitedWithCode(1), "");
  EXPECT_EQ(created.calls, 0);
}

}  // namespace
}  // namespace sph_restart_test
