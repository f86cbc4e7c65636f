// The device's table of SPH module hooks (sph_entries.h): the fluid module
// of this build behind the create, step, memory and destroy entries.
#include <algorithm>
#include <cstdio>

#include "sph/device/sph_fluid.h"
#include "sph/sph_entries.h"
#include "state/run_control.h"
#include "state/timers.h"

namespace {

[[noreturn]] void refuse(const char* format, int32_t value = 0) {
  if (progress_display == 1) clear_progress_line();
  std::printf(format, value);
  std::fflush(stdout);
  exit_program(1);
}

bool built_formulation(int32_t code) {
  for (int32_t built : {1, 2, 3, 4, 5, 10, 101, 1000})
    if (code == built) return true;
  return false;
}

void device_create(SphModuleKind kind, const SphCreateParam& param, const std::string& folder) {
  // The water entry lab runs its own formulation whatever the record says.
  if (kind != SphModuleKind::water_entry_lab && !built_formulation(param.formulation))
    refuse(" Error: SPH formulation %d is not available in this build\n", param.formulation);
  // The integration has no one-dimensional instances: such a module would
  // never move its particles.
  if (param.dimension != 2 && param.dimension != 3)
    refuse(" Error: an SPH module of dimension %d cannot be integrated (two or three dimensions only)\n",
           param.dimension);
  if (kind == SphModuleKind::two_d) {
    delete sph_2d_instance;
    sph_2d_instance = new Sph2D(param, folder);
    return;
  }
  if (kind == SphModuleKind::water_entry_lab) {
    delete sph_water_entry_lab_instance;
    sph_water_entry_lab_instance = new SphWaterEntryLab(param, folder);
    return;
  }
  delete sph_fluid_instance;
  sph_fluid_instance = new SphFluid(param, folder);
}

void device_step(SphModuleKind kind, const SphStepParam& param) {
  if (kind == SphModuleKind::fluid && sph_fluid_instance != nullptr) sph_fluid_instance->run_step(param);
  if (kind == SphModuleKind::two_d && sph_2d_instance != nullptr) sph_2d_instance->run_step(param);
  if (kind == SphModuleKind::water_entry_lab && sph_water_entry_lab_instance != nullptr)
    sph_water_entry_lab_instance->run_step(param);
}

// Every existing module counts and is destroyed, the two-dimensional one
// and the water entry lab too: its device memory, its timing table and its share of the memory
// report would otherwise be lost.
void device_memory(int32_t& count) {
  for (const SphFluid* module : {static_cast<const SphFluid*>(sph_fluid_instance),
                                 static_cast<const SphFluid*>(sph_2d_instance),
                                 static_cast<const SphFluid*>(sph_water_entry_lab_instance)})
    if (module != nullptr)
      count += static_cast<int32_t>(std::max<uint64_t>(1, module->memory_estimate_bytes() >> 20));
}

void device_destroy() {
  delete sph_fluid_instance;
  sph_fluid_instance = nullptr;
  delete sph_2d_instance;
  sph_2d_instance = nullptr;
  delete sph_water_entry_lab_instance;
  sph_water_entry_lab_instance = nullptr;
}

}  // namespace

const SphModuleEntries sph_device_entries = {device_create, device_step, device_memory, device_destroy};
