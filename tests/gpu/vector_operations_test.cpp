// The device vector operations: launch shapes against the grid limit, the
// sparse product in both forms, fixed-order sums, searches, the stable sort
// and the launch checks.
#include "gpu/kernels/vector_operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "gpu/kernels/kernel_launch.h"
#include "gpu_test_support.h"
#include "kernel_test_support.h"
#include "platform/thread_teams.h"

namespace {

using kernel_test::DeviceArray;
using kernel_test::use_kernel_device;

// Launches each vector operation on the emulated device and compares what comes back with values
// worked out on the host. The fixture sets the process-wide state the tests rely on: the thread
// work grain, the kernel device's limits, the thread budget and a caching allocator for
// temporaries. A test uploads its inputs, calls one wrapper, then reads either the result or
// last_kernel_shape, which describes the latest launch and so has to be checked before the next
// one. A test that changes the device limits or thread budget leans on SetUp and TearDown to put
// them back for its successor.
class VectorOperationsTest : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // The grain is a global, so its old value is kept here and restored in TearDown; otherwise the
    // zero would leak into later tests.
    grain_ = thread_work_grain_ns;
    thread_work_grain_ns = 0;
    use_kernel_device();
  }
  void TearDown() override {
    // Cached blocks are released before the base class tears down the device they were allocated
    // on.
    cache_.free_all();
    thread_work_grain_ns = grain_;
    device_emulation::set_kernel_thread_budget(2);
    GpuTest::TearDown();
  }
  int64_t grain_ = 0;
  CachedAllocator cache_;
};

TEST_F(VectorOperationsTest, ASmallVectorIsAddedInOneBlockOf128) {
  DeviceArray<double> a(std::vector<double>{1, 2, 3, 4, 5, 6, 7});
  DeviceArray<double> b(std::vector<double>{10, 20, 30, 40, 50, 60, 70});
  // The sum lands in the first array, and seven entries need only a fraction of the block's 128
  // threads.
  launch_vector_add(a.get(), b.get(), 7, nullptr);
  EXPECT_STREQ(last_kernel_shape.label, "kernel_vector_add");
  EXPECT_EQ(last_kernel_shape.grid, 1u);
  EXPECT_EQ(last_kernel_shape.block, 128u);
  EXPECT_EQ(a.read(), (std::vector<double>{11, 22, 33, 44, 55, 66, 77}));
}

TEST_F(VectorOperationsTest, UnderAGridLimitLargeVectorsTakeLargerBlocksThenSixEntriesAThread) {
  use_kernel_device(65535, 1024);
  {
    // At 128 threads a block, 10,000,000 entries would need 78,125 blocks, above the limit of
    // 65,535. Doubling the block to 256 brings this to 39,063, which fits with one entry a thread.
    DeviceArray<double> a(10000000, 1.0);
    DeviceArray<double> b(10000000, 2.0);
    launch_vector_add(a.get(), b.get(), 10000000, nullptr);
    EXPECT_STREQ(last_kernel_shape.label, "kernel_vector_add");
    EXPECT_EQ(last_kernel_shape.block, 256u);
    EXPECT_LE(last_kernel_shape.grid, 65535u);
  }
  // Here even 512 threads a block give 78,125 blocks at one entry a thread. With six entries a
  // thread a block covers 3,072 entries, so 13,021 blocks suffice.
  const uint64_t n = 40000000;
  void* pa = nullptr;
  void* pb = nullptr;
  ASSERT_EQ(cudaMalloc(&pa, n * 8), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&pb, n * 8), cudaSuccess);
  // 0 plus a byte pattern; the emulated device's memory is the host's, so
  // the result is compared with the pattern in place.
  ASSERT_EQ(cudaMemset(pa, 0, n * 8), cudaSuccess);
  // Eight equal bytes of 0x3f form an ordinary finite double, so adding it to zero reproduces its
  // bits exactly and the byte comparison below is valid.
  ASSERT_EQ(cudaMemset(pb, 0x3f, n * 8), cudaSuccess);
  launch_vector_add(static_cast<double*>(pa), static_cast<const double*>(pb), n, nullptr);
  EXPECT_STREQ(last_kernel_shape.label, "kernel_vector_add_safe");
  EXPECT_EQ(last_kernel_shape.block, 512u);
  EXPECT_LE(last_kernel_shape.grid, 65535u);
  EXPECT_EQ(std::memcmp(pa, pb, n * 8), 0) << "every entry added";
  cudaFree(pa);
  cudaFree(pb);
}

