/*
 * Emulates the device runtime in host memory: device blocks are heap allocations, copies and sets
 * are memmove and memset, and streams are queues of closures. A typical call first gives an
 * injected error its chance, then checks arguments and handles under the runtime mutex, and
 * releases it before issue runs the work or queues it. Queued work runs when a synchronisation, an
 * event wait or a default-stream operation flushes it. Failures go through fail, which keeps them
 * per thread for cudaGetLastError. The device list is built from the environment on first use
 * unless configure_devices came before.
 */
#include "platform/device_runtime.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/device_emulation.h"
#include "platform/kernel_emulation.h"
#include "state/run_control.h"

namespace device_emulation {

// A queue of closures with its own lock. Where both locks are held, runtime.lock is taken first
// and pending_lock second, as in cudaStreamQuery; the other way round could deadlock.
struct Stream {
  int device = 0;
  // False for streams made with cudaStreamNonBlocking; operations of the default stream do not
  // wait for those.
  bool blocking = true;
  std::mutex pending_lock;
  std::vector<std::function<cudaError_t()>> pending;
  cudaError_t error = cudaSuccess;  // of deferred work, returned at its synchronisation
};

// An event is unrecorded, then recorded but pending, then complete. cudaEventRecord sets recorded
// at once, while complete and stamp are set by the job it issues, which may run much later on a
// deferred stream.
struct Event {
  int device = 0;
  bool recorded = false;
  bool complete = false;
  // Null before any recording, for the default stream, and after the stream was destroyed; in
  // these cases there is nothing to flush.
  Stream* stream = nullptr;
  std::chrono::steady_clock::time_point stamp;
};

}  // namespace device_emulation

namespace {

using namespace device_emulation;

// Decides who owns the bytes: device and pinned blocks are freed by this runtime, registered ones
// stay the caller's memory and are only tracked. Only device blocks are subject to the
// cross-device check.
enum class BlockKind { device, pinned, registered };

struct MemoryBlock {
  size_t bytes = 0;
  // Stays -1 for pinned and registered memory, so test kind before using it as an index into the
  // devices.
  int device = -1;
  BlockKind kind = BlockKind::device;
};

struct DeviceState {
  EmulatedDevice record;
  // Sum of the sizes asked for, without the rounding of allocate_block. cudaMalloc keeps it at or
  // below record.memory_bytes, so the unsigned difference of the two cannot wrap.
  uint64_t allocated = 0;
  // Indexed by the peer's device number. A true entry lets this device reach the peer, not the
  // reverse.
  std::vector<bool> peer_enabled;
};

struct Injection {
  std::string function;
  int64_t remaining = 0;
  cudaError_t code = cudaSuccess;
};

// The state of the emulated runtime. One mutex guards it; it is never held
// while stream work or a kernel runs.
struct Runtime {
  // Not recursive, so functions that take it, such as injected, issue and flush_device, must not
  // be called while it is held.
  std::mutex lock;
  bool configured = false;
  std::vector<DeviceState> devices;
  std::map<uintptr_t, MemoryBlock> blocks;  // by start address
  std::set<Stream*> streams;
  std::set<Event*> events;
  int32_t driver_version = 13000;
  int32_t runtime_version = 13000;
  bool cross_device_check = false;
  bool deferred = false;
  std::vector<Injection> injections;
};

Runtime runtime;
// Tells whether injections has entries, so that a run without injected errors skips the mutex in
// injected.
std::atomic<bool> injections_armed{false};
// 0 means not set yet; kernel_thread_budget fills it in on first use.
std::atomic<int32_t> thread_budget{0};
std::mutex budget_lock;
std::condition_variable budget_signal;
// Guarded by budget_lock, not by runtime.lock, so a launch waiting for threads does not hold up
// other runtime calls.
int32_t budget_in_use = 0;

// Both are per thread: an error met on one host thread is not reported on another, and each thread
// selects its own device, starting at 0.
thread_local cudaError_t last_error = cudaSuccess;
thread_local int current_device = 0;

// Records a failure and hands the code back, so that callers can write return fail(code). Success
// leaves an earlier error in place; only cudaGetLastError clears it.
cudaError_t fail(cudaError_t code) {
  if (code != cudaSuccess) last_error = code;
  return code;
}

// Needs runtime.lock held.
void configure_locked(const std::vector<EmulatedDevice>& devices) {
  // Registered blocks are merely forgotten, because this runtime did not allocate them and must
  // not free them.
  for (auto& [start, block] : runtime.blocks)
    if (block.kind != BlockKind::registered) std::free(reinterpret_cast<void*>(start));
  runtime.blocks.clear();
  // Jobs still queued on these streams are dropped without running.
  for (Stream* s : runtime.streams) delete s;
  runtime.streams.clear();
  for (Event* e : runtime.events) delete e;
  runtime.events.clear();
  runtime.devices.clear();
  for (const EmulatedDevice& d : devices) {
    DeviceState state;
    state.record = d;
    // One flag per device, the device itself included, so that peer numbers index the vector
    // directly.
    state.peer_enabled.assign(devices.size(), false);
    runtime.devices.push_back(std::move(state));
  }
  runtime.cross_device_check = false;
  runtime.deferred = false;
  runtime.injections.clear();
  injections_armed = false;
  runtime.configured = true;
}

// Lets the first call that needs the device list read the environment, once. A malformed value
// gives an empty list here; the message to the user comes from check_device_setting.
void ensure_configured_locked() {
  if (!runtime.configured)
    configure_locked(devices_of_setting(parse_device_setting(std::getenv("KESTOVA_EMULATED_GPUS"))));
}

// The injected code of this call, if one is due.
cudaError_t injected(const char* function) {
  // Relaxed order is enough for this shortcut, because the list itself is read only under the
  // lock.
  if (!injections_armed.load(std::memory_order_relaxed)) return cudaSuccess;
  std::lock_guard<std::mutex> guard(runtime.lock);
  for (auto it = runtime.injections.begin(); it != runtime.injections.end(); ++it) {
    if (it->function != function) continue;
    // Counts this call. With 3 remaining, two calls pass and the third returns the code.
    if (--it->remaining > 0) return cudaSuccess;
    const cudaError_t code = it->code;
    // An injection fires once. The code was copied out first because erase destroys the entry.
    runtime.injections.erase(it);
    if (runtime.injections.empty()) injections_armed = false;
    return code;
  }
  return cudaSuccess;
}

// Makes the enclosing function return the injected code. It has to stand before that function
// locks runtime.lock, because injected takes the same mutex. cudaSuccess is zero, so only real
// errors enter the branch.
#define KESTOVA_INJECTED(function)                        \
  if (const cudaError_t code = injected(function); code) \
  return fail(code)

// The device of the calling thread, checked; needs runtime.lock held.
cudaError_t current_device_locked(int& device) {
  ensure_configured_locked();
  if (runtime.devices.empty()) return cudaErrorNoDevice;
  // A thread can still carry a number chosen before configure_devices made the list shorter. The
  // output is written only on success.
  if (current_device < 0 || current_device >= static_cast<int>(runtime.devices.size()))
    return cudaErrorInvalidDevice;
  device = current_device;
  return cudaSuccess;
}

// The block holding the address, or null; needs runtime.lock held.
const MemoryBlock* block_of_locked(const void* address, uintptr_t* start = nullptr) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  // Finds the first block that starts after the address, so the one before it is the only
  // candidate. A block at 0x1000 with 256 bytes holds 0x1000 to 0x10FF; 0x1100 leads to the same
  // block but fails the end test below.
  auto it = runtime.blocks.upper_bound(a);
  if (it == runtime.blocks.begin()) return nullptr;
  --it;
  // A block of zero bytes counts as one byte, so that its own start address is still found.
  if (a >= it->first + std::max<size_t>(it->second.bytes, 1)) return nullptr;
  if (start != nullptr) *start = it->first;
  return &it->second;
}

