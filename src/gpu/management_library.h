// The GPU management library, optional: loaded at start-up when present
// and used for what the device runtime does not give reliably (free memory
// of devices in the WDDM driver model, the compute processes on a device,
// the PCIe link width, the driver and library versions for the GPU log, the
// application clocks). Every function here works only when the library was
// loaded, and leaves its outputs unchanged (finds no device, returns false)
// otherwise; each query initialises the library, does its work and shuts it
// down again. Devices are matched to the runtime's by PCI bus number.
//
// The library is the file KESTOVA_GPU_MANAGEMENT_LIBRARY names; without it,
// a build against the real runtime loads the driver's libnvidia-ml.so.1,
// the host-emulated build nothing (its devices are not the machine's). A
// library that lacks one of the entries we call counts as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/device_plan.h"

inline bool nvml_loaded = false;

// Loads the library (see above); returns nvml_loaded. `path` non-null
// replaces the file to load. Registers the unload at process exit.
bool nvml_load(const char* path = nullptr);
void nvml_unload();

// The free memory in MB and the current driver model (0 WDDM, 1 TCC) of the
// device on PCI bus `bus`; the caller presets both.
void nvml_device_memory(int32_t bus, uint64_t& free_mb, int32_t& driver_model);
// The memory in MB that this process holds on the device on `bus`.
void nvml_process_memory(int32_t bus, uint64_t& megabytes);
// raise: sets the application clocks of the device on `bus` to its maximum
// clocks where this user may; else resets them when this process is the
// only one on it. True when the clocks were changed.
bool nvml_set_max_clocks(int32_t bus, bool raise);
// Completes the plans: free and used memory of WDDM devices, the compute
// process count, the PCIe link width.
void nvml_fill_device_plans(std::vector<DevicePlan>& plans);
// The driver's and the library's version texts (each at most 100
// characters; the library's is read only when the driver's was). False when
// the library is absent or does not start.
bool nvml_version_texts(std::string& driver, std::string& library);