TEST_F(VectorOperationsTest, ElementWiseOperations) {
  DeviceArray<double> x(std::vector<double>{1, 2, 3});
  DeviceArray<double> y(std::vector<double>{10, 20, 30});
  DeviceArray<double> out(3);
  // The steps are chained: each one works on the y left by the one before. Here y becomes 2 * x +
  // y, so its first entry is 2 * 1 + 10 = 12.
  launch_blas_axpy(2.0, x.get(), y.get(), 3);
  EXPECT_EQ(y.read(), (std::vector<double>{12, 24, 36}));
  // The dot kernel stores the products entry by entry and does not add them up: 1 * 12, 2 * 24, 3
  // * 36.
  launch_blas_dot(out.get(), x.get(), y.get(), 3);
  EXPECT_EQ(out.read(), (std::vector<double>{12, 48, 108}));
  launch_blas_scal(-0.5, y.get(), 3);
  EXPECT_EQ(y.read(), (std::vector<double>{-6, -12, -18}));
  DeviceArray<int32_t> mask(std::vector<int32_t>{1, 0, 1});
  launch_vector_mult(y.get(), mask.get(), 3);
  EXPECT_EQ(y.read(), (std::vector<double>{-6, 0, -18}));
  DeviceArray<float> f(5, 1.0f);
  launch_set_mem_float(f.get(), 2.5f, 5);
  EXPECT_EQ(f.read(), std::vector<float>(5, 2.5f));
}

TEST_F(VectorOperationsTest, ReorderFromStrideInterleavesComponents) {
  DeviceArray<double> src(std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
  DeviceArray<double> dst(12);
  // The source holds three components of four nodes each, one component after another. Entry i of
  // component k, at src[4 * k + i], moves to dst[3 * i + k].
  launch_reorder_from_stride(src.get(), dst.get(), 3, 0, 4, 4, nullptr);
  EXPECT_EQ(dst.read(), (std::vector<double>{0, 10, 20, 1, 11, 21, 2, 12, 22, 3, 13, 23}));
  DeviceArray<double> part(6);
  // The offset 6 counts interleaved entries, so with three components it skips two nodes. Nodes 2
  // and 3 are copied, and they are written from the start of the output.
  launch_reorder_from_stride(src.get(), part.get(), 3, 6, 4, 2, nullptr);
  EXPECT_EQ(part.read(), (std::vector<double>{2, 12, 22, 3, 13, 23}));
}

// A CSR matrix over `rows` nodes with a few entries a row, one row empty and
// one row longer than a warp.
struct CsrFixture {
  std::vector<float> values;
  std::vector<int32_t> starts{0};
  std::vector<int32_t> columns;
  std::vector<double> x;
  explicit CsrFixture(int32_t rows) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int32_t r = 0; r < rows; ++r) {
      // Row 3 is empty and row 5 holds 70 entries; the others cycle through 1 to 9, so row 4 has
      // five. A matrix of four rows therefore has no long row.
      const int32_t count = r == 3 ? 0 : r == 5 ? 70 : 1 + r % 9;
      for (int32_t k = 0; k < count; ++k) {
        values.push_back(static_cast<float>(value(random)));
        // Columns are drawn independently, so they are unsorted and may repeat within a row;
        // repeated entries simply add up in the product.
        columns.push_back(static_cast<int32_t>(random() % static_cast<uint32_t>(rows)));
      }
      starts.push_back(static_cast<int32_t>(values.size()));
    }
    for (int32_t k = 0; k < 3 * rows; ++k) x.push_back(value(random));
  }
  // Reference product on the host. Each matrix entry is one scalar applied to all three components
  // of its column's node, and it is widened to double before multiplying.
  std::vector<double> product() const {
    std::vector<double> y(x.size(), 0.0);
    for (size_t r = 0; r + 1 < starts.size(); ++r)
      for (int32_t j = starts[r]; j < starts[r + 1]; ++j)
        for (int k = 0; k < 3; ++k) y[3 * r + k] += double{values[j]} * x[3 * size_t(columns[j]) + k];
    return y;
  }
};