// Whether code on `device` may touch the memory at `address` (the
// cross-device check); needs runtime.lock held.
bool reachable_locked(int device, const void* address) {
  // Null passes, so a kernel may be given a null argument while the check is on.
  if (!runtime.cross_device_check || address == nullptr) return true;
  const MemoryBlock* block = block_of_locked(address);
  // An address in no known block is taken as host memory and passes, as do pinned and registered
  // blocks. Only a block of another device needs the peer flag.
  if (block == nullptr || block->kind != BlockKind::device || block->device == device) return true;
  return runtime.devices[device].peer_enabled[block->device];
}

// Registered memory counts as pinned too; an address in no known block does not.
bool pinned_locked(const void* address) {
  const MemoryBlock* block = block_of_locked(address);
  return block != nullptr && block->kind != BlockKind::device;
}

// Compares the handle with the set and never dereferences it, so a null handle or one already
// removed gives null instead of a read of freed memory.
Stream* known_stream_locked(cudaStream_t stream) {
  return runtime.streams.count(stream) != 0 ? stream : nullptr;
}

// Runs the deferred work of a stream, in order.
cudaError_t flush_stream(Stream* stream) {
  std::vector<std::function<cudaError_t()>> work;
  {
    std::lock_guard<std::mutex> guard(stream->pending_lock);
    // Takes the whole queue at once, so that jobs run without this lock and may take others, as an
    // event's job takes runtime.lock. Work queued meanwhile waits for the next flush.
    work.swap(stream->pending);
  }
  for (auto& job : work) {
    const cudaError_t code = job();
    // A failed job does not stop the later ones; the first failure is the one kept.
    if (code != cudaSuccess && stream->error == cudaSuccess) stream->error = code;
  }
  const cudaError_t code = stream->error;
  // An error is reported by one flush only; the next one begins from success.
  stream->error = cudaSuccess;
  return code;
}

// Runs the deferred work of the device's streams (all, or the blocking ones
// that an operation of the default stream waits for).
cudaError_t flush_device(int device, bool blocking_only) {
  // Streams are collected under the lock and flushed after its release, because a job may lock
  // runtime.lock itself.
  std::vector<Stream*> streams;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (!runtime.deferred) return cudaSuccess;
    for (Stream* s : runtime.streams)
      if (s->device == device && (s->blocking || !blocking_only)) streams.push_back(s);
  }
  cudaError_t first = cudaSuccess;
  for (Stream* s : streams) {
    const cudaError_t code = flush_stream(s);
    // The remaining streams are flushed even after a failure, and the first failing code is
    // returned.
    if (first == cudaSuccess) first = code;
  }
  return first;
}

// Issues work on a stream: deferred when the mode is on and the stream is
// not the default one, else at once (an operation of the default stream
// first waits for the blocking streams of its device).
cudaError_t issue(int device, cudaStream_t stream, std::function<cudaError_t()> work) {
  bool defer = false;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    // Tested before the handle is dereferenced below. Null stands for the default stream and is
    // accepted.
    if (stream != nullptr && known_stream_locked(stream) == nullptr) return cudaErrorInvalidResourceHandle;
    defer = runtime.deferred && stream != nullptr;
  }
  if (defer) {
    std::lock_guard<std::mutex> guard(stream->pending_lock);
    // The caller sees success at this point; an error of the job appears at the flush that runs
    // it.
    stream->pending.push_back(std::move(work));
    return cudaSuccess;
  }
  if (stream == nullptr) {
    // If a blocking stream reports an error here, the new work is not run and that error is
    // returned in its place.
    const cudaError_t code = flush_device(device, true);
    if (code != cudaSuccess) return code;
  }
  return work();
}

// The switch has no default, so a value outside the listed codes falls to the last return and
// reads like cudaErrorUnknown. A new code needs a case here and in error_name.
const char* error_text(cudaError_t error) {
  switch (error) {
    case cudaSuccess: return "no error";
    case cudaErrorInvalidValue: return "an argument is out of its range";
    case cudaErrorMemoryAllocation: return "out of device memory";
    case cudaErrorInitializationError: return "the device runtime could not start";
    case cudaErrorInvalidConfiguration: return "the launch's grid or block is not possible on the device";
    case cudaErrorInvalidSymbol: return "not a constant block of the device";
    case cudaErrorInvalidDevicePointer: return "not an address of device memory";
    case cudaErrorInvalidMemcpyDirection: return "not a direction of copy";
    case cudaErrorInsufficientDriver: return "the graphics driver is older than the device runtime";
    case cudaErrorNoDevice: return "no GPU device was found";
    case cudaErrorInvalidDevice: return "no such device";
    case cudaErrorNoKernelImageForDevice: return "no device code for this device";
    case cudaErrorPeerAccessUnsupported: return "the devices cannot reach each other";
    case cudaErrorInvalidResourceHandle: return "not a stream or event of the device runtime";
    case cudaErrorNotReady: return "the device work is not finished";
    case cudaErrorIllegalAddress: return "a kernel touched memory it cannot reach";
    case cudaErrorPeerAccessAlreadyEnabled: return "peer access is already on";
    case cudaErrorPeerAccessNotEnabled: return "peer access is not on";
    case cudaErrorHostMemoryAlreadyRegistered: return "the host memory is already registered";
    case cudaErrorHostMemoryNotRegistered: return "the host memory is not registered";
    case cudaErrorLaunchFailure: return "a kernel failed";
    case cudaErrorUnknown: return "unknown error";
  }
  return "unknown error";
}

