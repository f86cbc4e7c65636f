/* A stand-in of the GPU management library for the tests of its binding:
   the entries the binding calls, over devices that the test describes
   through fake_nvml_devices (found with dlsym). Built once complete and
   once without the PCIe link-width entry (FAKE_WITHOUT_LINK_WIDTH). */
#include <stdint.h>
#include <string.h>

/* Answers management calls from a static table of four device records, so a test decides what the
   caller reads and can see what it set. The test calls fake_nvml_devices first and fills the
   records it returns. Each handle is a pointer into that table, so the getters read, and the clock
   setters write, the record the test itself holds. A call returns 0 unless an index is out of
   range or a process buffer is too short. */
#define EXPORT __attribute__((visibility("default")))

#include "fake_management_library.h"

/* GetPciInfo zeroes all 36 bytes of this layout in the caller's buffer, then fills only bus. */
typedef struct {
  uint32_t bus_id_legacy_words[4];
  uint32_t domain, bus, device, pci_device_id, pci_subsystem_id;
} FakePci;

typedef struct {
  uint64_t total, free, used;
} FakeMemory;

typedef struct {
  uint32_t pid;
  uint64_t used_memory;
} FakeProcess;

/* Four records is the limit, so a test describes at most four devices. */
static FakeDevice devices[4];
static uint32_t device_count = 0;
/* A counter, not a flag: it returns to 0 only when each init has its shutdown. */
static int32_t initialised = 0;

/* Clearing also resets set_sm, set_memory and resets; the init counter keeps its value. */
EXPORT FakeDevice* fake_nvml_devices(uint32_t count) {
  device_count = count;
  memset(devices, 0, sizeof devices);
  return devices;
}

EXPORT int32_t fake_nvml_initialised(void) { return initialised; }

EXPORT int32_t nvmlInit_v2(void) {
  ++initialised;
  return 0;
}
EXPORT int32_t nvmlShutdown(void) {
  --initialised;
  return 0;
}
EXPORT int32_t nvmlDeviceGetCount(uint32_t* count) {
  *count = device_count;
  return 0;
}
EXPORT int32_t nvmlDeviceGetHandleByIndex(uint32_t index, void** device) {
  /* With two devices, indices 0 and 1 pass; 2 fails and leaves *device unwritten. */
  if (index >= device_count) return 2;
  *device = &devices[index];
  return 0;
}
EXPORT int32_t nvmlDeviceGetPciInfo(void* device, FakePci* pci) {
  memset(pci, 0, sizeof *pci);
  pci->bus = ((FakeDevice*)device)->bus;
  return 0;
}
EXPORT int32_t nvmlDeviceGetMemoryInfo(void* device, FakeMemory* memory) {
  const FakeDevice* d = device;
  memory->total = d->total;
  memory->free = d->free;
  memory->used = d->used;
  return 0;
}
EXPORT int32_t nvmlDeviceGetDriverModel(void* device, int32_t* current, int32_t* pending) {
  *current = *pending = ((FakeDevice*)device)->driver_model;
  return 0;
}
EXPORT int32_t nvmlSystemGetDriverVersion(char* text, uint32_t length) {
  /* strncpy ends the text with a zero only if length is at least 7 here. */
  strncpy(text, "999.12", length);
  return 0;
}
EXPORT int32_t nvmlSystemGetNVMLVersion(char* text, uint32_t length) {
  strncpy(text, "13.999.12", length);
  return 0;
}
EXPORT int32_t nvmlDeviceGetApplicationsClock(void* device, int32_t type, uint32_t* mhz) {
  const FakeDevice* d = device;
  *mhz = type == 1 ? d->application_sm : d->application_memory;
  return 0;
}
EXPORT int32_t nvmlDeviceGetMaxClockInfo(void* device, int32_t type, uint32_t* mhz) {
  const FakeDevice* d = device;
  *mhz = type == 1 ? d->max_sm : d->max_memory;
  return 0;
}
EXPORT int32_t nvmlDeviceGetAPIRestriction(void* device, int32_t api, int32_t* restricted) {
  (void)api;
  *restricted = ((FakeDevice*)device)->clocks_restricted;
  return 0;
}
EXPORT int32_t nvmlDeviceGetComputeRunningProcesses(void* device, uint32_t* count, FakeProcess* processes) {
  const FakeDevice* d = device;
  /* On entry *count is the capacity: room for 2 with 3 processes returns 7 and writes nothing. */
  if (*count < d->process_count) return 7;
  for (uint32_t k = 0; k < d->process_count; ++k) {
    processes[k].pid = d->process_ids[k];
    processes[k].used_memory = d->process_memory[k];
  }
  *count = d->process_count;
  return 0;
}
#ifndef FAKE_WITHOUT_LINK_WIDTH
EXPORT int32_t nvmlDeviceGetCurrPcieLinkWidth(void* device, uint32_t* width) {
  *width = ((FakeDevice*)device)->link_width;
  return 0;
}
#endif
/* Memory comes before SM in the arguments. GetApplicationsClock still reports the described clocks
   afterwards. */
EXPORT int32_t nvmlDeviceSetApplicationsClocks(void* device, uint32_t memory_mhz, uint32_t sm_mhz) {
  FakeDevice* d = device;
  d->set_memory = memory_mhz;
  d->set_sm = sm_mhz;
  return 0;
}
EXPORT int32_t nvmlDeviceResetApplicationsClocks(void* device) {
  ++((FakeDevice*)device)->resets;
  return 0;
}
