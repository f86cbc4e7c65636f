// ElementProcessing on an emulated device: the device memory it plans is
// the memory it allocates, the element arrays make the round trip host ->
// device -> host, the copy bookkeeping of a step, the force slots sorted by
// node, and the forces of a unit cube and of single elements under a
// uniform stress.
#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <cstring>
#include <numeric>

#include "elements/ip_tables.h"
#include "gpu/kernels/internal_forces.h"
#include "gpu/kernels/material_test_elastic.h"
#include "element_slice_support.h"
#include "maths/solid_shape.h"
#include "state/material_slots.h"

namespace {

using gpu_solver_test::SolverTest;
using element_slice_test::ElementObject;
using element_slice_test::Slice;
using element_slice_test::family_nodes;
using element_slice_test::family_points;

uint64_t planned_element_bytes() {
  uint64_t sum = 0;
  for (const TrackedAllocation& a : planned_allocations)
    if (std::strcmp(a.file, "element_processing") == 0) sum += a.size;
  return sum;
}

TEST_F(ElementObject, TheMemoryPlannedIsTheMemoryAllocatedAndReleased) {
  struct Case {
    int32_t family;
    bool damping, device_stress, eos;
  };
  std::vector<Case> cases;
  for (int32_t f = 1; f <= 9; ++f) cases.push_back({f, false, false, false});
  cases.push_back({2, true, false, false});
  cases.push_back({6, false, true, false});
  cases.push_back({3, true, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " damping " << c.damping << " stress "
                                    << c.device_stress << " eos " << c.eos);
    Slice s(c.family, 3, 90);
    s.record.stiffness_damping = c.damping ? 1 : 0;
    s.record.stress_on_gpu = c.device_stress ? 1 : 0;
    if (c.eos) s.eosid[0] = 1;
    ElementProcessing& o = make(s.record, c.family, false);
    tracked_memory_mb("element_processing");
    o.allocate(true);
    const uint64_t planned = planned_element_bytes();
    EXPECT_GT(planned, 0u);
    const uint64_t before = gpu_allocated_bytes.load();
    o.allocate_job();
    EXPECT_EQ(gpu_allocated_bytes.load() - before, planned);
    EXPECT_EQ(o.arrays().eos_data != nullptr, c.eos);
    EXPECT_EQ(o.arrays().damping_ip != nullptr, c.damping);
    EXPECT_EQ(o.arrays().history != nullptr, c.device_stress);
    // The cubic hexahedra form their sizes on the device; the other
    // families hold the host's for a device stress update.
    EXPECT_EQ(o.arrays().elem_size != nullptr, c.family == 6 || c.device_stress);
    EXPECT_EQ(o.arrays().elem_size_data != nullptr, c.family == 6) << "the size factors of cubic hexahedra only";
    const uint64_t slots = o.arrays().slot_count;
    o.release_job();
    object_.reset();
    // Every array released; the sort's cached block goes back to the
    // device outside the count.
    EXPECT_EQ(gpu_allocated_bytes.load() - before, cached_block_bytes(2 * slots));
    tracked_memory_mb("element_processing");
  }
}

TEST_F(ElementObject, EveryKindMakesTheRoundTripAndIsCopiedOncePerStep) {
  Slice s(4, 3, 90);  // hexq: 81 points
  s.record.stress_on_gpu = 1;
  ElementProcessing& o = make(s.record, 4);
  const size_t n = 81;
  auto pattern = [](size_t count, double shift) {
    std::vector<double> v(count);
    for (size_t k = 0; k < count; ++k) v[k] = shift + 0.25 * static_cast<double>(k % 1013);
    return v;
  };
  struct Case {
    int32_t kind;
    size_t count;
  };
  for (const Case& c : {Case{1, 9 * n}, {2, 9 * n}, {4, 6 * n}, {5, 6 * n}, {6, 6 * n}, {7, 6 * n}, {8, 6 * n},
                        {9, s.history.size() - 1}}) {
    SCOPED_TRACE(c.kind);
    std::vector<double> sent = pattern(c.count, c.kind), back(c.count, -1.0);
    o.set_array(c.kind, sent.data());
    EXPECT_FALSE(o.copied(c.kind));
    o.get_array(c.kind, back.data());
    EXPECT_EQ(back, sent);
    EXPECT_TRUE(o.copied(c.kind));
    // A second get in the same step copies nothing; a set re-enables it.
    std::vector<double> again(c.count, -1.0);
    o.get_array(c.kind, again.data());
    EXPECT_EQ(again, std::vector<double>(c.count, -1.0));
    o.set_array(c.kind, back.data());
    o.get_array(c.kind, again.data());
    EXPECT_EQ(again, sent);
  }
  // The stretch's inverse follows a set stretch, as the host forms it.
  std::vector<double> u(6 * n), ui(6 * n);
  for (size_t i = 0; i < n; ++i) {
    const double d[6] = {2.0, 4.0, 5.0, 0.0, 0.0, 0.0};
    std::copy(d, d + 6, u.begin() + 6 * static_cast<std::ptrdiff_t>(i));
  }
  o.set_array(4, u.data());
  o.get_array(5, ui.data());
  EXPECT_EQ(ui[0], 0.5);
  EXPECT_EQ(ui[1], 0.25);
  EXPECT_EQ(ui[2], 0.2);
  // One element's values.
  std::vector<double> one(6 * 27, -1.0);
  o.get_element_values(4, 2, one.data());
  EXPECT_EQ(one, std::vector<double>(u.begin() + 6 * 54, u.end()));
  // The float kinds.
  std::vector<float> points(n);
  for (int32_t kind : {12, 13}) {
    std::vector<float> sent(n), back(n, -1.0f);
    for (size_t k = 0; k < n; ++k) sent[k] = 0.5f * static_cast<float>(k) + static_cast<float>(kind);
    o.set_array_float(kind, sent.data());
    o.get_array_energy(kind, back.data());
    EXPECT_EQ(back, sent) << "kind " << kind;
    points = sent;
  }
  // Kind 10: the element sums of the point energies, then zeros again on
  // the device.
  std::vector<float> sums(3, -1.0f);
  o.get_array_energy(10, sums.data());
  for (int e = 0; e < 3; ++e) {
    float expected = 0.0f;
    for (int k = 0; k < 27; ++k) expected += points[static_cast<size_t>(27 * e + k)];
    EXPECT_NEAR(sums[static_cast<size_t>(e)], expected, 1e-6 * expected);
  }
  EXPECT_EQ(device_values(o.arrays().elem_energy, 3), std::vector<float>(3, 0.0f));
  // Kind 3 makes every later step apply the initial deformation gradient,
  // also the identity.
  EXPECT_FALSE(o.defgrad0_active());
  std::vector<double> identity(9 * n, 0.0);
  for (size_t i = 0; i < n; ++i) identity[9 * i] = identity[9 * i + 4] = identity[9 * i + 8] = 1.0;
  o.set_array(3, identity.data());
  EXPECT_TRUE(o.defgrad0_active());
  // The reference state read again from the set-up arrays after the host
  // reset them.
  for (size_t k = 0; k < n; ++k) s.inivol[k] = 2.0 + static_cast<double>(k);
  o.set_array(16, nullptr);
  EXPECT_EQ(device_values(o.arrays().ip_volume0, n), s.inivol);
  EXPECT_EQ(device_values(o.arrays().ip_volume, n), s.inivol);
}

TEST_F(ElementObject, TemperaturesReachOnlyTheGroupsThatKeepThem) {
  // Parts 1 (type 1, temperature in history value 6 of 10) and 2 (type 9,
  // none), alternating over four linear tetrahedra.
  Slice s(1, 4, 8, {1, 9}, true);
  s.record.stress_on_gpu = 1;
  ElementProcessing& o = make(s.record, 1);
  ASSERT_EQ(o.groups().size(), 4u);
  std::vector<double> family = s.history;  // 1-based entry 0 unused in the record: history starts at [0]
  for (double& v : family) v = 7.0;
  for (int e = 0; e < 4; e += 2) family[static_cast<size_t>(s.lochis[static_cast<size_t>(e)] - 1 + 6)] = 300.0 + e;
  o.set_array(14, family.data());
  std::vector<double> device = device_values(o.arrays().history, s.history.size() - 1);
  for (int e = 0; e < 4; ++e) {
    const size_t at = static_cast<size_t>(s.lochis[static_cast<size_t>(e)] - 1);
    const int size = e % 2 == 0 ? 10 : 3;
    for (int k = 0; k < size; ++k)
      EXPECT_EQ(device[at + static_cast<size_t>(k)], e % 2 == 0 && k == 6 ? 300.0 + e : 0.0)
          << "element " << e << " value " << k;
  }
}

// The corner of natural coordinates of every node of a linear hexahedron.
std::array<std::array<double, 3>, 8> hexl_corners() {
  std::array<std::array<double, 3>, 8> corners{};
  for (int c = 0; c < 8; ++c) {
    const double local[4] = {c & 1 ? 1.0 : -1.0, c & 2 ? 1.0 : -1.0, c & 4 ? 1.0 : -1.0, 0.0};
    double values[8];
    hexl_shape_values(local, values);
    for (int a = 0; a < 8; ++a)
      if (std::abs(values[a] - 1.0) < 1e-12) corners[static_cast<size_t>(a)] = {local[0], local[1], local[2]};
  }
  return corners;
}

TEST_F(ElementObject, AUnitCubeUnderUniformStressPullsItsFacesByAQuarterOfTheStressEach) {
  fill_ip_tables();
  Slice s(2, 1, 8);
  const auto corners = hexl_corners();
  std::vector<double> coords(24);
  for (int a = 0; a < 8; ++a)
    for (int c = 0; c < 3; ++c) coords[static_cast<size_t>(3 * a + c)] = 0.5 * (corners[static_cast<size_t>(a)][c] + 1.0);
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 9; ++c) s.dxi[static_cast<size_t>(9 * k + c)] = c % 4 == 0 ? 2.0 : 0.0;
    s.inivol[static_cast<size_t>(k)] = 0.125 * s.weights[static_cast<size_t>(k)];
  }
  ElementProcessing& o = make(s.record, 2);
  send_coords(coords);
  std::vector<int32_t> fail(1, 0);
  std::vector<double> volume(8), deps(48), size(1);
  DefgradRuntimeParam k{fail.data(), nullptr, size.data(), nullptr, volume.data(), deps.data(), nullptr};
  o.kinematics_job(k);
  for (double v : volume) EXPECT_NEAR(v, 0.125, 1e-12);
  for (double d : deps) EXPECT_NEAR(d, 0.0, 1e-14);
  const double s11 = 3.0, s12 = 2.0;
  std::vector<double> stress(48, 0.0), strain(48), rotation(72), defgrad(72);
  for (int p = 0; p < 8; ++p) {
    stress[static_cast<size_t>(6 * p)] = s11;
    stress[static_cast<size_t>(6 * p + 3)] = s12;
  }
  InternalForcesParam f{stress.data(), strain.data(), defgrad.data(), rotation.data(), nullptr, 1e-6, 1e-6};
  o.forces_job(f);
  const std::vector<double> forces = node_forces(8);
  for (int a = 0; a < 8; ++a) {
    const double x = corners[static_cast<size_t>(a)][0], y = corners[static_cast<size_t>(a)][1];
    // -(sigma n) A / 4 with n the outward normal in x and y.
    EXPECT_NEAR(forces[static_cast<size_t>(3 * a)], -0.25 * (s11 * x + s12 * y), 1e-12) << "node " << a;
    EXPECT_NEAR(forces[static_cast<size_t>(3 * a + 1)], -0.25 * s12 * x, 1e-12) << "node " << a;
    EXPECT_NEAR(forces[static_cast<size_t>(3 * a + 2)], 0.0, 1e-12) << "node " << a;
  }
  // The rotation and the strain came back with the first force job (R = I).
  EXPECT_EQ(rotation[0], 1.0);
  EXPECT_EQ(rotation[4], 1.0);
  EXPECT_EQ(rotation[1], 0.0);

  // Stretched by 1 % along x, then by 1 % more, with the streams' work
  // deferred until something waits for it: every step's increment is the
  // change from the step before (the stretch of the last step is rolled
  // over before the next job reads it), the total strain ln 1.01^2.
  device_emulation::set_deferred_streams(true);
  for (int step = 1; step <= 2; ++step) {
    for (int a = 0; a < 8; ++a) coords[static_cast<size_t>(3 * a)] *= 1.01;
    send_coords(coords);
    o.kinematics_job(k);
    for (double v : volume) EXPECT_NEAR(v, 0.125 * std::pow(1.01, step), 1e-12);
    for (int p = 0; p < 8; ++p)
      EXPECT_NEAR(deps[static_cast<size_t>(6 * p)] + deps[static_cast<size_t>(6 * p + 1)] +
                      deps[static_cast<size_t>(6 * p + 2)],
                  std::log(1.01), 1e-12)
          << "step " << step;
  }
  std::vector<double> total(48);
  o.get_array(7, total.data());
  for (int p = 0; p < 8; ++p)
    EXPECT_NEAR(total[static_cast<size_t>(6 * p)] + total[static_cast<size_t>(6 * p + 1)] +
                    total[static_cast<size_t>(6 * p + 2)],
                2.0 * std::log(1.01), 1e-12);
  device_emulation::set_deferred_streams(false);
}

