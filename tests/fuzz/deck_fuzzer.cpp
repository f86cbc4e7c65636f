// libFuzzer target: each input is one deck, read by deck pass 1 and pass 2.
// A fatal input error is a normal outcome; a crash, a hang, a sanitizer
// report or a leak is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deck_harness.h"

// The reader's screen reports would drown the fuzzer's own lines: standard
// output goes to /dev/null unless KESTOVA_FUZZ_SHOW_OUTPUT is set.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("KESTOVA_FUZZ_SHOW_OUTPUT") == nullptr) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_deck_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
