// Point energies and their element sums, the erosion checks, the cubic
// hexahedron's regularization and the stiffness damping stress on the
// device, against the Parts' cases and the host's routines.
#include "gpu/kernels/point_state_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "elements/element_fixture.h"
#include "gpu/kernels/kernel_launch.h"
#include "kernel_test_support.h"
#include "materials/pressure_update.h"
#include "nodes/damping.h"
#include "platform/thread_teams.h"
#include "state/run_control.h"

namespace {

using kernel_test::DeviceArray;

// Runs each kernel on small arrays and compares the result with numbers worked by hand or with the
// host's routine. The helpers energies, erosion_code, regularization and damping_add upload their
// inputs, launch the kernel and read the result back, so most tests only choose states and
// expected values. Two tests instead give the host and the device the same data and compare them
// point by point. The fixture selects the kernel device before each test and afterwards puts back
// the global settings that the tests change.
class PointStateKernels : public element_test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    grain_ = thread_work_grain_ns;
    thread_work_grain_ns = 0;
    kernel_test::use_kernel_device();
  }
  // These settings live outside the fixture and would carry over into the next test: the clock and
  // the damping switch are set by the ten-step damping test.
  void TearDown() override {
    thread_work_grain_ns = grain_;
    device_emulation::configure_devices({});
    device_emulation::set_kernel_thread_budget(2);
    step_clock.time = 0.0;
    stiffness_damping_on = 0;
    ElementTest::TearDown();
  }
  int64_t grain_ = 0;
};

// Energies of n one-point elements after `calls` updates with the same state
// (the halves of the end of the step unless told).
std::vector<float> energies(const std::vector<double>& stress_point, const std::vector<double>& deps_point,
                            double volume, uint64_t n, int calls, StressWorkEnd end = StressWorkEnd::end) {
  // Points lie one after another with six components each, so component c of point p is at 6 p +
  // c.
  std::vector<double> s, d;
  for (uint64_t p = 0; p < n; ++p) {
    s.insert(s.end(), stress_point.begin(), stress_point.end());
    d.insert(d.end(), deps_point.begin(), deps_point.end());
  }
  DeviceArray<int32_t> fail(n, 0), rigid(n, 0);
  DeviceArray<double> ds(s), dd(d), v(n, volume);
  DeviceArray<float> e(n, 0.0f);
  // The energy array is kept between launches and the kernel adds to it, which is why two calls
  // must give twice the energy of one.
  for (int c = 0; c < calls; ++c)
    launch_compute_energy(fail.get(), rigid.get(), ds.get(), dd.get(), v.get(), e.get(), 1, n, end, nullptr);
  return e.read();
}

TEST_F(PointStateKernels, EnergyOfTheUniaxialAndShearStatesInEachVariant) {
  kernel_test::use_kernel_device(1);  // 32 m = 32
  const std::vector<double> uniaxial{100, 0, 0, 0, 0, 0}, d_uniaxial{0.01, 0, 0, 0, 0, 0};
  struct Case {
    uint64_t n;
    const char* label;
    uint32_t block;
  };
  // The sizes bracket the changes of launch shape for this device: 31 and 32 share a kernel but
  // move from blocks of 192 to 384, and 64 goes to the other kernel with blocks of 192 again.
  for (const Case& c : {Case{31, "kernel_compute_energy_parallel", 192},
                        Case{32, "kernel_compute_energy_parallel", 384}, Case{64, "kernel_compute_energy", 192}}) {
    SCOPED_TRACE(c.n);
    // Uniaxial sigma = 100, deps = 0.01, V = 2: the end's half is
    // 1/2 (sigma deps - 1/2 sigma deps^2) V, the start's
    // 1/2 (sigma deps + 1/2 sigma deps^2) V exp(-deps).
    const float end_half = static_cast<float>(0.5 * (1.0 - 0.005) * 2.0);
    // Here sigma deps = 1 and 1/2 sigma deps^2 = 0.005, so the end's half is 0.995 and the start's
    // is 1.005 exp(-0.01), about 0.9950001.
    const float start_half = static_cast<float>(0.5 * (1.0 + 0.005) * 2.0 * std::exp(-0.01));
    const std::vector<float> once = energies(uniaxial, d_uniaxial, 2.0, c.n, 1);
    // last_kernel_shape describes the latest launch, so it is checked before the next call of
    // energies replaces it.
    EXPECT_STREQ(last_kernel_shape.label, c.label);
    EXPECT_EQ(last_kernel_shape.block, c.block);
    for (float e : once) EXPECT_FLOAT_EQ(e, end_half);
    for (float e : energies(uniaxial, d_uniaxial, 2.0, c.n, 1, StressWorkEnd::start)) EXPECT_FLOAT_EQ(e, start_half);
    for (float e : energies(uniaxial, d_uniaxial, 2.0, c.n, 2)) EXPECT_FLOAT_EQ(e, 2.0f * end_half);
    // Pure shear gives 1/2 * 50 * 0.02 * 1 = 0.5 exactly: the quadratic term of the normal
    // components has no counterpart for shear, and the volume does not change.
    EXPECT_EQ(energies({0, 0, 0, 50, 0, 0}, {0, 0, 0, 0.02, 0, 0}, 1.0, c.n, 1), std::vector<float>(c.n, 0.5f));
    EXPECT_EQ(energies({100, 0, std::nan(""), 0, 0, 0}, d_uniaxial, 2.0, c.n, 1), std::vector<float>(c.n, 0.0f))
        << "a NaN keeps the energy";
  }
}