TEST_F(ElementObject, InsideABlockUnderUniformStressTheNodesGetNoForce) {
  fill_ip_tables();
  // 3 x 3 x 3 cubes of 1: nodes (i, j, k) = k 16 + j 4 + i + 1.
  constexpr int32_t n = 3;
  Slice s(2, n * n * n, (n + 1) * (n + 1) * (n + 1));
  const auto corners = hexl_corners();
  size_t at = 0;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (int a = 0; a < 8; ++a) {
          const auto& c = corners[static_cast<size_t>(a)];
          const int32_t x = i + (c[0] > 0), y = j + (c[1] > 0), z = k + (c[2] > 0);
          s.node[at++] = (z * (n + 1) + y) * (n + 1) + x + 1;
        }
  for (size_t p = 0; p < s.inivol.size(); ++p) {
    for (int c = 0; c < 9; ++c) s.dxi[9 * p + static_cast<size_t>(c)] = c % 4 == 0 ? 2.0 : 0.0;
    s.inivol[p] = 0.125 * s.weights[p % 8];
  }
  ElementProcessing& o = make(s.record, 2);
  std::vector<double> coords;
  for (int32_t k = 0; k <= n; ++k)
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i)
        for (int32_t x : {i, j, k}) coords.push_back(x);
  send_coords(coords);
  std::vector<int32_t> fail(static_cast<size_t>(n * n * n), 0);
  std::vector<double> volume(s.inivol.size()), deps(6 * volume.size()), size(fail.size());
  o.kinematics_job({fail.data(), nullptr, size.data(), nullptr, volume.data(), deps.data(), nullptr});
  std::vector<double> stress(6 * volume.size());
  for (size_t p = 0; p < volume.size(); ++p) {
    const double sigma[6] = {1.5, -2.0, 0.5, 0.75, -0.25, 1.0};
    std::copy(sigma, sigma + 6, stress.begin() + 6 * static_cast<std::ptrdiff_t>(p));
  }
  o.forces_job({stress.data(), nullptr, nullptr, nullptr, nullptr, 1e-6, 1e-6});
  const std::vector<double> forces = node_forces(coords.size() / 3);
  for (int32_t node : {22, 23, 26, 27, 38, 39, 42, 43})  // the eight inner nodes
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(forces[static_cast<size_t>(3 * (node - 1) + c)], 0.0, 1e-14) << node;
  // A corner node: an eighth of each face's traction.
  EXPECT_NEAR(forces[0], 0.25 * (1.5 + 0.75 + 1.0), 1e-14);
}

