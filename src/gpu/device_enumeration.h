// Device enumeration and the device planner: the usable devices of the
// machine as DevicePlan records, their order for a run, and the process-wide
// lists that other device modules read.
//
// A capable device has compute capability 2.0 or higher and is not the
// emulation device (capability 9999.9999).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gpu/device_plan.h"

// Device ids chosen for the run (the device selection sets them).
inline std::vector<int32_t> selected_gpu_ids;
// Device memory in MB that the memory checks keep free on each device of a
// multi-device machine (set by the device selection).
inline uint64_t tcc_reserve_mb = 0;
// The device last made current on this host thread through
// select_device, -1 before the first use (each thread has its own current
// device, so each keeps its own cache).
inline thread_local int32_t current_device_cache = -1;

// Makes `device` current on the calling thread, calling the runtime only
// when it differs from the cached one.
void select_device(int32_t device);

// Cores per multiprocessor of a compute capability (128 for one not listed).
int32_t cores_per_sm(int32_t major, int32_t minor);

// The number of capable devices; the device count's error is checked with
// the caller's file and line.
int32_t count_capable_devices(const char* file, int32_t line);

// One plan per capable device, in device-number order, completed by the
// management library and with the peers filled. No device, or a driver
// older than the runtime: a message and exit code 1.
void enumerate_device_plans(std::vector<DevicePlan>& plans);

// (device number, free MB) of the usable devices; each device's memory is
// asked on a query thread that is waited for at most `timeout_seconds`; a
// watchdog device among devices without one counts as unusable.
void enumerate_devices(std::vector<std::pair<int32_t, uint64_t>>& devices, double timeout_seconds = 60.0);

// True when every capable device has its kernel time-out flag (also when
// there is none).
bool all_devices_have_kernel_timeout();

void set_selected_gpu_ids(const int32_t* ids, int32_t count);
void get_selected_gpu_ids(std::vector<int32_t>& ids);

// Free memory of a device in MB: the management library's figure when it
// knows the device (the runtime's, less tcc_reserve_mb, for the compute-only
// driver model); without the library, or for a device it does not know, the
// runtime's free memory less tcc_reserve_mb.
uint64_t device_memory_info(int32_t device, int32_t pci_bus);

// The maximum grid size in x of the device current at the first call.
int32_t max_grid_size_x();

// Orders the plans of the machine for a run: the requested devices first
// (in their order), else the preferred device first, the rest sorted by
// `criterion` (0 free memory, 1 performance, 2 fewest compute processes,
// 3 peer group; ties: the wider PCIe link; other values: device order).
// With nothing requested, devices with a display watchdog are left out when
// any device has none. Returns 2 when no listed device has free memory, 3
// when fewer than `requested_count` are listed, else 0. `all_plans` receives
// every capable device.
int32_t plan_devices(int32_t preferred, int32_t criterion, const std::vector<int32_t>& requested,
                     uint32_t requested_count, std::vector<DevicePlan>& all_plans,
                     std::vector<DevicePlan>& result);
