// Cost of device kernels on the emulated device: the polar decomposition
// of 10^5 points, the element point sum (the hexahedron energy sums of 10^5
// points), the sparse product and a conjugate-gradient solve of 10^6
// unknowns (a chain of nodes).
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <vector>

#include "gpu/conjugate_gradient.h"
#include "gpu/kernels/point_state_kernels.h"
#include "gpu/kernels/strain_kernels.h"
#include "gpu/kernels/vector_operations.h"
#include "platform/device_emulation.h"
#include "device_bench_support.h"

namespace {

using device_bench::device_copy;
using device_bench::use_device;

void BM_PolarDecomposition(benchmark::State& state) {
  use_device();
  const uint64_t n = 100000;
  std::vector<double> f(9 * n);
  // Stored component by component: entry c of point i is at c * n + i. Components 0, 4 and 8 are
  // the diagonal, so each matrix is the identity plus 0 to 0.012 per entry; for i = 1, c = 4 the
  // entry is 1 + 0.001 * 11 = 1.011.
  for (uint64_t c = 0; c < 9; ++c)
    for (uint64_t i = 0; i < n; ++i) f[c * n + i] = (c % 4 == 0 ? 1.0 : 0.0) + 1e-3 * double((i * 7 + c) % 13);
  int32_t* flags = device_copy(std::vector<int32_t>(n, 0));
  double* df = device_copy(f);
  // One block for three outputs of 9, 6 and 6 components per point, which start at 0, 9n and 15n.
  double* out = device_copy(std::vector<double>(21 * n, 0.0));
  for (auto _ : state) launch_polar(flags, flags, df, out, out + 9 * n, out + 15 * n, 1, n, nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  cudaFree(flags);
  cudaFree(df);
  cudaFree(out);
}
BENCHMARK(BM_PolarDecomposition)->Unit(benchmark::kMillisecond);

void BM_ElementPointSum(benchmark::State& state) {
  use_device();
  const uint64_t n = 100000;
  float* energy = device_copy(std::vector<float>(n, 1.0f));
  // One sum for every 8 points, 12,500 in all; n has to stay a multiple of 8 for the sums to cover
  // every point.
  float* sums = device_copy(std::vector<float>(n / 8, 0.0f));
  for (auto _ : state) launch_sum_energy(energy, sums, 8, n / 8, 2, nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  cudaFree(energy);
  cudaFree(sums);
}
BENCHMARK(BM_ElementPointSum)->Unit(benchmark::kMillisecond);

// A chain of nodes: 2.5 on the diagonal, -1 beside it.
struct Chain {
  std::vector<float> values;
  // Compressed row storage counted from 0: row i occupies starts[i] up to but not including
  // starts[i + 1], so starts has one entry more than there are rows.
  std::vector<int32_t> starts{0}, columns;
  explicit Chain(int32_t nodes) {
    for (int32_t i = 0; i < nodes; ++i) {
      for (int32_t j = i - 1; j <= i + 1; ++j) {
        // The end rows have only one neighbour. The matrix thus has 3 * nodes - 2 entries, and
        // starts begins 0, 2, 5, 8.
        if (j < 0 || j >= nodes) continue;
        // 2.5 exceeds the sum of the neighbours' magnitudes, 2, so the symmetric matrix is
        // positive definite, as conjugate gradients require. Its eigenvalues lie between 0.5 and
        // 4.5 for any chain length.
        values.push_back(j == i ? 2.5f : -1.0f);
        columns.push_back(j);
      }
      starts.push_back(static_cast<int32_t>(values.size()));
    }
  }
};

void BM_SparseProduct(benchmark::State& state) {
  use_device();
  const int32_t nodes = 100000;
  const Chain chain(nodes);
  float* values = device_copy(chain.values);
  int32_t* starts = device_copy(chain.starts);
  int32_t* columns = device_copy(chain.columns);
  // The vectors have three values per node, while the matrix has one value per pair of nodes.
  double* x = device_copy(std::vector<double>(3 * size_t(nodes), 1.0));
  double* y = device_copy(std::vector<double>(3 * size_t(nodes), 0.0));
  for (auto _ : state) launch_spmv_csr(values, starts, columns, x, y, 3 * uint64_t(nodes));
  // Counts stored matrix entries, 299,998 per product, not unknowns.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * chain.values.size()));
  for (void* p : {static_cast<void*>(values), static_cast<void*>(starts), static_cast<void*>(columns),
                  static_cast<void*>(x), static_cast<void*>(y)})
    cudaFree(p);
}
BENCHMARK(BM_SparseProduct)->Unit(benchmark::kMillisecond);

void BM_ConjugateGradientSolve(benchmark::State& state) {
  use_device();
  // 333,334 nodes with three unknowns each give 1,000,002.
  const int32_t nodes = 1000000 / 3 + 1;  // some 10^6 unknowns
  Chain chain(nodes);
  // Passes pointers into chain, which must outlive the solver; being declared first, it is also
  // destroyed last.
  ConjugateInitParam record{chain.values.data(), chain.starts.data(), chain.columns.data(),
                            static_cast<int32_t>(chain.values.size()), 3 * nodes};
  ConjugateGradient cg(record, 0, 0, "/tmp/kestova_bench_gpu.info");
  // Both set-up steps run before the first solve and outside the timing.
  cg.setup_job();
  cg.second_setup_job();
  std::vector<double> b(3 * size_t(nodes), 1.0), x(b.size());
  std::vector<int32_t> mask(b.size(), 1);
  for (auto _ : state) cg.solve({x.data(), b.data(), mask.data()});
  // Read before release_job; it reports the count of the last solve.
  state.counters["passes"] = cg.last_iterations();
  cg.release_job();
}
// One iteration, so the only solve is the one handed a zero x.
BENCHMARK(BM_ConjugateGradientSolve)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
