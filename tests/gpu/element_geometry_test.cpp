// The device geometry kernels against the host kinematics on one element of
// each family: Jacobian inverse, point volumes, F, the collapse branches,
// rigid elements, the initial F and the cubic hexahedron's size.
#include "gpu/kernels/element_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "elements/element_fixture.h"
#include "elements/ip_tables.h"
#include "gpu/kernels/kernel_launch.h"
#include "kernel_test_support.h"
#include "platform/thread_teams.h"
#include "state/run_control.h"

namespace {

using element_kernels::phase_segments;
using kernel_test::DeviceArray;

// Point-major rows of `width` values to component-major.
std::vector<double> by_component(const double* values, int64_t points, int width) {
  // Value c of point p moves to c * points + p. With 8 points and width 9, component 3 of point 2
  // goes from index 21 to index 26.
  std::vector<double> out(static_cast<size_t>(points * width));
  for (int64_t p = 0; p < points; ++p)
    for (int c = 0; c < width; ++c) out[static_cast<size_t>(c * points + p)] = values[p * width + c];
  return out;
}

// An empty vector gives 0. A NaN entry is passed over, because std::max keeps m when the
// comparison is false.
double largest_magnitude(const std::vector<double>& v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::abs(x));
  return m;
}

// What the device kernels leave for the family's one element.
struct DeviceGeometry {
  // The inverse and F are component-major, volume has one value per point and size has one value
  // for the element. Entries a kernel leaves alone still hold the fill.
  std::vector<double> inverse, volume, defgrad, size;
  std::vector<int32_t> fail;
};

