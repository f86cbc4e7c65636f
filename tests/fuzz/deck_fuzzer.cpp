// libFuzzer target: each input is one deck, read by deck pass 1 and pass 2.
// A fatal input error is a normal outcome; a crash, a hang, a sanitizer
// report or a leak is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/deck_harness.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_standard_output();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_deck_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
