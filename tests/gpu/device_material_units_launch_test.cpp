// A failed launch of a device material unit stops the run naming the
// unit's kernel and file, with the kernel error block in the GPU log and
// the host's last output: a unit whose launch failed unnoticed would leave
// its points' stresses as they were.
#include <vector>

#include "device_unit_group.h"
#include "gpu/gpu_test_support.h"
#include "gpu/material_units.h"
#include "kernel_test_support.h"
#include "materials/device/cable_unit.h"
#include "materials/device/creep_unit.h"
#include "materials/device/elastic_unit.h"
#include "materials/device/foam_unit.h"
#include "materials/device/hoek_brown_unit.h"
#include "materials/device/hss_unit.h"
#include "materials/device/johnson_cook_unit.h"
#include "materials/device/metal_unit.h"
#include "materials/device/viscous_foam_unit.h"
#include "materials/device/zerilli_armstrong_unit.h"
#include "state/material_slots.h"

namespace {

using namespace gpu_test;

class DeviceUnitLaunchDeathTest : public GpuTest {};

struct UnitLaunch {
  const char* kernel;
  const char* file;
  MaterialDriver driver;
};

// One group of one point through the unit's driver, its kernel's launch
// made to fail.
void run_with_failing_launch(const UnitLaunch& u) {
  use_fake_services();
  std::vector<double> prm(100, 0.0);
  prm[slot_youngs_modulus - 1] = 2.0e11;
  prm[slot_poissons_ratio - 1] = 0.3;
  prm[slot_shear_modulus - 1] = 7.7e10;
  prm[slot_bulk_modulus - 1] = 1.67e11;
  device_unit_group::PointGroup g(prm.data(), std::vector<double>(6, 0.0),
                                  std::vector<double>(32, 0.0));
  MaterialGroupArrays& a = g.a;
  MaterialGroupValues v = device_unit_group::one_point_group(1, 1e-6);
  device_emulation::inject_error(u.kernel, 1, cudaErrorLaunchFailure);
  u.driver(a, v, nullptr);
}

TEST_F(DeviceUnitLaunchDeathTest, AFailedLaunchStopsTheRunNamingTheUnitsKernel) {
  const UnitLaunch units[] = {
      {"kernel_mat_elastic", "elastic_unit.cu", run_material_elastic},
      {"kernel_mat_jc", "johnson_cook_unit.cu", run_material_jc},
      {"kernel_mat_za", "zerilli_armstrong_unit.cu", run_material_za},
      {"kernel_mat_creep", "creep_unit.cu", run_material_creep},
      {"kernel_mat_metal", "metal_unit.cu", run_material_metal},
      {"kernel_mat_foam", "foam_unit.cu", run_material_foam},
      {"kernel_mat_hss", "hss_unit.cu", run_material_hss},
      {"kernel_mat_hoek_brown", "hoek_brown_unit.cu", run_material_hoek_brown},
      {"kernel_mat_cable", "cable_unit.cu", run_material_cable},
      {"kernel_mat_viscous_foam", "viscous_foam_unit.cu", run_material_viscous_foam},
  };
  for (const UnitLaunch& u : units) {
    SCOPED_TRACE(u.kernel);
    fs::remove(folder_ / "gpu.info");
    fs::remove(folder_ / "services.txt");
    EXPECT_EXIT(run_with_failing_launch(u), testing::ExitedWithCode(1),
                std::string("^ CUDA error: ") + u.kernel + " in file <" + u.file + ">, line ");
    EXPECT_NE(log().find(std::string("[ CUDA KERNEL ERROR ]\n\n  CUDA error: ") + u.kernel +
                         " in file <" + u.file + ">"),
              std::string::npos)
        << log();
    EXPECT_EQ(services(), "last output on the main thread\n");
  }
}

}  // namespace
