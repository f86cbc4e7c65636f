// The entry family without a solver, device enumeration, the planner and
// the device selection with its GPU log.
#include <cstdio>
#include <thread>

#include "gpu_solver_support.h"

namespace {

using device_emulation::EmulatedDevice;
using gpu_solver_test::SolverTest;

// Shifting by 20 turns megabytes into bytes. What is not set here keeps the emulation's defaults;
// the 128 * 16 * 1500 expected further down rests on those defaults, 16 multiprocessors at 1500
// MHz.
EmulatedDevice device_of(uint64_t megabytes, int32_t major = 8, int32_t minor = 6) {
  EmulatedDevice d;
  d.memory_bytes = megabytes << 20;
  d.major = major;
  d.minor = minor;
  return d;
}

class GpuEntries : public SolverTest {};

// Address 16 is non-null but not mapped, so an entry that read through one of these pointers would
// crash the test instead of failing quietly. A null pointer would not do: an entry could pass by
// testing its argument for null rather than by testing for the solver.
TEST_F(GpuEntries, WithoutASolverNoEntryReadsItsArguments) {
  auto* bad_i = reinterpret_cast<int32_t*>(16);
  auto* bad_d = reinterpret_cast<double*>(16);
  auto* bad_f = reinterpret_cast<float*>(16);
  void* bad = reinterpret_cast<void*>(16);
  void* const a3[3] = {bad, bad, bad};
  void* const a9[9] = {bad, bad, bad, bad, bad, bad, bad, bad, bad};
  void* const a13[13] = {};
  void* const a14[14] = {};
  void* const a29[29] = {};
  // This must stop the test if it fails: with a solver left over from elsewhere, the calls below
  // would work on the unusable pointers.
  ASSERT_EQ(gpu_solver_instance, nullptr);
  gpu_create_element_processing(1, bad_i, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d,
                                bad_f, bad_f, bad_i, bad_d, bad_d, bad_i, bad_i, bad_i, bad_i, bad_d, bad_i, bad_i,
                                bad_d, bad_d, 5, 5, 1, 4, 1, 9, 0, 1, 0, 0);
  gpu_create_conjugate_gradient(bad_f, bad_i, bad_i, 3, 3);
  gpu_create_contact(1, 2, 3, 4, 5, 6, bad_i, bad_i, bad_i, bad_i, bad_i, bad_i, bad_f, bad_d);
  gpu_create_particles(1, 2, 3, 4.0, a3, 1, a9);
  gpu_solver_setup();
  gpu_element_kinematics(1, bad_i, bad_d, bad_d, bad_d, bad_d, bad_d, bad_d);
  gpu_element_stress(1, bad_i, bad_d, bad_d, bad_d, bad_d, bad_d, bad_f, 0, 0, 1.0, 1.0);
  gpu_element_forces(1, bad_d, bad_d, bad_d, bad_d, bad_d, 1.0, 1.0);
  gpu_get_element_data(1, 6, 1, bad_d);
  gpu_get_element_array(1, 6, bad_d);
  gpu_get_element_array_energy(1, 13, bad_f);
  gpu_set_element_array(1, 1, bad_d);
  gpu_set_element_values(1, 13, bad_f);
  gpu_send_nodal_vector(bad_d);
  gpu_clear_forces();
  gpu_gather_forces(bad_d, bad_d);
  gpu_wait_and_add_forces(bad_d);
  gpu_cg_solve(bad_d, bad_d, bad_i);
  gpu_cg_copy(bad_f);
  gpu_particles_step(a29, 1.0, 1.0, 1.0, 1, 1);
  gpu_contact_prepare(a13, 1, bad, 1.0, 1.0);
  gpu_contact_search(a14, 1.0, bad, bad, 1, 1.0, 1.0);
  gpu_contact_forces(bad_i, bad_i, bad_i, bad_f);
  gpu_contact_sync();
  // Shutting down and flushing the log have to cope with an absent solver too, since both can be
  // reached when none was made.
  gpu_solver_destroy();
  gpu_solver_flush_log_at_exit();
  EXPECT_EQ(gpu_solver_instance, nullptr);
  EXPECT_TRUE(journal_lines().empty());
}

// gpu_allocated_bytes is a global counter. Its value is kept in before and put back at the end, so
// that other tests find it as it was.
TEST_F(GpuEntries, TheMemoryEstimate) {
  const uint64_t before = gpu_allocated_bytes;
  // The estimate adds to the number passed in: 4 plus 3 whole MB gives 7, and the odd 5 bytes are
  // dropped. This needs before to be small enough that it and the 5 bytes do not fill another
  // megabyte.
  gpu_allocated_bytes = before + (uint64_t{3} << 20) + 5;
  int32_t mb = 4;
  gpu_memory_estimate(mb);
  EXPECT_EQ(mb, 7) << "without a solver: the tracked total in whole MB added";
  gpu_allocated_bytes = 0;
  mb = 0;
  gpu_memory_estimate(mb);
  EXPECT_EQ(mb, 0) << "nothing tracked, no solver";
  // A solver with no component plans no nodal vector, yet reports 1 MB.
  GpuSolver& solver = create(100, 2);
  mb = 0;
  gpu_memory_estimate(mb);
  EXPECT_EQ(mb, 1);
  // 300,000 degrees of freedom: 2.4 MB a vector, two 2 MiB blocks; two
  // vectors on each of two devices.
  gpu_solver_destroy();
  // A second reference is needed because the first solver has been destroyed and its reference may
  // no longer be used.
  GpuSolver& big = create(100000, 2);
  (void)solver;
  // The family is tiny, four elements; it is there to give the solver a component, without which
  // no nodal vector is planned. The 16 MB come from the vectors: 2 blocks * 2 MB * 2 vectors * 2
  // devices.
  gpu_solver_test::FamilyArrays family(4, 4, 1, 10);
  big.create_element_processing(1, family.record);
  EXPECT_EQ(big.memory_estimate_mb(), 16u);
  mb = 0;
  gpu_memory_estimate(mb);
  EXPECT_EQ(mb, 16);
  gpu_allocated_bytes = before;
}

TEST(DeviceTables, CoresPerMultiprocessor) {
  EXPECT_EQ(cores_per_sm(2, 0), 32);
  EXPECT_EQ(cores_per_sm(2, 1), 48);
  EXPECT_EQ(cores_per_sm(3, 7), 192);
  EXPECT_EQ(cores_per_sm(6, 0), 64);
  EXPECT_EQ(cores_per_sm(6, 1), 128);
  EXPECT_EQ(cores_per_sm(8, 6), 128) << "not listed: the last entry's";
}

class DeviceEnumeration : public SolverTest {};

// The 1.3 device gets no plan, yet the others keep the numbers the runtime gave them, so plans[0]
// is device 1. Performance is cores per multiprocessor times multiprocessors times the clock in
// MHz: 1,000,000 kHz counts as 1000, giving 1,280,000 for the first plan.
TEST_F(DeviceEnumeration, OnlyCapableDevicesArePlannedWithTheirPerformance) {
  EmulatedDevice old = device_of(256, 1, 3), pascal = device_of(512, 6, 1), ampere = device_of(1024);
  pascal.multiprocessors = 10;
  pascal.clock_khz = 1000000;
  use_records({old, pascal, ampere});
  std::vector<DevicePlan> plans;
  enumerate_device_plans(plans);
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].device_id, 1);
  EXPECT_EQ(plans[0].performance, 128 * 10 * 1000);
  EXPECT_EQ(plans[0].free_mb, 512u);
  EXPECT_EQ(plans[0].pci_bus_id, 2);
  EXPECT_EQ(plans[1].device_id, 2);
  EXPECT_EQ(plans[1].performance, 128 * 16 * 1500) << "capability 8.6: 128 cores a multiprocessor";
  EXPECT_EQ(count_capable_devices("test", 1), 2);
}