// Gives the spelling of the enumerator; unlisted values read as cudaErrorUnknown.
const char* error_name(cudaError_t error) {
  switch (error) {
    case cudaSuccess: return "cudaSuccess";
    case cudaErrorInvalidValue: return "cudaErrorInvalidValue";
    case cudaErrorMemoryAllocation: return "cudaErrorMemoryAllocation";
    case cudaErrorInitializationError: return "cudaErrorInitializationError";
    case cudaErrorInvalidConfiguration: return "cudaErrorInvalidConfiguration";
    case cudaErrorInvalidSymbol: return "cudaErrorInvalidSymbol";
    case cudaErrorInvalidDevicePointer: return "cudaErrorInvalidDevicePointer";
    case cudaErrorInvalidMemcpyDirection: return "cudaErrorInvalidMemcpyDirection";
    case cudaErrorInsufficientDriver: return "cudaErrorInsufficientDriver";
    case cudaErrorNoDevice: return "cudaErrorNoDevice";
    case cudaErrorInvalidDevice: return "cudaErrorInvalidDevice";
    case cudaErrorNoKernelImageForDevice: return "cudaErrorNoKernelImageForDevice";
    case cudaErrorPeerAccessUnsupported: return "cudaErrorPeerAccessUnsupported";
    case cudaErrorInvalidResourceHandle: return "cudaErrorInvalidResourceHandle";
    case cudaErrorNotReady: return "cudaErrorNotReady";
    case cudaErrorIllegalAddress: return "cudaErrorIllegalAddress";
    case cudaErrorPeerAccessAlreadyEnabled: return "cudaErrorPeerAccessAlreadyEnabled";
    case cudaErrorPeerAccessNotEnabled: return "cudaErrorPeerAccessNotEnabled";
    case cudaErrorHostMemoryAlreadyRegistered: return "cudaErrorHostMemoryAlreadyRegistered";
    case cudaErrorHostMemoryNotRegistered: return "cudaErrorHostMemoryNotRegistered";
    case cudaErrorLaunchFailure: return "cudaErrorLaunchFailure";
    case cudaErrorUnknown: return "cudaErrorUnknown";
  }
  return "cudaErrorUnknown";
}

// A copy, checked for direction and reach from `device`.
cudaError_t checked_copy(int device, void* destination, const void* source, size_t bytes, cudaMemcpyKind kind,
                         cudaStream_t stream) {
  // Relies on the kinds being consecutive values from cudaMemcpyHostToHost to cudaMemcpyDefault.
  // Past this test the kind does not steer the copy, since all blocks are host memory.
  if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) return cudaErrorInvalidMemcpyDirection;
  // Shared, because a std::function needs a copyable closure, and its copies then use one buffer.
  // It stays null when the source can be read at run time.
  std::shared_ptr<std::vector<unsigned char>> snapshot;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (!reachable_locked(device, destination) || !reachable_locked(device, source))
      return cudaErrorPeerAccessNotEnabled;
    // Work deferred on a stream: a copy from pageable host memory has taken
    // its data when the call returns, as the real runtime's staging does.
    if (runtime.deferred && stream != nullptr && bytes > 0 && !pinned_locked(source) &&
        block_of_locked(source) == nullptr)
      snapshot = std::make_shared<std::vector<unsigned char>>(static_cast<const unsigned char*>(source),
                                                              static_cast<const unsigned char*>(source) + bytes);
  }
  return issue(device, stream, [destination, source, bytes, snapshot]() {
    // memmove allows overlapping ranges, and the size test keeps it from being called when there
    // is nothing to copy.
    if (bytes > 0) std::memmove(destination, snapshot ? snapshot->data() : source, bytes);
    return cudaSuccess;
  });
}

}  // namespace

namespace device_emulation {

// Accepts N or N:MB and rejects other forms. 2:4096 gives count 2 and megabytes 4096, 2 alone
// keeps the default size, and 0 means none, while 0:4096 is refused. Null and empty text count as
// unset and are valid.
DeviceSetting parse_device_setting(const char* text) {
  DeviceSetting setting;
  if (text == nullptr || *text == '\0') return setting;
  // Reads digits and moves c past them. It fails when there is no digit, so signs and blanks are
  // refused.
  auto read_number = [](const char*& c, uint64_t& value) {
    if (*c < '0' || *c > '9') return false;
    value = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
      // Tested before the multiplication: value is then at most 1000000000 and the result at most
      // 10000000009, which fits 64 bits.
      if (value > 1000000000) return false;
      value = 10 * value + static_cast<uint64_t>(*c - '0');
    }
    return true;
  };
  const char* c = text;
  uint64_t count = 0;
  if (!read_number(c, count) || count > static_cast<uint64_t>(max_devices)) return {false, 0, 0};
  setting.count = static_cast<int32_t>(count);
  if (*c == '\0') return setting;
  uint64_t megabytes = 0;
  if (*c != ':' || count == 0) return {false, 0, 0};
  ++c;
  // Trailing text, zero and sizes above 2^24 are refused. The upper limit also keeps the shift by
  // 20 in devices_of_setting at 2^44 bytes or less.
  if (!read_number(c, megabytes) || *c != '\0' || megabytes == 0 || megabytes > (uint64_t{1} << 24))
    return {false, 0, 0};
  setting.megabytes = megabytes;
  return setting;
}

std::vector<EmulatedDevice> devices_of_setting(const DeviceSetting& setting) {
  std::vector<EmulatedDevice> devices;
  if (!setting.valid) return devices;
  for (int32_t d = 0; d < setting.count; ++d) {
    EmulatedDevice device;
    // From megabytes to bytes: 4096 << 20 is 4294967296.
    device.memory_bytes = setting.megabytes << 20;
    devices.push_back(device);
  }
  return devices;
}

void check_device_setting() {
  const char* text = std::getenv("KESTOVA_EMULATED_GPUS");
  if (parse_device_setting(text).valid) return;
  // The text cannot be null here, since an unset variable parses as valid.
  std::fprintf(stderr,
               " Error: KESTOVA_EMULATED_GPUS=%s is not a device setting: give N or N:MB"
               " (N emulated devices, 1 to %d, of MB megabytes each), or 0 for none\n",
               text, max_devices);
  exit_program(1);
}

void configure_devices(const std::vector<EmulatedDevice>& devices) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  // Devices beyond max_devices are cut off; set_deferred_streams flushes device numbers only up to
  // that limit.
  configure_locked(std::vector<EmulatedDevice>(devices.begin(),
                                               devices.begin() + std::min<size_t>(devices.size(), max_devices)));
}