std::vector<double> csr_product(const CsrFixture& m, const char* expected_kernel) {
  DeviceArray<float> values(m.values);
  DeviceArray<int32_t> starts(m.starts);
  DeviceArray<int32_t> columns(m.columns);
  DeviceArray<double> x(m.x);
  // The output starts at -1, so a row the kernel fails to write shows up, above all the empty row,
  // which must be set to 0.
  DeviceArray<double> y(m.x.size(), -1.0);
  // The size passed is the number of vector components, three per row, not the number of rows.
  launch_spmv_csr(values.get(), starts.get(), columns.get(), x.get(), y.get(), m.x.size());
  EXPECT_STREQ(last_kernel_shape.label, expected_kernel);
  return y.read();
}

TEST_F(VectorOperationsTest, SparseProductVectorAndScalarFormsAgree) {
  const CsrFixture m(150);
  const std::vector<double> expected = m.product();
  const std::vector<double> vector_form = csr_product(m, "kernel_csr_vector");
  use_kernel_device(10);  // 150 rows reach 10 blocks' worth of warps
  const std::vector<double> scalar_form = csr_product(m, "kernel_csr_scalar");
  for (size_t i = 0; i < expected.size(); ++i) {
    // The forms may add a row's terms in a different order from the host loop, so the results are
    // compared within a rounding tolerance, not bit for bit.
    EXPECT_NEAR(vector_form[i], expected[i], 1e-12 * (1.0 + std::abs(expected[i]))) << i;
    EXPECT_NEAR(scalar_form[i], expected[i], 1e-12 * (1.0 + std::abs(expected[i]))) << i;
  }
  for (int k = 0; k < 3; ++k) {
    // Row 3 starts at component 3 * 3 = 9. No terms are added there, so exact zero is required.
    EXPECT_EQ(vector_form[9 + k], 0.0) << "the empty row";
    EXPECT_EQ(scalar_form[9 + k], 0.0) << "the empty row";
  }
}

// The chunk sums added in order, as the wrappers promise.
double chunked_sum(const std::vector<double>& x) {
  double total = 0.0;
  for (size_t first = 0; first < x.size(); first += sum_chunk) {
    // Each chunk is summed from its own zero before joining the total. One running sum over the
    // whole vector would round differently and could miss the exact comparison.
    double s = 0.0;
    for (size_t i = first; i < std::min(x.size(), first + sum_chunk); ++i) s += x[i];
    total += s;
  }
  return total;
}

TEST_F(VectorOperationsTest, SumsAreInAFixedOrderWhateverTheThreadCount) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  // 100003 is prime, so any chunk size from 2 to 100002 leaves a shorter last chunk.
  std::vector<double> x(100003);
  for (double& v : x) v = value(random);
  const DeviceArray<double> dx(x);
  std::vector<float> f(x.begin(), x.end());
  const DeviceArray<float> df(f);
  std::vector<uint32_t> u(70000);
  std::iota(u.begin(), u.end(), 1u);
  const DeviceArray<uint32_t> du(u);
  double sums[2];
  float float_sums[2];
  for (int32_t threads : {1, 2}) {
    device_emulation::set_kernel_thread_budget(threads);
    sums[threads - 1] = reduce_sum_double(dx.get(), x.size(), cache_, nullptr);
    float_sums[threads - 1] = reduce_sum_float(df.get(), f.size(), cache_, nullptr);
    // The sum is 2,450,035,000, which fits in 32 unsigned bits, but 70000 * 70001 does not, hence
    // the 64-bit product.
    EXPECT_EQ(reduce_sum_int(du.get(), u.size(), cache_, nullptr), static_cast<uint32_t>(uint64_t{70000} * 70001 / 2));
  }
  // Comparing bytes demands the same rounding for one and two threads, not merely close values.
  EXPECT_EQ(std::memcmp(&sums[0], &sums[1], sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&float_sums[0], &float_sums[1], sizeof(float)), 0);
  EXPECT_EQ(sums[0], chunked_sum(x));
  EXPECT_EQ(reduce_sum_double(dx.get(), 0, cache_, nullptr), 0.0);
  EXPECT_EQ(cache_.blocks_in_use(), 0u) << "temporaries go back to the cache";
}

