#include "platform/kernel_emulation.h"

#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <boost/context/fiber.hpp>
#include <boost/context/preallocated.hpp>
#include <boost/context/stack_context.hpp>
#include <cstdio>
#include <vector>

#include "platform/thread_teams.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KESTOVA_FIBER_ASAN 1
#else
#define KESTOVA_FIBER_ASAN 0
#endif

namespace ctx = boost::context;

namespace {

// Stack of one fiber: enough for the fixed-size local arrays of an element
// kernel; the address sanitizer's larger frames get more.
constexpr size_t fiber_stack_bytes = KESTOVA_FIBER_ASAN ? 256 * 1024 : 64 * 1024;

// Single-core cost of one kernel thread assumed when the team is sized.
constexpr int64_t kernel_thread_ns = 100;

struct FiberStack {
  char* base = nullptr;  // lowest usable address; a guard page lies below
  size_t bytes = 0;
};

// The fiber stacks of one host thread, kept for every later block: a block
// of n threads reuses the first n. Pages are committed only as they are
// touched.
struct FiberStackPool {
  std::vector<FiberStack> stacks;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));

  void reserve(size_t count) {
    while (stacks.size() < count) {
      void* region =
          mmap(nullptr, fiber_stack_bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (region == MAP_FAILED) throw std::bad_alloc();
      mprotect(region, page, PROT_NONE);
      stacks.push_back({static_cast<char*>(region) + page, fiber_stack_bytes});
    }
  }
  ~FiberStackPool() {
    for (const FiberStack& s : stacks) munmap(s.base - page, s.bytes + page);
  }
};

thread_local FiberStackPool fiber_stacks;

// The stacks stay in the pool when a fiber ends.
struct KeepStack {
  ctx::stack_context allocate() { return {}; }
  void deallocate(ctx::stack_context&) noexcept {}
};

enum class ThreadState : uint8_t { ready, at_block_barrier, at_warp_barrier, done };

// Why a block could not finish.
enum Failure : int32_t { no_failure = 0, barrier_in_loop, barriers_never_open, thrown, trapped };

struct BarrierInPlainLoop {};
struct BlockAbandoned {};

// The block that a host thread runs, reused for its next blocks.
struct BlockRun {
  const device_emulation::KernelCall* call = nullptr;
  uint32_t threads = 0;
  bool fibers_on = false;
  std::vector<ThreadState> state;
  std::vector<ctx::fiber> fibers;
  ctx::fiber scheduler;
  uint32_t current = 0;
  bool threw = false;
  bool trapped = false;  // a thread raised a device fault (__trap)
  bool abandon = false;  // the waiting fibers are to unwind
#if KESTOVA_FIBER_ASAN
  void* scheduler_fake_stack = nullptr;
  const void* scheduler_bottom = nullptr;
  size_t scheduler_size = 0;
#endif
};

thread_local BlockRun block_run;
thread_local BlockRun* running_block = nullptr;
thread_local std::vector<std::max_align_t> dynamic_shared;

void set_thread_index(uint32_t t) {
  const dim3& b = blockDim;
  threadIdx = {t % b.x, (t / b.x) % b.y, t / (b.x * b.y)};
}

void run_thread_guarded(BlockRun& run) {
  try {
    run.call->run_thread(run.call->closure);
  } catch (const BlockAbandoned&) {
    // left at a barrier that never opens: unwound to its start
  } catch (const device_emulation::KernelTrap&) {
    run.trapped = true;
  } catch (...) {
    run.threw = true;
  }
}

Failure run_block_as_loop(BlockRun& run) {
  try {
    for (uint32_t t = 0; t < run.threads; ++t) {
      set_thread_index(t);
      run.call->run_thread(run.call->closure);
    }
  } catch (const BarrierInPlainLoop&) {
    return barrier_in_loop;
  } catch (const device_emulation::KernelTrap&) {
    return trapped;
  } catch (...) {
    return thrown;
  }
  return no_failure;
}

