#include "gpu/thread_worker.h"

#include <climits>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "gpu/cuda_checks.h"
#include "gpu/gpu_services.h"
#include "state/run_control.h"
#include "state/thread_exit.h"

namespace {

// Every worker, so that a stop wakes whoever waits on any of them. Never
// destroyed: the main thread may end the process while the stopping worker
// still goes through the list.
std::mutex worker_list_lock;
std::vector<ThreadWorker*>& worker_list = *new std::vector<ThreadWorker*>;

thread_local ThreadWorker* worker_of_this_thread = nullptr;

// The recorded stop: its exit code (none yet: no_stop) and whether a last
// output is wanted.
constexpr int32_t no_stop = INT32_MIN;
std::atomic<int32_t> stop_exit_code{no_stop};
std::atomic<bool> stop_wants_last_output{false};
std::atomic<bool> stop_finishing{false};

cudaError_t run_job(GpuJob& job) {
  try {
    return job();
  } catch (const std::bad_alloc&) {
    return cudaErrorMemoryAllocation;
  } catch (...) {
    return cudaErrorUnknown;
  }
}

[[noreturn]] void park_forever() {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock<std::mutex> guard(lock);
  for (;;) never.wait(guard);
}

// The report of a failed job, on the standard error stream only.
[[noreturn]] void report_failed_job(const std::string& file, int32_t line, cudaError_t code) {
  std::fprintf(stderr, " CUDA error in file [%s], line %i : %s.\n%s %s\n\n", source_base_name(file).c_str(), line,
               cudaGetErrorString(code), gpu_support_lines, gpu_support_address);
  std::fflush(stderr);
  exit_program(1);
}

}  // namespace

void wake_every_worker_waiter() {
  std::lock_guard<std::mutex> guard(worker_list_lock);
  for (ThreadWorker* worker : worker_list) {
    { std::lock_guard<std::mutex> queue(worker->queue_lock_); }
    worker->idle_signal_.notify_all();
  }
}

std::string source_base_name(const std::string& path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool on_device_worker() { return worker_of_this_thread != nullptr; }

void stop_on_device_worker(int32_t exit_code, bool last_output) {
  int32_t none = no_stop;
  if (stop_exit_code.compare_exchange_strong(none, exit_code) && last_output) stop_wants_last_output = true;
  if (gpu_host_services.record_worker_stop != nullptr) gpu_host_services.record_worker_stop(stop_exit_code.load());
  gpu_workers_stopped = true;
  if (worker_of_this_thread != nullptr) worker_of_this_thread->parked_ = true;
  wake_every_worker_waiter();
  park_forever();
}

void finish_after_worker_stop() {
  if (on_device_worker()) park_forever();
  // One thread finishes; should the last output itself wait on a worker,
  // it parks there rather than run the output twice.
  if (stop_finishing.exchange(true)) park_forever();
  gpu_fetches_off = true;
  if (stop_wants_last_output && gpu_host_services.write_results_on_gpu_error != nullptr)
    gpu_host_services.write_results_on_gpu_error();
  if (gpu_host_services.stop_after_worker_errors != nullptr) gpu_host_services.stop_after_worker_errors();
  exit_program(stop_exit_code.load() != no_stop ? stop_exit_code.load() : 1);
}

ThreadWorker::ThreadWorker(int32_t device) {
  {
    std::lock_guard<std::mutex> guard(worker_list_lock);
    worker_list.push_back(this);
  }
  thread_ = std::thread([this] { run(); });
  source_file = __FILE__;
  if (device != -1) {
    device_id = device;
    source_line = __LINE__ + 1;
    execute([device] { return cudaSetDevice(device); });
  } else {
    // The default device's context comes with the first allocation.
    device_id = 0;
    auto block = std::make_shared<void*>(nullptr);
    source_line = __LINE__ + 1;
    execute([block] { return cudaMalloc(block.get(), 4); });
    execute([block] { return cudaFree(*block); });
  }
}

ThreadWorker::~ThreadWorker() {
  {
    std::lock_guard<std::mutex> guard(worker_list_lock);
    std::erase(worker_list, this);
  }
  if (parked_) {
    thread_.detach();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(queue_lock_);
    stopping_ = true;
  }
  work_signal_.notify_one();
  thread_.join();
}

void ThreadWorker::enqueue(GpuJob job) {
  {
    std::lock_guard<std::mutex> guard(queue_lock_);
    queue_.push_back(std::move(job));
    busy_ = true;
  }
  work_signal_.notify_one();
}

void ThreadWorker::wait_idle() {
  std::unique_lock<std::mutex> guard(queue_lock_);
  idle_signal_.wait(guard, [this] { return !busy_ || gpu_workers_stopped.load(); });
  const cudaError_t error = first_error_;
  guard.unlock();
  if (gpu_workers_stopped) finish_after_worker_stop();
  if (error != cudaSuccess) report_failed_job(source_file, source_line, error);
}

void ThreadWorker::execute(GpuJob job) {
  std::lock_guard<std::mutex> guard(submit_lock);
  enqueue(std::move(job));
  wait_idle();
}

void ThreadWorker::run() {
  worker_of_this_thread = this;
  // A fatal stop on this thread parks it instead of ending the process.
  exit_program_on_this_thread = [](int32_t code) { stop_on_device_worker(code, false); };
  std::deque<GpuJob> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(queue_lock_);
      work_signal_.wait(guard, [this] { return busy_ || stopping_; });
      if (!busy_) return;  // stopping, nothing queued
      batch.swap(queue_);
    }
    cudaError_t batch_error = cudaSuccess;
    while (!batch.empty()) {
      const cudaError_t code = run_job(batch.front());
      batch.pop_front();
      if (batch_error == cudaSuccess) batch_error = code;
    }
    std::lock_guard<std::mutex> guard(queue_lock_);
    if (first_error_ == cudaSuccess) first_error_ = batch_error;
    if (queue_.empty()) {
      busy_ = false;
      idle_signal_.notify_all();
    }
  }
}
