// The machine's memory bandwidth for make bench: a STREAM-like triad
// a(i) = b(i) + s c(i) over three arrays of 16 Mi doubles each (128 MiB,
// well beyond the caches), on one thread and on every thread OpenMP offers.
// The figure counts 24 bytes per index (two reads, one write; the read of
// the written line is not counted), as STREAM does, and is the best of
// five passes after one to touch the pages.
//   memory_bench
// prints "memory-bench: triad <threads> thread(s) <GB/s> GB/s" per count.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

constexpr int64_t length = int64_t{1} << 24;

double triad_gigabytes_per_second(double* a, const double* b, const double* c, int threads) {
  double best = 1e30;
  for (int pass = 0; pass < 6; ++pass) {
    const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < length; ++i) a[i] = b[i] + 3.0 * c[i];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pass > 0) best = std::min(best, seconds);
  }
  return 24.0 * static_cast<double>(length) / best * 1e-9;
}

}  // namespace

int main() {
  const std::unique_ptr<double[]> a(new double[length]), b(new double[length]), c(new double[length]);
  const int most = omp_get_max_threads();
  // Each thread first touches the part of the arrays it will work on.
#pragma omp parallel for schedule(static) num_threads(most)
  for (int64_t i = 0; i < length; ++i) {
    a[i] = 0.0;
    b[i] = 1.0;
    c[i] = 2.0;
  }
  for (int threads = 1;; threads = most) {
    std::printf("memory-bench: triad %d thread(s) %.1f GB/s\n", threads,
                triad_gigabytes_per_second(a.get(), b.get(), c.get(), threads));
    if (threads == most) break;
  }
  return 0;
}