TEST_F(VectorOperationsTest, SearchesFindExtremesAndReadNothingOfAnEmptyArray) {
  const DeviceArray<float> f(std::vector<float>{3, -7, 12, 0.5f});
  EXPECT_EQ(reduce_extreme_float_first(f.get(), 4, cache_, nullptr), 12.0f);
  EXPECT_EQ(reduce_extreme_float_second(f.get(), 4, cache_, nullptr), -7.0f);
  // The pair comes back as minimum, then maximum.
  EXPECT_EQ(minmax_element_float(f.get(), 4, cache_, nullptr), std::make_pair(-7.0f, 12.0f));
  const DeviceArray<int32_t> i(std::vector<int32_t>{4, 9, -2});
  EXPECT_EQ(extreme_element_int(i.get(), 3, cache_, nullptr), 9);
  // With a count of zero the searches return 0 without touching the pointer, which is null here.
  EXPECT_EQ(reduce_extreme_float_first(nullptr, 0, cache_, nullptr), 0.0f);
  EXPECT_EQ(reduce_extreme_float_second(nullptr, 0, cache_, nullptr), 0.0f);
  EXPECT_EQ(minmax_element_float(nullptr, 0, cache_, nullptr), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(extreme_element_int(nullptr, 0, cache_, nullptr), 0);
}

TEST_F(VectorOperationsTest, SortByKeyIsStable) {
  std::vector<uint32_t> keys{5, 1, 5, 0, 1, 5, 2, 0};
  std::vector<uint32_t> values(keys.size());
  // The values are the original positions, so they reveal how ties were ordered: key 5 stood at 0,
  // 2 and 5 and must keep that order.
  std::iota(values.begin(), values.end(), 0u);
  DeviceArray<uint32_t> dk(keys);
  DeviceArray<uint32_t> dv(values);
  sort_by_key_on_stream(dk.get(), dv.get(), keys.size(), cache_, nullptr);
  EXPECT_EQ(dk.read(), (std::vector<uint32_t>{0, 0, 1, 1, 2, 5, 5, 5}));
  EXPECT_EQ(dv.read(), (std::vector<uint32_t>{3, 7, 1, 4, 6, 0, 2, 5}));
}

using VectorOperationsDeathTest = VectorOperationsTest;

// Each wrapper's launch, failed by injection, stops the run through the
// launch check naming the kernel.
TEST_F(VectorOperationsDeathTest, AFailedLaunchStopsNamingTheKernel) {
  DeviceArray<double> a(8, 1.0);
  DeviceArray<double> b(8, 1.0);
  DeviceArray<float> f(8, 1.0f);
  DeviceArray<int32_t> m(8, 1);
  const CsrFixture csr(4);
  DeviceArray<float> values(csr.values);
  DeviceArray<int32_t> starts(csr.starts);
  DeviceArray<int32_t> columns(csr.columns);
  DeviceArray<double> x(csr.x);
  DeviceArray<double> y(csr.x.size());
  // The lambdas capture the arrays by reference and run only later, so the arrays must outlive
  // this table.
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"kernel_blas_axpy", [&] { launch_blas_axpy(1.0, a.get(), b.get(), 8); }},
      {"kernel_blas_dot", [&] { launch_blas_dot(a.get(), a.get(), b.get(), 8); }},
      {"kernel_blas_scal", [&] { launch_blas_scal(1.0, a.get(), 8); }},
      {"kernel_vector_mult", [&] { launch_vector_mult(a.get(), m.get(), 8); }},
      {"kernel_set_mem_float", [&] { launch_set_mem_float(f.get(), 1.0f, 8); }},
      {"kernel_vector_add", [&] { launch_vector_add(a.get(), b.get(), 8, nullptr); }},
      {"kernel_reorder_from_stride", [&] { launch_reorder_from_stride(a.get(), b.get(), 2, 0, 4, 4, nullptr); }},
      {"kernel_csr_vector", [&] { launch_spmv_csr(values.get(), starts.get(), columns.get(), x.get(), y.get(), 12); }},
      {"kernel_chunk_sums", [&] { reduce_sum_double(a.get(), 8, cache_, nullptr); }},
  };
  for (const auto& [kernel, run] : cases) {
    // The statement runs in a child process, so neither the injected error nor the exit reaches
    // the parent, and each case starts without the previous one's injection.
    EXPECT_EXIT(
        {
          gpu_test::use_fake_services();
          device_emulation::inject_error(kernel, 1, cudaErrorLaunchFailure);
          run();
        },
        testing::ExitedWithCode(1), std::string("CUDA error: ") + kernel + " in file <")
        << kernel;
  }
}

}  // namespace