TEST_F(DeviceEnumeration, PeersAndTheirGroupKeys) {
  use_devices(3, 64);
  std::vector<DevicePlan> plans;
  enumerate_device_plans(plans);
  ASSERT_EQ(plans.size(), 3u);
  // A plan has four peer slots, and those without a peer hold -1.
  EXPECT_EQ(std::vector<int32_t>(plans[0].peer_ids, plans[0].peer_ids + 4), (std::vector<int32_t>{1, 2, -1, -1}));
  EXPECT_EQ(plans[0].peer_group_key, 2) << "the key of its last peer, device 2";
  // The expected keys fit one rule, applied to a device and its last peer: the larger number plus
  // ten times the smaller. Device 0 with 2 gives 2, device 1 with 2 gives 12, and device 2 with 1
  // gives 12 again, so devices 1 and 2 share a key.
  EXPECT_EQ(plans[1].peer_group_key, 2 + 10 * 1);
  EXPECT_EQ(plans[2].peer_group_key, 2 + 10 * 1);
  // A device with six peers keeps the first four.
  use_devices(7, 16);
  // The vector still holds the three earlier plans. The check on plans[0] passes only if the call
  // replaces them rather than appending.
  enumerate_device_plans(plans);
  EXPECT_EQ(std::vector<int32_t>(plans[0].peer_ids, plans[0].peer_ids + 4), (std::vector<int32_t>{1, 2, 3, 4}));
  // A fifth peer written past the four slots would land in neighbouring fields or in the next
  // plan, which is why the device numbers are read again here.
  EXPECT_EQ(plans[0].device_id, 0) << "the next plan's record is intact";
  EXPECT_EQ(plans[1].device_id, 1);
  // The key still comes from the last peer, device 6, although only peers 1 to 4 were stored.
  EXPECT_EQ(plans[0].peer_group_key, 6);
}

