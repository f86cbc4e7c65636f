// The SPH entry functions: the record each create call builds, the table
// that routes it, and the answers of the device table on a machine without
// a device.
#include <gtest/gtest.h>

#include <string>

#include "platform/device_emulation.h"
#include "sph/sph_entries.h"

namespace {

struct Recorded {
  SphModuleKind kind{};
  SphCreateParam param;
  std::string folder;
  int calls = 0;
};
Recorded recorded;

void recording_create(SphModuleKind kind, const SphCreateParam& p, const std::string& folder) {
  recorded = {kind, p, folder, recorded.calls + 1};
}

// Installs the recording table for one test and puts the previous back.
class SphEntries : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = sph_module_entries;
    sph_module_entries.create = recording_create;
    recorded = {};
  }
  void TearDown() override { sph_module_entries = saved_; }
  SphModuleEntries saved_{};
};

TEST_F(SphEntries, CreateCallsBuildTheRecordInItsOwnOrder) {
  float coord[4], velo[4], density[1], pres[1], prop[52], eint[1];
  int32_t ghost[1], fail[1], geo[1];
  int32_t sets = 2, restart = 0, cells = -1, particles = 1, dimension = 3, formulation = 101, plane = 2;
  float support = 0.5f;
  using Create = void (*)(const char*, float*, float*, float*, float*, float*, int32_t*, int32_t*, int32_t*, float*,
                          int32_t*, int32_t*, int32_t*, int32_t*, float*, int32_t*, int32_t*, int32_t*);
  const struct {
    Create create;
    SphModuleKind kind;
  } entries[] = {{sph_fluid_create, SphModuleKind::fluid},
                 {sph_water_entry_lab_create, SphModuleKind::water_entry_lab},
                 {sph_2d_create, SphModuleKind::two_d}};
  for (const auto& e : entries) {
    e.create("out/", coord, velo, density, pres, prop, ghost, fail, geo, eint, &sets, &restart, &cells, &particles,
             &support, &dimension, &formulation, &plane);
    EXPECT_EQ(recorded.kind, e.kind);
    EXPECT_EQ(recorded.folder, "out/");
    const SphCreateParam& p = recorded.param;
    EXPECT_EQ(p.coord, coord);
    EXPECT_EQ(p.velo, velo);
    EXPECT_EQ(p.density, density);
    EXPECT_EQ(p.pres, pres);
    EXPECT_EQ(p.prop, prop) << "fifth in the call, ninth in the record";
    EXPECT_EQ(p.ghost, ghost);
    EXPECT_EQ(p.fail, fail);
    EXPECT_EQ(p.geo, geo);
    EXPECT_EQ(p.eint, eint);
    EXPECT_EQ(p.n_prop_sets, 2);
    EXPECT_EQ(p.n_cells, -1);
    EXPECT_EQ(p.n_particles, 1);
    EXPECT_EQ(p.support_length, 0.5f);
    EXPECT_EQ(p.dimension, 3);
    EXPECT_EQ(p.formulation, 101);
    EXPECT_EQ(p.symmetry_plane, 2);
  }
  EXPECT_EQ(recorded.calls, 3);
}

TEST(SphNoDevice, MemoryAndDestroyWithoutAModule) {
  ASSERT_EQ(sph_module_entries.create, sph_device_entries.create) << "the device table is the default";
  int32_t count = 7;
  sph_memory_mb(&count);
  EXPECT_EQ(count, 7);
  sph_destroy();  // nothing to destroy
}

TEST(SphNoDevice, CreateStopsTheRun) {
  float f[4] = {};
  int32_t i[1] = {}, n = 1;
  float support = 1.0f;
  // No device: the module's "busy or unavailable" stop (its text goes to
  // the screen; the device tests read it).
  const auto create_without_device = [&] {
    device_emulation::configure_devices({});
    int32_t dimension = 3, plane = 0;
    sph_fluid_create("", f, f, f, f, f, i, i, i, f, &n, &n, &n, &n, &support, &dimension, &n, &plane);
  };
  EXPECT_EXIT(create_without_device(), testing::ExitedWithCode(1), "");
}

}  // namespace