// These values are not part of what configure_locked resets, so they outlast a change of devices.
void set_versions(int32_t driver, int32_t runtime_version) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  runtime.driver_version = driver;
  runtime.runtime_version = runtime_version;
}

void set_cross_device_check(bool on) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  // The set-up has to come first: if a later call did it, configure_locked would turn this flag
  // off again.
  ensure_configured_locked();
  runtime.cross_device_check = on;
}

void set_deferred_streams(bool on) {
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    ensure_configured_locked();
    if (on) {
      runtime.deferred = true;
      return;
    }
  }
  // Pending work runs while the flag is still on, because flush_device returns at once when it is
  // off. The lock is free meanwhile, since jobs may need it.
  for (int d = 0; d < max_devices; ++d) flush_device(d, false);
  std::lock_guard<std::mutex> guard(runtime.lock);
  runtime.deferred = false;
}

void inject_error(const std::string& function, int64_t nth, cudaError_t code) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  // Counts of zero or below are raised to 1, which means the next call.
  runtime.injections.push_back({function, std::max<int64_t>(nth, 1), code});
  injections_armed = true;
}

void clear_injected_errors() {
  std::lock_guard<std::mutex> guard(runtime.lock);
  runtime.injections.clear();
  injections_armed = false;
}

void set_event_time(cudaEvent_t event, double seconds) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  // An unknown event is ignored without an error.
  if (runtime.events.count(event) == 0) return;
  event->stamp = std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  // Marks the event as finished too, so that cudaEventElapsedTime accepts it without a
  // cudaEventRecord. Stamps of 1.0 and 1.25 seconds then give 250 milliseconds.
  event->recorded = event->complete = true;
}

int32_t device_of(const void* address) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  const MemoryBlock* block = block_of_locked(address);
  // Pinned and registered addresses give -1, just like unknown ones.
  return block != nullptr && block->kind == BlockKind::device ? block->device : -1;
}

uint64_t allocated_bytes(int32_t device) {
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  // An unknown device number reports 0 bytes instead of an error.
  if (device < 0 || device >= static_cast<int32_t>(runtime.devices.size())) return 0;
  return runtime.devices[device].allocated;
}

// Kept at 1 or more, because 0 means unset and a budget below 1 would leave take_kernel_threads
// waiting for ever.
void set_kernel_thread_budget(int32_t threads) { thread_budget = std::max(threads, 1); }

int32_t kernel_thread_budget() {
  if (thread_budget.load() == 0) {
    int32_t expected = 0;
    // Exchanges only while the value is still 0, so a budget set by another thread in the meantime
    // is kept.
    thread_budget.compare_exchange_strong(expected, std::max(omp_get_max_threads(), 1));
  }
  return thread_budget.load();
}

// Takes up to `wanted` threads of the budget, at least one (waiting for it).
int32_t take_kernel_threads(int32_t wanted) {
  const int32_t budget = kernel_thread_budget();
  std::unique_lock<std::mutex> guard(budget_lock);
  // What is taken must go back through return_kernel_threads, or later launches can wait here for
  // ever.
  budget_signal.wait(guard, [&] { return budget_in_use < budget; });
  // With a budget of 8 and 6 in use, a wish for 4 gets 2. The outer maximum covers a wish below 1.
  const int32_t taken = std::max(1, std::min(wanted, budget - budget_in_use));
  budget_in_use += taken;
  return taken;
}

void return_kernel_threads(int32_t taken) {
  {
    std::lock_guard<std::mutex> guard(budget_lock);
    budget_in_use -= taken;
  }
  // Wakes all waiters, because one return may free enough threads for several launches.
  budget_signal.notify_all();
}

int constant_device() {
  // While a kernel executes, its device decides; otherwise the calling thread's choice does, or 0
  // if that is out of range.
  if (executing_device >= 0) return executing_device;
  return current_device >= 0 && current_device < max_devices ? current_device : 0;
}

cudaError_t copy_to_constant(void* copies, size_t block_bytes, const void* source, size_t bytes, size_t offset,
                             cudaMemcpyKind kind, cudaStream_t stream, bool async) {
  // The two public names are counted separately for injected errors.
  KESTOVA_INJECTED(async ? "cudaMemcpyToSymbolAsync" : "cudaMemcpyToSymbol");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
  }
  if (offset + bytes > block_bytes) return fail(cudaErrorInvalidValue);
  if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault)
    return fail(cudaErrorInvalidMemcpyDirection);
  // The copies of a block lie one after another, one per device. For device 1, a block of 64 bytes
  // and offset 16, the target is byte 80.
  void* destination = static_cast<unsigned char*>(copies) + static_cast<size_t>(device) * block_bytes + offset;
  // A synchronous call ignores the stream and uses the default one, so the copy has run when it
  // returns.
  return fail(checked_copy(device, destination, source, bytes, kind, async ? stream : nullptr));
}

cudaError_t copy_from_constant(void* destination, const void* copies, size_t block_bytes, size_t bytes,
                               size_t offset, cudaMemcpyKind kind) {
  KESTOVA_INJECTED("cudaMemcpyFromSymbol");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
  }
  if (offset + bytes > block_bytes) return fail(cudaErrorInvalidValue);
  // Uses the layout of copy_to_constant, so the calling thread's current device selects which copy
  // is read.
  const void* source =
      static_cast<const unsigned char*>(copies) + static_cast<size_t>(device) * block_bytes + offset;
  return fail(checked_copy(device, destination, source, bytes, kind, nullptr));
}

