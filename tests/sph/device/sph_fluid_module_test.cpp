// The SPH fluid module's life: the entries' memory report, what creation
// refuses, the start values it derives, "sph.info" with its timing table,
// and the device it chooses and resets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gpu/tracked_memory.h"
#include "sph/sph_entries.h"
#include "sph_device_support.h"

namespace sph_device_tests {
namespace {

// Follows the module from creation to destruction, partly through the entry functions and their
// global instance, partly through an SphFluid made directly. Start values are read back from the
// device arrays before any step is run. The report is read twice, since its head is there while
// the module lives and the timing table only follows when it is destroyed. Creation that is
// refused, and a report folder that does not exist, are tried in a child process whose exit code
// and screen text are then checked.
class SphFluidModule : public SphDevice {};

// A small lattice of water.
Particles lattice(int nx, int ny, int nz, float spacing, std::vector<float> set = water_set()) {
  // Particles are added with x running fastest. The smoothing length is 0.6 of the spacing, so the
  // support is 1.2 spacings: a spacing of 0.1 goes with the 0.12 passed at creation, and only
  // direct lattice neighbours interact.
  Particles p(std::move(set));
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) p.add(i * spacing, j * spacing, k * spacing, 0.6f * spacing, 0, 0, 0, 1.0f);
  return p;
}

TEST_F(SphFluidModule, MemoryReportOfTheEntries) {
  ASSERT_EQ(sph_module_entries.create, sph_device_entries.create) << "the device table is the default";
  int32_t count = 7;
  sph_memory_mb(&count);
  // The entry adds to the caller's count instead of setting it, so 7 must stay 7. For the same
  // reason the count is set back to 0 before each later call.
  EXPECT_EQ(count, 7) << "no module: nothing added";
  sph_destroy();
  struct Case {
    int nx;
    int32_t cells;
    uint64_t bytes;
    int32_t mb;
    const char* why;
  };
  // The estimate is 212 bytes per particle plus 8 per table cell. For 8 particles that is 1696 +
  // 256 = 1952 bytes, raised to 1 MB; for 8000 it is 1696000 + 8000000 = 9696000 bytes, cut to 9.
  const Case cases[] = {
      {2, -1, 212 * 8 + 8 * 32, 1, "eight particles, automatic table of 32: at least 1 MB"},
      {20, 1000000, 212 * 8000 + 8 * 1000000, 9, "8000 particles and a table of 1e6 cells: 9.7 MB down to 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Particles p = lattice(c.nx, c.nx, c.nx, 0.1f);
    // The entry takes its scalars by address, so each of them needs a named variable.
    int32_t folder_cells = c.cells, sets = 1, restart = 0, n = p.count(), dimension = 3, formulation = 1,
            plane = 0;
    float support = 0.12f;
    sph_fluid_create(folder().c_str(), p.coord.data(), p.velo.data(), p.density.data(), p.pres.data(),
                     p.prop.data(), p.ghost.data(), p.fail.data(), p.geo.data(), p.eint.data(), &sets, &restart,
                     &folder_cells, &n, &support, &dimension, &formulation, &plane);
    ASSERT_NE(sph_fluid_instance, nullptr);
    EXPECT_EQ(sph_fluid_instance->memory_estimate_bytes(), c.bytes);
    count = 0;
    sph_memory_mb(&count);
    EXPECT_EQ(count, c.mb);
    sph_destroy();
    // Destroying must also clear the global instance, which the next round fills again.
    EXPECT_EQ(sph_fluid_instance, nullptr);
  }
}

TEST_F(SphFluidModule, CreationRefusesWhatThisBuildCannotRun) {
  struct Case {
    SphModuleKind kind;
    int32_t formulation, dimension;
    bool devices;
    const char* message;
  };
  // The last case has a valid formulation and dimension, so that the lack of devices is the only
  // thing left to refuse.
  const Case cases[] = {
      {SphModuleKind::fluid, 7, 3, true, " Error: SPH formulation 7 is not available in this build"},
      {SphModuleKind::fluid, 1000, 1, true, "an SPH module of dimension 1 cannot be integrated"},
      {SphModuleKind::fluid, 1, 1, true, "an SPH module of dimension 1 cannot be integrated"},
      {SphModuleKind::water_entry_lab, 4, 1, true, "an SPH module of dimension 1 cannot be integrated"},
      {SphModuleKind::two_d, 11, 2, true, " Error: SPH formulation 11 is not available in this build"},
      {SphModuleKind::fluid, 1, 3, false,
       "\n Error: All CUDA 1.3 (or higher) capable devices are either busy or unavailable.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Particles p = lattice(2, 2, 2, 0.1f);
    const SphCreateParam param = p.create(0.12f, -1, c.formulation, 0, c.dimension);
    const ChildRun r = run_in_child([&] {
      // An empty device list is set in the child only; the parent and later tests keep their
      // devices.
      if (!c.devices) device_emulation::configure_devices({});
      sph_device_entries.create(c.kind, param, folder());
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
  }
}

TEST_F(SphFluidModule, StartValuesFromTheSetsAndTheRestart) {
  // Set 2 detonates: its point 10 from the particle, speed 5, delay 1.
  std::vector<float> sets = water_set();
  std::vector<float> burn = water_set();
  burn[sph_prop_eos_type] = 4.0f;
  burn[sph_prop_eos_param + 5] = 3.0e6f;  // the sixth parameter: energy per volume
  burn[sph_prop_detonation_velocity] = 5.0f;
  burn[sph_prop_detonation_time] = 1.0f;
  burn[sph_prop_detonation_point] = 6.0f;
  burn[sph_prop_detonation_point + 1] = 8.0f;
  // Property sets lie one after another in a single array and are numbered from 1, so the appended
  // block is set 2.
  sets.insert(sets.end(), burn.begin(), burn.end());
  for (int32_t restart : {0, 1}) {
    SCOPED_TRACE(restart);
    Particles p(sets);
    p.sets = 2;
    p.add(0, 0, 0, 0.1f);
    p.add(0.1f, 0, 0, 0.1f, 0, 0, 0, 1, 1000, 0, 2);
    // These host energies differ from what the sets give, which makes it visible where each start
    // value was taken from.
    p.eint = {7.0f, 9.0f};
    SphFluid& m = make(p.create(0.2f, -1, 1, 0, 3, restart));
    const auto lighting = from_device(m.arrays().lighting_time, 2);
    EXPECT_FLOAT_EQ(lighting[0], 0.0f);
    // The particle is at x = 0.1 and the point at (6, 8, 0), so the distance is sqrt(5.9 * 5.9 +
    // 64), about 9.94. Divided by 5 and delayed by 1 this lights at about 2.988. The first
    // particle belongs to a set without detonation and gets 0.
    EXPECT_FLOAT_EQ(lighting[1], std::sqrt(5.9f * 5.9f + 64.0f) / 5.0f + 1.0f);
    const auto energy = from_device(m.arrays().energy, 2);
    const auto energy_old = from_device(m.arrays().energy_old, 2);
    EXPECT_FLOAT_EQ(energy[0], restart ? 7.0f : 0.0f) << "a restart starts from the host energies";
    // An energy per volume of 3.0e6 over a density of 1000 gives 3000 per unit mass.
    EXPECT_FLOAT_EQ(energy[1], restart ? 9.0f : 3000.0f);
    EXPECT_FLOAT_EQ(energy_old[1], 3000.0f) << "the previous energy always from the sets";
    EXPECT_FLOAT_EQ(from_device(m.arrays().sound_speed, 2)[1], 1500.0f);
    module_.reset();
  }
}

TEST_F(SphFluidModule, LightingTimeOfThreeAtDistanceTenSpeedFiveDelayOne) {
  std::vector<float> burn = water_set();
  burn[sph_prop_eos_type] = 4.0f;
  burn[sph_prop_detonation_velocity] = 5.0f;
  burn[sph_prop_detonation_time] = 1.0f;
  burn[sph_prop_detonation_point] = 6.0f;
  burn[sph_prop_detonation_point + 1] = 8.0f;
  Particles p(burn);
  p.add(0, 0, 0, 0.1f);
  SphFluid& m = make(p.create(0.2f));
  // The point (6, 8, 0) is exactly 10 from the origin, so 10 / 5 + 1 = 3.
  EXPECT_FLOAT_EQ(from_device(m.arrays().lighting_time, 1)[0], 3.0f);
}

TEST_F(SphFluidModule, InfoTextsAndTimingTable) {
  for (int32_t formulation : {1, 101}) {
    SCOPED_TRACE(formulation);
    Particles p = lattice(2, 2, 2, 0.1f);
    make(p.create(0.12f, -1, formulation));
    Step step(p, 1e-5f, 1e-20f);
    module_->run_step(step.param);
    const std::string head = std::string("[ SPH MODULE ]\n\n  KESTOVA SPH 3D module activated\n\n[ SPH FORMULATION ]\n\n") +
                             (formulation == 1 ? "  Classic SPH formulation\n\n" : "  Symplectic SPH formulation\n\n") +
                             "[ GPU DEVICE(S) IN USE ]\n\n  Using device: 0\n\n";
    // Read while the module is still alive: the head has to be in the file by now, and the timing
    // table must not be.
    EXPECT_EQ(read_file(folder_ / "sph.info"), head);
    module_.reset();
    const std::string text = read_file(folder_ / "sph.info");
    ASSERT_EQ(text.rfind(head, 0), 0u);
    const std::string table = text.substr(head.size());
    ASSERT_EQ(table.rfind("[ SPH TIMING INFO ]\n\n  -----", 0), 0u) << table;
    EXPECT_NE(table.find("  MODULE                     TOTAL     COMPUTE        SEND     RECEIVE\n"), std::string::npos);
    // The two start values differ on purpose: if neither line could be parsed, the comparison
    // below would still fail.
    float sph = -1, total = -2;
    const size_t at_sph = table.find("\n  SPH   ");
    const size_t at_total = table.find("\n  Total time");
    ASSERT_NE(at_sph, std::string::npos);
    ASSERT_NE(at_total, std::string::npos);
    std::sscanf(table.c_str() + at_sph, "\n  SPH %f", &sph);
    std::sscanf(table.c_str() + at_total, "\n  Total time %f", &total);
    EXPECT_EQ(sph, total) << "the total is the SPH line";
    // The same rows are expected for both formulations, including density, which the classic step
    // does not launch.
    for (const char* row : {"\n   sort  ", "\n   density  ", "\n   momentum  ", "\n   integration  "})
      EXPECT_NE(table.find(row), std::string::npos) << row;
    EXPECT_EQ(table.substr(table.size() - 2), "\n\n");
  }
}

TEST_F(SphFluidModule, ReportThatCannotBeWrittenIsWarnedOnceAndTheModuleRuns) {
  Particles p = lattice(2, 2, 2, 0.1f);
  const SphCreateParam param = p.create(0.12f);
  const ChildRun r = run_in_child([&] {
    SphFluid* m = new SphFluid(param, folder() + "no_such_folder/");
    Step step(p, 1e-5f, 1e-20f);
    m->run_step(step.param);
    // Deleted inside the child and before the message, so the warning count also covers the end of
    // the module, when the timing table is due.
    delete m;
    std::printf("module ran\n");
  });
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  const std::string warning = "cannot be written; the run goes on without it";
  ASSERT_NE(r.screen.find(warning), std::string::npos) << r.screen;
  // The second search starts one character after the first hit, so it can only find a repeated
  // warning.
  EXPECT_EQ(r.screen.find(warning, r.screen.find(warning) + 1), std::string::npos) << "warned once";
  EXPECT_NE(r.screen.find("module ran"), std::string::npos);
}

TEST_F(SphFluidModule, ResetsOnlyADeviceItChose) {
  device_emulation::configure_devices({device_emulation::EmulatedDevice{}, device_emulation::EmulatedDevice{}});
  // Forgets the remembered device after the device list has changed, so that the choice is made
  // afresh.
  current_device_cache = -1;
  for (bool chosen_by_run : {false, true}) {
    SCOPED_TRACE(chosen_by_run);
    selected_gpu_ids.clear();
    // Listing device 1 makes it the run's choice, and the module then has to treat it as shared.
    if (chosen_by_run) selected_gpu_ids.push_back(1);
    Particles p = lattice(2, 2, 2, 0.1f);
    SphFluid& m = make(p.create(0.12f));
    // Equal free memory: the larger device id first.
    EXPECT_EQ(m.device(), 1);
    EXPECT_EQ(m.shared_device(), chosen_by_run);
    // A block of another user of the module's device.
    void* other = nullptr;
    // Allocated after the module has picked its device, so the block lands on device 1 as well, as
    // the byte count below confirms.
    ASSERT_EQ(cudaMalloc(&other, 4096), cudaSuccess);
    module_.reset();
    // A module that chose the device itself resets it, which wipes the foreign block too and
    // leaves 0 bytes. On a shared device exactly 4096 must remain: the foreign block survives and
    // the module has given back all of its own memory.
    EXPECT_EQ(device_emulation::allocated_bytes(1), chosen_by_run ? 4096u : 0u);
    // Freed only where the block survived; after a reset the pointer no longer refers to an
    // allocation.
    if (chosen_by_run) cudaFree(other);
  }
}

}  // namespace
}  // namespace sph_device_tests
