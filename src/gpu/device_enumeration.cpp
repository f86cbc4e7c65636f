/*
 * Lists the CUDA devices of the machine, measures them and puts them in order for a run.
 * enumerate_device_plans builds one record per capable device, lets the management library add to
 * it and then links the peers; plan_devices sorts those records. enumerate_devices is a separate,
 * lighter path that asks only for free memory, with a time limit per device. Code that changes the
 * calling thread's current device keeps current_device_cache in step, because select_device relies
 * on it to skip runtime calls.
 */
#include "gpu/device_enumeration.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "gpu/cuda_checks.h"
#include "gpu/management_library.h"
#include "platform/device_api.h"
#include "state/run_control.h"

namespace {

bool capable(int32_t major, int32_t minor) {
  // Needs its own test, since the emulation device's huge numbers would pass the comparison below.
  // There 1.3 gives 13 and is refused, while 2.0 gives 20 and is accepted.
  if (major == 9999 && minor == 9999) return false;
  return major * 10 + minor >= 20;
}

// The device count; 0 after any error but the old-driver one, which stops.
int32_t device_count_or_stop() {
  int count = 0;
  const cudaError_t code = cudaGetDeviceCount(&count);
  if (code == cudaErrorInsufficientDriver) {
    std::fprintf(stderr, " Error: CUDA Driver and Runtime version may be mismatched.\n        Please, visit %s and download the latest driver.\n",
                 gpu_support_address);
    std::fflush(stderr);
    exit_program(1);
  }
  // Other errors are treated as finding no device, so a caller that gets a value back can rely on
  // at least 1.
  if (code != cudaSuccess) count = 0;
  if (count == 0) {
    std::fprintf(stderr, " Error: No device supporting CUDA\n");
    std::fflush(stderr);
    exit_program(1);
  }
  return count;
}

int32_t attribute(cudaDeviceAttr which, int32_t device) {
  int value = 0;
  // A failed query reads as 0, so callers see a device without a kernel time-out, or one with
  // clock rate and performance 0.
  if (cudaDeviceGetAttribute(&value, which, device) != cudaSuccess) return 0;
  return value;
}

}  // namespace

void select_device(int32_t device) {
  // The thread may already have a current device set by other means, so the first use asks the
  // runtime instead of assuming device 0.
  if (current_device_cache == -1) {
    int current = 0;
    cudaGetDevice(&current);
    current_device_cache = current;
  }
  if (device == current_device_cache) return;
  cudaSetDevice(device);
  current_device_cache = device;
}

int32_t cores_per_sm(int32_t major, int32_t minor) {
  struct Entry {
    int32_t key, cores;
  };
  static constexpr Entry table[] = {{0x20, 32},  {0x21, 48},  {0x30, 192}, {0x32, 192}, {0x35, 192},
                                    {0x37, 192}, {0x50, 128}, {0x52, 128}, {0x53, 128}, {0x60, 64},
                                    {0x61, 128}, {0x62, 128}};
  // One hex digit each for major and minor: 3.5 gives (3 << 4) + 5 = 0x35, which finds 192 cores.
  const int32_t key = (major << 4) + minor;
  for (const Entry& e : table)
    if (e.key == key) return e.cores;
  // The last entry doubles as the default, so a new entry placed at the end would change the
  // result for unlisted capabilities.
  return table[std::size(table) - 1].cores;
}

int32_t count_capable_devices(const char* file, int32_t line) {
  int count = 0;
  check_cuda(cudaGetDeviceCount(&count), file, line);
  int32_t capable_count = 0;
  for (int d = 0; d < count; ++d) {
    cudaDeviceProp properties{};
    // A device whose properties cannot be read is left out of the count instead of ending the run.
    if (cudaGetDeviceProperties(&properties, d) != cudaSuccess) continue;
    if (capable(properties.major, properties.minor)) ++capable_count;
  }
  return capable_count;
}

