// The GPU switches of a run and the creation of its GPU solver, shared by
// the set-up of a fresh run and that of a restart run.
#pragma once

#include <cstdint>
#include <string>

// The number of devices the device runtime reports (0 after an error).
int32_t gpu_devices_reported();

// Settles the *GPU switches against this machine: a request for the
// devices with none reported stops the run (" Error: No device supporting
// CUDA", exit code 1); otherwise sets the flags the run reads from them
// (gpu_time_integration, gpu_element_processing, particles, contact_on_gpu).
void settle_gpu_switches();

// Creates the run's GPU solver when any switch is on: the node count, the
// version number, the output folder, the largest of switches 1 to 4, the
// *GPU_DEVICE id, the *GPU_PRIORITY value, the *GPU_ADVANCED device lists,
// the *DEBUG and *BETA values and output_enabled as the log switch.
void create_gpu_solver();

// The version number of the version text: the text after its first blank
// ("4.0.2614"), trailing blanks removed; the whole text without a blank.
std::string solver_version_number();
