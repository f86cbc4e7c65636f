// Cost of the device stress job with the hypoelastic test unit: a block of
// 50^3 linear hexahedra (10^6 points), one material, on 1 and 2 emulated
// devices (one slice a device, the slices' jobs on threads of their own,
// as the device workers run them).
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "gpu/kernels/material_test_elastic.h"
#include "gpu/stress_job.h"
#include "platform/device_emulation.h"
#include "state/material_slots.h"

namespace {

// Eight points an element make 125000 elements 10^6 points, the count by which every per-point
// array below is sized.
constexpr uint32_t points = 8;
constexpr uint64_t history_size = 10;

// The block is filled in host memory first and then copied over. It is allocated on the calling
// thread's current device, so the caller must select the device beforehand.
template <typename T>
T* device_block(uint64_t count, T value) {
  void* block = nullptr;
  cudaMalloc(&block, count * sizeof(T));
  std::vector<T> values(count, value);
  cudaMemcpy(block, values.data(), count * sizeof(T), cudaMemcpyHostToDevice);
  return static_cast<T*>(block);
}

// One device's slice of `elements` elements, its arrays and job state.
struct BenchSlice {
  int32_t device;
  // These stay ahead of the host vectors: members are initialised in declaration order, and the
  // sizes of host_history, staging and host_damage are computed from ips.
  uint64_t elements, ips;
  MaterialGroup group;
  std::vector<double> mat_parm = std::vector<double>(100, 0.0);
  std::vector<double> host_stiffness, host_history, staging;
  std::vector<int32_t> host_fail;
  std::vector<float> host_damage;
  std::vector<void*> blocks;
  StressJobArrays arrays;
  StressParam record{};
  StressJobState state;

  // Every block is noted in blocks, from which the destructor frees it; memory taken by calling
  // device_block directly would not be released.
  template <typename T>
  T* block(uint64_t count, T value) {
    T* b = device_block(count, value);
    blocks.push_back(b);
    return b;
  }

  // Builds the slice on its own device. The arrays and the record keep raw pointers into this
  // object (group, mat_parm, the host vectors), so a slice must not be copied or moved, nor its
  // vectors resized, once it is built.
  BenchSlice(int32_t device_id, uint64_t count)
      : device(device_id),
        elements(count),
        ips(count * points),
        host_stiffness(6 * count, 0.0),
        host_history(ips * history_size, 293.0),
        staging(ips, 0.0),
        host_fail(count, 0),
        host_damage(ips, 0.0f) {
    cudaSetDevice(device);
    // Slot numbers count from 1 and the vector from 0, hence the - 1.
    mat_parm[slot_elastic_shear_modulus - 1] = 80e9;
    mat_parm[slot_bulk_modulus - 1] = 160e9;
    group.material_type = 1;
    group.element_count = static_cast<int32_t>(count);
    group.history_size = history_size;
    group.traits = material_unit_traits(1);
    arrays.family = 2;
    arrays.ips_per_element = points;
    arrays.element_count = elements;
    arrays.ip_count = ips;
    arrays.elem_fail = block<int32_t>(elements, 0);
    arrays.elem_rigid = block<int32_t>(elements, 0);
    arrays.elem_stiffness = block<double>(6 * elements, 0.0);
    arrays.ip_fail = block<int32_t>(ips, 0);
    // Every point gets the same strain and increment. Nothing refills these arrays between runs,
    // so whatever a run writes into them is what the next one starts from.
    arrays.strain = block<double>(6 * ips, 1e-4);
    arrays.strain_inc = block<double>(6 * ips, 1e-6);
    arrays.stress = block<double>(6 * ips, 0.0);
    arrays.stress_copy = block<double>(6 * ips, 0.0);
    arrays.volume0 = block<double>(ips, 1e-6);
    arrays.volume = block<double>(ips, 1e-6);
    arrays.history = block<double>(history_size * ips, 0.0);
    arrays.ip_work = block<double>(ips, 0.0);
    arrays.ip_shear = block<double>(ips, 0.0);
    arrays.ip_bulk = block<double>(ips, 0.0);
    arrays.ip_work_c = block<double>(ips, 0.0);
    arrays.ip_work_d = block<double>(ips, 0.0);
    arrays.temperature = block<double>(ips, 0.0);
    arrays.ip_damage = block<float>(ips, 0.0f);
    arrays.ip_energy = block<float>(ips, 0.0f);
    arrays.host_history = host_history.data();
    arrays.staging = staging.data();
    arrays.groups = &group;
    arrays.group_count = 1;
    arrays.all_rigid = false;
    record.fail = host_fail.data();
    record.stiffness = host_stiffness.data();
    record.mat_parm = mat_parm.data();
    record.damage = host_damage.data();
    record.thermal = 1;
    record.damage_output = 1;
    record.time_step = 1e-7;
    record.sim_time = 1e-5;
    create_stress_job_state(state, 1, true);
  }
  // The current device may be another slice's by now, so the slice's own is selected again before
  // its job state and blocks are released.
  ~BenchSlice() {
    cudaSetDevice(device);
    destroy_stress_job_state(state);
    for (void* b : blocks) cudaFree(b);
  }
  void run() {
    // The current device belongs to the thread, and each iteration runs the slice on a new one, so
    // the selection the constructor made does not carry over.
    cudaSetDevice(device);
    run_stress_job(arrays, record, state);
  }
};

void BM_StressJobHexlBlock(benchmark::State& state) {
  const int32_t devices = static_cast<int32_t>(state.range(0));
  device_emulation::configure_devices(std::vector<device_emulation::EmulatedDevice>(static_cast<size_t>(devices)));
  // The unit goes in before the slices are built, because their constructor asks for the traits of
  // material type 1.
  install_test_elastic_unit(1);
  const uint64_t elements = 50 * 50 * 50;
  // Held by pointer so that growth of the vector leaves each slice, and the addresses taken inside
  // it, in place.
  std::vector<std::unique_ptr<BenchSlice>> slices;
  // The division is whole: 125000 elements give 62500 a slice on two devices. A device count that
  // does not divide 125000 would lose the remainder, while the item count below still takes the
  // full block.
  for (int32_t d = 0; d < devices; ++d)
    slices.push_back(std::make_unique<BenchSlice>(d, elements / static_cast<uint64_t>(devices)));
  // Starting and joining the threads is part of the measured time, and an iteration lasts as long
  // as its slowest slice. The join also keeps two runs of one slice from overlapping.
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (auto& slice : slices) workers.emplace_back([&slice] { slice->run(); });
    for (std::thread& worker : workers) worker.join();
  }
  // An item is one integration point: 125000 * 8 = 10^6 an iteration, whatever the number of
  // devices.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * elements * points));
  // Releases the device memory while the devices are still configured and before the unit's
  // installation is changed.
  slices.clear();
  install_test_elastic_unit(1, false);
}
// Real time is needed because the work runs on the worker threads; the CPU time of the main thread
// would mostly leave it out.
BENCHMARK(BM_StressJobHexlBlock)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