ctx::fiber make_fiber(BlockRun& run, uint32_t t) {
  const FiberStack& stack = fiber_stacks.stacks[t];
  ctx::stack_context context;
  context.size = stack.bytes;
  context.sp = stack.base + stack.bytes;
  return ctx::fiber(std::allocator_arg, ctx::preallocated(context.sp, context.size, context), KeepStack{},
                    [&run, t](ctx::fiber&& scheduler) {
                      run.scheduler = std::move(scheduler);
#if KESTOVA_FIBER_ASAN
                      __sanitizer_finish_switch_fiber(nullptr, &run.scheduler_bottom, &run.scheduler_size);
#endif
                      run_thread_guarded(run);
                      run.state[t] = ThreadState::done;
#if KESTOVA_FIBER_ASAN
                      __sanitizer_start_switch_fiber(nullptr, run.scheduler_bottom, run.scheduler_size);
#endif
                      return std::move(run.scheduler);
                    });
}

void resume(BlockRun& run, uint32_t t) {
  run.current = t;
  set_thread_index(t);
#if KESTOVA_FIBER_ASAN
  const FiberStack& stack = fiber_stacks.stacks[t];
  __sanitizer_start_switch_fiber(&run.scheduler_fake_stack, stack.base, stack.bytes);
#endif
  run.fibers[t] = std::move(run.fibers[t]).resume();
#if KESTOVA_FIBER_ASAN
  __sanitizer_finish_switch_fiber(run.scheduler_fake_stack, nullptr, nullptr);
#endif
}

// Called on a fiber: parks it at a barrier and switches to the scheduler.
void wait_at(ThreadState barrier) {
  BlockRun& run = *running_block;
  run.state[run.current] = barrier;
#if KESTOVA_FIBER_ASAN
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, run.scheduler_bottom, run.scheduler_size);
#endif
  run.scheduler = std::move(run.scheduler).resume();
#if KESTOVA_FIBER_ASAN
  __sanitizer_finish_switch_fiber(fake_stack, &run.scheduler_bottom, &run.scheduler_size);
#endif
  if (run.abandon) throw BlockAbandoned{};
}

// Opens the barriers at which every live thread concerned has arrived: a
// warp's when all its live threads wait there, the block's when all live
// threads of the block do. Returns whether one opened.
bool open_barriers(BlockRun& run) {
  bool opened = false;
  uint32_t live = 0, at_block = 0;
  for (uint32_t first = 0; first < run.threads; first += warpSize) {
    const uint32_t last = std::min<uint32_t>(run.threads, first + warpSize);
    uint32_t live_warp = 0, at_warp = 0;
    for (uint32_t t = first; t < last; ++t) {
      if (run.state[t] == ThreadState::done) continue;
      ++live_warp;
      if (run.state[t] == ThreadState::at_warp_barrier) ++at_warp;
      if (run.state[t] == ThreadState::at_block_barrier) ++at_block;
    }
    live += live_warp;
    if (live_warp > 0 && at_warp == live_warp) {
      for (uint32_t t = first; t < last; ++t)
        if (run.state[t] == ThreadState::at_warp_barrier) run.state[t] = ThreadState::ready;
      opened = true;
    }
  }
  if (live > 0 && at_block == live) {
    for (ThreadState& s : run.state)
      if (s == ThreadState::at_block_barrier) s = ThreadState::ready;
    opened = true;
  }
  return opened;
}