TEST_F(PointStateKernels, EnergiesMatchTheHostAndSumPerElement) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  const uint64_t elements = 5, points = 8, n = elements * points;
  std::vector<double> s(6 * n), d(6 * n), vol(n);
  for (double& x : s) x = 1e3 * v(random);
  for (double& x : d) x = 1e-3 * v(random);
  // Volumes stay between 0.5 and 1.5, so they are positive and differ from point to point.
  for (double& x : vol) x = 1.0 + 0.5 * v(random);
  std::vector<float> host(n, 0.0f);
  double total = 0.0;
  // The host gets no failure flags and so computes energies for all 40 points, those of the failed
  // element included.
  add_internal_energy(s.data(), d.data(), vol.data(), host.data(), total, static_cast<int64_t>(n), StressWorkEnd::start);
  std::vector<int32_t> flags(elements, 0);
  flags[3] = 5;  // failed: frozen
  DeviceArray<int32_t> fail(flags), rigid(elements, 0);
  DeviceArray<double> ds(s), dd(d), dv(vol);
  // The sums start at -1, so an element that the kernel skipped would not pass for one with zero
  // energy.
  DeviceArray<float> e(n, 0.0f), sums(elements, -1.0f);
  launch_compute_energy(fail.get(), rigid.get(), ds.get(), dd.get(), dv.get(), e.get(), points, n,
                        StressWorkEnd::start, nullptr);
  launch_sum_energy(e.get(), sums.get(), points, elements, 2, nullptr);
  const std::vector<float> device = e.read(), element = sums.read();
  // The six products of a point can cancel to nearly nothing, so the tolerance is scaled by the
  // largest energy and not by each point's own.
  float largest = 0.0f;
  for (const float x : host) largest = std::max(largest, std::abs(x));
  // Points 24 to 31 belong to element 3, whose flag is set: the device must leave them at 0
  // whatever the host computed.
  for (uint64_t p = 0; p < n; ++p)
    EXPECT_NEAR(device[p], p / points == 3 ? 0.0f : host[p], 1e-6 * largest) << p;
  for (uint64_t k = 0; k < elements; ++k) {
    float sum = 0.0f;
    for (uint64_t p = k * points; p < (k + 1) * points; ++p) sum += device[p];
    EXPECT_NEAR(element[k], sum, 1e-6 * largest) << k;
  }
  // A linear tetrahedron's element energy is its point's.
  DeviceArray<float> tet_sums(n, -1.0f);
  // With one point an element there is nothing to add up, so the result must equal the point
  // energies exactly, not just within a tolerance.
  launch_sum_energy(e.get(), tet_sums.get(), 1, n, 1, nullptr);
  EXPECT_EQ(tet_sums.read(), device);
}