TEST_F(ElementObject, TwoHexahedraSharingAFaceSortTheirSixteenSlotsByNode) {
  fill_ip_tables();
  Slice s(2, 2, 12);
  // Element 1 on nodes 1..8, element 2 on 5..12: nodes 5 to 8 shared.
  for (int k = 0; k < 8; ++k) {
    s.node[static_cast<size_t>(k)] = k + 1;
    s.node[static_cast<size_t>(8 + k)] = k + 5;
  }
  ElementProcessing& o = make(s.record, 2);
  const ElementDeviceArrays& d = o.arrays();
  ASSERT_EQ(d.slot_count, 16u);
  const std::vector<uint32_t> keys = device_values(d.slot_key, 16);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  const std::vector<uint32_t> start = device_values(d.node_start, 13), end = device_values(d.node_end, 13);
  for (uint32_t node = 0; node < 12; ++node)
    EXPECT_EQ(end[node] - start[node], node >= 4 && node < 8 ? 2u : 1u) << "node " << node + 1;
  // Each slot's sorted position holds the slot.
  const std::vector<uint32_t> index = device_values(d.slot_index, 16), pos = device_values(d.slot_pos, 16);
  for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(pos[index[t]], t);
  // A shared node's run keeps the elements' order: element 1's slot first.
  EXPECT_EQ(index[start[4]], 4u);
  EXPECT_EQ(index[start[4] + 1], 8u);
}