// The threads of the block as fibers: each pass resumes every ready thread
// in index order until it waits at a barrier or returns; then the barriers
// that every live thread concerned has reached open.
Failure run_block_as_fibers(BlockRun& run) {
  fiber_stacks.reserve(run.threads);
  run.state.assign(run.threads, ThreadState::ready);
  run.fibers.clear();
  run.threw = false;
  run.trapped = false;
  for (uint32_t t = 0; t < run.threads; ++t) run.fibers.push_back(make_fiber(run, t));
  uint32_t live = run.threads;
  while (live > 0) {
    for (uint32_t t = 0; t < run.threads; ++t) {
      if (run.state[t] != ThreadState::ready) continue;
      resume(run, t);
      if (run.state[t] == ThreadState::done) --live;
    }
    if (live > 0 && !open_barriers(run)) {
      // Each waiting fiber unwinds to its start and ends, so that no
      // suspended fiber is left on a stack that the next block reuses.
      run.abandon = true;
      for (uint32_t t = 0; t < run.threads; ++t)
        if (run.state[t] != ThreadState::done) resume(run, t);
      run.abandon = false;
      run.fibers.clear();
      return barriers_never_open;
    }
  }
  run.fibers.clear();
  return run.trapped ? trapped : run.threw ? thrown : no_failure;
}

void report_failure(const char* name, Failure failure) {
  switch (failure) {
    case barrier_in_loop:
      std::fprintf(stderr,
                   " Error: kernel %s reached a barrier (__syncthreads or __syncwarp) but is not declared"
                   " barrier-using (KESTOVA_BARRIER_KERNEL)\n",
                   name);
      break;
    case barriers_never_open:
      std::fprintf(stderr,
                   " Error: threads of kernel %s wait at a barrier that the other threads of their block or"
                   " warp never reach\n",
                   name);
      break;
    case thrown: std::fprintf(stderr, " Error: kernel %s ended by an exception\n", name); break;
    case trapped: std::fprintf(stderr, " Error: kernel %s raised a device fault (__trap)\n", name); break;
    case no_failure: break;
  }
  std::fflush(stderr);
}

}  // namespace

namespace device_emulation {

void block_barrier() {
  if (running_block == nullptr || !running_block->fibers_on) throw BarrierInPlainLoop{};
  wait_at(ThreadState::at_block_barrier);
}

void warp_barrier() {
  if (running_block == nullptr || !running_block->fibers_on) throw BarrierInPlainLoop{};
  wait_at(ThreadState::at_warp_barrier);
}

void* dynamic_shared_memory() { return dynamic_shared.data(); }

cudaError_t run_grid(const KernelCall& call, int device) {
  const int64_t blocks = int64_t{call.grid.x} * call.grid.y * call.grid.z;
  const uint32_t threads = call.block.x * call.block.y * call.block.z;
  const int32_t team = take_kernel_threads(team_size(blocks, threads * kernel_thread_ns));
  std::atomic<int32_t> failure{no_failure};
  const size_t shared_words = (call.shared_bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
#pragma omp parallel num_threads(team) if (team > 1)
  {
    executing_device = device;
    gridDim = call.grid;
    blockDim = call.block;
    if (dynamic_shared.size() < shared_words) dynamic_shared.resize(shared_words);
    BlockRun& run = block_run;
    run.call = &call;
    run.threads = threads;
    run.fibers_on = call.barriers;
    running_block = &run;
#pragma omp for schedule(static)
    for (int64_t b = 0; b < blocks; ++b) {
      if (failure.load(std::memory_order_relaxed) != no_failure) continue;
      blockIdx = {static_cast<uint32_t>(b % call.grid.x), static_cast<uint32_t>(b / call.grid.x % call.grid.y),
                  static_cast<uint32_t>(b / (int64_t{call.grid.x} * call.grid.y))};
      Failure result = thrown;
      try {
        result = call.barriers ? run_block_as_fibers(run) : run_block_as_loop(run);
      } catch (...) {
      }
      if (result != no_failure) {
        int32_t none = no_failure;
        failure.compare_exchange_strong(none, result);
      }
    }
    running_block = nullptr;
    executing_device = -1;
  }
  return_kernel_threads(team);
  if (failure.load() == no_failure) return cudaSuccess;
  report_failure(call.name, static_cast<Failure>(failure.load()));
  return cudaErrorLaunchFailure;
}

}  // namespace device_emulation