// A device with a kernel time-out is left out as long as some other device has none. When all of
// them have one, all are listed, since otherwise nothing would be left to run on.
TEST_F(DeviceEnumeration, TheWatchdogFilterAndLateQueries) {
  EmulatedDevice watched = device_of(100), free_device = device_of(200);
  watched.kernel_timeout = 1;
  std::vector<std::pair<int32_t, uint64_t>> devices;
  struct Case {
    std::vector<EmulatedDevice> devices;
    std::vector<int32_t> listed;
  };
  const Case cases[] = {{{watched, free_device}, {1}}, {{watched, watched}, {0, 1}}, {{watched}, {0}}};
  for (const Case& c : cases) {
    use_records(c.devices);
    enumerate_devices(devices);
    std::vector<int32_t> ids;
    for (const auto& [id, mb] : devices) ids.push_back(id);
    EXPECT_EQ(ids, c.listed);
  }
  use_records({free_device});
  enumerate_devices(devices);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].second, 200u);
  // A query that reports after its time-out is left out and writes into
  // storage of its own.
  enumerate_devices(devices, 0.0);
  // These 100 ms give a late query time to finish while devices is still alive, so a stray write
  // into it would have a chance to show. Whether the query beats a time-out of zero is a matter of
  // timing, so both an empty list and one entry are accepted.
  for (int k = 0; k < 20; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LE(devices.size(), 1u);
}

TEST_F(DeviceEnumeration, FreeMemoryWithoutTheManagementLibraryIsTheRuntimes) {
  use_devices(2, 300);
  EXPECT_EQ(device_memory_info(1, 2), 300u);
  // The reserve is a global read when the memory is queried: the same device reports 300 MB before
  // this line and 290 after it.
  tcc_reserve_mb = 10;
  EXPECT_EQ(device_memory_info(1, 2), 290u) << "less the reserve";
  EXPECT_EQ(device_memory_info(0, 1), 290u);
}

class DevicePlanner : public SolverTest {};