// Checks a single one-point element whose flag starts at 0, so the returned value is the code the
// kernel wrote, or 0 if no check tripped. The codes seen below are 2 geometric, 3 volumetric, 5
// NaN strain and 8 increment. A limit of 0 turns its check off: the uniaxial strain has a trace of
// 0.3 and still returns 0 with ev = 0.
int32_t erosion_code(const std::vector<double>& strain, const std::vector<double>& deps, double eg, double ev,
                     bool increments) {
  DeviceArray<int32_t> fail(1, 0);
  DeviceArray<double> s(strain), d(deps);
  launch_strain_erosion(fail.get(), s.get(), d.get(), eg, ev, increments, 1, 1, nullptr);
  return fail.read()[0];
}

TEST_F(PointStateKernels, ErosionAtJustBelowAndAboveTheHostsLimits) {
  const std::vector<double> zero(6, 0.0);
  // Geometric: q = 2/3 |dev eps|^2 (halved shears) against the limit squared.
  const std::vector<double> uniaxial{0.3, 0, 0, 0, 0, 0};
  const double m = 0.1;
  // q = 2/3 (0.04 + 0.01 + 0.01) = 0.04, so the limit sought is close to 0.2.
  const double q = 2.0 / 3.0 * ((0.3 - m) * (0.3 - m) + m * m + m * m);
  // The square of a rounded root can fall on either side of q. The two loops move up, then down,
  // to the smallest double whose square is not below q, so that the next two checks differ by one
  // step of the limit.
  double at = std::sqrt(q);
  while (at * at < q) at = std::nextafter(at, 1.0);
  while (std::nextafter(at, 0.0) * std::nextafter(at, 0.0) >= q) at = std::nextafter(at, 0.0);
  EXPECT_EQ(erosion_code(uniaxial, zero, at, 0.0, false), 2);
  EXPECT_EQ(erosion_code(uniaxial, zero, std::nextafter(at, 1.0), 0.0, false), 0);
  EXPECT_EQ(erosion_code(uniaxial, zero, 0.25, 0.0, false), 0);
  EXPECT_EQ(erosion_code({0.1, std::nan(""), 0, 0, 0, 0}, zero, 0.2, 0.0, false), 5);
  // Volumetric: |tr eps| above the limit.
  const std::vector<double> hydro{0.1, 0.1, 0.1, 0, 0, 0};
  // Summed in the same way as a trace, because 0.1 + 0.1 + 0.1 is not the double 0.3. A trace
  // equal to the limit passes, whereas the geometric check trips at its limit.
  const double tr = 0.1 + 0.1 + 0.1;
  EXPECT_EQ(erosion_code(hydro, zero, 0.0, tr, false), 0);
  EXPECT_EQ(erosion_code(hydro, zero, 0.0, std::nextafter(tr, 0.0), false), 3);
  EXPECT_EQ(erosion_code({-0.1, -0.1, -0.1, 0, 0, 0}, zero, 0.0, 0.2, false), 3) << "compression too";
  // Increments: above 1 in magnitude, or NaN.
  EXPECT_EQ(erosion_code(zero, {1.0, -1.0, 0, 0, 0, 0}, 0.0, 0.0, true), 0);
  // The strain is zero and both limits are off, so only the increments can set the code. Shears
  // count as well, and the first double above 1 is enough, while 1 and -1 pass.
  EXPECT_EQ(erosion_code(zero, {0, 0, 0, std::nextafter(1.0, 2.0), 0, 0}, 0.0, 0.0, true), 8);
  EXPECT_EQ(erosion_code(zero, {0, 0, 0, 0, std::nan(""), 0}, 0.0, 0.0, true), 8);
  EXPECT_EQ(erosion_code(zero, {0, 0, 0, 0, std::nan(""), 0}, 0.0, 0.0, false), 0);
  // The order: geometric before volumetric.
  EXPECT_EQ(erosion_code({0.5, 0.5, 0.0, 0, 0, 0}, zero, 0.1, 0.1, false), 2);
}

