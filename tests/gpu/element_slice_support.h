// Test support of ElementProcessing: the host arrays of one element family
// slice as the hand-over gives them, and a fixture that makes an object of
// such a slice on emulated device 0 with nodal vectors of its own.
#pragma once

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "elements/ip_tables.h"
#include "gpu_solver_support.h"

namespace element_slice_test {

using gpu_solver_test::SolverTest;

// Both tables are indexed by family code 1 to 9; entry 0 only fills the place of the unused code
// 0. The counts differ for some families: family 3 has 10 nodes but 4 points.
constexpr int32_t family_nodes[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
constexpr int32_t family_points[10] = {0, 1, 8, 4, 27, 10, 64, 6, 9, 28};

// The host arrays of one family of `elements` elements (element e on nodes
// e+1 .. e+nodes, wrapping over `node_count`), every element of part 1
// (or alternately parts 1 and 2), materials of the given types.
struct Slice {
  int32_t family, elements, nodes, points, node_count;
  // These vectors own the memory that `record` points into, so a Slice must outlive any use of its
  // record, and a copied Slice's record still points into the original.
  std::vector<int32_t> node, pid, lochis, part_matid, mat_type, eosid, history_size, curve_head;
  std::vector<double> dxi, fmat, inivol, umat, stress, strain, size_sf, esize, stiffness, history, weights,
      curve_values;
  std::vector<float> damp_data, damp_stress;
  ElemProcessInitParam record{};

  // `types` holds one material type per part, so `two_parts` needs at least two entries. Types
  // must lie in 1 to 60, the range `history_size` covers.
  Slice(int32_t f, int32_t count, int32_t node_total, std::vector<int32_t> types = {1}, bool two_parts = false)
      : family(f), elements(count), nodes(family_nodes[f]), points(family_points[f]), node_count(node_total) {
    const size_t n = static_cast<size_t>(count) * points;
    node.resize(static_cast<size_t>(count) * nodes);
    for (int32_t e = 0; e < count; ++e)
      for (int32_t k = 0; k < nodes; ++k) node[static_cast<size_t>(e * nodes + k)] = (e + k) % node_total + 1;
    pid.resize(static_cast<size_t>(count));
    for (int32_t e = 0; e < count; ++e) pid[static_cast<size_t>(e)] = two_parts ? 1 + e % 2 : 1;
    mat_type = types;
    part_matid.resize(types.size());
    // Part p gets material p, whose type is types[p - 1]; the history loop below relies on this
    // when it goes straight from part to type.
    std::iota(part_matid.begin(), part_matid.end(), 1);
    eosid.assign(types.size(), 0);
    history_size.assign(60, 3);
    history_size[0] = 10;  // type 1 keeps its temperature in value 6 of 10
    lochis.resize(static_cast<size_t>(count));
    // History offsets count from 1. Two type 1 elements of family 2 take 8 * 10 = 80 values each,
    // so they start at 1 and 81 and `at` ends at 161.
    int32_t at = 1;
    for (int32_t e = 0; e < count; ++e) {
      lochis[static_cast<size_t>(e)] = at;
      at += points * history_size[static_cast<size_t>(types[static_cast<size_t>(pid[e] - 1)] - 1)];
    }
    history.assign(static_cast<size_t>(at), 0.0);
    dxi.assign(n * dxi_width(f), 0.0);
    fmat.assign(9 * n, 0.0);
    umat.assign(6 * n, 0.0);
    // Each point starts undeformed: ones on the diagonal of the 3 by 3 matrix, and ones in the
    // first three of the six `umat` values.
    for (size_t i = 0; i < n; ++i) {
      fmat[9 * i] = fmat[9 * i + 4] = fmat[9 * i + 8] = 1.0;
      umat[6 * i] = umat[6 * i + 1] = umat[6 * i + 2] = 1.0;
    }
    inivol.assign(n, 1.0);
    stress.assign(6 * n, 0.0);
    strain.assign(6 * n, 0.0);
    size_sf.assign(4 * static_cast<size_t>(count), 1.0);
    esize.assign(static_cast<size_t>(count), 1.0);
    stiffness.assign(6 * static_cast<size_t>(count), 0.0);
    damp_data.assign(2 * static_cast<size_t>(count), 0.0f);
    damp_stress.assign(6 * n, 0.0f);
    weights.assign(static_cast<size_t>(points), 1.0);
    // ip_volume_factor numbers points from 1, while the array starts at 0.
    for (int32_t k = 1; k <= points; ++k) weights[static_cast<size_t>(k - 1)] = ip_volume_factor(f, k);
    curve_head = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    curve_values = {0.0, 0.0, 1.0, 1.0, 2.0, 4.0};
    // From here on the vectors may be changed in place but not resized, as a reallocation would
    // leave these pointers dangling.
    record.node = node.data();
    record.dxi_dy = dxi.data();
    record.ini_fmat = fmat.data();
    record.inivol = inivol.data();
    record.ip_table = ip_shape_derivative_table(f);
    record.ip_weights = weights.data();
    record.umat = umat.data();
    record.stress = stress.data();
    record.strain = strain.data();
    record.size_sf = size_sf.data();
    record.esize = esize.data();
    record.stiffness = stiffness.data();
    record.history = history.data();
    record.damp_data = damp_data.data();
    record.damp_stress = damp_stress.data();
    record.lc_idat = curve_head.data();
    record.lc_val = curve_values.data();
    record.pid = pid.data();
    record.mat_history_size = history_size.data();
    record.part_matid = part_matid.data();
    record.mat_type = mat_type.data();
    record.part_eosid = eosid.data();
    record.lochis = lochis.data();
    record.n_elem = count;
    // `at` is the next free offset counted from 1, so the length is one less: 160 in the example
    // of 161.
    record.history_length = at - 1;
    record.nodes_per_elem = nodes;
    record.ips_per_elem = points;
    record.n_nodes = node_total;
    record.n_curves = 1;
  }
};

class ElementObject : public SolverTest {
 protected:
  void TearDown() override {
    // The object goes first, because it was given pointers to the blocks freed next.
    object_.reset();
    for (void* p : blocks_) cudaFree(p);
    blocks_.clear();
    SolverTest::TearDown();
  }
  // An object of the slice on device 0 with nodal vectors of its own, set
  // up as the solver does.
  ElementProcessing& make(const ElemProcessInitParam& record, int32_t family, bool set_up = true) {
    // A record without nodes still gets room for one, so the allocation is never of zero bytes.
    coords_ = device_vector(3 * static_cast<size_t>(std::max(record.n_nodes, 1)));
    forces_ = device_vector(3 * static_cast<size_t>(std::max(record.n_nodes, 1)));
    ElementSolverRecord solver;
    solver.coords = coords_;
    solver.forces = forces_;
    object_ = std::make_unique<ElementProcessing>(family, 1, record, solver, gpu_log_path);
    DevicePlan plan{};
    plan.device_id = 0;
    object_->set_plan(plan);
    object_->build_material_groups(record);
    if (set_up) {
      object_->allocate_job();
      object_->upload_model();
    }
    return *object_;
  }
  // The block is zero-filled and belongs to `blocks_`; callers must not free it.
  double* device_vector(size_t count) {
    void* p = nullptr;
    cudaMalloc(&p, count * 8);
    cudaMemset(p, 0, count * 8);
    blocks_.push_back(p);
    return static_cast<double*>(p);
  }
  // Call after make, with at most three values per node of the record; a shorter vector leaves the
  // remaining coordinates as they were.
  void send_coords(const std::vector<double>& coords) {
    cudaMemcpy(coords_, coords.data(), coords.size() * 8, cudaMemcpyHostToDevice);
  }
  std::vector<double> node_forces(size_t nodes) {
    std::vector<double> f(3 * nodes);
    cudaMemcpy(f.data(), forces_, f.size() * 8, cudaMemcpyDeviceToHost);
    return f;
  }
  // `count` is in values, not bytes, and `p` must be a device address holding at least that many.
  template <typename T>
  std::vector<T> device_values(const T* p, size_t count) {
    std::vector<T> v(count);
    cudaMemcpy(v.data(), p, count * sizeof(T), cudaMemcpyDeviceToHost);
    return v;
  }
  std::unique_ptr<ElementProcessing> object_;
  std::vector<void*> blocks_;
  // Aliases of blocks held in `blocks_`, null until make and replaced by each call of it.
  double* coords_ = nullptr;
  double* forces_ = nullptr;
};

}  // namespace element_slice_test
