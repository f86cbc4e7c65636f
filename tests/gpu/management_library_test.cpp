// The binding of the GPU management library, against a stand-in library
// built by the tests: memory of WDDM and TCC devices, the clock rules,
// absent and incomplete libraries.
#include "gpu/management_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "gpu/plugin/fake_management_library.h"

namespace {

class ManagementLibrary : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nvml_load(FAKE_MANAGEMENT_LIBRARY));
    // Opening the same file again yields the copy already loaded, so what is written through d_ is
    // what the binding's queries see.
    handle_ = dlopen(FAKE_MANAGEMENT_LIBRARY, RTLD_NOW);
    ASSERT_NE(handle_, nullptr);
    auto devices = reinterpret_cast<FakeDevice* (*)(uint32_t)>(dlsym(handle_, "fake_nvml_devices"));
    d_ = devices(2);
    // Bus 3: a WDDM device with this process and another on it; bus 5: a
    // TCC device with this process alone.
    d_[0] = {3, 8000ull << 20, 5000ull << 20, 3000ull << 20, 0, 16, 2, {static_cast<uint32_t>(getpid()), 77},
             {300ull << 20, 1ull << 20}, 1000, 5000, 1500, 6000, 0, 0, 0, 0};
    d_[1] = {5, 8000ull << 20, 7000ull << 20, 1000ull << 20, 1, 8, 1, {static_cast<uint32_t>(getpid())},
             {~0ull}, 1000, 5000, 1700, 6500, 1, 0, 0, 0};
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when the handle may still be null. d_
    // points into the library and must not be used after both references are released.
    if (handle_ != nullptr) dlclose(handle_);
    nvml_unload();
  }
  DevicePlan plan(int32_t bus) {
    DevicePlan p{};
    // 111 and 222 match no figure in the fake records, so finding them afterwards proves that the
    // plan was left alone.
    p.pci_bus_id = bus;
    p.free_mb = 111;
    p.used_mb = 222;
    return p;
  }
  void* handle_ = nullptr;
  FakeDevice* d_ = nullptr;
};

TEST_F(ManagementLibrary, AWddmDeviceGetsTheLibrarysMemoryATccDeviceKeepsTheRuntimes) {
  std::vector<DevicePlan> plans{plan(3), plan(5), plan(9)};
  nvml_fill_device_plans(plans);
  EXPECT_EQ(plans[0].free_mb, 5000u) << "WDDM";
  EXPECT_EQ(plans[0].used_mb, 3000u);
  EXPECT_EQ(plans[1].free_mb, 111u) << "TCC: the runtime's figure stays";
  EXPECT_EQ(plans[1].used_mb, 222u);
  EXPECT_EQ(plans[0].compute_processes, 2);
  EXPECT_EQ(plans[1].compute_processes, 1);
  EXPECT_EQ(plans[0].pcie_link_width, 16);
  EXPECT_EQ(plans[1].pcie_link_width, 8);
  EXPECT_EQ(plans[2].free_mb, 111u) << "no library device on bus 9";

  uint64_t free_mb = 0;
  int32_t model = -1;
  nvml_device_memory(5, free_mb, model);
  // A direct query does report the library's figure for the TCC device, 7000 MB, though its plan
  // above kept 111.
  EXPECT_EQ(free_mb, 7000u);
  EXPECT_EQ(model, 1);
  uint64_t mb = 0;
  nvml_process_memory(3, mb);
  EXPECT_EQ(mb, 300u) << "this process's memory on the device";
  // Cleared so that the 300 from bus 3 cannot carry over into the next check.
  mb = 0;
  nvml_process_memory(5, mb);
  EXPECT_EQ(mb, 0u) << "a used-memory figure marked unavailable";
  std::string driver, library;
  EXPECT_TRUE(nvml_version_texts(driver, library));
  EXPECT_EQ(driver, "999.12");
  EXPECT_EQ(library, "13.999.12");
  auto initialised = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "fake_nvml_initialised"));
  EXPECT_EQ(initialised(), 0) << "every query shuts the library down again";
}

TEST_F(ManagementLibrary, ClocksAreRaisedWhereAllowedAndResetOnlyForTheOnlyProcess) {
  EXPECT_TRUE(nvml_set_max_clocks(3, true));
  // The targets are the record's 1500 and 6000, not the 1000 and 5000 listed before them.
  EXPECT_EQ(d_[0].set_sm, 1500u);
  EXPECT_EQ(d_[0].set_memory, 6000u);
  EXPECT_FALSE(nvml_set_max_clocks(5, true)) << "this user may not set the clocks: passed over";
  EXPECT_EQ(d_[1].set_sm, 0u);
  // The record of bus 3 lists process 77 beside this one, which blocks the reset.
  EXPECT_FALSE(nvml_set_max_clocks(3, false)) << "another process on the device: its clocks stay";
  EXPECT_EQ(d_[0].resets, 0);
  EXPECT_TRUE(nvml_set_max_clocks(5, false)) << "this process alone";
  EXPECT_EQ(d_[1].resets, 1);
  EXPECT_FALSE(nvml_set_max_clocks(9, true)) << "no device on the bus";
}

TEST(ManagementLibraryAbsent, WithoutTheLibraryOrWithAnEntryMissingNothingChanges) {
  // The first path cannot be opened; the second opens but lacks an entry. Both must leave the
  // binding unloaded and later calls without effect.
  for (const char* path : {"/nonexistent/libnvidia-ml.so.1", FAKE_MANAGEMENT_LIBRARY_PARTIAL}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(nvml_load(path));
    EXPECT_FALSE(nvml_loaded);
    std::vector<DevicePlan> plans(1);
    plans[0].pci_bus_id = 3;
    plans[0].free_mb = 111;
    nvml_fill_device_plans(plans);
    EXPECT_EQ(plans[0].free_mb, 111u);
    EXPECT_EQ(plans[0].compute_processes, 0);
    uint64_t free_mb = 0;
    // The fake devices use models 0 and 1, so -1 surviving the call shows that nothing was
    // written.
    int32_t model = -1;
    nvml_device_memory(3, free_mb, model);
    EXPECT_EQ(model, -1);
    EXPECT_FALSE(nvml_set_max_clocks(3, true));
    std::string driver, library;
    EXPECT_FALSE(nvml_version_texts(driver, library));
  }
  ::unsetenv("KESTOVA_GPU_MANAGEMENT_LIBRARY");
  EXPECT_FALSE(nvml_load()) << "the emulated build loads only a library it is given";
  ::setenv("KESTOVA_GPU_MANAGEMENT_LIBRARY", FAKE_MANAGEMENT_LIBRARY, 1);
  EXPECT_TRUE(nvml_load());
  // The binding's state is global to the process, so it is unloaded before other tests run.
  nvml_unload();
  ::unsetenv("KESTOVA_GPU_MANAGEMENT_LIBRARY");
}

}  // namespace
