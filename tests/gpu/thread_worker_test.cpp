// ThreadWorker: jobs in queue order and batches, the report of a failed job,
// two devices working at once, the binding to the default device, jobs that
// throw, and the stops reached on a worker's thread, which the main thread
// finishes from whatever wait it is in (no hang: each such test ends
// itself with an alarm).
#include "gpu/thread_worker.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "gpu/gpu_test_support.h"
#include "report/input_errors.h"
#include "state/run_control.h"

namespace {

using namespace gpu_test;
using namespace std::chrono_literals;

// Runs jobs on ThreadWorker threads and checks their order, their device and how failures end the
// process. Jobs are lambdas that return a CUDA status; enqueue hands them over, wait_idle blocks
// until they are done, and execute serves for single jobs whose result is used right after.
// Results travel through captured variables, which are read after the wait. Tests that end the
// process do so in a child, and the parent then checks the exit code, the screen text and the
// files the child left behind.
class ThreadWorkers : public GpuTest {};
// googletest runs suites whose names end in DeathTest before the others, so their child processes
// are started before the other suites have created threads.
class ThreadWorkersDeathTest : public GpuTest {};

// Waits (at most 10 s) until the flag is set.
bool await(const std::atomic<bool>& flag) {
  // Gives up after 10000 sleeps and returns the flag as it stands, so a flag that is never set
  // leads to a failed expectation and not to an endless wait.
  for (int k = 0; k < 10000 && !flag; ++k) std::this_thread::sleep_for(1ms);
  return flag;
}

TEST_F(ThreadWorkers, JobsRunInQueueOrderAndTheWaitCoversAJobQueuedDuringTheBatch) {
  ThreadWorker worker(0);
  // Needs no lock: only the worker's one thread appends to it, and the test reads it after
  // wait_idle.
  std::vector<int> order;
  std::atomic<bool> fourth_queued{false};
  worker.enqueue([&] {
    // Holds the first job until all four are queued, so the later jobs certainly join a queue that
    // is already being worked on.
    await(fourth_queued);
    order.push_back(1);
    return cudaSuccess;
  });
  worker.enqueue([&] {
    order.push_back(2);
    return cudaSuccess;
  });
  worker.enqueue([&] {
    order.push_back(3);
    return cudaSuccess;
  });
  worker.enqueue([&] {
    order.push_back(4);
    return cudaSuccess;
  });
  fourth_queued = true;
  worker.wait_idle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ThreadWorkers, TwoWorkersRunTheirJobsAtTheSameTime) {
  use_devices(2, 64);
  ThreadWorker first(0), second(1);
  // Never decremented, so once both jobs have started each of them is sure to see 2, even if the
  // other has finished meanwhile.
  std::atomic<int> running{0};
  std::atomic<bool> met[2] = {false, false};
  auto job = [&](int k) {
    // k is captured by value because the returned lambda outlives this call; the captured
    // references are to variables of the test, which last until both waits are over.
    return [&, k] {
      ++running;
      // If the workers took turns, the first job would run out of sleeps with running still at 1
      // and record false.
      for (int t = 0; t < 10000 && running < 2; ++t) std::this_thread::sleep_for(1ms);
      met[k] = running == 2;
      return cudaSuccess;
    };
  };
  first.enqueue(job(0));
  second.enqueue(job(1));
  first.wait_idle();
  second.wait_idle();
  EXPECT_TRUE(met[0] && met[1]) << "each job saw the other one running";
  int device = -1;
  // cudaGetDevice reports the current device of the calling thread, so the question has to be
  // asked in a job.
  second.execute([&] { return cudaGetDevice(&device); });
  EXPECT_EQ(device, 1) << "the worker's thread stays on its device";
}

TEST_F(ThreadWorkers, AWorkerOfNoParticularDeviceIsBoundToDeviceZero) {
  use_devices(2, 64);
  ThreadWorker worker(-1);
  EXPECT_EQ(worker.device_id, 0);
  int device = -1;
  worker.execute([&] { return cudaGetDevice(&device); });
  EXPECT_EQ(device, 0);
  EXPECT_EQ(device_emulation::allocated_bytes(0), 0u) << "the binding's block is freed again";
}

TEST(SourceBaseName, AfterTheLastBackSlashElseTheLastSlash) {
  struct Case {
    const char* path;
    const char* base;
  };
  // The last back slash wins even if a slash follows it: "a\b/c.cpp" gives "b/c.cpp", and slashes
  // count only in a path without back slashes.
  const Case cases[] = {
      {"..\\..\\src\\gpu\\thread_worker.cpp", "thread_worker.cpp"},
      {"/work/src/gpu/thread_worker.cpp", "thread_worker.cpp"},
      {"thread_worker.cpp", "thread_worker.cpp"},
      {"a/b\\c.cpp", "c.cpp"},
      {"a\\b/c.cpp", "b/c.cpp"},
  };
  for (const Case& c : cases) EXPECT_EQ(source_base_name(c.path), c.base) << c.path;
}

// The second job fails and the third still prints. The expected text has that line in front of the
// error report, which shows that the report waits for the end of the batch. The report shortens
// the source path to its base name.
TEST_F(ThreadWorkersDeathTest, AFailedJobLetsItsBatchFinishAndIsReportedAtTheWait) {
  EXPECT_EXIT(
      {
        ThreadWorker worker(0);
        worker.source_file = "..\\..\\src\\gpu\\kestova_solver.cpp";
        worker.source_line = 123;
        worker.enqueue([] { return cudaSuccess; });
        worker.enqueue([] { return cudaErrorLaunchFailure; });
        worker.enqueue([] {
          std::fputs("third job ran\n", stderr);
          return cudaSuccess;
        });
        worker.wait_idle();
      },
      testing::ExitedWithCode(1),
      "third job ran\n CUDA error in file \\[kestova_solver.cpp\\], line 123 : a kernel failed.\n"
      " Check if the problem is already answered");
  // The child shares the folder with this process, so a log written there would be found here.
  EXPECT_FALSE(fs::exists(folder_ / "gpu.info")) << "the worker's report goes to the screen only";
}

TEST_F(ThreadWorkersDeathTest, AJobThatThrowsIsAFailedJobNotAnUnreportedEnd) {
  struct Case {
    void (*thrower)();
    const char* text;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "out of device memory"},
      {[] { throw std::runtime_error("anything"); }, "unknown error"},
  };
  // An exception that left a thread's function would end the process through std::terminate. Exit
  // code 1 with an error text shows that it was turned into a job status instead: std::bad_alloc
  // into out of memory, another exception into an unknown error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(
        {
          ThreadWorker worker(0);
          worker.execute([&] {
            c.thrower();
            return cudaSuccess;
          });
        },
        testing::ExitedWithCode(1), std::string("CUDA error in file \\[thread_worker.cpp\\].* : ") + c.text);
  }
}

