/* The device record of the stand-in management library
   (fake_management_library.c), shared with the tests that describe devices
   through it. */
#pragma once

#include <stdint.h>

typedef struct {
  uint32_t bus;
  uint64_t total, free, used;
  int32_t driver_model; /* 0 WDDM, 1 TCC */
  uint32_t link_width;
  uint32_t process_count;
  uint32_t process_ids[4];
  uint64_t process_memory[4];
  uint32_t application_sm, application_memory, max_sm, max_memory;
  int32_t clocks_restricted;
  /* What the binding did. */
  uint32_t set_sm, set_memory;
  int32_t resets;
} FakeDevice;