// Returns nothing: a failure is left in last_error, where cudaGetLastError or cudaPeekAtLastError
// finds it. Injected errors come first, then the tests of device, stream, shape and pointers, and
// then the run.
void launch(const KernelCall& call) {
  if (const cudaError_t code = injected(call.name); code != cudaSuccess) {
    fail(code);
    return;
  }
  // Reached only when no error is due under the kernel's own name. This count runs over kernels of
  // any name.
  if (const cudaError_t code = injected("launch"); code != cudaSuccess) {
    fail(code);
    return;
  }
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) {
      fail(code);
      return;
    }
    if (call.stream != nullptr) {
      // A stream belongs to the device that was current when it was created, so launching on it
      // from another device is refused.
      if (known_stream_locked(call.stream) == nullptr || call.stream->device != device) {
        fail(cudaErrorInvalidResourceHandle);
        return;
      }
    }
    const EmulatedDevice& record = runtime.devices[device].record;
    // Widened to 64 bits before multiplying. With the default limit of 1024 threads, a block of 32
    // x 32 x 1 passes and one of 32 x 33 x 1, with 1056, does not.
    const uint64_t threads = uint64_t{call.block.x} * call.block.y * call.block.z;
    const bool shape_ok = call.grid.x >= 1 && call.grid.y >= 1 && call.grid.z >= 1 && threads >= 1 &&
                          threads <= static_cast<uint64_t>(record.max_threads_per_block) &&
                          call.block.z <= 64 && call.grid.x <= static_cast<uint32_t>(record.max_grid_x) &&
                          call.grid.y <= 65535 && call.grid.z <= 65535 && call.shared_bytes <= 48 * 1024;
    if (!shape_ok) {
      fail(cudaErrorInvalidConfiguration);
      return;
    }
    // Checked when the launch is issued, for both paths below; this is why the deferred call can
    // drop its pointer list.
    for (int32_t k = 0; k < call.pointer_count; ++k)
      if (!reachable_locked(device, call.pointers[k])) {
        fail(cudaErrorIllegalAddress);
        return;
      }
  }
  bool defer = false;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    defer = runtime.deferred && call.stream != nullptr;
  }
  if (defer) {
    // The call and what it points to belong to the caller and may be gone when the job runs. keep
    // returns an owner for the closure, and the job captures that owner so that the raw pointer in
    // kept stays valid.
    KernelCall kept = call;
    std::shared_ptr<const void> closure = call.keep(call.closure);
    kept.closure = closure.get();
    kept.pointers = nullptr;
    kept.pointer_count = 0;
    fail(issue(device, call.stream, [kept, closure, device]() { return run_grid(kept, device); }));
    return;
  }
  // Not deferred, so the job runs inside issue while call still exists, and a reference is enough.
  fail(issue(device, call.stream, [&call, device]() { return run_grid(call, device); }));
}

}  // namespace device_emulation

// Reads and clears, so a second call gives cudaSuccess unless something failed in between.
cudaError_t cudaGetLastError() {
  const cudaError_t code = last_error;
  last_error = cudaSuccess;
  return code;
}

// Leaves the code in place, so a later cudaGetLastError still returns it.
cudaError_t cudaPeekAtLastError() { return last_error; }

const char* cudaGetErrorString(cudaError_t error) { return error_text(error); }

const char* cudaGetErrorName(cudaError_t error) { return error_name(error); }

