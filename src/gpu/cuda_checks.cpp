/*
 * Turns a failed CUDA call or kernel launch into messages and the end of the run. Both checks
 * return before taking the lock when the code is success. On failure they hold check_lock while
 * the text goes to stderr and then to the log, release it, and hand over to stop_after_check,
 * which chooses between ending the run here and passing the stop on from a worker.
 */
#include "gpu/cuda_checks.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

#include "gpu/gpu_services.h"
#include "gpu/thread_worker.h"
#include "gpu/tracked_memory.h"
#include "state/run_control.h"

namespace {

// Keeps the lines of two threads failing at once apart.
std::mutex check_lock;

// Opens and closes the log for each block, so the text has left the stream's buffer before the
// process ends. A failure here is passed over silently and the caller still goes on to the exit.
void append_to_log(const std::string& text) {
  if (gpu_log_path.empty()) return;
  std::FILE* log = std::fopen(gpu_log_path.c_str(), "a");
  if (log == nullptr) return;
  std::fputs(text.c_str(), log);
  std::fclose(log);
}

std::string after_last_slash(const char* file) {
  // Null becomes an empty name, since building a std::string from a null pointer is undefined.
  const std::string path = file != nullptr ? file : "";
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The version of an integer such as 9010: "9.1".
std::string version_text(int version) {
  // For 11080 the major part is 11080 / 1000 = 11 and the minor part is 80 / 10 = 8, giving
  // "11.8".
  return std::to_string(version / 1000) + "." + std::to_string(version % 100 / 10);
}

// Ends the run after a check failed: on the main thread with the last
// output when asked for, on a worker through the main thread.
[[noreturn]] void stop_after_check(bool last_output) {
  // Must come first: a worker passes on exit code 1 and the flag, and never reaches the output
  // below.
  if (on_device_worker()) stop_on_device_worker(1, last_output);
  if (last_output && gpu_host_services.write_results_on_gpu_error != nullptr) {
    // The devices are not asked for anything more.
    gpu_fetches_off = true;
    gpu_host_services.write_results_on_gpu_error();
  }
  exit_program(1);
}

std::string formatted(const char* format, auto... values) {
  // A longer text is cut at 1023 characters. Strings have to be passed as c_str(), because the
  // values go through C varargs.
  char line[1024];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

}  // namespace

void check_cuda(cudaError_t code, const char* file, int32_t line) {
  if (code == cudaSuccess) return;
  std::unique_lock<std::mutex> guard(check_lock);
  const std::string name = source_base_name(file != nullptr ? file : "");
  if (code == cudaErrorMemoryAllocation) {
    std::fputs(" Error: Out of GPU memory", stderr);
    std::fflush(stderr);
    // The division rounds down to whole megabytes: 1572864 bytes are logged as 1 MB.
    append_to_log("[ CUDA ERROR ]\n\n" +
                  formatted("  Error: Out of GPU memory. %" PRIu64 " MB memory allocated before termination.\n",
                            gpu_allocated_bytes.load() / 1048576) +
                  formatted("         File [%s], line %i.\n\n", name.c_str(), line));
    // stop_after_check does not return, so the guard's destructor would not run in time; with the
    // lock still held, another failing thread would block on it while the run is ending.
    guard.unlock();
    stop_after_check(false);
  }
  if (code == cudaErrorInsufficientDriver) {
    // Zero prints as "0.0" if a query writes nothing. The two queries must not go through
    // check_cuda, which would lock check_lock a second time on this thread.
    int driver = 0, runtime = 0;
    cudaDriverGetVersion(&driver);
    cudaRuntimeGetVersion(&runtime);
    const std::string text =
        " Error: This software requires a newer version of the graphics driver.\n" +
        formatted("        Current driver supports CUDA %s, required is %s.\n", version_text(driver).c_str(),
                  version_text(runtime).c_str()) +
        "        Please, visit " + gpu_support_address + " and download the latest driver.\n\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    append_to_log("[ CUDA ERROR ]\n\n" + text);
    guard.unlock();
    stop_after_check(false);
  }
  if (code == cudaErrorNoKernelImageForDevice) {
    const std::string text =
        " Error: The selected GPU is not supported: this build has no device code for it.\n"
        "        It needs a GPU of compute capability 7.5 or higher.\n\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    append_to_log("[ CUDA ERROR ]\n\n" + text);
    guard.unlock();
    stop_after_check(false);
  }
  const std::string error =
      formatted("CUDA error in file [%s], line %i : %s.\n", name.c_str(), line, cudaGetErrorString(code));
  std::fprintf(stderr, " %s%s %s\n\n", error.c_str(), gpu_support_lines, gpu_support_address);
  std::fflush(stderr);
  append_to_log("\n[ CUDA FUNCTION ERROR ]\n\n  " + error +
                "  Check if the problem is already answered on our support page.\n"
                "  If not, please report this problem to your distributor.\n  " +
                gpu_support_address + "\n\n");
  guard.unlock();
  stop_after_check(true);
}

void check_kernel_launch(const char* kernel, const char* file, int32_t line) {
  const cudaError_t code = cudaGetLastError();
  if (code == cudaSuccess) return;
  std::unique_lock<std::mutex> guard(check_lock);
  const std::string error = formatted("CUDA error: %s in file <%s>, line %i : %s.\n", kernel,
                                      after_last_slash(file).c_str(), line, cudaGetErrorString(code));
  std::fprintf(stderr, " %s%s %s\n\n", error.c_str(), gpu_support_lines, gpu_support_address);
  std::fflush(stderr);
  append_to_log("\n[ CUDA KERNEL ERROR ]\n\n  " + error +
                "  Check if the problem is already answered on our support page.\n"
                "  If not, please report this problem to your distributor.\n  " +
                gpu_support_address + "\n\n");
  guard.unlock();
  stop_after_check(true);
}
