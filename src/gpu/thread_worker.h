// ThreadWorker: one host thread bound to one device that runs queued jobs
// strictly in the order they were queued. The device work of the components
// (allocation, copies, launches) runs as jobs on the worker of its device,
// so each device is driven by one host thread that stays bound to it.
//
// A job returns a device error code; the first non-zero code of any batch
// is kept and ends the process at the next wait on the worker, with a report
// naming `source_file` and `source_line` (a submitter that wants a failing
// job reported at its own place writes them before it queues). A job that
// throws counts as failed: out of memory (std::bad_alloc, as the reduction
// library raises it) as cudaErrorMemoryAllocation, anything else as
// cudaErrorUnknown.
//
// A fatal stop reached on a worker's thread (a failed check of
// gpu/cuda_checks.h, exit_program, a run-time failure report) never ends
// the process there: while the main thread runs on, the output and the
// shut-down would race it, and the last output would queue element fetches
// on the very worker that stopped. The worker prints its lines, records the
// stop (gpu_host_services) and parks for good; the main thread, woken in
// whatever wait it is in, writes the last result output from the host data
// when the stop asks for one (the entries that fetch from the devices do
// nothing from then on) and ends the run with the recorded exit code.
//
// Workers are never stopped during a run; they end with the process. The
// destructor, for tests, ends an idle worker's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/device_api.h"

using GpuJob = std::function<cudaError_t()>;

[[noreturn]] void stop_on_device_worker(int32_t exit_code, bool last_output);

class ThreadWorker {
 public:
  // Starts the thread and binds it to `device`: -1 for the runtime's default
  // device (bound by creating its context with a small allocation), after
  // which device_id is 0.
  explicit ThreadWorker(int32_t device);
  ~ThreadWorker();
  ThreadWorker(const ThreadWorker&) = delete;
  ThreadWorker& operator=(const ThreadWorker&) = delete;

  // Queues the job and returns at once.
  void enqueue(GpuJob job);
  // Waits until every job queued before has run; a failed job ends the
  // process here (see above).
  void wait_idle();
  // Queues the job and waits for it, under submit_lock.
  void execute(GpuJob job);

  // Where a failing job is reported.
  std::string source_file;
  int32_t source_line = 0;
  int32_t device_id = 0;
  // Serialises the callers that queue and wait; always taken before the
  // queue's own lock.
  std::mutex submit_lock;

 private:
  friend void wake_every_worker_waiter();
  friend void stop_on_device_worker(int32_t exit_code, bool last_output);
  void run();

  bool busy_ = false;
  bool stopping_ = false;
  cudaError_t first_error_ = cudaSuccess;
  std::deque<GpuJob> queue_;
  std::mutex queue_lock_;
  std::condition_variable work_signal_;
  std::condition_variable idle_signal_;
  std::atomic<bool> parked_{false};
  std::thread thread_;
};

// True once a device worker stopped for good: every wait on a worker
// returns to finish the run.
inline std::atomic<bool> gpu_workers_stopped{false};

// True once a fatal device error is being handled: the device side's data
// can no longer be trusted or reached, and the entries that would fetch it
// for the last result output do nothing.
inline std::atomic<bool> gpu_fetches_off{false};

// True on the thread of a device worker.
bool on_device_worker();

// On a device worker's thread: records a fatal stop with its exit code and
// whether the main thread is to write a last result output, wakes every
// waiter, and parks the thread for good.
[[noreturn]] void stop_on_device_worker(int32_t exit_code, bool last_output);

// On the main thread, once a worker stopped: writes the last result output
// when the stop asks for it, then ends the run with the recorded exit code.
// On a worker's thread it parks.
[[noreturn]] void finish_after_worker_stop();

// The text of a source path after its last back-slash, else after its last
// forward slash, else the whole path.
std::string source_base_name(const std::string& path);