TEST_F(ElementObject, AQuadraticTetrahedronsEmptySlotsSortLastAndReachNoNode) {
  fill_ip_tables();
  Slice s(3, 1, 10);
  ElementProcessing& o = make(s.record, 3);
  const ElementDeviceArrays& d = o.arrays();
  ASSERT_EQ(d.slot_count, 12u);
  const std::vector<uint32_t> keys = device_values(d.slot_key, 12);
  EXPECT_EQ(keys[10], 10u);
  EXPECT_EQ(keys[11], 10u);
  const std::vector<uint32_t> start = device_values(d.node_start, 11), end = device_values(d.node_end, 11);
  EXPECT_EQ(start[10], 10u);
  EXPECT_EQ(end[10], 12u);
  const std::vector<uint32_t> index = device_values(d.slot_index, 12);
  EXPECT_EQ(index[10], 10u) << "the empty slots are the last two of the fourth point";
  EXPECT_EQ(index[11], 11u);
}

// The local coordinates of every node of a family, found on a lattice of
// candidate points where the node's shape function is 1.
std::vector<std::array<double, 4>> node_locals(int32_t family) {
  const int32_t nodes = family_nodes[family];
  std::vector<std::array<double, 4>> found(static_cast<size_t>(nodes), {9.0, 9.0, 9.0, 9.0});
  std::vector<std::array<double, 4>> candidates;
  const double axis[5] = {-1.0, -1.0 / 3.0, 0.0, 1.0 / 3.0, 1.0};
  const bool hex = family == 2 || family == 4 || family == 6;
  const bool prism = family >= 7;
  if (hex) {
    for (double x : axis)
      for (double y : axis)
        for (double z : axis) candidates.push_back({x, y, z, 0.0});
  } else {
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; i + j <= 6; ++j)
        for (int k = 0; i + j + k <= 6; ++k) {
          if (prism) {
            for (double z : axis) candidates.push_back({i / 6.0, j / 6.0, k / 6.0 + (6 - i - j - k) / 6.0 * 0.0, z});
          } else {
            candidates.push_back({i / 6.0, j / 6.0, k / 6.0, (6 - i - j - k) / 6.0});
          }
        }
  }
  std::vector<double> values(static_cast<size_t>(nodes));
  for (const auto& c : candidates) {
    if (prism && std::abs(c[0] + c[1] + c[2] - 1.0) > 1e-12) continue;
    element_shape(c.data(), family, values.data());
    for (int32_t a = 0; a < nodes; ++a)
      if (std::abs(values[static_cast<size_t>(a)] - 1.0) < 1e-9) found[static_cast<size_t>(a)] = c;
  }
  return found;
}

