/*
 * Reaches the NVIDIA management library at run time, without linking to it, to read device memory,
 * processes and link widths and to raise or reset clocks. nvml_load opens the library and fills
 * one shared table of entry points; until it succeeds, the queries do nothing. Each query then
 * opens its own library session and closes it before returning. Devices are matched by PCI bus
 * number. A value that cannot be read leaves the caller's variable as it was, so callers should
 * set their defaults first.
 */
#include "gpu/management_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The library's calling interface, declared here by us: a status (0 for
// success), devices as opaque handles, and the records it fills.
using NvmlStatus = int32_t;
using NvmlDevice = void*;
constexpr NvmlStatus nvml_success = 0;
constexpr int32_t clock_multiprocessor = 1;
constexpr int32_t clock_memory = 2;
constexpr int32_t restricted_application_clocks = 0;
// The all-ones value marks a process whose memory use is not reported; shifted to megabytes it
// would look like an enormous amount.
constexpr uint64_t unavailable_memory = ~uint64_t{0};
// Capacity of the process lists kept on the stack, also passed to the library as the limit it may
// fill.
constexpr uint32_t process_room = 32;

// The library writes straight into this record, so the order and widths of the fields are fixed:
// 16 bytes of text put domain at offset 16 and bus at offset 20. Only bus is read here.
struct NvmlPciInfo {
  char legacy_bus_id[16];
  uint32_t domain;
  uint32_t bus;
  uint32_t device;
  uint32_t pci_device_id;
  uint32_t pci_subsystem_id;
  char rest[64];  // room for what later versions of the record add
};

// Sizes in bytes. All three fields have the same type, so swapping two would compile and silently
// give wrong figures.
struct NvmlMemory {
  uint64_t total;
  uint64_t free;
  uint64_t used;
};

// Alignment puts used_memory at offset 8 and makes an entry 16 bytes; the library fills an array
// of these, so the size must match as well.
struct NvmlProcess {
  uint32_t pid;
  uint64_t used_memory;
};

// The signatures are not checked against the library, since resolve casts whatever address it
// finds. The pointers are valid only while module stays open, which is why loading and unloading
// reset the whole table at once.
struct NvmlApi {
  void* module = nullptr;
  NvmlStatus (*init)() = nullptr;
  NvmlStatus (*shutdown)() = nullptr;
  NvmlStatus (*device_count)(uint32_t*) = nullptr;
  NvmlStatus (*device_by_index)(uint32_t, NvmlDevice*) = nullptr;
  NvmlStatus (*pci_info)(NvmlDevice, NvmlPciInfo*) = nullptr;
  NvmlStatus (*memory_info)(NvmlDevice, NvmlMemory*) = nullptr;
  NvmlStatus (*driver_model)(NvmlDevice, int32_t*, int32_t*) = nullptr;
  NvmlStatus (*driver_version)(char*, uint32_t) = nullptr;
  NvmlStatus (*library_version)(char*, uint32_t) = nullptr;
  NvmlStatus (*application_clock)(NvmlDevice, int32_t, uint32_t*) = nullptr;
  NvmlStatus (*max_clock)(NvmlDevice, int32_t, uint32_t*) = nullptr;
  NvmlStatus (*api_restriction)(NvmlDevice, int32_t, int32_t*) = nullptr;
  NvmlStatus (*compute_processes)(NvmlDevice, uint32_t*, NvmlProcess*) = nullptr;
  NvmlStatus (*link_width)(NvmlDevice, uint32_t*) = nullptr;
  NvmlStatus (*set_application_clocks)(NvmlDevice, uint32_t, uint32_t) = nullptr;
  NvmlStatus (*reset_application_clocks)(NvmlDevice) = nullptr;
};

NvmlApi nvml_api;
// Keeps the exit handler to a single registration when the library is loaded, unloaded and loaded
// again.
bool unload_registered = false;

// Needs nvml_api.module to be open. A missing name stores null in the entry as well as returning
// false.
template <typename Entry>
bool resolve(Entry& entry, const char* name) {
  entry = reinterpret_cast<Entry>(dlsym(nvml_api.module, name));
  return entry != nullptr;
}

// Walks the library's devices from index 0 and calls visit(device, bus) for
// each until it returns false; a failure to get a device or its PCI record
// ends the walk. False when the library does not start.
template <typename Visit>
bool walk_devices(Visit visit) {
  // Every successful init is paired with the shutdown below, so the loop leaves by break and never
  // by return. Device handles must not be kept beyond the visit.
  if (!nvml_loaded || nvml_api.init() != nvml_success) return false;
  uint32_t count = 0;
  if (nvml_api.device_count(&count) == nvml_success) {
    for (uint32_t index = 0; index < count; ++index) {
      NvmlDevice device = nullptr;
      NvmlPciInfo pci{};
      if (nvml_api.device_by_index(index, &device) != nvml_success) break;
      if (nvml_api.pci_info(device, &pci) != nvml_success) break;
      if (!visit(device, static_cast<int32_t>(pci.bus))) break;
    }
  }
  nvml_api.shutdown();
  // True says that the library started, not that a device was visited or matched.
  return true;
}

}  // namespace