// Puts host and device side by side on one element: a test builds and deforms it in the global
// model arrays, the host kinematics write their results there, and run_device uploads copies of
// the same inputs. The host results must be in place before expect_host_agreement reads them.
class ElementGeometry : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    // The grain is a global setting, so it is saved here and put back in TearDown; otherwise the
    // zero would carry over into later tests.
    grain_ = thread_work_grain_ns;
    thread_work_grain_ns = 0;
    kernel_test::use_kernel_device();
  }
  void TearDown() override {
    thread_work_grain_ns = grain_;
    // The tests change the thread budget and the clock, which are global too, so both are reset
    // before the base class tears down.
    device_emulation::configure_devices({});
    device_emulation::set_kernel_thread_budget(2);
    step_clock.time = 0.0;
    ElementTest::TearDown();
  }

  // The device kernels on the model's element of family f, with the host's
  // tables as the hand-over gives them.
  static DeviceGeometry run_device(int f, int32_t rigid_flag, bool f0_active, double initial_fill,
                                   const std::vector<double>& size_data = {1, 1, 1, 1}) {
    const int32_t P = points_per_element[f], N = nodes_per_element[f];
    const int width = element_test::grad_values[f];
    const int K = local_derivative_count[f];
    const auto& s = phase_segments[f];
    DeviceArray<int32_t> fail(1, 0);
    DeviceArray<int32_t> rigid(1, rigid_flag);
    // Three coordinates by K local derivatives at each of the P points.
    DeviceArray<double> jacobian(static_cast<size_t>(3 * K * P));
    const double* table = ip_shape_derivative_table(f);
    DeviceArray<double> shape(std::vector<double>(table, table + N * P * K));
    DeviceArray<int32_t> nodes(std::vector<int32_t>(ia + *s.node, ia + *s.node + N));
    // Coordinates of the whole model are uploaded, because the element's node numbers index into
    // the full list.
    DeviceArray<double> coords(std::vector<double>(ra + ip_node_coord, ra + ip_node_coord + 3 * n_nodes));
    // The fill marks what a kernel did not write. The tests pass -7.0, which no volume or gradient
    // they expect equals.
    DeviceArray<double> inverse(static_cast<size_t>(width * P), initial_fill);
    DeviceArray<double> volume(static_cast<size_t>(P), initial_fill);
    DeviceArray<double> volume0(std::vector<double>(ra + *s.inivol, ra + *s.inivol + P));
    // The model arrays are point-major while the kernels work component-major, so the reference
    // inverse and the initial F are reordered on upload.
    DeviceArray<double> inverse0(by_component(ra + *s.dxi_dy, P, width));
    DeviceArray<double> defgrad0(by_component(ra + *s.ini_fmat, P, 9));
    DeviceArray<double> defgrad(static_cast<size_t>(9 * P), initial_fill);
    DeviceArray<double> size(1, initial_fill);
    DeviceArray<double> size_sf(size_data);
    std::vector<double> weights;
    // ip_volume_factor counts points from 1. The weights stay in host memory and go to the launch
    // as a plain pointer.
    for (int k = 1; k <= P; ++k) weights.push_back(ip_volume_factor(f, k));
    // The order matters: the Jacobian formed here feeds the inverse, both feed F, and the size is
    // taken from the inverse. All four launches share one fail flag and one rigid flag.
    launch_dx_dxi(fail.get(), rigid.get(), jacobian.get(), shape.get(), nodes.get(), coords.get(), 1, N, P, f,
                  nullptr);
    launch_inverse(fail.get(), rigid.get(), jacobian.get(), inverse.get(), volume.get(), volume0.get(),
                   weights.data(), P, P, f, sim_time == 0.0, nullptr);
    launch_f_matrix(fail.get(), rigid.get(), jacobian.get(), inverse.get(), inverse0.get(), defgrad0.get(),
                    defgrad.get(), P, P, f0_active, f, nullptr);
    launch_elem_size(fail.get(), rigid.get(), inverse.get(), size.get(), size_sf.get(), P, P, f, nullptr);
    return {inverse.read(), volume.read(), defgrad.read(), size.read(), fail.read()};
  }

  // Device results against the host's after family_kinematics, to 1e-12 of
  // each array's largest value.
  static void expect_host_agreement(int f, const DeviceGeometry& d) {
    const int32_t P = points_per_element[f];
    const auto& s = phase_segments[f];
    const std::vector<double> inverse = by_component(ra + *s.dxi_dx, P, element_test::grad_values[f]);
    const std::vector<double> volume(ra + *s.volume, ra + *s.volume + P);
    const std::vector<double> defgrad = by_component(ra + *s.fmat, P, 9);
    for (auto [device, host, what] : {std::tuple{&d.inverse, &inverse, "inverse"}, {&d.volume, &volume, "volume"},
                                      {&d.defgrad, &defgrad, "F"}}) {
      // The tolerance follows the array's largest value, so entries that are zero up to rounding
      // do not fail. The floor keeps it above zero when the host's array is all zeros.
      const double scale = std::max(largest_magnitude(*host), 1e-300);
      // A failed ASSERT leaves only this helper; the calling test carries on.
      for (size_t i = 0; i < host->size(); ++i)
        ASSERT_NEAR((*device)[i], (*host)[i], 1e-12 * scale)
            << element_test::family_names[f] << " " << what << " " << i;
    }
  }

  int64_t grain_ = 0;
};

// An affine map with stretch, shear and rotation, det = 1.2 * 0.9 * 1.1.
constexpr double map_a[9] = {1.2, 0.1, -0.05, 0.2, 0.9, 0.1, 0.0, -0.15, 1.1};  // column order

std::array<double, 3> affine(const double* x) {
  std::array<double, 3> y{};
  // Entry (r, c) of the matrix is map_a[3c + r]. The shift 0.3 r moves the element without
  // entering F: (1, 0, 0) goes to (1.2, 0.4, 0.55).
  for (int r = 0; r < 3; ++r) y[r] = map_a[r] * x[0] + map_a[r + 3] * x[1] + map_a[r + 6] * x[2] + 0.3 * r;
  return y;
}

double det_a() {
  const double* a = map_a;
  // Expansion along the first row: 1.2 * 1.005 - 0.2 * 0.1025 + 0 = 1.1855.
  return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[3] * (a[1] * a[8] - a[7] * a[2]) + a[6] * (a[1] * a[5] - a[4] * a[2]);
}