// One element of 64 points with six strains each, 384 values in all. The result starts at -1,
// which marks an element the kernel did not write.
std::vector<float> regularization(const std::vector<double>& strain, double c, double cap, int32_t family) {
  DeviceArray<int32_t> fail(1, 0);
  DeviceArray<double> s(strain);
  DeviceArray<float> value(1, -1.0f);
  launch_regularization(fail.get(), s.get(), value.get(), c, cap, 64, 1, family, nullptr);
  return value.read();
}

TEST_F(PointStateKernels, RegularizationOfTheCubicHexahedron) {
  std::vector<double> equal, zero(384, 0.0), split(384, 0.0);
  for (int k = 0; k < 64; ++k) equal.insert(equal.end(), {0.01, -0.02, 0.0, 0.004, 0.0, 0.0});
  // Index 6 k is e11 of point k. The last eight points sum to 8 * 0.01 = 0.08 and the others add
  // nothing.
  for (int k = 56; k < 64; ++k) split[6 * k] = 0.01;  // B = 0.08 e11, A = 0
  // Neither state varies between the points, so both must give exactly 0, even when the strain
  // itself is zero.
  EXPECT_EQ(regularization(equal, 2.0, 10.0, 6)[0], 0.0f);
  EXPECT_EQ(regularization(zero, 2.0, 10.0, 6)[0], 0.0f);
  // D = T = 0.08: r = c / 8.
  EXPECT_FLOAT_EQ(regularization(split, 2.0, 10.0, 6)[0], 0.25f);
  // The uncapped value for this state is 0.25, well above the cap of 0.1.
  EXPECT_EQ(regularization(split, 2.0, 0.1, 6)[0], 0.1f) << "capped";
  EXPECT_EQ(regularization(split, 2.0, 10.0, 2)[0], -1.0f) << "other families untouched";
}

// One linear hexahedron element with damping data (a, tau) and six stress
// values a point; returns q, S and the work after the add.
struct DampingRun {
  std::vector<float> q, work;
  std::vector<double> stress;
};
// Launches the add on eight points of volume 3 that share one increment. With remove set, the
// second kernel then takes the q left by the first out of the stress, so it can only run after the
// add.
DampingRun damping_add(float a, float tau, double dt, const std::vector<double>& deps_point, bool remove = false) {
  std::vector<double> deps, stress;
  for (int k = 0; k < 8; ++k) {
    deps.insert(deps.end(), deps_point.begin(), deps_point.end());
    stress.insert(stress.end(), {10.0, 20.0, 30.0, 1.0, 2.0, 3.0});
  }
  DeviceArray<int32_t> fail(1, 0), rigid(1, 0);
  // q holds 6 * 8 = 48 values. Work starts at -1 so that an untouched point can be told from one
  // with zero work.
  DeviceArray<float> data(std::vector<float>{a, tau}), q(48, 0.0f), work(8, -1.0f);
  DeviceArray<double> dd(deps), v(8, 3.0), s(stress);
  launch_stiffness_damping_add(fail.get(), rigid.get(), data.get(), dd.get(), v.get(), work.get(), q.get(), s.get(),
                               dt, 8, 8);
  if (remove) launch_stiffness_damping_remove(fail.get(), rigid.get(), q.get(), s.get(), 8, 8);
  return {q.read(), work.read(), s.read()};
}