// The four devices differ in memory and clock alone, and the two rankings disagree: 3, 1, 2, 0 by
// memory and 0, 2, 3, 1 by clock. The order returned therefore tells which criterion was applied.
TEST_F(DevicePlanner, OrderAndStatus) {
  EmulatedDevice d0 = device_of(1000), d1 = device_of(3000), d2 = device_of(2000), d3 = device_of(4000);
  d0.clock_khz = 4000000;
  d1.clock_khz = 1000000;
  d2.clock_khz = 3000000;
  d3.clock_khz = 2000000;
  use_records({d0, d1, d2, d3});
  // A preferred number of -1 means no preference. The order field is not used for the row with
  // three requested numbers, whose expectation stands in the loop.
  struct Case {
    int32_t preferred, criterion;
    std::vector<int32_t> requested;
    uint32_t count;
    std::vector<int32_t> order;
    int32_t status;
  };
  const Case cases[] = {
      {-1, 0, {}, 1, {3, 1, 2, 0}, 0},     // most free memory first
      {-1, 1, {}, 1, {0, 2, 3, 1}, 0},     // performance
      {-1, 1, {2, 0}, 2, {2, 0, 3, 1}, 0}, // requested first, the rest by performance
      {-1, 1, {2, 7, 2}, 2, {}, 0},
      {1, 0, {}, 1, {1, 3, 2, 0}, 0},      // preferred first
      {-1, 7, {}, 1, {0, 1, 2, 3}, 0},     // unknown criterion: device order
      {-1, 0, {}, 5, {3, 1, 2, 0}, 3},     // fewer devices than asked for
  };
  for (const Case& c : cases) {
    std::vector<DevicePlan> all, result;
    const int32_t status = plan_devices(c.preferred, c.criterion, c.requested, c.count, all, result);
    std::vector<int32_t> ids;
    for (const DevicePlan& p : result) ids.push_back(p.device_id);
    // The number of requested devices picks out the row {2, 7, 2}. Any new row with three
    // requested numbers would also be compared with the fixed list below, so it would need a
    // different test here.
    if (c.requested.size() == 3) {
      // A number without a plan adds nothing; one given twice, twice.
      EXPECT_EQ(ids, (std::vector<int32_t>{2, 2, 0, 3, 1})) << "criterion " << c.criterion;
    } else {
      EXPECT_EQ(ids, c.order) << "criterion " << c.criterion;
    }
    // Status 3 does not empty the result: asked for five devices, the planner still returns all
    // four in order.
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(all.size(), 4u);
  }
  EmulatedDevice watched = device_of(5000);
  watched.kernel_timeout = 1;
  use_records({watched, d1});
  std::vector<DevicePlan> all, result;
  EXPECT_EQ(plan_devices(-1, 0, {}, 1, all, result), 0);
  ASSERT_EQ(result.size(), 1u) << "the watchdog device is left out";
  EXPECT_EQ(result[0].device_id, 1);
  // The result still holds the previous plan; it is emptied so that the size checked below counts
  // the next call's devices alone.
  result.clear();
  EXPECT_EQ(plan_devices(0, 0, {}, 1, all, result), 0);
  EXPECT_EQ(result.size(), 2u) << "a preferred device is listed whatever its watchdog";
  // A capable device with 0 MB gives status 2, distinct from the 3 for too few devices.
  use_records({device_of(0)});
  result.clear();
  EXPECT_EQ(plan_devices(-1, 0, {}, 1, all, result), 2) << "no device with free memory";
}

class DeviceSelection : public SolverTest {};

// Builds the expected device list for devices 0 to n - 1. The width of 5 pads 512 to two blanks
// and three digits, and the blank before the line break belongs to the log's format, so it must
// stay.
std::string available(int n, int mb) {
  std::string text;
  for (int d = 0; d < n; ++d) {
    char line[100];
    std::snprintf(line, sizeof line, "  Device %d: %5d MB [Kestova emulated device] \n", d, mb);
    text += line;
  }
  return text;
}

TEST_F(DeviceSelection, TheGpuLogOfOneToFourDevices) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    use_devices(n, 512);
    // The emulated devices have just been replaced, so the device number remembered from the round
    // before is dropped.
    current_device_cache = -1;
    GpuSolver& solver = create(10, n);
    solver.setup();
    std::string in_use;
    for (int d = 0; d < n; ++d) in_use += "  Using device " + std::to_string(d) + " [Kestova emulated device]\n";
    // The whole log is compared, not a part of it, so each round also shows that the text of the
    // round before is gone.
    EXPECT_EQ(log(), "\n[ AVAILABLE DEVICES ]\n\n" + available(n, 512) + "\n[ DEVICE(S) IN USE ]\n\n" + in_use +
                         "\n[ INITIAL MEMORY USAGE ]\n\n");
    EXPECT_EQ(selected_gpu_ids.size(), static_cast<size_t>(n));
    EXPECT_EQ(tcc_reserve_mb, n > 1 ? 10u : 0u) << "more than one usable device: the reserve";
    // Destroying the solver does not delete its workers here. The pointers are copied while the
    // solver still exists and deleted once it is gone.
    std::vector<ThreadWorker*> workers = solver.workers;
    gpu_solver_destroy();
    for (ThreadWorker* w : workers) delete w;
    // A reserve of 10 MB carried over would lower the free memory of the next round, whose log is
    // expected to show the full 512 MB.
    tcc_reserve_mb = 0;
  }
}