// Forces of a distorted element of every family under a uniform stress,
// with the node loop's precision: its forces sum to zero, and the two
// grid limits give the same forces.
class ElementForces : public ElementObject, public testing::WithParamInterface<int32_t> {};

TEST_P(ElementForces, AUniformStressLeavesNoNetForceAndBothGridLimitsAgree) {
  fill_ip_tables();
  const int32_t f = GetParam();
  const bool single = f == 1 || f == 3 || f == 5 || f == 8 || f == 9;
  const std::vector<std::array<double, 4>> locals = node_locals(f);
  std::vector<std::vector<double>> results;
  for (int32_t limit : {65535, 2147483647}) {
    std::vector<device_emulation::EmulatedDevice> devices(1);
    devices[0].max_grid_x = limit;
    use_records(devices);
    Slice s(f, 1, family_nodes[f]);
    for (int32_t k = 0; k < s.nodes; ++k) s.node[static_cast<size_t>(k)] = k + 1;
    for (double& v : s.inivol) v = 1e-9;
    for (int32_t p = 0; p < s.points; ++p) {
      double* g = s.dxi.data() + static_cast<size_t>(p * dxi_width(f));
      for (int c = 0; c < dxi_width(f); ++c) g[c] = c % (dxi_width(f) / 3 + 1) == 0 ? 1.0 : 0.0;
    }
    ElementProcessing& o = make(s.record, f);
    // Positions: hexahedra at their natural coordinates, tetrahedra at
    // (L2, L3, L4), prisms at (La, Lb, zeta); then a smooth distortion.
    std::vector<double> coords(3 * static_cast<size_t>(s.nodes));
    for (int32_t a = 0; a < s.nodes; ++a) {
      const auto& l = locals[static_cast<size_t>(a)];
      ASSERT_LT(l[0], 2.0) << "node " << a + 1 << " found";
      const bool hex = f == 2 || f == 4 || f == 6;
      // (The quadratic and cubic prisms' node order turns the other way:
      // mirrored, their volume is positive.)
      const bool mirrored = f == 8 || f == 9;
      const double x[3] = {hex ? l[0] : mirrored ? l[1] : f == 7 ? l[0] : l[1],
                           hex ? l[1] : mirrored ? l[0] : f == 7 ? l[1] : l[2], hex ? l[2] : l[3]};
      for (int c = 0; c < 3; ++c)
        coords[static_cast<size_t>(3 * a + c)] = x[c] + 0.05 * std::sin(1.3 * (3 * a + c)) + 0.1 * x[(c + 1) % 3];
    }
    send_coords(coords);
    std::vector<int32_t> fail(1, 0);
    std::vector<double> volume(static_cast<size_t>(s.points)), deps(6 * volume.size()), size(1);
    o.kinematics_job({fail.data(), nullptr, size.data(), nullptr, volume.data(), deps.data(), nullptr});
    for (double v : volume) EXPECT_GT(std::abs(v), 1e-6) << "family " << f;
    // The flags of the reference state that this test leaves out.
    cudaMemset(o.arrays().elem_fail, 0, 4);
    std::vector<double> stress(6 * volume.size());
    for (size_t p = 0; p < volume.size(); ++p) {
      const double sigma[6] = {1.5, -2.0, 0.5, 0.75, -0.25, 1.0};
      std::copy(sigma, sigma + 6, stress.begin() + 6 * static_cast<std::ptrdiff_t>(p));
    }
    InternalForcesParam r{stress.data(), nullptr, nullptr, nullptr, nullptr, 1e-6, 1e-6};
    o.forces_job(r);
    results.push_back(node_forces(static_cast<size_t>(s.nodes)));
    double largest = 0.0, sum[3] = {};
    for (size_t k = 0; k < results.back().size(); ++k) {
      largest = std::max(largest, std::abs(results.back()[k]));
      sum[k % 3] += results.back()[k];
    }
    EXPECT_GT(largest, 0.0);
    for (double x : sum) EXPECT_NEAR(x, 0.0, (single ? 1e-5 : 1e-12) * largest);
    object_.reset();
    for (void* p : blocks_) cudaFree(p);
    blocks_.clear();
  }
  EXPECT_EQ(results[0], results[1]);
}

