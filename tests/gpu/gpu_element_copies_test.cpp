// The element copies that the host's features need beyond the step's own:
// the equation-of-state values (three a point on the host, three planes on
// the device), the current gradients and volumes a trim re-forms within a
// step, the stress snapshot the force job copies out after a stress set,
// and the initial deformation gradient test point by point.
#include <numeric>

#include "element_slice_support.h"

namespace {

using element_slice_test::ElementObject;
using element_slice_test::Slice;

// Linear hexahedra of one elastic part on 16 nodes, with an equation of
// state when `eos` is set and the stresses on the device when
// `device_stress` is set.
Slice hexahedra(int32_t count, bool eos, bool device_stress) {
  Slice s(2, count, 16);
  s.eosid[0] = eos ? 1 : 0;
  s.record.stress_on_gpu = device_stress ? 1 : 0;
  return s;
}

class ElementCopies : public ElementObject {
 protected:
  void SetUp() override {
    ElementObject::SetUp();
    fill_ip_tables();
  }
};

std::vector<double> numbered(size_t count, double first) {
  std::vector<double> v(count);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The host's three values a point land in the device's three planes
// (pressure, energy, third value) and come back in the host's order; a
// slice without an equation of state has no planes and leaves the host
// array alone.
TEST_F(ElementCopies, EquationOfStateValuesMakeTheRoundTripPlaneByPlane) {
  Slice s = hexahedra(2, true, true);
  ElementProcessing& o = make(s.record, 2);
  const uint64_t n = o.arrays().ip_count;
  ASSERT_NE(o.arrays().eos_data, nullptr);
  std::vector<double> host = numbered(3 * n, 1.0);
  o.set_array(kind_eos_values, host.data());
  std::vector<double> planes(3 * n);
  cudaMemcpy(planes.data(), o.arrays().eos_data, planes.size() * 8, cudaMemcpyDeviceToHost);
  for (uint64_t i = 0; i < n; ++i)
    for (uint64_t c = 0; c < 3; ++c) ASSERT_EQ(planes[c * n + i], host[3 * i + c]) << i << " " << c;
  std::vector<double> back(3 * n, -1.0);
  o.get_array(kind_eos_values, back.data());
  EXPECT_EQ(back, host);
  // Copied once a step: a second get leaves what the host wrote since.
  back.assign(3 * n, -1.0);
  o.get_array(kind_eos_values, back.data());
  EXPECT_EQ(back, std::vector<double>(3 * n, -1.0));

  Slice plain = hexahedra(1, false, true);
  ElementProcessing& p = make(plain.record, 2);
  EXPECT_EQ(p.arrays().eos_data, nullptr);
  std::vector<double> untouched(3 * p.arrays().ip_count, -2.0);
  p.get_array(kind_eos_values, untouched.data());
  EXPECT_EQ(untouched, std::vector<double>(untouched.size(), -2.0));
}

// The host's gradients (nine a point, point after point) against the
// device's component-major ones, and the volumes, both ways.
TEST_F(ElementCopies, CurrentGradientsAndVolumesMakeTheRoundTrip) {
  Slice s = hexahedra(2, false, false);
  ElementProcessing& o = make(s.record, 2);
  const uint64_t n = o.arrays().ip_count;
  const std::vector<double> gradients = numbered(9 * n, 0.5);
  const std::vector<double> volumes = numbered(n, 2.0);
  std::vector<double> host = gradients, vol = volumes;
  o.set_array(kind_current_gradients, host.data());
  o.set_array(kind_current_volumes, vol.data());
  std::vector<double> device(9 * n);
  cudaMemcpy(device.data(), o.arrays().jacobian_inv, device.size() * 8, cudaMemcpyDeviceToHost);
  EXPECT_EQ(device[1 * n + 3], gradients[9 * 3 + 1]) << "component 1 of point 3";
  std::vector<double> back(9 * n, 0.0), back_vol(n, 0.0);
  o.get_array(kind_current_gradients, back.data());
  o.get_array(kind_current_volumes, back_vol.data());
  EXPECT_EQ(back, gradients);
  EXPECT_EQ(back_vol, volumes);
}

// A stress set after the stress job (the trim within a step) also sets the
// snapshot that the force job copies to the host: the host would otherwise
// get the stresses from before the set.
TEST_F(ElementCopies, AStressSetRenewsTheForceJobsSnapshot) {
  Slice s = hexahedra(1, false, true);
  ElementProcessing& o = make(s.record, 2);
  const uint64_t n = o.arrays().ip_count;
  std::vector<double> old_stress(6 * n, 7.0);
  cudaMemcpy(o.arrays().stress_copy(), old_stress.data(), old_stress.size() * 8, cudaMemcpyHostToDevice);
  std::vector<double> stress = numbered(6 * n, -3.0);
  o.set_array(kind_stress, stress.data());
  std::vector<double> snapshot(6 * n);
  cudaMemcpy(snapshot.data(), o.arrays().stress_copy(), snapshot.size() * 8, cudaMemcpyDeviceToHost);
  EXPECT_EQ(snapshot, stress);
}

// Initial deformation gradients that differ from the identity only in
// ways that cancel over the slice (a stretched and a squeezed element, a
// shear and its opposite) still take the product; gradients within 1e-6 of
// the identity everywhere do not.
TEST_F(ElementCopies, TheInitialDeformationGradientTestLooksAtEveryPoint) {
  struct Case {
    int32_t component;
    double deviation;
    bool active;
  };
  for (const Case& c : {Case{0, 1e-3, true}, {1, 1e-3, true}, {5, 0.2, true}, {0, 1e-7, false}}) {
    SCOPED_TRACE(testing::Message() << c.component << " " << c.deviation);
    Slice s = hexahedra(2, false, false);
    for (int32_t p = 0; p < 8; ++p) {
      s.fmat[static_cast<size_t>(9 * p + c.component)] += c.deviation;
      s.fmat[static_cast<size_t>(9 * (8 + p) + c.component)] -= c.deviation;
    }
    ElementProcessing& o = make(s.record, 2);
    EXPECT_EQ(o.defgrad0_active(), c.active);
    // A re-read of the reference (after a trim) looks at them again.
    std::fill(s.fmat.begin(), s.fmat.end(), 0.0);
    for (size_t i = 0; i < 16; ++i) s.fmat[9 * i] = s.fmat[9 * i + 4] = s.fmat[9 * i + 8] = 1.0;
    s.fmat[9 * 15 + 7] = 0.25;
    o.set_array(kind_reference, nullptr);
    EXPECT_TRUE(o.defgrad0_active()) << "one point of one element re-referenced";
  }
}

}  // namespace
