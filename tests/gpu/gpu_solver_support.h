// Test support of the GPU solver: a solver on emulated devices with its log
// in the test's folder, a small element family, and the clean-up of its
// workers (which a run never stops).
#pragma once

#include <memory>
#include <vector>

#include "gpu/component_journal.h"
#include "gpu/conjugate_gradient.h"
#include "gpu/contact_component.h"
#include "gpu/device_enumeration.h"
#include "gpu/element_processing.h"
#include "gpu/gpu_solver.h"
#include "gpu/kestova_solver.h"
#include "gpu_test_support.h"

namespace gpu_solver_test {

// Host arrays of one element family of `elements` elements with `nodes`
// nodes and `points` points each, element e using nodes e+1 .. e+nodes
// (1-based, wrapping over `node_count` nodes).
struct FamilyArrays {
  std::vector<int32_t> node, lochis;
  std::vector<double> history;
  ElemProcessInitParam record{};
  FamilyArrays(int32_t elements, int32_t nodes, int32_t points, int32_t node_count) {
    node.resize(static_cast<size_t>(elements) * nodes);
    for (int32_t e = 0; e < elements; ++e)
      for (int32_t k = 0; k < nodes; ++k) node[static_cast<size_t>(e * nodes + k)] = (e + k) % node_count + 1;
    lochis.resize(static_cast<size_t>(elements));
    for (int32_t e = 0; e < elements; ++e) lochis[static_cast<size_t>(e)] = 3 * e + 1;
    history.resize(static_cast<size_t>(3 * elements) + 1);
    record.node = node.data();
    record.lochis = lochis.data();
    record.history = history.data();
    record.n_elem = elements;
    record.history_length = 3 * elements;
    record.nodes_per_elem = nodes;
    record.ips_per_elem = points;
    record.n_nodes = node_count;
  }
};

class SolverTest : public gpu_test::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    current_device_cache = -1;
    tcc_reserve_mb = 0;
    journal_clear();
  }
  void TearDown() override {
    if (gpu_solver_instance != nullptr) {
      GpuSolver* solver = gpu_solver_instance;
      std::vector<ThreadWorker*> workers = solver->workers;
      ThreadWorker* contact = solver->contact_worker;
      gpu_solver_destroy();
      for (ThreadWorker* w : workers) delete w;
      delete contact;
    }
    current_device_cache = -1;
    tcc_reserve_mb = 0;
    gpu_sync_checks = false;
    device_emulation::set_cross_device_check(false);
    device_emulation::set_deferred_streams(false);
    GpuTest::TearDown();
  }
  // A solver for `nodes` nodes on `gpu_count` devices, its log in the
  // test's folder.
  GpuSolver& create(int32_t nodes, int32_t gpu_count, int32_t log_switch = 1, int32_t options = 0,
                    const std::vector<int32_t>& table = {}) {
    int32_t device_table[50];
    for (int32_t& id : device_table) id = -1;
    for (size_t k = 0; k < table.size() && k < 50; ++k) device_table[k] = table[k];
    const std::string folder = folder_.string() + "/";
    gpu_solver_create(nodes, "4.0.2613", folder.c_str(), gpu_count, -1, 0, device_table, options, 0, log_switch);
    return *gpu_solver_instance;
  }
  void use_records(const std::vector<device_emulation::EmulatedDevice>& devices) {
    device_emulation::configure_devices(devices);
    cudaSetDevice(0);
  }
};

}  // namespace gpu_solver_test