// Does not look at the device list, so it also answers when there are no devices.
cudaError_t cudaDriverGetVersion(int* version) {
  KESTOVA_INJECTED("cudaDriverGetVersion");
  if (version == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  *version = runtime.driver_version;
  return cudaSuccess;
}

cudaError_t cudaRuntimeGetVersion(int* version) {
  KESTOVA_INJECTED("cudaRuntimeGetVersion");
  if (version == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  *version = runtime.runtime_version;
  return cudaSuccess;
}

cudaError_t cudaGetDeviceCount(int* count) {
  KESTOVA_INJECTED("cudaGetDeviceCount");
  if (count == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  *count = static_cast<int>(runtime.devices.size());
  // The count is written even when it is 0, although the call then returns cudaErrorNoDevice.
  return *count == 0 ? fail(cudaErrorNoDevice) : cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* properties, int device) {
  KESTOVA_INJECTED("cudaGetDeviceProperties");
  if (properties == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  if (runtime.devices.empty()) return fail(cudaErrorNoDevice);
  if (device < 0 || device >= static_cast<int>(runtime.devices.size())) return fail(cudaErrorInvalidDevice);
  const EmulatedDevice& d = runtime.devices[device].record;
  *properties = cudaDeviceProp{};
  // Cuts a longer name to the size of the field and ends it with a zero.
  std::snprintf(properties->name, sizeof properties->name, "%s", d.name.c_str());
  properties->totalGlobalMem = d.memory_bytes;
  // This and the thread and grid limits below are the ones that launch tests; change them
  // together, or callers that obey these properties can have launches refused.
  properties->sharedMemPerBlock = 48 * 1024;
  properties->totalConstMem = 64 * 1024;
  properties->warpSize = warpSize;
  properties->maxThreadsPerBlock = d.max_threads_per_block;
  properties->maxThreadsDim[0] = properties->maxThreadsDim[1] = 1024;
  properties->maxThreadsDim[2] = 64;
  properties->maxGridSize[0] = d.max_grid_x;
  properties->maxGridSize[1] = properties->maxGridSize[2] = 65535;
  properties->major = d.major;
  properties->minor = d.minor;
  properties->multiProcessorCount = d.multiprocessors;
  // Without a bus number of its own, device 0 reports 1 and device 1 reports 2, so such devices
  // stay distinct.
  properties->pciBusID = d.pci_bus >= 0 ? d.pci_bus : device + 1;
  return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device) {
  KESTOVA_INJECTED("cudaDeviceGetAttribute");
  cudaDeviceProp p;
  if (value == nullptr) return fail(cudaErrorInvalidValue);
  // Runs before the lock below because it takes runtime.lock itself. It also checks the device
  // number and counts as a call of cudaGetDeviceProperties for injected errors. A failing code is
  // already recorded, so it is returned without fail.
  if (const cudaError_t code = cudaGetDeviceProperties(&p, device)) return code;
  std::lock_guard<std::mutex> guard(runtime.lock);
  const EmulatedDevice& d = runtime.devices[device].record;
  switch (attribute) {
    case cudaDevAttrMaxThreadsPerBlock: *value = p.maxThreadsPerBlock; break;
    case cudaDevAttrMaxGridDimX: *value = p.maxGridSize[0]; break;
    case cudaDevAttrClockRate: *value = d.clock_khz; break;
    case cudaDevAttrMultiProcessorCount: *value = p.multiProcessorCount; break;
    case cudaDevAttrKernelExecTimeout: *value = d.kernel_timeout; break;
    case cudaDevAttrPciBusId: *value = p.pciBusID; break;
    case cudaDevAttrComputeCapabilityMajor: *value = p.major; break;
    case cudaDevAttrComputeCapabilityMinor: *value = p.minor; break;
    // Other attributes are refused, and the caller's value is left untouched.
    default: return fail(cudaErrorInvalidValue);
  }
  return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) {
  KESTOVA_INJECTED("cudaSetDevice");
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  if (runtime.devices.empty()) return fail(cudaErrorNoDevice);
  if (device < 0 || device >= static_cast<int>(runtime.devices.size())) return fail(cudaErrorInvalidDevice);
  // Changes the calling thread only. After a failed call the earlier choice stays.
  current_device = device;
  return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device) {
  KESTOVA_INJECTED("cudaGetDevice");
  if (device == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  if (runtime.devices.empty()) return fail(cudaErrorNoDevice);
  *device = current_device;
  return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() {
  KESTOVA_INJECTED("cudaDeviceSynchronize");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
  }
  // Covers non-blocking streams as well, unlike cudaStreamSynchronize on the default stream.
  return fail(flush_device(device, false));
}

cudaError_t cudaDeviceReset() {
  KESTOVA_INJECTED("cudaDeviceReset");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
  }
  // Queued jobs hold raw addresses, so they have to run before the memory is freed. Their errors
  // are not reported.
  flush_device(device, false);
  std::lock_guard<std::mutex> guard(runtime.lock);
  for (auto it = runtime.blocks.begin(); it != runtime.blocks.end();) {
    // Pinned and registered blocks belong to no device and survive the reset.
    if (it->second.kind == BlockKind::device && it->second.device == device) {
      std::free(reinterpret_cast<void*>(it->first));
      // erase returns the next position; the erased iterator must not be advanced.
      it = runtime.blocks.erase(it);
    } else {
      ++it;
    }
  }
  DeviceState& state = runtime.devices[device];
  state.allocated = 0;
  std::fill(state.peer_enabled.begin(), state.peer_enabled.end(), false);
  for (auto it = runtime.streams.begin(); it != runtime.streams.end();) {
    // The handles leave the set as well, so later calls that look them up report
    // cudaErrorInvalidResourceHandle.
    if ((*it)->device == device) {
      delete *it;
      it = runtime.streams.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = runtime.events.begin(); it != runtime.events.end();) {
    if ((*it)->device == device) {
      delete *it;
      it = runtime.events.erase(it);
    } else {
      ++it;
    }
  }
  return cudaSuccess;
}

// The setting itself is ignored; only the calling thread's device is checked.
cudaError_t cudaDeviceSetCacheConfig(cudaFuncCache) {
  KESTOVA_INJECTED("cudaDeviceSetCacheConfig");
  int device = 0;
  std::lock_guard<std::mutex> guard(runtime.lock);
  return fail(current_device_locked(device));
}

namespace {

// A device is not its own peer. The answer comes from the first device's record alone, so it can
// differ between the two directions.
bool peer_possible_locked(int device, int peer) {
  if (device == peer) return false;
  const EmulatedDevice& d = runtime.devices[device].record;
  return d.peer_with_all || std::find(d.peers.begin(), d.peers.end(), peer) != d.peers.end();
}

bool valid_device_locked(int device) {
  return device >= 0 && device < static_cast<int>(runtime.devices.size());
}

}  // namespace

cudaError_t cudaDeviceCanAccessPeer(int* can_access, int device, int peer_device) {
  KESTOVA_INJECTED("cudaDeviceCanAccessPeer");
  if (can_access == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  ensure_configured_locked();
  if (runtime.devices.empty()) return fail(cudaErrorNoDevice);
  if (!valid_device_locked(device) || !valid_device_locked(peer_device)) return fail(cudaErrorInvalidDevice);
  *can_access = peer_possible_locked(device, peer_device) ? 1 : 0;
  return cudaSuccess;
}

cudaError_t cudaDeviceEnablePeerAccess(int peer_device, unsigned int flags) {
  KESTOVA_INJECTED("cudaDeviceEnablePeerAccess");
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  if (flags != 0) return fail(cudaErrorInvalidValue);
  if (!valid_device_locked(peer_device)) return fail(cudaErrorInvalidDevice);
  if (!peer_possible_locked(device, peer_device)) return fail(cudaErrorPeerAccessUnsupported);
  // Enabling twice reports an error but leaves the link on.
  if (runtime.devices[device].peer_enabled[peer_device]) return fail(cudaErrorPeerAccessAlreadyEnabled);
  // Opens one direction only: the peer needs its own call to reach this device.
  runtime.devices[device].peer_enabled[peer_device] = true;
  return cudaSuccess;
}

cudaError_t cudaDeviceDisablePeerAccess(int peer_device) {
  KESTOVA_INJECTED("cudaDeviceDisablePeerAccess");
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  if (!valid_device_locked(peer_device)) return fail(cudaErrorInvalidDevice);
  // Turning off a link that is not on is an error, so one enable pairs with one disable.
  if (!runtime.devices[device].peer_enabled[peer_device]) return fail(cudaErrorPeerAccessNotEnabled);
  runtime.devices[device].peer_enabled[peer_device] = false;
  return cudaSuccess;
}

cudaError_t cudaMemGetInfo(size_t* free_bytes, size_t* total_bytes) {
  KESTOVA_INJECTED("cudaMemGetInfo");
  if (free_bytes == nullptr || total_bytes == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  const DeviceState& state = runtime.devices[device];
  *total_bytes = state.record.memory_bytes;
  *free_bytes = state.record.memory_bytes - state.allocated;
  return cudaSuccess;
}

namespace {

// Device and pinned blocks: host memory aligned as a device's is.
void* allocate_block(size_t bytes) {
  // aligned_alloc wants a size that is a multiple of the alignment: 300 bytes become 512, and 0
  // becomes 256.
  const size_t rounded = (std::max<size_t>(bytes, 1) + 255) / 256 * 256;
  return std::aligned_alloc(256, rounded);
}

}  // namespace

cudaError_t cudaMalloc(void** pointer, size_t bytes) {
  KESTOVA_INJECTED("cudaMalloc");
  if (pointer == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  DeviceState& state = runtime.devices[device];
  *pointer = nullptr;
  // Zero bytes succeed with a null pointer and no block; cudaFree accepts that null.
  if (bytes == 0) return cudaSuccess;
  // Written as a subtraction, because allocated + bytes could wrap for a huge request.
  if (bytes > state.record.memory_bytes - state.allocated) return fail(cudaErrorMemoryAllocation);
  void* block = allocate_block(bytes);
  if (block == nullptr) return fail(cudaErrorMemoryAllocation);
  // Entered with the size asked for, so address lookups do not count the padding as part of the
  // block.
  runtime.blocks[reinterpret_cast<uintptr_t>(block)] = {bytes, device, BlockKind::device};
  state.allocated += bytes;
  *pointer = block;
  return cudaSuccess;
}

cudaError_t cudaFree(void* pointer) {
  KESTOVA_INJECTED("cudaFree");
  if (pointer == nullptr) return cudaSuccess;
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    auto it = runtime.blocks.find(reinterpret_cast<uintptr_t>(pointer));
    // The pointer must be the exact start of a device block; an inner address or pinned memory is
    // refused.
    if (it == runtime.blocks.end() || it->second.kind != BlockKind::device)
      return fail(cudaErrorInvalidDevicePointer);
    // The flush below goes to the device that owns the block, which need not be the current one.
    device = it->second.device;
  }
  // Freeing waits for the device's work, as on a device.
  flush_device(device, false);
  std::lock_guard<std::mutex> guard(runtime.lock);
  // Looked up again, because the lock was free during the flush and another thread may have
  // removed the block.
  auto it = runtime.blocks.find(reinterpret_cast<uintptr_t>(pointer));
  if (it == runtime.blocks.end()) return fail(cudaErrorInvalidDevicePointer);
  runtime.devices[it->second.device].allocated -= it->second.bytes;
  runtime.blocks.erase(it);
  std::free(pointer);
  return cudaSuccess;
}

cudaError_t cudaMallocHost(void** pointer, size_t bytes) {
  KESTOVA_INJECTED("cudaMallocHost");
  if (pointer == nullptr) return fail(cudaErrorInvalidValue);
  *pointer = nullptr;
  void* block = allocate_block(bytes);
  if (block == nullptr) return fail(cudaErrorMemoryAllocation);
  std::lock_guard<std::mutex> guard(runtime.lock);
  // Unlike cudaMalloc, a request for 0 bytes gives a real block, entered as 1 byte. It counts
  // against no device's memory.
  runtime.blocks[reinterpret_cast<uintptr_t>(block)] = {std::max<size_t>(bytes, 1), -1, BlockKind::pinned};
  *pointer = block;
  return cudaSuccess;
}

cudaError_t cudaFreeHost(void* pointer) {
  KESTOVA_INJECTED("cudaFreeHost");
  if (pointer == nullptr) return cudaSuccess;
  std::lock_guard<std::mutex> guard(runtime.lock);
  auto it = runtime.blocks.find(reinterpret_cast<uintptr_t>(pointer));
  // Registered memory is refused here; it goes through cudaHostUnregister, which does not free it.
  if (it == runtime.blocks.end() || it->second.kind != BlockKind::pinned) return fail(cudaErrorInvalidValue);
  runtime.blocks.erase(it);
  std::free(pointer);
  return cudaSuccess;
}

cudaError_t cudaHostRegister(void* pointer, size_t bytes, unsigned int) {
  KESTOVA_INJECTED("cudaHostRegister");
  if (pointer == nullptr || bytes == 0) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  const uintptr_t start = reinterpret_cast<uintptr_t>(pointer);
  auto next = runtime.blocks.lower_bound(start);
  // Refuses overlap with a known block: the first test finds a block that holds the start, the
  // second one that begins inside the range. With a block at 0x2000, registering 512 bytes at
  // 0x1F00 would end at 0x2100 and is refused.
  if (block_of_locked(pointer) != nullptr || (next != runtime.blocks.end() && next->first < start + bytes))
    return fail(cudaErrorHostMemoryAlreadyRegistered);
  // Only an entry in the map. It makes a deferred copy read this memory when it runs, where
  // unregistered host memory is captured at the call.
  runtime.blocks[start] = {bytes, -1, BlockKind::registered};
  return cudaSuccess;
}

cudaError_t cudaHostUnregister(void* pointer) {
  KESTOVA_INJECTED("cudaHostUnregister");
  std::lock_guard<std::mutex> guard(runtime.lock);
  auto it = runtime.blocks.find(reinterpret_cast<uintptr_t>(pointer));
  if (it == runtime.blocks.end() || it->second.kind != BlockKind::registered)
    return fail(cudaErrorHostMemoryNotRegistered);
  runtime.blocks.erase(it);
  return cudaSuccess;
}

namespace {

// Serves both memset calls; function is the public name under which injected errors are counted.
cudaError_t memset_on(void* pointer, int value, size_t bytes, cudaStream_t stream, const char* function) {
  KESTOVA_INJECTED(function);
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
    if (!reachable_locked(device, pointer)) return fail(cudaErrorPeerAccessNotEnabled);
  }
  return fail(issue(device, stream, [pointer, value, bytes]() {
    if (bytes > 0) std::memset(pointer, value, bytes);
    return cudaSuccess;
  }));
}

// Reach is judged from the calling thread's current device, whichever devices hold the two
// addresses.
cudaError_t copy_on(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind,
                    cudaStream_t stream, const char* function) {
  KESTOVA_INJECTED(function);
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
  }
  return fail(checked_copy(device, destination, source, bytes, kind, stream));
}

}  // namespace

cudaError_t cudaMemset(void* pointer, int value, size_t bytes) {
  // The null stream makes the work run before the call returns, after the queued work of the
  // device's blocking streams.
  return memset_on(pointer, value, bytes, nullptr, "cudaMemset");
}

cudaError_t cudaMemsetAsync(void* pointer, int value, size_t bytes, cudaStream_t stream) {
  return memset_on(pointer, value, bytes, stream, "cudaMemsetAsync");
}

cudaError_t cudaMemcpy(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind) {
  return copy_on(destination, source, bytes, kind, nullptr, "cudaMemcpy");
}

cudaError_t cudaMemcpyAsync(void* destination, const void* source, size_t bytes, cudaMemcpyKind kind,
                            cudaStream_t stream) {
  return copy_on(destination, source, bytes, kind, stream, "cudaMemcpyAsync");
}

namespace {

// Peer copies name both devices, so they need no peer access.
cudaError_t peer_copy(void* destination, int destination_device, const void* source, int source_device,
                      size_t bytes, cudaStream_t stream, const char* function) {
  KESTOVA_INJECTED(function);
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
    // The two numbers are only tested for range; the copy itself goes by the addresses.
    if (!valid_device_locked(destination_device) || !valid_device_locked(source_device))
      return fail(cudaErrorInvalidDevice);
  }
  // No snapshot is taken, so on a deferred stream the source is read when the job runs and must
  // stay valid until then.
  return fail(issue(device, stream, [destination, source, bytes]() {
    if (bytes > 0) std::memmove(destination, source, bytes);
    return cudaSuccess;
  }));
}

}  // namespace

cudaError_t cudaMemcpyPeer(void* destination, int destination_device, const void* source, int source_device,
                           size_t bytes) {
  return peer_copy(destination, destination_device, source, source_device, bytes, nullptr, "cudaMemcpyPeer");
}

cudaError_t cudaMemcpyPeerAsync(void* destination, int destination_device, const void* source,
                                int source_device, size_t bytes, cudaStream_t stream) {
  return peer_copy(destination, destination_device, source, source_device, bytes, stream,
                   "cudaMemcpyPeerAsync");
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) { return cudaStreamCreateWithFlags(stream, cudaStreamDefault); }

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags) {
  // Both ways of creating a stream are counted under this one name for injected errors.
  KESTOVA_INJECTED("cudaStreamCreate");
  if (stream == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  Stream* s = new Stream;
  s->device = device;
  s->blocking = (flags & cudaStreamNonBlocking) == 0;
  // Membership in this set is what makes the handle valid. The runtime owns the object until it is
  // destroyed, its device is reset or the devices are replaced.
  runtime.streams.insert(s);
  *stream = s;
  return cudaSuccess;
}

cudaError_t cudaStreamDestroy(cudaStream_t stream) {
  KESTOVA_INJECTED("cudaStreamDestroy");
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    // The default stream is not in the set, so null is refused too.
    if (known_stream_locked(stream) == nullptr) return fail(cudaErrorInvalidResourceHandle);
  }
  // Queued work is finished, not dropped, but its errors are not reported.
  flush_stream(stream);
  std::lock_guard<std::mutex> guard(runtime.lock);
  runtime.streams.erase(stream);
  // Events outlive the stream; without this a later cudaEventSynchronize would flush a deleted
  // object.
  for (Event* e : runtime.events)
    if (e->stream == stream) e->stream = nullptr;
  delete stream;
  return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream) {
  KESTOVA_INJECTED("cudaStreamSynchronize");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (stream == nullptr) {
      if (const cudaError_t code = current_device_locked(device)) return fail(code);
    } else if (known_stream_locked(stream) == nullptr) {
      return fail(cudaErrorInvalidResourceHandle);
    }
  }
  // Non-blocking streams keep their pending work here; they need their own handle or
  // cudaDeviceSynchronize.
  if (stream == nullptr) return fail(flush_device(device, true));
  return fail(flush_stream(stream));
}

cudaError_t cudaStreamQuery(cudaStream_t stream) {
  KESTOVA_INJECTED("cudaStreamQuery");
  std::lock_guard<std::mutex> guard(runtime.lock);
  // Work of the default stream runs inside issue and is never queued.
  if (stream == nullptr) return cudaSuccess;
  if (known_stream_locked(stream) == nullptr) return fail(cudaErrorInvalidResourceHandle);
  std::lock_guard<std::mutex> pending(stream->pending_lock);
  // Not ready is an answer and not a failure, so it bypasses fail and leaves last_error alone.
  return stream->pending.empty() ? cudaSuccess : cudaErrorNotReady;
}

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int) {
  KESTOVA_INJECTED("cudaStreamWaitEvent");
  Stream* recorded_on = nullptr;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if ((stream != nullptr && known_stream_locked(stream) == nullptr) || runtime.events.count(event) == 0)
      return fail(cudaErrorInvalidResourceHandle);
    recorded_on = event->stream;
  }
  // The stream may go on once the event's work is done: it is run now.
  if (recorded_on != nullptr && recorded_on != stream) return fail(flush_stream(recorded_on));
  // Reached when the event was recorded on this same stream, whose order already holds, or when
  // there is no stream to flush.
  return cudaSuccess;
}

