// libFuzzer target of the binary files the solver reads back: each input is
// fed as its file to the state-binary reader (through *INCLUDE_BINARY), the
// input archive's unpacker and the restart dump reader. A refusal that names
// the file is a normal outcome; a crash, a hang, a sanitizer report, a read
// past a buffer or a leak is a finding.
//
// With KESTOVA_FUZZ_SEEDS naming a folder, the seeds (small valid files of
// each kind, written by the solver's own writers) are written there first.
//
// A restart dump is about 1.7 MB whatever it holds (its pointer and command
// tables have a fixed length). libFuzzer's own mutations of such an input
// move the bytes after the mutated place, megabytes per mutation, which
// took most of a worker's time; a large input is therefore mutated in a
// window of a few KB, in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "fuzz/binary_harness.h"
#include "fuzz/fuzz_support.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// Inputs up to this size are mutated whole, as libFuzzer does.
constexpr size_t whole_input_limit = 64 * 1024;
// The longest window of a larger input, and how much a window may grow.
constexpr size_t window_limit = 4096;
constexpr size_t window_growth = 256;

uint8_t window[window_limit + window_growth];

}  // namespace

// A large input: libFuzzer's mutations (bytes, words, dictionary entries,
// parts of other inputs) applied to a window at its start (the version
// text, the counters, the first pointer slots), at its end (the last records
// and the work arrays' contents) or anywhere. One window in eight may change
// its length and so shift the rest of the input, as the readers of record
// lengths must survive; the others keep the input's length, and a window
// that came out shorter keeps its old last bytes.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  if (size <= whole_input_limit) return LLVMFuzzerMutate(data, size, max_size);
  std::minstd_rand random(seed);
  const size_t length = 1 + random() % window_limit;
  size_t at = 0;
  switch (random() % 4) {
    case 0: at = 0; break;
    case 1: at = size - length; break;
    default: at = random() % (size - length + 1); break;
  }
  const bool may_resize = random() % 8 == 0;
  const size_t spare = max_size > size ? max_size - size : 0;
  const size_t room = may_resize ? length + std::min(window_growth, spare) : length;
  std::memcpy(window, data + at, length);
  const size_t mutated = LLVMFuzzerMutate(window, length, room);
  if (!may_resize || mutated == length) {
    std::memcpy(data + at, window, std::min(mutated, length));
    return size;
  }
  std::memmove(data + at + mutated, data + at + length, size - at - length);
  std::memcpy(data + at, window, mutated);
  return size - length + mutated;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::quiet_standard_output();
  if (const char* seeds = std::getenv("KESTOVA_FUZZ_SEEDS")) write_binary_seeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  run_binary_readers(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
