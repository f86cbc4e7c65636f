// The record of one usable device, filled at enumeration and handed to every
// component's set-up: identity, memory, capability, load by other processes,
// peers and PCIe link width.
#pragma once

#include <cstdint>

struct DevicePlan {
  char name[256];            // from the device properties, zero-terminated
  int32_t device_id;         // device number of the runtime
  int32_t pci_bus_id;        // PCI bus number
  uint64_t free_mb;          // free memory, MB
  uint64_t used_mb;          // memory in use, MB
  int32_t kernel_timeout;    // 1 when a display watchdog limits kernels
  int32_t major;             // compute capability
  int32_t minor;
  int32_t performance;       // cores times the clock in MHz
  int32_t compute_processes; // compute processes on the device (management library)
  int32_t peer_ids[4];       // devices reachable by peer access, -1 in free slots
  int32_t peer_group_key;    // -1 without peers
  int32_t pcie_link_width;   // 0 when the management library gives none
};
static_assert(sizeof(DevicePlan) == 328, "the device record has a fixed layout");
