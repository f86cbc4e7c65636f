// Every element kernel wrapper checks its launch: a failure injected into it
// stops the run through the launch check naming the kernel, exit code 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gpu/kernels/dilatation_kernels.h"
#include "gpu/kernels/element_geometry.h"
#include "gpu/kernels/point_state_kernels.h"
#include "gpu/kernels/strain_kernels.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"

namespace {

using kernel_test::DeviceArray;

// Makes the launch of each element kernel fail in turn and checks that the process ends with the
// launch check's message. A table pairs the kernel name the message must contain with a call of
// the wrapper that launches it. Each entry runs in a child process of the death test, so neither
// the injected error nor the exit reaches the next entry.
class ElementKernelChecksDeathTest : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    kernel_test::use_kernel_device();
  }
};

TEST_F(ElementKernelChecksDeathTest, AFailedLaunchOfEachWrapperStopsNamingTheKernel) {
  // One linear hexahedron's worth of arrays, large enough for every call.
  DeviceArray<int32_t> fail(1, 0), rigid(1, 0), nodes(std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8});
  // The contents are of no interest, since only the exit is checked. One set of buffers therefore
  // serves in different roles from call to call.
  DeviceArray<double> d(4096, 1.0), e(4096, 1.0), g(4096, 1.0), h(4096, 1.0), k(4096, 1.0), m(4096, 1.0);
  DeviceArray<float> f(4096, 1.0f), w(4096, 1.0f);
  const std::vector<double> weights(64, 1.0);
  // The calls capture the arrays by reference, so they may run only while this function's locals
  // are alive.
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"kernel_compute_dx_dxi",
       [&] { launch_dx_dxi(fail.get(), rigid.get(), d.get(), e.get(), nodes.get(), g.get(), 1, 8, 8, 2, nullptr); }},
      {"kernel_asym_hex",
       [&] {
         // The name is that of the kernel chosen for these arguments, not of the wrapper: with
         // family 2, launch_inverse reports kernel_asym_hex.
         launch_inverse(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), weights.data(), 8, 8, 2, false,
                        nullptr);
       }},
      {"kernel_f_matrix",
       [&] {
         launch_f_matrix(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), k.get(), 8, 8, false, 2,
                         nullptr);
       }},
      {"kernel_elem_size",
       [&] { launch_elem_size(fail.get(), rigid.get(), d.get(), e.get(), g.get(), 64, 64, 6, nullptr); }},
      {"kernel_polar",
       [&] { launch_polar(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), 8, 8, nullptr); }},
      {"kernel_compute_deps_sh",
       [&] {
         launch_compute_deps(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), k.get(), 8, 8, nullptr);
       }},
      {"kernel_tetq_volumetric_average",
       [&] { launch_tetq_volumetric_average(fail.get(), rigid.get(), d.get(), e.get(), g.get(), 4, nullptr); }},
      {"kernel_compute_average_dilatation",
       [&] {
         launch_avg_dilatation(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), 8, 2, nullptr);
       }},
      {"kernel_transform_tensor",
       [&] {
         launch_transform_stress(fail.get(), rigid.get(), d.get(), e.get(), g.get(), h.get(), 8, 8, 2, nullptr);
       }},
      {"kernel_compute_energy_parallel",
       [&] {
         launch_compute_energy(fail.get(), rigid.get(), d.get(), e.get(), g.get(), f.get(), 8, 8, StressWorkEnd::end,
                               nullptr);
       }},
      {"kernel_sum_energy", [&] { launch_sum_energy(f.get(), w.get(), 8, 1, 2, nullptr); }},
      {"kernel_strain_erosion",
       [&] { launch_strain_erosion(fail.get(), d.get(), e.get(), 0.1, 0.1, true, 8, 1, nullptr); }},
      {"kernel_regularization",
       [&] { launch_regularization(fail.get(), d.get(), f.get(), 1.0, 1.0, 64, 1, 6, nullptr); }},
      {"kernel_stiffness_damping_add",
       [&] {
         launch_stiffness_damping_add(fail.get(), rigid.get(), f.get(), d.get(), e.get(), w.get(), f.get(), g.get(),
                                      1e-3, 8, 8);
       }},
      {"kernel_stiffness_damping_remove",
       [&] { launch_stiffness_damping_remove(fail.get(), rigid.get(), f.get(), d.get(), 8, 8); }},
  };
  for (const auto& [kernel, run] : cases) {
    // The error is injected inside the statement, so it exists only in the child. The text is
    // matched against the child's stderr, and the " in file <" after the name keeps a longer
    // kernel name with the same beginning from matching.
    EXPECT_EXIT(
        {
          gpu_test::use_fake_services();
          device_emulation::inject_error(kernel, 1, cudaErrorLaunchFailure);
          run();
        },
        testing::ExitedWithCode(1), std::string("CUDA error: ") + kernel + " in file <")
        << kernel;
  }
}

}  // namespace