cudaError_t cudaEventCreate(cudaEvent_t* event) { return cudaEventCreateWithFlags(event, cudaEventDefault); }

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int) {
  KESTOVA_INJECTED("cudaEventCreate");
  if (event == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  int device = 0;
  if (const cudaError_t code = current_device_locked(device)) return fail(code);
  Event* e = new Event;
  e->device = device;
  runtime.events.insert(e);
  *event = e;
  return cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
  KESTOVA_INJECTED("cudaEventDestroy");
  std::lock_guard<std::mutex> guard(runtime.lock);
  // Leaving the set also tells a record job that is still queued not to touch the deleted event.
  if (runtime.events.erase(event) == 0) return fail(cudaErrorInvalidResourceHandle);
  delete event;
  return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
  KESTOVA_INJECTED("cudaEventRecord");
  int device = 0;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (runtime.events.count(event) == 0) return fail(cudaErrorInvalidResourceHandle);
    if (const cudaError_t code = current_device_locked(device)) return fail(code);
    // Set by the call and not by the job, so cudaEventQuery reports not ready in between.
    // Recording again starts the cycle anew.
    event->recorded = true;
    event->complete = false;
    event->stream = stream;
  }
  return fail(issue(device, stream, [event]() {
    std::lock_guard<std::mutex> guard(runtime.lock);
    // The event may have been destroyed while this job was queued.
    if (runtime.events.count(event) != 0) {
      // The time is taken when the job runs, so on a deferred stream it falls after the work
      // queued before it.
      event->stamp = std::chrono::steady_clock::now();
      event->complete = true;
    }
    return cudaSuccess;
  }));
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  KESTOVA_INJECTED("cudaEventSynchronize");
  Stream* recorded_on = nullptr;
  {
    std::lock_guard<std::mutex> guard(runtime.lock);
    if (runtime.events.count(event) == 0) return fail(cudaErrorInvalidResourceHandle);
    recorded_on = event->stream;
  }
  // Flushes the whole stream, including work queued after the event, and returns that stream's
  // first error.
  if (recorded_on != nullptr) return fail(flush_stream(recorded_on));
  return cudaSuccess;
}

