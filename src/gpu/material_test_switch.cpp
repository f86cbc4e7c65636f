// The run's test switch of the device material units (material_test_elastic.h).
#include <cstdlib>
#include <string>

#include "gpu/kernels/material_test_elastic.h"
#include "platform/device_emulation.h"

void install_test_units_of_environment() {
  const char* text = std::getenv("KESTOVA_GPU_TEST_UNIT");
  if (text == nullptr) return;
  const std::string setting(text);
  if (setting != "elastic" && setting != "elastic,fail") return;
  install_test_elastic_unit(1);
  // The emulated devices fail the unit's third launch.
  if (setting == "elastic,fail") device_emulation::inject_error("kernel_mat_test_elastic", 3, cudaErrorLaunchFailure);
}
