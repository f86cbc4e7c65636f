// libFuzzer target of the binary files the solver reads back: each input is
// fed as its file to the state-binary reader (through *INCLUDE_BINARY), the
// input archive's unpacker and the restart dump reader. A refusal that names
// the file is a normal outcome; a crash, a hang, a sanitizer report, a read
// past a buffer or a leak is a finding.
//
// With KESTOVA_FUZZ_SEEDS naming a folder, the seeds (small valid files of
// each kind, written by the solver's own writers) are written there first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/binary_harness.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_standard_output();
  if (const char* seeds = std::getenv("KESTOVA_FUZZ_SEEDS")) write_binary_seeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_binary_readers(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
