// The element of a point in the device units' kernels: point 12,582,917 of
// elements of six points lies in element 2,097,152. A single-precision
// product of the point and the inverse point count gives 2,097,153 there.
// Every element is failed but one past the last, which a kernel that took
// the product would update through its null point arrays (the run stops
// with a fault); the exact division skips every point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/metal_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"

namespace {

constexpr uint64_t nip = 6;
constexpr uint64_t points = 12582918;  // up to point 12,582,917
constexpr uint64_t elements = points / nip;

using Launch = void (*)(const int32_t* elem_fail);

// The elements of the points, all failed, and one more that is not.
void launch_over_failed_elements(Launch launch) {
  kernel_test::use_kernel_device(2147483647, 64, 2);
  std::vector<int32_t> flags(elements + 1, 1);
  flags[elements] = 0;
  const kernel_test::DeviceArray<int32_t> elem_fail(flags);
  launch(elem_fail.get());
  check_cuda(cudaDeviceSynchronize(), __FILE__, __LINE__);
  std::_Exit(0);
}

class DeviceUnitElementIndexDeathTest : public testing::Test {};

TEST_F(DeviceUnitElementIndexDeathTest, ThePointsOfTheLastElementFindItsFlag) {
  static_assert(points - 1 == 12582917 && elements - 1 == 2097152);
  const std::pair<const char*, Launch> units[] = {
      {"Johnson-Cook",
       [](const int32_t* elem_fail) {
         launch_mat_jc(nullptr, elem_fail, nullptr, nullptr, nullptr, nullptr, JohnsonCookUnitBlock{}, nip, points,
                       nullptr);
       }},
      {"Zerilli-Armstrong",
       [](const int32_t* elem_fail) {
         launch_mat_za(nullptr, elem_fail, nullptr, nullptr, nullptr, nullptr, ZerilliArmstrongUnitBlock{}, nip,
                       points, nullptr);
       }},
      {"metal",
       [](const int32_t* elem_fail) {
         launch_mat_metal(nullptr, elem_fail, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, MetalUnitBlock{},
                          nip, points, nullptr);
       }},
  };
  for (const auto& [name, launch] : units) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(launch_over_failed_elements(launch), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