void enumerate_device_plans(std::vector<DevicePlan>& plans) {
  plans.clear();
  const int32_t count = device_count_or_stop();
  for (int32_t d = 0; d < count; ++d) {
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, d) != cudaSuccess) continue;
    if (!capable(properties.major, properties.minor)) continue;
    // cudaMemGetInfo reports on the current device, so each device is made current first. The last
    // capable one stays current on the calling thread after the loop, and the cache records that.
    cudaSetDevice(d);
    current_device_cache = d;
    size_t free_bytes = 0, total_bytes = 0;
    cudaMemGetInfo(&free_bytes, &total_bytes);
    DevicePlan plan{};
    // Copies as many bytes as the plan's field holds, so the source field must be at least that
    // long; the next line ends a name that was cut.
    std::memcpy(plan.name, properties.name, sizeof plan.name);
    plan.name[sizeof plan.name - 1] = 0;
    plan.device_id = d;
    plan.pci_bus_id = properties.pciBusID;
    plan.free_mb = free_bytes >> 20;
    plan.used_mb = (total_bytes - free_bytes) >> 20;
    plan.kernel_timeout = attribute(cudaDevAttrKernelExecTimeout, d);
    plan.major = properties.major;
    plan.minor = properties.minor;
    // Cores times multiprocessors times the clock in kHz, taken down to MHz. The 64-bit first
    // factor is needed: 128 * 20 * 1733000 = 4436480000 exceeds 32 bits, while the final 4436480
    // fits.
    const int64_t performance = int64_t{cores_per_sm(properties.major, properties.minor)} *
                                properties.multiProcessorCount * attribute(cudaDevAttrClockRate, d) / 1000;
    plan.performance = static_cast<int32_t>(performance);
    // These values stand when the management library is not loaded; -1 marks an empty peer slot
    // and a device without peers.
    plan.compute_processes = 0;
    for (int32_t& peer : plan.peer_ids) peer = -1;
    plan.peer_group_key = -1;
    plan.pcie_link_width = 0;
    plans.push_back(plan);
  }
  // Has to run before the peer loop, whose group key reads compute_processes.
  if (nvml_loaded) nvml_fill_device_plans(plans);
  for (DevicePlan& d : plans) {
    int32_t slot = 0;
    for (const DevicePlan& i : plans) {
      if (i.device_id == d.device_id) continue;
      int can = 0;
      check_cuda(cudaDeviceCanAccessPeer(&can, d.device_id, i.device_id), "gpu_api", 780);
      if (can == 0) continue;
      // A device with more peers than slots keeps its first four.
      if (slot < 4) d.peer_ids[slot++] = i.device_id;
      // Both devices of a pair compute the same key, so sorting by it brings them together: idle
      // devices 2 and 3 each get 3 + 10 * 2 = 23, and one compute process on either raises both to
      // 123. With several peers, the last one in list order sets the key.
      d.peer_group_key = std::max(d.device_id, i.device_id) + 10 * std::min(d.device_id, i.device_id) +
                         100 * (d.compute_processes + i.compute_processes);
    }
  }
}

bool all_devices_have_kernel_timeout() {
  int count = 0;
  check_cuda(cudaGetDeviceCount(&count), "gpu_api", 667);
  for (int d = 0; d < count; ++d) {
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, d) != cudaSuccess) continue;
    if (!capable(properties.major, properties.minor)) continue;
    if (attribute(cudaDevAttrKernelExecTimeout, d) == 0) return false;
  }
  return true;
}

namespace {

// What a query thread reports. Owned jointly by the enumeration and the
// thread: a thread that reports after its time-out writes into its own
// copy, which the enumeration has let go.
struct MemoryQuery {
  std::mutex lock;
  std::condition_variable done_signal;
  // Tells a real answer from a spurious wake-up, and lets the waiter see an answer that came
  // before it began to wait.
  bool done = false;
  size_t free_bytes = 0;
  size_t used_bytes = 0;
};

}  // namespace

void enumerate_devices(std::vector<std::pair<int32_t, uint64_t>>& devices, double timeout_seconds) {
  devices.clear();
  const int32_t count = device_count_or_stop();
  // Zero marks a device as unusable: one skipped below, one that did not answer in time and one
  // with less than 1 MB free all keep it.
  std::vector<uint64_t> free_mb(static_cast<size_t>(count), 0);
  std::vector<int32_t> watchdog(static_cast<size_t>(count), 0);
  for (int32_t d = 0; d < count; ++d) {
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, d) != cudaSuccess) continue;
    if (!capable(properties.major, properties.minor)) continue;
    watchdog[static_cast<size_t>(d)] = attribute(cudaDevAttrKernelExecTimeout, d);
    auto query = std::make_shared<MemoryQuery>();
    // The query thread has its own current device, so the caller's stays unchanged. It is detached
    // because joining would wait for a stuck driver call without limit.
    std::thread([query, d] {
      cudaSetDevice(d);
      size_t free_bytes = 0, total_bytes = 0;
      cudaMemGetInfo(&free_bytes, &total_bytes);
      // Locked only after the runtime calls. wait_for must take the lock again before it returns,
      // so holding it during a slow call would defeat the time-out.
      std::lock_guard<std::mutex> guard(query->lock);
      query->free_bytes = free_bytes;
      query->used_bytes = total_bytes - free_bytes;
      query->done = true;
      query->done_signal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(query->lock);
    // Devices are waited for one after another, so four silent devices at 60 seconds each take 240
    // seconds.
    if (query->done_signal.wait_for(guard, std::chrono::duration<double>(timeout_seconds),
                                    [&] { return query->done; }))
      free_mb[static_cast<size_t>(d)] = query->free_bytes >> 20;
  }
  const bool all_watchdog = all_devices_have_kernel_timeout();
  for (int32_t d = 0; d < count; ++d) {
    uint64_t mb = free_mb[static_cast<size_t>(d)];
    if (mb == 0) continue;
    // With one watchdog device and one without, only the latter is listed; if all capable devices
    // have the flag, they are all kept.
    if (watchdog[static_cast<size_t>(d)] != 0 && !all_watchdog && count >= 2) mb = 0;
    if (mb != 0) devices.emplace_back(d, mb);
  }
}