// The table overrides the count of 1 given to create. Devices are taken in the order in which the
// table first names them, 3, 1, 2, and the repeated 1 adds no worker.
TEST_F(DeviceSelection, TheDeviceTableChoosesTheDevicesAndTheirCount) {
  use_devices(4, 64);
  // Element processing on 3 and 1 (1 twice), contact on 2.
  std::vector<int32_t> table(50, -1);
  table[10] = 3;
  table[11] = 1;
  table[12] = 1;
  table[30] = 2;
  GpuSolver& solver = create(10, 1, 1, 0, table);
  solver.setup();
  EXPECT_EQ(solver.gpu_count, 3);
  EXPECT_EQ(solver.element_gpu_count, 3);
  ASSERT_EQ(solver.workers.size(), 3u);
  EXPECT_EQ(solver.workers[0]->device_id, 3);
  EXPECT_EQ(solver.workers[1]->device_id, 1);
  EXPECT_EQ(solver.workers[2]->device_id, 2);
  EXPECT_EQ(selected_gpu_ids, (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(DeviceSelection, AnElementDeviceGivenTwiceIsOneDevice) {
  use_devices(2, 64);
  std::vector<int32_t> table(50, -1);
  table[10] = 1;
  table[11] = 1;
  GpuSolver& solver = create(10, 1, 1, 0, table);
  gpu_solver_test::FamilyArrays family(5, 4, 1, 10);
  solver.create_element_processing(1, family.record);
  solver.setup();
  EXPECT_EQ(solver.gpu_count, 1);
  EXPECT_EQ(solver.element_gpu_count, 1);
  // One device means one element object. Two would have divided the five elements between objects
  // on the same device.
  ASSERT_EQ(solver.element_processors(1).size(), 1u);
  EXPECT_EQ(solver.element_processors(1)[0]->device(), 1);
}

// Three workers are asked for on a system with one device. Without the option, asking for more
// devices than there are is one of the selection errors tested below.
TEST_F(DeviceSelection, SameDeviceOptionGivesEveryWorkerTheFirstDevice) {
  use_devices(1, 64);
  GpuSolver& solver = create(10, 3, 1, 0x400);
  solver.setup();
  ASSERT_EQ(solver.workers.size(), 3u);
  for (ThreadWorker* w : solver.workers) EXPECT_EQ(w->device_id, 0);
}

TEST_F(DeviceSelection, LogOffWritesTheDevicesToTheConsoleOnly) {
  use_devices(2, 64);
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // solver is created and its removal can be seen.
  std::ofstream(folder_ / "gpu.info") << "old";
  GpuSolver& solver = create(10, 2, 2);
  testing::internal::CaptureStdout();
  solver.setup();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find(" Using device [Kestova emulated device]\n Using device [Kestova emulated device]\n"),
            std::string::npos);
  // The log is read after the shutdown, so a timing report written on the way out would be noticed
  // too.
  gpu_solver_destroy();
  EXPECT_EQ(log(), "") << "switch 2 only truncates";
}

// The three selection errors end the process with exit code 1.
void select_and_keep_console(const std::string& folder, int32_t gpu_count) {
  // The death test matches what the child process writes to stderr, while these messages go to
  // stdout. Sending stdout to a file lets the parent read them after the child has ended; mode w
  // drops the previous case's text.
  std::freopen((folder + "/console.txt").c_str(), "w", stdout);
  int32_t table[50];
  // With no device named in the table, the count alone decides how many devices are wanted.
  for (int32_t& id : table) id = -1;
  gpu_solver_create(4, "1", (folder + "/").c_str(), gpu_count, -1, 0, table, 0, 0, 1);
  gpu_solver_instance->setup();
}

TEST_F(DeviceSelection, TheThreeSelectionErrors) {
  struct Case {
    std::vector<EmulatedDevice> devices;
    int32_t count;
    std::string message;
  };
  // In order: a device below the needed capability, a capable one without free memory, and two
  // usable devices where three are asked for.
  const Case cases[] = {
      {{device_of(64, 1, 0)}, 1, " Error: No CUDA 3.5 (or higher) capable devices found.\n"},
      {{device_of(0)}, 1, " Error: All CUDA 3.5 (or higher) capable devices are either busy or unavailable.\n"},
      {{device_of(64), device_of(64)}, 3,
       " Error: The system contains less number of CUDA 2.0 (or higher) capable devices (2)\n"
       "        than specified for the simulation (3).\n"},
  };
  for (const Case& c : cases) {
    use_records(c.devices);
    // The selection runs in a child process, so its exit does not end the test run. The empty
    // pattern accepts any stderr text; the message itself is checked from the file.
    EXPECT_EXIT(select_and_keep_console(folder_.string(), c.count), testing::ExitedWithCode(1), "");
    EXPECT_NE(gpu_test::read_file(folder_ / "console.txt").find(c.message), std::string::npos)
        << gpu_test::read_file(folder_ / "console.txt");
  }
}

}  // namespace
