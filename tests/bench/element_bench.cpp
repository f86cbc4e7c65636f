// Cost of one element cycle (kinematics, strains and rotations, a stand-in
// elastic stress update, internal forces with the nodal gather) per family,
// reported per integration point, on one thread and on all threads.
//
//   make bench        (never part of make test)
//
// Each family runs on a block of about 200,000 integration points: the
// linear hexahedra as a structured grid sharing nodes, the other families as
// separate reference elements (each with its own nodes), slightly distorted
// so that every kernel does its full work.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "database/work_arrays.h"
#include "elements/force_gather.h"
#include "elements/element_mesh.h"

namespace {

using namespace element_test;

constexpr int64_t target_points = 200000;

// The family whose block the database holds (0 none): Google Benchmark calls a
// case several times while it sizes the iteration count, and the model is
// built once per family.
int built_family = 0;

void build_family_block(int family) {
  if (built_family == family) return;
  built_family = family;
  db_reset();
  for (auto& c : element_count) c = 0;
  invalidate_force_gather_lists();
  std::vector<std::array<double, 3>> nodes;
  std::vector<std::vector<int32_t>> elements[10];
  const int64_t count = target_points / points_per_element[family];
  if (family == 2) {
    const int n = static_cast<int>(std::cbrt(static_cast<double>(count)));
    auto id = [&](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) nodes.push_back({1.0 * i, 1.0 * j, 1.0 * k});
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          elements[2].push_back({id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k),
                                 id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                                 id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  } else {
    const auto locals = reference_nodes::solid(family);
    for (int64_t e = 0; e < count; ++e) {
      std::vector<int32_t> list;
      for (const auto& l : locals) {
        auto p = reference_position(family, l);
        nodes.push_back({p[0] + 3.0 * (e % 100), p[1] + 3.0 * (e / 100), p[2]});
        list.push_back(static_cast<int32_t>(nodes.size()));
      }
      elements[family].push_back(list);
    }
  }
  build_model(nodes, elements);
  set_up_reference();
  deform([](const double* x) {
    return std::array<double, 3>{x[0] + 0.01 * std::sin(x[1] + 2 * x[2]),
                                 x[1] + 0.02 * std::cos(x[0] * x[2]),
                                 0.99 * x[2] + 0.015 * std::sin(3 * x[0])};
  });
}

void element_cycle(benchmark::State& state) {
  const int family = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
  omp_set_num_threads(threads);
  build_family_block(family);
  const double points = static_cast<double>(element_count[family]) * points_per_element[family];
  for (auto _ : state) {
    element_kinematics_cpu();
    strains_and_rotations();
    elastic_stress_update(1e-6, 1e-6);
    internal_forces();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(family_names[family]) + ", " + std::to_string(threads) + " thread(s)");
  // Seconds per integration-point cycle, shown in ns.
  state.counters["ns_per_point"] =
      benchmark::Counter(points * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
  state.counters["us_per_element"] = benchmark::Counter(
      element_count[family] * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Family codes in phase order, each on 1, 2 and 4 threads and on all
// processors (0).
BENCHMARK(element_cycle)
    ->ArgsProduct({{1, 3, 5, 2, 4, 6, 7, 8, 9}, {1, 2, 4, 0}})
    ->ArgNames({"family", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kestova_element_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  output_prefix = folder.string() + "/";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  db_reset();
  std::filesystem::remove_all(folder);
  return 0;
}