cudaError_t cudaEventQuery(cudaEvent_t event) {
  KESTOVA_INJECTED("cudaEventQuery");
  std::lock_guard<std::mutex> guard(runtime.lock);
  if (runtime.events.count(event) == 0) return fail(cudaErrorInvalidResourceHandle);
  // An event that was never recorded counts as done. As in cudaStreamQuery, not ready is not
  // stored as an error.
  return !event->recorded || event->complete ? cudaSuccess : cudaErrorNotReady;
}

cudaError_t cudaEventElapsedTime(float* milliseconds, cudaEvent_t start, cudaEvent_t end) {
  KESTOVA_INJECTED("cudaEventElapsedTime");
  if (milliseconds == nullptr) return fail(cudaErrorInvalidValue);
  std::lock_guard<std::mutex> guard(runtime.lock);
  if (runtime.events.count(start) == 0 || runtime.events.count(end) == 0)
    return fail(cudaErrorInvalidResourceHandle);
  // Here an unrecorded event is an error, because it has no stamp to subtract.
  if (!start->recorded || !end->recorded) return fail(cudaErrorInvalidResourceHandle);
  // Unlike in cudaEventQuery, not ready is stored in last_error, and the output is left untouched.
  if (!start->complete || !end->complete) return fail(cudaErrorNotReady);
  *milliseconds = static_cast<float>(std::chrono::duration<double, std::milli>(end->stamp - start->stamp).count());
  return cudaSuccess;
}
