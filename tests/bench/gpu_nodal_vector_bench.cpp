// Cost of the nodal vectors of the GPU solver: per iteration the send of
// the coordinates, the clearing of the force vectors, the gathering of the
// forces and the wait that adds them, for a model of 10^6 nodes on 1, 2
// and 4 emulated devices, with and without peer access between them (one
// element object a device with a tetrahedron of no geometry, which the
// gathering does not read).
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "gpu/device_enumeration.h"
#include "gpu/gpu_solver.h"
#include "gpu/kestova_solver.h"
#include "platform/device_emulation.h"

namespace {

constexpr int32_t bench_nodes = 1000000;

void BM_NodalVectorRoundTrip(benchmark::State& state) {
  const int32_t devices = static_cast<int32_t>(state.range(0));
  const bool peer = state.range(1) != 0;
  std::vector<device_emulation::EmulatedDevice> records(static_cast<size_t>(devices));
  for (auto& d : records) {
    d.memory_bytes = uint64_t{2048} << 20;
    d.peer_with_all = peer;
  }
  device_emulation::configure_devices(records);
  cudaSetDevice(0);
  current_device_cache = -1;
  int32_t table[50];
  std::fill(table, table + 50, -1);
  gpu_solver_create(bench_nodes, "bench", "/tmp/", devices, -1, 0, table, 0, 0, 0);
  // One tetrahedron a device.
  std::vector<int32_t> node(4 * static_cast<size_t>(devices)), lochis(static_cast<size_t>(devices));
  for (size_t k = 0; k < node.size(); ++k) node[k] = static_cast<int32_t>(k % bench_nodes) + 1;
  for (size_t e = 0; e < lochis.size(); ++e) lochis[e] = static_cast<int32_t>(e) + 1;
  std::vector<double> history(static_cast<size_t>(devices) + 1);
  ElemProcessInitParam record{};
  record.node = node.data();
  record.lochis = lochis.data();
  record.history = history.data();
  record.n_elem = devices;
  record.history_length = devices;
  record.nodes_per_elem = 4;
  record.ips_per_elem = 1;
  record.n_nodes = bench_nodes;
  gpu_solver_instance->create_element_processing(1, record);
  gpu_solver_setup();
  std::vector<double> coords(3 * static_cast<size_t>(bench_nodes), 1.0), forces(coords.size());
  double damping = 0.0;
  for (auto _ : state) {
    gpu_send_nodal_vector(coords.data());
    gpu_clear_forces();
    gpu_gather_forces(forces.data(), &damping);
    gpu_wait_and_add_forces(forces.data());
  }
  state.counters["devices"] = devices;
  state.counters["peer"] = gpu_solver_instance->peer_enabled ? 1 : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{3} * bench_nodes * 8 * 2);
  std::vector<ThreadWorker*> workers = gpu_solver_instance->workers;
  gpu_solver_destroy();
  for (ThreadWorker* w : workers) delete w;
  device_emulation::configure_devices({});
}
BENCHMARK(BM_NodalVectorRoundTrip)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