TEST_F(ElementGeometry, AffineElementsOfEveryFamilyMatchTheHostAndTheMap) {
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(element_test::family_names[f]);
    // The model arrays are global, so each family starts from an empty model.
    db_reset();
    element_test::build_single(f);
    element_test::set_up_reference();
    // An affine map has the same gradient everywhere, so F must equal the matrix at every
    // integration point, whatever the family.
    element_test::deform(affine);
    step_clock.time = 1e-3;
    family_kinematics(f, KinematicsSource::current);
    DeviceGeometry runs[2];
    // The same element is run with one thread and with two. The results must agree bit for bit,
    // which memcmp checks without any tolerance.
    for (int32_t threads : {1, 2}) {
      device_emulation::set_kernel_thread_budget(threads);
      runs[threads - 1] = run_device(f, 0, false, -7.0);
    }
    const DeviceGeometry& d = runs[0];
    EXPECT_EQ(d.fail[0], 0);
    EXPECT_EQ(std::memcmp(d.inverse.data(), runs[1].inverse.data(), d.inverse.size() * 8), 0) << "thread count";
    EXPECT_EQ(std::memcmp(d.defgrad.data(), runs[1].defgrad.data(), d.defgrad.size() * 8), 0) << "thread count";
    expect_host_agreement(f, d);
    const int32_t P = points_per_element[f];
    double v = 0.0, v0 = 0.0;
    for (int k = 0; k < P; ++k) {
      v += d.volume[k];
      v0 += ra[*phase_segments[f].inivol + k];
    }
    // Single point volumes are not predicted here; only their sum must scale with the determinant.
    EXPECT_NEAR(v, det_a() * v0, 1e-12 * v) << "the volumes sum to the element's";
    for (int k = 0; k < P; ++k)
      for (int c = 0; c < 9; ++c) ASSERT_NEAR(d.defgrad[c * P + k], map_a[c], 1e-9) << "F is the map's";
    // Only the cubic hexahedron's size is compared; the host keeps it at ip_hexc_esize.
    if (f == 6) {
      EXPECT_NEAR(d.size[0], ra[ip_hexc_esize], 1e-12 * ra[ip_hexc_esize]) << "hexc size";
    }
  }
}

// x -> (-x, y, z): every point inverted.
std::array<double, 3> mirror(const double* x) { return {-x[0], x[1], x[2]}; }

TEST_F(ElementGeometry, InvertedElementsFailWithCodeFiveAndTakeTheHostsCollapseValues) {
  for (int f = 1; f <= 9; ++f) {
    SCOPED_TRACE(element_test::family_names[f]);
    db_reset();
    // Cleared for each family so that the size of 1 checked below counts this element's failure
    // alone.
    element_erosion_log.clear();
    element_test::build_single(f);
    element_test::set_up_reference();
    element_test::deform(mirror);
    step_clock.time = 1e-3;
    const int32_t P = points_per_element[f];
    const auto& s = phase_segments[f];
    // The host leaves what it does not write: start both from the same fill.
    realize_reference_deformation_gradients();
    for (int64_t i = 0; i < int64_t{P} * element_test::grad_values[f]; ++i) ra[*s.dxi_dx + i] = -7.0;
    for (int64_t i = 0; i < P; ++i) ra[*s.volume + i] = -7.0;
    for (int64_t i = 0; i < int64_t{P} * 9; ++i) ra[*s.fmat + i] = -7.0;
    family_kinematics(f, KinematicsSource::current);
    EXPECT_EQ(element_erosion_log.size(), 1u) << "the host fails it";
    const DeviceGeometry d = run_device(f, 0, false, -7.0);
    EXPECT_EQ(d.fail[0], 5);
    if (f != 6) {
      expect_host_agreement(f, d);  // hexc: the host leaves the points after the first
    }
    if (f == 2) {
      // The collapsed hexahedron gets a tiny positive volume, 1e-12 of the initial one, instead of
      // the negative value.
      EXPECT_EQ(d.volume[0], 1e-12 * ra[*s.inivol]);
    }
  }
}

