// The fatal checks of the device side: every runtime call is followed at
// once by check_cuda with its source file and line, every kernel launch by
// check_kernel_launch with the kernel's name. Any error ends the run with
// exit code 1: the message goes to the standard error stream and, as an
// error block, to the GPU log (gpu_log_path, whether or not the log is on
// for the run; skipped when there is none yet or it cannot be opened).
//
// - Out of device memory (cudaErrorMemoryAllocation): " Error: Out of GPU
//   memory" and a block with the megabytes allocated before the failing
//   request; no last result output.
// - A driver older than the runtime (cudaErrorInsufficientDriver) and a
//   device without device code of this build (cudaErrorNoKernelImageForDevice):
//   their own messages; no last result output.
// - Any other error, and every failed launch: the error with the call's
//   file and line, then a last result output of the host data
//   (gpu_host_services) before the exit.
// On a device worker's thread the check prints the same lines and block,
// then leaves the output and the exit to the main thread (thread_worker.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/device_api.h"

// Full path of the GPU log "gpu.info"; empty until the GPU solver starts.
inline std::string gpu_log_path;

// Where the messages send a user for help and for a newer driver.
inline constexpr const char* gpu_support_address = "README.md, section \"GPU devices\"";
inline constexpr const char* gpu_support_lines =
    " Check if the problem is already answered on our support page.\n"
    " If not, please report this problem to your distributor.\n";

// Returns at once for cudaSuccess; otherwise never returns.
void check_cuda(cudaError_t code, const char* file, int32_t line);

// Reads (and clears) the calling thread's last launch error; returns at once
// when there is none, otherwise never returns. `file` is named by its text
// after the last forward slash.
void check_kernel_launch(const char* kernel, const char* file, int32_t line);
