// The fatal checks after runtime calls and kernel launches: what each kind
// of error prints, appends to the GPU log and leaves to the host (a last
// result output for the ordinary errors, none for out of memory, an old
// driver or missing device code), exit code 1.
#include "gpu/cuda_checks.h"

#include "gpu/gpu_test_support.h"

namespace {

using namespace gpu_test;

// Each fatal case runs inside EXPECT_EXIT, whose statement executes in a child process. Globals
// set there, such as the allocated byte count, the log path or a pending CUDA error, never reach
// the parent or a later test, so the parent can judge only the exit code, the stderr text and what
// the child left outside its own memory.
class CudaChecksDeathTest : public GpuTest {};

TEST_F(CudaChecksDeathTest, SuccessReturnsWithoutAWord) {
  testing::internal::CaptureStderr();
  check_cuda(cudaSuccess, "gpu_api.cpp", 1);
  check_kernel_launch("kernel_x", "kernel_x.cu", 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(folder_ / "gpu.info"));
  // Peeking leaves the error state as it is, so this shows that neither check left an error
  // pending for a later call to pick up.
  EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}

TEST_F(CudaChecksDeathTest, OutOfMemoryReportsTheMegabytesAllocatedBeforeAndNoOutput) {
  struct Case {
    uint64_t allocated;
    const char* megabytes;
    const char* why;
  };
  // The byte count is divided by 1048576 and the remainder dropped: 1610612736 gives exactly 1536,
  // while 1048575 gives 0.
  const Case cases[] = {
      {1610612736, "1536", "1.5 GiB"},
      {1048575, "0", "just under 1 MiB rounds down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The log is compared as a whole below, so a block left by the previous case would break the
    // match.
    fs::remove(folder_ / "gpu.info");
    EXPECT_EXIT(
        {
          use_fake_services();
          gpu_allocated_bytes = c.allocated;
          check_cuda(cudaErrorMemoryAllocation, "C:\\kestova\\src\\gpu_api.cpp", 903);
        },
        testing::ExitedWithCode(1), "^ Error: Out of GPU memory$");
    // The megabyte figure goes to the log only, as the pattern anchored at both ends shows for
    // stderr. The directory is cut off at the backslashes.
    EXPECT_EQ(log(), std::string("[ CUDA ERROR ]\n\n  Error: Out of GPU memory. ") + c.megabytes +
                         " MB memory allocated before termination.\n         File [gpu_api.cpp], line 903.\n\n");
    EXPECT_EQ(services(), "") << "no last output";
  }
}

TEST_F(CudaChecksDeathTest, AnOldDriverNamesBothVersions) {
  // The versions are coded as 1000 * major + 10 * minor, so 9010 prints as 9.1 and 8000 as 8.0.
  // The error code alone selects this message; the two numbers are not compared first.
  EXPECT_EXIT(
      {
        use_fake_services();
        device_emulation::set_versions(9010, 8000);
        check_cuda(cudaErrorInsufficientDriver, "gpu_api.cpp", 10);
      },
      testing::ExitedWithCode(1),
      "requires a newer version of the graphics driver.\n"
      "        Current driver supports CUDA 9.1, required is 8.0.\n"
      "        Please, visit README.md, section \"GPU devices\" and download the latest driver.");
  EXPECT_NE(log().find("[ CUDA ERROR ]\n\n Error: This software requires a newer version"), std::string::npos);
  EXPECT_NE(log().find("CUDA 9.1, required is 8.0"), std::string::npos);
  EXPECT_EQ(services(), "");
}

TEST_F(CudaChecksDeathTest, ADeviceWithoutDeviceCodeIsNotSupported) {
  EXPECT_EXIT(
      {
        use_fake_services();
        check_cuda(cudaErrorNoKernelImageForDevice, "gpu_api.cpp", 11);
      },
      testing::ExitedWithCode(1), "The selected GPU is not supported");
  EXPECT_NE(log().find("[ CUDA ERROR ]"), std::string::npos);
  EXPECT_EQ(services(), "");
}

TEST_F(CudaChecksDeathTest, AnyOtherErrorWritesOneLastOutputAfterItsBlock) {
  EXPECT_EXIT(
      {
        use_fake_services();
        check_cuda(cudaErrorIllegalAddress, "..\\src\\element_processing.cpp", 412);
      },
      testing::ExitedWithCode(1),
      "^ CUDA error in file \\[element_processing.cpp\\], line 412 : a kernel touched memory it cannot reach.\n"
      " Check if the problem is already answered on our support page.\n"
      " If not, please report this problem to your distributor.\n"
      " README.md, section \"GPU devices\"\n\n$");
  // The log holds the same text as stderr, but under a heading and indented by two spaces instead
  // of one.
  EXPECT_EQ(log(),
            "\n[ CUDA FUNCTION ERROR ]\n\n"
            "  CUDA error in file [element_processing.cpp], line 412 : a kernel touched memory it cannot reach.\n"
            "  Check if the problem is already answered on our support page.\n"
            "  If not, please report this problem to your distributor.\n"
            "  README.md, section \"GPU devices\"\n\n");
  // Comparing the whole text also proves that the last output was requested exactly once.
  EXPECT_EQ(services(), "last output on the main thread\n");
}

// check_kernel_launch is given no error code: it finds the failure through the runtime's pending
// error, so one has to be raised before the call.
TEST_F(CudaChecksDeathTest, AFailedLaunchNamesTheKernelAndItsFile) {
  EXPECT_EXIT(
      {
        use_fake_services();
        cudaSetDevice(99);  // leaves an error pending, as a failed launch does
        check_kernel_launch("kernel_mat_cable", "src/gpu/materials/kernel_mat_cable.cu", 142);
      },
      testing::ExitedWithCode(1),
      "^ CUDA error: kernel_mat_cable in file <kernel_mat_cable.cu>, line 142 : no such device.\n");
  EXPECT_NE(log().find("\n[ CUDA KERNEL ERROR ]\n\n  CUDA error: kernel_mat_cable in file <kernel_mat_cable.cu>, "
                       "line 142 : no such device.\n"),
            std::string::npos);
  EXPECT_EQ(services(), "last output on the main thread\n");
}

// With an empty log path the report goes to stderr alone, and the exit code is still 1.
TEST_F(CudaChecksDeathTest, WithoutALogTheErrorIsStillReportedAndFatal) {
  EXPECT_EXIT(
      {
        use_fake_services();
        gpu_log_path.clear();
        check_cuda(cudaErrorUnknown, "gpu_api.cpp", 5);
      },
      testing::ExitedWithCode(1), "CUDA error in file \\[gpu_api.cpp\\], line 5 : unknown error");
  EXPECT_FALSE(fs::exists(folder_ / "gpu.info"));
}

}  // namespace
