// Cost of the element jobs on emulated devices: per iteration the
// kinematics job and the force job of a block of 50 x 50 x 50 linear
// hexahedra (10^6 points) under a uniform stress, the elements divided
// among 1 and 2 devices. The stresses stay with the host (uploaded by the
// force job); the stress job waits for the device material units.
//
//   make bench        (never part of make test)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "elements/ip_tables.h"
#include "gpu/device_enumeration.h"
#include "gpu/gpu_solver.h"
#include "gpu/kestova_solver.h"
#include "maths/solid_shape.h"
#include "platform/device_emulation.h"

namespace {

// Sets the size of everything below: 50 x 50 x 50 = 125,000 elements, 51 x 51 x 51 = 132,651 nodes
// and 8 x 125,000 = 1,000,000 integration points.
constexpr int32_t side = 50;

// The block's host arrays: unit cubes of 1 mm, the reference gradients
// 2/h, the point volumes h^3/8.
struct Block {
  int32_t elements = side * side * side, nodes = (side + 1) * (side + 1) * (side + 1);
  std::vector<int32_t> node, pid, lochis, part_matid{1}, mat_type{1}, eosid{0}, history_size;
  std::vector<double> coords, dxi, inivol, umat, stress, strain, history, weights;
  // Holds raw pointers into the vectors above, so those must not be resized once the constructor
  // has filled it, and a copied Block would still point at the arrays of its source.
  ElemProcessInitParam record{};
  Block() {
    const double h = 1e-3;
    int32_t corner[8][3] = {};
    // Finds which cube corner belongs to local node a by evaluating the shape functions at all
    // eight sign combinations: a shape function is 1 at its own node and 0 at the others, so 0.5
    // separates them. The connectivity thus follows the node order of hexl_shape_values. Bits 0, 1
    // and 2 of c stand for x, y and z; c = 5 is the corner (1, 0, 1).
    for (int a = 0; a < 8; ++a) {
      for (int c = 0; c < 8; ++c) {
        const double local[4] = {c & 1 ? 1.0 : -1.0, c & 2 ? 1.0 : -1.0, c & 4 ? 1.0 : -1.0, 0.0};
        double values[8];
        hexl_shape_values(local, values);
        if (values[a] > 0.5)
          for (int k = 0; k < 3; ++k) corner[a][k] = (c >> k) & 1;
      }
    }
    // Node numbers start at 1 with i running fastest: id(0,0,0) = 1, id(1,0,0) = 2, id(0,1,0) =
    // 52, id(0,0,1) = 2602.
    auto id = [](int32_t i, int32_t j, int32_t k) { return (k * (side + 1) + j) * (side + 1) + i + 1; };
    for (int32_t k = 0; k < side; ++k)
      for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
          for (int a = 0; a < 8; ++a) node.push_back(id(i + corner[a][0], j + corner[a][1], k + corner[a][2]));
    // Must use the same loop order as id, so that node m has its coordinates from index 3 * (m -
    // 1).
    for (int32_t k = 0; k <= side; ++k)
      for (int32_t j = 0; j <= side; ++j)
        for (int32_t i = 0; i <= side; ++i)
          for (int32_t x : {i, j, k}) coords.push_back(h * x);
    const size_t points = 8 * static_cast<size_t>(elements);
    pid.assign(static_cast<size_t>(elements), 1);
    lochis.resize(static_cast<size_t>(elements));
    // Start of each element's history, counted from 1: 8 points of 10 values make 80 per element,
    // so the starts are 1, 81, 161. The 80 has to agree with history_size and history_length.
    for (int32_t e = 0; e < elements; ++e) lochis[static_cast<size_t>(e)] = 80 * e + 1;
    history_size.assign(60, 10);
    history.assign(80 * static_cast<size_t>(elements) + 1, 0.0);
    dxi.assign(9 * points, 0.0);
    umat.assign(6 * points, 0.0);
    stress.assign(6 * points, 0.0);
    strain.assign(6 * points, 0.0);
    for (size_t p = 0; p < points; ++p) {
      // Local coordinates run from -1 to 1 over an edge h, so their derivative is 2 / h = 2000 on
      // the diagonal and zero elsewhere.
      dxi[9 * p] = dxi[9 * p + 4] = dxi[9 * p + 8] = 2.0 / h;
      // The identity as a symmetric tensor of six components, the three direct ones first.
      umat[6 * p] = umat[6 * p + 1] = umat[6 * p + 2] = 1.0;
      stress[6 * p] = 1e6;
      stress[6 * p + 3] = 2e5;
    }
    fill_ip_tables();
    for (int k = 1; k <= 8; ++k) weights.push_back(ip_volume_factor(2, k));
    inivol.assign(points, 0.125 * h * h * h);
    record.node = node.data();
    record.dxi_dy = dxi.data();
    record.inivol = inivol.data();
    record.ip_table = ip_shape_derivative_table(2);
    record.ip_weights = weights.data();
    record.umat = umat.data();
    record.stress = stress.data();
    record.strain = strain.data();
    record.history = history.data();
    record.pid = pid.data();
    record.mat_history_size = history_size.data();
    record.part_matid = part_matid.data();
    record.mat_type = mat_type.data();
    record.part_eosid = eosid.data();
    record.lochis = lochis.data();
    record.n_elem = elements;
    record.history_length = 80 * elements;
    record.nodes_per_elem = 8;
    record.ips_per_elem = 8;
    record.n_nodes = nodes;
  }
};

void BM_HexBlockKinematicsAndForces(benchmark::State& state) {
  const int32_t devices = static_cast<int32_t>(state.range(0));
  // Static, so the block is built once, serves both device counts and keeps the pointers in its
  // record valid.
  static Block block;
  std::vector<device_emulation::EmulatedDevice> records(static_cast<size_t>(devices));
  // 4 GiB per device; the shift is done in 64 bits because 2^32 does not fit in 32.
  for (auto& d : records) d.memory_bytes = uint64_t{4096} << 20;
  device_emulation::configure_devices(records);
  cudaSetDevice(0);
  // Drops the device number remembered from an earlier case, since the devices have just been
  // configured anew.
  current_device_cache = -1;
  int32_t table[50];
  std::fill(table, table + 50, -1);
  gpu_solver_create(block.nodes, "bench", "/tmp/", devices, -1, 0, table, 0, 0, 0);
  // Needs the instance made by gpu_solver_create, and registers the hexahedra (family 2) before
  // gpu_solver_setup runs.
  gpu_solver_instance->create_element_processing(2, block.record);
  gpu_solver_setup();
  const size_t points = 8 * static_cast<size_t>(block.elements);
  std::vector<int32_t> fail(static_cast<size_t>(block.elements), 0);
  // Six strain increments and nine rotation entries per point; the forces have three components
  // per node, like the coordinates.
  std::vector<double> volume(points), deps(6 * points), rotation(9 * points), forces(block.coords.size());
  double damping = 0.0;
  for (auto _ : state) {
    gpu_send_nodal_vector(block.coords.data());
    gpu_element_kinematics(2, fail.data(), block.coords.data(), nullptr, nullptr, volume.data(), deps.data(),
                           block.history.data());
    // Comes before the force job and the gather, so that each pass collects the forces of its own
    // force job.
    gpu_clear_forces();
    gpu_element_forces(2, block.stress.data(), block.strain.data(), nullptr, rotation.data(),
                       block.history.data(), 1e-6, 1e-7);
    gpu_gather_forces(forces.data(), &damping);
    gpu_wait_and_add_forces(forces.data());
  }
  state.counters["devices"] = devices;
  state.counters["points"] = static_cast<double>(points);
  // The worker list is copied while the instance still exists; the workers themselves are deleted
  // only after the solver has been destroyed.
  std::vector<ThreadWorker*> workers = gpu_solver_instance->workers;
  gpu_solver_destroy();
  for (ThreadWorker* w : workers) delete w;
  device_emulation::configure_devices({});
}
// A fixed count of five iterations spares the repeated calls that sizing the count would need,
// each with its own solver set-up.
BENCHMARK(BM_HexBlockKinematicsAndForces)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