// The file is chosen in this order: the path argument, the environment variable, then the system
// library in a real CUDA build; other builds give up at that point. Once loaded, later calls
// return true and ignore their path.
bool nvml_load(const char* path) {
  if (nvml_loaded) return true;
  std::string file = path != nullptr ? path : "";
  if (file.empty()) {
    const char* named = std::getenv("KESTOVA_GPU_MANAGEMENT_LIBRARY");
    if (named != nullptr && *named != '\0') {
      file = named;
    } else {
#if defined(KESTOVA_REAL_CUDA)
      file = "libnvidia-ml.so.1";
#else
      return false;
#endif
    }
  }
  nvml_api = NvmlApi{};
  // RTLD_NOW makes unresolved symbols fail here instead of at a first call later, and RTLD_LOCAL
  // keeps the library's names out of later symbol lookups.
  nvml_api.module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (nvml_api.module == nullptr) return false;
  // The older entry is tried only when the newer one is missing; whether either was found is
  // tested with the rest below.
  if (!resolve(nvml_api.init, "nvmlInit_v2")) resolve(nvml_api.init, "nvmlInit");
  const bool complete =
      nvml_api.init != nullptr && resolve(nvml_api.shutdown, "nvmlShutdown") &&
      resolve(nvml_api.device_count, "nvmlDeviceGetCount") &&
      resolve(nvml_api.device_by_index, "nvmlDeviceGetHandleByIndex") &&
      resolve(nvml_api.pci_info, "nvmlDeviceGetPciInfo") &&
      resolve(nvml_api.memory_info, "nvmlDeviceGetMemoryInfo") &&
      resolve(nvml_api.driver_model, "nvmlDeviceGetDriverModel") &&
      resolve(nvml_api.driver_version, "nvmlSystemGetDriverVersion") &&
      resolve(nvml_api.library_version, "nvmlSystemGetNVMLVersion") &&
      resolve(nvml_api.application_clock, "nvmlDeviceGetApplicationsClock") &&
      resolve(nvml_api.max_clock, "nvmlDeviceGetMaxClockInfo") &&
      resolve(nvml_api.api_restriction, "nvmlDeviceGetAPIRestriction") &&
      resolve(nvml_api.compute_processes, "nvmlDeviceGetComputeRunningProcesses") &&
      resolve(nvml_api.link_width, "nvmlDeviceGetCurrPcieLinkWidth") &&
      resolve(nvml_api.set_application_clocks, "nvmlDeviceSetApplicationsClocks") &&
      resolve(nvml_api.reset_application_clocks, "nvmlDeviceResetApplicationsClocks");
  // All or nothing: one missing entry closes the library again, so nvml_loaded guarantees that
  // every pointer in the table can be called.
  if (!complete) {
    dlclose(nvml_api.module);
    nvml_api = NvmlApi{};
    return false;
  }
  nvml_loaded = true;
  if (!unload_registered) {
    unload_registered = true;
    std::atexit(nvml_unload);
  }
  return true;
}

// Also runs at exit, where it does nothing if the library was already unloaded. Afterwards
// nvml_load can open a library again.
void nvml_unload() {
  if (!nvml_loaded) return;
  dlclose(nvml_api.module);
  nvml_api = NvmlApi{};
  nvml_loaded = false;
}

// Writes both outputs or neither: they are set only after both queries succeed, and a failure on
// the matching device ends the walk.
void nvml_device_memory(int32_t bus, uint64_t& free_mb, int32_t& driver_model) {
  walk_devices([&](NvmlDevice device, int32_t device_bus) {
    if (device_bus != bus) return true;
    NvmlMemory memory{};
    int32_t current = 0, pending = 0;
    if (nvml_api.memory_info(device, &memory) != nvml_success) return false;
    if (nvml_api.driver_model(device, &current, &pending) != nvml_success) return false;
    // Bytes to units of 2^20: 8589934592 bytes give 8192.
    free_mb = memory.free >> 20;
    driver_model = current;
    return true;
  });
}