INSTANTIATE_TEST_SUITE_P(Families, ElementForces, testing::Range(1, 10));

TEST_F(ElementObject, AnAllRigidSliceUploadsButLaunchesNothing) {
  Slice s(2, 2, 12, {4});
  ElementProcessing& o = make(s.record, 2);
  EXPECT_TRUE(o.all_rigid());
  std::vector<int32_t> fail(2, 0);
  std::vector<double> volume(16), deps(96), stress(96);
  o.kinematics_job({fail.data(), nullptr, nullptr, nullptr, volume.data(), deps.data(), nullptr});
  o.forces_job({stress.data(), nullptr, nullptr, nullptr, nullptr, 1.0, 1.0});
  EXPECT_EQ(o.step_launches, 0);
  EXPECT_EQ(device_values(o.arrays().elem_rigid, 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(ElementObject, TheInitialDeformationGradientTestAndItsLaunches) {
  fill_ip_tables();
  struct Case {
    double off_diagonal, trace_shift;
    bool active;
  };
  for (const Case& c : {Case{0.0, 0.0, false}, {1e-7, 0.0, false}, {1e-3, 0.0, true}, {0.0, 1e-3, true}}) {
    SCOPED_TRACE(testing::Message() << c.off_diagonal << " " << c.trace_shift);
    Slice s(2, 1, 8);
    for (int p = 0; p < 8; ++p) {
      s.fmat[static_cast<size_t>(9 * p + 1)] = c.off_diagonal;
      s.fmat[static_cast<size_t>(9 * p)] += c.trace_shift;
    }
    ElementProcessing& o = make(s.record, 2);
    EXPECT_EQ(o.defgrad0_active(), c.active);
    std::vector<int32_t> fail(1, 0);
    std::vector<double> volume(8), deps(48);
    o.kinematics_job({fail.data(), nullptr, nullptr, nullptr, volume.data(), deps.data(), nullptr});
    // The geometry, inverse, polar, increment and strain launches, and one
    // or two for the deformation gradient.
    EXPECT_EQ(o.step_launches, c.active ? 7 : 6);
  }
}

// A slice whose stresses are updated on the device runs its groups' units
// in its stress job: with the elastic test unit as type 1's row the stress
// takes 2G dev(deps) + K tr(deps); with no row nothing is launched and the
// stress is left as it was (the hand-over gives such a run to the host).
TEST_F(ElementObject, AStressJobRunsTheUnitsOfItsGroups) {
  for (const bool unit : {true, false}) {
    SCOPED_TRACE(unit ? "test unit" : "no row");
    install_test_elastic_unit(1, unit);
    Slice s(2, 1, 8);
    s.record.stress_on_gpu = 1;
    ElementProcessing& o = make(s.record, 2);
    std::vector<double> deps(48, 0.0), stress(48, 0.0), parameters(100, 0.0);
    for (int p = 0; p < 8; ++p) {
      deps[static_cast<size_t>(6 * p)] = 1e-3;
      deps[static_cast<size_t>(6 * p + 3)] = 2e-3;
    }
    o.set_array(kind_strain_inc, deps.data());
    // The flags the kinematics job uploads every step.
    ASSERT_EQ(cudaMemset(o.arrays().elem_fail, 0, sizeof(int32_t)), cudaSuccess);
    parameters[slot_elastic_shear_modulus - 1] = 100.0;
    parameters[slot_bulk_modulus - 1] = 300.0;
    std::vector<int32_t> fail(1, 0);
    std::vector<double> stiffness(6, 0.0);
    StressParam p{};
    p.fail = fail.data();
    p.stiffness = stiffness.data();
    p.mat_parm = parameters.data();
    p.time_step = 1e-6;
    p.sim_time = 1e-6;
    EXPECT_EQ(o.stress_job(p), cudaSuccess);
    o.get_array(kind_stress, stress.data());
    const double s11 = unit ? 2.0 * 100.0 * (1e-3 - 1e-3 / 3.0) + 300.0 * 1e-3 : 0.0;
    const double s22 = unit ? 2.0 * 100.0 * (-1e-3 / 3.0) + 300.0 * 1e-3 : 0.0;
    const double s12 = unit ? 100.0 * 2e-3 : 0.0;
    for (int q = 0; q < 8; ++q) {
      EXPECT_NEAR(stress[static_cast<size_t>(6 * q)], s11, 1e-12) << q;
      EXPECT_NEAR(stress[static_cast<size_t>(6 * q + 1)], s22, 1e-12) << q;
      EXPECT_NEAR(stress[static_cast<size_t>(6 * q + 3)], s12, 1e-12) << q;
    }
    // The unit's stiffness record (type 1 writes one) came back.
    EXPECT_EQ(stiffness[0], unit ? 100.0 : 0.0);
    install_test_elastic_unit(1, false);
  }
}

TEST(OutputCopySelection, ACostlyCandidateIsSkippedAndALaterCheapOneTaken) {
  // Budget 1.1 x 10 ms: 6 fits, 8 does not, 4 still does, 1 would leave 0.
  EXPECT_EQ(select_output_copies(11.0f, {6.0f, 8.0f, 4.0f, 1.0f}), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(select_output_copies(11.0f, {12.0f, 2.0f}), (std::vector<int32_t>{1}));
  EXPECT_TRUE(select_output_copies(0.0f, {0.0f}).empty());
}

}  // namespace