TEST_F(ElementGeometry, RigidElementsKeepTheirGeometryAndGetTheIdentity) {
  element_test::build_single(2);
  element_test::set_up_reference();
  element_test::deform(affine);
  step_clock.time = 1e-3;
  const DeviceGeometry d = run_device(2, 1, false, -7.0);
  // The rigid flag leaves inverse and volume at their fill: 72 values are 9 components at 8
  // points. F is still written, as the identity.
  EXPECT_EQ(d.inverse, std::vector<double>(72, -7.0));
  EXPECT_EQ(d.volume, std::vector<double>(8, -7.0));
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 9; ++c) EXPECT_EQ(d.defgrad[c * 8 + k], c % 4 == 0 ? 1.0 : 0.0);
  EXPECT_EQ(d.fail[0], 0);
}

TEST_F(ElementGeometry, AnInitialDeformationGradientMultipliesFromTheRight) {
  for (int f : {2, 3}) {
    SCOPED_TRACE(element_test::family_names[f]);
    db_reset();
    element_test::build_single(f);
    element_test::set_up_reference();
    const int32_t P = points_per_element[f];
    const auto& s = phase_segments[f];
    const double f0[9] = {1.1, 0.0, 0.05, 0.02, 0.95, 0.0, 0.0, 0.03, 1.0};
    // The flag makes the host apply the initial gradient; the device is told through run_device's
    // f0_active argument instead.
    ia[*s.inifmat_flg] = 1;
    for (int k = 0; k < P; ++k)
      for (int c = 0; c < 9; ++c) ra[*s.ini_fmat + 9 * k + c] = f0[c];
    element_test::deform(affine);
    step_clock.time = 1e-3;
    family_kinematics(f, KinematicsSource::current);
    expect_host_agreement(f, run_device(f, 0, true, -7.0));
    // Without it, F is the map alone.
    const DeviceGeometry plain = run_device(f, 0, false, -7.0);
    // Index c * P is component c at the first point, the only one compared.
    for (int c = 0; c < 9; ++c) EXPECT_NEAR(plain.defgrad[c * P], map_a[c], 1e-9);
  }
}

TEST_F(ElementGeometry, TheCubicHexahedronSizeIsTheLargestOverAllItsPoints) {
  // A map whose gradient grows towards the corner (1, 1, 1): the largest
  // point value lies in the element's last points.
  element_test::build_single(6);
  element_test::set_up_reference();
  element_test::deform([](const double* x) {
    // The divisor is 1 wherever a coordinate is -1 and rises to 1 + 0.2 * 8 = 2.6 at (1, 1, 1), so
    // x is squeezed most at that corner. A maximum taken over only the first points would come out
    // different.
    const double g = 1.0 + 0.2 * (x[0] + 1.0) * (x[1] + 1.0) * (x[2] + 1.0);
    return std::array<double, 3>{x[0] / g, x[1], x[2]};
  });
  step_clock.time = 1e-3;
  family_kinematics(6, KinematicsSource::current);
  const DeviceGeometry d = run_device(6, 0, false, -7.0);
  EXPECT_NEAR(d.size[0], ra[ip_hexc_esize], 1e-12 * ra[ip_hexc_esize]);
}

TEST_F(ElementGeometry, ACubicHexahedronWithTinyQuotientsKeepsAFiniteSize) {
  element_test::build_single(6);
  element_test::set_up_reference();
  step_clock.time = 1e-3;
  // The huge last size factor drives the quotients towards zero.
  const DeviceGeometry d = run_device(6, 0, false, -7.0, {1, 1, 1, 1e300});
  // The sum under the root is held at 1e-20, so the size ends at 1.4e10 instead of infinity. No
  // host run is needed, as the expected value is a constant.
  EXPECT_EQ(d.size[0], 1.4 / std::sqrt(1e-20));
}

}  // namespace