// Finds this process by its id in the device's list of compute processes. If it is not listed, or
// its use is not reported, megabytes keeps its value.
void nvml_process_memory(int32_t bus, uint64_t& megabytes) {
  const uint32_t self = static_cast<uint32_t>(getpid());
  walk_devices([&](NvmlDevice device, int32_t device_bus) {
    if (device_bus != bus) return true;
    NvmlProcess processes[process_room]{};
    // Goes in as the capacity and comes back as the number of processes, so it must be set again
    // before each call.
    uint32_t count = process_room;
    if (nvml_api.compute_processes(device, &count, processes) != nvml_success) return true;
    for (uint32_t k = 0; k < count && k < process_room; ++k)
      if (processes[k].pid == self && processes[k].used_memory != unavailable_memory)
        megabytes = processes[k].used_memory >> 20;
    return true;
  });
}

// Returns true only when a clock change was accepted. The visitor returns !changed, so the walk
// stops at the first success and otherwise goes on to the remaining devices.
bool nvml_set_max_clocks(int32_t bus, bool raise) {
  bool changed = false;
  walk_devices([&](NvmlDevice device, int32_t device_bus) {
    if (device_bus != bus) return true;
    if (raise) {
      uint32_t application_sm = 0, application_memory = 0, max_sm = 0, max_memory = 0;
      // Starts as restricted, so only an explicit 0 from the library permits the change.
      int32_t restricted = 1;
      // The current application clocks are not used afterwards, but a device that cannot report
      // them is left alone. Any failure here ends the walk with nothing changed.
      if (nvml_api.application_clock(device, clock_multiprocessor, &application_sm) != nvml_success ||
          nvml_api.application_clock(device, clock_memory, &application_memory) != nvml_success ||
          nvml_api.max_clock(device, clock_multiprocessor, &max_sm) != nvml_success ||
          nvml_api.max_clock(device, clock_memory, &max_memory) != nvml_success ||
          nvml_api.api_restriction(device, restricted_application_clocks, &restricted) != nvml_success)
        return false;
      if (restricted != 0) return true;  // this user may not: passed over
      // The memory clock comes before the multiprocessor clock in this call; both are plain
      // integers, so a swap would not be caught by the compiler.
      changed = nvml_api.set_application_clocks(device, max_memory, max_sm) == nvml_success;
      return !changed;
    }
    NvmlProcess processes[process_room]{};
    uint32_t count = process_room;
    // The clocks are reset only when exactly one compute process is on the device; with more,
    // another process may still rely on them.
    if (nvml_api.compute_processes(device, &count, processes) != nvml_success || count != 1) return true;
    changed = nvml_api.reset_application_clocks(device) == nvml_success;
    return !changed;
  });
  return changed;
}

// The four queries are independent, so a failed one leaves only its own fields unchanged. Every
// plan with the device's bus number is filled.
void nvml_fill_device_plans(std::vector<DevicePlan>& plans) {
  walk_devices([&](NvmlDevice device, int32_t bus) {
    NvmlMemory memory{};
    // Starting at -1 keeps an unwritten driver model from passing the test for 0 below, which the
    // memory figures require.
    int32_t current = -1, pending = -1;
    NvmlProcess processes[process_room]{};
    uint32_t count = process_room;
    uint32_t width = 0;
    const bool memory_ok = nvml_api.memory_info(device, &memory) == nvml_success;
    const bool model_ok = nvml_api.driver_model(device, &current, &pending) == nvml_success;
    const bool processes_ok = nvml_api.compute_processes(device, &count, processes) == nvml_success;
    const bool width_ok = nvml_api.link_width(device, &width) == nvml_success;
    for (DevicePlan& plan : plans) {
      if (plan.pci_bus_id != bus) continue;
      if (memory_ok && model_ok && current == 0) {
        plan.free_mb = memory.free >> 20;
        plan.used_mb = memory.used >> 20;
      }
      if (processes_ok) plan.compute_processes = static_cast<int32_t>(count);
      if (width_ok) plan.pcie_link_width = static_cast<int32_t>(width);
    }
    return true;
  });
}

// Needs no device, so it opens its own session instead of walking. True means the library started;
// a text that could not be read leaves its string unchanged, and the library version is asked for
// only after the driver version succeeded.
bool nvml_version_texts(std::string& driver, std::string& library) {
  if (!nvml_loaded || nvml_api.init() != nvml_success) return false;
  // One byte more than the length passed on, so the last stays zero. The buffer is cleared between
  // the calls so that no tail of the driver text can follow a shorter library text.
  char text[101] = {};
  if (nvml_api.driver_version(text, 100) == nvml_success) {
    driver.assign(text, strnlen(text, 100));
    std::memset(text, 0, sizeof text);
    if (nvml_api.library_version(text, 100) == nvml_success) library.assign(text, strnlen(text, 100));
  }
  nvml_api.shutdown();
  return true;
}