TEST_F(PointStateKernels, DampingStressOfTheViscousAndRelaxingCases) {
  // q = a deps / dt = 2 * 1e-4 / 1e-3 = 0.2, which lifts the stress from 10 to 10.2. The work is V
  // q deps = 3 * 0.2 * 1e-4 = 6e-5, and it replaces the starting -1 instead of adding to it.
  const DampingRun viscous = damping_add(2.0f, 0.0f, 0.001, {1e-4, 0, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(viscous.q[0], 0.2f);
  EXPECT_NEAR(viscous.stress[0], 10.2, 1e-7);
  EXPECT_FLOAT_EQ(viscous.work[0], static_cast<float>(3.0 * 2e-5));
  // With tau equal to dt the viscous 0.2 is reduced by 1 - exp(-1): 0.2 * 0.632121 = 0.126424.
  const DampingRun relaxing = damping_add(2.0f, 0.001f, 0.001, {1e-4, 0, 0, 0, 0, 0});
  EXPECT_NEAR(relaxing.q[0], 0.126424, 1e-6);
  // The engineering shear is halved first: 2 * 1e-4 / 1e-3 = 0.2, added to a stress of 1.
  const DampingRun shear = damping_add(2.0f, 0.0f, 0.001, {0, 0, 0, 2e-4, 0, 0});
  EXPECT_FLOAT_EQ(shear.q[3], 0.2f);
  EXPECT_NEAR(shear.stress[3], 1.2, 1e-7);
  const DampingRun none = damping_add(0.0f, 0.0f, 0.001, {1e-4, 0, 0, 0, 0, 0});
  EXPECT_EQ(none.q[0], 0.0f);
  EXPECT_EQ(none.work[0], -1.0f) << "a = 0 leaves the point";
  // Add and remove use the same stored float q, so its rounding cancels and only double round-off
  // is left; hence 1e-12 here against 1e-7 above.
  const DampingRun restored = damping_add(2.0f, 0.0f, 0.001, {1e-4, 3e-5, 0, 1e-5, 0, 0}, true);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 6; ++c)
      EXPECT_NEAR(restored.stress[6 * k + c], (std::vector<double>{10, 20, 30, 1, 2, 3})[c], 1e-12);
}

TEST_F(PointStateKernels, DampingFollowsTheHostOverTenSteps) {
  element_test::build_single(2);
  const float data[2] = {0.5f, 0.002f};
  put_s("ip_hexl_damp_data", {data[0], data[1]});
  room("ip_hexl_damp_stress", "s", 48);
  stiffness_damping_on = 1;
  step_clock.time = 1e-3;
  step_clock.step = 1e-3;
  const auto& s = element_kernels::phase_segments[2];
  // Each point gets its own volume, from 1.0 to 1.7, instead of one shared value.
  for (int64_t i = 0; i < 8; ++i) ra[*s.volume + i] = 1.0 + 0.1 * i;
  DeviceArray<int32_t> fail(1, 0), rigid(1, 0);
  // q is created once, outside the loop, so that with a nonzero tau each step starts from the q of
  // the step before, as on the host.
  DeviceArray<float> dd_data(std::vector<float>{data[0], data[1]}), q(48, 0.0f), work(8, 0.0f);
  DeviceArray<double> volume(std::vector<double>(ra + *s.volume, ra + *s.volume + 8));
  DeviceArray<double> stress(48, 0.0), deps(48, 0.0);
  for (int step = 0; step < 10; ++step) {
    for (int64_t i = 0; i < 48; ++i) ra[*s.deps + i] = 1e-4 * std::sin(0.3 * step + i);
    std::vector<double> d(ra + *s.deps, ra + *s.deps + 48);
    cudaMemcpy(deps.get(), d.data(), 48 * 8, cudaMemcpyHostToDevice);
    // Host and device both add their damping stress here, and the comparison has to come before
    // either removes it again.
    stiffness_damping_stress(1);
    launch_stiffness_damping_add(fail.get(), rigid.get(), dd_data.get(), deps.get(), volume.get(), work.get(),
                                 q.get(), stress.get(), time_step, 8, 8);
    const std::vector<double> device_stress = stress.read();
    const std::vector<float> device_q = q.read();
    for (int i = 0; i < 48; ++i) {
      // The bound is 1e-6 absolute for values near zero and relative for large ones.
      ASSERT_NEAR(device_stress[i], ra[*s.stress + i], 1e-6 * (1.0 + std::abs(ra[*s.stress + i]))) << step;
      ASSERT_NEAR(device_q[i], sa[ip_hexl_damp_stress + i], 1e-6 * (1.0 + std::abs(sa[ip_hexl_damp_stress + i])));
    }
    // Both sides take the damping out before the next step, so it does not pile up in the stress
    // over the ten steps.
    stiffness_damping_stress(2);
    launch_stiffness_damping_remove(fail.get(), rigid.get(), q.get(), stress.get(), 8, 8);
  }
  // Two arrays of zeros would also have agreed in every step.
  EXPECT_NE(sa[ip_hexl_damp_stress], 0.0f) << "the host damped";
}

}  // namespace