void set_selected_gpu_ids(const int32_t* ids, int32_t count) {
  selected_gpu_ids.clear();
  for (int32_t k = 0; k < count; ++k) selected_gpu_ids.push_back(ids[k]);
}

void get_selected_gpu_ids(std::vector<int32_t>& ids) { ids = selected_gpu_ids; }

uint64_t device_memory_info(int32_t device, int32_t pci_bus) {
  uint64_t library_mb = 0;
  // Stays -1 when the library is not loaded, which leads to the runtime's figure below; only a
  // reported 0 returns the library's.
  int32_t driver_model = -1;
  if (nvml_loaded) nvml_device_memory(pci_bus, library_mb, driver_model);
  if (driver_model == 0) return library_mb;
  // The compute-only driver model, or no figure from the library: the
  // runtime's own, less the reserve kept free on every device.
  select_device(device);
  size_t free_bytes = 0, total_bytes = 0;
  check_cuda(cudaMemGetInfo(&free_bytes, &total_bytes), "gpu_api", 903);
  const uint64_t mb = free_bytes >> 20;
  // The comparison prevents unsigned wrap-around: 8000 MB free with a reserve of 600 gives 7400,
  // but 500 MB free gives 0.
  return mb > tcc_reserve_mb ? mb - tcc_reserve_mb : 0;
}

int32_t max_grid_size_x() {
  // Zero means not asked yet, so a query that leaves 0 is repeated at the next call. Threads
  // arriving together may each ask the runtime.
  static std::atomic<int32_t> cached{0};
  int32_t value = cached.load();
  if (value != 0) return value;
  int device = 0;
  cudaGetDevice(&device);
  cudaDeviceProp properties{};
  cudaGetDeviceProperties(&properties, device);
  value = properties.maxGridSize[0];
  cached = value;
  return value;
}

int32_t plan_devices(int32_t preferred, int32_t criterion, const std::vector<int32_t>& requested,
                     uint32_t requested_count, std::vector<DevicePlan>& all_plans,
                     std::vector<DevicePlan>& result) {
  enumerate_device_plans(all_plans);
  // Plans equal in both the criterion and the link width compare as equivalent, and stable_sort
  // then keeps their device order.
  auto before = [criterion](const DevicePlan& a, const DevicePlan& b) {
    switch (criterion) {
      case 0:
        if (a.free_mb != b.free_mb) return a.free_mb > b.free_mb;
        break;
      case 1:
        if (a.performance != b.performance) return a.performance > b.performance;
        break;
      case 2:
        if (a.compute_processes != b.compute_processes) return a.compute_processes < b.compute_processes;
        break;
      case 3:
        if (a.peer_group_key != b.peer_group_key) return a.peer_group_key < b.peer_group_key;
        break;
      default:
        return false;
    }
    return a.pcie_link_width > b.pcie_link_width;
  };
  auto append_sorted = [&](std::vector<DevicePlan> rest) {
    std::stable_sort(rest.begin(), rest.end(), before);
    // Adds to the end of result, which is never cleared here, so the caller should pass it in
    // empty.
    result.insert(result.end(), rest.begin(), rest.end());
  };
  if (!requested.empty()) {
    // An id that matches no capable device is skipped, and one given twice is listed twice.
    for (int32_t id : requested)
      for (const DevicePlan& plan : all_plans)
        if (plan.device_id == id) {
          result.push_back(plan);
          break;
        }
    std::vector<DevicePlan> rest;
    for (const DevicePlan& plan : all_plans)
      if (std::find(requested.begin(), requested.end(), plan.device_id) == requested.end()) rest.push_back(plan);
    append_sorted(rest);
  } else if (preferred != -1) {
    // If the preferred device is not among the plans, nothing is placed first and the whole list
    // is simply sorted.
    std::vector<DevicePlan> rest;
    bool placed = false;
    for (const DevicePlan& plan : all_plans) {
      if (!placed && plan.device_id == preferred) {
        result.push_back(plan);
        placed = true;
      } else {
        rest.push_back(plan);
      }
    }
    append_sorted(rest);
  } else {
    const bool any_free_of_watchdog =
        std::any_of(all_plans.begin(), all_plans.end(), [](const DevicePlan& p) { return p.kernel_timeout == 0; });
    std::vector<DevicePlan> rest;
    for (const DevicePlan& plan : all_plans)
      if (!any_free_of_watchdog || plan.kernel_timeout == 0) rest.push_back(plan);
    append_sorted(rest);
  }
  uint32_t largest = 0;
  for (const DevicePlan& plan : result) largest = std::max(largest, static_cast<uint32_t>(plan.free_mb));
  // Tested before the count, so a list without free memory gives 2 even when it is also too short.
  // The count below covers the appended rest too: asking for device 5 on a machine with only 0 and
  // 1 still lists two.
  if (result.empty() || largest == 0) return 2;
  if (result.size() < requested_count) return 3;
  return 0;
}