// The stops reached on a worker while the main thread waits: each row's
// job, the main thread's wait (on the failing worker or on a second one
// whose job never ends), the exit code, the lines of the stand-in
// services and a text of the screen.
TEST_F(ThreadWorkersDeathTest, AStopOnAWorkerIsFinishedByTheMainThreadFromAnyWait) {
  struct Case {
    void (*job)();
    bool wait_on_other;
    int exit_code;
    const char* services;
    const char* screen;
    const char* log;
    const char* why;
  };
  const Case cases[] = {
      {[] { check_cuda(cudaErrorLaunchFailure, "element_job.cpp", 7); }, false, 1,
       "last output on the main thread\nstop with 1\n", "CUDA error in file \\[element_job.cpp\\], line 7",
       "[ CUDA FUNCTION ERROR ]\n\n  CUDA error in file [element_job.cpp], line 7",
       "a failed check: one last output, written by the main thread"},
      {[] { check_cuda(cudaErrorLaunchFailure, "element_job.cpp", 8); }, true, 1,
       "last output on the main thread\nstop with 1\n", "line 8", "[ CUDA FUNCTION ERROR ]",
       "the main thread waits on another worker"},
      {[] {
         // 40 MB fit on the 64 MB device, but 30 MB more would make 70. The second call therefore
         // fails, and the report names its line, 21, and the 40 MB held at that moment.
         tracked_cuda_malloc(40 << 20, 1, "setup_job.cpp", 20);
         tracked_cuda_malloc(30 << 20, 1, "setup_job.cpp", 21);
       },
       false, 1, "stop with 1\n", "^ Error: Out of GPU memory$",
       "[ CUDA ERROR ]\n\n  Error: Out of GPU memory. 40 MB memory allocated before termination.\n"
       "         File [setup_job.cpp], line 21.\n",
       "out of memory on a 64 MB device: no output"},
      {[] { exit_program(3); }, false, 3, "stop with 3\n", "", "", "exit_program on a worker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Both files outlast the child that writes them, so the previous row's text must go before the
    // next row is checked.
    fs::remove(service_file);
    fs::remove(folder_ / "gpu.info");
    EXPECT_EXIT(
        {
          ::alarm(20);
          use_fake_services();
          use_devices(2, 64);
          ThreadWorker worker(0);
          ThreadWorker other(1);
          if (c.wait_on_other) other.enqueue([] {
            // This job never returns, so the main thread can leave its wait on this worker only by
            // noticing the stop reached on the other one.
            for (;;) std::this_thread::sleep_for(1s);
            return cudaSuccess;
          });
          worker.enqueue([&] {
            c.job();
            return cudaSuccess;
          });
          (c.wait_on_other ? other : worker).wait_idle();
        },
        testing::ExitedWithCode(c.exit_code), c.screen);
    // Exact equality also rules out a second last output or a second stop, which could occur if
    // both threads tried to end the run.
    EXPECT_EQ(services(), c.services);
    EXPECT_NE(log().find(c.log), std::string::npos) << log();
  }
}

TEST_F(ThreadWorkersDeathTest, ARunTimeFailureReportedByAJobEndsTheRunThroughTheMainThread) {
  EXPECT_EXIT(
      {
        ::alarm(20);
        fs::current_path(folder_);
        use_fake_services();
        ThreadWorker worker(0);
        worker.execute([] {
          // The job itself returns success; the run must end because of the report alone. The
          // child has changed into the test folder, which is where the error file is looked for.
          report_run_time_failure("Error: a file of the job cannot be written");
          return cudaSuccess;
        });
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(read_file(folder_ / "kestova.err").find("a file of the job cannot be written"), std::string::npos);
  EXPECT_EQ(services(), "stop with 1\n") << "the main thread ended the run";
}

}  // namespace
